// The map subcommand on C arrays, native map files and toolchain outputs: the C array is
// the editor's own save byte for byte, the binary and the named array hold the entries, and
// cells that a map entry cannot hold are refused with their place.
#include <fstream>

#include "ConvertTestKit.h"
#include "map/MapCell.h"

namespace {

// A 64 x 32 map whose cells use every field: tiles up to 1023, both flips, banks 0..15.
std::vector<MapCell> sampleCells(int w, int h) {
    std::vector<MapCell> cells;
    for (int i = 0; i < w * h; ++i)
        cells.push_back({int16_t(i % 16), int16_t(i / 3 % 2), int16_t(i / 5 % 2), int16_t(i * 37 % 1024)});
    return cells;
}

std::string hex4(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

// A mode 0 C array as the editor writes it, made here without the converter.
std::string cArrayText(const std::vector<MapCell>& cells, int w, int h) {
    std::string text =
        "/***********************************\\\r\n|                                   |\r\n"
        "| tilemap13                         |\r\n| Mode 0                            |\r\n"
        "| pal<<12|vf<<11|hf<<10|tile        |\r\n|                                   |\r\n"
        "\\***********************************/\r\nconst u16 map[  " + std::to_string(w) + "* " + std::to_string(h) +
        " ] = {\r\n";
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) text += hex4(mapEntryOf(cells[y * w + x])) + ",";
        text += "\r\n";
    }
    return text + "};\r\n\r\n";
}

