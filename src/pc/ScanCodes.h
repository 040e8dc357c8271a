// Make codes of scan-code set 1, the bytes the keyboard controller puts on port 60h, named
// by the key of a US keyboard. A key's break code (sent when it is released) is its make
// code + released. The grey cursor keys of an enhanced keyboard send a prefix byte E0h
// and then the make code of their numeric-keypad twin, so both give the same last byte.
#pragma once

#include <cstdint>

namespace ScanCodes {
constexpr uint8_t released = 0x80;

constexpr uint8_t escape = 1;
constexpr uint8_t digit1 = 2, digit2 = 3, digit3 = 4, digit4 = 5, digit5 = 6;
constexpr uint8_t digit6 = 7, digit7 = 8, digit8 = 9, digit9 = 10, digit0 = 11;
constexpr uint8_t minus = 12, equals = 13, backspace = 14, tab = 15;
constexpr uint8_t q = 16, w = 17, e = 18, r = 19, t = 20, y = 21, u = 22, i = 23, o = 24, p = 25;
constexpr uint8_t leftBracket = 26, rightBracket = 27, enter = 28, control = 29;
constexpr uint8_t a = 30, s = 31, d = 32, f = 33, g = 34, h = 35, j = 36, k = 37, l = 38;
constexpr uint8_t semicolon = 39, apostrophe = 40, grave = 41, leftShift = 42, backslash = 43;
constexpr uint8_t z = 44, x = 45, c = 46, v = 47, b = 48, n = 49, m = 50;
constexpr uint8_t comma = 51, period = 52, slash = 53, rightShift = 54, keypadMultiply = 55;
constexpr uint8_t alt = 56, space = 57, capsLock = 58;
constexpr uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67, f10 = 68;
constexpr uint8_t numLock = 69, scrollLock = 70;
constexpr uint8_t keypad7 = 71, keypad8 = 72, keypad9 = 73, keypadMinus = 74;
constexpr uint8_t keypad4 = 75, keypad5 = 76, keypad6 = 77, keypadPlus = 78;
constexpr uint8_t keypad1 = 79, keypad2 = 80, keypad3 = 81, keypad0 = 82, keypadPeriod = 83;
constexpr uint8_t isoBackslash = 86, f11 = 87, f12 = 88;
constexpr uint8_t leftWindows = 91, rightWindows = 92, menu = 93;  // sent after the prefix E0h
// Keys of Japanese and Brazilian keyboards.
constexpr uint8_t kana = 112, ro = 115, henkan = 121, muhenkan = 123, yen = 125;

// The grey keys by their keypad twins.
constexpr uint8_t home = keypad7, up = keypad8, pageUp = keypad9;
constexpr uint8_t left = keypad4, right = keypad6;
constexpr uint8_t end = keypad1, down = keypad2, pageDown = keypad3;
constexpr uint8_t insert = keypad0, del = keypadPeriod;
}  // namespace ScanCodes
