// What a save, a load and the work file do when the disk fails: a load that fails half-way
// leaves the previous map, its store and its records; a save or a work file that cannot
// fit on the disk fails before writing. The small-disk cases mount a tmpfs of their own
// and are skipped where that is not allowed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "commands/FrameRate.h"
#include "desktop/Desktop.h"
#include "commands/SaveLoad.h"
#include "files/CArray.h"
#include "map/Journal.h"
#include "map/MapStore.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "support/TestEditor.h"

namespace fs = std::filesystem;

namespace {

constexpr TypedKey enterKey = (0x1C << 8) | 13;

struct OutOfKeys {};

std::string fileText(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

MapCell previousCell(int x, int y) {
    return MapCell{static_cast<int16_t>(y % 16), static_cast<int16_t>(x & 1), static_cast<int16_t>(y & 1),
                   static_cast<int16_t>((3 * x + 7 * y) % 1024)};
}

// A mode 0 export of W x H cells, every entry different from the previous map's.
void writeExport(const fs::path& name, int width, int height) {
    std::ofstream out(name, std::ios::binary);
    for (int i = 0; i < 7; ++i) out << "/* banner */\r\n";
    out << "const u16 map[ " << width << "* " << height << " ] = {\r\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) out << "0x1" << std::hex << ((x * 13 + y) % 0x400 + 0x400) << std::dec << ",";
        out << "\r\n";
    }
    out << "};\r\n\r\n";
}

// A tmpfs of `bytes` mounted at `at` for one test, or the reason it could not be.
struct SmallDisk {
    fs::path at;
    bool mounted = false;
    std::string whyNot;
    SmallDisk(const fs::path& where, size_t bytes) : at(where) {
        fs::create_directories(at);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted = true;
        else
            whyNot = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
};

// An editor whose questions and menu choices are answered from a list of keys, with the
// recovery menu as the failure handler, in a folder of its own.
struct DiskTest : ::testing::Test {
    fs::path previous = fs::current_path();
    fs::path folder = fs::temp_directory_path() / ("tilemap13-disk-" + std::to_string(::getpid()));
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::unique_ptr<EditorState> state = std::make_unique<EditorState>();
    Machine& pc = *machine;
    EditorState& ed = *state;
    std::deque<TypedKey> keys;
    std::vector<std::string> menuCodes;  // the code on row 20 each time the menu asks