class MapTest : public ConvertTest {
protected:
    void SetUp() override {
        ConvertTest::SetUp();
        cells = sampleCells(w, h);
        write("in.c", cArrayText(cells, w, h));
        write("five.gif", readFixture("five.gif"));
    }
    static std::string readFixture(const std::string& name) {
        std::ifstream in(std::string(E2E_FIXTURE_DIR) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    const int w = 64, h = 32;
    std::vector<MapCell> cells;
};

TEST_F(MapTest, CArrayIsByteForByteWhatTheEditorSaves) {
    // The editor loads in.c with L and saves it with S in mode 0 and in mode 1 (2 x 1 sections).
    const RunResult editor = headless(
        "line 8\nline 6\nline\nline 8\nline 8\nline five\nframes 2\n"
        "press L\nwait-input\nrelease L\nline 0\nline in.c\nframes 1\n"
        "press S\nwait-input\nrelease S\nline 0\nline editor0.c\nframes 1\n"
        "press S\nwait-input\nrelease S\nline 1\nline editor1.c\nline 2\nline 1\nframes 1\n");
    ASSERT_EQ(editor.status, 0) << editor.err;
    ASSERT_EQ(read("editor0.c"), read("in.c"));
    ASSERT_EQ(convert("map in.c mode0.c").status, 0);
    ASSERT_EQ(convert("map in.c mode1.c --sections 2 1").status, 0);
    EXPECT_EQ(read("mode0.c"), read("editor0.c"));
    EXPECT_EQ(read("mode1.c"), read("editor1.c"));
    // A mode 1 file is read back in its own layout.
    ASSERT_EQ(convert("map mode1.c back.c").status, 0);
    EXPECT_EQ(read("back.c"), read("in.c"));
}

TEST_F(MapTest, BinHoldsTheEntriesInRowOrderOrInScreenBlocks) {
    ASSERT_EQ(convert("map in.c rows.bin").status, 0);
    const std::string rows = read("rows.bin");
    ASSERT_EQ(rows.size(), static_cast<size_t>(w * h * 2));
    int wrong = 0;
    for (int i = 0; i < w * h; ++i)
        wrong += (uint8_t(rows[2 * i]) | uint8_t(rows[2 * i + 1]) << 8) != mapEntryOf(cells[i]);
    EXPECT_EQ(wrong, 0);
    // Three blocks across, one down: the third block lies past the map and is zero entries.
    const RunResult r = convert("map in.c blocks.bin --sections 3 1");
    ASSERT_EQ(r.status, 0);
    const std::string blocks = read("blocks.bin");
    ASSERT_EQ(blocks.size(), 3u * 1024 * 2);
    wrong = 0;
    for (int b = 0; b < 3; ++b)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const size_t at = 2 * (b * 1024 + y * 32 + x);
                const uint16_t want = b < 2 ? mapEntryOf(cells[y * w + b * 32 + x]) : 0;
                wrong += (uint8_t(blocks[at]) | uint8_t(blocks[at + 1]) << 8) != want;
            }
    EXPECT_EQ(wrong, 0);
}

// Two named arrays in one program, compiled as C and as C++ with every warning an error:
// each must keep external linkage, and the program prints their entries.
TEST_F(MapTest, HeaderArraysCompileAsCAndCxxAndLinkTogether) {
    ASSERT_EQ(convert("map in.c level1.h --name level1").status, 0);
    std::vector<MapCell> small = {{1, 0, 1, 5}, {15, 1, 1, 1023}, {0, 0, 0, 0}};
    write("small.c", cArrayText(small, 3, 1));
    ASSERT_EQ(convert("map small.c --to h level2 --name level2").status, 0);
    write("main.c",
          "#include <stdio.h>\n#include \"level1.h\"\n#include \"level2.h\"\n"
          "int main(void) {\n"
          "    unsigned i;\n"
          "    for (i = 0; i < level1_WIDTH * level1_HEIGHT; ++i) printf(\"%04X\\n\", level1[i]);\n"
          "    for (i = 0; i < level2_WIDTH * level2_HEIGHT; ++i) printf(\"%04X\\n\", level2[i]);\n"
          "    return ((unsigned long)level1 % 4 != 0) + ((unsigned long)level2 % 4 != 0);\n}\n");
    std::string expected;
    for (const MapCell& c : cells) expected += hex4(mapEntryOf(c)).substr(2) + "\n";
    for (const MapCell& c : small) expected += hex4(mapEntryOf(c)).substr(2) + "\n";
    const std::string flags = " -Wall -Wextra -Werror -pedantic-errors ";
    for (const char* compiler : {"gcc", "g++ -x c++"}) {
        SCOPED_TRACE(compiler);
        const RunResult built = run(std::string(compiler) + flags + "level1.c level2.c main.c -o program");
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(run("./program").status, 0) << "an array not aligned to 4 bytes";
        EXPECT_EQ(read(".stdout"), expected);
    }
}

TEST_F(MapTest, NativeMapFileIsReadByTheEditorsReaderAndWrittenForIt) {
    write("in.dat", "8\r\n8\r\n1\r\n3\r\n2\r\ntiles.gif\r\n0,1,2,3,0\r\n1\r\n");
    ASSERT_EQ(convert("map in.dat out.c").status, 0);
    EXPECT_NE(read("out.c").find("0x0000,0x0001,0x0002,\r\n0x0003,0x0000,0x0001,\r\n"), std::string::npos);
    // Written back: the tileset's name is kept, and flips and banks are dropped with a count.
    const RunResult r = convert("map in.c out.dat --tileset five.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    int changed = 0;
    for (const MapCell& c : cells) changed += c.palette != 0 || c.flipH != 0 || c.flipV != 0;
    EXPECT_NE(r.err.find(std::to_string(changed) + " cells lose their flips or palette banks"), std::string::npos)
        << r.err;
    // The editor opens it: its export holds the tile numbers alone.
    const RunResult editor = headless("line 8\nline 6\nline out.dat\nframes 2\n"
                                      "press S\nwait-input\nrelease S\nline 0\nline saved.c\nframes 1\n");
    ASSERT_EQ(editor.status, 0) << editor.err;
    std::vector<MapCell> tilesOnly;
    for (const MapCell& c : cells) tilesOnly.push_back({0, 0, 0, c.tile});
    EXPECT_EQ(read("saved.c"), cArrayText(tilesOnly, w, h));
}

TEST_F(MapTest, RemapFollowsAPackingTableFlipsIncluded) {
    write("table.txt", "0 0\n1 0 H\n2 1 V\n3 1 HV\n");
    // (tile, flipH, flipV) before and after: a flip of the table on top of the cell's own cancels.
    const std::vector<MapCell> before = {{2, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 2}, {0, 1, 1, 3}};
    const std::vector<MapCell> after = {{2, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}};
    write("m.c", cArrayText(before, 5, 1));
    ASSERT_EQ(convert("map m.c out.c --remap table.txt").status, 0);
    EXPECT_EQ(read("out.c"), cArrayText(after, 5, 1));
    write("far.c", cArrayText({{0, 0, 0, 4}}, 1, 1));
    const RunResult r = convert("map far.c out2.c --remap table.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cell (0, 0): tile 4 is not in table.txt (4 tiles)"), std::string::npos) << r.err;
}

TEST_F(MapTest, EntriesThatDoNotFitAreRefusedUnlessCarried) {
    write("big.dat", "8\r\n8\r\n1\r\n3\r\n1\r\nt.gif\r\n0 1500 -1\r\n");
    const RunResult r = convert("map big.dat out.c");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cell (1, 0): tile 1500 is outside 0..1023"), std::string::npos) << r.err;
    EXPECT_FALSE(exists("out.c"));
    ASSERT_EQ(convert("map big.dat out.c --allow-carry").status, 0);
    // 1500 = 1024 + 476 carries into flipH; -1 is 0xFFFF, as the editor's entry gives them.
    EXPECT_NE(read("out.c").find("0x0000,0x05DC,0xFFFF,\r\n"), std::string::npos) << read("out.c");
}

// On a terminal, maps above a million cells draw a bar on standard error; the lines printed
// after it, a warning between two steps or a refusal halfway, start at the left.
TEST_F(MapTest, MessagesAfterTheProgressBarStartTheirOwnLines) {
    std::string grid, bad;
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1500; ++x) {
            const bool last = x == 1499 && y == 999;
            grid += std::string(last ? "-2147483647" : "0") + (x == 1499 ? "\n" : ",");  // the last cell mirrored
            bad += std::string(last ? "2000" : "0") + (x == 1499 ? "\n" : ",");
        }
    write("big.csv", grid);
    write("bad.csv", bad);
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"map big.csv big.dat --tileset five.gif", 0, "tilemap13-convert: warning: 1 cells lose their flips"},
        {"map bad.csv bad.c", 1, "tilemap13-convert: bad.csv: layer bad.csv, cell (1499, 999): tile id 2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // script gives the converter a terminal; what it prints there comes out on script's standard output.
        const RunResult r = run(std::string("script -qec \"'") + CONVERT_PROGRAM + "' " + c.arguments + "\" /dev/null");
        EXPECT_EQ(r.status, c.status);
        const std::string shown = read(".stdout");
        ASSERT_NE(shown.find("[=="), std::string::npos) << "the bar was drawn";
        const size_t at = shown.find(c.message);
        ASSERT_NE(at, std::string::npos) << shown.substr(shown.size() - std::min<size_t>(shown.size(), 300));
        EXPECT_TRUE(at == 0 || shown[at - 1] == '\n' || shown.compare(at - 2, 2, " \r") == 0)
            << "after the bar: " << shown.substr(at - std::min<size_t>(at, 60), 60);
    }
}

