// A C array export read back as the current map.
//
// The file is read twice. The first reading checks it whole: eight lines, a size on line 8
// ("[" W "*" H "]", each 1..32767) and every entry the layout needs. Only a file that passes
// changes the map; one that fails leaves the map, its size and its store as they were. A
// file that cannot be opened or ends early is a run-time failure (62 for the end). The
// second reading stores the entries.
#include "files/CArray.h"

#include <algorithm>
#include <string>
#include <vector>

#include "files/NumberText.h"
#include "map/MapStore.h"
#include "pc/Console.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Machine.h"

namespace {

constexpr int sectionSize = arraySectionSize;
// A load decides by this count where the cells go, not by free memory as start-up does: the
// current map's array stays allocated until the new one exists, so a measurement would
// count the old map against the new one. 32,768 cells of 8 bytes are 256 KiB.
constexpr int64_t largestMemoryMap = 32768;
constexpr int headerLines = 8;


// A size between two marks of line 8: blanks are ignored and the rest read with the
// console's number rules. False for a text that is no number or lies outside 1..32767.
bool sizeValue(const std::string& text, int& value) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t') digits.push_back(c);
    int16_t number = 0;
    if (digits.empty() || Console::parseNumberAnswer(digits, number) != Console::NumberParse::ok) return false;
    value = number;
    return value >= 1;
}

enum class SizeLine { ok, noMarks, badSize };

// Line 8: "[" W "*" H "]", each mark after the one before; the search stops at the line's end.
SizeLine readSizeLine(const std::string& line, ArrayLayout& layout) {
    const size_t open = line.find('[');
    const size_t times = open == std::string::npos ? open : line.find('*', open + 1);
    const size_t close = times == std::string::npos ? times : line.find(']', times + 1);
    if (close == std::string::npos) return SizeLine::noMarks;
    if (!sizeValue(line.substr(open + 1, times - open - 1), layout.width) ||
        !sizeValue(line.substr(times + 1, close - times - 1), layout.height))
        return SizeLine::badSize;
    layout.sectionsX = static_cast<int>(roundHalfEven(layout.width / 32.0));
    layout.sectionsY = static_cast<int>(roundHalfEven(layout.height / 32.0));
    return SizeLine::ok;
}

// The next entry: items end at commas and line ends; empty items are passed over. The view
// holds until the next read of the file.
std::string_view readEntry(Machine& pc, TextFile& file) {
    for (;;) {
        const std::string_view item = DosFile::readItemView(pc, file, ItemKind::text);
        if (!item.empty()) return item;
    }
}

// Characters 3 to 6 of the entry are its digits; "0x" is not examined.
// The four bits of the digit d4 are flipV, flipH and the tile's bits 9 and 8.
MapCell decodeEntry(std::string_view entry) {
    const int d3 = hexDigitValue(entry, 3), d4 = hexDigitValue(entry, 4);
    const int d5 = hexDigitValue(entry, 5), d6 = hexDigitValue(entry, 6);
    MapCell cell;
    cell.palette = static_cast<int16_t>(d3);
    cell.flipV = static_cast<int16_t>(d4 >> 3 & 1);
    cell.flipH = static_cast<int16_t>(d4 >> 2 & 1);
    cell.tile = static_cast<int16_t>((d4 & 3) * 256 + d5 * 16 + d6);
    return cell;
}

void showProgress(Machine& pc, double percent) {
    Console::setCursor(pc, 25, 1);
    Console::print(pc, "Loading " + Console::numberText(roundHalfEven(percent)) + "% complete");
}

// In the work file a row's entries are read first and its cells put as one run, where that
// is the same as putting each after its entry.
void storeRows(Machine& pc, Map& map, TextFile& file, const ArrayLayout& layout) {
    std::vector<MapCell> row(static_cast<size_t>(std::max(layout.width, 0)));
    for (int y = 0; y < layout.height; ++y) {
        if (layout.width > 0 && MapStore::rowsPassReading(pc, map, layout.width)) {
            for (MapCell& cell : row) cell = decodeEntry(readEntry(pc, file));
            MapStore::putRow(pc, map, 0, y, layout.width, row.data());
        } else {
            for (int x = 0; x < layout.width; ++x) MapStore::putCell(pc, map, x, y, decodeEntry(readEntry(pc, file)));
        }
        showProgress(pc, 100.0 * y / layout.height);
    }
}

