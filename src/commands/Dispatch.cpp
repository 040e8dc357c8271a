#include <cstdint>

#include "commands/Commands.h"
#include "commands/SaveLoad.h"
#include "display/Layout.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"

namespace {

// S: the export holds the frame-rate report off itself; the screen is rebuilt here, also
// after a cancelled export, which leaves the screen as it was.
void saveCommand(EditorState& ed) {
    flushKeyboard(*ed.pc);
    exportMap(ed);
    Screen::clear(*ed.pc);
    drawViewFrames(*ed.pc, ed.view);
}

// L: the import handles the timer and the screen itself.
void loadCommand(EditorState& ed) {
    flushKeyboard(*ed.pc);
    importMap(ed);
}

}  // namespace

void dispatchCommand(EditorState& ed) {
    // Scan codes of set 1; the shell has already taken 75, 77, 72, 80 and 16. Break codes
    // (make + 128), Enter after an answer and every other key fall through to nothing.
    switch (ed.controls.scanCode) {
    case 24: askPaletteBank(ed, ed.controls.leftBrush, "Left Palette:"); break;    // O
    case 25: askPaletteBank(ed, ed.controls.rightBrush, "Right Palette:"); break;  // P
    case 71: toggleFlip(ed.controls.leftBrush.flipH); break;                       // Home, keypad 7
    case 73: toggleFlip(ed.controls.rightBrush.flipH); break;                      // Page Up, keypad 9
    case 79: toggleFlip(ed.controls.leftBrush.flipV); break;                       // End, keypad 1
    case 81: toggleFlip(ed.controls.rightBrush.flipV); break;                      // Page Down, keypad 3
    case 31: saveCommand(ed); break;                                      // S
    case 38: loadCommand(ed); break;                                      // L
    case 19: replaceTile(ed); break;                                      // R
    case 18: shiftMap(ed); break;                                         // E
    case 22: clearMap(ed); break;                                         // U
    default: break;
    }
}
