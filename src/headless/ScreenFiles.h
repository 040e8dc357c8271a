// The files the `text` and `screenshot` steps write from the machine.
#pragma once

#include <string>

struct Machine;

namespace ScreenFiles {
// The 25 text rows as UTF-8, 40 characters each (a blank where nothing was printed), each
// ending in "\n".
std::string textDump(const Machine& pc);

// The 320 x 200 screen through the current palette as 8-bit RGB, row by row.
std::string rgbPixels(const Machine& pc);

// Write the text dump, or the screen as a binary PPM (P6) or a PNG. False when the file
// cannot be written.
bool writeText(const Machine& pc, const std::string& file);
bool writePpm(const Machine& pc, const std::string& file);
bool writePng(const Machine& pc, const std::string& file);
// Writes the bytes as they are; false when the file cannot be written.
bool writeBytes(const std::string& file, const std::string& bytes);
}  // namespace ScreenFiles
