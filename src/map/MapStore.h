// The current map: W x H cells (mapWidth x mapHeight), kept in memory or, in file mode, in
// the work file "filarray.dat" as 8-byte records (palette, flipV, flipH, tile, each 16-bit
// little-endian), row after row, cell (x, y) at 8 * (y * W + x). Every other part reads and
// writes cells only through MapStore::getCell and MapStore::putCell.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "map/BlockCache.h"
#include "map/MapCell.h"

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The map and where its cells live.
struct Map {
    int16_t mapWidth = 0, mapHeight = 0;
    // Set once the cells live in the work file; it stays set until the program ends, also
    // when a later load re-creates the in-memory array.
    bool fileMode = false;
    std::unique_ptr<MapCell[], FreeDeleter> cells;  // in memory: W x H cells, row by row
    uint64_t cellCount = 0;
    BlockCache workFile;                            // open once file mode is on
};

namespace MapStore {
// The whole cell at (x, y). In file mode one record of the work file's cache, a step of
// its own for Retry::run (a cache transfer that fails is repeated by it). Each call is one
// cell transfer for the injected failures of kind workRead. Callers pass 0 <= x < W,
// 0 <= y < H.
MapCell getCell(Machine& pc, Map& map, int x, int y);
// The cell at (x, y) read for the undo journal, outside the transfers above: no checkpoint,
// no retry and no injected failure. In file mode a read through the work file's cache, which
// throws RuntimeFailure when the file cannot be read.
MapCell peekCell(Map& map, int x, int y);
// Replaces the whole cell at (x, y), a step; in file mode its record reaches the work file
// at the next writeBack. One cell transfer of kind workWrite.
void putCell(Machine& pc, Map& map, int x, int y, const MapCell& cell);
// The `count` cells (x, y) .. (x + count - 1, y) into `cells`: what count calls of getCell
// from left to right give, with one checkpoint and one step for the run. The run counts
// `count` transfers toward the injected failures of kind workRead; when one of them would
// fail, the cells are read one by one with getCell, so the failure comes at the same cell.
// Callers pass 0 <= x, x + count <= W, 0 <= y < H.
void getRow(Machine& pc, Map& map, int x, int y, int count, MapCell* cells);
// Replaces the `count` cells from (x, y) on with `cells`, as count calls of putCell would,
// with one checkpoint and one step for the run; injected failures of kind workWrite are
// counted as getRow counts its own.
void putRow(Machine& pc, Map& map, int x, int y, int count, const MapCell* cells);
// The run of cells read for the undo journal, as peekCell reads each.
void peekRow(Map& map, int x, int y, int count, MapCell* cells);
// A checkpoint; then true when rows of `reads` and `writes` cell transfers may be taken
// whole: in memory, or when no injected failure of kind workRead or workWrite would come
// within them. A sweep that interleaves reads and writes cell by cell asks before each
// row, and otherwise takes the row cell by cell, so that a failure finds the map as it
// would have been.
bool rowsPass(Machine& pc, const Map& map, int reads, int writes);
// The same for a reading of a text file that puts a row of `writes` cells after its items:
// in file mode, with no injected failure of kind read or within the row's writes. In memory
// a cell costs too little for a row to gain, and the reading keeps its order.
bool rowsPassReading(Machine& pc, const Map& map, int writes);
// In file mode, writes the cells put since the last write-back to the work file, a step;
// called at the end of every action that may have put cells, so that a failing write shows
// the menu right after the action that caused it.
void writeBack(Machine& pc, Map& map);
// Creates the in-memory array for W x H zero cells, dropping the previous one. Failure 9
// for a negative size, 7 when the memory cannot be had.
void allocate(Map& map, int width, int height);
// Start-up of a new map: in file mode makes every cell zero (W x H cell transfers of kind
// workWrite; the file is extended, and only the part an older file held is written),
// showing the progress 100 * y / H (halves to even) at row 25, column 20 after each row.
void fillBlank(Machine& pc, Map& map);
}  // namespace MapStore

namespace WorkFile {
constexpr const char* fileName = "filarray.dat";
// Opens the work file and sets fileMode; at most once per run.
void open(Machine& pc, Map& map);
// Byte offset of the record of (x, y) with the current map width, in 64 bits.
uint64_t cellOffset(const Map& map, int x, int y);
// Failure 61 when the disk that holds the work file has less room than the records of the
// map's W x H cells need beyond the bytes the file already holds. Called before the first
// of them is written, so that a map that cannot fit fails at once and not half-way.
void requireSpace(const Map& map);
// The same for a map of W x H cells about to be written into the map's work file.
void requireSpace(const Map& map, int width, int height);

// A second work file beside filarray.dat, for a load whose new map replaces one that lives
// in the work file: the new records go there, and the file takes filarray.dat's place only
// once the whole map is in it, so a load that fails half-way leaves the previous map's
// records as they were. Until then it is removed with its Aside.
struct Aside {
    std::string name;  // empty once committed (or before it is made)
    TemporaryFiles* temporaries = nullptr;  // where name is listed, for the signal handlers
    int temporarySlot = -1;
    Aside() = default;
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;
    ~Aside();
};
// Creates the file in the working folder, empty, and opens it as the work file of `fresh`
// (locked, a plain file of its own, as open does); sets fresh's fileMode.
void openAside(Machine& pc, Map& fresh, Aside& aside);
// Writes fresh's records out and renames the file over filarray.dat: the one point at which
// the new map's records replace the previous ones.
void commitAside(Machine& pc, Map& fresh, Aside& aside);
}  // namespace WorkFile
