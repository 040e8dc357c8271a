// Drawing tiles into buffers with their flips, the cursor overlay and the copy to the screen.
#include <gtest/gtest.h>

#include "display/PixelBuffer.h"
#include "display/View.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "tileset/TileBank.h"

namespace {

// A bank whose tile t holds the value 100 * t + 10 * row + column at (column, row).
TileBank numberedBank(int width, int height, int count) {
    TileBank bank;
    TileBanks::allocate(bank, width, height, count);
    for (int t = 0; t < count; ++t)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) TileBanks::store(bank, c, r, t, static_cast<int16_t>(10 * r + c + 100 * t));
    TileBanks::prepareDrawing(bank);
    return bank;
}

int pixel(const PixelBuffer& b, int c, int r) { return b.pixels()[r * b.width + c]; }

TEST(PixelBuffer, HeaderIsWidthInBitsThenHeight) {
    const PixelBuffer b = PixelBuffers::create(304, 144);
    ASSERT_EQ(b.bytes.size(), 4u + 304 * 144);
    EXPECT_EQ(b.bytes[0] | b.bytes[1] << 8, 304 * 8);
    EXPECT_EQ(b.bytes[2] | b.bytes[3] << 8, 144);
}

TEST(FlipIndex, MirrorsWithSevenMinusIWhateverTheTileSize) {
    EXPECT_EQ(flipIndex(0, 1), 7);
    EXPECT_EQ(flipIndex(7, 1), 0);
    EXPECT_EQ(flipIndex(8, 1), 0);
    EXPECT_EQ(flipIndex(15, 1), 0);
    EXPECT_EQ(flipIndex(5, 0), 5);
    EXPECT_EQ(flipIndex(12, -1), 12);
}

TEST(DrawTile, FlipsMirrorColumnsRowsOrBoth) {
    const TileBank bank = numberedBank(8, 8, 2);
    PixelBuffer b = PixelBuffers::create(16, 8);
    drawTileToBuffer(bank, 1, 0, 0, b, 16, 1, 0);
    EXPECT_EQ(pixel(b, 8 + 0, 2), 27) << "flipH: column 0 shows bank column 7";
    drawTileToBuffer(bank, 1, 0, 0, b, 16, 0, 1);
    EXPECT_EQ(pixel(b, 8 + 3, 0), 73) << "flipV: row 0 shows bank row 7";
    drawTileToBuffer(bank, 1, 0, 1, b, 16, 1, 1);
    EXPECT_EQ(pixel(b, 8 + 1, 2), (100 + 56) & 0xFF) << "both: turned by 180 degrees";
    EXPECT_EQ(pixel(b, 0, 0), 0) << "cell 0 untouched";
}

TEST(DrawTile, SixteenPixelTileMirrorsOnlyItsFirstEightColumns) {
    const TileBank bank = numberedBank(16, 16, 1);
    PixelBuffer b = PixelBuffers::create(16, 16);
    drawTileToBuffer(bank, 0, 0, 0, b, 16, 1, 0);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(pixel(b, c, 1), 10 + 7 - c);
    for (int c = 8; c < 16; ++c) EXPECT_EQ(pixel(b, c, 1), 10) << "columns 8-15 all show bank column 0";
}

TEST(DrawTile, MinusOneIs255AndTilesOutsideTheBankAreColourZero) {
    TileBank bank;
    TileBanks::allocate(bank, 8, 8, 1);
    TileBanks::store(bank, 2, 3, 0, -1);
    TileBanks::prepareDrawing(bank);
    PixelBuffer b = PixelBuffers::create(24, 8);
    b.pixels()[16] = 9;
    drawTileToBuffer(bank, 0, 0, 0, b, 24, 0, 0);
    drawTileToBuffer(bank, 2, 0, 5, b, 24, 0, 0);
    EXPECT_EQ(pixel(b, 2, 3), 255);
    EXPECT_EQ(pixel(b, 16, 0), 0) << "tile 5 of a 1-tile bank";
}

TEST(DrawTile, ColumnsPastTheBufferWidthAreSkipped) {
    const TileBank bank = numberedBank(8, 8, 1);
    PixelBuffer b = PixelBuffers::create(12, 8);
    drawTileToBuffer(bank, 1, 0, 0, b, 12, 0, 0);
    EXPECT_EQ(pixel(b, 11, 0), 3);
    EXPECT_EQ(pixel(b, 0, 1), 0) << "nothing wrapped into the next row";
}

TEST(Cursor, ClippedAtTheRightAndBottomEdgesAndTransparentElsewhere) {
    CursorSprite sprite;
    sprite.width = sprite.height = 8;
    for (int16_t& p : sprite.pixels) p = -1;
    for (int j = 0; j < 4; ++j) sprite.pixels[j] = 77;  // top row, columns 1-4
    PixelBuffer b = PixelBuffers::create(10, 4);
    for (int i = 0; i < 40; ++i) b.pixels()[i] = 5;
    overlayCursor(10 - 3, 3, sprite, b, 10, 4);
    EXPECT_EQ(pixel(b, 7, 3), 77);
    EXPECT_EQ(pixel(b, 9, 3), 77);
    EXPECT_EQ(pixel(b, 0, 0), 5) << "no wrap into row 0";
    EXPECT_EQ(pixel(b, 8, 2), 5) << "transparent pixels leave the tile";
}

TEST(Blit, CopiesAndClipsToTheScreen) {
    Machine pc;
    resetMachine(pc, Host{});
    PixelBuffer b = PixelBuffers::create(20, 3);
    for (int i = 0; i < 60; ++i) b.pixels()[i] = static_cast<uint8_t>(i + 1);
    blitBuffer(pc, 310, 198, b);
    EXPECT_EQ(pc.screen[198 * 320 + 310], 1);
    EXPECT_EQ(pc.screen[199 * 320 + 319], 30);
    EXPECT_EQ(pc.screen[0], 0) << "nothing wrapped around";
}

// The tile size comes from a map file. The view and strip buffers are bounded as the tile
// bank is: more than 1 GiB together is failure 7 before anything is allocated (3000 x 3000
// tiles in a 38 x 18 view would take 7.2 GB). The second case has a view buffer just under
// 1 GiB, which only the strip's buffer takes past the bound.
TEST(Views, BuffersOverOneGibibyteTogetherAreOutOfMemory) {
    struct Case {
        int16_t viewTilesX, viewTilesY, tileSize;
    };
    for (const Case& c : {Case{38, 18, 3000}, Case{6, 6, 5461}}) {
        SCOPED_TRACE(c.tileSize);
        View view;
        Tileset tileset;
        tileset.tileWidth = tileset.tileHeight = c.tileSize;
        Views::place(view, c.viewTilesX, c.viewTilesY);
        Views::measure(view, tileset);
        int code = 0;
        try {
            Views::createBuffers(view);
        } catch (const RuntimeFailure& failure) {
            code = failure.code;
        }
        EXPECT_EQ(code, 7);
        EXPECT_TRUE(view.viewBuffer.bytes.empty() && view.stripBuffer.bytes.empty());
    }
    // The largest view of 8 x 8 tiles is far inside the bound.
    View view;
    Tileset tileset;
    tileset.tileWidth = tileset.tileHeight = 8;
    Views::place(view, 38, 18);
    Views::measure(view, tileset);
    Views::createBuffers(view);
    EXPECT_EQ(view.viewBuffer.bytes.size(), 4u + 304 * 144);
}

}  // namespace
