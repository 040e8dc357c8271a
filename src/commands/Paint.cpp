#include "commands/Paint.h"

#include "map/Journal.h"
#include "map/MapStore.h"
#include "pc/Failure.h"
#include "shell/EditorState.h"

namespace {

// 0.4 as the 32-bit float constant of the slot formula, slightly more than 0.4.
constexpr double slotOffset = static_cast<double>(0.4f);

void applyBrush(EditorState& ed, Brush& brush) {
    if (ed.controls.editMode == EditMode::map) {
        // The driver keeps the pointer inside the view, so the cell is never negative; the
        // test guards the store against a position read under other ranges.
        const int16_t x = ed.controls.cursorCellX, y = ed.controls.cursorCellY;
        if (x < ed.map.mapWidth && y < ed.map.mapHeight && x >= 0 && y >= 0)
            Journals::putCell(*ed.pc, ed.map, ed.journal, x, y, MapCell{brush.palette, brush.flipV, brush.flipH, brush.tile});
        return;
    }
    const int16_t slot = roundToInt16(divide(ed.controls.pointerX, ed.tileset.tileWidth) - slotOffset);
    // The slot, not the tile number, is compared: empty slots of a short tileset pick nothing.
    if (slot < ed.tileset.tileCount) brush.tile = toInt16(static_cast<int64_t>(ed.view.stripScroll) + slot);
}

}  // namespace

void paintAndPick(EditorState& ed) {
    // A stroke lasts from the first button going down in map mode until no button is down;
    // both buttons together paint one stroke.
    const bool painting = ed.controls.editMode == EditMode::map &&
                          (ed.controls.leftButton != 0.0f || ed.controls.rightButton != 0.0f);
    const bool strokeOpen = ed.journal.open && ed.journal.pending.kind == ActionKind::stroke;
    if (painting && !strokeOpen) Journals::begin(ed.journal, ActionKind::stroke);
    if (!painting && strokeOpen) Journals::end(ed.journal);
    if (ed.controls.leftButton != 0.0f) applyBrush(ed, ed.controls.leftBrush);
    if (ed.controls.rightButton != 0.0f) applyBrush(ed, ed.controls.rightBrush);
}
