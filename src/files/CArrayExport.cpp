// The map written as a C array of 16-bit map entries.
//
// Layout (every line ends with CR LF): a seven-line comment box of 37 characters per line
// (the program, the layout mode, the entry layout), the declaration "const u16 map[ W* H ]
// = {" (mode 1 without the blank after the bracket), the entries "0x" + four hexadecimal
// digits + "," (mode 0 one line per map row; mode 1 one line per row of a 32 x 32 section,
// sections left to right, then top to bottom), "};" and an empty line.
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
constexpr size_t bannerWidth = 37;

// A line of the comment box: a bar, a blank, the text, blanks up to the 36th character, a bar.
std::string boxLine(std::string_view text) {
    std::string line = "| ";
    line += text;
    line.resize(bannerWidth - 1, ' ');
    line += '|';
    return line;
}

void writeBanner(Machine& pc, TextFile& file, int mode) {
    const std::string stars(bannerWidth - 2, '*');
    const std::string empty = "|" + std::string(bannerWidth - 2, ' ') + "|";
    DosFile::writeLine(pc, file, "/" + stars + "\\");
    DosFile::writeLine(pc, file, empty);
    DosFile::writeLine(pc, file, boxLine("tilemap13"));
    DosFile::writeLine(pc, file, boxLine(mode == 0 ? "Mode 0" : "Mode 1"));
    DosFile::writeLine(pc, file, boxLine("pal<<12|vf<<11|hf<<10|tile"));
    DosFile::writeLine(pc, file, empty);
    DosFile::writeLine(pc, file, "\\" + stars + "/");
}

// A number inside a file line: the console number format without its trailing blank.
std::string lineNumber(int value) {
    std::string text = Console::numberText(value);
    text.pop_back();
    return text;
}

// "0x", the four digits of hexText, ",". The digits come straight from the entry's four
// nibbles, which gives the same characters as the conversion through the bit patterns
// without building strings for every cell.
constexpr size_t entryChars = 7;
char* putEntry(char* out, uint16_t entry) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out[0] = '0';
    out[1] = 'x';
    out[2] = digits[entry >> 12];
    out[3] = digits[(entry >> 8) & 15];
    out[4] = digits[(entry >> 4) & 15];
    out[5] = digits[entry & 15];
    out[6] = ',';
    return out + entryChars;
}

void showProgress(Machine& pc, double percent) {
    Console::setCursor(pc, 25, 1);
    Console::print(pc, "Saving " + Console::numberText(roundHalfEven(percent)) + "% complete");
}

// The entry of a cell, counting the cells it cannot hold as they are.
uint16_t entryOf(const MapCell& cell, int64_t& carried) {
    if (!entryHoldsCell(cell)) ++carried;
    return mapEntryOf(cell);
}

void writeRows(Machine& pc, Map& map, TextFile& file, int64_t& carried) {
    const int width = map.mapWidth, height = map.mapHeight;
    // Every line of a row has the same length: it is written over in place.
    std::string line(static_cast<size_t>(std::max(width, 0)) * entryChars, ' ');
    std::vector<MapCell> row(static_cast<size_t>(std::max(width, 0)));
    for (int y = 0; y < height; ++y) {
        MapStore::getRow(pc, map, 0, y, width, row.data());
        char* out = line.data();
        for (const MapCell& cell : row) out = putEntry(out, entryOf(cell, carried));
        DosFile::writeLine(pc, file, line);
        showProgress(pc, 100.0 * y / height);
    }
}

