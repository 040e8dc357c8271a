/*
 * Converts between a Tiled map held in memory and the editor's MapData, and packs and unpacks the
 * cell data of layers. Towards the editor, pickLayers finds the tile layer and the optional
 * palette layer, boundsOf gives both one rectangle, and toMap splits each gid into tile, flips and
 * bank. Towards Tiled, fromMap builds the two tilesets and two layers that toMap knows how to read
 * back. decodeData and encodeData are the matching pair for csv, base64, zlib and gzip. Nothing is
 * kept between calls, and the code after each Report::refuse counts on that call not returning.
 */
#include <algorithm>
#include <climits>
#include <filesystem>
#include <zlib.h>

#include "convert/Report.h"
#include "convert/Tiled.h"

namespace {

constexpr int editorTileSize = 8;   // the editor's flips mirror 8 pixels, whatever the tile size
constexpr int largestTileId = 1023; // the 10 tile bits of a map entry
// Also the index of the digits' colour in banksImage, the first one after the banks' own.
constexpr int bankCount = 16;
// fromMap writes this name and the next, and toMap recognises the tileset and the layer by them,
// so changing either would cut off maps already written.
constexpr const char* banksName = "banks";
constexpr const char* paletteLayerName = "palette";

// Callers pass positions in the finished map, counted from the top-left of the shared rectangle,
// so in an infinite map they can differ from the coordinates Tiled shows.
std::string cellName(const std::string& layer, int x, int y) {
    return "layer " + layer + ", cell (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Picks the tileset with the highest firstGid that is not above the id, whatever order they are
// listed in: with 1 and 1001, id 1000 belongs to the first and 1001 to the second. The flag bits
// must be cleared beforehand. Tile counts are not looked at, so null comes back only when the id
// is below every firstGid.
const TiledTileset* tilesetOf(const TiledMap& tiled, uint32_t id) {
    const TiledTileset* found = nullptr;
    for (const TiledTileset& t : tiled.tilesets)
        if (static_cast<uint32_t>(t.firstGid) <= id && (found == nullptr || t.firstGid > found->firstGid)) found = &t;
    return found;
}

// The layers of the map: the one the editor draws, and the palette layer when there is one.
void pickLayers(const TiledMap& tiled, const MapOptions& options, const std::string& source, const TiledLayer*& main,
                const TiledLayer*& palette) {
    // Both pointers aim into tiled.layers and hold only as long as that vector is left alone.
    // palette stays null when the map has no such layer.
    main = palette = nullptr;
    std::vector<const TiledLayer*> candidates;
    for (const TiledLayer& layer : tiled.layers) {
        // The palette test comes first, so the first layer of that name is never a candidate for
        // drawing, even when the options ask for it by name.
        if (layer.name == paletteLayerName && palette == nullptr) palette = &layer;
        else if (options.layer.empty() || layer.name == options.layer) candidates.push_back(&layer);
    }
    if (!options.layer.empty() && candidates.empty())
        Report::refuse(source + ": no tile layer named " + options.layer);
    if (candidates.empty()) Report::refuse(source + ": no tile layer besides " + paletteLayerName);
    // Two layers that share the requested name end up here too.
    if (candidates.size() > 1) {
        std::string names;
        for (const TiledLayer* layer : candidates) names += (names.empty() ? "" : ", ") + layer->name;
        Report::refuse(source + ": layers " + names + ": more than one tile layer (--layer NAME picks one)");
    }
    main = candidates.front();
}

// The rectangle every layer is placed into: an infinite map's layers may cover different
// chunks, so the union of their rectangles keeps their cells aligned.
void boundsOf(const TiledLayer* main, const TiledLayer* palette, int& left, int& top, int& width, int& height) {
    left = main->left;
    top = main->top;
    // right and bottom lie one past the last cell. A main layer at 0 and a palette layer at -16,
    // both 16 wide, give left -16, right 16 and so a width of 32.
    int right = main->left + main->width, bottom = main->top + main->height;
    if (palette != nullptr) {
        left = std::min(left, palette->left);
        top = std::min(top, palette->top);
        right = std::max(right, palette->left + palette->width);
        bottom = std::max(bottom, palette->top + palette->height);
    }
    width = right - left;
    height = bottom - top;
}

void appendBase64(std::string& out, const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round to a huge number for inputs
    // shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t keep bytes of 0x80 and above from spreading their sign over the
        // other bits.
        const uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[v >> 12 & 63], alphabet[v >> 6 & 63], alphabet[v & 63]};
    }
    // One byte left over makes two characters and two pads: 0x01 becomes v = 0x010000, whose top
    // six bits are 0 (A) and next six are 16 (Q), so "AQ==".
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint8_t(bytes[i]) << 16;
        out += {alphabet[v >> 18], alphabet[v >> 12 & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8;
        out += {alphabet[v >> 18], alphabet[v >> 12 & 63], alphabet[v >> 6 & 63], '='};
    }
}

// Appends to `bytes` without clearing it. Pads and white space are skipped wherever they stand,
// and up to six bits left at the end are dropped; any other character makes the text invalid.
bool decodeBase64(const std::string& text, std::string& bytes) {
    uint32_t v = 0;
    int bits = 0;
    for (char c : text) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        else return false;
        // v is never cleared: spent bits move up and fall off the top, and only the lowest `bits`
        // of them count. For "AQ==", A and Q give v = 16 with 12 bits held, so the byte is 16 >> 4
        // = 1 and four bits stay unused.
        v = v << 6 | static_cast<uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(v >> bits & 0xFF);
        }
    }
    return true;
}

