// The work file's block cache against a plain model of the file's bytes, and whole-map
// sweeps in the work file whose failures at block boundaries are resumed with "2".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "commands/FrameRate.h"
#include "commands/SaveLoad.h"
#include "desktop/Desktop.h"
#include "map/BlockCache.h"
#include "map/Journal.h"
#include "map/MapStore.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "support/ScratchFolder.h"
#include "support/TestEditor.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> fileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string fileText(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct InTempFolder : ::testing::Test {
    ScratchFolder folder{"block_cache_test"};
};

// The file as one positioned write per record would leave it.
struct FileModel {
    std::vector<uint8_t> bytes;
    void write(uint64_t offset, const uint8_t record[8]) {
        if (bytes.size() < offset + 8) bytes.resize(offset + 8, 0);
        std::memcpy(bytes.data() + offset, record, 8);
    }
    void read(uint64_t offset, uint8_t record[8]) const {
        for (int i = 0; i < 8; ++i) record[i] = offset + i < bytes.size() ? bytes[offset + i] : 0;
    }
};

using BlockCacheTest = InTempFolder;

// Sweeps forward, backward, down a column and at random, reading and writing, with a cache
// of 4 blocks of 64 bytes over a file of 80 blocks that starts with bytes of its own: every
// read gives the model's bytes, the accounting matches the buffers held and stays within
// the bound, and after each write-back the file is the model, its size included.
TEST_F(BlockCacheTest, AgreesWithOneTransferPerRecordAndKeepsItsBound) {
    FileModel model;
    model.bytes.assign(1000, 0x5A);  // an older, shorter map: the cache must not lose it
    std::ofstream("work.dat", std::ios::binary).write(reinterpret_cast<const char*>(model.bytes.data()), 1000);
    Machine pc;
    resetMachine(pc, Host{});
    BlockCache cache = BlockCaches::open(pc, "work.dat");
    BlockCaches::setBound(cache, 64, 4);

    const uint64_t records = 80 * 64 / 8;
    std::mt19937 random(14);
    std::vector<uint64_t> order;
    for (uint64_t r = 0; r < records; ++r) order.push_back(r);                 // along the rows
    for (uint64_t r = records; r-- > 0;) order.push_back(r);                   // backward
    for (uint64_t c = 0; c < 16; ++c)
        for (uint64_t r = c; r < records; r += 16) order.push_back(r);         // down the columns
    for (int i = 0; i < 2000; ++i) order.push_back(random() % records);        // anywhere

    int step = 0;
    for (uint64_t r : order) {
        const uint64_t offset = 8 * r;
        uint8_t want[8], got[8];
        model.read(offset, want);
        BlockCaches::read(cache, offset, got);
        ASSERT_EQ(std::memcmp(want, got, 8), 0) << "record " << r << " at step " << step;
        if (random() % 3 != 0) {
            uint8_t record[8];
            for (uint8_t& b : record) b = static_cast<uint8_t>(random());
            model.write(offset, record);
            BlockCaches::write(cache, offset, record);
        }
        ASSERT_EQ(cache.heldBytes, BlockCaches::countHeldBytes(cache)) << "step " << step;
        ASSERT_LE(cache.heldBytes, 4u * 64u) << "step " << step;
        if (++step % 500 == 0) {
            BlockCaches::writeBack(cache);
            ASSERT_EQ(fileBytes("work.dat"), model.bytes) << "after step " << step;
        }
    }
    BlockCaches::writeBack(cache);
    EXPECT_EQ(fileBytes("work.dat"), model.bytes);
}

