// The undo journal: its memory bound over a long random session, what a stroke records, and
// the undo of a load that moved the map into the work file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/CArray.h"
#include "map/Journal.h"
#include "map/MapStore.h"
#include "pc/Machine.h"
#include "support/ScratchFolder.h"

namespace {

using Cells = std::vector<MapCell>;

struct MapState {
    int width = 0, height = 0;
    Cells cells;
    bool operator==(const MapState&) const = default;
};

struct JournalTest : ::testing::Test {
    ScratchFolder folder{"tilemap13-journal"};
    Machine pc;
    Map map;
    Journal journal;

    void SetUp() override { resetMachine(pc, Host{}); }
    void memoryMap(int w, int h) {
        map.mapWidth = static_cast<int16_t>(w);
        map.mapHeight = static_cast<int16_t>(h);
        MapStore::allocate(map, w, h);
    }
    MapState state() {
        MapState s{map.mapWidth, map.mapHeight, {}};
        for (int y = 0; y < map.mapHeight; ++y)
            for (int x = 0; x < map.mapWidth; ++x) s.cells.push_back(MapStore::getCell(pc, map, x, y));
        return s;
    }
    // A load as the import makes it: the old map kept, a new array of the new size, its cells.
    void load(int w, int h, const MapCell& fill) {
        Journals::begin(journal, ActionKind::load);
        Journals::keepMapBeforeLoad(pc, map, journal);
        memoryMap(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) MapStore::putCell(pc, map, x, y, fill);
        Journals::end(journal);
    }
};

MapCell cellOfValue(int v) { return MapCell{static_cast<int16_t>(v & 15), 0, 0, static_cast<int16_t>(v)}; }

// A long random session of strokes, fills of random rectangles, loads, undos and redos
// under a small limit. After every step the journal's accounting equals the bytes it holds
// and stays within the limit; every undo and redo that the journal still allows brings back
// exactly the map that a full history says.
TEST_F(JournalTest, MemoryStaysWithinTheBoundOverALongRandomSession) {
    memoryMap(40, 30);
    const uint64_t limit = 16 * 1024;
    Journals::setLimit(journal, limit);
    std::mt19937 random(13);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    std::vector<MapState> history{state()};
    size_t current = 0;
    int undos = 0, redos = 0, evictedOrRefused = 0;
    for (int step = 0; step < 4000; ++step) {
        // The step before, undo and redo included.
        ASSERT_EQ(journal.heldBytes, Journals::countHeldBytes(journal)) << "after step " << step - 1;
        ASSERT_LE(journal.heldBytes, limit) << "after step " << step - 1;
        const int choice = pick(20);
        bool alwaysAnAction = false;  // a load is one even when it brings the same map
        if (choice < 8) {
            // A stroke of 1..40 cells, some painted twice.
            Journals::begin(journal, ActionKind::stroke);
            const int length = 1 + pick(40);
            for (int i = 0; i < length; ++i)
                Journals::putCell(pc, map, journal, pick(map.mapWidth), pick(map.mapHeight), cellOfValue(pick(4)));
            Journals::end(journal);
        } else if (choice < 11) {
            // A fill of a rectangle, often larger than the limit (16 KiB holds about 800 changes).
            Journals::begin(journal, ActionKind::clear);
            const MapCell fill = cellOfValue(pick(16));
            const int w = 1 + pick(map.mapWidth), h = 1 + pick(map.mapHeight);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) Journals::putCell(pc, map, journal, x, y, fill);
            Journals::end(journal);
        } else if (choice < 12) {
            load(10 + pick(60), 10 + pick(40), cellOfValue(pick(16)));
            alwaysAnAction = true;
        } else if (choice < 16) {
            if (Journals::undo(pc, map, journal)) {
                ASSERT_GT(current, 0u) << "step " << step;
                --current;
                ++undos;
                ASSERT_EQ(state(), history[current]) << "undo at step " << step;
            } else if (current > 0) {
                ++evictedOrRefused;
            }
            continue;
        } else {
            if (Journals::redo(pc, map, journal)) {
                ASSERT_LT(current + 1, history.size()) << "step " << step;
                ++current;
                ++redos;
                ASSERT_EQ(state(), history[current]) << "redo at step " << step;
            }
            continue;
        }
        const MapState now = state();
        if (alwaysAnAction || !(now == history[current])) {
            history.resize(current + 1);
            history.push_back(now);
            ++current;
        }
    }
    ASSERT_EQ(journal.heldBytes, Journals::countHeldBytes(journal));
    // The session did reach the bound, and still undid and redid plenty.
    EXPECT_GT(evictedOrRefused, 0);
    EXPECT_GT(undos, 200);
    EXPECT_GT(redos, 50);
}

