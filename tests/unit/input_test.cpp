// The mouse sample's pointer and cell arithmetic, the ranges and the Tab debounce.
#include <gtest/gtest.h>

#include "pc/Failure.h"
#include "pc/Machine.h"
#include "pc/Mouse.h"
#include "shell/EditorState.h"
#include "shell/Input.h"

namespace {

struct InputTest : ::testing::Test {
    Machine pc;
    EditorState ed;
    void SetUp() override {
        resetMachine(pc, Host{});
        ed.pc = &pc;
        ed.tileWidth = ed.tileHeight = 8;
        ed.viewTilesX = 38;
        ed.viewTilesY = 18;
        ed.stripLength = 38;
        ed.stripRows = 1;
        ed.modeCount = 2;
    }
    void sampleAt(int x, int y) {
        Mouse::moveTo(pc, x, y);
        sampleMouse(ed);
    }
};

TEST_F(InputTest, PointerAndCellRoundAsTheFloatFormulasDo) {
    struct Case { int mouseX, mouseY, tileSize, scrollX; int pointerX, cellX, cellY; };
    const Case cases[] = {
        {17, 0, 8, 5, 8, 6, 0},    // 17/2 - 0.1 = 8.4
        {14, 7, 8, 0, 7, 0, 0},    // 7/8 - 0.4 = 0.475 gives cell 0
        {15, 8, 8, 0, 7, 0, 1},    // 7.4 rounds down to 7
        {1, 0, 8, 0, 0, 0, 0},     // 0.4
        {30, 0, 16, 0, 15, 1, 0},  // 15/16 - 0.4 = 0.5375: the last column of a 16-pixel tile counts for the next cell
        {28, 0, 16, 0, 14, 0, 0},
    };
    for (const Case& c : cases) {
        ed.tileWidth = ed.tileHeight = static_cast<int16_t>(c.tileSize);
        ed.scrollX = static_cast<int16_t>(c.scrollX);
        sampleAt(c.mouseX, c.mouseY);
        EXPECT_EQ(ed.pointerX, c.pointerX) << "mouseX " << c.mouseX;
        EXPECT_EQ(ed.cursorCellX, c.cellX) << "mouseX " << c.mouseX;
        EXPECT_EQ(ed.cursorCellY, c.cellY) << "mouseY " << c.mouseY;
    }
}

TEST_F(InputTest, ButtonsAreSampledAsFloats) {
    Mouse::setButtons(pc, 3);
    sampleAt(0, 0);
    EXPECT_EQ(ed.leftButton, 1.0f);
    EXPECT_EQ(ed.rightButton, 1.0f);
    Mouse::setButtons(pc, 2 | 4);
    sampleAt(0, 0);
    EXPECT_EQ(ed.leftButton, 0.0f);
    EXPECT_EQ(ed.rightButton, 1.0f);
}

TEST_F(InputTest, RangesFollowTheActiveArea) {
    ed.viewTilesX = 20;
    ed.viewTilesY = 10;
    ed.stripLength = 10;
    ed.editMode = 0;
    setMouseRanges(ed);
    EXPECT_EQ(pc.mouse.maxX, 319);
    EXPECT_EQ(pc.mouse.maxY, 79);
    ed.editMode = 1;
    Mouse::moveTo(pc, 300, 70);
    setMouseRanges(ed);
    EXPECT_EQ(pc.mouse.maxX, 159);
    EXPECT_EQ(pc.mouse.maxY, 7);
    EXPECT_EQ(pc.mouse.x, 159) << "the position moves inside the new range";
    EXPECT_EQ(pc.mouse.y, 7);
}

TEST_F(InputTest, CellOutsideSixteenBitsIsOverflow) {
    ed.scrollX = 32767;
    Mouse::moveTo(pc, 100, 0);
    try {
        sampleMouse(ed);
        FAIL() << "no failure";
    } catch (const RuntimeFailure& f) {
        EXPECT_EQ(f.code, 6);
    }
}

TEST_F(InputTest, TileSizeZeroIsDivisionByZero) {
    for (int axis = 0; axis < 2; ++axis) {
        ed.tileWidth = static_cast<int16_t>(axis == 0 ? 0 : 8);
        ed.tileHeight = static_cast<int16_t>(axis == 1 ? 0 : 8);
        try {
            sampleMouse(ed);
            FAIL() << "no failure, axis " << axis;
        } catch (const RuntimeFailure& f) {
            EXPECT_EQ(f.code, 11);
        }
    }
}

TEST_F(InputTest, TabTogglesOncePerPress) {
    const int16_t samples[] = {15, 15, 15, 143, 15, 15};
    const int16_t modes[] = {0, 0, 0, 0, 1, 1};  // tabArmed starts 0.0: a held Tab at the start does nothing
    for (int i = 0; i < 6; ++i) {
        ed.scanCode = samples[i];
        applyTabDebounce(ed);
        EXPECT_EQ(ed.editMode, modes[i]) << "sample " << i;
    }
    ed.scanCode = 143;
    applyTabDebounce(ed);
    ed.scanCode = 15;
    applyTabDebounce(ed);
    EXPECT_EQ(ed.editMode, 0) << "the second press toggles back";
}

}  // namespace
