// The mouse sample's pointer and cell arithmetic, the ranges and the Tab debounce.
#include <gtest/gtest.h>

#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Mouse.h"
#include "shell/EditorState.h"
#include "shell/Input.h"
#include "support/TestEditor.h"

namespace {

// Checks how the editor turns raw mouse and keyboard state into pointer, cell, button and mode
// values. Each fixture test starts from a freshly reset machine and an editor built on it, writes
// input into the machine or the editor's controls, runs one input step and reads back the controls
// or the mouse ranges. Error cases expect a RuntimeFailure with a given code. The keyboard flag
// test at the end needs no editor and drives a machine of its own.
struct InputTest : ::testing::Test {
    Machine pc;
    EditorState ed;
    void SetUp() override {
        resetMachine(pc, Host{});
        EditorShape shape;
        shape.viewTilesX = 38;
        shape.viewTilesY = 18;
        shape.tileCount = 38;
        // The input calls below take just the editor, yet the tests set the mouse in pc, so this
        // call must tie the two together.
        buildEditor(ed, pc, shape);
    }
    void sampleAt(int x, int y) {
        Mouse::moveTo(pc, x, y);
        sampleMouse(ed);
    }
};

TEST_F(InputTest, PointerAndCellRoundAsTheFloatFormulasDo) {
    struct Case { int mouseX, mouseY, tileSize, scrollX; int pointerX, cellX, cellY; };
    // First row traced: pointerX is 8, then 8/8 - 0.4 = 0.6 rounds to 1, and scrollX 5 makes it
    // cell 6.
    const Case cases[] = {
        {17, 0, 8, 5, 8, 6, 0},    // 17/2 - 0.1 = 8.4
        {14, 7, 8, 0, 7, 0, 0},    // 7/8 - 0.4 = 0.475 gives cell 0
        {15, 8, 8, 0, 7, 0, 1},    // 7.4 rounds down to 7
        {1, 0, 8, 0, 0, 0, 0},     // 0.4
        {30, 0, 16, 0, 15, 1, 0},  // 15/16 - 0.4 = 0.5375: the last column of a 16-pixel tile counts for the next cell
        {28, 0, 16, 0, 14, 0, 0},
    };
    for (const Case& c : cases) {
        ed.tileset.tileWidth = ed.tileset.tileHeight = static_cast<int16_t>(c.tileSize);
        ed.view.scrollX = static_cast<int16_t>(c.scrollX);
        sampleAt(c.mouseX, c.mouseY);
        EXPECT_EQ(ed.controls.pointerX, c.pointerX) << "mouseX " << c.mouseX;
        EXPECT_EQ(ed.controls.cursorCellX, c.cellX) << "mouseX " << c.mouseX;
        EXPECT_EQ(ed.controls.cursorCellY, c.cellY) << "mouseY " << c.mouseY;
    }
}

TEST_F(InputTest, ButtonsAreSampledAsFloats) {
    Mouse::setButtons(pc, 3);
    sampleAt(0, 0);
    EXPECT_EQ(ed.controls.leftButton, 1.0f);
    EXPECT_EQ(ed.controls.rightButton, 1.0f);
    // Bit 0 is the left button and bit 1 the right. Bit 2 must reach neither, and the right button
    // must read 1, not the mask value 2.
    Mouse::setButtons(pc, 2 | 4);
    sampleAt(0, 0);
    EXPECT_EQ(ed.controls.leftButton, 0.0f);
    EXPECT_EQ(ed.controls.rightButton, 1.0f);
}

TEST_F(InputTest, RangesFollowTheActiveArea) {
    ed.view.viewTilesX = 20;
    ed.view.viewTilesY = 10;
    ed.view.stripLength = 10;
    ed.controls.editMode = EditMode::map;
    setMouseRanges(ed);
    // Horizontal mouse units are half pixels: 20 tiles of 8 pixels give 20 * 8 * 2 - 1 = 319,
    // while vertically 10 * 8 - 1 = 79.
    EXPECT_EQ(pc.mouse.maxX, 319);
    EXPECT_EQ(pc.mouse.maxY, 79);
    ed.controls.editMode = EditMode::strip;
    // Inside the map range but outside the strip's, so the next call has to pull both coordinates
    // in.
    Mouse::moveTo(pc, 300, 70);
    setMouseRanges(ed);
    EXPECT_EQ(pc.mouse.maxX, 159);
    EXPECT_EQ(pc.mouse.maxY, 7);
    EXPECT_EQ(pc.mouse.x, 159) << "the position moves inside the new range";
    EXPECT_EQ(pc.mouse.y, 7);
}

TEST_F(InputTest, CellOutsideSixteenBitsIsOverflow) {
    ed.view.scrollX = 32767;
    // 100/2 - 0.1 rounds to pointer 50; with 8-pixel tiles that is cell 6, and 6 + 32767 no longer
    // fits in int16_t.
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
        // Just one size is zero in each pass, so each axis has to raise the failure by itself.
        ed.tileset.tileWidth = static_cast<int16_t>(axis == 0 ? 0 : 8);
        ed.tileset.tileHeight = static_cast<int16_t>(axis == 1 ? 0 : 8);
        try {
            sampleMouse(ed);
            FAIL() << "no failure, axis " << axis;
        } catch (const RuntimeFailure& f) {
            EXPECT_EQ(f.code, 11);
        }
    }
}

