// The window that shows the emulated screen: 320 x 200 pixels through the DAC palette,
// stretched to the 4:3 shape the mode had on a monitor (its pixels are taller than wide),
// nearest-neighbour so that every pixel stays sharp, letterboxed on black.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "pc/Machine.h"

struct Picture {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t pixels[screenWidth * screenHeight] = {};  // ARGB of the last upload
    uint64_t shownVersion = 0;     // pc.screenVersion of the last upload
    bool uploaded = false;
    bool damaged = true;           // the window needs drawing again (exposed, resized)
    uint64_t lastPresent_ms = 0;
};

namespace Pictures {
// Opens the window, about 4x the screen or as large as fits the desktop. False with SDL's
// error set when no window could be made.
bool open(Picture& picture, const char* title);
void close(Picture& picture);

// True when the screen or palette changed since the last upload, or the window needs drawing.
bool outdated(const Picture& picture, const Machine& pc);
// Uploads the screen if it changed and draws the window.
void present(Picture& picture, const Machine& pc);

// Where the 4:3 picture lies inside a drawable of the given size, centred.
SDL_Rect letterbox(int width, int height);
// The picture's place in window coordinates (those of mouse motion).
SDL_Rect windowArea(const Picture& picture);

// Window mode and full screen on the desktop's resolution, in turn.
void toggleFullScreen(Picture& picture);

// The 8-bit intensity of a 6-bit DAC value: 0 stays 0 and 63 becomes 255.
constexpr uint8_t dacTo8Bit(uint8_t v) { return static_cast<uint8_t>(4 * v + v / 16); }
}  // namespace Pictures
