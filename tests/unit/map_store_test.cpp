// The map store in memory and in the work file, the work file's lock, and map entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>
#include <sys/wait.h>

#include "map/MapStore.h"
#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "support/ScratchFolder.h"

namespace {

std::vector<uint8_t> fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct MapStoreTest : ::testing::Test {
    ScratchFolder folder{"tilemap13-store"};
    Machine pc;
    Map map;

    void SetUp() override { resetMachine(pc, Host{}); }
    void workFileMap(int w, int h) {
        map.mapWidth = static_cast<int16_t>(w);
        map.mapHeight = static_cast<int16_t>(h);
        WorkFile::open(pc, map);
    }
};

TEST(MapEntry, PacksPaletteFlipsAndAddsTheTile) {
    struct Case { MapCell cell; uint16_t entry; const char* fault; };
    const Case cases[] = {
        {{0, 0, 0, 1}, 0x0001, "plain tile"},
        {{2, 1, 0, 5}, 0x2805, "flipV is bit 11"},
        {{1, 1, 1, 2}, 0x1C02, "both flips"},
        {{15, 0, 0, 0}, 0xF000, "palette in bits 12-15"},
        {{16, 0, 0, 0}, 0x0000, "only the low four palette bits remain"},
        {{-1, 0, 0, 0}, 0xF000, "a negative bank wraps"},
        {{0, 0, 0, 1024}, 0x0400, "the tile is added, not masked"},
        {{0, 5, 5, 0}, 0x0C00, "a flag of 5 counts once"},
    };
    for (const Case& c : cases) EXPECT_EQ(mapEntryOf(c.cell), c.entry) << c.fault;
}

TEST_F(MapStoreTest, WorkFileRecordIsFourLittleEndianWordsAtItsOffset) {
    workFileMap(40, 30);
    MapStore::fillBlank(pc, map);
    MapStore::putCell(pc, map, 3, 2, MapCell{2, 1, 0, 5});
    MapStore::writeBack(pc, map);
    const std::vector<uint8_t> bytes = fileBytes(WorkFile::fileName);
    ASSERT_EQ(bytes.size(), 8u * 40 * 30);
    const std::vector<uint8_t> record(bytes.begin() + 664, bytes.begin() + 672);
    EXPECT_EQ(record, (std::vector<uint8_t>{2, 0, 1, 0, 0, 0, 5, 0}));
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i < 664 || i >= 672) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }
    EXPECT_EQ(MapStore::getCell(pc, map, 3, 2), (MapCell{2, 1, 0, 5}));
    EXPECT_EQ(MapStore::getCell(pc, map, 3, 1), MapCell{});
}

TEST_F(MapStoreTest, NegativeFieldsSurviveTheWorkFile) {
    workFileMap(2, 2);
    MapStore::putCell(pc, map, 1, 1, MapCell{-1, 1, 1, -32768});
    EXPECT_EQ(MapStore::getCell(pc, map, 1, 1), (MapCell{-1, 1, 1, -32768}));
}

TEST_F(MapStoreTest, OffsetsOfLargeMapsDoNotWrap) {
    map.mapWidth = 32767;
    EXPECT_EQ(WorkFile::cellOffset(map, 32766, 32766), 8ull * (32766ull * 32767ull + 32766ull));
}

TEST_F(MapStoreTest, FillBlankShowsItsProgressAfterEachRow) {
    workFileMap(3, 8);
    MapStore::fillBlank(pc, map);
    // The last value stays on row 25 from column 20: " 88 %".
    std::string row;
    for (int c = 19; c < 25; ++c) row += static_cast<char>(pc.textCells[24][c] ? pc.textCells[24][c] : ' ');
    EXPECT_EQ(row, " 88 % ");
    EXPECT_EQ(fileBytes(WorkFile::fileName), std::vector<uint8_t>(8 * 3 * 8, 0));
}

