#include "commands/Recovery.h"

#include "commands/FrameRate.h"
#include "commands/SaveLoad.h"
#include "display/Layout.h"
#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "shell/EditorState.h"

namespace {

// Rows 20 to 24 are not blanked: the menu is printed over whatever the screen shows, and
// stays there until the screen is next cleared.
void showMenu(Machine& pc, int16_t failureCode) {
    clearStatusLine(pc);
    Console::setCursor(pc, 20, 1);
    Console::print(pc, "Error :");
    Console::nextZone(pc);
    Console::printNumber(pc, failureCode);  // code 53: the digits at columns 16 and 17
    Console::setCursor(pc, 21, 1);
    Console::print(pc, "Make selection:");
    Console::setCursor(pc, 22, 1);
    Console::print(pc, "1. Save Current");
    Console::setCursor(pc, 23, 1);
    Console::print(pc, "2. Resume (May not work)");
    Console::setCursor(pc, 24, 1);
    Console::print(pc, "3. Exit Current");
    Console::setCursor(pc, 25, 1);
    Console::print(pc, ":");
}

// "1": the export asks its own questions and switches the frame-rate report on when it
// ends; the step that failed may have had it off (a question frame), so its state is put
// back.
void saveCurrent(EditorState& ed) {
    const bool timerWasOn = ed.pc->timer.enabled;
    flushKeyboard(*ed.pc);
    exportMap(ed);
    if (timerWasOn)
        frameRateTimerOn(ed);
    else
        frameRateTimerOff(ed);
}


// The status line names the failure while the menu is open.
struct FailureShown {
    StatusFacts& status;
    FailureShown(StatusFacts& facts, int16_t code, const std::string& file) : status(facts) {
        status.failureShown = code;
        status.failureFile = file;
    }
    ~FailureShown() {
        status.failureShown = 0;
        status.failureFile.clear();
    }
    FailureShown(const FailureShown&) = delete;
    FailureShown& operator=(const FailureShown&) = delete;
};

}  // namespace

void recoveryMenu(EditorState& ed, int16_t failureCode) {
    Machine& pc = *ed.pc;
    const FailureShown shown(ed.status, failureCode, pc.fileInUse);
    // A failure while the menu is open, its own save included, is not offered to the menu
    // again: it ends the program.
    try {
        for (;;) {
            showMenu(pc, failureCode);
            // One character, not shown and without Enter; a key typed earlier is taken at
            // once. An extended key gives two characters, each of which shows the menu again.
            switch (Keyboard::readChar(pc)) {
            case '1': saveCurrent(ed); break;
            case '2': return;  // the failed step runs again
            case '3': throw ProgramEnd{0};
            default: break;
            }
        }
    } catch (const RuntimeFailure& failure) {
        throw FatalFailure{failure.code};
    }
}
