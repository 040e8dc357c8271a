// The window that shows the emulated screen: 320 x 200 pixels through the DAC palette,
// stretched to the 4:3 shape the mode had on a monitor (its pixels are taller than wide),
// nearest-neighbour so that every pixel stays sharp, letterboxed on black above the status
// bar (window/WindowLayout.h).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "pc/Machine.h"
#include "window/WindowLayout.h"

struct Picture {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t pixels[screenWidth * screenHeight] = {};  // ARGB of the last upload
    // The screen and palette of the last upload: a frame that writes the same pixels again
    // changes the version but needs no new picture.
    uint8_t shownScreen[screenWidth * screenHeight] = {};
    uint8_t shownPalette[256][3] = {};
    uint64_t shownVersion = 0;     // pc.screenVersion of the last upload or comparison
    bool uploaded = false;
    bool damaged = true;           // the window needs drawing again (exposed, resized, overlay)
    bool barShown = true;          // the status bar under the picture (F2)
    uint64_t lastPresent_ms = 0;
};

namespace Pictures {
// Opens the window, about 4x the screen or as large as fits the desktop. False with SDL's
// error set when no window could be made.
bool open(Picture& picture, const char* title);
void close(Picture& picture);

// True when the screen or palette differ from the last upload, or the window needs drawing.
bool outdated(Picture& picture, const Machine& pc);
// Uploads the screen if it changed and draws it into its place; the caller presents.
void draw(Picture& picture, const Machine& pc);

// The drawable's size in pixels, and the window's size in window coordinates (those of mouse
// events); they differ on a display that scales.
void drawableSize(const Picture& picture, int& width, int& height);
// The picture's place in window coordinates.
WindowRect windowArea(const Picture& picture);

// Window mode and full screen on the desktop's resolution, in turn.
void toggleFullScreen(Picture& picture);

// The 8-bit intensity of a 6-bit DAC value: 0 stays 0 and 63 becomes 255.
constexpr uint8_t dacTo8Bit(uint8_t v) { return static_cast<uint8_t>(4 * v + v / 16); }
}  // namespace Pictures
