// The tile bank and slicing the tileset picture off the screen.
//
// Entries are stored tile by tile, each tile row by row: entry (column, row, tile) is at
// (tile * (height + 1) + row) * (width + 1) + column.
#include "tileset/TileBank.h"

#include <algorithm>
#include <cstring>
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
    // The low byte of each entry: -1 (off the screen) is drawn as 255, and the mirror can
    // point outside the bank for tiles below 8 pixels, which gives 0. Which entry each
    // pixel of a variant shows depends only on the sizes, so it is worked out once per
    // variant: a column and a row of the tile, or -1 outside the bounds.
    const int w = bank.width, h = bank.height;
    std::vector<int> columnOf(static_cast<size_t>(w) * 2), rowOf(static_cast<size_t>(h) * 2);
    for (int flip = 0; flip < 2; ++flip) {
        for (int j = 0; j < w; ++j) {
            const int c = flipIndex(j, flip);
            columnOf[static_cast<size_t>(flip) * w + j] = c >= 0 && c <= w ? c : -1;
        }
        for (int i = 0; i < h; ++i) {
            const int r = flipIndex(i, flip);
            rowOf[static_cast<size_t>(flip) * h + i] = r >= 0 && r <= h ? r : -1;
        }
    }
    bool allMirrored = true;  // every column of the mirror lies inside the tile
    for (int j = 0; j < w; ++j) allMirrored = allMirrored && columnOf[static_cast<size_t>(w) + j] >= 0;
    const size_t rowStride = static_cast<size_t>(w) + 1;
    const size_t tileStride = rowStride * (static_cast<size_t>(h) + 1);
    uint8_t* out = bank.drawn.data();
    for (int tile = 0; tile <= bank.count; ++tile) {
        const int16_t* entries = bank.entries.data() + static_cast<size_t>(tile) * tileStride;
        for (int variant = 0; variant < variants; ++variant) {
            const int* columns = columnOf.data() + static_cast<size_t>(variant & 1) * w;
            const int* rows = rowOf.data() + static_cast<size_t>(variant >> 1) * h;
            for (int i = 0; i < h; ++i) {
                if (rows[i] < 0) {
                    std::memset(out, 0, static_cast<size_t>(w));
                    out += w;
                    continue;
                }
                const int16_t* row = entries + static_cast<size_t>(rows[i]) * rowStride;
                if ((variant & 1) == 0) {
                    for (int j = 0; j < w; ++j) out[j] = static_cast<uint8_t>(row[j]);  // columns[j] is j
                } else if (allMirrored) {
                    for (int j = 0; j < w; ++j) out[j] = static_cast<uint8_t>(row[columns[j]]);
                } else {
                    for (int j = 0; j < w; ++j) out[j] = columns[j] < 0 ? 0 : static_cast<uint8_t>(row[columns[j]]);
                }
                out += w;
            }
        }
    }
}

}  // namespace TileBanks

namespace {

bool fitsTheBank(const TileBank& bank, const Tileset& tileset, int tile) {
    return tileset.tileWidth >= 0 && tileset.tileWidth <= bank.width && tileset.tileHeight >= 0 &&
           tileset.tileHeight <= bank.height && tile >= 0 && tile <= bank.count;
}

// One tile of tileWidth x tileHeight pixels from the screen at (left, top), where no
// position overflows 16 bits; pixels off the screen are -1.
void sliceTile(const Machine& pc, TileBank& bank, int tile, int left, int top, int tileWidth, int tileHeight) {
    const size_t rowStride = static_cast<size_t>(bank.width) + 1;
    int16_t* entries = bank.entries.data() + static_cast<size_t>(tile) * rowStride * (static_cast<size_t>(bank.height) + 1);
    for (int y = 0; y < tileHeight; ++y) {
        int16_t* row = entries + static_cast<size_t>(y) * rowStride;
        const int screenY = top + y;
        const bool onScreen = screenY >= 0 && screenY < screenHeight;
        for (int x = 0; x < tileWidth; ++x) {
            const int screenX = left + x;
            row[x] = onScreen && screenX < screenWidth ? pc.screen[screenY * screenWidth + screenX] : int16_t{-1};
        }
    }
}

}  // namespace

void sliceTileset(const Machine& pc, Tileset& tileset) {
    TileBank& bank = tileset.bank;
    // The grid step is 8 whatever the tile size, as the tile counts were divided by 8:
    // larger tiles overlap their neighbours, smaller ones take the top-left corner of
    // their grid cell. Screen positions are 16-bit sums.
    for (int ty = 0; ty < tileset.tileRows; ++ty)
        for (int tx = 0; tx < tileset.tilesPerRow; ++tx) {
            const int tile = toInt16(ty * tileset.tilesPerRow + tx);
            if (fitsTheBank(bank, tileset, tile) && 8 * tx + tileset.tileWidth <= 32768 &&
                8 * ty + tileset.tileHeight <= 32768) {
                sliceTile(pc, bank, tile, 8 * tx, 8 * ty, tileset.tileWidth, tileset.tileHeight);
                continue;
            }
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
