// The map files: the number text conversions, the C array export and import driven through
// their questions on row 25, and the native map file.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "display/Layout.h"
#include "commands/SaveLoad.h"
#include "files/MapFile.h"
#include "files/NumberText.h"
#include "map/MapStore.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "support/TestEditor.h"
#include "support/TypingHost.h"

namespace fs = std::filesystem;

namespace {

// ---- number text conversions ----

TEST(NumberText, HexAndBinaryTextOfCells) {
    // The cell fields come in the order bank, flipV, flipH, tile, which the cases below show: {2,
    // 1, 0, 5} gives 2805 because its second field is flipV, bit 11. All cell literals in these
    // tests use this order.
    struct Case {
        MapCell cell;
        const char* hex;
        const char* fault;
    };
    // The expected word is bank * 4096 + flipV * 2048 + flipH * 1024 + tile. For {2, 1, 0, 5} that
    // is 8192 + 2048 + 5 = 10245 = 0x2805. A tile of 1024 carries into the flipH bit, so it has
    // the same text as a flipped tile 0.
    const Case cases[] = {
        {{0, 0, 0, 1}, "0001", "plain tile"},
        {{2, 1, 0, 5}, "2805", "flipV is bit 11"},
        {{1, 1, 1, 2}, "1C02", "upper-case digits, both flips"},
        {{0, 0, 0, 0}, "0000", "leading zeros are written"},
        {{8, 0, 0, 0}, "8000", "bit 15 kept"},
        {{15, 1, 1, 1023}, "FFFF", "all bits"},
        {{-1, 0, 0, 0}, "F000", "a negative bank keeps its low four bits"},
        {{0, 0, 0, 1024}, "0400", "the tile is added, not masked"},
    };
    for (const Case& c : cases) EXPECT_EQ(hexText(c.cell), c.hex) << c.fault;
    // The sixteen binary digits read as bank 0001, flipV 0, flipH 1 and tile 0000000011.
    EXPECT_EQ(binaryText(MapCell{1, 0, 1, 3}), "0001010000000011");
    EXPECT_EQ(binaryText(MapCell{15, 1, 1, 1023}), std::string(16, '1'));
}

TEST(NumberText, DigitValuesAndBits) {
    // Positions count from 1 and include the "0x", so the four digits of an entry stand at
    // positions 3 to 6. The x is no digit and gives 0, as does a position past the end.
    const int expected[] = {0, 0, 1, 12, 0, 2, 0};  // position 7 lies past the end
    for (int position = 1; position <= 7; ++position)
        EXPECT_EQ(hexDigitValue("0x1c02", position), expected[position - 1]) << "position " << position;
    EXPECT_EQ(hexDigitValue("G", 1), 0);
    EXPECT_EQ(hexDigitValue("f", 1), 15);
    EXPECT_EQ(hexDigitValue("", 1), 0);
    // 12 is 1100 in binary: position 1 is the highest bit, worth 8, and position 4 the lowest.
    const int twelve[] = {1, 1, 0, 0};
    for (int position = 1; position <= 4; ++position) {
        EXPECT_EQ(hexDigitBit(12, position), twelve[position - 1]);
        EXPECT_EQ(hexDigitBit(16, position), 0) << "outside 0..15 every bit is 0";
        EXPECT_EQ(hexDigitBit(-1, position), 0);
    }
    // Every digit's value and its four bits put back together give the value again.
    const std::string digits = "0123456789ABCDEF";
    for (int v = 0; v < 16; ++v) {
        EXPECT_EQ(hexDigitValue(digits.substr(v, 1), 1), v);
        EXPECT_EQ(8 * hexDigitBit(v, 1) + 4 * hexDigitBit(v, 2) + 2 * hexDigitBit(v, 3) + hexDigitBit(v, 4), v);
    }
}

// ---- the editor driven through its questions ----


std::string fileText(const std::string& name) {
    // Binary mode keeps each CR LF as two bytes for crlfLines. A file that cannot be opened reads
    // as empty text, so a test that must tell a missing file from an empty one has to ask
    // fs::exists.
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the code under test opens it. Earlier contents are replaced.
void writeFile(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// The lines of a file written with CR LF, so a file ending in "};\r\n\r\n" ends with "};"
// and "". Text after the last CR LF would be a last line without its line end.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A line end is exactly CR LF here. A file written with lone LFs would collapse into one
    // marked last line and fail the comparisons, instead of passing unnoticed.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

// This builds on hexText, which has its own test above. EveryEntryValueRoundTrips formats its
// entries separately, so a wrong hexText cannot hide there.
std::string entryText(const MapCell& cell) { return "0x" + hexText(cell) + ","; }

// Each test runs in an empty folder of its own, which is also the current directory, so file names
// in answers are plain names. Answers are queued as keys before the command starts; the command
// takes them as it asks, and every poll of the host gives watchStatusRow a chance to record row
// 25.
struct FilesTest : ::testing::Test {
    // Taken while the fixture is constructed, before SetUp changes the directory, so TearDown can
    // return to it.
    fs::path previous = fs::current_path();
    // The process number keeps test programs that run at the same time out of each other's
    // folders.
    fs::path folder = fs::temp_directory_path() / ("tilemap13-files-" + std::to_string(::getpid()));
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::unique_ptr<EditorState> state = std::make_unique<EditorState>();
    // These references bind to members declared above them, so the declaration order matters. They
    // stay valid through resetEditor, which assigns a new value to the same EditorState object
    // rather than replacing the pointer.
    Machine& pc = *machine;
    EditorState& ed = *state;
    TypingHost typing;
    std::deque<TypedKey>& keys = typing.keys;
    std::vector<std::string> statusRows;                  // every new text of row 25
    std::function<void(const std::string&)> onStatusRow;  // called with each new text

    // At each checkpoint: row 25 when it shows a new text.
    void watchStatusRow() {
        // Only the latest recorded text is compared: a row that stands through many polls is
        // recorded once, but a text that returns after a different one is recorded again. The
        // exact progress lists in the tests rely on this.
        const std::string row = rowText(25);
        if (!statusRows.empty() && statusRows.back() == row) return;
        statusRows.push_back(row);
        // The callback runs in the middle of the command being tested, which lets a test inject a
        // failure at a chosen progress text.
        if (onStatusRow) onStatusRow(row);
    }

    void SetUp() override {
        // A folder left by an aborted run with the same process number would otherwise bring old
        // files into the directory counts and existence checks.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        typing.onPoll = [this](Machine&) { watchStatusRow(); };
        resetMachine(pc, typing.host());
        resetEditor();
    }
    // A fresh editor with a 20 x 10 view, its store in memory.
    void resetEditor() {
        *state = EditorState{};
        // The view size matters to the scroll test: with 20 x 10 tiles shown, a map 25 cells wide
        // can scroll by at most 5.
        EditorShape shape;
        shape.viewTilesX = 20;
        shape.viewTilesY = 10;
        buildEditor(ed, pc, shape);
    }
    // The process leaves the folder before removing it. Otherwise the next fixture would ask for
    // the path of a current directory that no longer exists, and fs::current_path throws then.
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    std::string rowText(int row) const { return textRow(pc, row); }
    // rfind with start 0 matches only at the beginning of the row, so this picks the rows that
    // start with the verb. The list grows over the whole test; clear statusRows before a second
    // command whose progress is to be compared.
    std::vector<std::string> progressShown(const std::string& verb) const {
        std::vector<std::string> shown;
        for (const std::string& row : statusRows)
            if (row.rfind(verb, 0) == 0) shown.push_back(row);
        return shown;
    }
    // The carriage return is the Enter key, so an empty text is Enter alone.
    void answer(const std::string& text) { typing.type(text + "\r"); }
    void answers(std::initializer_list<std::string> texts) {
        for (const std::string& t : texts) answer(t);
    }

    // A map in memory (or in the work file when it is already open) filled by cellAt.
    void makeMap(int w, int h, const std::function<MapCell(int, int)>& cellAt) {
        // In file mode the cells go to the work file and no memory store is allocated. Records
        // beyond w * h keep what an earlier, larger map left there, which some tests use on
        // purpose.
        ed.map.mapWidth = static_cast<int16_t>(w);
        ed.map.mapHeight = static_cast<int16_t>(h);
        if (!ed.map.fileMode) MapStore::allocate(ed.map, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) MapStore::putCell(*ed.pc, ed.map, x, y, cellAt(x, y));
    }
    // Cells come row by row from the top, the order in which `example` is written, so the two can
    // be compared directly.
    std::vector<MapCell> mapCells() {
        std::vector<MapCell> cells;
        for (int y = 0; y < ed.map.mapHeight; ++y)
            for (int x = 0; x < ed.map.mapWidth; ++x) cells.push_back(MapStore::getCell(*ed.pc, ed.map, x, y));
        return cells;
    }
    // The answers must follow the order of the questions: mode, name and, in mode 1 only, the
    // sections across and down. A question that is no longer asked leaves keys behind and fails
    // the check. A test that expects a failure queues its own answers, because the exception would
    // pass through here.
    std::string exportAs(const std::string& name, int mode, int sectionsX = 0, int sectionsY = 0) {
        answers({std::to_string(mode), name});
        if (mode == 1) answers({std::to_string(sectionsX), std::to_string(sectionsY)});
        exportMap(ed);
        EXPECT_TRUE(keys.empty()) << "every answer was asked for";
        return fileText(name);
    }
    // Mode 1 asks for no section counts on import, unlike export: they follow from the map size in
    // the file.
    void importFrom(const std::string& name, int mode) {
        answers({std::to_string(mode), name});
        importMap(ed);
        EXPECT_TRUE(keys.empty()) << "every answer was asked for";
    }
    // The pixel one step up and left of the view's corner belongs to the frame. Together with the
    // cursor on row 1 and a blank row 25 it shows that the command finished its redraw and removed
    // its last question or progress text.
    bool framesDrawn() const {
        return Screen::readPixel(pc, ed.view.viewX - 1, ed.view.viewY - 1) == frameColour && pc.cursorRow == 1 &&
               rowText(25).empty();
    }
};

// The 3 x 2 example: top row (bank 0, tile 1), (bank 2, flipV, tile 5), zero cell; bottom
// row (bank 1, both flips, tile 2), zero cell, (flipH, tile 1023).
const std::vector<MapCell> example = {{0, 0, 0, 1}, {2, 1, 0, 5}, {}, {1, 1, 1, 2}, {}, {0, 0, 1, 1023}};
// The row length is fixed at 3, so a 2 x 2 map takes the left two columns: elements 0, 1, 3 and 4.
MapCell exampleCell(int x, int y) { return example[y * 3 + x]; }

// Only a RuntimeFailure becomes a code; other exceptions pass through and fail the test. 0 means
// that the operation returned normally.
int failureCode(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RuntimeFailure& failure) {
        return failure.code;
    }
    return 0;
}

TEST_F(FilesTest, ExportOfTheThreeByTwoExample) {
    makeMap(3, 2, exampleCell);
    const std::vector<std::string> lines = crlfLines(exportAs("map.c", 0));
    // Seven banner lines, the size line, one line for each of the two map rows, the closing "};"
    // and the empty line make 12.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "/***********************************\\");
    EXPECT_EQ(lines[1], "|                                   |");
    EXPECT_EQ(lines[5], "|                                   |");
    EXPECT_EQ(lines[6], "\\***********************************/");
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(lines[i].size(), 37u) << "banner line " << i + 1;
        EXPECT_EQ(lines[i].substr(0, 2), "| ");
        EXPECT_EQ(lines[i].back(), '|');
    }
    EXPECT_EQ(lines[2].substr(0, 11), "| tilemap13");
    EXPECT_EQ(lines[3].substr(0, 8), "| Mode 0");
    // Width 3 has two blanks before it where width 64 in the next test has one, while the height
    // follows a single blank in both.
    EXPECT_EQ(lines[7], "const u16 map[  3* 2 ] = {");
    EXPECT_EQ(lines[8], "0x0001,0x2805,0x0000,");
    // The last entry is flipH plus tile 1023: 1024 + 1023 = 2047 = 0x07FF.
    EXPECT_EQ(lines[9], "0x1C02,0x0000,0x07FF,");
    EXPECT_EQ(lines[10], "};");
    EXPECT_EQ(lines[11], "") << "the file ends with an empty line";
    // A text appears as a row begins, so two rows give 0 and 50 and there is no text for 100.
    EXPECT_EQ(progressShown("Saving"), (std::vector<std::string>{"Saving  0 % complete", "Saving  50 % complete"}));
    EXPECT_TRUE(framesDrawn());
    EXPECT_TRUE(pc.timer.enabled);
    EXPECT_EQ(mapCells(), example) << "the export changes no cell";
}

TEST_F(FilesTest, ModeOneWritesSectionBySection) {
    struct Case {
        int w, h, sectionsX, sectionsY;
        std::vector<std::string> progress;
    };
    // Progress moves by rows of sections and not by single sections: 2 x 2 sections show 0 and 50
    // without 25 or 75, and 2 x 1 sections show only 0.
    const Case cases[] = {
        {64, 64, 2, 2, {"Saving  0 % complete", "Saving  50 % complete"}},
        {64, 32, 2, 1, {"Saving  0 % complete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        statusRows.clear();
        // The bank holds y % 16, and the tile holds the column and y / 16, at most 63 + 64 * 3 =
        // 255. No two cells of a 64 x 64 map are equal, so an entry written in the wrong place
        // cannot match by chance.
        auto cellAt = [](int x, int y) { return MapCell{static_cast<int16_t>(y % 16), 0, 0, static_cast<int16_t>(x + 64 * (y / 16))}; };
        makeMap(c.w, c.h, cellAt);
        const std::vector<std::string> lines = crlfLines(exportAs("sections.c", 1, c.sectionsX, c.sectionsY));
        // A section is 32 x 32 cells and takes 32 lines of 32 entries. With 2 x 2 sections that is
        // 128 entry lines, and 138 lines with the eight before them and the two after.
        const size_t entryLines = static_cast<size_t>(c.sectionsX * c.sectionsY * 32);
        ASSERT_EQ(lines.size(), 8 + entryLines + 2);
        EXPECT_EQ(lines[3].substr(0, 8), "| Mode 1");
        EXPECT_EQ(lines[7], "const u16 map[ " + std::to_string(c.w) + "* " + std::to_string(c.h) + " ] = {");
        for (size_t i = 0; i < entryLines; ++i) {
            // Sections run left to right, then down. With two across, entry line index 70 is in
            // section 2, so sx = 0, sy = 1 and y = 32 + 6 = 38.
            const int section = static_cast<int>(i / 32), sx = section % c.sectionsX, sy = section / c.sectionsX;
            const int y = 32 * sy + static_cast<int>(i % 32);
            std::string expected;
            for (int x = 32 * sx; x < 32 * sx + 32; ++x) expected += entryText(cellAt(x, y));
            ASSERT_EQ(lines[8 + i], expected) << "entry line " << i + 1;
        }
        EXPECT_EQ(progressShown("Saving"), c.progress);
    }
}

TEST_F(FilesTest, SectionsPastTheMapWriteZeroEntriesWithoutReading) {
    // In the work file the records after the map's own hold another map's cells; an export
    // that read outside the map would show them.
    WorkFile::open(*ed.pc, ed.map);
    const unsigned char junk[8] = {0x0F, 0, 1, 0, 1, 0, 0xFF, 0x03};
    // The 40 x 20 map made below fills records 0 to 799, so the foreign records start at number
    // 800, byte 6400. They have to be written before the export but outside the range that makeMap
    // fills.
    for (int i = 800; i < 800 + 64 * 64; ++i)
        DosFile::writeAt(pc, ed.map.workFile.file, 8u * i, junk, 8, FailKind::workWrite);
    // Tiles run from 1 to 800, so no real cell has the text "0x0000," that stands for a position
    // outside the map.
    auto cellAt = [](int x, int y) { return MapCell{0, 0, 0, static_cast<int16_t>(1 + x + 40 * y)}; };
    makeMap(40, 20, cellAt);
    const std::vector<std::string> lines = crlfLines(exportAs("wide.c", 1, 2, 1));
    ASSERT_EQ(lines.size(), 8u + 64 + 2);
    for (int i = 0; i < 64; ++i) {
        const int sx = i / 32, y = i % 32;
        std::string expected;
        // The second section covers columns 32 to 63, of which the map has 32 to 39: its lines
        // hold 8 real entries and then 24 zeros. From row 20 on, both sections hold zeros only.
        for (int x = 32 * sx; x < 32 * sx + 32; ++x)
            expected += x < 40 && y < 20 ? entryText(cellAt(x, y)) : "0x0000,";
        ASSERT_EQ(lines[8 + i], expected) << "entry line " << i + 1;
    }
}

TEST_F(FilesTest, EveryEntryValueRoundTrips) {
    // 256 x 256 cells hold every entry value once; the import of 65536 cells switches to the
    // work file and gives every cell back.
    auto cellAt = [](int x, int y) {
        // The cell is the entry value taken apart. For x = 5, y = 40, v is 10245 = 0x2805: bank 2,
        // flipV 1, flipH 0, tile 5.
        const int v = y * 256 + x;
        return MapCell{static_cast<int16_t>(v >> 12), static_cast<int16_t>((v >> 11) & 1),
                       static_cast<int16_t>((v >> 10) & 1), static_cast<int16_t>(v & 1023)};
    };
    makeMap(256, 256, cellAt);
    const std::vector<std::string> lines = crlfLines(exportAs("all.c", 0));
    ASSERT_EQ(lines.size(), 8u + 256 + 2);
    for (int y = 0; y < 256; ++y) {
        std::string expected;
        for (int x = 0; x < 256; ++x) {
            // "0xFFFF," has seven characters, so eight bytes just hold it with its terminating
            // zero.
            char entry[8];
            std::snprintf(entry, sizeof entry, "0x%04X,", y * 256 + x);
            expected += entry;
        }
        ASSERT_EQ(lines[8 + y], expected) << "row " << y;
    }
    // A small blank map replaces the big one first, so the cells compared below can only come from
    // the file.
    makeMap(3, 3, [](int, int) { return MapCell{}; });
    importFrom("all.c", 0);
    ASSERT_EQ(ed.map.mapWidth, 256);
    ASSERT_EQ(ed.map.mapHeight, 256);
    EXPECT_TRUE(ed.map.fileMode);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(MapStore::getCell(*ed.pc, ed.map, x, y), cellAt(x, y)) << x << ", " << y;
}

TEST_F(FilesTest, CancelAndUnknownModesWriteNothing) {
    struct Case {
        const char* mode;
        const char* name;
        bool written;
        bool redrawn;
    };
    // Cancelling is the single letter c, in either case, given as the name. In the second case the
    // mode is 1, yet no section counts are queued: a cancelled export must not go on to ask for
    // them.
    const Case cases[] = {
        {"0", "c", false, false},  // cancel: no file, no redraw
        {"1", "C", false, false},
        {"2", "out.c", false, true},
        {"", "C1", true, true},    // Enter alone is mode 0; C1 is a name
    };
    makeMap(2, 2, exampleCell);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + c.name);
        // This pixel is a marker: a full redraw turns it to 0, and a command that returns without
        // redrawing leaves it at 99.
        Screen::putPixel(pc, 300, 5, 99);
        answers({c.mode, c.name});
        exportMap(ed);
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(fs::exists(c.name), c.written);
        EXPECT_EQ(Screen::readPixel(pc, 300, 5) == 0, c.redrawn);
        if (c.redrawn) {
            EXPECT_TRUE(framesDrawn());
        }
        EXPECT_TRUE(pc.timer.enabled);
    }
    EXPECT_EQ(crlfLines(fileText("C1"))[7], "const u16 map[  2* 2 ] = {");
}

TEST_F(FilesTest, FailedSaveLeavesThePreviousFile) {
    const std::string previous = "previous contents\r\n";
    writeFile("map.c", previous);
    // Four rows give the progress steps 0, 25, 50 and 75, so the text for 50 appears when two rows
    // are already written and the failure strikes midway.
    makeMap(5, 4, [](int x, int y) { return MapCell{0, 0, 0, static_cast<int16_t>(x + y)}; });
    onStatusRow = [&](const std::string& row) {
        if (row == "Saving  50 % complete") pc.injected[static_cast<int>(FailKind::write)] = InjectedFailure{1, 61};
    };
    // The answers are queued by hand because exportMap throws here.
    answers({"0", "map.c"});
    EXPECT_EQ(failureCode([&] { exportMap(ed); }), 61);
    EXPECT_EQ(fileText("map.c"), previous);
    // The map lives in memory, so there is no work file in the folder and map.c must be the only
    // entry.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(FilesTest, ImportGivesBackTheExample) {
    makeMap(3, 2, exampleCell);
    exportAs("example.c", 0);
    // The map in between differs in size and has a bank and both flips set in every cell, so
    // anything the import failed to overwrite would show.
    makeMap(5, 5, [](int x, int y) { return MapCell{3, 1, 1, static_cast<int16_t>(x * y)}; });
    statusRows.clear();
    importFrom("example.c", 0);
    EXPECT_EQ(ed.map.mapWidth, 3);
    EXPECT_EQ(ed.map.mapHeight, 2);
    EXPECT_EQ(mapCells(), example);
    EXPECT_EQ(progressShown("Loading"), (std::vector<std::string>{"Loading  0 % complete", "Loading  50 % complete"}));
    EXPECT_TRUE(framesDrawn());
    EXPECT_TRUE(pc.timer.enabled);
}

// An export-shaped file: seven banner lines, the size line, the entry text and, unless the
// file is cut short, "};" (which would be read as one more entry item).
std::string arrayFile(const std::string& sizeLine, const std::string& entries, bool closed = true) {
    std::string text;
    for (int i = 0; i < 7; ++i) text += "/* banner */\r\n";
    return text + sizeLine + "\r\n" + entries + (closed ? "};\r\n\r\n" : "");
}
// Sixteen entries go on a line whatever the map width is, since the import counts items and not
// lines. A count of 0 gives just a line end, which is enough for the size lines that are refused.
std::string sameEntries(int count, const std::string& entry = "0x0001") {
    std::string text;
    for (int i = 0; i < count; ++i) text += entry + (i % 16 == 15 ? ",\r\n" : ",");
    return text + "\r\n";
}

TEST_F(FilesTest, SizeLineForms) {
    struct Case {
        const char* line;
        int w, h;              // 0: refused
        const char* message;   // shown on row 25 when refused
    };
    const char* noMarks = "Line 8 has no [W*H] - press a key";
    const char* badSize = "Map size not 1..32767 - press a key";
    // Blanks do not count, even inside a number, so "1 0" is 10. The marks must come in the order
    // [, *, ] or the line has no size at all. A word or nothing between the marks counts as 0 and
    // falls outside 1..32767, which gives the other message.
    const Case cases[] = {
        {"const u16 map[  3* 2 ] = {", 3, 2, nullptr},
        {"const u16 map[ 3* 2 ] = {", 3, 2, nullptr},
        {"x[3*2]", 3, 2, nullptr},
        {"[ 1 0 * 2 ]", 10, 2, nullptr},
        {"const u16 map[3 2] = {", 0, 0, noMarks},
        {"const u16 map = {", 0, 0, noMarks},
        {"] * [3*2", 0, 0, noMarks},
        {"[0*5]", 0, 0, badSize},
        {"[4*-1]", 0, 0, badSize},
        {"[32768*1]", 0, 0, badSize},
        {"[abc*2]", 0, 0, badSize},
        {"[*2]", 0, 0, badSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        makeMap(4, 4, [](int x, int y) { return MapCell{1, 0, 0, static_cast<int16_t>(x + y)}; });
        const std::vector<MapCell> before = mapCells();
        writeFile("sized.c", arrayFile(c.line, sameEntries(c.w * c.h)));
        statusRows.clear();
        answers({"0", "sized.c"});
        // A refusal waits for one key, without Enter, and that key must be queued after the name.
        // For an accepted file it would stay in the queue and fail the check below.
        if (c.message) keys.push_back('x');  // the key that takes the message away
        importMap(ed);
        EXPECT_TRUE(keys.empty());
        if (c.message) {
            EXPECT_NE(std::find(statusRows.begin(), statusRows.end(), c.message), statusRows.end());
            EXPECT_EQ(ed.map.mapWidth, 4);
            EXPECT_EQ(ed.map.mapHeight, 4);
            EXPECT_EQ(mapCells(), before) << "a refused file changes nothing";
        } else {
            EXPECT_EQ(ed.map.mapWidth, c.w);
            EXPECT_EQ(ed.map.mapHeight, c.h);
            EXPECT_EQ(mapCells(), std::vector<MapCell>(c.w * c.h, MapCell{0, 0, 0, 1}));
        }
        EXPECT_TRUE(framesDrawn());
    }
}

TEST_F(FilesTest, EntriesDecodeDigitByDigit) {
    // Items split over lines in any way, an empty item between two commas, blanks around.
    const std::string entries = "0xFFFF,\r\n0xF7FF,,0x0000\r\n  0xabcd ,\r\n0x1c02,0x\n0x12,\r\n\r\n0x0001,";
    // The size asks for 8 entries while the text has 9 items, counting the empty one between two
    // commas. The import skips the empty item; if it took it as an entry, every later cell would
    // move one place on.
    writeFile("entries.c", arrayFile("const u16 map[  4* 2 ] = {", entries + "\r\n"));
    importFrom("entries.c", 0);
    // Each digit is decoded by its position. In 0xabcd, a is bank 10; b is 1011, so flipV 1, flipH
    // 0 and the two top tile bits 11, worth 768; cd adds 205, and the tile is 973.
    const std::vector<MapCell> expected = {
        {15, 1, 1, 1023},  // FFFF
        {15, 0, 1, 1023},  // F7FF: only flipH
        {},                // 0000
        {10, 1, 0, 973},   // lower case: a, b = 1011, c, d
        {1, 1, 1, 2},      // 1c02
        {},                // too short: missing digits count 0
        {1, 0, 0, 512},    // 0x12: d4 = 2 is tile bit 9, the missing digits 0
        {0, 0, 0, 1},
    };
    EXPECT_EQ(mapCells(), expected);
}

TEST_F(FilesTest, LargeImportsGoToTheWorkFile) {
    struct Case {
        int w, h;
        bool alreadyInWorkFile;
        bool fileMode;
    };
    const Case cases[] = {
        {200, 200, false, true},  // 40000 cells
        {128, 256, false, false}, // exactly 32768 stay in memory
        {10, 10, true, true},     // once in the work file, always there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // A fresh editor is needed for each case because file mode, once entered, stays on for
        // later maps.
        resetEditor();
        // Without this, a work file from the case before would make the existence check below
        // meaningless.
        fs::remove(WorkFile::fileName);
        if (c.alreadyInWorkFile) WorkFile::open(*ed.pc, ed.map);
        makeMap(2, 2, exampleCell);
        // Only the last entry differs, so finding tile 7 in the bottom right corner shows that the
        // whole file was read and that no entry was lost or counted twice.
        writeFile("large.c", arrayFile("const u16 map[ " + std::to_string(c.w) + "* " + std::to_string(c.h) + " ] = {",
                                       sameEntries(c.w * c.h - 1) + "0x0007,\r\n"));
        importFrom("large.c", 0);
        EXPECT_EQ(ed.map.fileMode, c.fileMode);
        EXPECT_EQ(fs::exists(WorkFile::fileName), c.fileMode);
        if (!c.fileMode) {
            EXPECT_EQ(ed.map.cellCount, static_cast<uint64_t>(c.w * c.h));
        }
        EXPECT_EQ(MapStore::getCell(*ed.pc, ed.map, 0, 0), (MapCell{0, 0, 0, 1}));
        EXPECT_EQ(MapStore::getCell(*ed.pc, ed.map, c.w - 1, c.h - 1), (MapCell{0, 0, 0, 7}));
    }
}

TEST_F(FilesTest, BadFilesLeaveTheMapAsItWas) {
    makeMap(3, 2, exampleCell);
    const std::string good = exportAs("good.c", 0);
    // The searched text occurs only in the bottom row, so the cut leaves four of the six entries.
    // The size line is still good, and the failure comes while entries are being read.
    const std::string truncated = good.substr(0, good.find("0x0000,0x07FF,"));
    writeFile("short.c", truncated);
    writeFile("seven.c", good.substr(0, good.find("const u16")));
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {{"short.c", 62}, {"seven.c", 62}, {"missing.c", 53}, {"", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers({"0", c.name});
        EXPECT_EQ(failureCode([&] { importMap(ed); }), c.code);
        EXPECT_EQ(ed.map.mapWidth, 3);
        EXPECT_EQ(ed.map.mapHeight, 2);
        // The whole text is compared, banner included, although the two files have different
        // names.
        EXPECT_EQ(exportAs("again.c", 0), good) << "exported again, the map is the same";
    }
}

TEST_F(FilesTest, ModeOneImportCoversTheMapWithSections) {
    // 40 x 40 cells: one section (40 / 32 rounds to 1). The cells outside it become zero,
    // also where the work file held an earlier map.
    WorkFile::open(*ed.pc, ed.map);
    // Every record holds a cell that is not zero, so a position outside the section that was
    // skipped instead of cleared would be noticed.
    makeMap(40, 40, [](int, int) { return MapCell{5, 1, 1, 77}; });
    writeFile("one.c", arrayFile("const u16 map[ 40* 40 ] = {", sameEntries(1024, "0x1003")));
    importFrom("one.c", 1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(MapStore::getCell(*ed.pc, ed.map, x, y), (x < 32 && y < 32 ? MapCell{1, 0, 0, 3} : MapCell{})) << x << ", " << y;

    // Widths of 48 and 80 both give two sections across (halves to even): 2048 entries
    // load, 2047 end the file early.
    for (int width : {48, 80}) {
        SCOPED_TRACE(width);
        const std::string sizeLine = "const u16 map[ " + std::to_string(width) + "* 32 ] = {";
        // 48 / 32 = 1.5 and 80 / 32 = 2.5 both round to 2, and the height gives 1 section, so 2 *
        // 32 * 32 = 2048 entries are wanted for either width. At width 48, those for columns 48 to
        // 63 are read but have no cell to go to.
        writeFile("exact.c", arrayFile(sizeLine, sameEntries(2048)));
        importFrom("exact.c", 1);
        EXPECT_EQ(ed.map.mapWidth, width);
        EXPECT_EQ(MapStore::getCell(*ed.pc, ed.map, std::min(width, 64) - 1, 31), (MapCell{0, 0, 0, 1}));
        EXPECT_EQ(MapStore::getCell(*ed.pc, ed.map, width - 1, 0), (width > 64 ? MapCell{} : MapCell{0, 0, 0, 1}))
            << "columns 64..79 lie outside the two sections";
        // The closing "};" is left out because it would be read as entry number 2048 and the file
        // would no longer be too short.
        writeFile("short.c", arrayFile(sizeLine, sameEntries(2047), false));
        answers({"1", "short.c"});
        EXPECT_EQ(failureCode([&] { importMap(ed); }), 62);
    }
}

TEST_F(FilesTest, ModeOneRoundTripShowsItsProgress) {
    // flipH is set in every cell, so a cell that the import missed and left zero cannot match.
    auto cellAt = [](int x, int y) { return MapCell{static_cast<int16_t>(x % 16), 0, 1, static_cast<int16_t>(y)}; };
    makeMap(64, 64, cellAt);
    exportAs("sections.c", 1, 2, 2);
    makeMap(1, 1, [](int, int) { return MapCell{}; });
    statusRows.clear();
    importFrom("sections.c", 1);
    EXPECT_EQ(progressShown("Loading"), (std::vector<std::string>{"Loading  0 % complete", "Loading  50 % complete"}));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(MapStore::getCell(*ed.pc, ed.map, x, y), cellAt(x, y));
}

TEST_F(FilesTest, ImportBringsTheViewBackIntoTheMap) {
    makeMap(60, 40, [](int, int) { return MapCell{}; });
    // Both positions are possible in the 60 x 40 map, where the limits are 40 and 30, but lie past
    // the end of the one imported next.
    ed.view.scrollX = 30, ed.view.scrollY = 20;
    writeFile("small.c", arrayFile("const u16 map[  25* 8 ] = {", sameEntries(200)));
    importFrom("small.c", 0);
    EXPECT_EQ(ed.view.scrollX, 5) << "25 cells wide, 20 in the view";
    EXPECT_EQ(ed.view.scrollY, 0) << "the map is lower than the view";
}

TEST_F(FilesTest, ImportCancelAndUnknownMode) {
    makeMap(3, 2, exampleCell);
    Screen::putPixel(pc, 300, 5, 99);
    answers({"0", "c"});
    importMap(ed);
    EXPECT_EQ(Screen::readPixel(pc, 300, 5), 99) << "a cancelled load does not redraw";
    answers({"2", "nowhere.c"});  // nothing is read, so the missing file does not matter
    importMap(ed);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(framesDrawn());
    EXPECT_EQ(mapCells(), example);
    EXPECT_TRUE(pc.timer.enabled);
}

TEST_F(FilesTest, FailureRetriesFromTheFirstQuestion) {
    // With the recovery menu ready, a load of a missing file shows the menu; its "2" asks
    // "Mode:" and "Load:" again, and this time the load is cancelled.
    installRecoveryMenu(ed);
    makeMap(3, 2, exampleCell);
    // The keys for both rounds are queued at once: the answers that fail, the single key for the
    // menu, which takes no Enter, and the answers to the repeated questions.
    answers({"0", "missing.c"});
    keys.push_back('2');
    answers({"0", "c"});
    importMap(ed);
    EXPECT_TRUE(keys.empty());
    // The menu's text can still be read because the cancelled second round does not redraw the
    // screen.
    EXPECT_EQ(rowText(20), "Error :        53");
    EXPECT_EQ(mapCells(), example);

    // A save that fails at its first line: the retry asks every question again and writes.
    pc.injected[static_cast<int>(FailKind::write)] = InjectedFailure{1, 61};
    // The first round uses mode 1 and so needs both section counts. The second uses mode 0 and
    // stops after the name, so its banner shows which answers were used.
    answers({"1", "retried.c", "1", "1"});
    keys.push_back('2');
    answers({"0", "retried.c"});
    exportMap(ed);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(crlfLines(fileText("retried.c"))[3].substr(0, 8), "| Mode 0") << "the answers of the retry count";
}

// ---- the native map file ----

TEST_F(FilesTest, NativeMapFileInLineAndCommaForm) {
    // The order is tile width, tile height, tile count, map width, map height and tileset name;
    // the cells follow.
    const std::string header = "8\r\n8\r\n4\r\n3\r\n2\r\ntiles.gif\r\n";
    for (const std::string& cells : {std::string("0 1 2\r\n3 0 1\r\n"), std::string("0,1,2,3,0,1\r\nextra text")}) {
        SCOPED_TRACE(cells);
        writeFile("tedata.dat", header + cells);
        ed.tileset = Tileset{};  // start-up reads the header into a tileset not yet sized
        // The header and the cells are read through one open file: readMapHeader leaves it just
        // before the first cell. The store has to be allocated between the two calls, because the
        // map size is known only after the header.
        TextFile file;
        readMapHeader(*ed.pc, ed.map, ed.tileset, "tedata.dat", file);
        EXPECT_EQ(ed.tileset.tileWidth, 8);
        EXPECT_EQ(ed.tileset.tileHeight, 8);
        EXPECT_EQ(ed.tileset.tileCount, 4);
        EXPECT_EQ(ed.tileset.tilesetName, "tiles.gif");
        ASSERT_EQ(ed.map.mapWidth, 3);
        ASSERT_EQ(ed.map.mapHeight, 2);
        MapStore::allocate(ed.map, 3, 2);
        readMapCells(*ed.pc, ed.map, file);
        // A number in this file sets the tile alone; the bank and both flips are zero. Reading
        // stops after width * height numbers, so the extra text in the second form does no harm.
        const std::vector<MapCell> expected = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2},
                                               {0, 0, 0, 3}, {0, 0, 0, 0}, {0, 0, 0, 1}};
        EXPECT_EQ(mapCells(), expected);
    }
}

TEST_F(FilesTest, NativeMapFileNumberItems) {
    struct Case {
        const char* cells;
        int code;        // the failure, 0 for none
        int16_t first;   // the first cell's tile when there is none
        const char* fault;
    };
    // The numbers are stored as they are and not checked against the tile count, which is 1 in
    // this file: -7 and 32767 are both kept.
    const Case cases[] = {
        {"tile 1", 0, 0, "a word reads as 0"},
        {"-7 1", 0, -7, "negative numbers"},
        {"32767 1", 0, 32767, "the largest number"},
        {"40000 1", 6, 0, "a number beyond 16 bits is an overflow"},
        {"5", 62, 0, "the file ends before the last cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The quotes keep the comma inside the name. Without them the name would end at "my", and
        // the rest would be read as the first cell.
        writeFile("small.dat", std::string("8\r\n8\r\n1\r\n2\r\n1\r\n\"my, tiles.gif\"\r\n") + c.cells + "\r\n");
        TextFile file;
        readMapHeader(*ed.pc, ed.map, ed.tileset, "small.dat", file);
        EXPECT_EQ(ed.tileset.tilesetName, "my, tiles.gif");
        MapStore::allocate(ed.map, 2, 1);
        EXPECT_EQ(failureCode([&] { readMapCells(*ed.pc, ed.map, file); }), c.code);
        if (c.code == 0) {
            EXPECT_EQ(MapStore::getCell(*ed.pc, ed.map, 0, 0).tile, c.first);
        }
    }
}

}  // namespace