TEST_F(InputTest, TabTogglesOncePerPress) {
    // 15 is Tab going down and 143 (15 + 128) Tab coming up. The release arms the toggle, the next
    // 15 fires it, and the repeated 15 of a held key must not fire again.
    const int16_t samples[] = {15, 15, 15, 143, 15, 15};
    const EditMode map = EditMode::map, strip = EditMode::strip;
    const EditMode modes[] = {map, map, map, map, strip, strip};  // tabArmed starts false: a held Tab at the start does nothing
    for (int i = 0; i < 6; ++i) {
        ed.controls.scanCode = samples[i];
        applyTabDebounce(ed);
        EXPECT_EQ(ed.controls.editMode, modes[i]) << "sample " << i;
    }
    // Tab is still down from the last sample, so a release must come first or the next 15 would
    // count as a repeat.
    ed.controls.scanCode = 143;
    applyTabDebounce(ed);
    ed.controls.scanCode = 15;
    applyTabDebounce(ed);
    EXPECT_EQ(ed.controls.editMode, EditMode::map) << "the second press toggles back";
}

}  // namespace

// The keyboard flags follow the make and break codes of Shift, Ctrl and Alt whatever else
// the port shows, as the PC's keyboard handler keeps them.
TEST(KeyboardFlags, FollowShiftCtrlAndAltCodes) {
    Machine pc;
    resetMachine(pc, Host{});
    struct Case { uint8_t code; uint8_t flags; const char* fault; };
    // The rows share one machine and run in order, so each expected value builds on the rows
    // before it. A break code is the make code plus 128, as in 29 and 157 for Ctrl.
    const Case cases[] = {
        {29, ShiftFlag::ctrl, "Ctrl down"},
        {44, ShiftFlag::ctrl, "another key leaves the flags"},
        {172, ShiftFlag::ctrl, "its break code too"},
        {42, ShiftFlag::ctrl | ShiftFlag::leftShift, "left Shift"},
        {54, ShiftFlag::ctrl | ShiftFlag::leftShift | ShiftFlag::rightShift, "right Shift beside it"},
        {170, ShiftFlag::ctrl | ShiftFlag::rightShift, "left Shift up keeps the right one"},
        {56, ShiftFlag::ctrl | ShiftFlag::rightShift | ShiftFlag::alt, "Alt"},
        {157, ShiftFlag::rightShift | ShiftFlag::alt, "Ctrl up"},
        {182, ShiftFlag::alt, "right Shift up"},
        {184, 0, "Alt up"},
    };
    for (const Case& c : cases) {
        Keyboard::receiveScanCode(pc, c.code);
        EXPECT_EQ(Keyboard::shiftFlags(pc), c.flags) << c.fault;
        EXPECT_EQ(Keyboard::readPort(pc), c.code) << c.fault;
    }
    // A front-end that shows the port later tells the flags at once.
    Keyboard::trackShiftKeys(pc, 29);
    EXPECT_EQ(Keyboard::shiftFlags(pc), ShiftFlag::ctrl);
    // The port still shows the last received code, 184, because tracking changes the flags alone.
    EXPECT_EQ(Keyboard::readPort(pc), 184);
    Keyboard::releaseShiftKeys(pc);
    EXPECT_EQ(Keyboard::shiftFlags(pc), 0);
}
