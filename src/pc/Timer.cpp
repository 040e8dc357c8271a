/*
 * Keeps a waiting tick as a single flag, so ticks raised before delivery merge into one, and
 * disabling the timer also discards one still waiting.
 */
#include "pc/Timer.h"

#include "pc/Machine.h"

namespace Timer {

void setHandler(Machine& pc, void (*handler)(void*), void* context) {
    pc.timer.handler = handler;
    pc.timer.handlerContext = context;
}

void enable(Machine& pc) { pc.timer.enabled = true; }

void disable(Machine& pc) {
    pc.timer.enabled = false;
    pc.timer.pending = false;
}

bool isEnabled(const Machine& pc) { return pc.timer.enabled; }

void raiseTick(Machine& pc) {
    if (pc.timer.enabled) pc.timer.pending = true;
}

}  // namespace Timer
