// When the window front-end does its work. The editor calls back at fixed points: at every
// checkpoint (many times a frame), at the start of each frame, before a screen clear and
// when it waits for a typed key. The front-end reads the clock there, handles the desktop's
// events every few milliseconds, raises the once-per-second tick and presents the screen.
//
// Frames begin at most options.framesPerSecond times a second: the start of a frame waits
// for its time, asleep in the desktop's event queue, so that an editor nobody touches costs
// little. Only frame starts wait: questions, saves, loads and whole-map commands run on at
// full speed.
#include <algorithm>
#include <cmath>

#include "desktop/Desktop.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Mouse.h"
#include "pc/ScanCodes.h"
#include "pc/Timer.h"
#include "shell/StatusLine.h"
#include "window/FrontEnd.h"
#include "window/Screenshot.h"

namespace {

constexpr uint64_t eventInterval_ms = 5;     // well inside the 50 ms a window may take to answer
constexpr uint64_t presentInterval_ms = 16;  // about 60 pictures a second without a pace
constexpr uint64_t tickInterval_ms = 1000;
constexpr uint64_t frameGap_ms = 100;        // no frame for this long: a checkpoint presents
constexpr uint64_t longestWait_ms = 50;
constexpr uint64_t noteLife_ms = 5000;       // a note of the front-end stays in the bar this long
// Checkpoints come many times a frame; the clock is read at every eighth.
constexpr int pollsPerClockRead = 8;

FrontEnd& frontEndOf(Machine& pc) { return *static_cast<FrontEnd*>(pc.host.context); }

double preciseNow_ms() {
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

void handlePending(FrontEnd& fe, Machine& pc, uint64_t now_ms) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) FrontEnds::handle(fe, pc, event);
    fe.lastEvents_ms = now_ms;
}

void raiseTicks(FrontEnd& fe, Machine& pc, uint64_t now_ms) {
    if (now_ms < fe.nextTick_ms) return;
    Timer::raiseTick(pc);
    fe.nextTick_ms += tickInterval_ms;
    if (fe.nextTick_ms <= now_ms) fe.nextTick_ms = now_ms + tickInterval_ms;  // no burst after a long step
}

// With a pace the picture follows every frame up to the pace; without one, about 60 a second.
uint64_t presentGap_ms(const FrontEnd& fe) {
    const int fps = fe.options.framesPerSecond;
    if (fps <= 0) return presentInterval_ms;
    return std::min<uint64_t>(presentInterval_ms, static_cast<uint64_t>(1000 / fps));
}

// The bar: the front-end's note while it lasts, first so that a long line never hides it,
// then the editor's status line; before the first frame where to find help.
void updateBar(FrontEnd& fe, uint64_t now_ms) {
    if (fe.noteUntil_ms != 0 && now_ms >= fe.noteUntil_ms) {
        fe.note.clear();
        fe.noteUntil_ms = 0;
    }
    const std::string status = fe.editor != nullptr ? StatusLine::describe(*fe.editor) : std::string();
    std::string text = fe.note;
    if (!status.empty()) text += (text.empty() ? "" : " | ") + status;
    fe.overlay.barText = text.empty() ? "F1 help" : text;
}

bool presentDue(FrontEnd& fe, const Machine& pc, uint64_t now_ms) {
    if (now_ms - fe.picture.lastPresent_ms < presentGap_ms(fe)) return false;
    updateBar(fe, now_ms);
    return Pictures::outdated(fe.picture, pc) || fe.overlay.barText != fe.overlay.barTexturesText;
}

void takeScreenshot(FrontEnd& fe, const Machine& pc, uint64_t now_ms) {
    fe.screenshotWanted = false;
    std::string error;
    const std::string name = Screenshots::write(pc, error);
    fe.note = name.empty() ? "no screenshot: " + error : "screenshot " + name;
    fe.noteUntil_ms = now_ms + noteLife_ms;
}

// mayPresent: the screen holds a whole frame, or no frames run.
void service(FrontEnd& fe, Machine& pc, uint64_t now_ms, bool mayPresent) {
    if (now_ms - fe.lastEvents_ms >= eventInterval_ms) handlePending(fe, pc, now_ms);
    raiseTicks(fe, pc, now_ms);
    if (mayPresent && fe.screenshotWanted) takeScreenshot(fe, pc, now_ms);
    if (mayPresent && presentDue(fe, pc, now_ms)) FrontEnds::show(fe, pc);
}

