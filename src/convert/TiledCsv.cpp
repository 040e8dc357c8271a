// The CSV files of Tiled's export: one a layer, 0-based tile ids with the flip bits as a
// signed 32-bit number (Tiled writes a mirrored tile 1 as -2147483647), -1 for an empty cell.
#include "convert/OutputFiles.h"
#include "convert/Report.h"
#include "convert/Tiled.h"

namespace {

// Tested before a value is split into flags and id, because the bits of -1 would read as every
// flip flag set on the highest id.
constexpr int64_t emptyCell = -1;

struct CsvGrid {
    int width = 0, height = 0;
    std::vector<int64_t> values;
};

// Reads the cells row by row into one list. The first row that is not blank sets the width, and a
// later row of another length is refused, so values holds exactly width * height numbers.
CsvGrid readGrid(const std::string& name) {
    const std::string text = Output::readInput(name);
    CsvGrid grid;
    // A spreadsheet saving UTF-8 starts with a byte-order mark.
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(at, end - at);
        // Without a final newline this steps past the end of the text, which also ends the loop.
        at = end + 1;
        ++line;
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.find_first_not_of(" \t") == std::string::npos) continue;
        int count = 0;
        size_t p = 0;
        // p may equal the row's size, which happens after a comma at the very end; the empty item
        // found there is dropped. An empty item between two commas is not dropped and fails as a
        // number.
        while (p <= row.size()) {
            size_t comma = row.find(',', p);
            if (comma == std::string::npos) comma = row.size();
            const std::string item = row.substr(p, comma - p);
            p = comma + 1;
            if (item.empty() && comma == row.size() && count > 0) break;  // a trailing comma
            size_t used = 0;
            int64_t value = 0;
            try {
                value = std::stoll(item, &used);
            } catch (...) {
                // stoll throws both for text without a number and for one too large for its type;
                // 0 sends either to the refusal below.
                used = 0;
            }
            // Signed and unsigned spellings of the same 32 bits are both taken: -2147483647 and
            // 2147483649 each mean tile 1 with the horizontal flip.
            if (used == 0 || item.find_first_not_of(" \t", used) != std::string::npos || value < INT32_MIN ||
                value > UINT32_MAX)
                Report::refuse(name + ":" + std::to_string(line) + ": \"" + item + "\" is not a tile number");
            grid.values.push_back(value);
            ++count;
        }
        if (grid.height > 0 && count != grid.width)
            Report::refuse(name + ":" + std::to_string(line) + ": " + std::to_string(count) + " cells where the rows above have " +
                           std::to_string(grid.width));
        grid.width = count;
        ++grid.height;
    }
    if (grid.height == 0) Report::refuse(name + ": no cells");
    return grid;
}

// A CSV cell as the gid it stands for in a map whose tileset starts at 1.
uint32_t gidOf(int64_t value) {
    if (value == emptyCell) return 0;
    const uint32_t bits = static_cast<uint32_t>(value);
    // Only the id is raised by 1, with the flags set aside: 0x80000001 becomes 0x80000002.
    return (bits & TiledGid::flagMask) | ((bits & ~TiledGid::flagMask) + 1);
}

// Undoes gidOf for a tileset starting at firstGid. The signed cast brings back the negative form:
// gid 0x80000002 with firstGid 1 gives 0x80000001, written as -2147483647.
int64_t csvValue(uint32_t gid, int firstGid) {
    if ((gid & ~TiledGid::flagMask) == 0) return emptyCell;
    const uint32_t bits = (gid & TiledGid::flagMask) | ((gid & ~TiledGid::flagMask) - static_cast<uint32_t>(firstGid));
    return static_cast<int32_t>(bits);
}

std::string gridText(const std::vector<int64_t>& values, int width) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        text += std::to_string(values[i]);
        // The last value of each row is followed by a newline in place of the comma, so rows carry
        // no trailing comma.
        text += (i + 1) % width == 0 ? '\n' : ',';
    }
    return text;
}

