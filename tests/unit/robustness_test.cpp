// Cases met by trying the editor with files and limits of the world outside: each test
// states what the editor must do there.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "map/MapStore.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Machine.h"

namespace {

// A limit on the size of files (ulimit -f) must fail a save as a full disk does, so that the
// recovery menu can offer another name; the system's default answer to a write past the
// limit is to kill the program with SIGXFSZ, taking the unsaved map with it. The child runs
// with the signal's default disposition, as the programs start.
TEST(Robustness, FileSizeLimitIsDiskFullNotTheEndOfTheProgram) {
    char pattern[] = "/tmp/robustness_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        Machine* pc = new Machine;
        resetMachine(*pc, Host{});
        rlimit small {};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        int code = 0;
        try {
            TextFile save = DosFile::createForWriting(*pc, dir + "/map.c");
            const std::string line(1000, 'x');
            for (int i = 0; i < 10; ++i) DosFile::writeLine(*pc, save, line);
            DosFile::finish(*pc, save);
        } catch (const RuntimeFailure& failure) {
            code = failure.code;
        }
        ::_exit(code == 61 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::system(("rm -rf '" + dir + "'").c_str());
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail with 61 (Disk full)";
}

// Two editors started in one folder would share "filarray.dat": the second one's blank map
// overwrites the first one's cells without a word, and each goes on editing the other's
// map. While one editor holds the work file, opening it in another must be a run-time
// failure (which start-up reports and the load takes to the recovery menu).
TEST(Robustness, SecondEditorInTheSameFolderCannotTakeTheWorkFile) {
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tilemap13-robust-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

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
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(childReady) << "the first editor could not open its work file";
    EXPECT_TRUE(refused) << "the second editor opened the work file the first one is using";
}

}  // namespace
