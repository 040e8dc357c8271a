#include "display/PixelBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "pc/Failure.h"
#include "pc/Machine.h"
#include "pc/Screen.h"

namespace PixelBuffers {

PixelBuffer create(int32_t width, int32_t height) {
    PixelBuffer buffer;
    if (width < 0 || height < 0) Failure::raise(9);
    try {
        buffer.bytes.assign(4 + static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        Failure::raise(7);
    } catch (const std::length_error&) {
        Failure::raise(7);
    }
    // Header: the width in bits (one byte a pixel), then the height, little-endian words.
    const uint16_t widthBits = static_cast<uint16_t>(width * 8);
    buffer.bytes[0] = static_cast<uint8_t>(widthBits & 0xFF);
    buffer.bytes[1] = static_cast<uint8_t>(widthBits >> 8);
    buffer.bytes[2] = static_cast<uint8_t>(height & 0xFF);
    buffer.bytes[3] = static_cast<uint8_t>((height >> 8) & 0xFF);
    buffer.width = width;
    buffer.height = height;
    return buffer;
}

}  // namespace PixelBuffers

void drawTileToBuffer(const TileBank& bank, int cellX, int cellY, int tile, PixelBuffer& buffer,
                      int32_t bufferWidth, int flipH, int flipV) {
    const int tileWidth = bank.width, tileHeight = bank.height;
    const int64_t left = static_cast<int64_t>(cellX) * tileWidth;
    const int64_t top = static_cast<int64_t>(cellY) * tileHeight;
    if (left >= bufferWidth || left < 0 || top < 0) return;
    // Columns at or past the buffer's width are skipped; rows past its height would lie
    // outside its storage, which the callers never ask for.
    const int columns = static_cast<int>(std::min<int64_t>(tileWidth, bufferWidth - left));
    const int rows = static_cast<int>(std::min<int64_t>(tileHeight, std::max<int64_t>(buffer.height - top, 0)));
    const uint8_t* source = TileBanks::drawnTile(bank, tile, flipH > 0 ? 1 : 0, flipV > 0 ? 1 : 0);
    uint8_t* target = buffer.pixels() + top * bufferWidth + left;
    if (source != nullptr && columns == 8 && tileWidth == 8) {
        // The usual 8-pixel rows, as fixed-size copies.
        for (int i = 0; i < rows; ++i, target += bufferWidth) std::memcpy(target, source + 8 * i, 8);
        return;
    }
    for (int i = 0; i < rows; ++i, target += bufferWidth) {
        if (source != nullptr)
            std::memcpy(target, source + static_cast<size_t>(i) * tileWidth, columns);
        else
            std::memset(target, 0, columns);  // a tile outside the bank shows colour 0
    }
}

void overlayCursor(int left, int top, const CursorSprite& sprite, PixelBuffer& buffer, int32_t bufferWidth,
                   int32_t bufferHeight) {
    for (int i = 1; i <= sprite.height; ++i) {
        for (int j = 1; j <= sprite.width; ++j) {
            const int c = left + j - 1, r = top + i - 1;
            const int16_t value = sprite.at(j, i);
            if (c < bufferWidth && r < bufferHeight && c >= 0 && r >= 0 && value != -1)
                buffer.pixels()[static_cast<size_t>(r) * bufferWidth + c] = static_cast<uint8_t>(value);
        }
    }
}

void blitBuffer(Machine& pc, int x, int y, const PixelBuffer& buffer) {
    // The pixel counts of the buffer itself: the header's width word overflows past 8191 pixels.
    Screen::copyPixels(pc, x, y, buffer.pixels(), buffer.width, buffer.height);
}

void drawTileOnScreen(Machine& pc, const TileBank& bank, int x, int y, int tile, int flipH, int flipV) {
    // The same pixels as a lookup through flipIndex per pixel, taken from the drawn variants;
    // a -1 entry shows as 255, as in the buffers, and a tile outside the bank as colour 0.
    checkpoint(pc);
    const uint8_t* source = TileBanks::drawnTile(bank, tile, flipH > 0 ? 1 : 0, flipV > 0 ? 1 : 0);
    // Rows and columns off the screen are skipped before the pixel's own clipping, so that a
    // large tile costs only its visible part.
    for (int i = 0; i < bank.height; ++i) {
        const int sy = y + i;
        if (sy < 0 || sy >= screenHeight) continue;
        for (int j = 0; j < bank.width; ++j) {
            const int sx = x + j;
            if (sx < 0 || sx >= screenWidth) continue;
            Screen::putPixel(pc, sx, sy, source ? source[i * bank.width + j] : 0);
        }
    }
}
