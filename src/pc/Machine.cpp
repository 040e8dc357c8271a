#include "pc/Machine.h"

#include "pc/Screen.h"

#include <fstream>
#include <string>

void resetMachine(Machine& pc, const Host& host) {
    pc = Machine{};
    pc.host = host;
    Screen::setMode13h(pc);
}

void checkpointWork(Machine& pc) {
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

uint64_t measureFreeMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return 640u * 1024u;  // no figure: what a PC of the mode's time had
}
