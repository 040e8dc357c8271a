// The frame loop skips copying a slot whose tile and flips have not changed since it was last
// drawn. These runs compare both buffers after every frame with what drawing every slot every
// frame gives, while the mouse moves and paints, the mode switches, the view and the strip
// scroll and the map changes size.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/PixelBuffer.h"
#include "map/MapStore.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Mouse.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "tileset/TileBank.h"

namespace {

struct FrameCacheCase {
    int tileSize;
    int viewTilesX, viewTilesY;
    int mapWidth, mapHeight;
    int tileCount;
};

void PrintTo(const FrameCacheCase& c, std::ostream* os) {
    *os << c.tileSize << "-pixel tiles, view " << c.viewTilesX << "x" << c.viewTilesY << ", map " << c.mapWidth
        << "x" << c.mapHeight << ", " << c.tileCount << " tiles";
}

class FrameCacheTest : public testing::TestWithParam<FrameCacheCase> {
protected:
    Machine pc;
    EditorState ed;
    PixelBuffer view, strip;  // drawn in full every frame
    std::mt19937 random{12345};

    void SetUp() override {
        const FrameCacheCase& c = GetParam();
        resetMachine(pc, Host{});
        ed.pc = &pc;
        ed.tileWidth = ed.tileHeight = static_cast<int16_t>(c.tileSize);
        ed.viewTilesX = static_cast<int16_t>(c.viewTilesX);
        ed.viewTilesY = static_cast<int16_t>(c.viewTilesY);
        ed.viewX = ed.stripX = 10;
        ed.viewY = 20;
        ed.stripY = static_cast<int16_t>(8 * c.viewTilesY + 24);
        ed.tileCount = static_cast<int16_t>(c.tileCount);
        ed.stripLength = ed.tileCount >= 10 ? ed.viewTilesX : 10;
        ed.stripRows = 1;
        ed.modeCount = 2;
        ed.viewPixelWidth = ed.tileWidth * ed.viewTilesX;
        ed.viewPixelHeight = ed.tileHeight * ed.viewTilesY;
        ed.stripPixelWidth = ed.tileWidth * ed.stripLength;
        ed.stripPixelHeight = ed.tileHeight * ed.stripRows;
        TileBanks::allocate(ed.tileBank, c.tileSize, c.tileSize, c.tileCount);
        for (int t = 0; t < c.tileCount; ++t)
            for (int r = 0; r < c.tileSize; ++r)
                for (int col = 0; col < c.tileSize; ++col)
                    TileBanks::store(ed.tileBank, col, r, t, static_cast<int16_t>((37 * t + 11 * r + col) % 250 + 1));
        TileBanks::prepareDrawing(ed.tileBank);
        for (int i = 0; i < 64; ++i) ed.cursorSprite.pixels[i] = -1;
        ed.cursorSprite.width = ed.cursorSprite.height = 8;
        for (int i : {0, 1, 2, 3, 8, 9, 16, 18, 24, 27}) ed.cursorSprite.pixels[i] = 77;
        resizeMap(c.mapWidth, c.mapHeight);
        ed.viewBuffer = PixelBuffers::create(ed.viewPixelWidth, ed.viewPixelHeight);
        ed.stripBuffer = PixelBuffers::create(ed.stripPixelWidth, ed.stripPixelHeight);
        ed.viewSlotKeys.assign(static_cast<size_t>(ed.viewTilesX) * ed.viewTilesY, 0xFFFFFFFFu);
        ed.stripSlotKeys.assign(static_cast<size_t>(ed.stripLength) * ed.stripRows, 0xFFFFFFFFu);
        view = ed.viewBuffer;
        strip = ed.stripBuffer;
    }

    // A new map of random cells, with the scroll offsets brought back inside it as a load does.
    void resizeMap(int w, int h) {
        ed.mapWidth = static_cast<int16_t>(w);
        ed.mapHeight = static_cast<int16_t>(h);
        MapStore::allocate(ed, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) MapStore::putCell(ed, x, y, randomCell());
        ed.scrollX = static_cast<int16_t>(std::clamp<int>(ed.scrollX, 0, std::max(0, w - ed.viewTilesX)));
        ed.scrollY = static_cast<int16_t>(std::clamp<int>(ed.scrollY, 0, std::max(0, h - ed.viewTilesY)));
    }