    static void waitInput(Machine& pc) {
        DiskTest& t = *static_cast<DiskTest*>(pc.host.context);
        if (t.rowText(21) == "Make selection:" && t.rowText(25) == ":") t.menuCodes.push_back(t.rowText(20).substr(15));
        if (t.keys.empty()) throw OutOfKeys{};
        Keyboard::typeKey(pc, t.keys.front());
        t.keys.pop_front();
    }
    std::string rowText(int row) const {
        std::string text;
        for (int c = 0; c < textColumns; ++c) text += pc.textCells[row - 1][c] ? char(pc.textCells[row - 1][c]) : ' ';
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    void type(const std::string& text) {
        for (char c : text) keys.push_back(c == '\r' ? enterKey : static_cast<uint8_t>(c));
    }

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
        Host host;
        host.context = this;
        host.waitInput = waitInput;
        resetMachine(pc, host);
        EditorShape shape;
        shape.viewTilesX = 20;
        shape.viewTilesY = 10;
        buildEditor(ed, pc, shape);
        startFrameRateTimer(ed);
    }
    void TearDown() override {
        ed.map = Map{};  // closes the work file
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // The previous map: 20 x 20 cells, in memory or in the work file.
    void makePreviousMap(bool inWorkFile) {
        ed.map = Map{};
        ed.map.mapWidth = ed.map.mapHeight = 20;
        if (inWorkFile)
            WorkFile::open(pc, ed.map);
        else
            MapStore::allocate(ed.map, 20, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) MapStore::putCell(pc, ed.map, x, y, previousCell(x, y));
        MapStore::writeBack(pc, ed.map);
    }
    // The map is the previous one, in the store it had, and so are the work file's records.
    void expectPreviousMap(bool inWorkFile) {
        ASSERT_EQ(ed.map.mapWidth, 20);
        ASSERT_EQ(ed.map.mapHeight, 20);
        EXPECT_EQ(ed.map.fileMode, inWorkFile);
        int wrong = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (!(MapStore::getCell(pc, ed.map, x, y) == previousCell(x, y))) ++wrong;
        EXPECT_EQ(wrong, 0) << "cells that are not the previous map's";
        if (inWorkFile) {
            MapStore::writeBack(pc, ed.map);  // every record in the file, as when the program ends
            const std::string records = fileText(WorkFile::fileName);
            ASSERT_GE(records.size(), 8u * 400);
            int wrongRecords = 0;
            for (int i = 0; i < 400; ++i) {
                const MapCell cell = previousCell(i % 20, i / 20);
                const int16_t fields[4] = {cell.palette, cell.flipV, cell.flipH, cell.tile};
                for (int f = 0; f < 4; ++f)
                    if (static_cast<int16_t>(static_cast<uint8_t>(records[8 * i + 2 * f]) |
                                             static_cast<uint8_t>(records[8 * i + 2 * f + 1]) << 8) != fields[f])
                        ++wrongRecords;
            }
            EXPECT_EQ(wrongRecords, 0) << "fields of filarray.dat that are not the previous map's";
        }
        for (const auto& entry : fs::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind(".filarray.dat.", 0), std::string::npos)
                << "a second work file was left behind: " << entry.path();
    }
    // The export of the previous map, as "1" at the menu must write it.
    std::string previousMapExport() {
        Map copy;
        copy.mapWidth = copy.mapHeight = 20;
        MapStore::allocate(copy, 20, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) MapStore::putCell(pc, copy, x, y, previousCell(x, y));
        writeCArray(pc, copy, "expected.c", 0, 0, 0);
        const std::string text = fileText("expected.c");
        fs::remove("expected.c");
        return text;
    }
    // L of `file`, then at the menu "1" to save as rescue.c and "3"; the program's end is
    // caught here.
    void loadSaveAndExit(const std::string& file) {
        type("0\r" + file + "\r" "1" "0\rrescue.c\r" "3");
        try {
            importMap(ed);
            ADD_FAILURE() << "the load did not fail";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, 0);
        }
    }
};

// The failure points of the load's second reading: a read of the file (the first reading
// takes 8 lines and W x H entries, the second 8 lines before its entries) and a write of
// the new map's records.
struct FailurePoint {
    const char* what;
    bool previousInWorkFile;
    int newSize;        // the export's W = H: 30 stays in memory, 200 goes to the work file
    FailKind kind;
    int passing;        // operations of that kind that succeed first
};

void PrintTo(const FailurePoint& p, std::ostream* os) { *os << p.what; }

struct LoadFailureTest : DiskTest, ::testing::WithParamInterface<FailurePoint> {};

constexpr int firstReading30 = 8 + 900, firstReading200 = 8 + 40000;

INSTANTIATE_TEST_SUITE_P(
    Points, LoadFailureTest,
    ::testing::Values(
        FailurePoint{"memory_first_entry", false, 30, FailKind::read, firstReading30 + 8},
        FailurePoint{"memory_middle_entry", false, 30, FailKind::read, firstReading30 + 8 + 450},
        FailurePoint{"memory_last_entry", false, 30, FailKind::read, firstReading30 + 8 + 899},
        FailurePoint{"memory_to_work_file_read", false, 200, FailKind::read, firstReading200 + 8 + 20000},
        FailurePoint{"memory_to_work_file_write", false, 200, FailKind::workWrite, 20000},
        FailurePoint{"work_file_first_entry", true, 30, FailKind::read, firstReading30 + 8},
        FailurePoint{"work_file_last_entry", true, 30, FailKind::read, firstReading30 + 8 + 899},
        FailurePoint{"work_file_first_write", true, 30, FailKind::workWrite, 0},
        FailurePoint{"work_file_middle_write", true, 200, FailKind::workWrite, 20000},
        FailurePoint{"work_file_last_write", true, 200, FailKind::workWrite, 39999}),
    [](const ::testing::TestParamInfo<FailurePoint>& info) { return std::string(info.param.what); });

// A failure anywhere in the second reading, with "1" and "3" at the menu: the save writes
// the previous map, and the program ends with the previous map and its records in place.
TEST_P(LoadFailureTest, LeavesThePreviousMap) {
    const FailurePoint& p = GetParam();
    installRecoveryMenu(ed);
    makePreviousMap(p.previousInWorkFile);
    writeExport("new.c", p.newSize, p.newSize);
    pc.injected[static_cast<int>(p.kind)] = InjectedFailure{1, 57, p.passing};
    loadSaveAndExit("new.c");
    EXPECT_EQ(pc.injected[static_cast<int>(p.kind)].remaining, 0) << "the failure was injected";
    EXPECT_EQ(menuCodes, (std::vector<std::string>{"57", "57"}));
    expectPreviousMap(p.previousInWorkFile);
    EXPECT_EQ(fileText("rescue.c"), previousMapExport());
}

// "2" after a failed read runs the load again from its first question; the file then loads
// whole, in the store the previous map had.
TEST_F(DiskTest, RetriedLoadLoadsTheFileWhole) {
    for (bool inWorkFile : {false, true}) {
        SCOPED_TRACE(inWorkFile ? "work file" : "memory");
        installRecoveryMenu(ed);
        makePreviousMap(inWorkFile);
        writeExport("new.c", 30, 30);
        pc.injected[static_cast<int>(FailKind::read)] = InjectedFailure{1, 62, firstReading30 + 8 + 100};
        type("0\rnew.c\r" "2" "0\rnew.c\r");
        importMap(ed);
        ASSERT_EQ(ed.map.mapWidth, 30);
        EXPECT_EQ(ed.map.fileMode, inWorkFile);
        const MapCell last = MapStore::getCell(pc, ed.map, 29, 29);
        EXPECT_EQ(mapEntryOf(last), 0x1000u + (29 * 13 + 29) % 0x400 + 0x400);
        EXPECT_EQ(menuCodes, (std::vector<std::string>{"62"}));
        menuCodes.clear();
    }
}

// The work file on a 64 KiB disk: a 20 x 20 map's records fit, a 100 x 100 map's 80,000
// bytes do not. The load fails with 61 before writing a record; "1" saves the previous map
// on the same disk and "3" leaves its records.
TEST_F(DiskTest, LoadTooLargeForTheDiskFailsAtOnce) {
    SmallDisk disk(folder / "disk", 64 * 1024);
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.whyNot << "); it takes root";
    writeExport(folder / "big.c", 100, 100);
    fs::current_path(disk.at);
    installRecoveryMenu(ed);
    makePreviousMap(true);
    pc.injected[static_cast<int>(FailKind::workWrite)] = InjectedFailure{1, 57, INT_MAX};  // counts the writes
    loadSaveAndExit((folder / "big.c").string());
    EXPECT_EQ(pc.injected[static_cast<int>(FailKind::workWrite)].passing, INT_MAX) << "records were written";
    EXPECT_EQ(menuCodes, (std::vector<std::string>{"61", "61"}));
    expectPreviousMap(true);
    EXPECT_EQ(fileText("rescue.c"), previousMapExport());
    ed.map = Map{};
    fs::current_path(folder);
}

// A new map whose records do not fit on the disk ends the start-up with 61 before a record
// is written (the file is extended, not written, so without the check the start-up would
// work and the first paint fail).
TEST_F(DiskTest, StartUpWorkFileTooLargeForTheDisk) {
    SmallDisk disk(folder / "disk", 64 * 1024);
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.whyNot << "); it takes root";
    fs::current_path(disk.at);
    *state = EditorState{};
    ed.pc = &pc;
    type("6\r6\r\r100\r100\r\r");  // no free memory for arrays: the map goes to the work file
    int code = 0;
    try {
        startUp(ed);
    } catch (const RuntimeFailure& failure) {
        code = failure.code;
    }
    EXPECT_EQ(code, 61);
    EXPECT_EQ(fs::file_size(WorkFile::fileName), 0u);
    ed.map = Map{};
    fs::current_path(folder);
}

// Section counts of 32767 x 32767 would write about 7.7 TB: the save fails with 61 before
// its first line, and the file of that name stays as it was, with no temporary beside it.
TEST_F(DiskTest, SaveTooLargeForTheDiskFailsAtOnce) {
    SmallDisk disk(folder / "disk", 64 * 1024);
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.whyNot << "); it takes root";
    fs::current_path(disk.at);
    makePreviousMap(false);
    std::ofstream("map.c") << "the old file";
    pc.injected[static_cast<int>(FailKind::write)] = InjectedFailure{1, 57, INT_MAX};  // counts the lines
    int code = 0;
    try {
        writeCArray(pc, ed.map, "map.c", 1, 32767, 32767);
    } catch (const RuntimeFailure& failure) {
        code = failure.code;
    }
    EXPECT_EQ(code, 61);
    EXPECT_EQ(pc.injected[static_cast<int>(FailKind::write)].passing, INT_MAX) << "lines were written";
    EXPECT_EQ(fileText("map.c"), "the old file");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++entries;
    EXPECT_EQ(entries, 1) << "only map.c";

    // A save that fits is written as usual on the same disk.
    writeCArray(pc, ed.map, "map.c", 1, 1, 1);
    EXPECT_EQ(fs::file_size("map.c"), 7u * 39 + 27 + 2 + 32 * 226 + 6);
    fs::current_path(folder);
}

// Undoing a load in the work file writes the map before it back: one whose records do not
// fit on the disk any more is 61 before a record is written, and the loaded map stays as it
// was, for "1" to save. Once there is room, the same undo works.
TEST_F(DiskTest, UndoOfALoadThatCannotFitFailsAtOnce) {
    SmallDisk disk(folder / "disk", 64 * 1024);
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.whyNot << "); it takes root";
    writeExport(folder / "small.c", 10, 10);
    fs::current_path(disk.at);
    ed.map = Map{};
    ed.map.mapWidth = ed.map.mapHeight = 60;  // 28,800 bytes of records
    WorkFile::open(pc, ed.map);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) MapStore::putCell(pc, ed.map, x, y, previousCell(x, y));
    MapStore::writeBack(pc, ed.map);

