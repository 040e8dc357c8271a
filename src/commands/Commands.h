// The command keys handed over by the frame loop, and the brush and whole-map commands.
#pragma once

#include <string_view>

struct EditorState;
struct Brush;

// Runs the command of scanCode: O, P, Home, Page Up, End, Page Down (or their keypad
// twins), S, L, R, E, U; other values run nothing.
void dispatchCommand(EditorState& ed);

// O and P: asks on row 25 and stores the number as the brush's palette bank, unchecked.
void askPaletteBank(EditorState& ed, Brush& brush, std::string_view question);
// Home, End, Page Up, Page Down: a nonzero flag becomes 0, otherwise 1.
void toggleFlip(int16_t& flag);

// R, E, U.
void replaceTile(EditorState& ed);
void shiftMap(EditorState& ed);
void clearMap(EditorState& ed);
