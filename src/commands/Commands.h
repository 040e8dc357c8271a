// The command keys handed over by the frame loop, and the brush and whole-map commands.
#pragma once

#include <string_view>

struct EditorState;
struct Brush;

// Runs the command of scanCode: O, P, Home, Page Up, End, Page Down (or their keypad
// twins), S, L, R, E, U; then Z and Y, which undo and redo while Ctrl is held. Other values
// run nothing.
void dispatchCommand(EditorState& ed);

// O and P: asks on row 25 and stores the number as the brush's palette bank, unchecked.
void askPaletteBank(EditorState& ed, Brush& brush, std::string_view question);
// Home, End, Page Up, Page Down: a nonzero flag becomes 0, otherwise 1.
void toggleFlip(int16_t& flag);

// R, E, U.
void replaceTile(EditorState& ed);
void shiftMap(EditorState& ed);
void clearMap(EditorState& ed);

// Ctrl+Z undoes the last action, Ctrl+Y and Ctrl+Shift+Z redo it: once per press, ending a
// stroke first. Z or Y without Ctrl does nothing.
void undoKey(EditorState& ed);
// After a change of the map's size (a load, its undo and redo): the view's scroll is brought
// back into the map.
void bringViewIntoMap(EditorState& ed);