    Journals::begin(ed.journal, ActionKind::load);
    ArrayLayout layout;
    layout.mode = 0;
    ASSERT_EQ(checkCArray(pc, (folder / "small.c").string(), layout), ArrayCheck::ok);
    Journals::keepMapBeforeLoad(pc, ed.map, ed.journal);
    readCArray(pc, ed.map, (folder / "small.c").string(), layout);
    Journals::end(ed.journal);
    auto cells = [&] {
        std::vector<MapCell> all;
        for (int y = 0; y < ed.map.mapHeight; ++y)
            for (int x = 0; x < ed.map.mapWidth; ++x) all.push_back(MapStore::getCell(pc, ed.map, x, y));
        return all;
    };
    const std::vector<MapCell> loaded = cells();

    // The disk fills up: 16 KiB stay free.
    struct statvfs space {};
    ASSERT_EQ(::statvfs(".", &space), 0);
    const uint64_t freeBytes = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
    ASSERT_GT(freeBytes, 16u * 1024);
    std::ofstream("filler", std::ios::binary) << std::string(freeBytes - 16 * 1024, 'f');

    int code = 0;
    try {
        Journals::undo(pc, ed.map, ed.journal);
    } catch (const RuntimeFailure& failure) {
        code = failure.code;
    }
    EXPECT_EQ(code, 61);
    ASSERT_EQ(ed.map.mapWidth, 10);
    ASSERT_EQ(ed.map.mapHeight, 10);
    EXPECT_TRUE(cells() == loaded) << "the loaded map is untouched";
    MapStore::writeBack(pc, ed.map);

