/*
 * Translates SDL key positions into the make codes and BIOS typed keys of the emulated PC. One
 * table holds the pairs, makeCode searches it, and the other code-giving functions start from its
 * answer and change it only for the keys that need something different. Nothing here keeps state:
 * Ctrl, Shift, Num Lock and the layout's label come in as arguments, so the functions can be
 * called in any order. Throughout, 0 means that there is no code or no typed key.
 */
#include "window/KeyMap.h"

#include <SDL_scancode.h>

#include "pc/ScanCodes.h"

namespace {

// One row of the table. Several rows may share a make code, as both Enter keys do, but an SDL key
// belongs in one row only: the search stops at the first match and would not reach a second.
struct KeyCode {
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    // makeCode returns 0 for a key without a row, so a row left at 0 would look like no row at
    // all.
    uint8_t make = 0;
};

// Set-1 make codes by key position. The main block follows the US labels; the ISO key left
// of Z is isoBackslash, the key left of Enter on ISO boards shares backslash with the US one.
constexpr KeyCode makeCodes[] = {
    {SDL_SCANCODE_ESCAPE, ScanCodes::escape},
    {SDL_SCANCODE_1, ScanCodes::digit1},
    {SDL_SCANCODE_2, ScanCodes::digit2},
    {SDL_SCANCODE_3, ScanCodes::digit3},
    {SDL_SCANCODE_4, ScanCodes::digit4},
    {SDL_SCANCODE_5, ScanCodes::digit5},
    {SDL_SCANCODE_6, ScanCodes::digit6},
    {SDL_SCANCODE_7, ScanCodes::digit7},
    {SDL_SCANCODE_8, ScanCodes::digit8},
    {SDL_SCANCODE_9, ScanCodes::digit9},
    {SDL_SCANCODE_0, ScanCodes::digit0},
    {SDL_SCANCODE_MINUS, ScanCodes::minus},
    {SDL_SCANCODE_EQUALS, ScanCodes::equals},
    {SDL_SCANCODE_BACKSPACE, ScanCodes::backspace},
    {SDL_SCANCODE_TAB, ScanCodes::tab},
    {SDL_SCANCODE_Q, ScanCodes::q},
    {SDL_SCANCODE_W, ScanCodes::w},
    {SDL_SCANCODE_E, ScanCodes::e},
    {SDL_SCANCODE_R, ScanCodes::r},
    {SDL_SCANCODE_T, ScanCodes::t},
    {SDL_SCANCODE_Y, ScanCodes::y},
    {SDL_SCANCODE_U, ScanCodes::u},
    {SDL_SCANCODE_I, ScanCodes::i},
    {SDL_SCANCODE_O, ScanCodes::o},
    {SDL_SCANCODE_P, ScanCodes::p},
    {SDL_SCANCODE_LEFTBRACKET, ScanCodes::leftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, ScanCodes::rightBracket},
    {SDL_SCANCODE_RETURN, ScanCodes::enter},
    {SDL_SCANCODE_LCTRL, ScanCodes::control},
    {SDL_SCANCODE_A, ScanCodes::a},
    {SDL_SCANCODE_S, ScanCodes::s},
    {SDL_SCANCODE_D, ScanCodes::d},
    {SDL_SCANCODE_F, ScanCodes::f},
    {SDL_SCANCODE_G, ScanCodes::g},
    {SDL_SCANCODE_H, ScanCodes::h},
    {SDL_SCANCODE_J, ScanCodes::j},
    {SDL_SCANCODE_K, ScanCodes::k},
    {SDL_SCANCODE_L, ScanCodes::l},
    {SDL_SCANCODE_SEMICOLON, ScanCodes::semicolon},
    {SDL_SCANCODE_APOSTROPHE, ScanCodes::apostrophe},
    {SDL_SCANCODE_GRAVE, ScanCodes::grave},
    {SDL_SCANCODE_LSHIFT, ScanCodes::leftShift},
    {SDL_SCANCODE_BACKSLASH, ScanCodes::backslash},
    {SDL_SCANCODE_NONUSHASH, ScanCodes::backslash},
    {SDL_SCANCODE_Z, ScanCodes::z},
    {SDL_SCANCODE_X, ScanCodes::x},
    {SDL_SCANCODE_C, ScanCodes::c},
    {SDL_SCANCODE_V, ScanCodes::v},
    {SDL_SCANCODE_B, ScanCodes::b},
    {SDL_SCANCODE_N, ScanCodes::n},
    {SDL_SCANCODE_M, ScanCodes::m},
    {SDL_SCANCODE_COMMA, ScanCodes::comma},
    {SDL_SCANCODE_PERIOD, ScanCodes::period},
    {SDL_SCANCODE_SLASH, ScanCodes::slash},
    {SDL_SCANCODE_RSHIFT, ScanCodes::rightShift},
    {SDL_SCANCODE_KP_MULTIPLY, ScanCodes::keypadMultiply},
    {SDL_SCANCODE_LALT, ScanCodes::alt},
    {SDL_SCANCODE_SPACE, ScanCodes::space},
    {SDL_SCANCODE_CAPSLOCK, ScanCodes::capsLock},
    {SDL_SCANCODE_F1, ScanCodes::f1},
    {SDL_SCANCODE_F2, ScanCodes::f2},
    {SDL_SCANCODE_F3, ScanCodes::f3},
    {SDL_SCANCODE_F4, ScanCodes::f4},
    {SDL_SCANCODE_F5, ScanCodes::f5},
    {SDL_SCANCODE_F6, ScanCodes::f6},
    {SDL_SCANCODE_F7, ScanCodes::f7},
    {SDL_SCANCODE_F8, ScanCodes::f8},
    {SDL_SCANCODE_F9, ScanCodes::f9},
    {SDL_SCANCODE_F10, ScanCodes::f10},
    {SDL_SCANCODE_NUMLOCKCLEAR, ScanCodes::numLock},
    {SDL_SCANCODE_SCROLLLOCK, ScanCodes::scrollLock},
    {SDL_SCANCODE_KP_7, ScanCodes::keypad7},
    {SDL_SCANCODE_KP_8, ScanCodes::keypad8},
    {SDL_SCANCODE_KP_9, ScanCodes::keypad9},
    {SDL_SCANCODE_KP_MINUS, ScanCodes::keypadMinus},
    {SDL_SCANCODE_KP_4, ScanCodes::keypad4},
    {SDL_SCANCODE_KP_5, ScanCodes::keypad5},
    {SDL_SCANCODE_KP_6, ScanCodes::keypad6},
    {SDL_SCANCODE_KP_PLUS, ScanCodes::keypadPlus},
    {SDL_SCANCODE_KP_1, ScanCodes::keypad1},
    {SDL_SCANCODE_KP_2, ScanCodes::keypad2},
    {SDL_SCANCODE_KP_3, ScanCodes::keypad3},
    {SDL_SCANCODE_KP_0, ScanCodes::keypad0},
    {SDL_SCANCODE_KP_PERIOD, ScanCodes::keypadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, ScanCodes::isoBackslash},
    {SDL_SCANCODE_F11, ScanCodes::f11},
    {SDL_SCANCODE_F12, ScanCodes::f12},
    // Japanese and Brazilian keys.
    {SDL_SCANCODE_INTERNATIONAL2, ScanCodes::kana},
    {SDL_SCANCODE_INTERNATIONAL1, ScanCodes::ro},
    {SDL_SCANCODE_INTERNATIONAL4, ScanCodes::henkan},
    {SDL_SCANCODE_INTERNATIONAL5, ScanCodes::muhenkan},
    {SDL_SCANCODE_INTERNATIONAL3, ScanCodes::yen},
    // Keys sent with the prefix E0h: the port shows the byte after it.
    {SDL_SCANCODE_KP_ENTER, ScanCodes::enter},
    {SDL_SCANCODE_RCTRL, ScanCodes::control},
    {SDL_SCANCODE_KP_DIVIDE, ScanCodes::slash},
    {SDL_SCANCODE_PRINTSCREEN, ScanCodes::keypadMultiply},
    {SDL_SCANCODE_RALT, ScanCodes::alt},
    {SDL_SCANCODE_HOME, ScanCodes::home},
    {SDL_SCANCODE_UP, ScanCodes::up},
    {SDL_SCANCODE_PAGEUP, ScanCodes::pageUp},
    {SDL_SCANCODE_LEFT, ScanCodes::left},
    {SDL_SCANCODE_RIGHT, ScanCodes::right},
    {SDL_SCANCODE_END, ScanCodes::end},
    {SDL_SCANCODE_DOWN, ScanCodes::down},
    {SDL_SCANCODE_PAGEDOWN, ScanCodes::pageDown},
    {SDL_SCANCODE_INSERT, ScanCodes::insert},
    {SDL_SCANCODE_DELETE, ScanCodes::del},
    {SDL_SCANCODE_LGUI, ScanCodes::leftWindows},
    {SDL_SCANCODE_RGUI, ScanCodes::rightWindows},
    {SDL_SCANCODE_APPLICATION, ScanCodes::menu},
};

// Takes the SDL scan code because the make code is not enough: after makeCode a grey key and its
// keypad twin are the same number, yet typedKeyFor gives them different character bytes.
bool isGreyCursorKey(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_UP: case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_END:
    case SDL_SCANCODE_DOWN: case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
        return true;
    default:
        return false;
    }
}

