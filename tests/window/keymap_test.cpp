// Keys of the desktop as the PC sees them.
#include <gtest/gtest.h>

#include <vector>

#include <SDL_keyboard.h>

#include "pc/CodePage437.h"
#include "window/KeyMap.h"

namespace {

// The command keys by position; the grey cursor block and the keypad give the same codes.
TEST(KeyMap, MakeCodesOfTheCommandKeys) {
    const struct {
        SDL_Scancode key;
        uint8_t make;
    } cases[] = {
        {SDL_SCANCODE_Q, 16},        {SDL_SCANCODE_TAB, 15},      {SDL_SCANCODE_O, 24},
        {SDL_SCANCODE_P, 25},        {SDL_SCANCODE_S, 31},        {SDL_SCANCODE_L, 38},
        {SDL_SCANCODE_R, 19},        {SDL_SCANCODE_E, 18},        {SDL_SCANCODE_U, 22},
        {SDL_SCANCODE_Y, 21},        {SDL_SCANCODE_N, 49},        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_KP_ENTER, 28}, {SDL_SCANCODE_LEFT, 75},     {SDL_SCANCODE_KP_4, 75},
        {SDL_SCANCODE_RIGHT, 77},    {SDL_SCANCODE_KP_6, 77},     {SDL_SCANCODE_UP, 72},
        {SDL_SCANCODE_KP_8, 72},     {SDL_SCANCODE_DOWN, 80},     {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_HOME, 71},     {SDL_SCANCODE_KP_7, 71},     {SDL_SCANCODE_PAGEUP, 73},
        {SDL_SCANCODE_KP_9, 73},     {SDL_SCANCODE_END, 79},      {SDL_SCANCODE_KP_1, 79},
        {SDL_SCANCODE_PAGEDOWN, 81}, {SDL_SCANCODE_KP_3, 81},     {SDL_SCANCODE_INSERT, 82},
        {SDL_SCANCODE_KP_0, 82},     {SDL_SCANCODE_DELETE, 83},   {SDL_SCANCODE_KP_PERIOD, 83},
        {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyMap::makeCode(c.key), c.make) << SDL_GetScancodeName(c.key);
}

// With Ctrl held, Z and Y go by their labels in the layout (German: Z where US has Y;
// Colemak: Y where US has O); the US places of Z and Y with other labels give nothing, so that
// Ctrl+W on AZERTY undoes nothing. Without Ctrl every key goes by position.
TEST(KeyMap, CtrlZAndCtrlYByLabel) {
    const struct {
        SDL_Scancode key;
        SDL_Keycode label;
        bool ctrl;
        uint8_t port;
    } cases[] = {
        {SDL_SCANCODE_Z, SDLK_z, true, 44},  {SDL_SCANCODE_Y, SDLK_y, true, 21},   // US
        {SDL_SCANCODE_Y, SDLK_z, true, 44},  {SDL_SCANCODE_Z, SDLK_y, true, 21},   // German
        {SDL_SCANCODE_Y, SDLK_z, false, 21}, {SDL_SCANCODE_Z, SDLK_y, false, 44},
        {SDL_SCANCODE_O, SDLK_y, true, 21},  {SDL_SCANCODE_O, SDLK_y, false, 24},  // Colemak
        {SDL_SCANCODE_W, SDLK_z, true, 44},  {SDL_SCANCODE_Z, SDLK_w, true, 0},    // AZERTY
        {SDL_SCANCODE_R, SDLK_r, true, 19},  {SDL_SCANCODE_LCTRL, SDLK_LCTRL, true, 29},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyMap::portCode(c.key, c.label, c.ctrl), c.port)
            << SDL_GetScancodeName(c.key) << " labelled " << SDL_GetKeyName(c.label) << (c.ctrl ? " with Ctrl" : "");
}

// What the BIOS buffer receives for keys without text of their own.
TEST(KeyMap, TypedKeysWithoutText) {
    const struct {
        SDL_Scancode key;
        bool numLock, shift;
        TypedKey typed;
    } cases[] = {
        {SDL_SCANCODE_RETURN, false, false, 0x1C0D},    {SDL_SCANCODE_KP_ENTER, false, false, 0xE00D},
        {SDL_SCANCODE_BACKSPACE, false, false, 0x0E08}, {SDL_SCANCODE_ESCAPE, false, false, 0x011B},
        {SDL_SCANCODE_TAB, false, false, 0x0F09},       {SDL_SCANCODE_TAB, false, true, 0x0F00},
        {SDL_SCANCODE_HOME, true, false, 0x47E0},       {SDL_SCANCODE_KP_7, false, false, 0x4700},
        {SDL_SCANCODE_KP_7, true, false, 0},            // the digit comes as text
        {SDL_SCANCODE_KP_5, false, false, 0},           {SDL_SCANCODE_F1, false, false, 0x3B00},
        {SDL_SCANCODE_A, false, false, 0},              {SDL_SCANCODE_LSHIFT, false, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyMap::typedKeyFor(c.key, c.numLock, c.shift), c.typed) << SDL_GetScancodeName(c.key);
    EXPECT_EQ(KeyMap::textScanByte(SDL_SCANCODE_KP_DIVIDE), 0xE0);
    EXPECT_EQ(KeyMap::textScanByte(SDL_SCANCODE_KP_7), 71);
}

TEST(KeyMap, TextInCodePage437) {
    const struct {
        const char* utf8;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"map.c", {'m', 'a', 'p', '.', 'c'}},
        {"Z\xC3\xBCrich", {'Z', 0x81, 'r', 'i', 'c', 'h'}},  // u umlaut
        {"\xC3\xA9\xC2\xA3\xC3\x9F\xE2\x96\x91", {0x82, 0x9C, 0xE1, 0xB0}},  // e acute, pound, sharp s, light shade
        {"a\xE2\x82\xAC" "b", {'a', 'b'}},                  // the euro sign has no place in the code page
        {"\x80x", {'x'}},                                   // a stray continuation byte
        {"x\xC3", {'x'}},                                   // a sequence cut short
    };
    for (const auto& c : cases) EXPECT_EQ(CodePage437::typedText(c.utf8), c.bytes) << c.utf8;
}

}  // namespace
