// One map cell and its 16-bit map entry.
#pragma once

#include <cstdint>

// Four signed 16-bit fields, in the order of the work-file record.
struct MapCell {
    int16_t palette = 0;  // palette bank; only its low four bits reach the map entry
    int16_t flipV = 0;    // nonzero: the tile's rows are drawn bottom to top
    int16_t flipH = 0;    // nonzero: the tile's columns are drawn right to left
    int16_t tile = 0;     // tile number in the tile bank
    bool operator==(const MapCell&) const = default;
};

// palette * 4096 + 2048 if flipV + 1024 if flipH + tile, modulo 65536. The tile number is
// added, not masked: tile 1024 gives the same entry as tile 0 with flipH.
inline uint16_t mapEntryOf(const MapCell& cell) {
    uint32_t v = static_cast<uint32_t>(static_cast<uint16_t>(cell.palette)) * 4096u;
    if (cell.flipV != 0) v += 2048u;
    if (cell.flipH != 0) v += 1024u;
    v += static_cast<uint16_t>(cell.tile);
    return static_cast<uint16_t>(v);
}

// True when the entry holds the cell as it is: a tile of 0..1023 and a bank of 0..15. Other
// values carry into the neighbouring fields' bits (or past bit 15), as the sum above says.
inline bool entryHoldsCell(const MapCell& cell) {
    return cell.tile >= 0 && cell.tile <= 1023 && cell.palette >= 0 && cell.palette <= 15;
}
