// The text of a C array export, without files or the console: the comment box, the
// declaration line, the entries and the reading of line 8 and of an entry. The save and
// load commands and the converter build and read their files from these.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "map/MapCell.h"

namespace CArrayText {
constexpr int sectionSize = 32;  // mode 1 writes squares of 32 x 32 cells
constexpr int headerLines = 8;   // the comment box and the declaration line

// The seven lines of the comment box; line 4 names the mode.
std::array<std::string, 7> bannerLines(int mode);
// "const u16 map[ W* H ] = {" (mode 1 without the blank after the bracket).
std::string declarationLine(int mode, int width, int height);
// Appends "0x", the four upper-case hexadecimal digits of the entry and ",".
void appendEntry(std::string& line, uint16_t entry);

enum class SizeLine { ok, noMarks, badSize };
// Line 8: "[" W "*" H "]", each mark after the one before, each size 1..32767 (blanks
// ignored, the console's number rules for the rest).
SizeLine readSizeLine(const std::string& line, int& width, int& height);
// The sections a mode 1 file is read back in, across (for W) or down (for H): the size
// divided by 32, halves to even. A size that is no multiple of 32 may thus lose or gain cells.
int sectionsOnRead(int size);
// An entry item: characters 3 to 6 are its digits; "0x" is not examined.
MapCell decodeEntry(const std::string& entry);
}  // namespace CArrayText
