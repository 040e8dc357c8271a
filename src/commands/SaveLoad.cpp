// The save and load dialogues. Both hold the frame-rate report off while they ask, so that
// no report lands in an answer, and rebuild the screen when they are done; a cancel leaves
// the screen as it was.
#include "commands/SaveLoad.h"

#include <algorithm>
#include <string>

#include "commands/FrameRate.h"
#include "display/Layout.h"
#include "files/CArray.h"
#include "pc/CodePage437.h"
#include "pc/Console.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Retry.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"

namespace {

bool isCancel(const std::string& name) { return name == "C" || name == "c"; }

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
        int16_t sectionsX = 0, sectionsY = 0;
        if (mode == 1) {
            sectionsX = askNumberOnStatusRow(pc, "nosectionsX:");
            sectionsY = askNumberOnStatusRow(pc, "nosectionsY:");
        }
        // The answer holds code page 437 bytes; the system names files in UTF-8.
        const std::string file = CodePage437::textToUtf8(name);
        const int64_t carried = writeCArray(pc, ed.map, file, mode, sectionsX, sectionsY);
        ed.status.lastFile = file;
        ed.status.lastFileSaved = true;
        ed.status.entriesCarried = carried;
    }
    Screen::clear(pc);
    drawViewFrames(pc, ed.view);
    frameRateTimerOn(ed);
}

// The refusal stands on row 25 until a key is typed, so that the cleared screen after it
// does not take it away unread; `words` say it for the status line meanwhile.
void refuse(EditorState& ed, const char* message, const char* words, const std::string& name) {
    Machine& pc = *ed.pc;
    clearStatusLine(pc);
    Console::setCursor(pc, 25, 1);
    Console::print(pc, message);
    ed.status.refusalShown = words;
    ed.status.refusedFile = name;
    Keyboard::waitKey(pc);
    ed.status.refusalShown.clear();
    ed.status.refusedFile.clear();
}

// A smaller map than before may leave the view scrolled past its edge.
void bringViewIntoMap(EditorState& ed) {
    View& view = ed.view;
    const int lastX = std::max(0, ed.map.mapWidth - view.viewTilesX);
    const int lastY = std::max(0, ed.map.mapHeight - view.viewTilesY);
    view.scrollX = static_cast<int16_t>(std::clamp<int>(view.scrollX, 0, lastX));
    view.scrollY = static_cast<int16_t>(std::clamp<int>(view.scrollY, 0, lastY));
}

void load(EditorState& ed, const std::string& name, ArrayLayout layout) {
    Machine& pc = *ed.pc;
    switch (checkCArray(pc, name, layout)) {
    case ArrayCheck::noSizeMarks:
        refuse(ed, "Line 8 has no [W*H] - press a key", "Line 8 has no [W*H]", name);
        return;
    case ArrayCheck::badSize:
        refuse(ed, "Map size not 1..32767 - press a key", "Map size not 1..32767", name);
        return;
    case ArrayCheck::ok: break;
    }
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

void exportMap(EditorState& ed) {
    Retry::run(*ed.pc, [&] { exportOnce(ed); });
}

void importMap(EditorState& ed) {
    Retry::run(*ed.pc, [&] { importOnce(ed); });
}
