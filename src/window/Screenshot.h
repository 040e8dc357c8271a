// The screenshot key: the 320 x 200 screen as an indexed PNG with the current palette.
#pragma once

#include <string>

struct Machine;

namespace Screenshots {
// Writes tilemap13-YYYYMMDD-HHMMSS.png (local time) in the working folder, with "-2", "-3"
// ... before ".png" when a file of that name exists. Returns the name written, or an empty
// string with `error` set.
std::string write(const Machine& pc, std::string& error);

// Writes the screen as an 8-bit indexed PNG whose palette is the DAC's, widened to 8 bits.
bool writeIndexedPng(const Machine& pc, const std::string& file);
}  // namespace Screenshots