// tooLong stands apart from damaged so that decodeData can say which of the two is wrong.
enum class Inflated { whole, damaged, tooLong };

// zlib and gzip streams alike (inflate tells them apart by their headers). Inflating stops
// once past `limit` bytes: a few kilobytes can hold gigabytes of zeros.
Inflated inflateAll(const std::string& in, std::string& out, size_t limit) {
    z_stream z{};
    // 15 is the largest window, and adding 32 turns on the detection of zlib and gzip headers.
    if (inflateInit2(&z, 15 + 32) != Z_OK) return Inflated::damaged;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        // Tested after each buffer, so `out` passes the limit by one buffer of 65536 bytes at
        // most. inflateEnd has to run on this way out as well, or zlib's state would leak.
        if (out.size() > limit) {
            inflateEnd(&z);
            return Inflated::tooLong;
        }
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // Only a stream that reached its end mark is whole. Input cut short brings Z_BUF_ERROR once
    // inflate can go no further, and counts as damaged.
    return status == Z_STREAM_END ? Inflated::whole : Inflated::damaged;
}

std::string deflateAll(const std::string& in, bool gzip) {
    z_stream z{};
    // Adding 16 to the window size asks for a gzip wrapper in place of the zlib one.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the stream set up above. Room for the worst case is what lets the single
    // deflate call with Z_FINISH take in everything; a smaller buffer would need a loop.
    std::string out(deflateBound(&z, in.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A file named from the working folder, as named from `folder`. Kept as it is when it is a
// full path, or when no path leads from one to the other (it cannot then be named relatively).
std::string namedFrom(const std::string& folder, const std::string& file) {
    namespace fs = std::filesystem;
    if (fs::path(file).is_absolute()) return file;
    std::error_code error;
    fs::path base = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), error).lexically_normal();
    // Left in, the empty name would count as one more folder to climb out of. With it removed,
    // "art/a.png" named from "out/" becomes "../art/a.png".
    if (!base.has_filename()) base = base.parent_path();  // "out/" ends in an empty name
    const fs::path relative = fs::absolute(file, error).lexically_normal().lexically_relative(base);
    // generic_string writes forward slashes on every platform, so the name inside the map does not
    // depend on where it was made.
    return error || relative.empty() ? file : relative.generic_string();
}

// Image size from a GIF or PNG header; false when the file is not there or neither.
bool imageSize(const std::string& file, int& width, int& height) {
    std::string bytes;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return false;
    // 24 bytes reach just to the end of a PNG's height; a GIF's size is complete after 10. width
    // and height are set only when the result is true.
    char head[24] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    auto u8 = [&](int i) { return static_cast<int>(static_cast<uint8_t>(head[i])); };
    // GIF stores its sizes low byte first: 0x40 0x01 is 64 + 256 = 320.
    if (n >= 10 && std::string(head, 3) == "GIF") {
        width = u8(6) | u8(7) << 8;
        height = u8(8) | u8(9) << 8;
        return true;
    }
    // The letters start at the second byte of a PNG. Its sizes are four bytes each, high byte
    // first.
    if (n >= 24 && std::string(head + 1, 3) == "PNG") {
        width = u8(16) << 24 | u8(17) << 16 | u8(18) << 8 | u8(19);
        height = u8(20) << 24 | u8(21) << 16 | u8(22) << 8 | u8(23);
        return true;
    }
    return false;
}

// Drops the folders and the last extension only: "art/a.b.gif" gives "a.b". A name that starts
// with its only dot is kept whole, so the result is not empty for ".gif".
std::string stemOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

}  // namespace