// Only what really changed is kept: a stroke that paints a cell and paints it back records
// nothing and leaves the redo in place; a cell painted twice keeps its first old contents.
TEST_F(JournalTest, AStrokeKeepsTheNetChangeOfEachCell) {
    memoryMap(4, 1);
    const MapCell a = cellOfValue(1), b = cellOfValue(2);
    Journals::begin(journal, ActionKind::stroke);
    Journals::putCell(pc, map, journal, 0, 0, a);
    Journals::putCell(pc, map, journal, 1, 0, a);
    Journals::putCell(pc, map, journal, 1, 0, b);
    Journals::end(journal);
    ASSERT_EQ(journal.actions.size(), 1u);
    EXPECT_EQ(journal.actions[0].changes.size(), 2u);

    ASSERT_TRUE(Journals::undo(pc, map, journal));
    EXPECT_EQ(state().cells, Cells(4));
    Journals::begin(journal, ActionKind::stroke);
    Journals::putCell(pc, map, journal, 2, 0, a);
    Journals::putCell(pc, map, journal, 2, 0, MapCell{});
    Journals::end(journal);
    ASSERT_TRUE(Journals::redo(pc, map, journal)) << "a stroke that changed nothing dropped the redo";
    EXPECT_EQ(state().cells, (Cells{a, b, {}, {}}));
    EXPECT_FALSE(Journals::redo(pc, map, journal));
}

// An action larger than the limit is done, empties the journal and says why; a smaller one
// after it clears the note.
TEST_F(JournalTest, AnActionOverTheLimitEmptiesTheJournalAndSaysSo) {
    memoryMap(100, 100);
    Journals::setLimit(journal, 64 * 1024);
    Journals::begin(journal, ActionKind::stroke);
    Journals::putCell(pc, map, journal, 5, 5, cellOfValue(3));
    Journals::end(journal);
    Journals::begin(journal, ActionKind::clear);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) Journals::putCell(pc, map, journal, x, y, cellOfValue(7));
    Journals::end(journal);
    EXPECT_EQ(state().cells, Cells(10000, cellOfValue(7))) << "the clear must be done all the same";
    EXPECT_TRUE(journal.actions.empty());
    EXPECT_EQ(journal.heldBytes, 0u);
    EXPECT_NE(journal.notUndoable.find("U cannot be undone"), std::string::npos) << journal.notUndoable;
    EXPECT_FALSE(Journals::undo(pc, map, journal));

    Journals::begin(journal, ActionKind::stroke);
    Journals::putCell(pc, map, journal, 0, 0, cellOfValue(1));
    Journals::end(journal);
    EXPECT_TRUE(journal.notUndoable.empty());
}

// An old cell that cannot be read from the work file leaves the action unrecorded: the cell
// is written all the same, the journal is emptied (an older action undone past the change
// would bring back a map that never was) and the note says why.
TEST_F(JournalTest, AnUnreadableWorkFileLeavesTheActionUnrecordedAndSaysSo) {
    {
        std::ofstream records(WorkFile::fileName, std::ios::binary);
        const std::string zeros(8 * 16, '\0');
        records << zeros;
    }
    map.mapWidth = 4;
    map.mapHeight = 4;
    WorkFile::open(pc, map);
    BlockCaches::setBound(map.workFile, 8 * 4, 2);  // blocks of one row
    Journals::begin(journal, ActionKind::stroke);
    Journals::putCell(pc, map, journal, 0, 0, cellOfValue(1));
    Journals::end(journal);
    ASSERT_EQ(journal.actions.size(), 1u);
    // Reads of the work file now fail with EBADF; the cache holds only the first row.
    const int writeOnly = ::open("elsewhere", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(writeOnly, 0);
    ASSERT_GE(::dup2(writeOnly, map.workFile.file.fd), 0);
    ::close(writeOnly);

    Journals::begin(journal, ActionKind::clear);
    Journals::putCell(pc, map, journal, 3, 3, cellOfValue(2));
    Journals::end(journal);
    EXPECT_EQ(MapStore::peekCell(map, 3, 3), cellOfValue(2)) << "the write goes on";
    EXPECT_TRUE(journal.actions.empty());
    EXPECT_EQ(journal.notUndoable, "U cannot be undone: the work file could not be read");
    EXPECT_FALSE(Journals::undo(pc, map, journal));
}

// A load of more than 32,768 cells puts the map into the work file. Its undo restores the
// 3 x 2 map there, size and cells, and stays in the work file; the redo brings the loaded map
// back.
TEST_F(JournalTest, UndoOfALoadIntoTheWorkFileRestoresTheOldMapThere) {
    Map big;
    big.mapWidth = big.mapHeight = 200;
    MapStore::allocate(big, 200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) MapStore::putCell(pc, big, x, y, cellOfValue(x + y));
    writeCArray(pc, big, "big.c", 0, 0, 0);

    memoryMap(3, 2);
    for (int i = 0; i < 6; ++i) MapStore::putCell(pc, map, i % 3, i / 3, cellOfValue(i + 1));
    const MapState before = state();
    Journals::begin(journal, ActionKind::load);
    ArrayLayout layout;
    ASSERT_EQ(checkCArray(pc, "big.c", layout), ArrayCheck::ok);
    Journals::keepMapBeforeLoad(pc, map, journal);
    readCArray(pc, map, "big.c", layout);
    Journals::end(journal);
    ASSERT_TRUE(map.fileMode);
    const MapState loaded = state();

    ASSERT_TRUE(Journals::undo(pc, map, journal));
    EXPECT_TRUE(map.fileMode);
    EXPECT_EQ(state(), before);
    MapStore::writeBack(pc, map);
    ASSERT_TRUE(Journals::redo(pc, map, journal));
    EXPECT_EQ(state(), loaded);
    EXPECT_EQ(MapStore::getCell(pc, map, 199, 199), cellOfValue(398));
}

}  // namespace
