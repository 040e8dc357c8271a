// The frame around a command that asks on row 25 (O, P, R, E, U, Q): a stroke still open ends,
// the frame-rate report is held off for the question and the work, so that no report lands in
// the question, and the screen is rebuilt afterwards; the map view, strip and previews return
// with the next frame.
#pragma once

#include "commands/FrameRate.h"
#include "display/Layout.h"
#include "pc/Console.h"
#include "pc/Screen.h"
#include "shell/EditorState.h"

// O and P keep the typed keys, so a held O repeats into the answer; R, E and U discard
// them, so that nothing typed earlier, the command key's repeat included, joins the answer.
enum class TypedKeys { kept, discarded };

template <class QuestionAndWork>
void inQuestionFrame(EditorState& ed, TypedKeys typedKeys, QuestionAndWork&& questionAndWork) {
    Machine& pc = *ed.pc;
    Journals::end(ed.journal);  // a question ends a stroke
    frameRateTimerOff(ed);
    if (typedKeys == TypedKeys::discarded) flushKeyboard(pc);
    clearStatusLine(pc);
    Console::setCursor(pc, 25, 1);
    questionAndWork();
    Screen::clear(pc);
    drawViewFrames(*ed.pc, ed.view);
    frameRateTimerOn(ed);
}
