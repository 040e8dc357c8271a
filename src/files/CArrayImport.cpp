// The load command: a C array export read back as the current map.
//
// The file is read twice. The first reading checks it whole: eight lines, a size on line 8
// ("[" W "*" H "]", each 1..32767) and every entry the layout needs. Only a file that passes
// changes the map; one that fails leaves the map, its size and its store as they were. A
// file without a usable size is refused with a message on row 25 that stays until a key is
// typed; a file that cannot be opened or ends early is a run-time failure (62 for the end).
// The second reading stores the entries.
#include "files/CArray.h"
#include "files/CArrayText.h"

#include <algorithm>
#include <string>

#include "commands/FrameRate.h"
#include "display/Layout.h"
#include "map/MapStore.h"
#include "pc/CodePage437.h"
#include "pc/Console.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"
#include "shell/Steps.h"

namespace {

using CArrayText::sectionSize;
constexpr int64_t largestMemoryMap = 32768;  // cells; a larger import goes to the work file
using CArrayText::headerLines;

struct Layout {
    int mode = 0;
    int width = 0, height = 0;
    int sectionsX = 0, sectionsY = 0;  // mode 1: W / 32 and H / 32, halves to even

    int64_t entryCount() const {
        return mode == 0 ? static_cast<int64_t>(width) * height
                         : static_cast<int64_t>(sectionsX) * sectionsY * sectionSize * sectionSize;
    }
};

// Line 8 and the section counts that follow from its size.
CArrayText::SizeLine readSizeLine(const std::string& line, Layout& layout) {
    const CArrayText::SizeLine result = CArrayText::readSizeLine(line, layout.width, layout.height);
    if (result != CArrayText::SizeLine::ok) return result;
    layout.sectionsX = CArrayText::sectionsOnRead(layout.width);
    layout.sectionsY = CArrayText::sectionsOnRead(layout.height);
    return result;
}

// The next entry: items end at commas and line ends; empty items are passed over.
std::string readEntry(Machine& pc, TextFile& file) {
    for (;;) {
        std::string item = DosFile::readItem(pc, file, ItemKind::text);
        if (!item.empty()) return item;
    }
}

using CArrayText::decodeEntry;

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
    case CArrayText::SizeLine::noMarks: refuse(pc, "Line 8 has no [W*H] - press a key"); return false;
    case CArrayText::SizeLine::badSize: refuse(pc, "Map size not 1..32767 - press a key"); return false;
    case CArrayText::SizeLine::ok: break;
    }
    for (int64_t i = layout.entryCount(); i > 0; --i) readEntry(pc, file);
    DosFile::finish(pc, file);
    return true;
}

// The store for the new size. An in-memory array is replaced only once the new one exists.
void prepareStore(EditorState& ed, const Layout& layout) {
    if (static_cast<int64_t>(layout.width) * layout.height > largestMemoryMap) {
        if (ed.fileMode == 0) WorkFile::open(ed);  // the in-memory array stays, unused
        return;
    }
    // A store in the work file keeps using it; the array is re-created all the same.
    auto previous = std::move(ed.store.cells);
    const uint64_t previousCount = ed.store.cellCount;
    try {
        MapStore::allocate(ed, layout.width, layout.height);
    } catch (...) {
        ed.store.cells = std::move(previous);
        ed.store.cellCount = previousCount;
        throw;
    }
}

void storeRows(EditorState& ed, TextFile& file, const Layout& layout) {
    Machine& pc = *ed.pc;
    for (int y = 0; y < layout.height; ++y) {
        for (int x = 0; x < layout.width; ++x) MapStore::putCell(ed, x, y, decodeEntry(readEntry(pc, file)));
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
                    if (x < layout.width && y < layout.height) MapStore::putCell(ed, x, y, cell);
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
            if (x >= coveredX || y >= coveredY) MapStore::putCell(ed, x, y, zero);
}

void bringViewIntoMap(EditorState& ed) {
    const int lastX = std::max(0, ed.mapWidth - ed.viewTilesX);
    const int lastY = std::max(0, ed.mapHeight - ed.viewTilesY);
    ed.scrollX = static_cast<int16_t>(std::clamp<int>(ed.scrollX, 0, lastX));
    ed.scrollY = static_cast<int16_t>(std::clamp<int>(ed.scrollY, 0, lastY));
}

void load(EditorState& ed, const std::string& name, Layout layout) {
    Machine& pc = *ed.pc;
    if (!checkFile(pc, name, layout)) return;

    prepareStore(ed, layout);
    ed.mapWidth = static_cast<int16_t>(layout.width);
    ed.mapHeight = static_cast<int16_t>(layout.height);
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
    drawViewFrames(ed);
    frameRateTimerOn(ed);
}

}  // namespace

void importMap(EditorState& ed) {
    // A failure anywhere retries the whole import from its first question.
    runStep(ed, [&] { importOnce(ed); });
}
