/*
 * Changes the pixels, palette and text shadow held in the Machine, bumping a shared version
 * counter after each drawing or palette write so that a front-end can tell that something is new.
 * Coordinates outside the screen are clipped or ignored, not treated as errors. Fills, copies and
 * clearing pass a checkpoint before they touch screen memory.
 */
#include "pc/Screen.h"

#include <algorithm>
#include <cstring>

#include "pc/Machine.h"

namespace Screen {

void touched(Machine& pc) { ++pc.screenVersion; }

uint8_t* memory(Machine& pc) { return pc.screen; }

void setMode13h(Machine& pc) {
    std::memset(pc.screen, 0, sizeof pc.screen);
    std::memcpy(pc.palette, defaultPalette, sizeof pc.palette);
    std::memset(pc.textCells, 0, sizeof pc.textCells);
    pc.dacWriteIndex = 0;
    pc.dacComponent = 0;
    pc.cursorRow = 1;
    pc.cursorCol = 1;
    touched(pc);
}

void setPaletteWriteIndex(Machine& pc, int index) {
    // The mask keeps the index within the 256 entries: 256 becomes 0 and -1 becomes 255.
    pc.dacWriteIndex = index & 255;
    pc.dacComponent = 0;
}

void writePaletteData(Machine& pc, int value) {
    pc.palette[pc.dacWriteIndex][pc.dacComponent] = static_cast<uint8_t>(value & 63);
    if (++pc.dacComponent == 3) {
        pc.dacComponent = 0;
        // After entry 255 the writes go on at entry 0.
        pc.dacWriteIndex = (pc.dacWriteIndex + 1) & 255;
    }
    touched(pc);
}

void putPixel(Machine& pc, int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) return;
    pc.screen[y * screenWidth + x] = static_cast<uint8_t>(colour);
    touched(pc);
}

int readPixel(const Machine& pc, int x, int y) {
    if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) return -1;
    return pc.screen[y * screenWidth + x];
}

void fillRect(Machine& pc, int x1, int y1, int x2, int y2, int colour) {
    checkpoint(pc);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Clipping a rectangle wholly off-screen leaves an empty range: columns 330 to 340 become 330
    // to 319. The x1 <= x2 test then keeps a negative length from reaching memset.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, screenWidth - 1);
    y2 = std::min(y2, screenHeight - 1);
    for (int y = y1; y <= y2; ++y)
        if (x1 <= x2) std::memset(pc.screen + y * screenWidth + x1, static_cast<uint8_t>(colour), x2 - x1 + 1);
    touched(pc);
}

void copyBlock(Machine& pc, int x, int y, const uint8_t* image, uint32_t size) {
    if (size < 4) return;
    const int32_t width = (image[0] | image[1] << 8) / 8;
    const int32_t height = image[2] | image[3] << 8;
    // An image with too few pixel bytes is dropped whole; surplus bytes are ignored.
    if (static_cast<uint64_t>(width) * height > size - 4) return;
    copyPixels(pc, x, y, image + 4, width, height);
}

void copyPixels(Machine& pc, int x, int y, const uint8_t* pixels, int32_t width, int32_t height) {
    checkpoint(pc);
    // c0 up to, but not including, c1 are the visible source columns: with width 10, x = -3 gives
    // 3 to 10 and x = 315 gives 0 to 5.
    const int64_t c0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
    const int64_t c1 = std::min<int64_t>(width, static_cast<int64_t>(screenWidth) - x);
    for (int64_t r = std::max<int64_t>(0, -static_cast<int64_t>(y)); r < height; ++r) {
        const int64_t sy = y + r;
        if (sy >= screenHeight) break;
        if (c0 < c1)
            std::memcpy(pc.screen + sy * screenWidth + x + c0, pixels + r * width + c0, static_cast<size_t>(c1 - c0));
    }
    touched(pc);
}

void clear(Machine& pc) {
    if (pc.host.beforeClear) pc.host.beforeClear(pc);
    checkpoint(pc);
    std::memset(pc.screen, 0, sizeof pc.screen);
    std::memset(pc.textCells, 0, sizeof pc.textCells);
    pc.cursorRow = 1;
    pc.cursorCol = 1;
    touched(pc);
}

}  // namespace Screen
