#include "desktop/Desktop.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace Desktop {

void prepareProcess() {
    // Ignored, the signal's write fails with EFBIG, which the file services report as a
    // full disk (61); the default would end the program and take the map with it.
    std::signal(SIGXFSZ, SIG_IGN);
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
