#include "commands/Paint.h"

#include "map/MapStore.h"
#include "pc/Failure.h"
#include "shell/EditorState.h"

namespace {

// 0.4 as the 32-bit float constant of the slot formula, slightly more than 0.4.
constexpr double slotOffset = static_cast<double>(0.4f);

void applyBrush(EditorState& ed, Brush& brush) {
    if (ed.editMode == 0) {
        // The driver keeps the pointer inside the view, so the cell is never negative; the
        // test guards the store against a position read under other ranges.
        if (ed.cursorCellX < ed.mapWidth && ed.cursorCellY < ed.mapHeight && ed.cursorCellX >= 0 && ed.cursorCellY >= 0)
            MapStore::putCell(ed, ed.cursorCellX, ed.cursorCellY,
                              MapCell{brush.palette, brush.flipV, brush.flipH, brush.tile});
        return;
    }
    const int16_t slot = roundToInt16(divide(ed.pointerX, ed.tileWidth) - slotOffset);
    // The slot, not the tile number, is compared: empty slots of a short tileset pick nothing.
    if (slot < ed.tileCount) brush.tile = toInt16(static_cast<int64_t>(ed.stripScroll) + slot);
}

}  // namespace

void paintAndPick(EditorState& ed) {
    if (ed.leftButton != 0.0f) applyBrush(ed, ed.leftBrush);
    if (ed.rightButton != 0.0f) applyBrush(ed, ed.rightBrush);
}