namespace TiledMaps {

// The two are joined as they stand, so a folder has to end in its slash or be empty.
std::string within(const std::string& folder, const std::string& name) {
    return std::filesystem::path(name).is_absolute() ? name : folder + name;
}

// What the editor cannot hold is refused with its cell named, not dropped. Cells that neither
// layer fills keep the value a new MapCell has.
MapData toMap(const TiledMap& tiled, const MapOptions& options, const std::string& source) {
    if (tiled.tileWidth != editorTileSize || tiled.tileHeight != editorTileSize)
        Report::refuse(source + ": the map's tiles are " + std::to_string(tiled.tileWidth) + " x " +
                       std::to_string(tiled.tileHeight) + "; the editor's flips mirror 8 x 8 tiles only");
    const TiledLayer *main = nullptr, *palette = nullptr;
    pickLayers(tiled, options, source, main, palette);
    int left = 0, top = 0, width = 0, height = 0;
    boundsOf(main, palette, left, top, width, height);
    // Runs before the cells are allocated, so a map without cells or one far too large goes no
    // further.
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
        Report::refuse(source + ": a map of " + std::to_string(width) + " x " + std::to_string(height) +
                       " cells; the editor's maps have 1..32767 each way");
    if (tiled.infinite)
        Report::note(source + ": the infinite map is flattened to its chunks' " + std::to_string(width) + " x " +
                     std::to_string(height) + " rectangle, whose top-left is at (" + std::to_string(left) + ", " +
                     std::to_string(top) + ")");
    MapData map;
    map.width = width;
    map.height = height;
    map.cells.resize(static_cast<size_t>(width) * height);
    // start takes a reference, hence the test for null; advance is handed the pointer itself.
    if (options.progress != nullptr) Progress::start(*options.progress, map.cells.size());
    const TiledTileset* mainTileset = nullptr;
    for (int y = 0; y < main->height; ++y, Progress::advance(options.progress, main->width))
        for (int x = 0; x < main->width; ++x) {
            const uint32_t gid = main->gids[static_cast<size_t>(y) * main->width + x];
            // Moves a layer's own position into the shared rectangle: with left at -32 and main at
            // -16, x = 0 lands in column 16. left and top are the smallest of both layers, so
            // neither result is negative.
            const int mx = main->left - left + x, my = main->top - top + y;
            // Stripped before the test for an empty cell, so flags without a tile still count as
            // empty, and because tilesetOf compares bare ids.
            const uint32_t id = gid & ~TiledGid::flagMask;
            if (id == 0) continue;  // an empty cell: the zero cell
            if (gid & (TiledGid::flipDiagonal | TiledGid::rotateHex))
                Report::refuse(source + ": " + cellName(main->name, mx, my) +
                               ": a diagonal flip (Tiled's rotation), which the editor cannot draw");
            const TiledTileset* tileset = tilesetOf(tiled, id);
            if (tileset == nullptr) Report::refuse(source + ": " + cellName(main->name, mx, my) + ": gid " +
                                                   std::to_string(id) + " belongs to no tileset");
            // The first filled cell settles the tileset, and its tile size is checked just this
            // once; all later cells are held against it.
            if (mainTileset == nullptr) {
                mainTileset = tileset;
                if (tileset->tileWidth != editorTileSize || tileset->tileHeight != editorTileSize)
                    Report::refuse(source + ": tileset " + tileset->name + " has " + std::to_string(tileset->tileWidth) +
                                   " x " + std::to_string(tileset->tileHeight) +
                                   " tiles; the editor's flips mirror 8 x 8 tiles only");
            } else if (tileset != mainTileset) {
                Report::refuse(source + ": " + cellName(main->name, mx, my) + ": a tile of tileset " + tileset->name +
                               ", beside " + mainTileset->name + "; the editor draws from one tileset");
            }
            // Cannot wrap below zero, as tilesetOf returns only tilesets that start at or before
            // the id. With firstGid 1, id 5 is tile 4.
            const uint32_t local = id - static_cast<uint32_t>(tileset->firstGid);
            if (local > largestTileId)
                Report::refuse(source + ": " + cellName(main->name, mx, my) + ": tile id " + std::to_string(local) +
                               " is above 1023, past the tile bits of a map entry");
            MapCell& cell = map.at(mx, my);
            cell.tile = static_cast<int16_t>(local);
            cell.flipH = (gid & TiledGid::flipH) != 0;
            cell.flipV = (gid & TiledGid::flipV) != 0;
        }
    // Runs over the palette layer on its own, so a cell without a tile can carry a bank too.
    if (palette != nullptr) {
        for (int y = 0; y < palette->height; ++y)
            for (int x = 0; x < palette->width; ++x) {
                // Flips on a palette tile mean nothing and are cleared.
                const uint32_t id = palette->gids[static_cast<size_t>(y) * palette->width + x] & ~TiledGid::flagMask;
                if (id == 0) continue;  // bank 0
                const int mx = palette->left - left + x, my = palette->top - top + y;
                const TiledTileset* tileset = tilesetOf(tiled, id);
                // The 0 only avoids reading through a null pointer; the next test refuses that
                // cell. Otherwise the tile's place in the tileset is the bank: the fourth tile is
                // bank 3.
                const uint32_t local = tileset == nullptr ? 0 : id - static_cast<uint32_t>(tileset->firstGid);
                if (tileset == nullptr || tileset->name != banksName || local >= bankCount)
                    Report::refuse(source + ": " + cellName(paletteLayerName, mx, my) +
                                   ": not one of the 16 tiles of the tileset banks");
                map.at(mx, my).palette = static_cast<int16_t>(local);
            }
    }
    // A layer with no tiles in it never settled a tileset. The first one that is not the banks
    // then stands in, so the map still names its picture.
    if (mainTileset == nullptr)
        for (const TiledTileset& t : tiled.tilesets)
            if (t.name != banksName) {
                mainTileset = &t;
                break;
            }
    // The editor knows a tileset by its picture file, so the image path is taken and not the name
    // shown in Tiled.
    if (mainTileset != nullptr) map.tilesetName = mainTileset->image;
    // Tiled numbers the tiles on its own grid; the editor's tile n lies at 8 * (n % columns),
    // 8 * (n / columns) of the picture, columns being its width / 8.
    if (mainTileset != nullptr && (mainTileset->margin != 0 || mainTileset->spacing != 0))
        Report::warning(source + ": tileset " + mainTileset->name + " has a margin of " +
                        std::to_string(mainTileset->margin) + " and a spacing of " +
                        std::to_string(mainTileset->spacing) +
                        " pixels: the editor takes its tiles every 8 pixels from the picture's corner, so the cells "
                        "show other tiles than in Tiled");
    return map;
}

TiledMap fromMap(const MapData& map, const std::string& outFolder, ProgressBar* progress) {
    TiledMap tiled;
    tiled.width = map.width;
    tiled.height = map.height;
    TiledTileset main;
    main.name = stemOf(map.tilesetName);
    // Tiled looks for a map's images from the map's own folder.
    const std::string image = within(map.tilesetFolder, map.tilesetName);
    // Two names for one picture: `image` is where this program opens it, main.image is how the
    // written map has to refer to it.
    main.image = namedFrom(outFolder, image);
    bool found = !map.tilesetName.empty() && imageSize(image, main.imageWidth, main.imageHeight);
    // A name given on the command line that only a picture beside the output answers to
    // names that picture.
    if (!found && !map.tilesetName.empty() && map.tilesetFolder.empty() &&
        imageSize(within(outFolder, map.tilesetName), main.imageWidth, main.imageHeight)) {
        main.image = map.tilesetName;
        found = true;
    }
    // Starts at 0, so a map without cells still gives a usable tile count below.
    int highest = 0;
    for (const MapCell& cell : map.cells) highest = std::max<int>(highest, cell.tile);
    if (found) {
        // Whole tiles only: a picture of 324 x 20 has 40 columns and 2 rows, so 80 tiles, and the
        // pixels left over belong to none.
        main.columns = main.imageWidth / editorTileSize;
        main.tileCount = main.columns * (main.imageHeight / editorTileSize);
        int64_t past = 0;
        // Each comparison adds 0 or 1. Tiles count from 0, so a tile equal to tileCount is already
        // past the end.
        for (const MapCell& cell : map.cells) past += cell.tile >= main.tileCount;
        if (past > 0)
            Report::warning(std::to_string(past) + " cells use tiles past the " + std::to_string(main.tileCount) +
                            " of " + map.tilesetName + ": Tiled shows them empty and its CSV export drops them");
    } else {
        // Without the picture: the editor's largest tileset, 40 tiles to a row.
        main.columns = 40;
        // Grows beyond 1000 when the map uses higher tiles, so no cell points outside the tileset.
        main.tileCount = std::max(1000, highest + 1);
        main.imageWidth = 320;
        // Adding 39 rounds up to full rows: 1000 tiles take 25 rows or 200 pixels, 1001 take 26
        // rows or 208.
        main.imageHeight = (main.tileCount + 39) / 40 * editorTileSize;
        if (!map.tilesetName.empty())
            Report::note(map.tilesetName + " not found: the tileset is written as " + std::to_string(main.columns) +
                         " tiles a row");
    }
    TiledTileset banks;
    banks.name = banksName;
    // Past every tile the map uses, so that no tile of the main tileset reads as a bank.
    banks.firstGid = 1 + std::max(main.tileCount, highest + 1);
    banks.tileCount = bankCount;
    banks.columns = bankCount;
    banks.image = banksImageName;
    banks.imageWidth = bankCount * editorTileSize;
    banks.imageHeight = editorTileSize;
    tiled.tilesets = {main, banks};
    TiledLayer tiles, palette;
    tiles.name = "tiles";
    palette.name = paletteLayerName;
    for (TiledLayer* layer : {&tiles, &palette}) {
        layer->width = map.width;
        layer->height = map.height;
        layer->gids.reserve(map.cells.size());
    }
    for (size_t i = 0; i < map.cells.size(); ++i) {
        const MapCell& cell = map.cells[i];
        // Reports in blocks of 65536 cells, the last one cut to what remains: 100000 cells give
        // 65536 and then 34464, which add up to the whole.
        if (i % 65536 == 0) Progress::advance(progress, std::min<size_t>(65536, map.cells.size() - i));
        // Gid 0 means an empty cell in Tiled, so tile 0 becomes gid 1. This agrees with toMap only
        // while the main tileset's firstGid is 1.
        uint32_t gid = static_cast<uint32_t>(cell.tile) + 1;
        if (cell.flipH != 0) gid |= TiledGid::flipH;
        if (cell.flipV != 0) gid |= TiledGid::flipV;
        tiles.gids.push_back(gid);
        // Bank 0 is left empty: the layer then shows only the cells of other banks.
        palette.gids.push_back(cell.palette == 0 ? 0 : static_cast<uint32_t>(banks.firstGid + cell.palette));
    }
    tiled.layers = {tiles, palette};
    return tiled;
}

// Draws a strip of 128 x 8 pixels, one tile a bank with its digit on it, and returns it as an
// encoded GIF. The tile order is the bank order, which toMap depends on.
std::string banksImage() {
    // 3 x 5 digits 0..F, a row of 3 bits each, top row first.
    static constexpr uint16_t font[16] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249,
                                          0x7BEF, 0x7BCF, 0x2BED, 0x6BAE, 0x7927, 0x6B6E, 0x79E7, 0x79E4};
    IndexedImage image;
    image.width = bankCount * editorTileSize;
    image.height = editorTileSize;
    // The low three bits of the bank switch red, green and blue to their strong values: bank 5 has
    // bits 1 and 4 set, giving 160, 30, 170. Where a bit is clear, red and blue still rise a
    // little with the number.
    for (int i = 0; i < bankCount; ++i)  // a hue a bank, dark enough for the white digit
        image.palette.push_back({static_cast<uint8_t>(i & 1 ? 160 : 40 + i * 8), static_cast<uint8_t>(i & 2 ? 140 : 30),
                                 static_cast<uint8_t>(i & 4 ? 170 : 40 + i * 6)});
    // Must come right after the banks' colours, since the digit pixels use bankCount as their
    // index.
    image.palette.push_back({255, 255, 255});
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Shifts the digit two pixels right and one down within its tile: x = 19 is bank 2 and
            // column 1 of the digit.
            const int bank = x / editorTileSize, fx = x % editorTileSize - 2, fy = y - 1;
            // Bit 14 is the digit's top-left pixel and bit 0 its bottom-right. The range tests
            // come first, which keeps the shift between 0 and 14.
            const bool ink = fx >= 0 && fx < 3 && fy >= 0 && fy < 5 && (font[bank] >> (14 - (fy * 3 + fx)) & 1);
            image.pixels[static_cast<size_t>(y) * image.width + x] = static_cast<uint8_t>(ink ? bankCount : bank);
        }
    return GifWrite::encode(image);
}

