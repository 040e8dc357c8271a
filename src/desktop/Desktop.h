// What the two front-ends take from the desktop system for the emulated PC's host: the
// memory free for arrays, the error stream and the process's signal dispositions. The core
// reaches none of these itself; it asks through the Host.
#pragma once

#include <cstdint>

struct Machine;

namespace Desktop {
// Once at program start, before the editor runs: a write past the file-size limit
// (ulimit -f) must fail as a full disk does, not end the process with SIGXFSZ.
void prepareProcess();
// Once the machine exists: SIGINT, SIGTERM and SIGHUP end the program as they would, but
// first remove the temporary files the machine lists (a save cut short would otherwise
// leave a hidden file of its size beside its target, which nothing removes).
void removeTemporariesOnSignal(Machine& pc);
// The memory available to the program, in bytes: MemAvailable of /proc/meminfo, or 640 KiB
// when the system gives no figure.
uint64_t availableMemoryBytes();
// One line on standard error, for whoever started the program.
void writeErrorLine(const char* text);
}  // namespace Desktop
