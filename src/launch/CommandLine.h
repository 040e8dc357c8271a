// The manners the programs share on their command lines: `--help` and `--version` print on
// standard output and end with status 0 (with or without a display), and a usage error is
// one line on standard error and status 2.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>

namespace CommandLine {
// The package's version, as `--version` prints it after the program's name.
const char* version();

// Gives app its `--help` and `--version` flags. Called once, after the
// app is made and before it is parsed.
void setUp(CLI::App& app);

// Gives app `--undo-mib N` (0..1048576), the bound of the undo journal in MiB, stored into
// undoLimitBytes in bytes; 0 turns undo off.
void addUndoLimit(CLI::App& app, uint64_t& undoLimitBytes);

// Parses the command line into app's options. Returns -1 when the program goes on, or else
// the status to end with at once: 0 after the help or the version was printed, 2 after a
// usage error was reported.
int parse(CLI::App& app, int argc, char** argv);
}  // namespace CommandLine
