// Steps that the recovery menu can retry. A step is a single work-file cell transfer, a
// single action of the main loop, or the export or import as a whole. When a run-time
// failure stops a step, the recovery menu opens; its "2" runs the step again from its
// beginning. Before the first frame, and while the menu itself is open, a failure is not
// taken by the menu: it ends the program after its text is printed.
#pragma once

#include "pc/Failure.h"
#include "shell/EditorState.h"

void recoveryMenu(EditorState& ed, int16_t failureCode);

template <class Step>
void runStep(EditorState& ed, Step&& step) {
    for (;;) {
        try {
            step();
            return;
        } catch (const RuntimeFailure& failure) {
            if (ed.recoveryActive) throw FatalFailure{failure.code};
            if (!ed.recoveryReady) throw;
            recoveryMenu(ed, failure.code);
        }
    }
}