// Entries of a section outside the map are read and dropped; cells of the map that no
// section covers become zero cells, in the work file too, where they would otherwise keep
// records of an earlier map.
void storeSections(Machine& pc, Map& map, TextFile& file, const ArrayLayout& layout) {
    const double mapCells = static_cast<double>(layout.width) * layout.height;
    for (int sy = 0; sy < layout.sectionsY; ++sy) {
        for (int sx = 0; sx < layout.sectionsX; ++sx) {
            for (int y = sectionSize * sy; y < sectionSize * (sy + 1); ++y) {
                for (int x = sectionSize * sx; x < sectionSize * (sx + 1); ++x) {
                    const MapCell cell = decodeEntry(readEntry(pc, file));
                    if (x < layout.width && y < layout.height) MapStore::putCell(pc, map, x, y, cell);
                }
            }
        }
        const double written = static_cast<double>(sy) * layout.sectionsX * sectionSize * sectionSize;
        showProgress(pc, 100.0 * written / mapCells);
    }
    const int coveredX = layout.sectionsX * sectionSize, coveredY = layout.sectionsY * sectionSize;
    const MapCell zero;
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            if (x >= coveredX || y >= coveredY) MapStore::putCell(pc, map, x, y, zero);
}

}  // namespace

ArrayCheck checkCArray(Machine& pc, const std::string& name, ArrayLayout& layout) {
    TextFile file = DosFile::openForReading(pc, name);
    std::string sizeLine;
    for (int i = 0; i < headerLines; ++i) sizeLine = DosFile::readLine(pc, file);
    switch (readSizeLine(sizeLine, layout)) {
    case SizeLine::noMarks: return ArrayCheck::noSizeMarks;
    case SizeLine::badSize: return ArrayCheck::badSize;
    case SizeLine::ok: break;
    }
    for (int64_t i = layout.entryCount(); i > 0; --i)
        while (!DosFile::skipItem(pc, file, ItemKind::text)) {
        }
    DosFile::finish(pc, file);
    return ArrayCheck::ok;
}

void readCArray(Machine& pc, Map& map, const std::string& name, const ArrayLayout& layout) {
    // The new map is built aside and replaces the current one only once the whole file is
    // in it: a read or write that fails half-way leaves the previous map, its size, its
    // store and its records as they were, for "1" to save and "3" to leave behind.
    const bool small = static_cast<int64_t>(layout.width) * layout.height <= largestMemoryMap;
    Map fresh;
    fresh.mapWidth = static_cast<int16_t>(layout.width);
    fresh.mapHeight = static_cast<int16_t>(layout.height);
    // A store in the work file keeps using it; the array is re-created all the same.
    if (small) MapStore::allocate(fresh, layout.width, layout.height);
    WorkFile::Aside aside;
    if (map.fileMode) {
        // The previous records stay in filarray.dat until the new ones are complete.
        WorkFile::openAside(pc, fresh, aside);
    } else if (!small) {
        // The previous map is in memory: the work file holds nothing that matters yet.
        WorkFile::open(pc, fresh);
    }
    if (fresh.fileMode) WorkFile::requireSpace(fresh);
    readCArrayCells(pc, fresh, name, layout);
    if (map.fileMode) WorkFile::commitAside(pc, fresh, aside);
    else MapStore::writeBack(pc, fresh);
    map = std::move(fresh);
}

void readCArrayCells(Machine& pc, Map& map, const std::string& name, const ArrayLayout& layout) {
    map.mapWidth = static_cast<int16_t>(layout.width);
    map.mapHeight = static_cast<int16_t>(layout.height);
    TextFile file = DosFile::openForReading(pc, name);
    for (int i = 0; i < headerLines; ++i) DosFile::readLine(pc, file);
    if (layout.mode == 0) storeRows(pc, map, file, layout);
    else storeSections(pc, map, file, layout);
    DosFile::finish(pc, file);
}