    fs::remove("filler");
    ASSERT_TRUE(Journals::undo(pc, ed.map, ed.journal));
    ASSERT_EQ(ed.map.mapWidth, 60);
    int wrong = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (!(MapStore::getCell(pc, ed.map, x, y) == previousCell(x, y))) ++wrong;
    EXPECT_EQ(wrong, 0);
    MapStore::writeBack(pc, ed.map);
    ed.map = Map{};
    fs::current_path(folder);
}

// Writes that fail for good (a full disk) while a clear of a map larger than the work
// file's cache runs: the cache is full of records it cannot write back. "1" still saves the
// map as it stands, reading what the cache cannot take from the file itself; "3" ends.
TEST_F(DiskTest, RescueSaveReadsTheMapWhileItsWritesFail) {
    installRecoveryMenu(ed);
    ed.map = Map{};
    ed.map.mapWidth = ed.map.mapHeight = 20;
    WorkFile::open(pc, ed.map);
    BlockCaches::setBound(ed.map.workFile, 32 * 8, 4);  // 4 blocks of 32 cells, of 13
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) MapStore::putCell(pc, ed.map, x, y, previousCell(x, y));
    MapStore::writeBack(pc, ed.map);
    // From here on the work file can be read but not written.
    const int readOnly = ::open(WorkFile::fileName, O_RDONLY);
    ASSERT_GE(readOnly, 0);
    ASSERT_GE(::dup2(readOnly, ed.map.workFile.file.fd), 0);
    ::close(readOnly);

