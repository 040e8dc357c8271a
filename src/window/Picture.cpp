/*
 * Owns the SDL window, renderer and texture, and turns the PC's palette-indexed screen into pixels
 * for them. The caller asks outdated whether a frame needs drawing, then calls draw, which uploads
 * only changed contents and copies the texture into its place. The version number serves as a
 * quick test, and comparing the bytes settles the cases where it has moved. Neither function
 * clears damaged, so outdated stays true until the caller resets it.
 */
#include "window/Picture.h"

#include <algorithm>
#include <cstring>

namespace {
// Four times the screen's width, the height that gives 4:3, and the bar under it.
constexpr int firstWidth = 4 * screenWidth;
// Evaluated from left to right in whole numbers: 1280 * 3 / 4 is 960, and 25/24 of that is 1000,
// which leaves 40 pixels for the bar.
constexpr int firstHeight = firstWidth * 3 / 4 * 25 / 24;
// Room left for the window's title bar and borders when the desktop is smaller.
constexpr int decorationAllowance = 64;

bool sameContents(const Picture& picture, const Machine& pc) {
    return std::memcmp(picture.shownScreen, pc.screen, sizeof pc.screen) == 0 &&
           std::memcmp(picture.shownPalette, pc.palette, sizeof pc.palette) == 0;
}

// Converts the 256 palette entries first, so that each pixel costs only a lookup. The DAC colour
// (63, 0, 0) becomes 0xFFFF0000, opaque red. The copies kept at the end are what sameContents
// compares with.
void upload(Picture& picture, const Machine& pc) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | Pictures::dacTo8Bit(pc.palette[i][0]) << 16 |
                     Pictures::dacTo8Bit(pc.palette[i][1]) << 8 | Pictures::dacTo8Bit(pc.palette[i][2]);
    for (int i = 0; i < screenWidth * screenHeight; ++i) picture.pixels[i] = colours[pc.screen[i]];
    // The pitch is in bytes: 320 pixels of 4 bytes make 1280.
    SDL_UpdateTexture(picture.texture, nullptr, picture.pixels, screenWidth * sizeof(uint32_t));
    std::memcpy(picture.shownScreen, pc.screen, sizeof pc.screen);
    std::memcpy(picture.shownPalette, pc.palette, sizeof pc.palette);
    picture.shownVersion = pc.screenVersion;
    picture.uploaded = true;
}
}  // namespace

namespace Pictures {

void drawableSize(const Picture& picture, int& width, int& height) {
    width = height = 0;
    SDL_GetRendererOutputSize(picture.renderer, &width, &height);
}

// Uses the same layout as draw but in window coordinates, so that mouse positions can be matched
// with the picture on a scaled display.
WindowRect windowArea(const Picture& picture) {
    int width = 0, height = 0;
    SDL_GetWindowSize(picture.window, &width, &height);
    return WindowLayout::picture(width, height, picture.barShown);
}

// On failure whatever was already made stays in the picture for close to destroy.
bool open(Picture& picture, const char* title) {
    int width = firstWidth, height = firstHeight;
    SDL_Rect desktop;
    if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
        // Never enlarges. A usable desktop of 1600 x 864 gives min(1, 1.25, 800 / 1000) = 0.8,
        // hence a window of 1024 x 800.
        const double fit = std::min({1.0, static_cast<double>(desktop.w) / firstWidth,
                                     static_cast<double>(desktop.h - decorationAllowance) / firstHeight});
        width = std::max(screenWidth, static_cast<int>(firstWidth * fit));
        height = std::max(screenWidth * 3 / 4, static_cast<int>(firstHeight * fit));
    }
    // Nearest-neighbour scaling; set before the texture is made, which takes it on.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    picture.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (picture.window == nullptr) return false;
    SDL_SetWindowMinimumSize(picture.window, screenWidth, screenWidth * 3 / 4);
    // No vertical sync: a present that waited for the display would hold up the frame loop,
    // which keeps its own pace.
    picture.renderer = SDL_CreateRenderer(picture.window, -1, 0);
    if (picture.renderer == nullptr) picture.renderer = SDL_CreateRenderer(picture.window, -1, SDL_RENDERER_SOFTWARE);
    if (picture.renderer == nullptr) return false;
    // The format must match the way upload packs its colours: alpha in the top byte, then red,
    // green and blue.
    picture.texture = SDL_CreateTexture(picture.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        screenWidth, screenHeight);
    return picture.texture != nullptr;
}

// The texture belongs to the renderer and the renderer to the window, so they go in this order.
// The null tests let it clean up after an open that stopped halfway.
void close(Picture& picture) {
    if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
    if (picture.renderer != nullptr) SDL_DestroyRenderer(picture.renderer);
    if (picture.window != nullptr) SDL_DestroyWindow(picture.window);
    picture.texture = nullptr;
    picture.renderer = nullptr;
    picture.window = nullptr;
}

bool outdated(Picture& picture, const Machine& pc) {
    if (picture.damaged || !picture.uploaded) return true;
    if (picture.shownVersion == pc.screenVersion) return false;
    if (!sameContents(picture, pc)) return true;
    // The same pixels were written again: taking over the version spares the next call the
    // comparison.
    picture.shownVersion = pc.screenVersion;
    return false;
}

void draw(Picture& picture, const Machine& pc) {
    // When only the window was damaged, the texture is still right and is copied without an
    // upload.
    if (!picture.uploaded || (picture.shownVersion != pc.screenVersion && !sameContents(picture, pc))) upload(picture, pc);
    picture.shownVersion = pc.screenVersion;
    int width = 0, height = 0;
    drawableSize(picture, width, height);
    const WindowRect area = WindowLayout::picture(width, height, picture.barShown);
    const SDL_Rect target{area.x, area.y, area.w, area.h};
    SDL_RenderCopy(picture.renderer, picture.texture, nullptr, &target);
}

void toggleFullScreen(Picture& picture) {
    // SDL's desktop full-screen flag includes the bit of plain full screen, so the test is true in
    // either mode.
    const bool full = (SDL_GetWindowFlags(picture.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(picture.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    picture.damaged = true;
}

}  // namespace Pictures
