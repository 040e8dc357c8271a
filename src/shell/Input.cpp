#include "shell/Input.h"

#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Mouse.h"
#include "pc/ScanCodes.h"
#include "shell/EditorState.h"

namespace {
// The constants of the pointer formulas are 32-bit floats: -0.1 and -0.4 are slightly more
// negative than their decimal values. The expressions are evaluated in double precision and
// rounded once, halves to even.
constexpr double pointerOffset = static_cast<double>(0.1f);
constexpr double cellOffset = static_cast<double>(0.4f);
}  // namespace

void resetMouse(EditorState& ed) {
    MouseRegs regs;
    regs.ax = 0;
    Mouse::call(*ed.pc, regs);
}

void sampleMouse(EditorState& ed) {
    MouseRegs regs;
    regs.ax = 3;
    Mouse::call(*ed.pc, regs);
    Controls& c = ed.controls;
    c.leftButton = static_cast<float>(regs.bx & 1);
    c.rightButton = static_cast<float>((regs.bx & 2) / 2);
    c.mouseY = static_cast<float>(static_cast<int16_t>(regs.dx));
    c.mouseX = static_cast<float>(static_cast<int16_t>(regs.cx));
    c.pointerX = roundToInt16(static_cast<double>(c.mouseX) / 2.0 - pointerOffset);
    c.cursorCellX = roundToInt16(divide(c.pointerX, ed.tileset.tileWidth) - cellOffset + ed.view.scrollX);
    c.cursorCellY = roundToInt16(divide(c.mouseY, ed.tileset.tileHeight) - cellOffset + ed.view.scrollY);
}

void setMouseRanges(EditorState& ed) {
    // 16-bit arithmetic, evaluated step by step as the editor's integers are.
    const bool strip = ed.controls.editMode == EditMode::strip;
    const int16_t tilesAcross = strip ? ed.view.stripLength : ed.view.viewTilesX;
    const int16_t tilesDown = strip ? ed.view.stripRows : ed.view.viewTilesY;
    const int16_t maxX = toInt16(toInt16(toInt16(2 * ed.tileset.tileWidth) * tilesAcross) - 1);
    const int16_t maxY = toInt16(toInt16(static_cast<int64_t>(ed.tileset.tileHeight) * tilesDown) - 1);
    MouseRegs regs;
    regs.ax = 7;
    regs.cx = 0;
    regs.dx = static_cast<uint16_t>(maxX);
    Mouse::call(*ed.pc, regs);
    regs = MouseRegs{};
    regs.ax = 8;
    regs.cx = 0;
    regs.dx = static_cast<uint16_t>(maxY);
    Mouse::call(*ed.pc, regs);
    if (strip) Mouse::setDrawOrigin(*ed.pc, ed.view.stripX, ed.view.stripY);
    else Mouse::setDrawOrigin(*ed.pc, ed.view.viewX, ed.view.viewY);
}

void sampleKeyboardPort(EditorState& ed) { ed.controls.scanCode = Keyboard::readPort(*ed.pc); }

void applyTabDebounce(EditorState& ed) {
    // One press toggles once however long it is held; any other byte re-arms the toggle.
    if (ed.controls.scanCode == ScanCodes::tab) {
        if (ed.controls.tabArmed) {
            ed.controls.tabArmed = false;
            const int16_t next = static_cast<int16_t>(static_cast<int16_t>(ed.controls.editMode) + 1);
            ed.controls.editMode = next == ed.controls.modeCount ? EditMode::map : static_cast<EditMode>(next);
        }
    } else {
        ed.controls.tabArmed = true;
    }
}

void rearmUndoKeys(EditorState& ed) {
    if (ed.controls.scanCode != ScanCodes::z && ed.controls.scanCode != ScanCodes::y) ed.controls.undoArmed = true;
}
