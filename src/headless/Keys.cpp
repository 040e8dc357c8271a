#include "headless/Keys.h"

#include <charconv>
#include <string>

namespace {

constexpr TypedKey typed(uint8_t character, uint8_t scan) {
    return static_cast<TypedKey>(character | scan << 8);
}
// The extended keys of the grey block type 0xE0 with their scan code, as the BIOS stores them.
constexpr TypedKey extended(uint8_t scan) { return typed(0xE0, scan); }

struct NamedKey {
    const char* name;
    KeyInfo key;
};

const NamedKey namedKeys[] = {
    {"ENTER", {28, typed(13, 28)}},
    {"TAB", {15, typed(9, 15)}},
    {"ESC", {1, 0}},
    {"BACKSPACE", {14, typed(8, 14)}},
    {"SPACE", {57, typed(' ', 57)}},
    {"LEFT", {75, extended(75)}},
    {"RIGHT", {77, extended(77)}},
    {"UP", {72, extended(72)}},
    {"DOWN", {80, extended(80)}},
    {"HOME", {71, extended(71)}},
    {"END", {79, extended(79)}},
    {"PGUP", {73, extended(73)}},
    {"PGDN", {81, extended(81)}},
    {"INSERT", {82, extended(82)}},
    {"DELETE", {83, extended(83)}},
    {"F11", {87, 0}},
    {"F12", {88, 0}},
    {"LSHIFT", {42, 0}},
    {"RSHIFT", {54, 0}},
    {"CTRL", {29, 0}},
    {"ALT", {56, 0}},
    {"KP7", {71, typed('7', 71)}},
    {"KP8", {72, typed('8', 72)}},
    {"KP9", {73, typed('9', 73)}},
    {"KP4", {75, typed('4', 75)}},
    {"KP5", {76, typed('5', 76)}},
    {"KP6", {77, typed('6', 77)}},
    {"KP1", {79, typed('1', 79)}},
    {"KP2", {80, typed('2', 80)}},
    {"KP3", {81, typed('3', 81)}},
    {"KP0", {82, typed('0', 82)}},
};

// Make codes of the letter keys A..Z.
const uint8_t letterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The digit keys 1..9 have make codes 2..10 and 0 has 11.
uint8_t digitCode(char digit) { return digit == '0' ? 11 : static_cast<uint8_t>(digit - '0' + 1); }

// The punctuation keys of a US keyboard: unshifted and shifted character, make code.
struct PunctuationKey {
    char plain;
    char shifted;
    uint8_t code;
};
const PunctuationKey punctuationKeys[] = {
    {'-', '_', 12}, {'=', '+', 13}, {'[', '{', 26}, {']', '}', 27}, {';', ':', 39},
    {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43}, {',', '<', 51}, {'.', '>', 52},
    {'/', '?', 53},
};
// The shifted digit row: !@#$%^&*() on the keys 1..9, 0.
const char shiftedDigits[] = "!@#$%^&*()";

}  // namespace

namespace Keys {

bool lookUp(std::string_view word, KeyInfo& key) {
    if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') {
        const uint8_t code = letterCodes[word[0] - 'A'];
        key = {code, typed(static_cast<uint8_t>(word[0] - 'A' + 'a'), code)};
        return true;
    }
    for (const NamedKey& named : namedKeys) {
        if (word == named.name) {
            key = named.key;
            return true;
        }
    }
    if (word.size() >= 2 && word[0] == 'F') {
        int number = 0;
        const auto [end, error] = std::from_chars(word.data() + 1, word.data() + word.size(), number);
        if (error == std::errc{} && end == word.data() + word.size() && word[1] != '0' &&
            number >= 1 && number <= 10) {
            key = {static_cast<uint8_t>(58 + number), 0};
            return true;
        }
    }
    if (word.empty() || word.size() > 3) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    if (word.size() == 1) {
        // A single digit is the digit key, not a scan code.
        const uint8_t code = digitCode(word[0]);
        key = {code, typed(static_cast<uint8_t>(word[0]), code)};
        return true;
    }
    const int code = std::stoi(std::string(word));
    if (code > 127) return false;
    key = {static_cast<uint8_t>(code), 0};
    return true;
}

TypedKey typedCharacter(uint8_t character) {
    if (character >= 'a' && character <= 'z') return typed(character, letterCodes[character - 'a']);
    if (character >= 'A' && character <= 'Z') return typed(character, letterCodes[character - 'A']);
    if (character >= '0' && character <= '9') return typed(character, digitCode(static_cast<char>(character)));
    switch (character) {
    case ' ': return typed(character, 57);
    case 13: return typed(character, 28);
    case 9: return typed(character, 15);
    case 8: return typed(character, 14);
    case 27: return typed(character, 1);
    default: break;
    }
    for (int i = 0; i < 10; ++i)
        if (character == static_cast<uint8_t>(shiftedDigits[i]))
            return typed(character, digitCode(i == 9 ? '0' : static_cast<char>('1' + i)));
    for (const PunctuationKey& key : punctuationKeys)
        if (character == static_cast<uint8_t>(key.plain) || character == static_cast<uint8_t>(key.shifted))
            return typed(character, key.code);
    return typed(character, 0);
}

}  // namespace Keys
