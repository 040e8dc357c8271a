// Exports maps through the save command's questions, compiles each file with the C and the
// C++ compiler (u16 declared before it) together with a main that prints the array,
// compares the printed values with the map's entries, and loads the file back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/SaveLoad.h"
#include "map/MapStore.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "shell/EditorState.h"

namespace fs = std::filesystem;

namespace {

// Thrown when the code under test asks for more input than was queued. Nothing here catches it, so
// one question too many ends in a failed test instead of an endless wait.
struct OutOfKeys {};

// Typed keys still to be delivered, oldest first. All runs in this process share the queue, so it
// is cleared before new answers go in; a key left by an earlier run would otherwise answer the
// next run's first question.
std::deque<TypedKey> keys;

// Installed as the host's input hook: each call hands over exactly one key.
void waitInput(Machine& pc) {
    if (keys.empty()) throw OutOfKeys{};
    Keyboard::typeKey(pc, keys.front());
    keys.pop_front();
}

// Queues one typed line. The cast keeps a char above 127 from turning into a negative key, and the
// line ends in carriage return (13) with 0x1C in the high byte: "40" becomes 0x34, 0x30, 0x1C0D.
void answer(const std::string& text) {
    for (char c : text) keys.push_back(static_cast<uint8_t>(c));
    keys.push_back((0x1C << 8) | 13);
}

// One map and the way it is saved. The name also serves as the exported file's name and as the
// test's name, so it may hold letters, digits and underscores only. The section counts matter in
// mode 1 alone.
struct Case {
    const char* name;
    int width, height, mode, sectionsX, sectionsY;
    // Asked only for positions inside width x height; the example case indexes a vector with them
    // unchecked.
    std::function<MapCell(int, int)> cellAt;
};

// GoogleTest finds this by argument lookup and prints the name in messages; without it a failing
// case would show as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The bounds are tested before cellAt is called, which keeps that function's precondition. Only
// the upper bounds are checked, as callers count from 0.
unsigned entryAt(const Case& c, int x, int y) {
    return x < c.width && y < c.height ? mapEntryOf(c.cellAt(x, y)) : 0u;
}

// The entries in the order the layout writes them; cells of sections outside the map are 0.
std::vector<unsigned> writtenEntries(const Case& c) {
    std::vector<unsigned> entries;
    // The :: is needed: inside the lambda the plain name would mean the lambda itself.
    auto entryAt = [&](int x, int y) { return ::entryAt(c, x, y); };
    if (c.mode == 0) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) entries.push_back(entryAt(x, y));
        return entries;
    }
    // Sections go out row by row, each one whole before the next. For a 64 x 64 map with 2 x 2
    // sections, entry 32 is cell (0, 1) and cell (32, 0) comes at entry 1024.
    for (int sy = 0; sy < c.sectionsY; ++sy)
        for (int sx = 0; sx < c.sectionsX; ++sx)
            for (int y = 32 * sy; y < 32 * sy + 32; ++y)
                for (int x = 32 * sx; x < 32 * sx + 32; ++x) entries.push_back(entryAt(x, y));
    return entries;
}

// The size the file declares: W x H, or the size the sections cover where they reach past
// the map, so that the array holds every entry written.
struct Size {
    int width = 0, height = 0;
};
Size declaredSize(const Case& c) {
    // Passing the map in one direction is enough to take the larger size in both: 96 x 40 with 3 x
    // 2 sections gives 96 x 64. A 40 x 40 map with one section stays 40 x 40.
    if (c.mode == 1 && c.sectionsX > 0 && c.sectionsY > 0 && (32 * c.sectionsX > c.width || 32 * c.sectionsY > c.height))
        return {std::max(c.width, 32 * c.sectionsX), std::max(c.height, 32 * c.sectionsY)};
    return {c.width, c.height};
}

// An editor state ready for commands without its start-up. The state keeps a plain pointer to the
// machine, so pc is declared first and is therefore destroyed last.
struct Editor {
    std::unique_ptr<Machine> pc = std::make_unique<Machine>();
    std::unique_ptr<EditorState> ed = std::make_unique<EditorState>();
    Editor() {
        Host host;
        host.waitInput = waitInput;
        resetMachine(*pc, host);
        ed->pc = pc.get();
        ed->view.viewX = 10, ed->view.viewY = 20, ed->view.viewTilesX = 20, ed->view.viewTilesY = 10;
        ed->view.stripX = 10, ed->view.stripY = 104, ed->view.stripLength = 10, ed->view.stripRows = 1;
    }
};

