/*
 * Translates between what a script names and what a keyboard delivers: a scan code, plus the
 * 16-bit key that lands in the keyboard buffer. lookUp starts from a word and yields both, while
 * typedCharacter starts from a code page 437 byte and yields only the buffer key. The two share
 * the letter and digit tables and keep no state, so they may be called in any order. Inside lookUp
 * the order of the tests decides what a word means, because names, function keys and plain numbers
 * are told apart by trying them in turn.
 */
#include "headless/Keys.h"

#include <charconv>
#include <string>

#include "pc/ScanCodes.h"

namespace {

using namespace ScanCodes;

// The shift binds tighter than the bitwise or, so the scan code fills the high byte: Enter,
// character 13 with scan code 28, becomes 0x1C0D.
constexpr TypedKey typed(uint8_t character, uint8_t scan) {
    return static_cast<TypedKey>(character | scan << 8);
}
// The extended keys of the grey block type 0xE0 with their scan code, as the BIOS stores them.
constexpr TypedKey extended(uint8_t scan) { return typed(0xE0, scan); }

struct NamedKey {
    const char* name;
    KeyInfo key;
};

// A zero as the typed key means that a press sends only the make code. F11 and F12 stand here
// because the F branch of lookUp stops at F10.
const NamedKey namedKeys[] = {
    {"ENTER", {enter, typed(13, enter)}},
    {"TAB", {tab, typed(9, tab)}},
    {"ESC", {escape, 0}},
    {"BACKSPACE", {backspace, typed(8, backspace)}},
    {"SPACE", {space, typed(' ', space)}},
    {"LEFT", {left, extended(left)}},
    {"RIGHT", {right, extended(right)}},
    {"UP", {up, extended(up)}},
    {"DOWN", {down, extended(down)}},
    {"HOME", {home, extended(home)}},
    {"END", {end, extended(end)}},
    {"PGUP", {pageUp, extended(pageUp)}},
    {"PGDN", {pageDown, extended(pageDown)}},
    {"INSERT", {insert, extended(insert)}},
    {"DELETE", {del, extended(del)}},
    {"F11", {f11, 0}},
    {"F12", {f12, 0}},
    {"LSHIFT", {leftShift, 0}},
    {"RSHIFT", {rightShift, 0}},
    {"CTRL", {control, 0}},
    {"ALT", {alt, 0}},
    {"KP7", {keypad7, typed('7', keypad7)}},
    {"KP8", {keypad8, typed('8', keypad8)}},
    {"KP9", {keypad9, typed('9', keypad9)}},
    {"KP4", {keypad4, typed('4', keypad4)}},
    {"KP5", {keypad5, typed('5', keypad5)}},
    {"KP6", {keypad6, typed('6', keypad6)}},
    {"KP1", {keypad1, typed('1', keypad1)}},
    {"KP2", {keypad2, typed('2', keypad2)}},
    {"KP3", {keypad3, typed('3', keypad3)}},
    {"KP0", {keypad0, typed('0', keypad0)}},
};

// Make codes of the letter keys A..Z.
const uint8_t letterCodes[26] = {a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z};

// The digit keys 1..9 have consecutive make codes, and 0 follows 9.
uint8_t digitCode(char digit) { return digit == '0' ? digit0 : static_cast<uint8_t>(digit1 + (digit - '1')); }

// The punctuation keys of a US keyboard: unshifted and shifted character, make code.
struct PunctuationKey {
    char plain;
    char shifted;
    uint8_t code;
};
const PunctuationKey punctuationKeys[] = {
    {'-', '_', minus},      {'=', '+', equals},      {'[', '{', leftBracket}, {']', '}', rightBracket},
    {';', ':', semicolon},  {'\'', '"', apostrophe}, {'`', '~', grave},       {'\\', '|', backslash},
    {',', '<', comma},      {'.', '>', period},      {'/', '?', slash},
};
// The shifted digit row: !@#$%^&*() on the keys 1..9, 0.
const char shiftedDigits[] = "!@#$%^&*()";

}  // namespace

namespace Keys {

// Words are matched in upper case only, and `key` is left untouched when the result is false.
bool lookUp(std::string_view word, KeyInfo& key) {
    if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') {
        const uint8_t code = letterCodes[word[0] - 'A'];
        // The key is taken as pressed without shift: the word "A" types a lower-case 'a'.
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
        // The number must use up the whole word and may not begin with 0, so "F1x" and "F01" are
        // refused. F3 gives f1 - 1 + 3, which relies on F1..F10 having consecutive make codes.
        const auto [end, error] = std::from_chars(word.data() + 1, word.data() + word.size(), number);
        if (error == std::errc{} && end == word.data() + word.size() && word[1] != '0' &&
            number >= 1 && number <= 10) {
            key = {static_cast<uint8_t>(f1 - 1 + number), 0};
            return true;
        }
    }
    // At most three digits reach std::stoi below, so it can neither throw nor overflow.
    if (word.empty() || word.size() > 3) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    // Length decides the meaning: "7" is the digit key and types '7', but "07" is make code 7 and
    // types nothing.
    if (word.size() == 1) {
        // A single digit is the digit key, not a scan code.
        const uint8_t code = digitCode(word[0]);
        key = {code, typed(static_cast<uint8_t>(word[0]), code)};
        return true;
    }
    const int code = std::stoi(std::string(word));
    // Codes stop at 127 because a release is sent as the make code plus 128, which must still fit
    // a byte.
    if (code > 127) return false;
    key = {static_cast<uint8_t>(code), 0};
    return true;
}

// Shift shows only in the character: 'a' and 'A' differ in the low byte and share one scan code.
TypedKey typedCharacter(uint8_t character) {
    if (character >= 'a' && character <= 'z') return typed(character, letterCodes[character - 'a']);
    if (character >= 'A' && character <= 'Z') return typed(character, letterCodes[character - 'A']);
    if (character >= '0' && character <= '9') return typed(character, digitCode(static_cast<char>(character)));
    switch (character) {
    case ' ': return typed(character, space);
    case 13: return typed(character, enter);
    case 9: return typed(character, tab);
    case 8: return typed(character, backspace);
    case 27: return typed(character, escape);
    default: break;
    }
    // Index 0 is '!' on key 1 and index 9 is ')' on key 0. The bound of 10 keeps the string's
    // closing zero out of the comparison, so character 0 matches nothing here.
    for (int i = 0; i < 10; ++i)
        if (character == static_cast<uint8_t>(shiftedDigits[i]))
            return typed(character, digitCode(i == 9 ? '0' : static_cast<char>('1' + i)));
    for (const PunctuationKey& key : punctuationKeys)
        if (character == static_cast<uint8_t>(key.plain) || character == static_cast<uint8_t>(key.shifted))
            return typed(character, key.code);
    return typed(character, 0);
}

}  // namespace Keys
