// The window front-end: the Host callbacks that show the emulated screen in a window, feed
// it keys, mouse motion and the once-per-second tick from the desktop, and keep the window
// alive while the editor runs uncapped, waits for a key or works through a long operation.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "pc/Machine.h"
#include "window/Picture.h"

struct FrontEnd {
    Picture picture;

    // Clock, in SDL ticks (milliseconds).
    uint64_t lastEvents_ms = 0;
    uint64_t nextTick_ms = 0;
    uint64_t lastFrame_ms = 0;   // the last frame's start (mouse sample)
    int pollsSinceClock = 0;
    bool frameLoopRunning = false;  // the first frame has begun

    // Keyboard.
    bool swallowedKeys[SDL_NUM_SCANCODES] = {};  // keys of the front-end itself, down now
    uint8_t textScan = 0;        // scan byte for the text of the last key pressed

    // Mouse, in driver units; the fractions of a unit not yet moved.
    bool mouseCaptured = false;
    bool everFocused = false;
    double fractionX = 0.0, fractionY = 0.0;
    int buttonsHeld = 0;         // bit 0 left, bit 1 right, bit 2 middle
    int swallowedButtons = 0;    // the click that took the mouse back, until released

    uint64_t freeMemoryBytes = 0;  // measured once at program start

    // Closing the window.
    bool closeRequested = false;  // not yet passed on to the editor
};

namespace FrontEnds {
// The callbacks for a machine, with the front-end as their context.
Host host(FrontEnd& frontEnd);

// Handles one desktop event.
void handle(FrontEnd& frontEnd, Machine& pc, const SDL_Event& event);

// After the editor ended on a failure: shows its last screen, with the message on it, until a
// key or a close.
void showUntilDismissed(FrontEnd& frontEnd, Machine& pc);
}  // namespace FrontEnds
