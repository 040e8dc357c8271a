/*
 * Plays a script against the running editor from within the machine's callbacks; there is no loop
 * that drives the script from outside. Each stepping callback first releases the holds that its
 * moment ends, then takeSteps carries out steps until one holds or a typing step has to wait. All
 * progress lives in the ScriptRun that the host context points to. When the run must stop, endRun
 * records the outcome there and throws, and finish later uses that record to tell such an end from
 * the editor ending by itself.
 */
#include "headless/Runner.h"

#include "desktop/Desktop.h"
#include "headless/ScreenFiles.h"
#include "shell/StatusLine.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Mouse.h"
#include "pc/Timer.h"

namespace {

// takeSteps singles out waitInput alone; the other three points let the same steps through.
enum class Point { checkpoint, waitInput, frameBegin, beforeClear };

// The context is the address that Runner::host stored, so the ScriptRun must stay in place for as
// long as the machine can call back.
ScriptRun& runOf(Machine& pc) { return *static_cast<ScriptRun*>(pc.host.context); }

// The outcome is stored before the throw because finish reads it from the run, not from the
// exception.
[[noreturn]] void endRun(ScriptRun& run, int status, std::string message = {}) {
    run.ended = true;
    run.status = status;
    run.message = std::move(message);
    throw ProgramEnd{status};
}

std::string lineText(int line) { return "line " + std::to_string(line) + ": "; }

bool writesOutput(StepKind kind) {
    return kind == StepKind::text || kind == StepKind::screenshot || kind == StepKind::status;
}

// Writes the file of a text, screenshot or status step; false when it cannot be written.
bool writeOutput(const ScriptRun& run, const Step& step, const Machine& pc, std::string& message) {
    bool written = false;
    switch (step.kind) {
    case StepKind::text: written = ScreenFiles::writeText(pc, step.file); break;
    case StepKind::status:
        // Without an editor the file holds just an empty line.
        written = ScreenFiles::writeBytes(step.file, (run.editor ? StatusLine::describe(*run.editor) : "") + "\n");
        break;
    default: written = step.png ? ScreenFiles::writePng(pc, step.file) : ScreenFiles::writePpm(pc, step.file); break;
    }
    if (!written) message = lineText(step.line) + "cannot write \"" + step.file + "\"";
    return written;
}

// Moves keys of the typing step into the buffer while it has room.
void feedPendingKeys(ScriptRun& run, Machine& pc) {
    // Keys that find no room stay queued, and a queue that is not empty counts as a hold.
    // takeSteps calls this first at every point, so a long text goes in piece by piece as the
    // editor reads keys.
    while (!run.pendingKeys.empty() && pc.keyBuffer.count < keyBufferSize) {
        Keyboard::typeKey(pc, run.pendingKeys.front());
        run.pendingKeys.pop_front();
    }
}

void takeStep(ScriptRun& run, Machine& pc, const Step& step) {
    switch (step.kind) {
    case StepKind::type:
        // Replacing the queue loses nothing: a step is taken only when no keys are pending.
        run.pendingKeys.assign(step.keys.begin(), step.keys.end());
        feedPendingKeys(run, pc);
        break;
    case StepKind::press:
        // Unlike a typing step, a press does not wait for an empty buffer; its scan code and its
        // key go in at once.
        Keyboard::receiveScanCode(pc, step.makeCode);
        for (TypedKey key : step.keys) Keyboard::typeKey(pc, key);
        break;
    case StepKind::release:
        // Scan code set 1 marks a release by adding 128: make code 30 is released by 158.
        Keyboard::receiveScanCode(pc, static_cast<uint8_t>(step.makeCode + 128));
        break;
    case StepKind::frames: run.framesHeld = step.count; break;
    case StepKind::mouse: Mouse::moveTo(pc, step.x, step.y); break;
    case StepKind::buttons: Mouse::setButtons(pc, step.buttons); break;
    case StepKind::waitInput:
        run.waitInputHeld = true;
        run.waitInputLine = step.line;
        break;
    case StepKind::waitClear: run.waitClearLine = step.line; break;
    case StepKind::tick: Timer::raiseTick(pc); break;
    case StepKind::memory: run.freeMemoryBytes = step.bytes; break;
    case StepKind::undoLimit: run.settings.undoLimitBytes = step.bytes; break;
    case StepKind::fail:
        // There is one slot for each kind of failure, so a later fail step replaces an earlier one
        // of the same kind.
        pc.injected[static_cast<int>(step.failKind)] = {static_cast<int>(step.count), step.failCode,
                                                        static_cast<int>(step.passing)};
        break;
    case StepKind::screenshot:
    case StepKind::text:
    case StepKind::status: {
        std::string message;
        if (!writeOutput(run, step, pc, message)) endRun(run, 2, message);
        break;
    }
    }
}

// waitClearLine serves as flag and line number in one, which works because script lines count from
// 1.
bool held(const ScriptRun& run) {
    return !run.pendingKeys.empty() || run.framesHeld > 0 || run.waitInputHeld || run.waitClearLine != 0;
}

// Takes the steps that may be taken at this point, in order, until one is held.
void takeSteps(ScriptRun& run, Machine& pc, Point point) {
    feedPendingKeys(run, pc);
    while (run.next < run.steps.size() && !held(run)) {
        const Step& step = run.steps[run.next];
        // The typing step is left untaken, with `next` still on it, and is tried again at the
        // following callbacks.
        if (step.kind == StepKind::type && !(point == Point::waitInput && pc.keyBuffer.count == 0)) break;
        ++run.next;
        takeStep(run, pc, step);
    }
}

void onPoll(Machine& pc) { takeSteps(runOf(pc), pc, Point::checkpoint); }

// A run of cells passes one checkpoint: the steps that could be taken were taken there, and
// nothing the run does releases a held one.
void onCellsPassed(Machine&, uint64_t) {}

void onWaitInput(Machine& pc) {
    ScriptRun& run = runOf(pc);
    // Each pass is one more moment of the same wait: the holds that a wait for input ends
    // are released, and the steps behind them are taken, until a key is in the buffer.
    for (;;) {
        run.framesHeld = 0;
        run.waitInputHeld = false;
        // A pass can end on a new hold, which the next pass releases. With two wait-input steps
        // and a typing step, the first two passes each take a wait and the third puts the keys in.
        takeSteps(run, pc, Point::waitInput);
        // This test comes before the end of the script is checked, so the last keys typed still
        // reach the editor.
        if (pc.keyBuffer.count > 0) return;
        if (Runner::usedUp(run)) endRun(run, 0);
        if (run.waitClearLine != 0)
            endRun(run, 2, lineText(run.waitClearLine) +
                               "wait-clear still holds, but the editor waits for typed input");
    }
}

void onFrameBegin(Machine& pc) {
    ScriptRun& run = runOf(pc);
    if (Runner::usedUp(run)) endRun(run, 0);
    // With "frames 2" taken at one frame begin, the next begin leaves 1 and the one after leaves
    // 0, so later steps are taken at that second begin.
    if (run.framesHeld > 0) --run.framesHeld;
    if (!run.waitInputHeld && run.waitClearLine == 0) {
        // A frame that begins with neither wait holding starts the count again.
        run.framesWaiting = 0;
    } else if (++run.framesWaiting > Runner::framesWaitingLimit) {
        // Only one of the two waits can hold at a time, since no step is taken past a hold.
        const bool input = run.waitInputHeld;
        endRun(run, 2, lineText(input ? run.waitInputLine : run.waitClearLine) +
                           (input ? "wait-input" : "wait-clear") + " still holds after " +
                           std::to_string(Runner::framesWaitingLimit) + " frames: the editor never " +
                           (input ? "waited for typed input" : "cleared the screen"));
    }
    takeSteps(run, pc, Point::frameBegin);
}

void onBeforeClear(Machine& pc) {
    ScriptRun& run = runOf(pc);
    // The hold goes before the steps are taken, so a screenshot placed right after wait-clear
    // shows the screen as it was before the clear.
    run.waitClearLine = 0;
    takeSteps(run, pc, Point::beforeClear);
}

uint64_t onFreeMemory(Machine& pc) { return runOf(pc).freeMemoryBytes; }

void onErrorLine(Machine&, const char* text) { Desktop::writeErrorLine(text); }

}  // namespace

namespace Runner {

Host host(ScriptRun& run) {
    Host host;
    host.context = &run;
    host.waitInput = onWaitInput;
    host.frameBegin = onFrameBegin;
    host.beforeClear = onBeforeClear;
    host.poll = onPoll;
    host.cellsPassed = onCellsPassed;
    host.freeMemoryBytes = onFreeMemory;
    host.errorLine = onErrorLine;
    return host;
}

bool usedUp(const ScriptRun& run) { return run.next == run.steps.size() && !held(run); }

int finish(ScriptRun& run, Machine& pc, int editorStatus) {
    if (run.ended) return run.status;
    for (; run.next < run.steps.size(); ++run.next) {
        const Step& step = run.steps[run.next];
        // Holds no longer matter here, and steps that would act on the editor are passed over.
        if (!writesOutput(step.kind)) continue;
        if (!writeOutput(run, step, pc, run.message)) {
            // The failed step is counted as taken; writeOutput has already set the message.
            ++run.next;
            return 2;
        }
    }
    return editorStatus;
}

}  // namespace Runner
