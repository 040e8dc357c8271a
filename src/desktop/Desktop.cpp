#include "desktop/Desktop.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "pc/Machine.h"

namespace {

// The list a signal handler reads: a handler gets nothing but the signal's number.
TemporaryFiles* listOnSignal = nullptr;

extern "C" void removeTemporariesAndEnd(int signal) {
    if (TemporaryFiles* list = listOnSignal) {
        for (int slot = 0; slot < TemporaryFiles::slots; ++slot)
            if (list->used[slot]) ::unlink(list->names[slot]);
    }
    // The handler was reset to the default as it was entered: the signal now ends the
    // program as it would have without it.
    ::raise(signal);
}

}  // namespace

namespace Desktop {

void prepareProcess() {
    // Ignored, the signal's write fails with EFBIG, which the file services report as a
    // full disk (61); the default would end the program and take the map with it.
    std::signal(SIGXFSZ, SIG_IGN);
}

void removeTemporariesOnSignal(Machine& pc) {
    listOnSignal = &pc.temporaries;
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the program started (nohup, a shell's background job) stays
        // ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

uint64_t availableMemoryBytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return 640u * 1024u;  // no figure: what a PC of the mode's time had
}

void writeErrorLine(const char* text) { std::fprintf(stderr, "%s\n", text); }

}  // namespace Desktop