// A dot counts only after the last slash: "out/level.csv" gives "out/level", while "maps.v2/level"
// stays whole.
std::string stem(const std::string& name) {
    const size_t dot = name.rfind('.'), slash = name.rfind('/');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
}

}  // namespace

namespace TiledFiles {

// Dresses the grids up as a Tiled map so that TiledMaps::toMap does the conversion for this format
// as well. The main tileset keeps its default firstGid of 1, which is what gidOf counts from.
MapData readCsv(const std::string& name, const MapOptions& options) {
    const CsvGrid tiles = readGrid(name);
    // The CSV as a map of one tile layer over one tileset, and the banks over a tileset of their own.
    constexpr int banksFirstGid = 1 << 27;
    TiledMap tiled;
    tiled.width = tiles.width;
    tiled.height = tiles.height;
    TiledTileset main, banks;
    main.name = "tiles";
    banks.name = "banks";
    banks.firstGid = banksFirstGid;
    tiled.tilesets = {main, banks};
    TiledLayer layer;
    layer.name = name;
    layer.width = tiles.width;
    layer.height = tiles.height;
    for (int64_t v : tiles.values) {
        const uint32_t gid = gidOf(v);
        // Ids this high would fall into the range of the banks tileset, so they are lowered to the
        // last gid before it, with their flips kept.
        if ((gid & ~TiledGid::flagMask) >= static_cast<uint32_t>(banksFirstGid))
            layer.gids.push_back((gid & TiledGid::flagMask) | (banksFirstGid - 1));  // far past 1023 all the same
        else
            layer.gids.push_back(gid);
    }
    tiled.layers.push_back(std::move(layer));
    if (!options.palette.empty()) {
        const CsvGrid banksGrid = readGrid(options.palette);
        if (banksGrid.width != tiles.width || banksGrid.height != tiles.height)
            Report::refuse(options.palette + ": " + std::to_string(banksGrid.width) + " x " +
                           std::to_string(banksGrid.height) + " cells beside the " + std::to_string(tiles.width) +
                           " x " + std::to_string(tiles.height) + " of " + name);
        TiledLayer palette;
        palette.name = "palette";
        palette.width = banksGrid.width;
        palette.height = banksGrid.height;
        for (int64_t v : banksGrid.values) {
            const uint32_t id = static_cast<uint32_t>(v) & ~TiledGid::flagMask;
            // Bank 3 becomes 134217728 + 3 = 134217731. A number above 15 becomes gid 1, which
            // belongs to the main tileset and so cannot pass for a bank.
            palette.gids.push_back(v == emptyCell ? 0 : id < 16 ? banksFirstGid + id : 1);  // 1: not a bank
        }
        tiled.layers.push_back(std::move(palette));
    }
    MapOptions one = options;
    // The layers here get their names in this function, so a layer name chosen by the user has
    // nothing to select; it is cleared in a copy of the options.
    one.layer.clear();
    MapData map = TiledMaps::toMap(tiled, one, name);
    map.tilesetName.clear();  // a CSV names no tileset
    return map;
}

void writeCsv(const MapData& map, const std::string& name, ProgressBar* progress, OutputFiles& files) {
    const TiledMap tiled = TiledMaps::fromMap(map, "", progress);
    // Relies on the order fromMap gives: tiles first, banks second, for the tilesets and the
    // layers alike.
    const int banksFirst = tiled.tilesets[1].firstGid;
    std::vector<int64_t> tiles, banks;
    for (uint32_t gid : tiled.layers[0].gids) tiles.push_back(csvValue(gid, 1));
    for (uint32_t gid : tiled.layers[1].gids) banks.push_back(csvValue(gid, banksFirst));
    Output::add(files, name, gridText(tiles, map.width));
    // The banks go beside the tiles: "out/level.csv" is joined by "out/level_palette.csv". Both
    // are only queued here and reach the disk with the commit.
    Output::add(files, stem(name) + "_palette.csv", gridText(banks, map.width));
}

}  // namespace TiledFiles
