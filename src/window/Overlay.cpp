#include "window/Overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// DejaVu Sans Mono of Debian's fonts-dejavu-core; TILEMAP13_FONT names another file.
constexpr const char* defaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// One line of the card: the key on the left, what it does on the right.
struct HelpLine {
    const char* key = "";
    const char* does = "";
};

constexpr HelpLine helpLines[] = {
    {"Tab", "switch between painting the map and picking tiles in the strip"},
    {"arrows, keypad 4 6 8 2", "scroll the map; Left / Right scroll the strip in strip mode"},
    {"left / right button", "map: paint with the left / right brush"},
    {"", "strip: pick the tile for the left / right brush"},
    {"O / P", "palette bank of the left / right brush"},
    {"Home / End, keypad 7 / 1", "flip the left brush horizontally / vertically"},
    {"PgUp / PgDn, keypad 9 / 3", "flip the right brush horizontally / vertically"},
    {"R", "replace the left brush's tile by the right brush everywhere"},
    {"E", "shift the whole map by one cell"},
    {"U", "fill the map with the left brush"},
    {"S / L", "save / load the map as a C array"},
    {"Q", "quit (Quit? Y/N:)"},
    {"", ""},
    {"F1", "this card; any key or click closes it"},
    {"F2", "hide / show the status bar"},
    {"F11, Alt+Enter", "full screen on / off"},
    {"F12", "screenshot: tilemap13-YYYYMMDD-HHMMSS.png in this folder"},
    {"mouse", "the editor's cursor is drawn where the pointer is"},
    {"--mouse capture", "the editor takes the mouse; Ctrl+F10 frees it, a click takes it back"},
};
constexpr int helpColumns = 26;  // characters of the key column
constexpr int helpWidth_chars = 100;
constexpr int helpRows = static_cast<int>(sizeof helpLines / sizeof helpLines[0]) + 2;  // and a margin above, below

constexpr SDL_Color barInk{220, 220, 220, 255};
constexpr SDL_Color cardInk{235, 235, 235, 255};
constexpr SDL_Color keyInk{255, 220, 120, 255};

void setSize(Overlay& overlay, int size_px) {
    size_px = std::max(6, size_px);
    if (overlay.fontSize_px == size_px) return;
    TTF_SetFontSize(overlay.font, size_px);
    overlay.fontSize_px = size_px;
}

// Draws one line of text with its top-left corner at (x, y); returns its width.
int drawText(SDL_Renderer* renderer, TTF_Font* font, const char* text, SDL_Color ink, int x, int y) {
    if (text[0] == '\0') return 0;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text, ink);
    if (surface == nullptr) return 0;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    const SDL_Rect target{x, y, surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (texture == nullptr) return 0;
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_DestroyTexture(texture);
    return target.w;
}

void drawBar(Overlay& overlay, SDL_Renderer* renderer, SDL_Rect bar) {
    SDL_SetRenderDrawColor(renderer, 24, 24, 32, 255);
    SDL_RenderFillRect(renderer, &bar);
    // A line too long for the bar is set smaller, down to 60 % of the size; longer still, it
    // shows its beginning.
    const int margin = bar.h / 4;
    const int fullSize = bar.h * 11 / 20;
    const std::string text = overlay.barText.empty() ? " " : overlay.barText;
    setSize(overlay, fullSize);
    int fullWidth = 0;
    if (TTF_SizeUTF8(overlay.font, text.c_str(), &fullWidth, nullptr) == 0 && fullWidth > bar.w - 2 * margin)
        setSize(overlay, std::max(fullSize * 3 / 5, fullSize * (bar.w - 2 * margin) / fullWidth));
    if (overlay.barTexture == nullptr || overlay.barTextureText != overlay.barText ||
        overlay.barTextureSize_px != overlay.fontSize_px) {
        if (overlay.barTexture != nullptr) SDL_DestroyTexture(overlay.barTexture);
        overlay.barTexture = nullptr;
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended(overlay.font, text.c_str(), barInk)) {
            overlay.barTexture = SDL_CreateTextureFromSurface(renderer, surface);
            SDL_FreeSurface(surface);
        }
        overlay.barTextureText = overlay.barText;
        overlay.barTextureSize_px = overlay.fontSize_px;
    }
    if (overlay.barTexture == nullptr) return;
    int w = 0, h = 0;
    SDL_QueryTexture(overlay.barTexture, nullptr, nullptr, &w, &h);
    const int shown = std::min(w, bar.w - 2 * margin);
    const SDL_Rect source{0, 0, shown, h};
    const SDL_Rect target{bar.x + margin, bar.y + (bar.h - h) / 2, shown, h};
    SDL_RenderCopy(renderer, overlay.barTexture, &source, &target);
}

void drawCard(Overlay& overlay, SDL_Renderer* renderer, SDL_Rect picture) {
    // The font size that fits the card's rows and columns into the picture.
    setSize(overlay, 64);
    int charW = 0, lineH = TTF_FontLineSkip(overlay.font);
    TTF_GlyphMetrics(overlay.font, 'M', nullptr, nullptr, nullptr, nullptr, &charW);
    const double fit = std::min(0.95 * picture.w / std::max(1, charW * helpWidth_chars),
                                0.95 * picture.h / std::max(1, lineH * helpRows));
    setSize(overlay, static_cast<int>(64 * fit));
    lineH = TTF_FontLineSkip(overlay.font);
    TTF_GlyphMetrics(overlay.font, 'M', nullptr, nullptr, nullptr, nullptr, &charW);
    const int cardW = charW * helpWidth_chars, cardH = lineH * helpRows;
    const SDL_Rect card{picture.x + (picture.w - cardW) / 2, picture.y + (picture.h - cardH) / 2, cardW, cardH};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 16, 24, 48, 235);
    SDL_RenderFillRect(renderer, &card);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 255, 220, 120, 255);
    SDL_RenderDrawRect(renderer, &card);
    int y = card.y + lineH;
    for (const HelpLine& line : helpLines) {
        drawText(renderer, overlay.font, line.key, keyInk, card.x + charW, y);
        drawText(renderer, overlay.font, line.does, cardInk, card.x + charW * (helpColumns + 2), y);
        y += lineH;
    }
}

}  // namespace

namespace Overlays {

bool open(Overlay& overlay) {
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "tilemap13: no status bar and help: %s\n", TTF_GetError());
        return false;
    }
    const char* path = std::getenv("TILEMAP13_FONT");
    overlay.font = TTF_OpenFont(path != nullptr ? path : defaultFont, 16);
    if (overlay.font == nullptr) {
        std::fprintf(stderr, "tilemap13: no status bar and help: %s\n", TTF_GetError());
        TTF_Quit();
        return false;
    }
    overlay.fontSize_px = 16;
    return true;
}

void close(Overlay& overlay) {
    if (overlay.barTexture != nullptr) SDL_DestroyTexture(overlay.barTexture);
    overlay.barTexture = nullptr;
    if (overlay.font != nullptr) {
        TTF_CloseFont(overlay.font);
        TTF_Quit();
    }
    overlay.font = nullptr;
}

void draw(Overlay& overlay, SDL_Renderer* renderer, SDL_Rect bar, SDL_Rect picture) {
    if (overlay.font == nullptr) return;
    if (bar.h > 0) drawBar(overlay, renderer, bar);
    if (overlay.helpShown) drawCard(overlay, renderer, picture);
}

}  // namespace Overlays