// Builds the case's map and drives exportMap with typed answers. The file lands in the current
// folder, which the fixture has set.
void exportCase(const Case& c, const std::string& fileName) {
    Editor editor;
    EditorState& ed = *editor.ed;
    ed.map.mapWidth = static_cast<int16_t>(c.width);
    ed.map.mapHeight = static_cast<int16_t>(c.height);
    // The store must have its size before the first putCell.
    MapStore::allocate(ed.map, c.width, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) MapStore::putCell(*ed.pc, ed.map, x, y, c.cellAt(x, y));
    keys.clear();
    // The answers follow the order of the questions: mode, file name, then the two section counts,
    // which only mode 1 asks for.
    answer(std::to_string(c.mode));
    answer(fileName);
    if (c.mode == 1) {
        answer(std::to_string(c.sectionsX));
        answer(std::to_string(c.sectionsY));
    }
    exportMap(ed);
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string.
std::string fileText(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The process id in the folder's name keeps test processes running side by side apart. The old
// working folder is recorded at construction, before SetUp changes it.
struct CCompileTest : ::testing::TestWithParam<Case> {
    fs::path previous = fs::current_path();
    fs::path folder = fs::temp_directory_path() / ("tilemap13-ccompile-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override {
        // Step out of the folder before deleting it, so that the process is not left in a
        // directory that no longer exists.
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

// The program that prints the array's length and entries, compiled as C and as C++:
// without a single diagnostic, even with -pedantic-errors.
std::vector<unsigned> compileAndPrint(const std::string& exported, const std::string& compiler, const char* options) {
    // The temporary stream closes at the end of this statement, so main.c is complete on disk
    // before the compiler starts.
    std::ofstream("main.c") << "typedef unsigned short u16;\n"
                               "#include \"" << exported << "\"\n"
                               "#include <stdio.h>\n"
                               "int main(void) {\n"
                               "    unsigned long i, n = sizeof map / sizeof map[0];\n"
                               "    printf(\"%lu\\n\", n);\n"
                               "    for (i = 0; i < n; ++i) printf(\"%u\\n\", (unsigned)map[i]);\n"
                               "    return 0;\n"
                               "}\n";
    // The options stand before main.c because -x applies only to the files after it.
    const std::string compile =
        "'" + compiler + "' " + options + " -Wall -Wextra -pedantic-errors -o prog main.c 2> cc.log";
    std::vector<unsigned> printed;
    const int status = std::system(compile.c_str());
    const std::string diagnostics = fileText("cc.log").substr(0, 1500);  // the first few are enough
    EXPECT_EQ(status, 0) << diagnostics;
    // A warning leaves the exit status at 0, so the log has to be empty as well.
    EXPECT_EQ(diagnostics, "") << "the export compiles without a diagnostic";
    FILE* out = ::popen("./prog", "r");
    if (out == nullptr) {
        ADD_FAILURE() << "prog does not run";
        return printed;
    }
    // The first number is the array's length, the rest its entries.
    for (unsigned v; std::fscanf(out, "%u", &v) == 1;) printed.push_back(v);
    EXPECT_EQ(::pclose(out), 0);
    return printed;
}

TEST_P(CCompileTest, CompiledArrayHoldsTheMap) {
    const Case& c = GetParam();
    const std::string exported = std::string(c.name) + ".c";
    exportCase(c, exported);
    ASSERT_TRUE(fs::exists(exported));

    // The array has the declared entries: the layout's, then C's zero initialisation where
    // sections fall short of the map.
    const Size declared = declaredSize(c);
    std::vector<unsigned> expected = writtenEntries(c);
    // The count goes in front, as the program prints it, and zeros fill the tail. For 40 x 40 with
    // one section: 1600, then 1024 written entries, then 576 zeros.
    expected.insert(expected.begin(), static_cast<unsigned>(declared.width) * declared.height);
    expected.resize(1 + static_cast<size_t>(declared.width) * declared.height, 0);
    for (const auto& [compiler, options] : {std::pair<std::string, const char*>{C_COMPILER, "-std=c99"},
                                            {CXX_COMPILER, "-x c++ -std=c++17"}}) {
        SCOPED_TRACE(compiler);
        const std::vector<unsigned> printed = compileAndPrint(exported, compiler, options);
        // Must stop the test on a mismatch, since the lines below index printed by expected's
        // size.
        ASSERT_EQ(printed.size(), expected.size()) << "the count, then the entries";
        EXPECT_EQ(printed[0], expected[0]) << "the declared size";
        for (size_t i = 1; i < expected.size(); ++i) ASSERT_EQ(printed[i], expected[i]) << "entry " << i - 1;
    }
}

// The load of the file gives back the map it declares: every entry where it was written,
// zero cells where the sections reached past the old map or fall short of the new one.
TEST_P(CCompileTest, LoadGivesBackTheDeclaredMap) {
    // Runs the save and the load in separate editors, so that only the file carries the map
    // across.
    const Case& c = GetParam();
    const std::string exported = std::string(c.name) + ".c";
    exportCase(c, exported);
    Editor editor;
    EditorState& ed = *editor.ed;
    // Starting from 1 x 1 means that the size checked below can only come from the file.
    ed.map.mapWidth = ed.map.mapHeight = 1;
    MapStore::allocate(ed.map, 1, 1);
    keys.clear();
    answer(std::to_string(c.mode));
    answer(exported);
    importMap(ed);
    const Size declared = declaredSize(c);
    ASSERT_EQ(ed.map.mapWidth, declared.width);
    ASSERT_EQ(ed.map.mapHeight, declared.height);
    // The area for which the file holds entries. With one section on a 40 x 40 map it is 32 x 32,
    // so cell (35, 3) must load as 0 although the saved map had a value there.
    const int coveredX = c.mode == 0 ? c.width : 32 * c.sectionsX;
    const int coveredY = c.mode == 0 ? c.height : 32 * c.sectionsY;
    int wrong = 0;
    for (int y = 0; y < declared.height; ++y)
        for (int x = 0; x < declared.width; ++x) {
            const unsigned want = x < coveredX && y < coveredY ? entryAt(c, x, y) : 0;
            // Every difference is counted but only the first five are reported, as a 256 x 256 map
            // could give 65536 messages.
            if (mapEntryOf(MapStore::getCell(*ed.pc, ed.map, x, y)) != want && ++wrong <= 5)
                ADD_FAILURE() << "cell (" << x << ", " << y << ")";
        }
    EXPECT_EQ(wrong, 0) << "cells that differ from the file";
}

const std::vector<MapCell> example = {{0, 0, 0, 1}, {2, 1, 0, 5}, {}, {1, 1, 1, 2}, {}, {0, 0, 1, 1023}};

// Over 256 x 256 cells v takes each 16-bit value once, split into its fields. Cell (5, 200) has v
// = 0xC805: 12, 1, 0 and tile 5.
MapCell everyValue(int x, int y) {
    const int v = y * 256 + x;
    return MapCell{static_cast<int16_t>(v >> 12), static_cast<int16_t>((v >> 11) & 1),
                   static_cast<int16_t>((v >> 10) & 1), static_cast<int16_t>(v & 1023)};
}

// The factor 37 sets rows apart, so mixing up row order and section order shows: cell (32, 0) has
// tile 32, cell (0, 1) has tile 37.
MapCell byPosition(int x, int y) {
    return MapCell{static_cast<int16_t>(y % 16), static_cast<int16_t>(x % 2), static_cast<int16_t>(y % 3 == 0),
                   static_cast<int16_t>((x + 37 * y) % 1024)};
}

// The cases cover sections that fit, reach past and fall short of the map. The last one leaves the
// fields' ranges: x = 4 gives tile 1024 and a first field of -4, with 5 in a flip. The closing
// lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Exports, CCompileTest,
    ::testing::Values(Case{"example", 3, 2, 0, 0, 0, [](int x, int y) { return example[y * 3 + x]; }},
                      Case{"every_value", 256, 256, 0, 0, 0, everyValue},
                      Case{"sections", 64, 64, 1, 2, 2, byPosition},
                      Case{"past_the_map_across", 40, 30, 1, 2, 1, byPosition},
                      Case{"past_the_map_both_ways", 96, 40, 1, 3, 2, byPosition},
                      Case{"short_of_the_map", 40, 40, 1, 1, 1, byPosition},
                      Case{"beyond_tile_1023", 5, 1, 0, 0, 0,
                           [](int x, int) { return MapCell{static_cast<int16_t>(-x), 5, 0, static_cast<int16_t>(1020 + x)}; }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