// Inside the frame loop the screen is presented when a frame begins, the moment it holds a
// whole frame; checkpoints present only while no frames come (prompts, whole-map operations,
// saves), so that no half-drawn frame is shown.
bool checkpointMayPresent(const FrontEnd& fe, uint64_t now_ms) {
    return !fe.frameLoopRunning || now_ms - fe.lastFrame_ms >= frameGap_ms;
}

void poll(Machine& pc) {
    FrontEnd& fe = frontEndOf(pc);
    if (++fe.pollsSinceClock < pollsPerClockRead) return;
    fe.pollsSinceClock = 0;
    const uint64_t now = SDL_GetTicks64();
    service(fe, pc, now, checkpointMayPresent(fe, now));
}

void beforeClear(Machine& pc) {
    FrontEnd& fe = frontEndOf(pc);
    const uint64_t now = SDL_GetTicks64();
    service(fe, pc, now, checkpointMayPresent(fe, now));
}

// Sleeps in the event queue until the next frame's time, handling events and ticks as they
// come. A frame that starts late moves the schedule on, so that no burst of frames follows
// a long step; one just a little late keeps it, so that waits rounded to whole milliseconds
// still give the pace on average.
void waitForFrameTime(FrontEnd& fe, Machine& pc) {
    const int fps = fe.options.framesPerSecond;
    if (fps <= 0) return;
    const double interval_ms = 1000.0 / fps;
    double now = preciseNow_ms();
    if (now - fe.nextFrame_ms > interval_ms) fe.nextFrame_ms = now;
    while (now < fe.nextFrame_ms) {
        const int wait_ms = static_cast<int>(std::ceil(fe.nextFrame_ms - now));
        const uint64_t ticks = SDL_GetTicks64();
        const int untilTick_ms = static_cast<int>(fe.nextTick_ms > ticks ? fe.nextTick_ms - ticks : 0);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, std::max(1, std::min(wait_ms, untilTick_ms + 1)))) {
            FrontEnds::handle(fe, pc, event);
            handlePending(fe, pc, SDL_GetTicks64());
        }
        raiseTicks(fe, pc, SDL_GetTicks64());
        now = preciseNow_ms();
    }
    fe.nextFrame_ms += interval_ms;
}

void frameBegin(Machine& pc) {
    FrontEnd& fe = frontEndOf(pc);
    uint64_t now = SDL_GetTicks64();
    fe.frameLoopRunning = true;
    fe.questionSinceFrame = false;
    // The screen holds the whole last frame: show it before waiting for the next.
    service(fe, pc, now, true);
    waitForFrameTime(fe, pc);
    now = SDL_GetTicks64();
    fe.lastFrame_ms = now;
    FrontEnds::moveKeyPulse(fe, pc);
    int x = 0, y = 0;
    if (!fe.options.captureMouse && FrontEnds::pointerPosition(fe, pc, x, y)) Mouse::moveTo(pc, x, y);
    // A close asks the editor's own question, in this frame.
    if (fe.closeRequested) {
        fe.closeRequested = false;
        requestClose(pc);
    }
}

void typeReplayed(FrontEnd& fe, Machine& pc) {
    const TypedKey key = fe.replay[fe.replayed++];
    Keyboard::typeKey(pc, key);
    fe.startUpKeys.push_back(key);
}

void waitInput(Machine& pc) {
    FrontEnd& fe = frontEndOf(pc);
    if (!fe.questionSinceFrame) {
        // Presses waiting for a frame are no answer to the question.
        fe.questionSinceFrame = true;
        FrontEnds::dropWaitingPress(fe, pc);
        // A question that comes while the help card shows (a close of the window, a failure
        // of a frame) must be seen, and its first key is an answer, not the card's close.
        if (fe.frameLoopRunning && fe.overlay.helpShown) {
            fe.overlay.helpShown = false;
            fe.picture.damaged = true;
        }
    }
    while (pc.keyBuffer.count == 0) {
        // The answers of the last run are typed one key at a time, as the editor asks for them.
        if (fe.replayed < fe.replay.size()) {
            typeReplayed(fe, pc);
            break;
        }
        uint64_t now = SDL_GetTicks64();
        raiseTicks(fe, pc, now);
        if (fe.screenshotWanted) takeScreenshot(fe, pc, now);
        if (presentDue(fe, pc, now)) FrontEnds::show(fe, pc);
        uint64_t wait_ms = std::min(longestWait_ms, fe.nextTick_ms > now ? fe.nextTick_ms - now : 1);
        if (Pictures::outdated(fe.picture, pc)) {
            const uint64_t sincePresent = now - fe.picture.lastPresent_ms;
            wait_ms = std::min(wait_ms, sincePresent < presentInterval_ms ? presentInterval_ms - sincePresent : 1);
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<uint64_t>(wait_ms, 1)))) {
            FrontEnds::handle(fe, pc, event);
            now = SDL_GetTicks64();
            handlePending(fe, pc, now);
        }
        // Before the first frame there is no map to lose: a close ends the program. Later a
        // close waits until the question on the screen is answered.
        if (fe.closeRequested && !fe.frameLoopRunning) throw ProgramEnd{0};
    }
}