    const MapCell fill{5, 0, 1, 99};
    ed.controls.leftBrush = Brush{5, 0, 1, 99};
    type("y\r" "1" "0\rrescue.c\r" "3");
    EXPECT_THROW(clearMap(ed), ProgramEnd);
    EXPECT_EQ(menuCodes.size(), 2u) << "the menu, and once more after the save";

    // The cells the clear had put into the cache (4 blocks of it), then the map as it was.
    Map expected;
    expected.mapWidth = expected.mapHeight = 20;
    MapStore::allocate(expected, 20, 20);
    for (int i = 0; i < 400; ++i)
        MapStore::putCell(pc, expected, i % 20, i / 20, i < 4 * 32 ? fill : previousCell(i % 20, i / 20));
    writeCArray(pc, expected, "expected.c", 0, 0, 0);
    EXPECT_EQ(fileText("rescue.c"), fileText("expected.c"));
}

// SIGINT, SIGTERM or SIGHUP in the middle of a save, or of a load into the work file, end
// the program as they would, but the hidden temporary file (the save's ".map.c.XXXXXX",
// the load's second work file) goes first. The save or load runs in a child prepared as
// the front-ends prepare themselves; the signal comes from inside, after some lines.
struct SignalCase {
    int signal;
    bool load;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << (c.load ? "load " : "save ") << c.signal; }

struct SignalTest : ::testing::TestWithParam<SignalCase> {};

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{SIGINT, false}, SignalCase{SIGTERM, false},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGINT, true},
                                           SignalCase{SIGTERM, true}, SignalCase{SIGHUP, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             const char* name = info.param.signal == SIGINT    ? "SIGINT"
                                                : info.param.signal == SIGTERM ? "SIGTERM"
                                                                               : "SIGHUP";
                             return std::string(info.param.load ? "load_" : "save_") + name;
                         });

int checkpointsBeforeTheSignal = 0;
int signalToRaise = 0;
void raiseAfterSomeCheckpoints(Machine&) {
    if (--checkpointsBeforeTheSignal == 0) ::raise(signalToRaise);
}

TEST_P(SignalTest, TemporaryFileIsRemovedBeforeTheProgramEnds) {
    const SignalCase& c = GetParam();
    char pattern[] = "/tmp/tilemap13-signal.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    writeExport(dir / "new.c", 200, 200);
    std::ofstream(dir / "map.c") << "the old file";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
        if (::chdir(dir.c_str()) != 0) ::_exit(3);
        auto pc = std::make_unique<Machine>();
        Desktop::removeTemporariesOnSignal(*pc);
        Host host;
        host.poll = raiseAfterSomeCheckpoints;
        resetMachine(*pc, host);
        Map map;
        map.mapWidth = map.mapHeight = 200;
        WorkFile::open(*pc, map);
        ArrayLayout layout;
        if (c.load && checkCArray(*pc, "new.c", layout) != ArrayCheck::ok) ::_exit(3);
        signalToRaise = c.signal;
        checkpointsBeforeTheSignal = 20000;  // well inside either: 40,000 cells, 200 lines
        if (c.load)
            readCArray(*pc, map, "new.c", layout);
        else
            writeCArray(*pc, map, "map.c", 1, 7, 7);
        ::_exit(4);  // the signal did not end the program
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filarray.dat", "map.c", "new.c"}));
    EXPECT_EQ(fileText(dir / "map.c"), "the old file");
    fs::remove_all(dir);
}

}  // namespace
