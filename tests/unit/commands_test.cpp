// The command keys, the brush and whole-map commands and the recovery menu, driven by typed
// keys: keys typed before a command stand in the keyboard buffer (a flushing command
// discards them), keys of the script arrive one at a time whenever the editor waits for
// one. A wait with nothing left in the script fails the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "commands/FrameRate.h"
#include "commands/Recovery.h"
#include "map/MapStore.h"
#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "pc/Retry.h"
#include "pc/ScanCodes.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "support/TestEditor.h"
#include "support/TypingHost.h"

namespace {

TypedKey keyOf(char c) { return Keys::typedCharacter(static_cast<uint8_t>(c)); }

MapCell cellWithTile(int tile) {
    // Palette and flips differ from cell to cell, so a move that copies only the tile shows.
    return MapCell{static_cast<int16_t>(tile + 10), static_cast<int16_t>(tile & 1),
                   static_cast<int16_t>(tile >> 1 & 1), static_cast<int16_t>(tile)};
}

enum class Storage { memory, workFile };

void PrintTo(Storage storage, std::ostream* os) { *os << (storage == Storage::memory ? "memory" : "work file"); }

class CommandsTest : public testing::TestWithParam<Storage> {
protected:
    Machine pc;
    TypingHost script;
    EditorState ed;
    std::filesystem::path startDir = std::filesystem::current_path();
    std::filesystem::path tempDir;

    void SetUp() override {
        resetMachine(pc, script.host());
        buildEditor(ed, pc, EditorShape{});
        char pattern[] = "/tmp/commands_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tempDir = pattern;
        std::filesystem::current_path(tempDir);
        startFrameRateTimer(ed);
        installRecoveryMenu(ed);
    }

    void TearDown() override {
        ed.map = Map{};  // closes the work file
        std::filesystem::current_path(startDir);
        std::filesystem::remove_all(tempDir);
    }

    // Cells 1, 2, 3, ... row by row, in the storage of the test's parameter.
    void makeMap(int w, int h) {
        ed.map.mapWidth = static_cast<int16_t>(w);
        ed.map.mapHeight = static_cast<int16_t>(h);
        if (GetParam() == Storage::workFile)
            WorkFile::open(*ed.pc, ed.map);
        else
            MapStore::allocate(ed.map, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) MapStore::putCell(*ed.pc, ed.map, x, y, cellWithTile(y * w + x + 1));
    }

    std::vector<MapCell> mapCells() {
        std::vector<MapCell> cells;
        for (int y = 0; y < ed.map.mapHeight; ++y)
            for (int x = 0; x < ed.map.mapWidth; ++x) cells.push_back(MapStore::getCell(*ed.pc, ed.map, x, y));
        return cells;
    }

    void typeNow(const std::string& text) {
        for (char c : text) ASSERT_TRUE(Keyboard::typeKey(pc, keyOf(c)));
    }
    void typeLater(const std::string& text) { script.type(text); }

    bool askedWith(const std::string& question) const {
        for (const std::string& row : script.row25AtWaits)
            if (row.rfind(question, 0) == 0) return true;
        return false;
    }

    // What every question frame leaves: a cleared screen with the two frames, the report on.
    void expectScreenRebuilt() {
        for (int r = 1; r <= textRows; ++r) EXPECT_EQ(textRow(pc, r), "") << "row " << r;
        EXPECT_EQ(Screen::readPixel(pc, ed.view.viewX - 1, ed.view.viewY - 1), 14);
        EXPECT_EQ(Screen::readPixel(pc, ed.view.stripX - 1, ed.view.stripY - 1), 14);
        EXPECT_EQ(Screen::readPixel(pc, 0, 199), 0);
        EXPECT_TRUE(pc.timer.enabled);
        EXPECT_FALSE(script.timerOnAtAWait) << "the frame-rate report was on during the question";
    }

