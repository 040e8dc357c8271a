// The headless runner's side of the machine: the Host callbacks that take the script's
// steps in order as the editor calls on the machine.
//
// Every callback is a point where steps are taken, under these holds:
// - a typing step (type, line, enter) waits until the editor waits for typed input with an
//   empty buffer; its keys then go into the buffer as it has room, and later steps wait
//   until all of them are in;
// - frames N holds later steps until N more frames have begun, or until the editor waits
//   for typed input with an empty buffer (no frame can begin then);
// - wait-input holds them until the editor next waits for typed input;
// - wait-clear holds them until the editor is about to clear the whole screen.
// Once the script is used up, the run ends at the next wait for typed input with an empty
// buffer or the next frame begin, by throwing ProgramEnd{0}. A wait for typed input while a
// wait-clear holds can never go on: the run ends with status 2. So does a wait-input or
// wait-clear that holds through framesWaitingLimit frames: the frame loop runs on by itself
// and nothing in the script can make it ask or clear.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "headless/Script.h"
#include "pc/Machine.h"
#include "shell/Editor.h"

struct EditorState;

struct ScriptRun {
    std::vector<Step> steps;
    const EditorState* editor = nullptr;  // the editor's state, which status steps describe
    size_t next = 0;                    // the first step not yet taken
    std::deque<TypedKey> pendingKeys;   // keys of the last typing step not yet in the buffer
    int64_t framesHeld = 0;             // frames still to begin before later steps are taken
    bool waitInputHeld = false;
    int waitInputLine = 0;              // line of the wait-input that holds
    int waitClearLine = 0;              // line of the wait-clear that holds; 0 when none does
    int64_t framesWaiting = 0;          // frames begun while a wait-input or wait-clear holds
    bool ended = false;                 // the runner, not the editor, ended the run
    int status = 0;                     // the runner's exit status when it ended the run
    std::string message;                // why a run ended with status 2, for standard error
    uint64_t freeMemoryBytes = 0;       // what the editor's memory test sees; set by memory steps
    EditorSettings settings;            // the editor's, changed by undo-limit steps
};

namespace Runner {
constexpr int64_t framesWaitingLimit = 100000;

// The callbacks for resetMachine, with the run as their context.
Host host(ScriptRun& run);

// Called once runEditor has returned its status: when the program ended by itself, takes
// the text, screenshot and status steps left in the script on the final screen. Returns the exit
// status of the runner; `message` is set when it is 2.
int finish(ScriptRun& run, Machine& pc, int editorStatus);

// True when every step has been taken and no hold or typed key is left.
bool usedUp(const ScriptRun& run);
}  // namespace Runner
