// Code page 437, the character set of the console font, and its Unicode equivalents: the
// text dumps write it as UTF-8, and the characters that scripts type are turned into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CodePage437 {
// The Unicode character that each code page 437 byte shows. Bytes 1..31 and 127 are the
// glyphs the console font draws for them (smileys, arrows, the house), not controls.
extern const char32_t unicode[256];

// The byte as UTF-8; 0 and 32 both give a blank.
std::string toUtf8(uint8_t character);

// The code page 437 byte for a Unicode character: ASCII 0..127 stands for itself (controls
// included), any other character is looked up among the glyphs. False when it has none.
bool fromUnicode(char32_t character, uint8_t& byte);

// Turns UTF-8 text into code page 437 bytes. False on malformed UTF-8 or a character the
// code page lacks; `bad` then holds the offending bytes of the text.
bool fromUtf8(std::string_view text, std::vector<uint8_t>& bytes, std::string& bad);
}  // namespace CodePage437
