// The editor's state, filled by start-up and alive until the program ends: one plain struct
// per subsystem, gathered here for the shell and the commands. A lower layer is handed only
// its own struct (map/ the Map, tileset/ the Tileset, display/ the View) and the Machine.
// Integers are signed 16-bit unless a width is given.
#pragma once

#include <cstdint>
#include <string>

#include "display/View.h"
#include "map/Journal.h"
#include "map/MapStore.h"
#include "tileset/TileBank.h"

struct Machine;

// What a mouse button paints into a cell: the four fields of a MapCell, in the same order.
struct Brush {
    int16_t palette = 0;
    int16_t flipV = 0;
    int16_t flipH = 0;
    int16_t tile = 0;
};

// What the mouse buttons do: paint the map view, or pick tiles in the strip.
enum class EditMode : int16_t { map = 0, strip = 1 };

// The two brushes, the edit mode and this frame's samples of the mouse and the keyboard.
// The mouse samples are 32-bit floats, as the pointer formulas compute with them.
struct Controls {
    Brush leftBrush, rightBrush;
    EditMode editMode = EditMode::map;
    int16_t modeCount = 0;           // Tab steps editMode through this many modes
    float mouseX = 0.0f;             // the driver's horizontal position, in half pixels
    float mouseY = 0.0f;             // in pixels
    float leftButton = 0.0f, rightButton = 0.0f;  // 1.0 while held
    int16_t pointerX = 0;            // mouseX halved: the pixel column in the active buffer
    int16_t cursorCellX = 0, cursorCellY = 0;     // the map cell under the pointer
    int16_t scanCode = 0;            // port 60h as this frame read it
    bool tabArmed = false;           // the next Tab sample may toggle editMode
    bool undoArmed = true;           // the next Ctrl+Z or Ctrl+Y sample may undo or redo
};

struct EditorSettings;

// What the status line tells beyond the state above, noted by the commands as it happens.
struct StatusFacts {
    bool editing = false;            // start-up is done: the frames run
    int32_t framesPerSecond = -1;    // the last frame-rate report; -1 before the first
    std::string lastFile;            // the file last saved or loaded, as the system names it
    bool lastFileSaved = false;      // it was saved, not loaded
    int64_t entriesCarried = 0;      // entries of that save whose cell a map entry cannot hold
    int16_t failureShown = 0;        // the failure the recovery menu shows now; 0 none
    std::string failureFile;         // the file that failure concerns
    std::string refusalShown;        // the refusal row 25 shows now, in words; "" none
    std::string refusedFile;         // the file refused
};

struct EditorState {
    Machine* pc = nullptr;
    const EditorSettings* settings = nullptr;  // the front-end's, read at every frame
    Map map;
    Journal journal;                 // the map's actions, for undo and redo
    Tileset tileset;
    View view;
    Controls controls;
    float frameCount = 0.0f;         // frames since the last frame-rate report
    std::string mapFileName;         // the answer to "FILE:"
    StatusFacts status;
};
