#include "files/MapFile.h"

#include <algorithm>
#include <vector>

#include "map/MapStore.h"
#include "pc/Console.h"
#include "pc/Failure.h"
#include "tileset/TileBank.h"

// A number item is read with the console's number rules, the same as a typed answer. An
// item that is no number at all (a word, "12abc") reads as 0, as the console's file input
// of the time read it; a number that does not fit 16 bits is failure 6.

namespace {

int16_t readNumber(Machine& pc, TextFile& file) {
    const std::string_view item = DosFile::readItemView(pc, file, ItemKind::number);
    int16_t value = 0;
    switch (Console::parseNumberAnswer(item, value)) {
    case Console::NumberParse::ok: return value;
    case Console::NumberParse::overflow: Failure::raise(6);
    case Console::NumberParse::redo: break;
    }
    return 0;
}

}  // namespace

void readMapHeader(Machine& pc, Map& map, Tileset& tileset, const std::string& fileName, TextFile& file) {
    file = DosFile::openForReading(pc, fileName);
    tileset.tileWidth = readNumber(pc, file);
    tileset.tileHeight = readNumber(pc, file);
    tileset.tileCount = readNumber(pc, file);  // replaced by the tileset image's own count
    map.mapWidth = readNumber(pc, file);
    map.mapHeight = readNumber(pc, file);
    tileset.tilesetName = DosFile::readItem(pc, file, ItemKind::text);
}

void readMapCells(Machine& pc, Map& map, TextFile& file) {
    std::vector<MapCell> row(static_cast<size_t>(std::max<int>(map.mapWidth, 0)));
    for (int y = 0; y < map.mapHeight; ++y) {
        // In the work file a row's numbers are read first and its cells put as one run.
        if (map.mapWidth > 0 && MapStore::rowsPassReading(pc, map, map.mapWidth)) {
            for (MapCell& cell : row) cell = MapCell{0, 0, 0, readNumber(pc, file)};
            MapStore::putRow(pc, map, 0, y, map.mapWidth, row.data());
            continue;
        }
        for (int x = 0; x < map.mapWidth; ++x) {
            MapCell cell;
            cell.tile = readNumber(pc, file);
            MapStore::putCell(pc, map, x, y, cell);
        }
    }
}
