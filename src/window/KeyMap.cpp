#include "window/KeyMap.h"

#include <SDL_scancode.h>

namespace {

struct KeyCode {
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    uint8_t make = 0;
};

// Set-1 make codes by key position. The main block follows the US labels; the ISO key left
// of Z is 86, the key left of Enter on ISO boards shares 43 with the US backslash.
constexpr KeyCode makeCodes[] = {
    {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},           {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},           {SDL_SCANCODE_4, 5},           {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},           {SDL_SCANCODE_7, 8},           {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},          {SDL_SCANCODE_0, 11},          {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},     {SDL_SCANCODE_BACKSPACE, 14},  {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},          {SDL_SCANCODE_W, 17},          {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},          {SDL_SCANCODE_T, 20},          {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},          {SDL_SCANCODE_I, 23},          {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},          {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},     {SDL_SCANCODE_LCTRL, 29},      {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},          {SDL_SCANCODE_D, 32},          {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},          {SDL_SCANCODE_H, 35},          {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},          {SDL_SCANCODE_L, 38},          {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41},      {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},  {SDL_SCANCODE_NONUSHASH, 43},  {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},          {SDL_SCANCODE_C, 46},          {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},          {SDL_SCANCODE_N, 49},          {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},      {SDL_SCANCODE_PERIOD, 52},     {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},     {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_CAPSLOCK, 58},   {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},         {SDL_SCANCODE_F3, 61},         {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},         {SDL_SCANCODE_F6, 64},         {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},         {SDL_SCANCODE_F9, 67},         {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},       {SDL_SCANCODE_KP_8, 72},       {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},   {SDL_SCANCODE_KP_4, 75},       {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},       {SDL_SCANCODE_KP_PLUS, 78},    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},       {SDL_SCANCODE_KP_3, 81},       {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},  {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},        {SDL_SCANCODE_F12, 88},
    // Japanese and Brazilian keys.
    {SDL_SCANCODE_INTERNATIONAL2, 112}, {SDL_SCANCODE_INTERNATIONAL1, 115},
    {SDL_SCANCODE_INTERNATIONAL4, 121}, {SDL_SCANCODE_INTERNATIONAL5, 123},
    {SDL_SCANCODE_INTERNATIONAL3, 125},
    // Keys sent with the prefix E0h: the port shows the byte after it.
    {SDL_SCANCODE_KP_ENTER, 28},   {SDL_SCANCODE_RCTRL, 29},      {SDL_SCANCODE_KP_DIVIDE, 53},
    {SDL_SCANCODE_PRINTSCREEN, 55}, {SDL_SCANCODE_RALT, 56},
    {SDL_SCANCODE_HOME, 71},       {SDL_SCANCODE_UP, 72},         {SDL_SCANCODE_PAGEUP, 73},
    {SDL_SCANCODE_LEFT, 75},       {SDL_SCANCODE_RIGHT, 77},      {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_DOWN, 80},       {SDL_SCANCODE_PAGEDOWN, 81},   {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83},     {SDL_SCANCODE_LGUI, 91},       {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},
};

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

TypedKey typed(uint8_t character, uint8_t scan) { return static_cast<TypedKey>(character | scan << 8); }

}  // namespace

namespace KeyMap {

uint8_t makeCode(SDL_Scancode key) {
    for (const KeyCode& code : makeCodes)
        if (code.key == key) return code.make;
    return 0;
}

uint8_t textScanByte(SDL_Scancode key) { return key == SDL_SCANCODE_KP_DIVIDE ? 0xE0 : makeCode(key); }

TypedKey typedKeyFor(SDL_Scancode key, bool numLock, bool shift) {
    const uint8_t make = makeCode(key);
    switch (key) {
    case SDL_SCANCODE_RETURN: return typed(13, make);
    case SDL_SCANCODE_KP_ENTER: return typed(13, 0xE0);
    case SDL_SCANCODE_BACKSPACE: return typed(8, make);
    case SDL_SCANCODE_ESCAPE: return typed(27, make);
    case SDL_SCANCODE_TAB: return shift ? typed(0, make) : typed(9, make);
    case SDL_SCANCODE_F12: return typed(0, 0x86);  // the enhanced keyboard's own code
    default: break;
    }
    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) return typed(0, make);
    if (isGreyCursorKey(key)) return typed(0xE0, make);
    if (isKeypadCursorKey(key) && !numLock) return typed(0, make);
    return 0;
}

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