// Runs of records that start anywhere in a block and cross up to three blocks, read and
// written over a file that starts with bytes of its own, with a cache of 4 blocks: every run
// reads the model's bytes and the file becomes the model.
TEST_F(BlockCacheTest, RunsAcrossBlocksAgreeWithOneTransferPerRecord) {
    FileModel model;
    model.bytes.assign(1000, 0x5A);
    std::ofstream("work.dat", std::ios::binary).write(reinterpret_cast<const char*>(model.bytes.data()), 1000);
    Machine pc;
    resetMachine(pc, Host{});
    BlockCache cache = BlockCaches::open(pc, "work.dat");
    BlockCaches::setBound(cache, 64, 4);

    std::mt19937 random(15);
    for (int step = 1; step <= 3000; ++step) {
        const uint64_t first = random() % 600, count = 1 + random() % 24;  // up to 192 bytes
        std::vector<uint8_t> want(8 * count), got(8 * count);
        for (uint64_t i = 0; i < count; ++i) model.read(8 * (first + i), want.data() + 8 * i);
        if (!BlockCaches::readSpanHit(cache, 8 * first, got.data(), got.size()))
            BlockCaches::readSpan(cache, 8 * first, got.data(), got.size());
        ASSERT_EQ(want, got) << "records " << first << "+" << count << " at step " << step;
        if (random() % 2 == 0) {
            for (uint8_t& b : want) b = static_cast<uint8_t>(random());
            for (uint64_t i = 0; i < count; ++i) model.write(8 * (first + i), want.data() + 8 * i);
            if (!BlockCaches::writeSpanHit(cache, 8 * first, want.data(), want.size()))
                BlockCaches::writeSpan(cache, 8 * first, want.data(), want.size());
        }
        ASSERT_LE(cache.heldBytes, 4u * 64u) << "step " << step;
        if (step % 300 == 0) {
            BlockCaches::writeBack(cache);
            ASSERT_EQ(fileBytes("work.dat"), model.bytes) << "after step " << step;
        }
    }
}

// A sweep that only writes reads nothing, and its write-backs are runs of whole blocks.
TEST_F(BlockCacheTest, AWritingSweepIsAFewLargeWrites) {
    Machine pc;
    resetMachine(pc, Host{});
    BlockCache cache = BlockCaches::open(pc, "work.dat");
    const uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint64_t records = 4 * 1024 * 1024;  // 32 MiB: four times the cache
    for (uint64_t r = 0; r < records; ++r) BlockCaches::write(cache, 8 * r, record);
    BlockCaches::writeBack(cache);
    EXPECT_LE(cache.transfers, 8u);
    EXPECT_EQ(fs::file_size("work.dat"), 8 * records);
    EXPECT_LE(cache.heldBytes, 8u << 20);
}

TEST_F(BlockCacheTest, ZeroFillWritesOnlyWhatTheFileHeldAndNeverShortensIt) {
    std::ofstream("work.dat", std::ios::binary) << std::string(100, 'x');
    Machine pc;
    resetMachine(pc, Host{});
    BlockCache cache = BlockCaches::open(pc, "work.dat");
    BlockCaches::zeroFill(cache, 40);
    std::vector<uint8_t> expected(100, 'x');
    std::fill(expected.begin(), expected.begin() + 40, 0);
    EXPECT_EQ(fileBytes("work.dat"), expected) << "the bytes past the map stay";
    BlockCaches::zeroFill(cache, 4096);
    EXPECT_EQ(fileBytes("work.dat"), std::vector<uint8_t>(4096, 0)) << "extended with zeros";
}

// ---- Sweeps of the editor's commands with failures at block boundaries ---------------

// Keys typed whenever the editor waits. A fault is armed after a number of checkpoints:
// the work file's descriptor is swapped for one opened write-only (reads fail) or
// read-only (writes fail), so the next block transfer of that kind fails for real. When
// the recovery menu waits, the descriptor is put back and "2" typed.
struct TypingHost {
    std::deque<char> keys;
    BlockCache* cache = nullptr;
    int checkpointsToFault = 0;  // 0: none armed
    int badMode = O_WRONLY;
    int savedFd = -1;
    int menusShown = 0;
    Map* shownMap = nullptr;            // when set, its cells are kept as the menu shows
    std::vector<MapCell> mapAtMenu;
    rlimit sizeLimit{};
    bool limitSet = false;
};

TypingHost& hostOf(Machine& pc) { return *static_cast<TypingHost*>(pc.host.context); }

