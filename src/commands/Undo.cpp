// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z: undo and redo through the map's journal. They act in the
// frame only, from the frame's second port sample with the keyboard flags; the cells they
// write show from the next frame's drawing on, as any command's do.
#include "commands/Commands.h"
#include "map/Journal.h"
#include "pc/Keyboard.h"
#include "pc/ScanCodes.h"
#include "shell/EditorState.h"

void undoKey(EditorState& ed) {
    Machine& pc = *ed.pc;
    const uint8_t flags = Keyboard::shiftFlags(pc);
    if ((flags & ShiftFlag::ctrl) == 0 || !ed.controls.undoArmed) return;
    const bool shift = (flags & (ShiftFlag::leftShift | ShiftFlag::rightShift)) != 0;
    const int16_t width = ed.map.mapWidth, height = ed.map.mapHeight;
    if (ed.controls.scanCode == ScanCodes::y || shift)
        Journals::redo(pc, ed.map, ed.journal);
    else
        Journals::undo(pc, ed.map, ed.journal);
    if (ed.map.mapWidth != width || ed.map.mapHeight != height) bringViewIntoMap(ed);
    // Disarmed only once done: a failure that repeats the frame's step repeats the undo.
    ed.controls.undoArmed = false;
}
