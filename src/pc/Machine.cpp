/*
 * Resets the machine and forwards its requests to the host callbacks, each tested for null first.
 * Checkpoints also deliver timer ticks.
 */
#include "pc/Machine.h"

#include "pc/Screen.h"

void resetMachine(Machine& pc, const Host& host) {
    pc = Machine{};
    // The assignment above clears pc.host, so `host` must not refer to it.
    pc.host = host;
    Screen::setMode13h(pc);
}

void checkpointWork(Machine& pc) {
    if (pc.host.poll) pc.host.poll(pc);
    FrameTimer& timer = pc.timer;
    if (timer.pending && timer.enabled && !timer.inHandler && timer.handler) {
        // Cleared before the call, so a tick arriving during the handler waits for a later
        // checkpoint; inHandler stops nested delivery.
        timer.pending = false;
        timer.inHandler = true;
        try {
            timer.handler(timer.handlerContext);
        } catch (...) {
            timer.inHandler = false;
            throw;
        }
        timer.inHandler = false;
    }
}

void requestClose(Machine& pc) { pc.closeRequested = true; }

bool takeCloseRequest(Machine& pc) {
    const bool requested = pc.closeRequested;
    pc.closeRequested = false;
    return requested;
}

uint64_t freeMemoryBytes(Machine& pc) { return pc.host.freeMemoryBytes ? pc.host.freeMemoryBytes(pc) : 0; }

void reportError(Machine& pc, const char* text) {
    if (pc.host.errorLine) pc.host.errorLine(pc, text);
}
