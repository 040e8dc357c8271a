// Exports maps through the save command's questions, compiles each file with the C
// compiler (u16 declared before it) together with a main that prints the array, and
// compares the printed values with the map's entries.
#include <gtest/gtest.h>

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

struct OutOfKeys {};

std::deque<TypedKey> keys;

void waitInput(Machine& pc) {
    if (keys.empty()) throw OutOfKeys{};
    Keyboard::typeKey(pc, keys.front());
    keys.pop_front();
}

void answer(const std::string& text) {
    for (char c : text) keys.push_back(static_cast<uint8_t>(c));
    keys.push_back((0x1C << 8) | 13);
}

struct Case {
    const char* name;
    int width, height, mode, sectionsX, sectionsY;
    std::function<MapCell(int, int)> cellAt;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The entries in the order the layout writes them; cells of sections outside the map are 0.
std::vector<unsigned> writtenEntries(const Case& c) {
    std::vector<unsigned> entries;
    auto entryAt = [&](int x, int y) { return x < c.width && y < c.height ? mapEntryOf(c.cellAt(x, y)) : 0u; };
    if (c.mode == 0) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) entries.push_back(entryAt(x, y));
        return entries;
    }
    for (int sy = 0; sy < c.sectionsY; ++sy)
        for (int sx = 0; sx < c.sectionsX; ++sx)
            for (int y = 32 * sy; y < 32 * sy + 32; ++y)
                for (int x = 32 * sx; x < 32 * sx + 32; ++x) entries.push_back(entryAt(x, y));
    return entries;
}

void exportCase(const Case& c, const std::string& fileName) {
    auto pc = std::make_unique<Machine>();
    Host host;
    host.waitInput = waitInput;
    resetMachine(*pc, host);
    auto ed = std::make_unique<EditorState>();
    ed->pc = pc.get();
    ed->view.viewX = 10, ed->view.viewY = 20, ed->view.viewTilesX = 20, ed->view.viewTilesY = 10;
    ed->view.stripX = 10, ed->view.stripY = 104, ed->view.stripLength = 10, ed->view.stripRows = 1;
    ed->map.mapWidth = static_cast<int16_t>(c.width);
    ed->map.mapHeight = static_cast<int16_t>(c.height);
    MapStore::allocate(ed->map, c.width, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) MapStore::putCell(*ed->pc, ed->map, x, y, c.cellAt(x, y));
    keys.clear();
    answer(std::to_string(c.mode));
    answer(fileName);
    if (c.mode == 1) {
        answer(std::to_string(c.sectionsX));
        answer(std::to_string(c.sectionsY));
    }
    exportMap(*ed);
}

std::string fileText(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct CCompileTest : ::testing::TestWithParam<Case> {
    fs::path previous = fs::current_path();
    fs::path folder = fs::temp_directory_path() / ("tilemap13-ccompile-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

TEST_P(CCompileTest, CompiledArrayHoldsTheMap) {
    const Case& c = GetParam();
    const std::string exported = std::string(c.name) + ".c";
    exportCase(c, exported);
    ASSERT_TRUE(fs::exists(exported));

    std::ofstream("main.c") << "typedef unsigned short u16;\n"
                               "#include \"" << exported << "\"\n"
                               "#include <stdio.h>\n"
                               "int main(void) {\n"
                               "    unsigned long i, n = sizeof map / sizeof map[0];\n"
                               "    printf(\"%lu\\n\", n);\n"
                               "    for (i = 0; i < n; ++i) printf(\"%u\\n\", (unsigned)map[i]);\n"
                               "    return 0;\n"
                               "}\n";
    const std::string compile = std::string("'") + C_COMPILER + "' -std=c99 -Wall -Wextra -pedantic -o prog main.c 2> cc.log";
    ASSERT_EQ(std::system(compile.c_str()), 0) << fileText("cc.log");
    const std::string diagnostics = fileText("cc.log");
    if (writtenEntries(c).size() > static_cast<size_t>(c.width) * c.height) {
        EXPECT_NE(diagnostics.find("excess elements"), std::string::npos) << diagnostics;
    } else {
        EXPECT_EQ(diagnostics, "") << "the export compiles without warnings";
    }

    FILE* out = ::popen("./prog", "r");
    ASSERT_NE(out, nullptr);
    std::vector<unsigned> printed;
    unsigned long count = 0;
    ASSERT_EQ(std::fscanf(out, "%lu", &count), 1);
    for (unsigned v; std::fscanf(out, "%u", &v) == 1;) printed.push_back(v);
    EXPECT_EQ(::pclose(out), 0);

    // The array has the declared W x H entries. Sections that fall short of the map leave
    // its last entries to C's zero initialisation; sections that reach past it write more
    // entries than declared, which the compiler warns about and drops.
    const std::vector<unsigned> written = writtenEntries(c);
    const size_t declared = static_cast<size_t>(c.width) * c.height;
    std::vector<unsigned> expected = written;
    expected.resize(declared, 0);
    EXPECT_EQ(count, declared) << "the declared size";
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(printed[i], expected[i]) << "entry " << i;
}

const std::vector<MapCell> example = {{0, 0, 0, 1}, {2, 1, 0, 5}, {}, {1, 1, 1, 2}, {}, {0, 0, 1, 1023}};

MapCell everyValue(int x, int y) {
    const int v = y * 256 + x;
    return MapCell{static_cast<int16_t>(v >> 12), static_cast<int16_t>((v >> 11) & 1),
                   static_cast<int16_t>((v >> 10) & 1), static_cast<int16_t>(v & 1023)};
}

MapCell byPosition(int x, int y) {
    return MapCell{static_cast<int16_t>(y % 16), static_cast<int16_t>(x % 2), static_cast<int16_t>(y % 3 == 0),
                   static_cast<int16_t>((x + 37 * y) % 1024)};
}

INSTANTIATE_TEST_SUITE_P(
    Exports, CCompileTest,
    ::testing::Values(Case{"example", 3, 2, 0, 0, 0, [](int x, int y) { return example[y * 3 + x]; }},
                      Case{"every_value", 256, 256, 0, 0, 0, everyValue},
                      Case{"sections", 64, 64, 1, 2, 2, byPosition},
                      Case{"past_the_map", 40, 20, 1, 2, 1, byPosition},
                      Case{"short_of_the_map", 40, 40, 1, 1, 1, byPosition},
                      Case{"beyond_tile_1023", 5, 1, 0, 0, 0,
                           [](int x, int) { return MapCell{static_cast<int16_t>(-x), 5, 0, static_cast<int16_t>(1020 + x)}; }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
