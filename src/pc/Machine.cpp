#include "pc/Machine.h"

#include "pc/Screen.h"

void resetMachine(Machine& pc, const Host& host) {
    pc = Machine{};
    pc.host = host;
    Screen::setMode13h(pc);
}

void checkpoint(Machine& pc) {
    if (pc.host.poll) pc.host.poll(pc);
    FrameTimer& timer = pc.timer;
    if (timer.pending && timer.enabled && !timer.inHandler && timer.handler) {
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
