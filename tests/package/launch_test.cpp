// The folder the desktop menu's start works in: made once with a copy of the examples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "launch/WorkFolder.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes that run at once apart. Within one process every
// instance gets the same path, so only one may live at a time: a second would wipe the first's
// files. The constructor also clears what a crashed run with the same id left.
struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("launch-test-" + std::to_string(::getpid()));
    TempFolder() { fs::remove_all(path); fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
};

// The temporary stream is closed at the end of the statement, so the bytes are in the file on
// return. Binary mode keeps "\r\n" as it stands.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// A file that cannot be opened reads as "", so comparing with the expected text also fails when a
// copy is missing.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A read-only examples folder, as a package installs it.
fs::path makeExamples(const fs::path& root) {
    const fs::path examples = root / "examples";
    fs::create_directories(examples);
    write(examples / "tiles.gif", "GIF87a...");
    write(examples / "tedata.dat", "8\r\n8\r\n");
    // The mode is replaced, not added to: each file ends as 0444. A copy that merely kept its
    // source's mode would fail the first test's owner_write check.
    for (const auto& entry : fs::directory_iterator(examples))
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    return examples;
}

TEST(WorkFolder, FirstStartCopiesTheExamplesAsTheUsersOwnFiles) {
    TempFolder temp;
    // "home" does not exist yet, so the parent has to be made too. The examples go beside "home",
    // not in it, which lets the last check expect exactly one entry there.
    const fs::path folder = temp.path / "home" / "tilemap13";
    std::string message;
    ASSERT_TRUE(WorkFolder::createWithExamples(folder.string(), makeExamples(temp.path).string(), message))
        << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(read(folder / "tiles.gif"), "GIF87a...");
    EXPECT_EQ(read(folder / "tedata.dat"), "8\r\n8\r\n");
    // Saves go into the folder and the copies can be changed: both must be writable.
    EXPECT_NE(fs::status(folder / "tedata.dat").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_NE(fs::status(folder).permissions() & fs::perms::owner_write, fs::perms::none);
    // Nothing is left beside the folder from making it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.parent_path()), fs::directory_iterator()), 1);
}

TEST(WorkFolder, LaterStartsLeaveTheUsersFilesAlone) {
    TempFolder temp;
    const fs::path folder = temp.path / "tilemap13";
    // The folder exists with one of the two example names in it, so both overwriting that file and
    // adding the absent tiles.gif would show.
    fs::create_directories(folder);
    write(folder / "tedata.dat", "my own map");
    std::string message;
    ASSERT_TRUE(WorkFolder::createWithExamples(folder.string(), makeExamples(temp.path).string(), message));
    EXPECT_EQ(read(folder / "tedata.dat"), "my own map");
    EXPECT_FALSE(fs::exists(folder / "tiles.gif"));
}

TEST(WorkFolder, WithoutExamplesTheFolderStartsEmptyWithANote) {
    TempFolder temp;
    const fs::path folder = temp.path / "tilemap13";
    std::string message;
    // "none" is never created. The call still succeeds, and the message carries a note instead of
    // an error.
    ASSERT_TRUE(WorkFolder::createWithExamples(folder.string(), (temp.path / "none").string(), message));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_NE(message.find("starts empty"), std::string::npos) << message;
}

TEST(WorkFolder, AFolderThatCannotBeMadeIsRefusedWithTheReason) {
    TempFolder temp;
    // A regular file stands where a parent folder is needed, so creation fails even for root, whom
    // permission bits would not stop.
    write(temp.path / "file", "");
    std::string message;
    EXPECT_FALSE(WorkFolder::createWithExamples((temp.path / "file" / "tilemap13").string(),
                                                makeExamples(temp.path).string(), message));
    EXPECT_NE(message.find("cannot create"), std::string::npos) << message;
    std::string reason;
    EXPECT_FALSE(WorkFolder::enter((temp.path / "missing").string(), reason));
    EXPECT_NE(reason.find("missing"), std::string::npos) << reason;
}

}  // namespace