// Gives back exactly `count` cells or refuses. The compression matters for base64 only; csv
// ignores it.
std::vector<uint32_t> decodeData(const std::string& text, const std::string& encoding, const std::string& compression,
                                 size_t count, const std::string& where) {
    std::vector<uint32_t> gids;
    if (encoding == "csv") {
        size_t at = 0;
        while (at < text.size()) {
            // Whatever lies between digits counts as a separator, so line breaks and a comma at
            // the end add no cells.
            const size_t start = text.find_first_of("0123456789", at);
            if (start == std::string::npos) break;
            size_t end = start;
            uint64_t v = 0;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') v = v * 10 + (text[end++] - '0');
            if (v > UINT32_MAX) Report::refuse(where + ": a tile number past 32 bits");
            gids.push_back(static_cast<uint32_t>(v));
            at = end;
        }
    } else if (encoding == "base64") {
        std::string bytes;
        if (!decodeBase64(text, bytes)) Report::refuse(where + ": damaged base64 data");
        if (compression == "zlib" || compression == "gzip") {
            std::string raw;
            // A cell takes four bytes, so output past 4 * count already means too many cells. Too
            // few are caught by the count at the end.
            const Inflated inflated = inflateAll(bytes, raw, 4 * count);
            if (inflated == Inflated::tooLong)
                Report::refuse(where + ": more cells than the " + std::to_string(count) + " that belong");
            if (inflated == Inflated::damaged) Report::refuse(where + ": damaged " + compression + " data");
            bytes = std::move(raw);
        } else if (!compression.empty()) {
            Report::refuse(where + ": " + compression + " compression is not read (csv, base64, zlib and gzip are)");
        }
        // Puts each number together low byte first, whatever the machine's own order: 01 00 00 80
        // is 0x80000001. The top byte is widened to unsigned before its shift, as the flip flags
        // in it would otherwise reach the sign bit of an int.
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            gids.push_back(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]) << 16 |
                           static_cast<uint32_t>(uint8_t(bytes[i + 3])) << 24);
    } else {
        Report::refuse(where + ": layer data encoded as \"" + encoding + "\" (csv and base64 are read)");
    }
    // toMap indexes the cells by width and height without testing the vector's size, so this check
    // is what keeps those reads in range.
    if (gids.size() != count)
        Report::refuse(where + ": " + std::to_string(gids.size()) + " cells where " + std::to_string(count) +
                       " belong");
    return gids;
}

