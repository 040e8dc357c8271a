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
// that is not a hexadecimal digit and for a position past the end.
int hexDigitValue(std::string_view text, int position);
// Bit `position` (1 = worth 8 .. 4 = worth 1) of a value 0..15; 0 for other values.
int hexDigitBit(int value, int position);
