// Code page 437, the character set of the console font, and its Unicode equivalents. Typed
// text (from a desktop's keyboard or a script) is turned into it; text dumps and the file
// names typed at questions go out as UTF-8.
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

// An answer typed at the console (code page 437 bytes) as UTF-8, for a file name: bytes
// below 128 stand for themselves, the others for the characters they show.
std::string textToUtf8(std::string_view bytes);

// The bytes of UTF-8 text typed on a desktop's keyboard; characters the code page lacks,
// and malformed sequences, are left out.
std::vector<uint8_t> typedText(std::string_view utf8);

// Turns UTF-8 text into code page 437 bytes. False on malformed UTF-8 or a character the
// code page lacks; `bad` then holds the offending bytes of the text.
bool fromUtf8(std::string_view text, std::vector<uint8_t>& bytes, std::string& bad);
}  // namespace CodePage437
