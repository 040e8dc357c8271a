// The current map: W x H cells (mapWidth x mapHeight of EditorState), kept in memory or,
// in file mode, in the work file "filarray.dat" as 8-byte records (palette, flipV, flipH,
// tile, each 16-bit little-endian), row after row, cell (x, y) at 8 * (y * W + x).
// Every other part reads and writes cells only through getCell and putCell.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "map/BlockCache.h"
#include "map/MapCell.h"

struct EditorState;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

struct MapStoreData {
    std::unique_ptr<MapCell[], FreeDeleter> cells;  // in memory: W x H cells, row by row
    uint64_t cellCount = 0;
    BlockCache workFile;                            // open once file mode is on
};

namespace MapStore {
// The whole cell at (x, y). In file mode one record of the work file's cache; a transfer
// of the cache that fails is retried through the recovery menu. Each call is one cell
// transfer for the injected failures of kind workRead. Callers pass 0 <= x < W, 0 <= y < H.
MapCell getCell(EditorState& ed, int x, int y);
// Replaces the whole cell at (x, y); in file mode its record reaches the work file at the
// next writeBack. One cell transfer of kind workWrite.
void putCell(EditorState& ed, int x, int y, const MapCell& cell);
// In file mode, writes the cells put since the last write-back to the work file, retried
// through the recovery menu; called at the end of every action that may have put cells,
// so that a failing write shows the menu right after the action that caused it.
void writeBack(EditorState& ed);
// Creates the in-memory array for W x H zero cells, dropping the previous one. Failure 9
// for a negative size, 7 when the memory cannot be had.
void allocate(EditorState& ed, int width, int height);
// Start-up of a new map: in file mode makes every cell zero (W x H cell transfers of kind
// workWrite; the file is extended, and only the part an older file held is written),
// showing the progress 100 * y / H (halves to even) at row 25, column 20 after each row.
void fillBlank(EditorState& ed);
}  // namespace MapStore

namespace WorkFile {
constexpr const char* fileName = "filarray.dat";
// Opens the work file and sets fileMode; at most once per run.
void open(EditorState& ed);
// Byte offset of the record of (x, y) with the current map width, in 64 bits.
uint64_t cellOffset(const EditorState& ed, int x, int y);
}  // namespace WorkFile
