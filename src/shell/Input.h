// Mouse and keyboard sampling of one frame.
#pragma once

struct EditorState;

// Resets the mouse driver (function 0); the result is not examined.
void resetMouse(EditorState& ed);
// Function 3: buttons and position into leftButton, rightButton, mouseX, mouseY, then
// pointerX, cursorCellX and cursorCellY. A frame begins here.
void sampleMouse(EditorState& ed);
// Functions 7 and 8 with the maxima of the active area of editMode.
void setMouseRanges(EditorState& ed);
// Port 60h into scanCode.
void sampleKeyboardPort(EditorState& ed);
// Tab toggles editMode once per press.
void applyTabDebounce(EditorState& ed);
// Ctrl+Z and Ctrl+Y act once per press: any other byte on the second port sample re-arms them.
void rearmUndoKeys(EditorState& ed);
