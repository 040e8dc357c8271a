// A headless script: one step per line, parsed whole before anything runs.
//
// Blank lines and lines whose first non-blank character is '#' are skipped; words are
// separated by blanks (spaces or tabs); the TEXT of `type` and `line` runs verbatim from
// after the blank that ends the step's name to the end of the line. A CR before the line
// end is dropped, so scripts written with CR LF read the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Machine.h"

enum class StepKind {
    type,        // type, enter, line: keys that wait until the editor waits for typed input
    press,       // the port shows makeCode; `keys` holds the key it types, if any
    release,     // the port shows makeCode + 128
    frames,      // later steps wait until `count` more frames have begun
    mouse,       // the mouse moves to (x, y)
    buttons,     // the buttons held become `buttons`
    waitInput,
    waitClear,
    tick,
    memory,      // the free memory for arrays becomes `bytes`
    fail,        // after `passing` more, the next `count` operations of `failKind` fail with `failCode`
    screenshot,  // the screen as PNG or P6 PPM into `file`
    text,        // the text rows into `file`
    status,      // the editor's status line into `file`
    undoLimit,   // the undo journal's bound becomes `bytes`
};

struct Step {
    StepKind kind = StepKind::tick;
    int line = 0;                   // line of the script, from 1
    std::vector<TypedKey> keys;     // type, press
    uint8_t makeCode = 0;           // press, release
    int64_t count = 0;              // frames, fail
    int x = 0, y = 0;               // mouse
    int buttons = 0;                // buttons
    uint64_t bytes = 0;             // memory, undoLimit
    FailKind failKind = FailKind::open;
    int16_t failCode = 0;
    int64_t passing = 0;            // fail: operations that succeed before the failures
    std::string file;               // screenshot, text, status
    bool png = false;               // screenshot: PNG rather than PPM
};

struct ScriptError {
    int line = 0;
    std::string reason;
};

namespace Script {
// Parses a whole script. `hold KEY N` becomes press, frames, release on the same line.
// False at the first line that cannot be taken, with its number and the reason.
bool parse(std::string_view script, std::vector<Step>& steps, ScriptError& error);
}  // namespace Script
