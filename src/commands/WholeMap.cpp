// Replace, shift and clear work through every cell with MapStore::getCell and putCell, so
// they behave alike in memory and in the work file; each is one action of the undo journal,
// which reads the old cell before each write outside these transfers. In the work file each transfer is a
// positioned file access, so each loop makes only the transfers it needs: replace reads
// every cell and writes the matching ones, shift reads the cells that move and writes every
// cell, clear only writes.
#include <cstdint>

#include "commands/Commands.h"
#include "commands/QuestionFrame.h"
#include "map/Journal.h"
#include "map/MapStore.h"

namespace {

MapCell cellOf(const Brush& brush) { return MapCell{brush.palette, brush.flipV, brush.flipH, brush.tile}; }

// The loop orders read every source cell before it is overwritten, so the shift works in
// place. The vacated row or column gets zero cells, written without a read.
void shiftUp(Machine& pc, Map& map, Journal& journal, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Journals::putCell(pc, map, journal, x, y, y == h - 1 ? MapCell{} : MapStore::getCell(pc, map, x, y + 1));
}

void shiftDown(Machine& pc, Map& map, Journal& journal, int w, int h) {
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            Journals::putCell(pc, map, journal, x, y, y == 0 ? MapCell{} : MapStore::getCell(pc, map, x, y - 1));
}

void shiftLeft(Machine& pc, Map& map, Journal& journal, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Journals::putCell(pc, map, journal, x, y, x == w - 1 ? MapCell{} : MapStore::getCell(pc, map, x + 1, y));
}

void shiftRight(Machine& pc, Map& map, Journal& journal, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = w - 1; x >= 0; --x)
            Journals::putCell(pc, map, journal, x, y, x == 0 ? MapCell{} : MapStore::getCell(pc, map, x - 1, y));
}

// "Direction 1-" then the code page 437 arrows up (24), down (25), left (17) and right (16):
// 25 characters, so the answer's "? " stands at column 26.
constexpr char directionLine[] = "Direction 1-\x18 2-\x19 3-\x11 4-\x10";
static_assert(sizeof directionLine - 1 == 25);

}  // namespace

void replaceTile(EditorState& ed) {
    inQuestionFrame(ed, TypedKeys::discarded, [&] {
        if (!Console::askYesNo(*ed.pc, "Replace selected Left W/ Right? Y/N:", Console::PromptForm::statusRow))
            return;
        // Only the tile number is compared; a match gets the right brush's four values.
        const MapCell replacement = cellOf(ed.controls.rightBrush);
        const int16_t wanted = ed.controls.leftBrush.tile;
        Journals::begin(ed.journal, ActionKind::replace);
        for (int y = 0; y < ed.map.mapHeight; ++y)
            for (int x = 0; x < ed.map.mapWidth; ++x)
                if (MapStore::getCell(*ed.pc, ed.map, x, y).tile == wanted)
                    Journals::putCell(*ed.pc, ed.map, ed.journal, x, y, replacement);
        Journals::end(ed.journal);
    });
}

void shiftMap(EditorState& ed) {
    inQuestionFrame(ed, TypedKeys::discarded, [&] {
        Machine& pc = *ed.pc;
        // The direction line is the prompt's text: "? " follows it at column 26, and an
        // answer that is refused asks again with the whole line on row 25.
        const int16_t direction = Console::askNumber(pc, directionLine, Console::PromptForm::direction);
        const int w = ed.map.mapWidth, h = ed.map.mapHeight;
        Journals::begin(ed.journal, ActionKind::shift);
        switch (direction) {
        case 1: shiftUp(pc, ed.map, ed.journal, w, h); break;
        case 2: shiftDown(pc, ed.map, ed.journal, w, h); break;
        case 3: shiftLeft(pc, ed.map, ed.journal, w, h); break;
        case 4: shiftRight(pc, ed.map, ed.journal, w, h); break;
        default: break;  // any other number leaves the map as it is
        }
        Journals::end(ed.journal);
    });
}

void clearMap(EditorState& ed) {
    inQuestionFrame(ed, TypedKeys::discarded, [&] {
        if (!Console::askYesNo(*ed.pc, "Clear map with left tile? Y/N:", Console::PromptForm::statusRow)) return;
        const MapCell fill = cellOf(ed.controls.leftBrush);
        Journals::begin(ed.journal, ActionKind::clear);
        for (int y = 0; y < ed.map.mapHeight; ++y)
            for (int x = 0; x < ed.map.mapWidth; ++x) Journals::putCell(*ed.pc, ed.map, ed.journal, x, y, fill);
        Journals::end(ed.journal);
    });
}