    MapCell randomCell() {
        const int16_t tile = static_cast<int16_t>(std::uniform_int_distribution<int>(-1, ed.tileCount + 1)(random));
        const int16_t flipV = static_cast<int16_t>(std::uniform_int_distribution<int>(-1, 2)(random));
        const int16_t flipH = static_cast<int16_t>(std::uniform_int_distribution<int>(-1, 2)(random));
        return MapCell{0, flipV, flipH, tile};
    }

    // One frame drawn in full, with the state the frame starts from and the pointer it samples.
    void drawInFull(int16_t scrollX, int16_t scrollY, int16_t stripScroll, const std::vector<MapCell>& cells) {
        for (int y = 0; y < ed.viewTilesY; ++y)
            for (int x = 0; x < ed.viewTilesX; ++x) {
                if (x >= ed.mapWidth || y >= ed.mapHeight) continue;
                const MapCell& cell = cells[static_cast<size_t>(scrollY + y) * ed.mapWidth + scrollX + x];
                drawTileToBuffer(ed.tileBank, x, y, cell.tile, view, ed.viewPixelWidth, cell.flipH, cell.flipV);
            }
        for (int i = 0; i < ed.stripLength; ++i)
            drawTileToBuffer(ed.tileBank, i, 0, stripScroll + i, strip, ed.stripPixelWidth, 0, 0);
        if (ed.editMode == 1)
            overlayCursor(ed.pointerX, static_cast<int>(ed.mouseY), ed.cursorSprite, strip, ed.stripPixelWidth,
                          ed.stripPixelHeight);
        else
            overlayCursor(ed.pointerX, static_cast<int>(ed.mouseY), ed.cursorSprite, view, ed.viewPixelWidth,
                          ed.viewPixelHeight);
    }

    std::vector<MapCell> cells() {
        std::vector<MapCell> all;
        for (int y = 0; y < ed.mapHeight; ++y)
            for (int x = 0; x < ed.mapWidth; ++x) all.push_back(MapStore::getCell(ed, x, y));
        return all;
    }

    // Port values that are no command key, the arrows and Tab, with their break codes.
    uint8_t randomPortValue() {
        static const uint8_t values[] = {0, 15, 15, 15, 143, 143, 72, 75, 77, 80, 72, 75, 77, 80, 200, 203, 205, 208};
        return values[std::uniform_int_distribution<int>(0, sizeof values - 1)(random)];
    }
};

TEST_P(FrameCacheTest, BuffersMatchDrawingEverySlotEveryFrame) {
    std::uniform_int_distribution<int> anyX(0, 639), anyY(0, 199), percent(0, 99);
    for (int frame = 0; frame < 3000; ++frame) {
        if (percent(random) < 60) Mouse::moveTo(pc, anyX(random), anyY(random));
        if (percent(random) < 20) Mouse::setButtons(pc, percent(random) % 4);
        Keyboard::receiveScanCode(pc, randomPortValue());
        if (percent(random) < 1) {
            const FrameCacheCase& c = GetParam();
            resizeMap(std::uniform_int_distribution<int>(0, 2 * c.mapWidth)(random),
                      std::uniform_int_distribution<int>(0, 2 * c.mapHeight)(random));
        }
        const int16_t scrollX = ed.scrollX, scrollY = ed.scrollY, stripScroll = ed.stripScroll;
        const std::vector<MapCell> before = cells();
        runFrame(ed);
        drawInFull(scrollX, scrollY, stripScroll, before);
        ASSERT_EQ(ed.viewBuffer.bytes, view.bytes) << "view buffer after frame " << frame;
        ASSERT_EQ(ed.stripBuffer.bytes, strip.bytes) << "strip buffer after frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(TileAndMapSizes, FrameCacheTest,
                         testing::Values(FrameCacheCase{8, 10, 8, 30, 20, 40},   // scrolling map and strip
                                         FrameCacheCase{8, 10, 8, 4, 4, 5},      // map and tileset smaller
                                         FrameCacheCase{16, 8, 6, 20, 12, 15},   // tiles larger than 8
                                         FrameCacheCase{5, 12, 9, 30, 30, 25},   // tiles smaller than 8
                                         FrameCacheCase{3, 6, 6, 9, 9, 12}));    // several slots per cursor

}  // namespace
