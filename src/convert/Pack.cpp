/*
 * Cuts a tileset picture into tiles, keeps the ones it needs and lays them out again on a sheet
 * 320 pixels wide. The source is read row by row with one TileMove recorded per source tile, so a
 * move's index is the old tile number and its newTile the place on the sheet. With dedupe, a map
 * from pixel contents to moves finds repeats, mirrored ones included for 8 x 8 tiles. The moves
 * can be turned into a text table and read back, and the reader insists on the same unbroken
 * numbering.
 */
#include <fstream>
#include <map>
#include <sstream>

#include "convert/OutputFiles.h"
#include "convert/Report.h"
#include "convert/Tileset.h"

namespace {

constexpr int packedWidth = 320;
// A limit only: the sheet is made just as high as its rows of tiles need.
constexpr int packedHeight = 200;

using TilePixels = std::vector<uint8_t>;

TilePixels tileAt(const IndexedImage& image, int column, int row, int w, int h) {
    TilePixels tile(static_cast<size_t>(w) * h);
    // The caller keeps column and row inside the picture. With 8 x 8 tiles in a picture 320 wide,
    // column 2 of row 1 starts at pixel 8 * 320 + 16 = 2576.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            tile[static_cast<size_t>(y) * w + x] = image.pixels[static_cast<size_t>(row * h + y) * image.width + column * w + x];
    return tile;
}

// The tile as the editor draws it with the flips: column 7 - i and row 7 - i.
TilePixels flipped(const TilePixels& tile, int w, int h, bool flipH, bool flipV) {
    TilePixels out(tile.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<size_t>(y) * w + x] = tile[static_cast<size_t>(flipV ? h - 1 - y : y) * w + (flipH ? w - 1 - x : x)];
    return out;
}

}  // namespace

namespace Pack {

IndexedImage pack(const IndexedImage& image, const TilesetOptions& options, const std::string& name,
                  std::vector<TileMove>& moves) {
    const int w = options.tileWidth, h = options.tileHeight;
    // Sizes below 1 must be refused before the remainders and divisions that follow.
    if (w < 1 || h < 1 || w > packedWidth || h > packedHeight)
        Report::refuse("--tile " + std::to_string(w) + " " + std::to_string(h) + ": tiles must fit into 320 x 200");
    if (image.width % w != 0 || image.height % h != 0)
        Report::refuse(name + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " is not a whole number of " + std::to_string(w) + " x " + std::to_string(h) + " tiles");
    const int columns = image.width / w, rows = image.height / h;
    // The editor mirrors 8 pixels whatever the tile size, so only 8 x 8 tiles can stand for
    // their flipped copies.
    const bool flipsCount = options.dedupe && w == 8 && h == 8;
    std::vector<TilePixels> kept;
    std::map<TilePixels, TileMove> seen;  // every tile kept, and its flips when they count
    moves.clear();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            TilePixels tile = tileAt(image, column, row, w, h);
            if (options.dedupe) {
                if (const auto found = seen.find(tile); found != seen.end()) {
                    // A repeat still gets a move of its own, which keeps moves in step with the
                    // source numbers.
                    moves.push_back(found->second);
                    continue;
                }
            }
            // The index the tile is about to take in kept, so it has to be read before the
            // push_back.
            const int number = static_cast<int>(kept.size());
            moves.push_back({number, false, false});
            if (options.dedupe) {
                if (flipsCount) {
                    // An exact copy wins over a flipped one: the plain tile is entered last.
                    seen.emplace(flipped(tile, w, h, true, true), TileMove{number, true, true});
                    // For a symmetric tile some of these keys are equal, and the later entry
                    // replaces the earlier. A tile that is its own left-right mirror looks the
                    // same flipped both ways as flipped top to bottom, and that key ends up with V
                    // alone instead of HV.
                    seen.insert_or_assign(flipped(tile, w, h, false, true), TileMove{number, false, true});
                    seen.insert_or_assign(flipped(tile, w, h, true, false), TileMove{number, true, false});
                }
                // The key is a copy, because the tile itself is moved into kept just below.
                seen.insert_or_assign(tile, TileMove{number, false, false});
            }
            kept.push_back(std::move(tile));
        }
    }
    const int perRow = packedWidth / w;
    // For 8 x 8 tiles this is 40 * 25 = 1000; for 16 x 16 tiles 20 * 12 = 240, as the last 8 pixel
    // rows cannot hold a tile.
    const int capacity = perRow * (packedHeight / h);
    if (static_cast<int>(kept.size()) > capacity)
        Report::refuse(name + ": " + std::to_string(kept.size()) + (options.dedupe ? " different" : "") +
                       " tiles, more than the " + std::to_string(capacity) + " that fit into 320 x 200" +
                       (options.dedupe ? "" : " (--dedupe drops duplicates)"));
    IndexedImage packed;
    packed.palette = image.palette;
    packed.width = packedWidth;
    // Rounded up to whole rows: 41 tiles of 8 x 8 give (41 + 39) / 40 = 2 rows, 16 pixels.
    packed.height = static_cast<int>((kept.size() + perRow - 1) / perRow) * h;
    // Colour 0 stays wherever no tile lands: after the last tile, and at the right edge when w
    // does not divide 320.
    packed.pixels.assign(static_cast<size_t>(packed.width) * packed.height, 0);
    for (size_t n = 0; n < kept.size(); ++n) {
        const int left = static_cast<int>(n % perRow) * w, top = static_cast<int>(n / perRow) * h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                packed.pixels[static_cast<size_t>(top + y) * packed.width + left + x] = kept[n][static_cast<size_t>(y) * w + x];
    }
    Report::note(std::to_string(moves.size()) + " tiles packed as " + std::to_string(kept.size()));
    return packed;
}

// A line holds the old number, the new number and the flips if there are some, such as "5 3 HV".
std::string tableText(const std::vector<TileMove>& moves) {
    std::string text;
    for (size_t n = 0; n < moves.size(); ++n) {
        text += std::to_string(n) + " " + std::to_string(moves[n].newTile);
        if (moves[n].flipH || moves[n].flipV) text += std::string(" ") + (moves[n].flipH ? "H" : "") + (moves[n].flipV ? "V" : "");
        text += "\n";
    }
    return text;
}

std::vector<TileMove> readTable(const std::string& name) {
    std::istringstream in(Output::readInput(name));
    std::vector<TileMove> moves;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are skipped but still counted, so a refusal names the line as an editor
        // shows it.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::istringstream fields(line);
        long source = -1, target = -1;
        std::string flags, rest;
        fields >> source >> target;
        // A failed extraction stores 0, so "0 x" would otherwise pass as a move to tile 0; -1 can
        // never equal moves.size().
        if (fields.fail()) source = -1;
        fields >> flags >> rest;
        const bool flagsOk = flags.empty() || flags == "H" || flags == "V" || flags == "HV";
        // Old numbers must run 0, 1, 2 and so on. Gaps, repeats and reordered lines are refused,
        // which lets entry n of the result stand for old tile n.
        if (source != static_cast<long>(moves.size()) || target < 0 || target > 32767 || !flagsOk || !rest.empty())
            Report::refuse(name + ":" + std::to_string(lineNumber) + ": expected \"" + std::to_string(moves.size()) +
                           " NEW [H|V|HV]\"");
        moves.push_back({static_cast<int>(target), flags.find('H') != std::string::npos, flags.find('V') != std::string::npos});
    }
    return moves;
}

}  // namespace Pack