// The fill counts a cell transfer for every cell: an injected write failure that lets 7
// cells pass stops it at cell 8, in the third row, with the 7 cells before it zero and the
// progress of the first two rows shown; one that lets 24 or more pass never fires.
TEST_F(MapStoreTest, FillBlankCountsItsCellsForInjectedFailures) {
    workFileMap(3, 8);
    pc.injected[static_cast<int>(FailKind::workWrite)] = InjectedFailure{1, 61, 7};
    try {
        MapStore::fillBlank(pc, map);
        FAIL() << "no failure";
    } catch (const RuntimeFailure& f) {
        EXPECT_EQ(f.code, 61);
    }
    std::string row;
    for (int c = 19; c < 25; ++c) row += static_cast<char>(pc.textCells[24][c] ? pc.textCells[24][c] : ' ');
    EXPECT_EQ(row, " 12 % ");  // after row 1 of 8: 12.5, halves to even
    EXPECT_EQ(fileBytes(WorkFile::fileName), std::vector<uint8_t>(8 * 7, 0));

    map = Map{};
    std::filesystem::remove(WorkFile::fileName);
    workFileMap(3, 8);
    pc.injected[static_cast<int>(FailKind::workWrite)] = InjectedFailure{1, 61, 24};
    MapStore::fillBlank(pc, map);
    EXPECT_EQ(pc.injected[static_cast<int>(FailKind::workWrite)].passing, 0);
    EXPECT_EQ(pc.injected[static_cast<int>(FailKind::workWrite)].remaining, 1) << "the next cell transfer fails";
    EXPECT_EQ(fileBytes(WorkFile::fileName), std::vector<uint8_t>(8 * 3 * 8, 0));
}

TEST_F(MapStoreTest, InMemoryFillBlankShowsNothing) {
    map.mapWidth = 3;
    map.mapHeight = 2;
    MapStore::allocate(map, 3, 2);
    MapStore::fillBlank(pc, map);
    for (int c = 0; c < textColumns; ++c) EXPECT_EQ(pc.textCells[24][c], 0);
    EXPECT_EQ(MapStore::getCell(pc, map, 2, 1), MapCell{});
    MapStore::putCell(pc, map, 2, 1, MapCell{1, 0, 1, 7});
    EXPECT_EQ(MapStore::getCell(pc, map, 2, 1), (MapCell{1, 0, 1, 7}));
    EXPECT_FALSE(std::filesystem::exists(WorkFile::fileName));
}

TEST_F(MapStoreTest, NegativeSizeIsSubscriptOutOfRange) {
    try {
        MapStore::allocate(map, -1, 5);
        FAIL() << "no failure";
    } catch (const RuntimeFailure& f) {
        EXPECT_EQ(f.code, 9);
    }
}

// Two editors started in one folder would share "filarray.dat": the second one's blank map
// overwrites the first one's cells without a word, and each goes on editing the other's
// map. While one editor holds the work file, opening it in another must be a run-time
// failure (which start-up reports and the load takes to the recovery menu).
TEST(WorkFileLock, ASecondEditorInTheSameFolderCannotOpenIt) {
    const ScratchFolder folder("tilemap13-lock");

    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first editor: its map lives in the work file until it ends.
        ::close(ready[0]);
        ::close(done[1]);
        Machine* pc = new Machine;
        resetMachine(*pc, Host{});
        Map* map = new Map;
        map->mapWidth = map->mapHeight = 4;
        WorkFile::open(*pc, *map);
        MapStore::putCell(*pc, *map, 0, 0, MapCell{7, 0, 0, 3});
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(done[0], &byte, 1);  // until the parent has tried, or is gone
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char byte = 0;
    const bool childReady = ::read(ready[0], &byte, 1) == 1;

    bool refused = false;
    if (childReady) {
        Machine pc;
        resetMachine(pc, Host{});
        Map map;
        map.mapWidth = map.mapHeight = 4;
        try {
            WorkFile::open(pc, map);
        } catch (const RuntimeFailure& failure) {
            refused = failure.code == 55;  // File already open
        }
    }
    ::close(done[1]);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(childReady) << "the first editor could not open its work file";
    EXPECT_TRUE(refused) << "the second editor opened the work file the first one is using";
}

}  // namespace
