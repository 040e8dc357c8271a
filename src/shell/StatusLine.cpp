/*
 * Builds one line of text about the editor from its state, which it only reads. A failure or
 * refusal comes first; once start-up is done, the pointer's target, the map, both brushes, the
 * frame rate, the last file and the journal's note follow. Cell contents come from the copy kept
 * when the view was last drawn, so no map read is needed.
 */
#include "shell/StatusLine.h"

#include <cmath>

#include "pc/Failure.h"
#include "shell/EditorState.h"

namespace {

constexpr const char* separator = " | ";
// The strip slot formula of the picking, with its 32-bit float constant.
constexpr double slotOffset = static_cast<double>(0.4f);

std::string number(int64_t value) { return std::to_string(value); }

std::string flips(int flipH, int flipV) {
    if (flipH != 0 && flipV != 0) return " flip HV";
    if (flipH != 0) return " flip H";
    if (flipV != 0) return " flip V";
    return "";
}

std::string contents(int tile, int bank, int flipH, int flipV) {
    return "tile " + number(tile) + " bank " + number(bank) + flips(flipH, flipV);
}

// A failure hides a refusal, so at most one is told; with neither, the text is empty.
std::string failure(const StatusFacts& status) {
    std::string text;
    if (status.failureShown != 0) {
        text = number(status.failureShown) + " " + Failure::text(status.failureShown);
        if (!status.failureFile.empty()) text += ": " + status.failureFile;
    } else if (!status.refusalShown.empty()) {
        text = status.refusalShown;
        if (!status.refusedFile.empty()) text += ": " + status.refusedFile;
    }
    return text;
}

std::string mapCell(const EditorState& ed) {
    const int x = ed.controls.cursorCellX, y = ed.controls.cursorCellY;
    const View& view = ed.view;
    std::string text = "cell " + number(x) + ", " + number(y);
    if (x < 0 || y < 0 || x >= ed.map.mapWidth || y >= ed.map.mapHeight) return text + ": outside the map";
    // The slot is counted from the scroll position noted at drawing time, as the current one may
    // have moved since. With cellsScrollX 10, cell 12 is in slot column 2.
    const int slotX = x - view.cellsScrollX, slotY = y - view.cellsScrollY;
    if (slotX < 0 || slotY < 0 || slotX >= view.viewTilesX || slotY >= view.viewTilesY) return text;
    const size_t slot = static_cast<size_t>(slotY) * view.viewTilesX + slotX;
    // Without a cell read for this slot, only the coordinates are given.
    if (slot >= view.viewCells.size() || !view.viewCellsRead[slot]) return text;
    const MapCell& cell = view.viewCells[slot];
    return text + ": " + contents(cell.tile, cell.palette, cell.flipH, cell.flipV);
}

std::string stripSlot(const EditorState& ed) {
    const int tileWidth = ed.tileset.tileWidth;
    if (tileWidth <= 0) return "strip";
    // With tiles 8 pixels wide, pointer column 15 gives 1.875 - 0.4 = 1.475, slot 1, and column 16
    // gives 1.6, slot 2.
    const int slot = static_cast<int>(std::nearbyint(static_cast<double>(ed.controls.pointerX) / tileWidth - slotOffset));
    std::string text = "strip slot " + number(slot);
    if (slot < 0 || slot >= ed.tileset.tileCount) return text + ": no tile";
    return text + ": tile " + number(static_cast<int64_t>(ed.view.stripScroll) + slot);
}

std::string brush(const char* name, const Brush& b) {
    return std::string(name) + " " + contents(b.tile, b.palette, b.flipH, b.flipV);
}

std::string lastFile(const StatusFacts& status) {
    if (status.lastFile.empty()) return "";
    std::string text = (status.lastFileSaved ? "saved " : "loaded ") + status.lastFile;
    if (status.entriesCarried > 0)
        text += " (warning: " + number(status.entriesCarried) + (status.entriesCarried == 1 ? " entry" : " entries") +
                " with a tile above 1023 or a bank outside 0..15 carried into other bits)";
    return text;
}

// Empty parts add nothing, and the separator goes in only after existing text, so the line never
// starts with one when there is no failure.
void add(std::string& line, const std::string& part) {
    if (part.empty()) return;
    if (!line.empty()) line += separator;
    line += part;
}

}  // namespace

namespace StatusLine {

std::string describe(const EditorState& ed) {
    const StatusFacts& status = ed.status;
    std::string line = failure(status);
    // During start-up the line holds the failure or refusal alone, as the map, view and brushes
    // may not be set up yet.
    if (!status.editing) return line;
    add(line, ed.controls.editMode == EditMode::strip ? stripSlot(ed) : mapCell(ed));
    add(line, "map " + number(ed.map.mapWidth) + " x " + number(ed.map.mapHeight) +
                  (ed.map.fileMode ? " in the work file" : " in memory"));
    add(line, brush("left", ed.controls.leftBrush));
    add(line, brush("right", ed.controls.rightBrush));
    // The initial -1 leaves this part out; a measured 0 is still shown.
    if (status.framesPerSecond >= 0) add(line, number(status.framesPerSecond) + " fps");
    add(line, lastFile(status));
    add(line, ed.journal.notUndoable);
    return line;
}

}  // namespace StatusLine
