// Replace, shift and clear work through every cell with MapStore::getCell and putCell, so
// they behave alike in memory and in the work file; each is one action of the undo journal,
// which reads the old cell before each write outside these transfers. Each loop makes only
// the transfers it needs: replace reads every cell and writes the matching ones, shift
// reads the cells that move and writes every cell, clear only writes.
//
// A row is taken whole (MapStore::getRow, putRow) where that is the same as taking it cell
// by cell; when an injected failure would come inside the row, the row is taken cell by
// cell, so that the failure finds the map as the cell-by-cell loop leaves it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "commands/Commands.h"
#include "commands/QuestionFrame.h"
#include "map/Journal.h"
#include "map/MapStore.h"

namespace {

MapCell cellOf(const Brush& brush) { return MapCell{brush.palette, brush.flipV, brush.flipH, brush.tile}; }

// The loop orders read every source cell before it is overwritten, so the shift works in
// place. The vacated row or column gets zero cells, written without a read.
void shiftUp(Machine& pc, Map& map, Journal& journal, int w, int h) {
    std::vector<MapCell> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        if (w > 0 && MapStore::rowsPass(pc, map, y == h - 1 ? 0 : w, w)) {
            if (y == h - 1) std::fill(row.begin(), row.end(), MapCell{});
            else MapStore::getRow(pc, map, 0, y + 1, w, row.data());
            Journals::putRow(pc, map, journal, 0, y, w, row.data(), false);
            continue;
        }
        for (int x = 0; x < w; ++x)
            Journals::putCell(pc, map, journal, x, y, y == h - 1 ? MapCell{} : MapStore::getCell(pc, map, x, y + 1));
    }
}

void shiftDown(Machine& pc, Map& map, Journal& journal, int w, int h) {
    std::vector<MapCell> row(static_cast<size_t>(w));
    for (int y = h - 1; y >= 0; --y) {
        if (w > 0 && MapStore::rowsPass(pc, map, y == 0 ? 0 : w, w)) {
            if (y == 0) std::fill(row.begin(), row.end(), MapCell{});
            else MapStore::getRow(pc, map, 0, y - 1, w, row.data());
            Journals::putRow(pc, map, journal, 0, y, w, row.data(), false);
            continue;
        }
        for (int x = 0; x < w; ++x)
            Journals::putCell(pc, map, journal, x, y, y == 0 ? MapCell{} : MapStore::getCell(pc, map, x, y - 1));
    }
}

// Left and right read the row before writing it, the source one cell aside.
void shiftLeft(Machine& pc, Map& map, Journal& journal, int w, int h) {
    std::vector<MapCell> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        if (w > 0 && MapStore::rowsPass(pc, map, w - 1, w)) {
            MapStore::getRow(pc, map, 1, y, w - 1, row.data());
            row[static_cast<size_t>(w - 1)] = MapCell{};
            Journals::putRow(pc, map, journal, 0, y, w, row.data(), false);
            continue;
        }
        for (int x = 0; x < w; ++x)
            Journals::putCell(pc, map, journal, x, y, x == w - 1 ? MapCell{} : MapStore::getCell(pc, map, x + 1, y));
    }
}

// Cell by cell this row is written from its right end, and so are its journal records.
void shiftRight(Machine& pc, Map& map, Journal& journal, int w, int h) {
    std::vector<MapCell> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        if (w > 0 && MapStore::rowsPass(pc, map, w - 1, w)) {
            MapStore::getRow(pc, map, 0, y, w - 1, row.data() + 1);
            row[0] = MapCell{};
            Journals::putRow(pc, map, journal, 0, y, w, row.data(), true);
            continue;
        }
        for (int x = w - 1; x >= 0; --x)
            Journals::putCell(pc, map, journal, x, y, x == 0 ? MapCell{} : MapStore::getCell(pc, map, x - 1, y));
    }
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
        const int w = ed.map.mapWidth;
        std::vector<MapCell> row(static_cast<size_t>(std::max(w, 0)));
        for (int y = 0; y < ed.map.mapHeight; ++y) {
            if (w > 0 && MapStore::rowsPass(*ed.pc, ed.map, w, w)) {
                // The row is read whole; its matching cells are written one by one.
                MapStore::getRow(*ed.pc, ed.map, 0, y, w, row.data());
                for (int x = 0; x < w; ++x)
                    if (row[static_cast<size_t>(x)].tile == wanted)
                        Journals::putCell(*ed.pc, ed.map, ed.journal, x, y, replacement);
                continue;
            }
            for (int x = 0; x < w; ++x)
                if (MapStore::getCell(*ed.pc, ed.map, x, y).tile == wanted)
                    Journals::putCell(*ed.pc, ed.map, ed.journal, x, y, replacement);
        }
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
        const std::vector<MapCell> row(static_cast<size_t>(std::max<int>(ed.map.mapWidth, 0)), fill);
        for (int y = 0; y < ed.map.mapHeight; ++y) {
            if (ed.map.mapWidth > 0 && MapStore::rowsPass(*ed.pc, ed.map, 0, ed.map.mapWidth)) {
                Journals::putRow(*ed.pc, ed.map, ed.journal, 0, y, ed.map.mapWidth, row.data(), false);
                continue;
            }
            for (int x = 0; x < ed.map.mapWidth; ++x) Journals::putCell(*ed.pc, ed.map, ed.journal, x, y, fill);
        }
        Journals::end(ed.journal);
    });
}
