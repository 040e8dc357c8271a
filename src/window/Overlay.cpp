/*
 * Draws the status bar and the help card with SDL_ttf through a renderer the caller owns. A single
 * font serves both and is resized in place, so code that measures or renders text must first set
 * the size it needs. The bar's lines are kept as textures until its text or size changes, while
 * the card is rendered afresh in each drawing. The kept textures belong to the renderer, so close
 * has to run before the renderer is destroyed. When open fails the font stays null and draw does
 * nothing.
 */
#include "window/Overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "window/BarText.h"
#include "window/HelpCard.h"

namespace {

// DejaVu Sans Mono of Debian's fonts-dejavu-core; TILEMAP13_FONT names another file.
constexpr const char* defaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Key texts start in column 1 of the card and descriptions in column 28 (helpColumns + 2), which
// leaves one column free between a full key text and its description.
constexpr int helpColumns = 26;  // characters of the key column
constexpr int helpWidth_chars = 100;
constexpr int helpRows = static_cast<int>(sizeof HelpCard::lines / sizeof HelpCard::lines[0]) + 2;  // and a margin above, below

constexpr SDL_Color barInk{220, 220, 220, 255};
constexpr SDL_Color cardInk{235, 235, 235, 255};
constexpr SDL_Color keyInk{255, 220, 120, 255};

// Goes through fontSize_px so that the font is touched only when the size really changes; SDL_ttf
// drops its cached glyphs on a change. Sizes under 6 are raised to 6, so a computed 0 never
// reaches SDL_ttf.
void setSize(Overlay& overlay, int size_px) {
    size_px = std::max(6, size_px);
    if (overlay.fontSize_px == size_px) return;
    TTF_SetFontSize(overlay.font, size_px);
    overlay.fontSize_px = size_px;
}

// Draws one line of text with its top-left corner at (x, y); returns its width.
int drawText(SDL_Renderer* renderer, TTF_Font* font, const char* text, SDL_Color ink, int x, int y) {
    // Empty text has no width, and SDL_ttf reports that as an error rather than giving a surface.
    if (text[0] == '\0') return 0;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text, ink);
    if (surface == nullptr) return 0;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    // Copies the size out of the surface, which is freed before the texture is drawn.
    const SDL_Rect target{x, y, surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (texture == nullptr) return 0;
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_DestroyTexture(texture);
    return target.w;
}

// Clearing the list matters as much as freeing: an empty list is what makes drawBar render again.
void dropBarTextures(Overlay& overlay) {
    for (SDL_Texture* texture : overlay.barTextures) SDL_DestroyTexture(texture);
    overlay.barTextures.clear();
}

// The line set so that all of it shows (BarText.h): a line cut at its end would hide the frame
// rate, the last file or why the last action cannot be undone.
void drawBar(Overlay& overlay, SDL_Renderer* renderer, SDL_Rect bar) {
    SDL_SetRenderDrawColor(renderer, 24, 24, 32, 255);
    SDL_RenderFillRect(renderer, &bar);
    const int margin = bar.h / 4;
    const int width = bar.w - 2 * margin;
    // A blank stands in for empty text so that there is still a line to render. Its texture keeps
    // the list filled, and the empty bar is not rendered again in each drawing.
    const std::string text = overlay.barText.empty() ? " " : overlay.barText;
    // Compares with barText itself, not with the blank put in its place. If no line could be
    // rendered the list stays empty and the next drawing tries again.
    if (overlay.barTextures.empty() || overlay.barTexturesText != overlay.barText || overlay.barTexturesWidth != bar.w ||
        overlay.barTexturesHeight != bar.h) {
        dropBarTextures(overlay);
        // Both callbacks resize the shared font to measure it. Text that cannot be measured counts
        // as 0 wide.
        const BarFont font{
            [&overlay](const std::string& part, int size_px) {
                setSize(overlay, size_px);
                int w = 0;
                return TTF_SizeUTF8(overlay.font, part.c_str(), &w, nullptr) == 0 ? w : 0;
            },
            [&overlay](int size_px) {
                setSize(overlay, size_px);
                return TTF_FontLineSkip(overlay.font);
            }};
        // The size passed in is 11/20 of the bar's height: 22 for a bar of 40 pixels.
        const BarText fitted = BarTexts::fit(text, width, bar.h, bar.h * 11 / 20, font);
        // Measuring may have left the font at another size than the one chosen.
        setSize(overlay, fitted.size_px);
        for (const std::string& line : fitted.lines) {
            SDL_Surface* surface = TTF_RenderUTF8_Blended(overlay.font, line.c_str(), barInk);
            if (surface == nullptr) continue;
            if (SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface))
                overlay.barTextures.push_back(texture);
            SDL_FreeSurface(surface);
        }
        // Stored with the textures, because drawCard changes the font's size and later drawings of
        // the bar do not set it back.
        overlay.barLineSkip = TTF_FontLineSkip(overlay.font);
        overlay.barTexturesText = overlay.barText;
        overlay.barTexturesWidth = bar.w;
        overlay.barTexturesHeight = bar.h;
    }
    if (overlay.barTextures.empty()) return;
    const int lineSkip = overlay.barLineSkip;
    // Centres the block of lines: two lines of 18 pixels in a bar of 40 start 2 pixels down.
    int y = bar.y + (bar.h - lineSkip * static_cast<int>(overlay.barTextures.size())) / 2;
    for (SDL_Texture* texture : overlay.barTextures) {
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        // A line that is still too wide loses its right end; source and target have the same
        // width, so it is not squeezed.
        const int shown = std::min(w, width);
        const SDL_Rect source{0, 0, shown, h};
        const SDL_Rect target{bar.x + margin, y + (lineSkip - h) / 2, shown, h};
        SDL_RenderCopy(renderer, texture, &source, &target);
        y += lineSkip;
    }
}

