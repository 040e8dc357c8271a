// The tile bank: every tile's colour indices by (column, row, tile number), with inclusive
// bounds 0..tileWidth, 0..tileHeight, 0..tileCount. Slicing fills columns and rows below
// the tile size and tiles below tileCount; the spare column, row and tile stay 0. An entry
// is a colour index 0..255, or -1 for a pixel that lay off the screen when it was sliced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/DosFile.h"

struct Machine;

struct TileBank {
    int32_t width = 0;     // tileWidth: columns 0..width
    int32_t height = 0;    // tileHeight: rows 0..height
    int32_t count = 0;     // tileCount: tiles 0..count
    std::vector<int16_t> entries;  // (width + 1) * (height + 1) * (count + 1)

    // Each tile drawn four ways, as the bytes a buffer receives: variant flipH + 2 * flipV,
    // tileWidth x tileHeight bytes row by row, with the mirror rule and the bounds of the
    // lookup applied. Built once after slicing; the frame draws from it.
    std::vector<uint8_t> drawn;
};

// The source index to read for pixel index i: 7 - i for i = 0..7 when flag > 0 (0 for any
// other i), i itself when flag <= 0. The mirror is 7 - i whatever the tile size, so only
// 8 x 8 tiles mirror completely.
int flipIndex(int i, int flag);

namespace TileBanks {
// Allocates the bank for the sizes of that moment, all entries 0. Failure 7 when it
// cannot be allocated.
void allocate(TileBank& bank, int tileWidth, int tileHeight, int tileCount);
// The entry at (column, row, tile), or 0 outside the bounds.
int16_t lookup(const TileBank& bank, int column, int row, int tile);
// Writes one entry; the indices are inside the bounds.
void store(TileBank& bank, int column, int row, int tile, int16_t value);
// Builds `drawn` from the entries.
void prepareDrawing(TileBank& bank);
// Bytes of tile `tile` drawn with the flags (flipH, flipV as 0 or 1), or nullptr for a
// tile outside 0..count. Inline: the frame asks for every tile it draws.
inline const uint8_t* drawnTile(const TileBank& bank, int tile, int flipH, int flipV) {
    static const uint8_t noBytes = 0;
    if (tile < 0 || tile > bank.count) return nullptr;
    const size_t perTile = static_cast<size_t>(bank.width) * static_cast<size_t>(bank.height);
    if (perTile == 0 || bank.drawn.empty()) return &noBytes;
    const int variant = (flipH > 0 ? 1 : 0) + (flipV > 0 ? 2 : 0);
    return bank.drawn.data() + (static_cast<size_t>(tile) * 4 + static_cast<size_t>(variant)) * perTile;
}
}  // namespace TileBanks

// The tiles the map is painted with: their size, the tileset picture's grid and the bank
// sliced from it.
struct Tileset {
    int16_t tileWidth = 0, tileHeight = 0;   // pixels
    int16_t tileCount = 0;                   // tiles in the picture: tilesPerRow * tileRows
    int16_t tilesPerRow = 0, tileRows = 0;   // the picture's 8-pixel grid
    std::string tilesetName;                 // as typed or as the map file holds it
    DosFile::FileIdentity file;              // the file the picture was read from
    TileBank bank;
};

// Reads the tileset picture off the screen into the bank on the fixed 8-pixel grid.
void sliceTileset(const Machine& pc, Tileset& tileset);
