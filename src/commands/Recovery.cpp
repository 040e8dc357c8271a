#include "commands/Recovery.h"

#include <string>

#include "commands/FrameRate.h"
#include "commands/SaveLoad.h"
#include "display/Layout.h"
#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Timer.h"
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
// back, also after a save that failed.
void saveCurrent(EditorState& ed) {
    const bool timerWasOn = Timer::isEnabled(*ed.pc);
    auto restoreTimer = [&] {
        if (timerWasOn)
            frameRateTimerOn(ed);
        else
            frameRateTimerOff(ed);
    };
    flushKeyboard(*ed.pc);
    try {
        exportMap(ed);
    } catch (const RuntimeFailure&) {
        restoreTimer();
        throw;
    }
    restoreTimer();
}

// The status line names the failure the menu shows, with its file, while the menu is open.
class FailureShown {
public:
    explicit FailureShown(StatusFacts& status) : status_(status) {}
    ~FailureShown() { show(0, ""); }
    FailureShown(const FailureShown&) = delete;
    FailureShown& operator=(const FailureShown&) = delete;
    void show(int16_t code, const std::string& file) {
        status_.failureShown = code;
        status_.failureFile = file;
    }

private:
    StatusFacts& status_;
};

}  // namespace

void recoveryMenu(EditorState& ed, int16_t failureCode) {
    Machine& pc = *ed.pc;
    FailureShown shown(ed.status);
    const std::string failedFile = pc.fileInUse;
    std::string shownFile = failedFile;
    // The runtime does not offer a failure while the menu is open to the menu again. A save
    // that fails (a full disk, a folder that does not exist) shows the menu again with its
    // own code, so that another name or "3" can still be chosen and the map is not lost; a
    // save that works shows the failed step's code again. Any other failure inside the
    // menu ends the program.
    int16_t shownCode = failureCode;  // the failed step's, or that of a save that failed
    try {
        for (;;) {
            shown.show(shownCode, shownFile);
            showMenu(pc, shownCode);
            // One character, not shown and without Enter; a key typed earlier is taken at
            // once. An extended key gives two characters, each of which shows the menu again.
            switch (Keyboard::readChar(pc)) {
            case '1':
                shownCode = failureCode;
                shownFile = failedFile;
                try {
                    saveCurrent(ed);
                } catch (const RuntimeFailure& failure) {
                    shownCode = failure.code;
                    shownFile = pc.fileInUse;
                }
                break;
            case '2': return;  // the failed step runs again
            case '3': throw ProgramEnd{0};
            default: break;
            }
        }
    } catch (const RuntimeFailure& failure) {
        throw FatalFailure{failure.code};
    }
}
