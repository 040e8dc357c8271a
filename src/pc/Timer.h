// The once-per-second timer event. Ticks are raised by the front-end and delivered to the
// handler at the next checkpoint while the timer is enabled; while it is disabled they are
// dropped.
#pragma once

struct Machine;

namespace Timer {
// Editor side.
void setHandler(Machine& pc, void (*handler)(void*), void* context);
void enable(Machine& pc);
void disable(Machine& pc);
bool isEnabled(const Machine& pc);

// Front-end side: one second has passed.
void raiseTick(Machine& pc);
}  // namespace Timer
