// Screen services of the 320 x 200 x 256 mode: screen memory, the DAC palette and the
// block-image copy. Pixel writes and reads are not checkpoints (they run in tight loops).
#pragma once

#include <cstdint>

struct Machine;

namespace Screen {
extern const uint8_t defaultPalette[256][3];

// Sets the mode: every pixel to colour 0, the default palette, the text cursor home and
// the text shadow cleared.
void setMode13h(Machine& pc);

// Port 3C8h: the palette entry that the next write to port 3C9h starts at.
void setPaletteWriteIndex(Machine& pc, int index);
// Port 3C9h: one 6-bit component (red, green, blue in turn); the index advances after blue.
void writePaletteData(Machine& pc, int value);

// Writes colour (its low byte) at (x, y); points outside the screen are dropped.
void putPixel(Machine& pc, int x, int y, int colour);
// The colour at (x, y), or -1 outside the screen.
int readPixel(const Machine& pc, int x, int y);
// Fills (x1, y1)..(x2, y2), corners included, clipped to the screen.
void fillRect(Machine& pc, int x1, int y1, int x2, int y2, int colour);
// Copies a block image (width word in bits, height word, pixels) to (x, y); the parts that
// fall outside the screen are dropped. size is the number of bytes of the image.
void copyBlock(Machine& pc, int x, int y, const uint8_t* image, uint32_t size);
// The same for pixels whose size is known: width x height bytes row by row.
void copyPixels(Machine& pc, int x, int y, const uint8_t* pixels, int32_t width, int32_t height);
// Every pixel to colour 0, the text shadow cleared, the text cursor to row 1, column 1.
// The host's beforeClear runs first.
void clear(Machine& pc);

// Marks the screen as changed, for a front-end that shows it.
void touched(Machine& pc);
// The screen memory itself (320 * y + x), for a writer that fills it in bulk, as a picture's
// decoder does; it calls touched when done.
uint8_t* memory(Machine& pc);
}  // namespace Screen
