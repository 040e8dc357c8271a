// The emulated PC: the screen memory and DAC of the 320 x 200 x 256 mode, the text console
// drawn over it, the keyboard controller's port and the BIOS keyboard buffer, the mouse
// driver, the once-per-second timer, injected file failures and the failure handler.
//
// It is plain data. The editor calls the services in Screen, Console, Keyboard, Mouse,
// Timer and DosFile; a front-end feeds input in through the same functions and reads the
// screen and palette out. The front-end is reached only through the Host callbacks, which
// the machine calls at fixed points; the machine itself never reads a clock, sleeps, asks
// the system for memory, writes to the error stream or touches signals. Every callback may
// be left empty: a machine without a front-end has no memory to spare, shows no error line
// and, when it waits for a key, ends the run.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

struct Machine;

// Callbacks of the front-end (the window program or the headless runner), set once at start.
struct Host {
    void* context = nullptr;
    // The editor waits for a typed key and the keyboard buffer is empty. Returns once the
    // buffer holds a key, or ends the run by throwing ProgramEnd.
    void (*waitInput)(Machine&) = nullptr;
    // A frame begins: the editor asks the mouse driver for its position (function 3).
    // Called before the position and buttons are returned.
    void (*frameBegin)(Machine&) = nullptr;
    // The editor is about to clear the whole screen.
    void (*beforeClear)(Machine&) = nullptr;
    // A checkpoint between program steps: the front-end may handle its own events here.
    void (*poll)(Machine&) = nullptr;
    // A run of map cells passed one checkpoint for all of them, `cells` more than that one.
    // Without it a front-end that polls gets a checkpoint for each cell, as one cell at a
    // time would give it.
    void (*cellsPassed)(Machine&, uint64_t cells) = nullptr;
    // Start-up chooses where the map lives: the bytes of memory free for arrays.
    uint64_t (*freeMemoryBytes)(Machine&) = nullptr;
    // The program ends on a message that whoever started it must see (standard error).
    void (*errorLine)(Machine&, const char* text) = nullptr;
};

constexpr int screenWidth = 320;
constexpr int screenHeight = 200;
constexpr int textColumns = 40;
constexpr int textRows = 25;
constexpr int keyBufferSize = 15;

// One typed key as the BIOS stores it: the character in the low byte, the scan code in the
// high byte. Extended keys (arrows, Home, ...) carry 0 or 0xE0 as their character.
using TypedKey = uint16_t;

struct KeyBuffer {
    TypedKey keys[keyBufferSize] = {};
    int count = 0;
};

struct MouseDriver {
    int x = 320;            // horizontal position in half pixels
    int y = 100;            // vertical position in pixels
    int minX = 0, maxX = 639;
    int minY = 0, maxY = 199;
    int buttons = 0;        // bit 0 left, bit 1 right, bit 2 middle
    // The screen pixel at which the editor draws the pointer for position (0, 0): the origin
    // of the area it confines the pointer to.
    int drawOriginX = 0, drawOriginY = 0;
};

struct FrameTimer {
    bool enabled = false;
    bool pending = false;   // a tick arrived while enabled and is not yet delivered
    bool inHandler = false;
    void (*handler)(void* context) = nullptr;
    void* handlerContext = nullptr;
};

enum class FailKind { open, read, write, workRead, workWrite, count };

struct InjectedFailure {
    int remaining = 0;   // operations of the kind that fail, once `passing` have gone through
    int16_t code = 0;
    int passing = 0;     // operations of the kind that succeed first
};

// The failure handler of Retry::run (pc/Retry.h): who decides, after a run-time failure,
// whether the failed step runs again.
struct RetryService {
    void (*handler)(void* context, int16_t failureCode) = nullptr;
    void* context = nullptr;
    bool handling = false;  // the handler is running: failures pass through it untouched
};

// Files the program makes and removes itself once it is done with them (a save's temporary
// file, a load's second work file), listed so that a front-end that ends the program on a
// signal can remove those still there. Written only by DosFile. A slot's name is complete
// before the slot is marked used, so a signal handler may read the list at any moment.
struct TemporaryFiles {
    static constexpr int slots = 4;
    static constexpr size_t nameBytes = 4096;
    char names[slots][nameBytes] = {};
    volatile sig_atomic_t used[slots] = {};
};

struct Machine {
    // Screen memory of the mode: byte 320 * y + x is pixel (x, y).
    uint8_t screen[screenWidth * screenHeight] = {};
    // The DAC: 256 entries of red, green, blue, 6 bits each.
    uint8_t palette[256][3] = {};
    int dacWriteIndex = 0;       // port 3C8h
    int dacComponent = 0;        // which of r, g, b the next write to port 3C9h sets

    // Which character stands in each text cell since the last clear (0 = none).
    uint8_t textCells[textRows][textColumns] = {};
    int cursorRow = 1;           // 1..25
    int cursorCol = 1;           // 1..40; 41 after a character in column 40 until the next one wraps

    uint8_t keyboardPort = 0;    // port 60h: last scan code received, make or break
    uint8_t shiftFlags = 0;      // the BIOS keyboard flags (byte 0040:0017), ShiftFlag bits
    KeyBuffer keyBuffer;
    int pendingSecondByte = -1;  // scan code still to deliver of an extended key read as characters

    MouseDriver mouse;
    FrameTimer timer;

    InjectedFailure injected[static_cast<int>(FailKind::count)];
    // The file of the file service running now or of the last one that failed, as the editor
    // named it; empty after a service that ended well.
    std::string fileInUse;
    RetryService retry;

    bool closeRequested = false;  // the user asked to end the program; the editor has not yet asked
    TemporaryFiles temporaries;

    Host host;
    uint64_t screenVersion = 0;  // advanced by every change of screen or palette, for a front-end
};

// Resets the machine to its power-on state with the host callbacks given.
void resetMachine(Machine& pc, const Host& host);

// A checkpoint between program steps: lets the front-end poll, then delivers a pending timer
// tick. Every service of the machine that the editor calls outside tight pixel loops is one.
void checkpointWork(Machine& pc);
inline void checkpoint(Machine& pc) {
    if (pc.host.poll != nullptr || pc.timer.pending) checkpointWork(pc);
}

// Front-end side: the user asked to end the program (a window's close button). The editor
// asks its own quit question at its next frame.
void requestClose(Machine& pc);
// Editor side, once a frame: true once for each request.
bool takeCloseRequest(Machine& pc);

// Start-up's memory test: the bytes free for arrays, as the host says; 0 without one.
uint64_t freeMemoryBytes(Machine& pc);
// A line for the error stream, through the host; dropped without one.
void reportError(Machine& pc, const char* text);
