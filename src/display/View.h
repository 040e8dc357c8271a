// The map view and the tileset strip: where they stand on the screen, how far each is
// scrolled, the off-screen buffers they are drawn into and the cursor sprite drawn over them.
#pragma once

#include <cstdint>
#include <vector>

#include "display/PixelBuffer.h"
#include "map/MapCell.h"

struct Tileset;

struct View {
    int16_t viewTilesX = 0, viewTilesY = 0;  // the view's size in tiles, asked at start-up
    int16_t viewX = 0, viewY = 0;            // the view's top-left pixel on the screen
    int16_t stripX = 0, stripY = 0;          // the strip's top-left pixel
    int16_t stripLength = 0, stripRows = 0;  // the strip's size in tiles
    int32_t viewPixelWidth = 0, viewPixelHeight = 0;
    int32_t stripPixelWidth = 0, stripPixelHeight = 0;
    int16_t scrollX = 0, scrollY = 0;        // the map cell in the view's top-left slot
    int16_t stripScroll = 0;                 // the tile in the strip's first slot

    CursorSprite cursorSprite;
    PixelBuffer viewBuffer, stripBuffer;
    // What each buffer slot holds (tile and flips) since it was last drawn, so that a slot
    // whose tile has not changed is not copied again; the cursor's slots are marked
    // slotRedraw after each overlay. Empty until the buffers exist.
    std::vector<uint32_t> viewSlotKeys, stripSlotKeys;
    // The cells the last frame read for the view's slots, row by row, with the scroll they
    // were read at; a slot outside the map holds no cell (viewCellsRead false).
    std::vector<MapCell> viewCells;
    std::vector<bool> viewCellsRead;
    int16_t cellsScrollX = 0, cellsScrollY = 0;
};

// Slot keys no tile gives: the slot is drawn by the next frame; the slot lies outside the
// map and shows colour 0.
constexpr uint32_t slotRedraw = 0xFFFFFFFFu;
constexpr uint32_t slotBlank = 0xFFFFFFFEu;

namespace Views {
// Start-up, once the view's size is known: the view at (10, 20), not scrolled, and the strip
// of one row 4 pixels under the view's frame.
void place(View& view, int16_t viewTilesX, int16_t viewTilesY);
// Start-up, once the tileset is known: the strip's length (the view's width, or 10 slots
// for a tileset of fewer than 10 tiles) and the pixel sizes of both buffers.
void measure(View& view, const Tileset& tileset);
// The editor's mouse cursor: an arrow to the top-left in colour 77.
CursorSprite cursorArrow();
// Start-up, last: both buffers zeroed with their headers, every slot to be drawn. Failure 7
// when they cannot be allocated, and before any allocation when they would take more than
// 1 GiB together.
void createBuffers(View& view);
// Sets the pixels of slot (slotX, slotY) of a buffer of tileWidth x tileHeight slots to
// colour 0, clipped to the buffer.
void clearSlot(PixelBuffer& buffer, int slotX, int slotY, int tileWidth, int tileHeight);
}  // namespace Views
