// Off-screen images in the block format of the 256-colour mode, and drawing tiles into them.
//
// Byte layout: width in bits (pixels x 8) as a 16-bit little-endian word, height as a
// 16-bit word, then width x height pixels row by row. Pixel (c, r) is byte 4 + r * width + c.
#pragma once

#include <cstdint>
#include <vector>

#include "tileset/TileBank.h"

struct Machine;

struct PixelBuffer {
    std::vector<uint8_t> bytes;  // header and pixels
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels() { return bytes.data() + 4; }
    const uint8_t* pixels() const { return bytes.data() + 4; }
};

// The mouse cursor image: width, height and the pixels row by row (-1 transparent).
struct CursorSprite {
    int16_t width = 0;
    int16_t height = 0;
    int16_t pixels[8 * 8] = {};
    int16_t at(int x, int y) const { return pixels[(y - 1) * width + (x - 1)]; }  // 1-based
};

namespace PixelBuffers {
// A zeroed buffer with its header set. Failure 7 when it cannot be allocated.
PixelBuffer create(int32_t width, int32_t height);
}

// Draws tile `tile` with its flips into cell (cellX, cellY) of the buffer; columns at or past
// bufferWidth are skipped. Entries outside the bank give colour 0; -1 entries give 255.
void drawTileToBuffer(const TileBank& bank, int cellX, int cellY, int tile, PixelBuffer& buffer,
                      int32_t bufferWidth, int flipH, int flipV);
// Copies the sprite's opaque pixels with its top-left at (left, top), clipped at the right
// and bottom edges.
void overlayCursor(int left, int top, const CursorSprite& sprite, PixelBuffer& buffer,
                   int32_t bufferWidth, int32_t bufferHeight);
// Copies the buffer to the screen at (x, y), clipped to the screen.
void blitBuffer(Machine& pc, int x, int y, const PixelBuffer& buffer);
// Draws a tile with its flips straight onto the screen (the brush previews).
void drawTileOnScreen(Machine& pc, const TileBank& bank, int x, int y, int tile, int flipH, int flipV);
