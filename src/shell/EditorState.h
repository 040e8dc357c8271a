// The one record of editor state, filled by start-up and alive until the program ends.
// Integers are signed 16-bit unless a width is given; the mouse samples, the button states,
// tabArmed and frameCount are 32-bit floats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/PixelBuffer.h"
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

// The mouse cursor image: width, height and the pixels row by row (-1 transparent).
struct CursorSprite {
    int16_t width = 0;
    int16_t height = 0;
    int16_t pixels[8 * 8] = {};
    int16_t at(int x, int y) const { return pixels[(y - 1) * width + (x - 1)]; }  // 1-based
};

struct EditorState {
    Machine* pc = nullptr;

    int16_t tileWidth = 0, tileHeight = 0;
    int16_t mapWidth = 0, mapHeight = 0;
    int16_t viewTilesX = 0, viewTilesY = 0;
    int16_t viewX = 0, viewY = 0;
    int16_t stripX = 0, stripY = 0;
    int16_t stripLength = 0, stripRows = 0;
    int32_t viewPixelWidth = 0, viewPixelHeight = 0;
    int32_t stripPixelWidth = 0, stripPixelHeight = 0;
    int16_t tileCount = 0, tilesPerRow = 0, tileRows = 0;
    int16_t scrollX = 0, scrollY = 0, stripScroll = 0;
    int16_t editMode = 0;   // 0 painting the map view, 1 choosing tiles in the strip
    int16_t modeCount = 0;
    int16_t fileMode = 0;   // 1: the cells live in the work file
    Brush leftBrush, rightBrush;

    float mouseX = 0.0f, mouseY = 0.0f;
    float leftButton = 0.0f, rightButton = 0.0f;
    int16_t pointerX = 0, cursorCellX = 0, cursorCellY = 0;
    int16_t scanCode = 0;
    float tabArmed = 0.0f;
    float frameCount = 0.0f;

    CursorSprite cursorSprite;
    std::string mapFileName, tilesetName;

    MapStoreData store;
    TileBank tileBank;
    PixelBuffer viewBuffer, stripBuffer;
    // What each buffer slot holds (tile and flips) since it was last drawn, so that a slot
    // whose tile has not changed is not copied again; the cursor's slots are cleared after
    // each overlay. Empty until the buffers exist.
    std::vector<uint32_t> viewSlotKeys, stripSlotKeys;

    // Run-time failures go to the recovery menu from the first frame on; a failure while
    // the menu is open ends the program.
    bool recoveryReady = false;
    bool recoveryActive = false;
};
