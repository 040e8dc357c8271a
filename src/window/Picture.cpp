#include "window/Picture.h"

#include <algorithm>

namespace {
// Four times the screen's width, and the height that gives 4:3.
constexpr int firstWidth = 4 * screenWidth;
constexpr int firstHeight = firstWidth * 3 / 4;
// Room left for the window's title bar and borders when the desktop is smaller.
constexpr int decorationAllowance = 64;
}  // namespace

namespace Pictures {

SDL_Rect letterbox(int width, int height) {
    SDL_Rect area{0, 0, width, height};
    if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
        area.w = static_cast<int>((static_cast<int64_t>(height) * 4 + 1) / 3);
        area.x = (width - area.w) / 2;
    } else {
        area.h = static_cast<int>((static_cast<int64_t>(width) * 3 + 2) / 4);
        area.y = (height - area.h) / 2;
    }
    return area;
}

SDL_Rect windowArea(const Picture& picture) {
    int width = 0, height = 0;
    SDL_GetWindowSize(picture.window, &width, &height);
    return letterbox(width, height);
}

bool open(Picture& picture, const char* title) {
    int width = firstWidth, height = firstHeight;
    SDL_Rect desktop;
    if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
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
    // which runs as fast as it can and measures its own rate.
    picture.renderer = SDL_CreateRenderer(picture.window, -1, 0);
    if (picture.renderer == nullptr) picture.renderer = SDL_CreateRenderer(picture.window, -1, SDL_RENDERER_SOFTWARE);
    if (picture.renderer == nullptr) return false;
    picture.texture = SDL_CreateTexture(picture.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        screenWidth, screenHeight);
    return picture.texture != nullptr;
}

void close(Picture& picture) {
    if (picture.texture != nullptr) SDL_DestroyTexture(picture.texture);
    if (picture.renderer != nullptr) SDL_DestroyRenderer(picture.renderer);
    if (picture.window != nullptr) SDL_DestroyWindow(picture.window);
    picture.texture = nullptr;
    picture.renderer = nullptr;
    picture.window = nullptr;
}

bool outdated(const Picture& picture, const Machine& pc) {
    return picture.damaged || !picture.uploaded || picture.shownVersion != pc.screenVersion;
}

void present(Picture& picture, const Machine& pc) {
    if (!picture.uploaded || picture.shownVersion != pc.screenVersion) {
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = 0xFF000000u | dacTo8Bit(pc.palette[i][0]) << 16 | dacTo8Bit(pc.palette[i][1]) << 8 |
                         dacTo8Bit(pc.palette[i][2]);
        for (int i = 0; i < screenWidth * screenHeight; ++i) picture.pixels[i] = colours[pc.screen[i]];
        SDL_UpdateTexture(picture.texture, nullptr, picture.pixels, screenWidth * sizeof(uint32_t));
        picture.shownVersion = pc.screenVersion;
        picture.uploaded = true;
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(picture.renderer, &width, &height);
    const SDL_Rect area = letterbox(width, height);
    SDL_SetRenderDrawColor(picture.renderer, 0, 0, 0, 255);
    SDL_RenderClear(picture.renderer);
    SDL_RenderCopy(picture.renderer, picture.texture, nullptr, &area);
    SDL_RenderPresent(picture.renderer);
    picture.damaged = false;
    picture.lastPresent_ms = SDL_GetTicks64();
}

void toggleFullScreen(Picture& picture) {
    const bool full = (SDL_GetWindowFlags(picture.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(picture.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    picture.damaged = true;
}

}  // namespace Pictures
