// The window front-end: the Host callbacks that show the emulated screen in a window, feed
// it keys, the mouse and the once-per-second tick from the desktop, keep the frame loop to
// its pace, and keep the window alive while the editor waits for a key or works through a
// long operation.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/Machine.h"
#include "window/Overlay.h"
#include "window/Picture.h"

struct FrontEndOptions {
    int framesPerSecond = 70;      // the most frames begun in a second; 0: no pace
    bool captureMouse = false;     // relative motion of a captured mouse, not the pointer's place
};

struct EditorState;

struct FrontEnd {
    FrontEndOptions options;
    const EditorState* editor = nullptr;  // the state of the editor running, for the status bar
    Picture picture;
    Overlay overlay;
    std::string note;              // the front-end's own message in the status bar
    uint64_t noteUntil_ms = 0;     // when the note goes; 0: it stays
    bool screenshotWanted = false;  // F12 was pressed: taken when the screen holds a whole frame

    // Clock, in SDL ticks (milliseconds).
    uint64_t lastEvents_ms = 0;
    uint64_t nextTick_ms = 0;
    uint64_t lastFrame_ms = 0;     // the last frame's start
    double nextFrame_ms = 0.0;     // when the next frame may begin, on the performance counter
    int pollsSinceClock = 0;
    bool frameLoopRunning = false;  // the first frame has begun
    bool questionSinceFrame = false;  // the editor waited for a typed key since the last frame began

    // Keyboard.
    bool swallowedKeys[SDL_NUM_SCANCODES] = {};  // keys of the front-end itself, down now
    uint8_t textScan = 0;          // scan byte for the text of the last key pressed
    // While frames run, a press reaches the port at the next frame's start and stays there
    // for that one frame: portNext waits for the frame (0: nothing), pulseOnPort is the make
    // code shown since the last frame began, whose break code the next frame shows.
    uint8_t portNext = 0;
    bool portNextStays = false;    // a Shift, Ctrl or Alt code, or a late break: no pulse
    uint8_t pulseOnPort = 0;
    // Shift, Ctrl and Alt let go while a press waited for its frame: the keyboard flags keep
    // them until that frame has shown the press, so that a quick Ctrl+Z, whose four events
    // can all arrive between two frames, is still seen with Ctrl held.
    struct HeldRelease {
        uint8_t breakCode = 0;     // 0: a free place
        bool pressShown = false;   // the press it waited for is on the port: let go next frame
    };
    HeldRelease heldReleases[4];
    bool dropText = false;         // the text of a key the editor must not see follows

    // Start-up answers: every key typed into the buffer before the first frame, and the
    // answers still to type for the user after a fresh start.
    std::vector<TypedKey> startUpKeys;
    std::vector<TypedKey> replay;
    size_t replayed = 0;

    // Mouse, in driver units; the fractions of a unit not yet moved (captured mode).
    bool mouseCaptured = false;
    bool everFocused = false;
    double fractionX = 0.0, fractionY = 0.0;
    bool pointerKnown = false;     // the system pointer has been over the window
    int pointerX = 0, pointerY = 0;  // its place, in window coordinates
    int buttonsHeld = 0;           // bit 0 left, bit 1 right, bit 2 middle
    int swallowedButtons = 0;      // clicks that did not go to the editor, until released

    uint64_t freeMemoryBytes = 0;  // measured once at program start

    // Closing the window.
    bool closeRequested = false;   // not yet passed on to the editor
};

namespace FrontEnds {
// The callbacks for a machine, with the front-end as their context.
Host host(FrontEnd& frontEnd);

// Before each run of the editor in the window: forgets the last run's frames and keys.
// `replay` holds the keys to type for the user.
void beginRun(FrontEnd& frontEnd, std::vector<TypedKey> replay);

// The window's title for the mouse mode, once the window is open.
void setPointerTitle(FrontEnd& frontEnd);

// Handles one desktop event.
void handle(FrontEnd& frontEnd, Machine& pc, const SDL_Event& event);

// At a frame's start: the press waiting for this frame goes onto the port, the one the last
// frame showed leaves it as its break code (unless a key typed at a question has taken the
// port meanwhile), and Shift, Ctrl and Alt let go before a shown press are let go.
void moveKeyPulse(FrontEnd& frontEnd, Machine& pc);

// The presses waiting for a frame are dropped (a question takes the keys now).
void dropWaitingPress(FrontEnd& frontEnd, Machine& pc);

// Draws the picture, the status bar and the help card, and presents them.
void show(FrontEnd& frontEnd, const Machine& pc);

// After the editor ended on a failure: shows its last screen, with the message on it, until
// a key or a close. True when the key asks for a fresh start (any key but Esc) and
// `mayRestart` is set.
bool showUntilDismissed(FrontEnd& frontEnd, Machine& pc, bool mayRestart);

// Where the system pointer is over the picture, as the driver position at which the editor
// draws its cursor there (the driver's draw origin accounted for); false off the picture.
bool pointerPosition(const FrontEnd& frontEnd, const Machine& pc, int& x, int& y);
}  // namespace FrontEnds
