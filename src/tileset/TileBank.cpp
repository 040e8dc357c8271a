// The tile bank and slicing the tileset picture off the screen.
//
// Entries are stored tile by tile, each tile row by row: entry (column, row, tile) is at
// (tile * (height + 1) + row) * (width + 1) + column.
#include "tileset/TileBank.h"

#include <new>
#include <stdexcept>

#include "pc/Failure.h"
#include "pc/Machine.h"
#include "pc/Screen.h"

namespace {

// A bank and its drawn variants larger than this are not attempted: zeroing them would
// commit more memory than a desktop can be expected to spare, and the system would rather
// kill the program than refuse the allocation.
constexpr uint64_t largestBankBytes = uint64_t{1} << 30;

constexpr int variants = 4;  // flipH + 2 * flipV

bool inBounds(const TileBank& bank, int column, int row, int tile) {
    return column >= 0 && column <= bank.width && row >= 0 && row <= bank.height && tile >= 0 &&
           tile <= bank.count;
}

size_t entryIndex(const TileBank& bank, int column, int row, int tile) {
    return (static_cast<size_t>(tile) * (bank.height + 1) + row) * (bank.width + 1) + column;
}

size_t tileDrawnBytes(const TileBank& bank) {
    return static_cast<size_t>(bank.width) * static_cast<size_t>(bank.height);
}

}  // namespace

int flipIndex(int i, int flag) {
    if (flag <= 0) return i;
    return (i >= 0 && i <= 7) ? 7 - i : 0;
}

namespace TileBanks {

void allocate(TileBank& bank, int tileWidth, int tileHeight, int tileCount) {
    // An upper bound below the lower bound 0 is a subscript out of range.
    if (tileWidth < 0 || tileHeight < 0 || tileCount < 0) Failure::raise(9);
    // Each factor is at most 32768, so the products fit in 64 bits.
    const uint64_t tiles = static_cast<uint64_t>(tileCount) + 1;
    const uint64_t entries = (static_cast<uint64_t>(tileWidth) + 1) * (static_cast<uint64_t>(tileHeight) + 1) * tiles;
    const uint64_t drawnBytes = static_cast<uint64_t>(tileWidth) * static_cast<uint64_t>(tileHeight) * variants * tiles;
    if (entries * sizeof(int16_t) + drawnBytes > largestBankBytes) Failure::raise(7);
    try {
        std::vector<int16_t> newEntries(static_cast<size_t>(entries), 0);
        std::vector<uint8_t> newDrawn(static_cast<size_t>(drawnBytes), 0);
        bank.entries.swap(newEntries);
        bank.drawn.swap(newDrawn);
    } catch (const std::bad_alloc&) {
        Failure::raise(7);
    } catch (const std::length_error&) {
        Failure::raise(7);
    }
    bank.width = tileWidth;
    bank.height = tileHeight;
    bank.count = tileCount;
}

int16_t lookup(const TileBank& bank, int column, int row, int tile) {
    if (!inBounds(bank, column, row, tile)) return 0;
    return bank.entries[entryIndex(bank, column, row, tile)];
}

void store(TileBank& bank, int column, int row, int tile, int16_t value) {
    if (!inBounds(bank, column, row, tile)) return;
    bank.entries[entryIndex(bank, column, row, tile)] = value;
}

void prepareDrawing(TileBank& bank) {
    const size_t perTile = tileDrawnBytes(bank);
    const size_t total = perTile * variants * (static_cast<size_t>(bank.count) + 1);
    if (bank.drawn.size() != total) {
        try {
            bank.drawn.assign(total, 0);
        } catch (const std::bad_alloc&) {
            Failure::raise(7);
        }
    }
    uint8_t* out = bank.drawn.data();
    for (int tile = 0; tile <= bank.count; ++tile)
        for (int variant = 0; variant < variants; ++variant) {
            const int flipH = variant & 1;
            const int flipV = variant >> 1;
            // The low byte of each entry: -1 (off the screen) is drawn as 255, and the
            // mirror can point outside the bank for tiles below 8 pixels, which gives 0.
            for (int i = 0; i < bank.height; ++i)
                for (int j = 0; j < bank.width; ++j)
                    *out++ = static_cast<uint8_t>(
                        lookup(bank, flipIndex(j, flipH), flipIndex(i, flipV), tile));
        }
}


}  // namespace TileBanks

void sliceTileset(const Machine& pc, Tileset& tileset) {
    TileBank& bank = tileset.bank;
    // The grid step is 8 whatever the tile size, as the tile counts were divided by 8:
    // larger tiles overlap their neighbours, smaller ones take the top-left corner of
    // their grid cell. Screen positions are 16-bit sums.
    for (int ty = 0; ty < tileset.tileRows; ++ty)
        for (int tx = 0; tx < tileset.tilesPerRow; ++tx) {
            const int tile = toInt16(ty * tileset.tilesPerRow + tx);
            for (int y = 0; y < tileset.tileHeight; ++y) {
                const int screenY = toInt16(8 * ty + y);
                for (int x = 0; x < tileset.tileWidth; ++x) {
                    const int screenX = toInt16(8 * tx + x);
                    TileBanks::store(bank, x, y, tile, static_cast<int16_t>(Screen::readPixel(pc, screenX, screenY)));
                }
            }
        }
    TileBanks::prepareDrawing(bank);
}
