// The save and load dialogues. Both hold the frame-rate report off while they ask, so that
// no report lands in an answer, and rebuild the screen when they are done; a cancel leaves
// the screen as it was.
#include "commands/SaveLoad.h"

#include <algorithm>
#include <string>

#include "commands/Commands.h"
#include "commands/FrameRate.h"
#include "display/Layout.h"
#include "files/CArray.h"
#include "pc/CodePage437.h"
#include "pc/Console.h"
#include "pc/DosFile.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Retry.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"

namespace {

bool isCancel(const std::string& name) { return name == "C" || name == "c"; }

// A refusal: the text on row 25, and its words for the status line.
struct Refusal {
    const char* message = nullptr;
    const char* words = nullptr;
};

// The refusal stands on row 25 until a key is typed, so that the cleared screen after it
// does not take it away unread; the status line says it with the file's name meanwhile.
void refuse(EditorState& ed, const Refusal& refusal, const std::string& name) {
    Machine& pc = *ed.pc;
    clearStatusLine(pc);
    Console::setCursor(pc, 25, 1);
    Console::print(pc, refusal.message);
    ed.status.refusalShown = refusal.words;
    ed.status.refusedFile = name;
    Keyboard::waitKey(pc);
    ed.status.refusalShown.clear();
    ed.status.refusedFile.clear();
}

// Two files a save must never replace: the work file, whose next use would write binary
// records over the export (and the export over the map's records while it is open), and
// the tileset picture the map is painted with. The work file is the one in the working
// folder, whether or not it is open yet; the tileset the very file that was read.
Refusal refusalOfSaveName(const EditorState& ed, const std::string& fileName) {
    if (DosFile::namesSameFile(fileName, WorkFile::fileName))
        return {"That is the work file - press a key", "That is the work file"};
    const DosFile::FileIdentity target = DosFile::identify(fileName);
    const DosFile::FileIdentity& tileset = ed.tileset.file;
    if (target.known && tileset.known && target.device == tileset.device && target.inode == tileset.inode)
        return {"That is the tileset - press a key", "That is the tileset"};
    return {};
}

void exportOnce(EditorState& ed) {
    Machine& pc = *ed.pc;
    frameRateTimerOff(ed);
    // The row still shows the last frame-rate report; the answer must not mix with it.
    clearStatusLine(pc);
    const int16_t mode = askNumberOnStatusRow(pc, "Mode:");
    const std::string name = askTextOnStatusRow(pc, "Save where:");
    if (isCancel(name)) {
        frameRateTimerOn(ed);
        return;
    }
    if (mode == 0 || mode == 1) {
        // The answer holds code page 437 bytes; the system names files in UTF-8.
        const std::string fileName = CodePage437::textToUtf8(name);
        if (const Refusal refusal = refusalOfSaveName(ed, fileName); refusal.message != nullptr) {
            refuse(ed, refusal, fileName);
            Screen::clear(pc);
            drawViewFrames(pc, ed.view);
            frameRateTimerOn(ed);
            return;
        }
        int16_t sectionsX = 0, sectionsY = 0;
        if (mode == 1) {
            sectionsX = askNumberOnStatusRow(pc, "nosectionsX:");
            sectionsY = askNumberOnStatusRow(pc, "nosectionsY:");
        }
        const int64_t carried = writeCArray(pc, ed.map, fileName, mode, sectionsX, sectionsY);
        ed.status.lastFile = fileName;
        ed.status.lastFileSaved = true;
        ed.status.entriesCarried = carried;
    }
    Screen::clear(pc);
    drawViewFrames(pc, ed.view);
    frameRateTimerOn(ed);
}

void load(EditorState& ed, const std::string& name, ArrayLayout layout) {
    Machine& pc = *ed.pc;
    switch (checkCArray(pc, name, layout)) {
    case ArrayCheck::noSizeMarks: refuse(ed, {"Line 8 has no [W*H] - press a key", "Line 8 has no [W*H]"}, name); return;
    case ArrayCheck::badSize: refuse(ed, {"Map size not 1..32767 - press a key", "Map size not 1..32767"}, name); return;
    case ArrayCheck::ok: break;
    }
    Journals::keepMapBeforeLoad(pc, ed.map, ed.journal);
    readCArray(pc, ed.map, name, layout);
    bringViewIntoMap(ed);
    ed.status.lastFile = name;
    ed.status.lastFileSaved = false;
    ed.status.entriesCarried = 0;
}

void importOnce(EditorState& ed) {
    Machine& pc = *ed.pc;
    frameRateTimerOff(ed);
    // The row still shows the last frame-rate report; the answer must not mix with it.
    clearStatusLine(pc);
    const int16_t mode = askNumberOnStatusRow(pc, "Mode:");
    const std::string name = askTextOnStatusRow(pc, "Load:");
    if (isCancel(name)) {
        frameRateTimerOn(ed);
        return;
    }
    if (mode == 0 || mode == 1) {
        ArrayLayout layout;
        layout.mode = mode;
        load(ed, CodePage437::textToUtf8(name), layout);  // the system names files in UTF-8
    }
    Screen::clear(pc);
    drawViewFrames(pc, ed.view);
    frameRateTimerOn(ed);
}

}  // namespace

// A smaller map than before may leave the view scrolled past its edge.
void bringViewIntoMap(EditorState& ed) {
    View& view = ed.view;
    const int lastX = std::max(0, ed.map.mapWidth - view.viewTilesX);
    const int lastY = std::max(0, ed.map.mapHeight - view.viewTilesY);
    view.scrollX = static_cast<int16_t>(std::clamp<int>(view.scrollX, 0, lastX));
    view.scrollY = static_cast<int16_t>(std::clamp<int>(view.scrollY, 0, lastY));
}

void exportMap(EditorState& ed) {
    Retry::run(*ed.pc, [&] { exportOnce(ed); });
}

void importMap(EditorState& ed) {
    Retry::run(*ed.pc, [&] { importOnce(ed); });
}
