#include "commands/FrameRate.h"

#include "pc/Console.h"
#include "pc/Machine.h"
#include "pc/Timer.h"
#include "shell/EditorState.h"

namespace {
void onTick(void* context) { reportFrameRate(*static_cast<EditorState*>(context)); }
}  // namespace

void reportFrameRate(EditorState& ed) {
    // The row is not blanked first: a count with fewer digits leaves the older text's tail.
    Console::setCursor(*ed.pc, 25, 1);
    Console::print(*ed.pc, "FPS:");
    Console::printNumber(*ed.pc, static_cast<int64_t>(ed.frameCount));
    ed.status.framesPerSecond = static_cast<int32_t>(ed.frameCount);
    ed.frameCount = 0.0f;
}

void startFrameRateTimer(EditorState& ed) {
    Timer::setHandler(*ed.pc, onTick, &ed);
    Timer::enable(*ed.pc);
}

void frameRateTimerOff(EditorState& ed) { Timer::disable(*ed.pc); }

void frameRateTimerOn(EditorState& ed) { Timer::enable(*ed.pc); }