void armedFault(Machine& pc) {
    TypingHost& host = hostOf(pc);
    if (host.checkpointsToFault == 0 || --host.checkpointsToFault != 0) return;
    host.savedFd = ::dup(host.cache->file.fd);
    const int bad = ::open(WorkFile::fileName, host.badMode);
    ::dup2(bad, host.cache->file.fd);
    ::close(bad);
}

void typeNext(Machine& pc) {
    TypingHost& host = hostOf(pc);
    const bool menuWaits = std::memcmp(pc.textCells[19], "Error :", 7) == 0 && pc.textCells[24][0] == ':';
    if (menuWaits) {
        ++host.menusShown;
        if (host.shownMap != nullptr) {
            host.mapAtMenu.clear();
            for (int y = 0; y < host.shownMap->mapHeight; ++y)
                for (int x = 0; x < host.shownMap->mapWidth; ++x)
                    host.mapAtMenu.push_back(MapStore::peekCell(*host.shownMap, x, y));
        }
        if (host.savedFd >= 0) {
            ::dup2(host.savedFd, host.cache->file.fd);
            ::close(host.savedFd);
            host.savedFd = -1;
        }
        if (host.limitSet) {
            ::setrlimit(RLIMIT_FSIZE, &host.sizeLimit);
            host.limitSet = false;
        }
        Keyboard::typeKey(pc, '2');
        return;
    }
    if (host.keys.empty()) throw std::runtime_error("the editor waits for a key the test did not type");
    const char c = host.keys.front();
    host.keys.pop_front();
    Keyboard::typeKey(pc, static_cast<TypedKey>(static_cast<uint8_t>(c)));
}

struct SweepTest : InTempFolder {
    Machine pc;
    TypingHost typing;
    EditorState ed;
    static constexpr int width = 20, height = 20;

    void SetUp() override {
        InTempFolder::SetUp();
        Host host;
        host.context = &typing;
        host.waitInput = typeNext;
        host.poll = armedFault;
        resetMachine(pc, host);
        buildEditor(ed, pc, EditorShape{});
        startFrameRateTimer(ed);
        installRecoveryMenu(ed);
        typing.cache = &ed.map.workFile;
    }
    void TearDown() override {
        if (typing.limitSet) ::setrlimit(RLIMIT_FSIZE, &typing.sizeLimit);
        ed.map = Map{};
        InTempFolder::TearDown();
    }
    void type(const std::string& text) { typing.keys.insert(typing.keys.end(), text.begin(), text.end()); }

    // A 20 x 20 map in a fresh work file, its cache 4 blocks of 32 cells.
    void openMap() {
        ed.map = Map{};
        fs::remove(WorkFile::fileName);
        ed.map.mapWidth = width;
        ed.map.mapHeight = height;
        WorkFile::open(pc, ed.map);
        BlockCaches::setBound(ed.map.workFile, 32 * 8, 4);
    }
    void fillMap() {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                MapStore::putCell(pc, ed.map, x, y, MapCell{static_cast<int16_t>(x % 16), static_cast<int16_t>(y & 1), 0,
                                                    static_cast<int16_t>(x + 20 * y)});
        MapStore::writeBack(pc, ed.map);
    }

    // Shifts the map left and replaces tile 45, writing back after each as the frame does.
    void sweep() {
        type("3\r");
        shiftMap(ed);
        MapStore::writeBack(pc, ed.map);
        ed.controls.leftBrush.tile = 45;
        ed.controls.rightBrush = Brush{3, 1, 1, 7};
        type("y\r");
        replaceTile(ed);
        MapStore::writeBack(pc, ed.map);
    }
    std::string exported() {
        type("0\rout.c\r");
        exportMap(ed);
        EXPECT_TRUE(typing.keys.empty()) << "every key was asked for";
        return fileText("out.c");
    }
};

