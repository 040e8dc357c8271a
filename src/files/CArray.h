// The C array export ("const u16 map[") written from the map and read back into it.
#pragma once

#include <cstdint>
#include <string>

struct Machine;
struct Map;

constexpr int arraySectionSize = 32;  // cells on a side of a mode 1 section

// How the entries of a C array file are arranged.
struct ArrayLayout {
    int mode = 0;                      // 0 row by row, 1 in sections of 32 x 32 cells
    int width = 0, height = 0;         // the map's size in cells
    int sectionsX = 0, sectionsY = 0;  // mode 1 when read: W / 32 and H / 32, halves to even

    int64_t entryCount() const {
        return mode == 0 ? static_cast<int64_t>(width) * height
                         : static_cast<int64_t>(sectionsX) * sectionsY * arraySectionSize * arraySectionSize;
    }
};

// Writes the map to `name` in mode 0 or 1 (with the section counts as asked, unchecked),
// showing "Saving N% complete" on row 25. The file replaces an older one only once it is
// complete. Returns how many of the entries written cannot hold their cell as it is (a tile
// outside 0..1023, a bank outside 0..15; see entryHoldsCell).
int64_t writeCArray(Machine& pc, Map& map, const std::string& name, int mode, int sectionsX, int sectionsY);

enum class ArrayCheck { ok, noSizeMarks, badSize };

// The first reading of a file to load in layout.mode: line 8 gives the size (into layout),
// and every entry the layout needs must be there (failure 62 otherwise). A file whose line 8
// has no "[W*H]", or a size outside 1..32767, is not read further.
ArrayCheck checkCArray(Machine& pc, const std::string& name, ArrayLayout& layout);
// The second reading, of a file that passed the check: the map takes its size and entries,
// showing "Loading N% complete" on row 25. A map of more than 32,768 cells goes to the work
// file. The new map is built beside the current one, which it replaces only once it is
// complete; a failure on the way leaves the current map as it was.
void readCArray(Machine& pc, Map& map, const std::string& name, const ArrayLayout& layout);
// The second reading alone, into a store the caller has made for the layout's size (the
// converter's map, which stays in memory whatever its size).
void readCArrayCells(Machine& pc, Map& map, const std::string& name, const ArrayLayout& layout);