TEST_F(MapTest, RefusalsAndUsageErrors) {
    write("nosize.c", std::string(7, '\n') + "const u16 map = {\n");
    write("short.c", cArrayText(cells, w, h).substr(0, 2000));
    write("banner.c", cArrayText(cells, w, h).substr(0, cArrayText(cells, w, h).find("const")));
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"map nosize.c out.c", 1, "nosize.c:8: no [W*H] size on line 8"},
        {"map short.c out.c", 1, "short.c: Input past end of file (the mode 0 layout of 64 x 32 needs 2048 entries)"},
        {"map banner.c out.c", 1, "banner.c: Input past end of file (the file ends before the [W*H] size of line 8)"},
        {"map missing.c out.c", 1, "missing.c: cannot be read"},
        {"map --from csv /dev/null out.c", 1, "/dev/null: cannot be read (not a regular file)"},
        {"map in.c out.h --name 2fast", 1, "--name 2fast: not a C identifier"},
        {"map in.c out.h --name int", 1, "--name int: not a C identifier"},
        {"map in.c out.dat", 1, "give --tileset NAME.gif"},
        {"map in.c out.xyz", 2, "out.xyz: the name does not tell the format; give --to"},
        {"map in.c out.c --to png", 2, ""},
        {"map in.c out.c --sections 2", 2, ""},
        {"map in.c in.h", 1, "in.c: the C file of the h output would replace the map being read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult r = convert(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        for (const char* out : {"out.c", "out.h", "out.dat", "out.xyz"}) EXPECT_FALSE(exists(out)) << out;
    }
    EXPECT_EQ(read("in.c"), cArrayText(cells, w, h));
    EXPECT_FALSE(exists("in.h"));
    EXPECT_EQ(convert("map --help").status, 0);
}

}  // namespace