// The keypad keys that move the cursor while Num Lock is off (5 moves nothing).
bool isKeypadCursorKey(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_KP_7: case SDL_SCANCODE_KP_8: case SDL_SCANCODE_KP_9:
    case SDL_SCANCODE_KP_4: case SDL_SCANCODE_KP_6: case SDL_SCANCODE_KP_1:
    case SDL_SCANCODE_KP_2: case SDL_SCANCODE_KP_3: case SDL_SCANCODE_KP_0:
    case SDL_SCANCODE_KP_PERIOD:
        return true;
    default:
        return false;
    }
}

// Which byte it fills depends on the key: the character byte for a grey cursor key, the scan byte
// for keypad Enter and keypad /.
constexpr uint8_t extendedPrefix = 0xE0;  // the character of a grey key, and keypad /'s scan byte

// Packs the character into the low byte and the scan code into the high one; the shift binds
// tighter than the OR. Keypad Enter, typed(13, 0xE0), gives 0xE00D, and F12, typed(0, 0x86), gives
// 0x8600.
TypedKey typed(uint8_t character, uint8_t scan) { return static_cast<TypedKey>(character | scan << 8); }

}  // namespace

namespace KeyMap {

// A linear search from the front of the table. SDL_SCANCODE_UNKNOWN has no row and so gives 0 like
// every other key that is not listed.
uint8_t makeCode(SDL_Scancode key) {
    for (const KeyCode& code : makeCodes)
        if (code.key == key) return code.make;
    return 0;
}

// The label matters only while Ctrl is held. On a German layout the key at the US place of Y is
// labelled Z: with Ctrl it gives the code of Z, without Ctrl that of Y.
uint8_t portCode(SDL_Scancode key, SDL_Keycode label, bool ctrl) {
    const uint8_t make = makeCode(key);
    if (!ctrl) return make;
    // The labels must be tested before the positions below. On a US layout the key labelled Z also
    // lies at the place of Z, and the last line alone would turn it into 0.
    if (label == SDLK_z) return ScanCodes::z;
    if (label == SDLK_y) return ScanCodes::y;
    // Reached only by keys with other labels. On a French layout W lies at the US place of Z:
    // Ctrl+W gives 0 here, so it is not taken for Ctrl+Z.
    return make == ScanCodes::z || make == ScanCodes::y ? 0 : make;
}

// In the table keypad / has the same make code as the main slash key, so the exception has to be
// made on the SDL key, before that difference is lost.
uint8_t textScanByte(SDL_Scancode key) { return key == SDL_SCANCODE_KP_DIVIDE ? extendedPrefix : makeCode(key); }

// Keys with a fixed answer are settled in the switch, the groups by the tests after it. Shift
// changes only Tab, and Num Lock only the keypad cursor keys.
TypedKey typedKeyFor(SDL_Scancode key, bool numLock, bool shift) {
    const uint8_t make = makeCode(key);
    switch (key) {
    case SDL_SCANCODE_RETURN: return typed(13, make);
    case SDL_SCANCODE_KP_ENTER: return typed(13, extendedPrefix);
    case SDL_SCANCODE_BACKSPACE: return typed(8, make);
    case SDL_SCANCODE_ESCAPE: return typed(27, make);
    // Shift+Tab keeps the scan byte of Tab but has character 0, so a reader of the buffer can tell
    // the two apart.
    case SDL_SCANCODE_TAB: return shift ? typed(0, make) : typed(9, make);
    case SDL_SCANCODE_F12: return typed(0, 0x86);  // the enhanced keyboard's own code
    default: break;
    }
    // Relies on SDL numbering F1 to F10 without a gap. F12 lies outside this range and does not
    // use its make code, hence its own case above.
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return typed(0, make);
    if (isGreyCursorKey(key)) return typed(extendedPrefix, make);
    // With Num Lock on these keys type digits or the decimal point, so they fall through to 0 and
    // their text arrives as TEXTINPUT.
    if (isKeypadCursorKey(key) && !numLock) return typed(0, make);
    return 0;
}

// Left and right keys both count. The lock keys and the Windows keys are not in the list and are
// treated like ordinary keys.
bool staysWhileHeld(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
        return true;
    default:
        return false;
    }
}

}  // namespace KeyMap