// Sections are taken as typed. Their cells outside the map are written as 0x0000 and never
// read, so no memory or work-file record beyond the map is touched.
void writeSections(Machine& pc, Map& map, TextFile& file, int sectionsX, int sectionsY, int64_t& carried) {
    const int width = map.mapWidth, height = map.mapHeight;
    const int64_t mapCells = static_cast<int64_t>(width) * height;
    std::string line(sectionSize * entryChars, ' ');
    MapCell row[sectionSize];
    for (int sy = 0; sy < sectionsY; ++sy) {
        for (int sx = 0; sx < sectionsX; ++sx) {
            for (int y = sectionSize * sy; y < sectionSize * (sy + 1); ++y) {
                // The part of the section's row inside the map, read as one run.
                const int left = sectionSize * sx;
                const int inside = y < height ? std::clamp(width - left, 0, sectionSize) : 0;
                MapStore::getRow(pc, map, left, y, inside, row);
                char* out = line.data();
                for (int i = 0; i < sectionSize; ++i) out = putEntry(out, i < inside ? entryOf(row[i], carried) : 0);
                DosFile::writeLine(pc, file, line);
            }
        }
        // With no sections across the count of cells written stays 0, and so does the value.
        const int64_t written = static_cast<int64_t>(sy) * std::max(sectionsX, 0) * sectionSize * sectionSize;
        showProgress(pc, mapCells > 0 ? 100.0 * static_cast<double>(written) / static_cast<double>(mapCells) : 0.0);
    }
}

// The size line 8 declares. Sections that reach past the map (SX x 32 > W or SY x 32 > H)
// write more entries than W x H, which C drops with a warning and C++ refuses; the size
// they cover, max(W, SX x 32) x max(H, SY x 32), holds every entry, and the load then takes
// back exactly the sections written. Every other save declares W x H.
struct DeclaredSize {
    int width = 0, height = 0;
};
DeclaredSize declaredSize(const Map& map, int mode, int sectionsX, int sectionsY) {
    DeclaredSize size{map.mapWidth, map.mapHeight};
    if (mode != 1 || sectionsX <= 0 || sectionsY <= 0) return size;  // no sections are written
    const int coveredX = sectionSize * sectionsX, coveredY = sectionSize * sectionsY;
    if (coveredX > size.width || coveredY > size.height) {
        size.width = std::max(size.width, coveredX);
        size.height = std::max(size.height, coveredY);
    }
    return size;
}

// The bytes of the whole file, known from the layout before anything is written: the
// banner, line 8, the entry lines ("0x" + 4 digits + "," per entry) and the two last lines,
// each with its CR LF.
uint64_t fileBytes(const Map& map, int mode, int sectionsX, int sectionsY, const std::string& sizeLine) {
    constexpr uint64_t lineEnd = 2, entry = 7;
    uint64_t bytes = 7 * (bannerWidth + lineEnd) + sizeLine.size() + lineEnd;
    if (mode == 0) {
        const uint64_t width = static_cast<uint64_t>(std::max<int>(map.mapWidth, 0));
        bytes += static_cast<uint64_t>(std::max<int>(map.mapHeight, 0)) * (width * entry + lineEnd);
    } else if (sectionsX > 0 && sectionsY > 0) {
        const uint64_t lines = static_cast<uint64_t>(sectionsX) * static_cast<uint64_t>(sectionsY) * sectionSize;
        bytes += lines * (sectionSize * entry + lineEnd);
    }
    return bytes + 2 + lineEnd + lineEnd;  // "};" and the empty line
}

}  // namespace

int64_t writeCArray(Machine& pc, Map& map, const std::string& name, int mode, int sectionsX, int sectionsY) {
    int64_t carried = 0;
    const DeclaredSize size = declaredSize(map, mode, sectionsX, sectionsY);
    const std::string sizeLine = std::string(mode == 0 ? "const u16 map[ " : "const u16 map[") +
                                 lineNumber(size.width) + "*" + lineNumber(size.height) + " ] = {";
    TextFile file = DosFile::createForWriting(pc, name);
    // Huge section counts would write for hours before the disk ran full; a file that
    // cannot fit is refused at once, and the old file of that name stays as it was.
    DosFile::requireFreeSpace(file, fileBytes(map, mode, sectionsX, sectionsY, sizeLine));
    writeBanner(pc, file, mode);
    DosFile::writeLine(pc, file, sizeLine);
    if (mode == 0) writeRows(pc, map, file, carried);
    else writeSections(pc, map, file, sectionsX, sectionsY, carried);
    DosFile::writeLine(pc, file, "};");
    DosFile::writeLine(pc, file, "");
    // Until here the previous file of that name is untouched; a failure on the way leaves it.
    DosFile::finish(pc, file);
    return carried;
}
