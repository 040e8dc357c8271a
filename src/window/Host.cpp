// When the window front-end does its work. The editor calls back at fixed points: at every
// checkpoint (many times a frame), at the start of each frame, before a screen clear and
// when it waits for a typed key. The front-end reads the clock there, handles the desktop's
// events every few milliseconds, raises the once-per-second tick and presents the screen at
// about the display's rate, so the uncapped frame loop runs on and the window never stops
// answering.
#include <algorithm>

#include "desktop/Desktop.h"
#include "pc/Failure.h"
#include "pc/Timer.h"
#include "window/FrontEnd.h"

namespace {

constexpr uint64_t eventInterval_ms = 5;     // well inside the 50 ms a window may take to answer
constexpr uint64_t presentInterval_ms = 16;  // about 60 pictures a second
constexpr uint64_t tickInterval_ms = 1000;
constexpr uint64_t frameGap_ms = 100;        // no frame for this long: a checkpoint presents
constexpr uint64_t longestWait_ms = 50;
// Checkpoints come many times a frame; the clock is read at every eighth.
constexpr int pollsPerClockRead = 8;

FrontEnd& frontEndOf(Machine& pc) { return *static_cast<FrontEnd*>(pc.host.context); }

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

bool presentDue(const FrontEnd& fe, const Machine& pc, uint64_t now_ms) {
    return now_ms - fe.picture.lastPresent_ms >= presentInterval_ms && Pictures::outdated(fe.picture, pc);
}

void service(FrontEnd& fe, Machine& pc, uint64_t now_ms, bool mayPresent) {
    if (now_ms - fe.lastEvents_ms >= eventInterval_ms) handlePending(fe, pc, now_ms);
    raiseTicks(fe, pc, now_ms);
    if (mayPresent && presentDue(fe, pc, now_ms)) Pictures::present(fe.picture, pc);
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

void frameBegin(Machine& pc) {
    FrontEnd& fe = frontEndOf(pc);
    const uint64_t now = SDL_GetTicks64();
    fe.frameLoopRunning = true;
    fe.lastFrame_ms = now;
    service(fe, pc, now, true);
    // A close asks the editor's own question, in this frame.
    if (fe.closeRequested) {
        fe.closeRequested = false;
        requestClose(pc);
    }
}

void waitInput(Machine& pc) {
    FrontEnd& fe = frontEndOf(pc);
    while (pc.keyBuffer.count == 0) {
        uint64_t now = SDL_GetTicks64();
        raiseTicks(fe, pc, now);
        if (presentDue(fe, pc, now)) Pictures::present(fe.picture, pc);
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

void showUntilDismissed(FrontEnd& fe, Machine& pc) {
    if (fe.mouseCaptured) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
    SDL_SetWindowTitle(fe.picture.window, "tilemap13 - ended: press a key or close the window");
    fe.picture.damaged = true;
    for (;;) {
        if (Pictures::outdated(fe.picture, pc)) Pictures::present(fe.picture, pc);
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, static_cast<int>(longestWait_ms))) continue;
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && !event.key.repeat)) return;
        if (event.type == SDL_WINDOWEVENT) fe.picture.damaged = true;
    }
}

}  // namespace FrontEnds
