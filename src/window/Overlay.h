// The window's own text, drawn with a TrueType font over and under the picture: the status
// bar along the bottom of the window, and the help card that F1 lays over the picture.
// Without the font the window works on and shows neither.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <vector>

struct Overlay {
    TTF_Font* font = nullptr;
    int fontSize_px = 0;           // the size the font is set to now
    bool helpShown = false;
    std::string barText;           // what the bar shows in the next drawing
    // The last text drawn into the bar, a texture a line, for as long as text and bar stay.
    std::vector<SDL_Texture*> barTextures;
    std::string barTexturesText;
    int barTexturesWidth = 0, barTexturesHeight = 0;
    int barLineSkip = 0;           // from line to line, at the size they were set in
};

namespace Overlays {
// Loads the font; false, with a line on standard error, when it cannot be had.
bool open(Overlay& overlay);
void close(Overlay& overlay);

// Draws the bar into `bar` and, while it is shown, the help card over `picture`.
void draw(Overlay& overlay, SDL_Renderer* renderer, SDL_Rect bar, SDL_Rect picture);
}  // namespace Overlays