TEST_F(SweepTest, FailuresAtBlockBoundariesResumeToTheFaultFreeExport) {
    openMap();
    fillMap();
    sweep();
    const std::string faultFree = exported();
    const std::vector<uint8_t> faultFreeFile = fileBytes(WorkFile::fileName);
    ASSERT_NE(faultFree.find("0x3C07,"), std::string::npos) << "the replace found its tile";
    ASSERT_EQ(typing.menusShown, 0);

    // The sweep passes about 1200 checkpoints (one a cell, a few a question); the 13 blocks
    // are read again and written back all along, as 4 fit in the cache.
    for (const int badMode : {O_WRONLY, O_RDONLY}) {
        for (const int checkpoints : {1, 40, 333, 390, 600, 777, 830}) {
            SCOPED_TRACE(std::string(badMode == O_WRONLY ? "reads" : "writes") + " fail after " +
                         std::to_string(checkpoints) + " checkpoints");
            openMap();
            fillMap();
            typing.menusShown = 0;
            typing.badMode = badMode;
            typing.checkpointsToFault = checkpoints;
            sweep();
            EXPECT_EQ(typing.menusShown, 1) << "one block transfer failed and was repeated";
            EXPECT_EQ(exported(), faultFree);
            EXPECT_EQ(fileBytes(WorkFile::fileName), faultFreeFile);
        }
    }
}

// The file may not grow past 1000 bytes (a full disk, 61) while the map is written: the
// cache of 4 blocks writes back as it goes, the write that crosses the limit fails, and "2",
// with the limit lifted, repeats it.
TEST_F(SweepTest, AFullDiskDuringAWriteBackIsRepeatedByResume) {
    openMap();
    fillMap();
    sweep();
    const std::string faultFree = exported();
    const std::vector<uint8_t> faultFreeFile = fileBytes(WorkFile::fileName);

    // The map's records end at byte 3200; a fresh work file is written from its start. The
    // process is prepared as the front-ends prepare it, so the write past the limit fails.
    Desktop::prepareProcess();
    openMap();
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &typing.sizeLimit), 0);
    rlimit small = typing.sizeLimit;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    typing.limitSet = true;
    fillMap();
    EXPECT_EQ(typing.menusShown, 1) << "the menu was shown and resumed";
    EXPECT_EQ(fs::file_size(WorkFile::fileName), 3200u);
    sweep();
    EXPECT_EQ(exported(), faultFree);
    EXPECT_EQ(fileBytes(WorkFile::fileName), faultFreeFile);
}

// A whole-map command takes a row in one transfer, but a failure injected inside a row
// must find the map as the cell-by-cell sweep leaves it: the cells written before the
// failing transfer, and no other. Each case names the transfers in the order of that
// sweep; the menu's map is compared with the fault-free result of the writes before the
// failure, "2" must end at the fault-free map, and the journal must hold the changes in
// the sweep's order. A 7 x 5 map, blocks of 4 cells: rows cross blocks.
struct Transfer {
    bool write = false;
    int x = 0, y = 0;
};