uint64_t freeMemory(Machine& pc) { return frontEndOf(pc).freeMemoryBytes; }

void errorLine(Machine&, const char* text) { Desktop::writeErrorLine(text); }

}  // namespace

namespace FrontEnds {

Host host(FrontEnd& frontEnd) {
    Host host;
    host.context = &frontEnd;
    host.waitInput = waitInput;
    host.frameBegin = frameBegin;
    host.beforeClear = beforeClear;
    host.poll = poll;
    host.freeMemoryBytes = freeMemory;
    host.errorLine = errorLine;
    frontEnd.nextTick_ms = SDL_GetTicks64() + tickInterval_ms;
    return host;
}

void beginRun(FrontEnd& fe, std::vector<TypedKey> replay) {
    fe.frameLoopRunning = false;
    fe.questionSinceFrame = false;
    fe.portNext = fe.pulseOnPort = 0;
    for (FrontEnd::HeldRelease& held : fe.heldReleases) held = {};
    fe.portNextStays = fe.dropText = false;
    fe.startUpKeys.clear();
    fe.replay = std::move(replay);
    fe.replayed = 0;
    fe.closeRequested = false;
    fe.buttonsHeld = 0;
    fe.nextTick_ms = SDL_GetTicks64() + tickInterval_ms;
    fe.nextFrame_ms = preciseNow_ms();
    fe.note.clear();
    fe.picture.damaged = true;
}

void show(FrontEnd& fe, const Machine& pc) {
    SDL_Renderer* renderer = fe.picture.renderer;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    Pictures::draw(fe.picture, pc);
    int width = 0, height = 0;
    Pictures::drawableSize(fe.picture, width, height);
    const WindowRect bar = WindowLayout::bar(width, height, fe.picture.barShown);
    const WindowRect picture = WindowLayout::picture(width, height, fe.picture.barShown);
    Overlays::draw(fe.overlay, renderer, SDL_Rect{bar.x, bar.y, bar.w, bar.h},
                   SDL_Rect{picture.x, picture.y, picture.w, picture.h});
    SDL_RenderPresent(renderer);
    fe.picture.damaged = false;
    fe.picture.lastPresent_ms = SDL_GetTicks64();
}

bool showUntilDismissed(FrontEnd& fe, Machine& pc, bool mayRestart) {
    if (fe.mouseCaptured) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(fe.picture.window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
        fe.mouseCaptured = false;
    }
    fe.overlay.helpShown = false;
    fe.note = mayRestart ? "press a key to start again, Esc to quit" : "ended: press a key or close the window";
    fe.overlay.barText = fe.note;
    SDL_SetWindowTitle(fe.picture.window, ("tilemap13 - " + fe.note).c_str());
    fe.picture.damaged = true;
    for (;;) {
        if (Pictures::outdated(fe.picture, pc)) show(fe, pc);
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, static_cast<int>(longestWait_ms))) continue;
        if (event.type == SDL_QUIT) return false;
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            fe.picture.damaged = true;
        }
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            const SDL_Scancode code = event.key.keysym.scancode;
            if (!mayRestart || code == SDL_SCANCODE_ESCAPE) return false;
            // The key that starts again types nothing into the new run.
            if (code >= 0 && code < SDL_NUM_SCANCODES) fe.swallowedKeys[code] = true;
            SDL_PumpEvents();
            SDL_FlushEvent(SDL_TEXTINPUT);
            return true;
        }
    }
}

}  // namespace FrontEnds
