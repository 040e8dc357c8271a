// The editor program: start-up dialogue, then the frame loop until the user quits.
#pragma once

#include <cstdint>

#include "map/Journal.h"

struct Machine;
struct EditorState;

// What the front-end sets for the editor (its command line); it stays the front-end's and
// may change while the editor runs (the headless runner's undo-limit step). The editor takes
// a change at the next frame.
struct EditorSettings {
    uint64_t undoLimitBytes = defaultJournalLimitBytes;
};

// Runs the whole program on the machine with a fresh state `ed`, which the front-end keeps so
// that it can describe it (shell/StatusLine.h) while and after the program runs. Returns the
// exit status (0 when the editor ended itself, 1 when it ended on a failure). Failures before
// the first frame print their text on the console and on the host's error stream.
int runEditor(Machine& pc, EditorState& ed);

// The start-up dialogue and set-up; returns with everything the frame loop needs.
void startUp(EditorState& ed);
// Makes the recovery menu the runtime's failure handler (Retry); runEditor calls it once
// start-up is done, before the first frame.
void installRecoveryMenu(EditorState& ed);
// The frame loop; never returns (ProgramEnd ends it).
[[noreturn]] void frameLoop(EditorState& ed);
// One frame of the loop.
void runFrame(EditorState& ed);
