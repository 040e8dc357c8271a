// Text conversions of map entries.
#pragma once

#include <string>
#include <string_view>

#include "map/MapCell.h"

// The 16 binary digits of the cell's map entry, most significant first.
std::string binaryText(const MapCell& cell);
// The 4 upper-case hexadecimal digits of the cell's map entry.
std::string hexText(const MapCell& cell);
// The value 0..15 of the character at the 1-based position (upper-cased); 0 for anything
// that is not a hexadecimal digit and for a position past the end. Inline: the load asks
// four times for every entry.
inline int hexDigitValue(std::string_view text, int position) {
    if (position < 1 || static_cast<size_t>(position) > text.size()) return 0;
    const char c = text[position - 1];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return 10 + (c - 'A');
    if (c >= 'a' && c <= 'f') return 10 + (c - 'a');
    return 0;
}
// Bit `position` (1 = worth 8 .. 4 = worth 1) of a value 0..15; 0 for other values.
int hexDigitBit(int value, int position);
