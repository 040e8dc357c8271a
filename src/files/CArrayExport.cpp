// The save command: the map as a C array of 16-bit map entries.
//
// Layout (every line ends with CR LF): a seven-line comment box of 37 characters per line
// (the program, the layout mode, the entry layout), the declaration "const u16 map[ W* H ]
// = {" (mode 1 without the blank after the bracket), the entries "0x" + four hexadecimal
// digits + "," (mode 0 one line per map row; mode 1 one line per row of a 32 x 32 section,
// sections left to right, then top to bottom), "};" and an empty line.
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
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"
#include "shell/Steps.h"

namespace {

using CArrayText::sectionSize;

void writeBanner(Machine& pc, TextFile& file, int mode) {
    for (const std::string& line : CArrayText::bannerLines(mode)) DosFile::writeLine(pc, file, line);
}

using CArrayText::appendEntry;

void showProgress(Machine& pc, double percent) {
    Console::setCursor(pc, 25, 1);
    Console::print(pc, "Saving " + Console::numberText(roundHalfEven(percent)) + "% complete");
}

void writeRows(EditorState& ed, TextFile& file) {
    Machine& pc = *ed.pc;
    const int width = ed.mapWidth, height = ed.mapHeight;
    std::string line;
    line.reserve(static_cast<size_t>(std::max(width, 0)) * 7);
    for (int y = 0; y < height; ++y) {
        line.clear();
        for (int x = 0; x < width; ++x) appendEntry(line, mapEntryOf(MapStore::getCell(ed, x, y)));
        DosFile::writeLine(pc, file, line);
        showProgress(pc, 100.0 * y / height);
    }
}

// Sections are taken as typed. Their cells outside the map are written as 0x0000 and never
// read, so no memory or work-file record beyond the map is touched.
void writeSections(EditorState& ed, TextFile& file, int sectionsX, int sectionsY) {
    Machine& pc = *ed.pc;
    const int width = ed.mapWidth, height = ed.mapHeight;
    const int64_t mapCells = static_cast<int64_t>(width) * height;
    std::string line;
    line.reserve(sectionSize * 7);
    for (int sy = 0; sy < sectionsY; ++sy) {
        for (int sx = 0; sx < sectionsX; ++sx) {
            for (int y = sectionSize * sy; y < sectionSize * (sy + 1); ++y) {
                line.clear();
                for (int x = sectionSize * sx; x < sectionSize * (sx + 1); ++x) {
                    const bool inside = x < width && y < height;
                    appendEntry(line, inside ? mapEntryOf(MapStore::getCell(ed, x, y)) : 0);
                }
                DosFile::writeLine(pc, file, line);
            }
        }
        // With no sections across the count of cells written stays 0, and so does the value.
        const int64_t written = static_cast<int64_t>(sy) * std::max(sectionsX, 0) * sectionSize * sectionSize;
        showProgress(pc, mapCells > 0 ? 100.0 * static_cast<double>(written) / static_cast<double>(mapCells) : 0.0);
    }
}

void writeExport(EditorState& ed, const std::string& name, int mode, int sectionsX, int sectionsY) {
    Machine& pc = *ed.pc;
    TextFile file = DosFile::createForWriting(pc, name);
    writeBanner(pc, file, mode);
    DosFile::writeLine(pc, file, CArrayText::declarationLine(mode, ed.mapWidth, ed.mapHeight));
    if (mode == 0) writeRows(ed, file);
    else writeSections(ed, file, sectionsX, sectionsY);
    DosFile::writeLine(pc, file, "};");
    DosFile::writeLine(pc, file, "");
    // Until here the previous file of that name is untouched; a failure on the way leaves it.
    DosFile::finish(pc, file);
}

void exportOnce(EditorState& ed) {
    Machine& pc = *ed.pc;
    frameRateTimerOff(ed);
    // The row still shows the last frame-rate report; the answer must not mix with it.
    clearStatusLine(pc);
    const int16_t mode = askNumberOnStatusRow(pc, "Mode:");
    const std::string name = askTextOnStatusRow(pc, "Save where:");
    if (name == "C" || name == "c") {
        frameRateTimerOn(ed);
        return;
    }
    if (mode == 0 || mode == 1) {
        int16_t sectionsX = 0, sectionsY = 0;
        if (mode == 1) {
            sectionsX = askNumberOnStatusRow(pc, "nosectionsX:");
            sectionsY = askNumberOnStatusRow(pc, "nosectionsY:");
        }
        // The answer holds code page 437 bytes; the system names files in UTF-8.
        writeExport(ed, CodePage437::textToUtf8(name), mode, sectionsX, sectionsY);
    }
    Screen::clear(pc);
    drawViewFrames(ed);
    frameRateTimerOn(ed);
}

}  // namespace

void exportMap(EditorState& ed) {
    // A failure anywhere retries the whole export from its first question.
    runStep(ed, [&] { exportOnce(ed); });
}