    void putReportOnRow25() {
        Console::setCursor(pc, 25, 1);
        Console::print(pc, "FPS: 57 ");
    }
};

std::string storageName(const testing::TestParamInfo<Storage>& info) {
    return info.param == Storage::memory ? "memory" : "workFile";
}

INSTANTIATE_TEST_SUITE_P(Storage, CommandsTest, testing::Values(Storage::memory, Storage::workFile), storageName);

// Tile numbers of the map row by row, 0 for a zero cell.
std::vector<MapCell> cellsOfTiles(const std::vector<int>& tiles) {
    std::vector<MapCell> cells;
    for (int t : tiles) cells.push_back(t == 0 ? MapCell{} : cellWithTile(t));
    return cells;
}

// ---- The command table ----------------------------------------------------------------

TEST(ToggleFlip, AnyNonzeroFlagBecomesZeroAndZeroBecomesOne) {
    const int16_t cases[][2] = {{0, 1}, {1, 0}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) {
        int16_t flag = c[0];
        toggleFlip(flag);
        EXPECT_EQ(flag, c[1]) << "from " << c[0];
    }
}

TEST_P(CommandsTest, FlipKeysInvertTheirOwnFlagOncePerFrameAndLeaveRow25Alone) {
    makeMap(2, 2);
    putReportOnRow25();
    struct Case {
        int16_t scanCode;
        int16_t Brush::*flag;
        bool left;
    };
    const Case cases[] = {{71, &Brush::flipH, true}, {73, &Brush::flipH, false},
                          {79, &Brush::flipV, true}, {81, &Brush::flipV, false}};
    for (const Case& c : cases) {
        ed.controls.leftBrush = ed.controls.rightBrush = Brush{};
        for (int frame = 1; frame <= 5; ++frame) {
            ed.controls.scanCode = c.scanCode;
            dispatchCommand(ed);
            const Brush& changed = c.left ? ed.controls.leftBrush : ed.controls.rightBrush;
            const Brush& other = c.left ? ed.controls.rightBrush : ed.controls.leftBrush;
            EXPECT_EQ(changed.*c.flag, frame % 2) << "scan code " << c.scanCode << " frame " << frame;
            EXPECT_EQ(changed.palette, 0);
            EXPECT_EQ(changed.flipH + changed.flipV, frame % 2) << "only one flag may change";
            EXPECT_EQ(other.flipH + other.flipV + other.palette, 0);
        }
    }
    EXPECT_EQ(textRow(pc, 25), "FPS: 57");
    EXPECT_TRUE(pc.timer.enabled);
}

TEST_P(CommandsTest, ScanCodesOutsideTheTableRunNothing) {
    makeMap(3, 2);
    putReportOnRow25();
    typeNow("y");
    // Break codes of command keys, Enter, Tab, the shell's own keys, Esc, Shift.
    const int16_t others[] = {0, 1, 15, 16, 28, 42, 72, 75, 77, 80, 152, 153, 156, 199, 201, 207, 209, 147};
    for (int16_t code : others) {
        ed.controls.scanCode = code;
        dispatchCommand(ed);
    }
    EXPECT_EQ(mapCells(), cellsOfTiles({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ed.controls.leftBrush.flipH + ed.controls.leftBrush.flipV + ed.controls.leftBrush.palette, 0);
    EXPECT_EQ(ed.controls.rightBrush.flipH + ed.controls.rightBrush.flipV + ed.controls.rightBrush.palette, 0);
    EXPECT_EQ(textRow(pc, 25), "FPS: 57");
    EXPECT_EQ(pc.keyBuffer.count, 1);
    EXPECT_TRUE(pc.timer.enabled);
    EXPECT_TRUE(script.row25AtWaits.empty());
}

// A request to close (the window's close button) asks the quit question in that frame, in
// place of the key on the port; a no goes on editing, a yes ends the program.
TEST_P(CommandsTest, ACloseRequestAsksTheQuitQuestionInPlaceOfTheFrameKey) {
    makeMap(8, 8);
    Keyboard::receiveScanCode(pc, ScanCodes::right);
    requestClose(pc);
    typeLater("n\r");
    runFrame(ed);
    EXPECT_TRUE(askedWith("Quit? Y/N:"));
    EXPECT_TRUE(script.keys.empty());
    EXPECT_EQ(ed.view.scrollX, 0) << "the arrow on the port was not acted on";
    runFrame(ed);
    EXPECT_EQ(ed.view.scrollX, 1) << "the request is taken once";

    requestClose(pc);
    typeLater("y\r");
    try {
        runFrame(ed);
        ADD_FAILURE() << "a yes did not end the program";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
}

// Each question key asks its own question; the answers given leave the map as it was.
TEST_P(CommandsTest, EachQuestionKeyAsksItsQuestion) {
    makeMap(3, 2);
    struct Case {
        int16_t scanCode;
        const char* answers;
        std::vector<std::string> questions;
    };
    const Case cases[] = {
        {24, "4\r", {"Left Palette:"}},
        {25, "5\r", {"Right Palette:"}},
        {31, "0\rc\r", {"Mode:", "Save where:"}},
        {38, "0\rc\r", {"Mode:", "Load:"}},
        {19, "n\r", {"Replace selected Left W/ Right? Y/N:"}},
        {18, "0\r", {"Direction 1-\x18 2-\x19 3-\x11 4-\x10? "}},
        {22, "n\r", {"Clear map with left tile? Y/N:"}},
    };
    for (const Case& c : cases) {
        script = TypingHost{};
        typeLater(c.answers);
        ed.controls.scanCode = c.scanCode;
        dispatchCommand(ed);
        for (const std::string& q : c.questions) EXPECT_TRUE(askedWith(q)) << c.scanCode << " asks " << q;
        EXPECT_TRUE(script.keys.empty()) << c.scanCode;
    }
    EXPECT_EQ(ed.controls.leftBrush.palette, 4);
    EXPECT_EQ(ed.controls.rightBrush.palette, 5);
    EXPECT_EQ(mapCells(), cellsOfTiles({1, 2, 3, 4, 5, 6}));
}

// ---- The question frame ---------------------------------------------------------------

// R, E and U discard what was typed before; O and P keep it. A key typed before R that
// reached the answer would turn "y" into "xy", a no.
TEST_P(CommandsTest, QuestionFrameEmptiesTheBufferOnlyForReplaceShiftAndClear) {
    makeMap(3, 2);
    ed.controls.leftBrush.tile = 1;
    ed.controls.rightBrush.tile = 9;
    putReportOnRow25();
    typeNow("x");
    typeLater("y\r");
    ed.controls.scanCode = 19;
    dispatchCommand(ed);
    EXPECT_EQ(MapStore::getCell(*ed.pc, ed.map, 0, 0).tile, 9);
    ASSERT_FALSE(script.row25AtWaits.empty());
    EXPECT_EQ(script.row25AtWaits.front(), "Replace selected Left W/ Right? Y/N:");
    EXPECT_EQ(script.cursorColAtWaits.front(), 37);
    expectScreenRebuilt();

    script = TypingHost{};
    putReportOnRow25();
    typeNow("7\r");  // typed before O: the answer
    ed.controls.scanCode = 24;
    dispatchCommand(ed);
    EXPECT_EQ(ed.controls.leftBrush.palette, 7);
    EXPECT_TRUE(script.row25AtWaits.empty());
    expectScreenRebuilt();
}

// S empties the buffer before the export asks, and rebuilds the screen also after a
// cancelled export, which leaves the screen as it was.
TEST_P(CommandsTest, SaveRebuildsTheScreenAlsoWhenCancelled) {
    makeMap(3, 2);
    putReportOnRow25();
    typeNow("s");
    typeLater("0\rC\r");
    ed.controls.scanCode = 31;
    dispatchCommand(ed);
    EXPECT_TRUE(askedWith("Save where:"));
    EXPECT_TRUE(script.keys.empty());
    expectScreenRebuilt();
}

// ---- Palette banks --------------------------------------------------------------------

TEST_P(CommandsTest, PaletteBankIsStoredAsTyped) {
    makeMap(1, 1);
    struct Case {
        const char* typed;
        int16_t palette;
    };
    const Case cases[] = {{"3\r", 3}, {"17\r", 17}, {"-1\r", -1}, {"\r", 0}, {"-32768\r", -32768}, {"32767\r", 32767}};
    for (const Case& c : cases) {
        ed.controls.rightBrush.palette = 99;
        typeNow(c.typed);
        askPaletteBank(ed, ed.controls.rightBrush, "Right Palette:");
        EXPECT_EQ(ed.controls.rightBrush.palette, c.palette) << c.typed;
        EXPECT_EQ(ed.controls.leftBrush.palette, 0);
    }
    expectScreenRebuilt();
}

// A held O repeats into the answer; the refused answer is asked again on row 25 and the
// brush keeps its bank until a number is accepted.
TEST_P(CommandsTest, RepeatedLettersAtLeftPaletteAreRefusedAndAskedAgainOnRow25) {
    makeMap(1, 1);
    ed.controls.leftBrush.palette = 6;
    typeNow("ooo\r");
    typeLater("2\r");
    askPaletteBank(ed, ed.controls.leftBrush, "Left Palette:");
    EXPECT_EQ(ed.controls.leftBrush.palette, 2);
    ASSERT_FALSE(script.row25AtWaits.empty());
    EXPECT_EQ(script.row25AtWaits.front(), "Left Palette:");
    EXPECT_EQ(script.cursorColAtWaits.front(), 14);
    expectScreenRebuilt();
}

// ---- Whole-map operations -------------------------------------------------------------

struct ShiftCase {
    int w, h;
    const char* answer;
    std::vector<int> tiles;  // the map afterwards, 0 for a zero cell
};

TEST_P(CommandsTest, ShiftMovesWholeCellsAndZeroesTheVacatedRowOrColumn) {
    const ShiftCase cases[] = {
        {3, 2, "1\r", {4, 5, 6, 0, 0, 0}},
        {3, 2, "2\r", {0, 0, 0, 1, 2, 3}},
        {3, 2, "3\r", {2, 3, 0, 5, 6, 0}},
        {3, 2, "4\r", {0, 1, 2, 0, 4, 5}},
        {3, 2, "0\r", {1, 2, 3, 4, 5, 6}},
        {3, 2, "5\r", {1, 2, 3, 4, 5, 6}},
        {3, 2, "-1\r", {1, 2, 3, 4, 5, 6}},
        {3, 2, "\r", {1, 2, 3, 4, 5, 6}},
        {3, 1, "1\r", {0, 0, 0}},
        {3, 1, "2\r", {0, 0, 0}},
        {3, 1, "3\r", {2, 3, 0}},
        {3, 1, "4\r", {0, 1, 2}},
        {1, 3, "3\r", {0, 0, 0}},
        {1, 3, "4\r", {0, 0, 0}},
        {1, 3, "1\r", {2, 3, 0}},
        {1, 3, "2\r", {0, 1, 2}},
    };
    for (const ShiftCase& c : cases) {
        ed.map = Map{};
        std::filesystem::remove(WorkFile::fileName);
        makeMap(c.w, c.h);
        script = TypingHost{};
        putReportOnRow25();
        typeNow("9");  // discarded: "91" would be no direction
        typeLater(c.answer);
        shiftMap(ed);
        const std::string label = std::to_string(c.w) + "x" + std::to_string(c.h) + " answer " + c.answer;
        EXPECT_EQ(mapCells(), cellsOfTiles(c.tiles)) << label;
        EXPECT_EQ(ed.map.mapWidth, c.w);
        EXPECT_EQ(ed.map.mapHeight, c.h);
        expectScreenRebuilt();
    }
}

// The direction line takes columns 1 to 25, the answer's "? " 26 and 27.
TEST_P(CommandsTest, ShiftAsksBehindTheDirectionLine) {
    makeMap(3, 2);
    putReportOnRow25();
    typeLater("1\r");
    shiftMap(ed);
    ASSERT_FALSE(script.row25AtWaits.empty());
    EXPECT_EQ(script.row25AtWaits.front(), "Direction 1-\x18 2-\x19 3-\x11 4-\x10?");
    EXPECT_EQ(script.cursorColAtWaits.front(), 28);
}

// A letter at the direction question is refused and asked again; the answer that follows
// is still taken as the direction.
TEST_P(CommandsTest, ShiftAsksAgainAfterARefusedDirection) {
    makeMap(3, 2);
    typeLater("e\r3\r");
    shiftMap(ed);
    EXPECT_EQ(mapCells(), cellsOfTiles({2, 3, 0, 5, 6, 0}));
    // Waits: before "e", before Enter, then for the second answer.
    ASSERT_EQ(script.row25AtWaits.size(), 4u);
    EXPECT_EQ(script.cursorRowAtWaits[2], 25);
    EXPECT_EQ(script.row25AtWaits[2], "Direction 1-\x18 2-\x19 3-\x11 4-\x10?") << "the question stands again on row 25";
    expectScreenRebuilt();
}

const char* const yesNoAnswers[] = {"y\r", "Y\r", "yes\r", "\r"};

bool isYes(const std::string& answer) { return answer == "y\r" || answer == "Y\r"; }

// Only the tile is compared; a match takes all four values of the right brush.
TEST_P(CommandsTest, ReplacePutsTheRightBrushOnEveryCellOfTheLeftBrushTile) {
    for (const char* answer : yesNoAnswers) {
        ed.map = Map{};
        std::filesystem::remove(WorkFile::fileName);
        makeMap(3, 1);
        MapStore::putCell(*ed.pc, ed.map, 0, 0, MapCell{5, 1, 0, 7});
        MapStore::putCell(*ed.pc, ed.map, 1, 0, MapCell{0, 0, 0, 8});
        MapStore::putCell(*ed.pc, ed.map, 2, 0, MapCell{3, 0, 1, 7});
        ed.controls.leftBrush = Brush{4, 1, 1, 7};
        ed.controls.rightBrush = Brush{2, 0, 1, 9};
        script = TypingHost{};
        typeNow("q");
        typeLater(answer);
        replaceTile(ed);
        const MapCell right{2, 0, 1, 9};
        const std::vector<MapCell> replaced{right, MapCell{0, 0, 0, 8}, right};
        const std::vector<MapCell> untouched{MapCell{5, 1, 0, 7}, MapCell{0, 0, 0, 8}, MapCell{3, 0, 1, 7}};
        EXPECT_EQ(mapCells(), isYes(answer) ? replaced : untouched) << "answer " << answer;
        expectScreenRebuilt();
    }
}

TEST_P(CommandsTest, ReplaceWithBothBrushesOnOneTileRepaintsThatTile) {
    makeMap(2, 1);
    ed.controls.leftBrush = Brush{0, 0, 0, 2};
    ed.controls.rightBrush = Brush{6, 1, 1, 2};
    typeLater("y\r");
    replaceTile(ed);
    EXPECT_EQ(mapCells(), (std::vector<MapCell>{cellWithTile(1), MapCell{6, 1, 1, 2}}));
}

TEST_P(CommandsTest, ClearFillsEveryCellWithTheLeftBrush) {
    for (const char* answer : yesNoAnswers) {
        ed.map = Map{};
        std::filesystem::remove(WorkFile::fileName);
        makeMap(3, 2);
        ed.controls.leftBrush = Brush{3, 1, 1, 5};
        ed.controls.rightBrush = Brush{7, 0, 0, 8};
        script = TypingHost{};
        typeNow("u");
        typeLater(answer);
        clearMap(ed);
        const std::vector<MapCell> cleared(6, MapCell{3, 1, 1, 5});
        EXPECT_EQ(mapCells(), isYes(answer) ? cleared : cellsOfTiles({1, 2, 3, 4, 5, 6})) << "answer " << answer;
        ASSERT_FALSE(script.row25AtWaits.empty());
        EXPECT_EQ(script.row25AtWaits.front(), "Clear map with left tile? Y/N:");
        expectScreenRebuilt();
    }
}

// ---- Transfers in the work file --------------------------------------------------------

class WorkFileTest : public CommandsTest {
protected:
    // Every further transfer of that kind fails; with the menu not yet ready the failure
    // leaves the command at once.
    void failEvery(FailKind kind) {
        Retry::setHandler(pc, nullptr, nullptr);
        pc.injected[static_cast<int>(kind)] = InjectedFailure{1000000, 57};
    }
};

INSTANTIATE_TEST_SUITE_P(Storage, WorkFileTest, testing::Values(Storage::workFile), storageName);

// Zero cells of the vacated row or column are written without a read, clear only writes,
// and replace writes only the cells that match.
TEST_P(WorkFileTest, CommandsMakeOnlyTheTransfersTheyNeed) {
    makeMap(3, 1);
    failEvery(FailKind::workRead);
    typeLater("1\r");
    EXPECT_NO_THROW(shiftMap(ed));  // one row: every cell is vacated

    ed.map = Map{};
    std::filesystem::remove(WorkFile::fileName);
    makeMap(1, 3);
    failEvery(FailKind::workRead);
    typeLater("3\r");
    EXPECT_NO_THROW(shiftMap(ed));
    typeLater("y\r");
    EXPECT_NO_THROW(clearMap(ed));

    pc.injected[static_cast<int>(FailKind::workRead)] = InjectedFailure{};
    failEvery(FailKind::workWrite);
    ed.controls.leftBrush.tile = 99;
    typeLater("y\r");
    EXPECT_NO_THROW(replaceTile(ed));
}

// A write that fails during a shift opens the menu; "2" repeats that cell's write and the
// shift goes on with the next cell.
TEST_P(WorkFileTest, AFailedWriteDuringAShiftIsRepeatedAfterResume) {
    makeMap(3, 2);
    pc.injected[static_cast<int>(FailKind::workWrite)] = InjectedFailure{1, 61};
    typeLater("4\r2");
    shiftMap(ed);
    EXPECT_EQ(mapCells(), cellsOfTiles({0, 1, 2, 0, 4, 5}));
    ASSERT_EQ(script.row25AtWaits.size(), 3u);
    EXPECT_EQ(script.row25AtWaits[2], ":");  // the menu waited for its choice
    expectScreenRebuilt();
}

// ---- The recovery menu ----------------------------------------------------------------

class RecoveryMenuTest : public CommandsTest {
protected:
    void expectMenuShown(const std::string& codeDigits) {
        const std::string row20 = textRow(pc, 20);
        EXPECT_EQ(row20.substr(0, 15), "Error :        ");
        EXPECT_EQ(row20.substr(15), codeDigits);  // columns 16 and on
        EXPECT_EQ(textRow(pc, 21), "Make selection:");
        EXPECT_EQ(textRow(pc, 22), "1. Save Current");
        EXPECT_EQ(textRow(pc, 23), "2. Resume (May not work)");
        EXPECT_EQ(textRow(pc, 24), "3. Exit Current");
        EXPECT_EQ(textRow(pc, 25), ":");
    }
};

INSTANTIATE_TEST_SUITE_P(Storage, RecoveryMenuTest, testing::Values(Storage::memory), storageName);

TEST_P(RecoveryMenuTest, ShowsTheCodeAndResumesOnTwo) {
    makeMap(1, 1);
    putReportOnRow25();
    typeNow("2");
    recoveryMenu(ed, 53);
    expectMenuShown("53");
    EXPECT_EQ(pc.cursorRow, 25);
    EXPECT_EQ(pc.cursorCol, 2);
    EXPECT_EQ(pc.keyBuffer.count, 0);
    EXPECT_TRUE(pc.timer.enabled);
}

// Keys typed before the failure are taken at once; every key but 1, 2 and 3 shows the
// menu again, and so does each of the two characters of an extended key.
TEST_P(RecoveryMenuTest, OtherKeysShowTheMenuAgain) {
    makeMap(1, 1);
    frameRateTimerOff(ed);
    typeNow("x4");
    ASSERT_TRUE(Keyboard::typeKey(pc, 0xE0 | 71 << 8));  // grey Home
    typeLater("2");
    recoveryMenu(ed, 61);
    expectMenuShown("61");
    EXPECT_EQ(script.row25AtWaits.size(), 1u);  // only "2" was waited for
    EXPECT_FALSE(pc.timer.enabled);
}

TEST_P(RecoveryMenuTest, ThreeEndsTheProgramWithStatusZero) {
    makeMap(1, 1);
    typeNow("3");
    try {
        recoveryMenu(ed, 61);
        ADD_FAILURE() << "the menu returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
}

// "1" empties the buffer, runs the export with its questions and comes back to the menu;
// the frame-rate report is left as the failed step had it.
TEST_P(RecoveryMenuTest, OneSavesAndComesBackToTheMenu) {
    for (bool timerOn : {false, true}) {
        makeMap(2, 1);
        if (timerOn)
            frameRateTimerOn(ed);
        else
            frameRateTimerOff(ed);
        const std::string name = timerOn ? "on.c" : "off.c";
        script = TypingHost{};
        typeNow("1z");  // z is discarded before the export asks
        typeLater("0\r" + name + "\r2");
        recoveryMenu(ed, 61);
        EXPECT_TRUE(std::filesystem::exists(name));
        EXPECT_TRUE(askedWith("Mode:"));
        EXPECT_TRUE(askedWith("Save where:"));
        expectMenuShown("61");
        EXPECT_TRUE(script.keys.empty());
        EXPECT_EQ(pc.timer.enabled, timerOn);
    }
}

// A save from the menu that fails shows the menu again with the save's code, however often
// it fails, so that the map is not lost: here a folder that does not exist (76), then a
// full disk (61, injected into the first line written), then a save that works and "3".
TEST_P(RecoveryMenuTest, AFailingSaveShowsTheMenuAgainWithItsCode) {
    makeMap(2, 1);
    frameRateTimerOff(ed);
    pc.injected[static_cast<int>(FailKind::write)] = InjectedFailure{1, 61};
    typeNow("1");
    typeLater("0\rno/such/folder/map.c\r1" "0\rfull.c\r1" "0\rsaved.c\r3");
    try {
        Retry::run(pc, [] { Failure::raise(57); });
        ADD_FAILURE() << "the menu returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    // The menu waits for its choice after each save: the codes it showed then.
    std::vector<std::string> codesAtChoices;
    for (size_t i = 0; i < script.row25AtWaits.size(); ++i)
        if (script.row25AtWaits[i] == ":") codesAtChoices.push_back(script.row20AtWaits[i].substr(15));
    EXPECT_EQ(codesAtChoices, (std::vector<std::string>{"76", "61", "57"}));
    EXPECT_FALSE(std::filesystem::exists("full.c"));
    EXPECT_TRUE(std::filesystem::exists("saved.c"));
    EXPECT_FALSE(pc.timer.enabled) << "the failed step's report state";
}

// The menu is the runtime's failure handler: "2" runs the failed step again from its
// beginning, and a later failure opens the menu again.
TEST_P(RecoveryMenuTest, TwoRunsTheFailedStepAgain) {
    makeMap(1, 1);
    typeNow("x2");
    int runs = 0;
    Retry::run(pc, [&] {
        if (++runs == 1) Failure::raise(57);
    });
    EXPECT_EQ(runs, 2);
    expectMenuShown("57");

    typeNow("2");
    Retry::run(pc, [&] {
        if (++runs == 3) Failure::raise(61);
    });
    EXPECT_EQ(runs, 4);
    expectMenuShown("61");
}

}  // namespace
