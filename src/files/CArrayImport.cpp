// The load command: a C array export read back as the current map.
//
// The file is read twice. The first reading checks it whole: eight lines, a size on line 8
// ("[" W "*" H "]", each 1..32767) and every entry the layout needs. Only a file that passes
// changes the map; one that fails leaves the map, its size and its store as they were. A
// file without a usable size is refused with a message on row 25 that stays until a key is
// typed; a file that cannot be opened or ends early is a run-time failure (62 for the end).
// The second reading stores the entries.
#include "files/CArray.h"

#include <algorithm>
#include <string>

#include "commands/FrameRate.h"
#include "display/Layout.h"
#include "files/NumberText.h"
#include "map/MapStore.h"
#include "pc/CodePage437.h"
#include "pc/Console.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"
#include "pc/Retry.h"

namespace {

constexpr int sectionSize = 32;
constexpr int64_t largestMemoryMap = 32768;  // cells; a larger import goes to the work file
constexpr int headerLines = 8;

struct Layout {
    int mode = 0;
    int width = 0, height = 0;
    int sectionsX = 0, sectionsY = 0;  // mode 1: W / 32 and H / 32, halves to even

    int64_t entryCount() const {
        return mode == 0 ? static_cast<int64_t>(width) * height
                         : static_cast<int64_t>(sectionsX) * sectionsY * sectionSize * sectionSize;
    }
};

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
SizeLine readSizeLine(const std::string& line, Layout& layout) {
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
MapCell decodeEntry(std::string_view entry) {
    const int d3 = hexDigitValue(entry, 3), d4 = hexDigitValue(entry, 4);
    const int d5 = hexDigitValue(entry, 5), d6 = hexDigitValue(entry, 6);
    MapCell cell;
    cell.palette = static_cast<int16_t>(d3);
    cell.flipV = static_cast<int16_t>(hexDigitBit(d4, 1));
    cell.flipH = static_cast<int16_t>(hexDigitBit(d4, 2));
    cell.tile = static_cast<int16_t>(hexDigitBit(d4, 3) * 512 + hexDigitBit(d4, 4) * 256 + d5 * 16 + d6);
    return cell;
}

void showProgress(Machine& pc, double percent) {
    Console::setCursor(pc, 25, 1);
    Console::print(pc, "Loading " + Console::numberText(roundHalfEven(percent)) + "% complete");
}

// The refusal stands on row 25 until a key is typed, so that the cleared screen after it
// does not take it away unread.
void refuse(Machine& pc, const char* message) {
    clearStatusLine(pc);
    Console::setCursor(pc, 25, 1);
    Console::print(pc, message);
    Keyboard::waitKey(pc);
}

// First reading: true when the file can be loaded; a refused file has shown its message.
bool checkFile(Machine& pc, const std::string& name, Layout& layout) {
    TextFile file = DosFile::openForReading(pc, name);
    std::string sizeLine;
    for (int i = 0; i < headerLines; ++i) sizeLine = DosFile::readLine(pc, file);
    switch (readSizeLine(sizeLine, layout)) {
    case SizeLine::noMarks: refuse(pc, "Line 8 has no [W*H] - press a key"); return false;
    case SizeLine::badSize: refuse(pc, "Map size not 1..32767 - press a key"); return false;
    case SizeLine::ok: break;
    }
    for (int64_t i = layout.entryCount(); i > 0; --i) readEntry(pc, file);
    DosFile::finish(pc, file);
    return true;
}

// The store for the new size. An in-memory array is replaced only once the new one exists.
void prepareStore(EditorState& ed, const Layout& layout) {
    if (static_cast<int64_t>(layout.width) * layout.height > largestMemoryMap) {
        if (!ed.map.fileMode) WorkFile::open(*ed.pc, ed.map);  // the in-memory array stays, unused
        return;
    }
    // A store in the work file keeps using it; the array is re-created all the same.
    auto previous = std::move(ed.map.cells);
    const uint64_t previousCount = ed.map.cellCount;
    try {
        MapStore::allocate(ed.map, layout.width, layout.height);
    } catch (...) {
        ed.map.cells = std::move(previous);
        ed.map.cellCount = previousCount;
        throw;
    }
}

void storeRows(EditorState& ed, TextFile& file, const Layout& layout) {
    Machine& pc = *ed.pc;
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) MapStore::putCell(pc, ed.map, x, y, decodeEntry(readEntry(pc, file)));
        showProgress(pc, 100.0 * y / layout.height);
    }
}

// Entries of a section outside the map are read and dropped; cells of the map that no
// section covers become zero cells, in the work file too, where they would otherwise keep
// records of an earlier map.
void storeSections(EditorState& ed, TextFile& file, const Layout& layout) {
    Machine& pc = *ed.pc;
    const double mapCells = static_cast<double>(layout.width) * layout.height;
    for (int sy = 0; sy < layout.sectionsY; ++sy) {
        for (int sx = 0; sx < layout.sectionsX; ++sx) {
            for (int y = sectionSize * sy; y < sectionSize * (sy + 1); ++y) {
                for (int x = sectionSize * sx; x < sectionSize * (sx + 1); ++x) {
                    const MapCell cell = decodeEntry(readEntry(pc, file));
                    if (x < layout.width && y < layout.height) MapStore::putCell(*ed.pc, ed.map, x, y, cell);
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
            if (x >= coveredX || y >= coveredY) MapStore::putCell(*ed.pc, ed.map, x, y, zero);
}

void bringViewIntoMap(EditorState& ed) {
    const int lastX = std::max(0, ed.map.mapWidth - ed.view.viewTilesX);
    const int lastY = std::max(0, ed.map.mapHeight - ed.view.viewTilesY);
    ed.view.scrollX = static_cast<int16_t>(std::clamp<int>(ed.view.scrollX, 0, lastX));
    ed.view.scrollY = static_cast<int16_t>(std::clamp<int>(ed.view.scrollY, 0, lastY));
}

void load(EditorState& ed, const std::string& name, Layout layout) {
    Machine& pc = *ed.pc;
    if (!checkFile(pc, name, layout)) return;

    prepareStore(ed, layout);
    ed.map.mapWidth = static_cast<int16_t>(layout.width);
    ed.map.mapHeight = static_cast<int16_t>(layout.height);
    TextFile file = DosFile::openForReading(pc, name);
    for (int i = 0; i < headerLines; ++i) DosFile::readLine(pc, file);
    if (layout.mode == 0) storeRows(ed, file, layout);
    else storeSections(ed, file, layout);
    DosFile::finish(pc, file);
    bringViewIntoMap(ed);
}

void importOnce(EditorState& ed) {
    Machine& pc = *ed.pc;
    frameRateTimerOff(ed);
    // The row still shows the last frame-rate report; the answer must not mix with it.
    clearStatusLine(pc);
    const int16_t mode = askNumberOnStatusRow(pc, "Mode:");
    const std::string name = askTextOnStatusRow(pc, "Load:");
    if (name == "C" || name == "c") {
        frameRateTimerOn(ed);
        return;
    }
    if (mode == 0 || mode == 1) {
        Layout layout;
        layout.mode = mode;
        load(ed, CodePage437::textToUtf8(name), layout);  // the system names files in UTF-8
    }
    Screen::clear(pc);
    drawViewFrames(*ed.pc, ed.view);
    frameRateTimerOn(ed);
}

}  // namespace

void importMap(EditorState& ed) {
    // A failure anywhere retries the whole import from its first question.
    Retry::run(*ed.pc, [&] { importOnce(ed); });
}