void drawCard(Overlay& overlay, SDL_Renderer* renderer, SDL_Rect picture) {
    // The font size that fits the card's rows and columns into the picture.
    setSize(overlay, 64);
    int charW = 0, lineH = TTF_FontLineSkip(overlay.font);
    TTF_GlyphMetrics(overlay.font, 'M', nullptr, nullptr, nullptr, nullptr, &charW);
    // The smaller ratio wins, so both directions fit with 5 percent to spare. If M is 39 pixels
    // wide at size 64, a picture 1280 wide gives 1216 / 3900, about 0.31, and so size 19. The max
    // calls keep a failed measurement from dividing by zero.
    const double fit = std::min(0.95 * picture.w / std::max(1, charW * helpWidth_chars),
                                0.95 * picture.h / std::max(1, lineH * helpRows));
    setSize(overlay, static_cast<int>(64 * fit));
    // Measured again, since glyph sizes are rounded to whole pixels and do not shrink exactly in
    // proportion.
    lineH = TTF_FontLineSkip(overlay.font);
    TTF_GlyphMetrics(overlay.font, 'M', nullptr, nullptr, nullptr, nullptr, &charW);
    const int cardW = charW * helpWidth_chars, cardH = lineH * helpRows;
    const SDL_Rect card{picture.x + (picture.w - cardW) / 2, picture.y + (picture.h - cardH) / 2, cardW, cardH};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 16, 24, 48, 235);
    SDL_RenderFillRect(renderer, &card);
    // Put back so that later fills with this renderer are opaque.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 255, 220, 120, 255);
    SDL_RenderDrawRect(renderer, &card);
    int y = card.y + lineH;
    for (const HelpLine& line : HelpCard::lines) {
        drawText(renderer, overlay.font, line.key, keyInk, card.x + charW, y);
        drawText(renderer, overlay.font, line.does, cardInk, card.x + charW * (helpColumns + 2), y);
        y += lineH;
    }
}

}  // namespace

namespace Overlays {

// On failure TTF is shut down again and the font stays null, which is how draw and close know that
// there is nothing to use.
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
    // Must equal the size given to TTF_OpenFont, or setSize would skip a change that is needed.
    overlay.fontSize_px = 16;
    return true;
}

// The font also tells whether TTF_Init is still to be undone, so a second call, or one after a
// failed open, does not call TTF_Quit once too often.
void close(Overlay& overlay) {
    dropBarTextures(overlay);
    if (overlay.font != nullptr) {
        TTF_CloseFont(overlay.font);
        TTF_Quit();
    }
    overlay.font = nullptr;
}

// The card goes over what is already drawn, so the caller draws the picture first and presents
// afterwards. A bar of height 0 is left out.
void draw(Overlay& overlay, SDL_Renderer* renderer, SDL_Rect bar, SDL_Rect picture) {
    if (overlay.font == nullptr) return;
    if (bar.h > 0) drawBar(overlay, renderer, bar);
    if (overlay.helpShown) drawCard(overlay, renderer, picture);
}

}  // namespace Overlays