TEST_F(SweepTest, AFailureInsideARowFindsTheMapAsCellByCell) {
    constexpr int w = 7, h = 5;
    auto initial = [](int x, int y) {
        return MapCell{static_cast<int16_t>(x), static_cast<int16_t>(y & 1), 0, static_cast<int16_t>((3 * x + y) % 4)};
    };
    auto order = [&](std::function<void(int, int, int, int)> each, bool rowsDown, bool cellsLeftward) {
        for (int k = 0; k < h; ++k)
            for (int i = 0; i < w; ++i) each(i, k, cellsLeftward ? w - 1 - i : i, rowsDown ? h - 1 - k : k);
    };
    struct Case {
        const char* name;
        const char* keys;
        std::function<std::vector<Transfer>()> transfers;
    };
    // The source of each written cell is read just before it, where it has one.
    auto shift = [&](int dx, int dy) {
        std::vector<Transfer> list;
        order([&](int, int, int x, int y) {
            if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) list.push_back({false, x + dx, y + dy});
            list.push_back({true, x, y});
        }, dy < 0, dx < 0);
        return list;
    };
    const std::vector<Case> cases = {
        {"shift up", "1\r", [&] { return shift(0, 1); }},
        {"shift down", "2\r", [&] { return shift(0, -1); }},
        {"shift left", "3\r", [&] { return shift(1, 0); }},
        {"shift right", "4\r", [&] { return shift(-1, 0); }},
        {"replace tile 1", "y\r", [&] {
             std::vector<Transfer> list;
             order([&](int, int, int x, int y) {
                 list.push_back({false, x, y});
                 if (initial(x, y).tile == 1) list.push_back({true, x, y});
             }, false, false);
             return list;
         }},
        {"clear", "y\r", [&] {
             std::vector<Transfer> list;
             order([&](int, int, int x, int y) { list.push_back({true, x, y}); }, false, false);
             return list;
         }},
    };
    auto run = [&](const Case& c, InjectedFailure read, InjectedFailure write) {
        ed.map = Map{};
        fs::remove(WorkFile::fileName);
        ed.map.mapWidth = w;
        ed.map.mapHeight = h;
        WorkFile::open(pc, ed.map);
        BlockCaches::setBound(ed.map.workFile, 4 * 8, 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) MapStore::putCell(pc, ed.map, x, y, initial(x, y));
        MapStore::writeBack(pc, ed.map);
        pc.injected[static_cast<int>(FailKind::workRead)] = read;
        pc.injected[static_cast<int>(FailKind::workWrite)] = write;
        ed.controls.leftBrush = Brush{9, 0, 1, 1};
        ed.controls.rightBrush = Brush{3, 1, 1, 7};
        Journals::setLimit(ed.journal, 0);
        Journals::setLimit(ed.journal, defaultJournalLimitBytes);
        type(c.keys);
        const std::string name = c.name;
        if (name.rfind("shift", 0) == 0) shiftMap(ed);
        else if (name == "clear") clearMap(ed);
        else replaceTile(ed);
        MapStore::writeBack(pc, ed.map);
    };
    auto cells = [&] {
        std::vector<MapCell> all;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) all.push_back(MapStore::peekCell(ed.map, x, y));
        return all;
    };

    typing.shownMap = &ed.map;
    for (const Case& c : cases) {
        typing.menusShown = 0;
        run(c, {}, {});
        ASSERT_EQ(typing.menusShown, 0);
        const std::vector<MapCell> faultFree = cells();
        const std::vector<Transfer> transfers = c.transfers();
        std::vector<std::pair<int, int>> changed;
        for (const Transfer& t : transfers)
            if (t.write && faultFree[t.y * w + t.x] != initial(t.x, t.y)) changed.push_back({t.x, t.y});
        ASSERT_FALSE(ed.journal.actions.empty()) << c.name;
        std::vector<std::pair<int, int>> recorded;
        for (const CellChange& change : ed.journal.actions.back().changes) recorded.push_back({change.x, change.y});
        EXPECT_EQ(recorded, changed) << c.name << ": the journal's records in the sweep's order";

        for (const bool write : {false, true}) {
            const int count = static_cast<int>(std::count_if(transfers.begin(), transfers.end(),
                                                             [&](const Transfer& t) { return t.write == write; }));
            for (const int passing : {0, 3, 6, 7, 12, 20, count - 1}) {
                if (passing < 0 || passing >= count) continue;
                SCOPED_TRACE(std::string(c.name) + (write ? ", write " : ", read ") + std::to_string(passing) +
                             " passes");
                typing.menusShown = 0;
                const InjectedFailure failing{1, 57, passing};
                run(c, write ? InjectedFailure{} : failing, write ? failing : InjectedFailure{});
                EXPECT_EQ(typing.menusShown, 1);
                // The map at the menu: the writes before the failing transfer, done.
                std::vector<MapCell> expected;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) expected.push_back(initial(x, y));
                int seen = 0;
                for (const Transfer& t : transfers) {
                    if (t.write == write && seen++ == passing) break;
                    if (t.write) expected[t.y * w + t.x] = faultFree[t.y * w + t.x];
                }
                EXPECT_EQ(typing.mapAtMenu, expected);
                EXPECT_EQ(cells(), faultFree) << "\"2\" ends at the fault-free map";
                EXPECT_EQ(ed.journal.actions.back().changes.size(), changed.size());
            }
        }
    }
    typing.shownMap = nullptr;
}

}  // namespace
