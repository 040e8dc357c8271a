// The frame loop skips copying a slot whose tile and flips have not changed since it was last
// drawn. These runs compare both buffers after every frame with what drawing every slot every
// frame gives, while the mouse moves and paints, the mode switches, the view and the strip
// scroll and the map changes size.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/PixelBuffer.h"
#include "display/View.h"
#include "map/MapStore.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Mouse.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "support/TestEditor.h"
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
        EditorShape shape;
        shape.tileSize = c.tileSize;
        shape.viewTilesX = c.viewTilesX;
        shape.viewTilesY = c.viewTilesY;
        shape.tileCount = c.tileCount;
        buildEditor(ed, pc, shape);
        for (int t = 0; t < c.tileCount; ++t)
            for (int r = 0; r < c.tileSize; ++r)
                for (int col = 0; col < c.tileSize; ++col)
                    TileBanks::store(ed.tileset.bank, col, r, t, static_cast<int16_t>((37 * t + 11 * r + col) % 250 + 1));
        TileBanks::prepareDrawing(ed.tileset.bank);
        resizeMap(c.mapWidth, c.mapHeight);
        view = ed.view.viewBuffer;
        strip = ed.view.stripBuffer;
    }

    // A new map of random cells, with the scroll offsets brought back inside it as a load does.
    void resizeMap(int w, int h) {
        ed.map.mapWidth = static_cast<int16_t>(w);
        ed.map.mapHeight = static_cast<int16_t>(h);
        MapStore::allocate(ed.map, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) MapStore::putCell(*ed.pc, ed.map, x, y, randomCell());
        ed.view.scrollX = static_cast<int16_t>(std::clamp<int>(ed.view.scrollX, 0, std::max(0, w - ed.view.viewTilesX)));
        ed.view.scrollY = static_cast<int16_t>(std::clamp<int>(ed.view.scrollY, 0, std::max(0, h - ed.view.viewTilesY)));
    }

    MapCell randomCell() {
        const int16_t tile = static_cast<int16_t>(std::uniform_int_distribution<int>(-1, ed.tileset.tileCount + 1)(random));
        const int16_t flipV = static_cast<int16_t>(std::uniform_int_distribution<int>(-1, 2)(random));
        const int16_t flipH = static_cast<int16_t>(std::uniform_int_distribution<int>(-1, 2)(random));
        return MapCell{0, flipV, flipH, tile};
    }

    // One frame drawn in full, with the state the frame starts from and the pointer it samples.
    // Slots beyond the map show colour 0 under this frame's cursor.
    void drawInFull(int16_t scrollX, int16_t scrollY, int16_t stripScroll, const std::vector<MapCell>& cells) {
        for (int y = 0; y < ed.view.viewTilesY; ++y)
            for (int x = 0; x < ed.view.viewTilesX; ++x) {
                if (x >= ed.map.mapWidth || y >= ed.map.mapHeight) {
                    Views::clearSlot(view, x, y, ed.tileset.tileWidth, ed.tileset.tileHeight);
                    continue;
                }
                const MapCell& cell = cells[static_cast<size_t>(scrollY + y) * ed.map.mapWidth + scrollX + x];
                drawTileToBuffer(ed.tileset.bank, x, y, cell.tile, view, ed.view.viewPixelWidth, cell.flipH, cell.flipV);
            }
        for (int i = 0; i < ed.view.stripLength; ++i)
            drawTileToBuffer(ed.tileset.bank, i, 0, stripScroll + i, strip, ed.view.stripPixelWidth, 0, 0);
        if (ed.controls.editMode == EditMode::strip)
            overlayCursor(ed.controls.pointerX, static_cast<int>(ed.controls.mouseY), ed.view.cursorSprite, strip, ed.view.stripPixelWidth,
                          ed.view.stripPixelHeight);
        else
            overlayCursor(ed.controls.pointerX, static_cast<int>(ed.controls.mouseY), ed.view.cursorSprite, view, ed.view.viewPixelWidth,
                          ed.view.viewPixelHeight);
    }

    std::vector<MapCell> cells() {
        std::vector<MapCell> all;
        for (int y = 0; y < ed.map.mapHeight; ++y)
            for (int x = 0; x < ed.map.mapWidth; ++x) all.push_back(MapStore::getCell(*ed.pc, ed.map, x, y));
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
        const int16_t scrollX = ed.view.scrollX, scrollY = ed.view.scrollY, stripScroll = ed.view.stripScroll;
        const std::vector<MapCell> before = cells();
        runFrame(ed);
        drawInFull(scrollX, scrollY, stripScroll, before);
        ASSERT_EQ(ed.view.viewBuffer.bytes, view.bytes) << "view buffer after frame " << frame;
        ASSERT_EQ(ed.view.stripBuffer.bytes, strip.bytes) << "strip buffer after frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(TileAndMapSizes, FrameCacheTest,
                         testing::Values(FrameCacheCase{8, 10, 8, 30, 20, 40},   // scrolling map and strip
                                         FrameCacheCase{8, 10, 8, 4, 4, 5},      // map and tileset smaller
                                         FrameCacheCase{16, 8, 6, 20, 12, 15},   // tiles larger than 8
                                         FrameCacheCase{5, 12, 9, 30, 30, 25},   // tiles smaller than 8
                                         FrameCacheCase{3, 6, 6, 9, 9, 12}));    // several slots per cursor

}  // namespace