// `width` is used for csv alone, to break the rows, and must not be 0 there once there are cells.
std::string encodeData(const std::vector<uint32_t>& gids, int width, const std::string& layerFormat) {
    if (layerFormat == "csv") {
        std::string text = "\n";
        for (size_t i = 0; i < gids.size(); ++i) {
            text += std::to_string(gids[i]);
            if (i + 1 < gids.size()) text += ',';
            // The comma goes before the break, so a row ends in one unless it is the last: 1 to 4
            // at width 2 give "1,2," and then "3,4".
            if ((i + 1) % width == 0) text += '\n';
        }
        return text;
    }
    std::string bytes;
    bytes.reserve(gids.size() * 4);
    for (uint32_t g : gids) bytes += {char(g & 0xFF), char(g >> 8 & 0xFF), char(g >> 16 & 0xFF), char(g >> 24)};
    // Any other format name reaches the base64 step uncompressed.
    if (layerFormat == "zlib" || layerFormat == "gzip") bytes = deflateAll(bytes, layerFormat == "gzip");
    std::string text;
    appendBase64(text, bytes);
    return text;
}

TiledLayer layerOfChunks(const std::string& name, const std::vector<Chunk>& chunks) {
    TiledLayer layer;
    layer.name = name;
    if (chunks.empty()) return layer;
    // Starting at the opposite extremes lets the first chunk set all four edges.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const Chunk& c : chunks) {
        left = std::min(left, c.x);
        top = std::min(top, c.y);
        right = std::max(right, c.x + c.width);
        bottom = std::max(bottom, c.y + c.height);
    }
    // Done before the cells are allocated: two small chunks far apart would otherwise claim all
    // the space between them.
    if (static_cast<int64_t>(right - left) * (bottom - top) > (int64_t{1} << 30))
        Report::refuse("layer " + name + ": its chunks span more cells than a map can hold");
    layer.left = left;
    layer.top = top;
    layer.width = right - left;
    layer.height = bottom - top;
    // Places that no chunk covers stay 0, which is an empty cell.
    layer.gids.assign(static_cast<size_t>(layer.width) * layer.height, 0);
    // Each chunk is moved by the layer's corner: with left at -16, column 3 of a chunk at x = 0
    // goes to column 19. Where chunks overlap, the later one wins, empty cells included. Each must
    // hold width * height gids.
    for (const Chunk& c : chunks)
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                layer.gids[static_cast<size_t>(c.y - top + y) * layer.width + (c.x - left + x)] =
                    c.gids[static_cast<size_t>(y) * c.width + x];
    return layer;
}

}  // namespace TiledMaps
