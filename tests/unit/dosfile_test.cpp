// The file services: item and line reading, the save through a temporary file, the byte
// file, injected failures and the failure codes of real system errors.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Machine.h"

namespace {

struct DosFileTest : ::testing::Test {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    Machine& pc = *machine;
    std::string dir;

    void SetUp() override {
        resetMachine(pc, Host{});
        char pattern[] = "/tmp/dosfile_test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        DIR* d = ::opendir(dir.c_str());
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
        return names;
    }
};

// The code of the run-time failure that `operation` throws, 0 when it throws none.
int failureCode(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RuntimeFailure& failure) {
        return failure.code;
    }
    return 0;
}

void injectFailure(Machine& pc, FailKind kind, int count, int16_t code) {
    pc.injected[static_cast<int>(kind)] = InjectedFailure{count, code};
}

constexpr ItemKind N = ItemKind::number;
constexpr ItemKind T = ItemKind::text;

TEST_F(DosFileTest, ItemsFollowTheItemSyntax) {
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::pair<ItemKind, std::string>> items;
    };
    const std::vector<Case> cases = {
        {"one item per line, numbers across a line", "8\r\n8\r\n4\r\n3\r\n2\r\ntiles.gif\r\n0 1 2\r\n3 0 1\r\n",
         {{N, "8"}, {N, "8"}, {N, "4"}, {N, "3"}, {N, "2"}, {T, "tiles.gif"}, {N, "0"}, {N, "1"}, {N, "2"},
          {N, "3"}, {N, "0"}, {N, "1"}}},
        {"commas separate like line ends", "0,1,2,3,0,1", {{N, "0"}, {N, "1"}, {N, "2"}, {N, "3"}, {N, "0"}, {N, "1"}}},
        {"lone LF and lone CR end lines", "5\n-6\r7\n", {{N, "5"}, {N, "-6"}, {N, "7"}}},
        {"blanks and empty lines before an item are skipped", "  \r\n\r\n   12  ,  13\r\n", {{N, "12"}, {N, "13"}}},
        {"a number ends at a blank; the next item starts there", "1 2,3", {{N, "1"}, {N, "2"}, {N, "3"}}},
        {"text: trailing blanks dropped, inner blanks kept", "my tiles.gif   \r\nnext", {{T, "my tiles.gif"}, {T, "next"}}},
        {"quoted text keeps commas and blanks", "\" a,b \" , 5\r\n", {{T, " a,b "}, {N, "5"}}},
        {"only one comma is consumed: the next text item is empty", "a,,b", {{T, "a"}, {T, ""}, {T, "b"}}},
        {"a line end is consumed whole, so a comma at a line end gives no empty item",
         "0x0001,0x2805,\r\n0x0000,\r\n", {{T, "0x0001"}, {T, "0x2805"}, {T, "0x0000"}}},
        {"Ctrl-Z ends the file", "4\r\n\x1a" "5\r\n", {{N, "4"}}},
        {"a UTF-8 byte order mark at the start is not part of the first item", "\xEF\xBB\xBF" "8\r\n8\r\n",
         {{N, "8"}, {N, "8"}}},
        {"items across the 64 KiB blocks the file is read in", std::string(65533, ' ') + "12345,\"" +
                                                                   std::string(65536, 'q') + "\",6",
         {{N, "12345"}, {T, std::string(65536, 'q')}, {N, "6"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("items.txt", c.content);
        TextFile file = DosFile::openForReading(pc, path("items.txt"));
        for (const auto& [kind, expected] : c.items) EXPECT_EQ(DosFile::readItem(pc, file, kind), expected);
        EXPECT_EQ(failureCode([&] { DosFile::readItem(pc, file, N); }), 62) << "end of file before an item";
        DosFile::finish(pc, file);

        // Skipping takes the same items and tells the empty ones.
        TextFile again = DosFile::openForReading(pc, path("items.txt"));
        for (const auto& [kind, expected] : c.items) EXPECT_EQ(DosFile::skipItem(pc, again, kind), !expected.empty());
        EXPECT_EQ(failureCode([&] { DosFile::skipItem(pc, again, N); }), 62);
        DosFile::finish(pc, again);
    }
}

TEST_F(DosFileTest, LinesEndAtCrLfLoneLfOrCr) {
    put("lines.txt", "line 1\r\n\r\nline 3\nline 4\rlast");
    TextFile file = DosFile::openForReading(pc, path("lines.txt"));
    for (const char* expected : {"line 1", "", "line 3", "line 4", "last"}) EXPECT_EQ(DosFile::readLine(pc, file), expected);
    EXPECT_EQ(failureCode([&] { DosFile::readLine(pc, file); }), 62);
}

TEST_F(DosFileTest, SaveReplacesTheTargetOnlyWhenFinished) {
    put("map.c", "old contents\r\n");
    TextFile file = DosFile::createForWriting(pc, path("map.c"));
    DosFile::writeLine(pc, file, "first");
    DosFile::writeLine(pc, file, "");
    DosFile::writeLine(pc, file, "third");
    EXPECT_EQ(get("map.c"), "old contents\r\n") << "the target is untouched while the file is written";
    DosFile::finish(pc, file);
    EXPECT_EQ(get("map.c"), "first\r\n\r\nthird\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"map.c"}) << "no temporary file stays behind";

    // A new file gets the usual permissions, not those of a private temporary file.
    TextFile fresh = DosFile::createForWriting(pc, path("new.c"));
    DosFile::finish(pc, fresh);
    struct stat info {};
    ASSERT_EQ(::stat(path("new.c").c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}

TEST_F(DosFileTest, FailedSaveLeavesThePreviousFile) {
    const std::string previous = "/* previous */\r\nconst u16 map[ 1* 1 ] = {\r\n0x0001,\r\n};\r\n\r\n";
    put("map.c", previous);

    // A write that fails midway: the temporary file goes, the target stays.
    {
        TextFile file = DosFile::createForWriting(pc, path("map.c"));
        DosFile::writeLine(pc, file, "new first line");
        injectFailure(pc, FailKind::write, 1, 61);
        EXPECT_EQ(failureCode([&] { DosFile::writeLine(pc, file, "second"); }), 61);
    }
    EXPECT_EQ(get("map.c"), previous);
    EXPECT_EQ(entries(), std::vector<std::string>{"map.c"});

    // An open that fails creates nothing.
    injectFailure(pc, FailKind::open, 1, 70);
    EXPECT_EQ(failureCode([&] { DosFile::createForWriting(pc, path("map.c")); }), 70);
    EXPECT_EQ(get("map.c"), previous);
    EXPECT_EQ(entries(), std::vector<std::string>{"map.c"});
}

TEST_F(DosFileTest, InjectedFailuresCountDownPerOperation) {
    put("in.txt", "1,2,3");
    injectFailure(pc, FailKind::open, 1, 53);
    EXPECT_EQ(failureCode([&] { DosFile::openForReading(pc, path("in.txt")); }), 53);
    TextFile file = DosFile::openForReading(pc, path("in.txt"));  // the count is used up

    injectFailure(pc, FailKind::read, 2, 57);
    EXPECT_EQ(failureCode([&] { DosFile::readItem(pc, file, N); }), 57);
    EXPECT_EQ(failureCode([&] { DosFile::readItem(pc, file, N); }), 57);
    EXPECT_EQ(DosFile::readItem(pc, file, N), "1") << "a failed read takes nothing from the file";
    EXPECT_EQ(pc.injected[static_cast<int>(FailKind::read)].remaining, 0);

    injectFailure(pc, FailKind::read, 1, 0);
    EXPECT_EQ(failureCode([&] { DosFile::readItem(pc, file, N); }), 57) << "no code given: device I/O error";
}

TEST_F(DosFileTest, ByteFileTransfers) {
    put("work.dat", "ABCDEFGH");
    ByteFile file = DosFile::openReadWrite(pc, path("work.dat"));
    EXPECT_EQ(get("work.dat"), "ABCDEFGH") << "opening does not truncate";

    const unsigned char record[8] = {2, 0, 1, 0, 0, 0, 5, 0};
    DosFile::writeAt(pc, file, 664, record, 8, FailKind::workWrite);
    unsigned char back[8] = {};
    DosFile::readAt(pc, file, 664, back, 8, FailKind::workRead);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 8), std::vector<unsigned char>(record, record + 8));
    EXPECT_EQ(get("work.dat").size(), 672u);

    unsigned char tail[8];
    std::fill(std::begin(tail), std::end(tail), 0xEE);
    DosFile::readAt(pc, file, 668, tail, 8, FailKind::workRead);
    EXPECT_EQ(std::vector<unsigned char>(tail, tail + 8), (std::vector<unsigned char>{0, 0, 5, 0, 0, 0, 0, 0}))
        << "bytes past the end read as zeros";
    DosFile::readAt(pc, file, 100000, tail, 8, FailKind::workRead);
    EXPECT_EQ(std::vector<unsigned char>(tail, tail + 8), std::vector<unsigned char>(8, 0));

    // Injected transfer failures: the caller's bytes and the file stay as they were.
    std::fill(std::begin(back), std::end(back), 0x77);
    injectFailure(pc, FailKind::workRead, 1, 57);
    EXPECT_EQ(failureCode([&] { DosFile::readAt(pc, file, 664, back, 8, FailKind::workRead); }), 57);
    EXPECT_EQ(back[0], 0x77);
    const unsigned char zeros[8] = {};
    injectFailure(pc, FailKind::workWrite, 1, 61);
    EXPECT_EQ(failureCode([&] { DosFile::writeAt(pc, file, 664, zeros, 8, FailKind::workWrite); }), 61);
    DosFile::readAt(pc, file, 664, back, 8, FailKind::workRead);
    EXPECT_EQ(back[6], 5);

    ByteFile created = DosFile::openReadWrite(pc, path("filarray.dat"));
    EXPECT_GE(created.fd, 0);
    EXPECT_EQ(get("filarray.dat"), "") << "a missing byte file is created empty";
}

TEST_F(DosFileTest, SystemErrorsMapToFailureCodes) {
    put("plain.txt", "x");
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    struct Case {
        const char* what;
        std::string name;
        int code;
    };
    const std::vector<Case> cases = {
        {"missing file", path("missing.txt"), 53},
        {"missing folder", path("nofolder/map.c"), 76},
        {"a file used as a folder", path("plain.txt/map.c"), 76},
        {"a folder", path("folder"), 75},
        {"empty name", "", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool missingFile = c.code == 53;
        EXPECT_EQ(failureCode([&] { DosFile::openForReading(pc, c.name); }), c.code);
        // Writing creates a missing file; the others fail alike for every kind of open.
        EXPECT_EQ(failureCode([&] { TextFile f = DosFile::createForWriting(pc, c.name); }), missingFile ? 0 : c.code);
        EXPECT_EQ(failureCode([&] { ByteFile f = DosFile::openReadWrite(pc, c.name); }), missingFile ? 0 : c.code);
    }
    EXPECT_EQ(failureCode([&] { TextFile f = DosFile::createForWriting(pc, path("folder") + "/"); }), 75);

    // A save never puts a plain file in the place of a pipe or a device.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    EXPECT_EQ(failureCode([&] { TextFile f = DosFile::createForWriting(pc, path("pipe")); }), 75);
    struct stat info {};
    ASSERT_EQ(::lstat(path("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe is still there";
}

TEST_F(DosFileTest, ReadOnlyFileIsPermissionDenied) {
    // Root writes any file, so the check runs with the effective user of nobody.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    put("locked.c", "keep me\r\n");
    ASSERT_EQ(::chmod(path("locked.c").c_str(), 0444), 0);
    struct EffectiveUser {
        uid_t before = ::geteuid();
        bool changed = false;
        ~EffectiveUser() {
            if (changed && ::seteuid(before) != 0) std::abort();  // the later tests need root back
        }
    } user;
    if (user.before == 0) {
        if (::seteuid(65534) != 0) GTEST_SKIP() << "running as root and cannot change the effective user";
        user.changed = true;
    }
    const int saveCode = failureCode([&] { TextFile f = DosFile::createForWriting(pc, path("locked.c")); });
    const int workCode = failureCode([&] { ByteFile f = DosFile::openReadWrite(pc, path("locked.c")); });
    EXPECT_EQ(saveCode, 70);
    EXPECT_EQ(workCode, 70);
    EXPECT_EQ(get("locked.c"), "keep me\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"locked.c"});
}

TEST_F(DosFileTest, FileSizeLimitIsDiskFull) {
    // A file-size limit fails writes as a full disk does (EFBIG), without filling a disk.
    put("map.c", "previous\r\n");
    ByteFile work = DosFile::openReadWrite(pc, path("work.dat"));
    TextFile save = DosFile::createForWriting(pc, path("map.c"));
    const std::string line(1000, 'x');

    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const unsigned char record[8] = {};
    const int workCode = failureCode([&] { DosFile::writeAt(pc, work, 8192, record, 8, FailKind::workWrite); });
    const int saveCode = failureCode([&] {
        for (int i = 0; i < 10; ++i) DosFile::writeLine(pc, save, line);
        DosFile::finish(pc, save);
    });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(workCode, 61);
    EXPECT_EQ(saveCode, 61);
    EXPECT_EQ(get("map.c"), "previous\r\n");
    EXPECT_EQ(entries().size(), 2u) << "map.c and work.dat only";
}

TEST_F(DosFileTest, NoFileHandleLeftIsTooManyFiles) {
    put("in.txt", "1");
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const int readCode = failureCode([&] { DosFile::openForReading(pc, path("in.txt")); });
    const int saveCode = failureCode([&] { DosFile::createForWriting(pc, path("out.c")); });
    const int workCode = failureCode([&] { DosFile::openReadWrite(pc, path("work.dat")); });
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(readCode, 67);
    EXPECT_EQ(saveCode, 67);
    EXPECT_EQ(workCode, 67);
    EXPECT_EQ(entries(), std::vector<std::string>{"in.txt"});
}

TEST_F(DosFileTest, APipeIsNoFileToRead) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    // Should the open wait for a writer, one comes and goes, so that the test ends anyway.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(path("pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            ::usleep(10000);
        }
    });
    const int code = failureCode([&] { DosFile::openForReading(pc, path("pipe")); });
    done = true;
    writer.join();
    EXPECT_EQ(code, 75) << "refused at once, like a folder";
}

// A writer that opens `fifo` and goes again, so that an open that waits for one returns
// and a test of a pipe ends whatever the code under test does.
struct PipeWriter {
    std::atomic<bool> done{false};
    std::thread thread;
    explicit PipeWriter(const std::string& fifo)
        : thread([this, fifo] {
              while (!done) {
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      ::close(fd);
                      return;
                  }
                  ::usleep(10000);
              }
          }) {}
    ~PipeWriter() {
        done = true;
        thread.join();
    }
};

TEST_F(DosFileTest, WholeFileWithoutInjection) {
    put("tiles.gif", std::string("GIF87a\0\x01", 8));
    injectFailure(pc, FailKind::open, 5, 53);
    std::string bytes;
    ASSERT_TRUE(DosFile::readWholeFile(path("tiles.gif"), bytes));
    EXPECT_EQ(bytes, std::string("GIF87a\0\x01", 8));
    EXPECT_FALSE(DosFile::readWholeFile(path("none.gif"), bytes));
    EXPECT_FALSE(DosFile::readWholeFile(dir, bytes));
}

// A tileset name can come from someone else's map file. A pipe would wait for a writer and
// /dev/zero never ends: neither is read. A file larger than any tileset is refused by its
// size, before a byte of it is read (a sparse file takes no space).
TEST_F(DosFileTest, WholeFileRefusesPipesDevicesAndHugeFiles) {
    ASSERT_EQ(::mkfifo(path("pipe.gif").c_str(), 0644), 0);
    const int fd = ::open(path("huge.gif").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(DosFile::largestWholeFile_bytes + 1)), 0);
    ::close(fd);
    put("largest.gif", "GIF87a");
    struct Case {
        std::string name;
        int code;
    };
    const Case cases[] = {
        {path("pipe.gif"), 75},
        {"/dev/./zero", 75},
        {"/dev/null", 75},
        {path("huge.gif"), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PipeWriter writer(path("pipe.gif"));
        std::string bytes = "before";
        EXPECT_EQ(failureCode([&] { DosFile::readWholeFile(c.name, bytes); }), c.code);
        EXPECT_EQ(bytes, "before");
    }
}

// The work file is written over at start-up: a name that is no plain file of its own is
// refused with 75 before anything is written, and a link's target is left as it was.
TEST_F(DosFileTest, WorkFileIsOnlyAPlainFileOfItsOwn) {
    put("other.dat", "someone's file");
    ASSERT_EQ(::symlink(path("other.dat").c_str(), path("link.dat").c_str()), 0);
    ASSERT_EQ(::symlink(path("missing.dat").c_str(), path("dangling.dat").c_str()), 0);
    ASSERT_EQ(::mkfifo(path("pipe.dat").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(path("folder.dat").c_str(), 0755), 0);
    for (const char* name : {"link.dat", "dangling.dat", "pipe.dat", "folder.dat"}) {
        SCOPED_TRACE(name);
        PipeWriter writer(path("pipe.dat"));
        EXPECT_EQ(failureCode([&] { DosFile::openReadWrite(pc, path(name)); }), 75);
    }
    EXPECT_EQ(get("other.dat"), "someone's file");
    EXPECT_FALSE(std::ifstream(path("missing.dat")).good()) << "the dangling link created its target";

    // A plain file is opened in blocking mode: its transfers are whole.
    ByteFile file = DosFile::openReadWrite(pc, path("work.dat"));
    EXPECT_EQ(::fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
}

// A save must not replace the work file or the tileset, however the name is spelled: the
// same file by device and inode (links, hard links, other paths), and for a file not there
// yet the same place once the folders are resolved.
TEST_F(DosFileTest, NamesOfTheSameFile) {
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    put("work.dat", "records");
    ASSERT_EQ(::link(path("work.dat").c_str(), path("hard.dat").c_str()), 0);
    ASSERT_EQ(::symlink("work.dat", path("soft.dat").c_str()), 0);
    ASSERT_EQ(::symlink("sub", path("subLink").c_str()), 0);
    put("other.dat", "records");
    struct Case {
        std::string name, other;
        bool same;
    };
    const Case cases[] = {
        {path("work.dat"), path("work.dat"), true},
        {path("sub/../work.dat"), path("work.dat"), true},
        {path("hard.dat"), path("work.dat"), true},
        {path("soft.dat"), path("work.dat"), true},
        {path("other.dat"), path("work.dat"), false},    // the same bytes are not the same file
        {path("new.dat"), path("work.dat"), false},      // one of them exists
        {path("subLink/../sub/new.dat"), path("sub/new.dat"), true},  // neither exists yet
        {path("sub/new.dat"), path("new.dat"), false},
        {path("nofolder/new.dat"), path("new.dat"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.other);
        EXPECT_EQ(DosFile::namesSameFile(c.name, c.other), c.same);
    }

    std::string bytes;
    DosFile::FileIdentity read;
    ASSERT_TRUE(DosFile::readWholeFile(path("soft.dat"), bytes, &read));
    const DosFile::FileIdentity now = DosFile::identify(path("hard.dat"));
    EXPECT_TRUE(read.known && now.known && read.device == now.device && read.inode == now.inode);
    EXPECT_FALSE(DosFile::identify(path("new.dat")).known);
}

}  // namespace
