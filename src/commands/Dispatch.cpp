#include <cstdint>

#include "commands/Commands.h"
#include "commands/SaveLoad.h"
#include "display/Layout.h"
#include "pc/ScanCodes.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"

namespace {

// S: the export holds the frame-rate report off itself; the screen is rebuilt here, also
// after a cancelled export, which leaves the screen as it was.
void saveCommand(EditorState& ed) {
    Journals::end(ed.journal);  // a question ends a stroke
    flushKeyboard(*ed.pc);
    exportMap(ed);
    Screen::clear(*ed.pc);
    drawViewFrames(*ed.pc, ed.view);
}

// L: the import handles the timer and the screen itself. The load is one action, also when
// a failure asks its questions again.
void loadCommand(EditorState& ed) {
    Journals::begin(ed.journal, ActionKind::load);
    flushKeyboard(*ed.pc);
    importMap(ed);
    Journals::end(ed.journal);
}

}  // namespace

void dispatchCommand(EditorState& ed) {
    // The shell has already taken the arrows and Q. Break codes, Enter after an answer and
    // every other key fall through to nothing.
    Brush& left = ed.controls.leftBrush;
    Brush& right = ed.controls.rightBrush;
    switch (ed.controls.scanCode) {
    case ScanCodes::o: askPaletteBank(ed, left, "Left Palette:"); break;
    case ScanCodes::p: askPaletteBank(ed, right, "Right Palette:"); break;
    case ScanCodes::home: toggleFlip(left.flipH); break;
    case ScanCodes::pageUp: toggleFlip(right.flipH); break;
    case ScanCodes::end: toggleFlip(left.flipV); break;
    case ScanCodes::pageDown: toggleFlip(right.flipV); break;
    case ScanCodes::s: saveCommand(ed); break;
    case ScanCodes::l: loadCommand(ed); break;
    case ScanCodes::r: replaceTile(ed); break;
    case ScanCodes::e: shiftMap(ed); break;
    case ScanCodes::u: clearMap(ed); break;
    case ScanCodes::z:
    case ScanCodes::y: undoKey(ed); break;
    default: break;
    }
}
