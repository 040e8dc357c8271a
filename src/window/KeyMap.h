// What a key of the desktop's keyboard is on the PC's: SDL scan codes (key positions, the
// same whatever the layout) to make codes of scan-code set 1, and the key the BIOS puts into
// its buffer for keys that type no text.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

#include "pc/Machine.h"

namespace KeyMap {
// The set-1 make code of the key at that position (1..127), 0 for a key the PC has not.
// Keys of the grey cursor block and their numeric-keypad twins give the same code: the
// grey keys send a prefix byte E0h first, and the port keeps only the last byte.
uint8_t makeCode(SDL_Scancode key);

// The make code the port shows for a key: makeCode, except while Ctrl is held, when the keys
// labelled Z and Y in the user's layout give the codes of Z (44) and Y (21) wherever they lie,
// and other keys at the US places of Z and Y give none: undo and redo go by label, the
// command keys by position.
uint8_t portCode(SDL_Scancode key, SDL_Keycode label, bool ctrl);

// The buffer's scan-code byte of text typed with that key: its make code, except keypad /
// (E0h, as on an enhanced keyboard).
uint8_t textScanByte(SDL_Scancode key);

// The typed key for a key that types no text of its own: Enter, Backspace, Esc, Tab, the
// function keys, the grey cursor block (character E0h) and the keypad with Num Lock off
// (character 0). 0 when the key types nothing or types its text (TEXTINPUT) instead.
TypedKey typedKeyFor(SDL_Scancode key, bool numLock, bool shift);

// Shift, Ctrl and Alt: keys that change other keys, shown on the port for as long as they
// are held rather than for one frame a press.
bool staysWhileHeld(SDL_Scancode key);

}  // namespace KeyMap
