/*
 * Works out where the working folder and the examples lie, makes and fills a new folder, and moves
 * the process into one. Failures come back as false with a text for the user. Relative paths
 * depend on the current folder, so entering a folder changes what they mean afterwards.
 */
#include "launch/WorkFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace WorkFolder {

std::string desktopFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "/";
    }
    return (fs::path(home) / "tilemap13").string();
}

std::string installedExamples() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    // Without the link the path is returned unjoined; a relative one then counts from the current
    // folder.
    if (error) return TILEMAP13_EXAMPLES_FROM_BIN;
    return (program.parent_path() / TILEMAP13_EXAMPLES_FROM_BIN).lexically_normal().string();
}

bool enter(const std::string& folder, std::string& reason) {
    if (chdir(folder.c_str()) == 0) return true;
    reason = "cannot work in \"" + folder + "\": " + std::strerror(errno);
    return false;
}

bool createWithExamples(const std::string& folder, const std::string& examples, std::string& message) {
    std::error_code error;
    if (fs::exists(folder, error)) return true;
    // The copy is made aside and renamed into place, so that a start that ends half-way
    // through the copy leaves no folder that would never be filled.
    const fs::path target(folder);
    // Being a sibling of the target keeps the rename within one folder; the process number keeps
    // two simultaneous starts apart.
    const fs::path aside = target.parent_path() / (".tilemap13-" + std::to_string(getpid()));
    // A leftover of the same name must go first, since create_directories returns false for a
    // folder that already exists.
    fs::remove_all(aside, error);
    if (!fs::create_directories(aside, error)) {
        message = "cannot create \"" + aside.string() + "\": " + error.message();
        return false;
    }
    if (fs::is_directory(examples, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(examples, error)) {
            if (!entry.is_regular_file()) continue;
            const fs::path copy = aside / entry.path().filename();
            // Leaving the loop with error set skips the rename and leads to the clean-up below.
            if (!fs::copy_file(entry.path(), copy, error)) break;
            // The installed examples are read-only; the user's copies are theirs to change.
            fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add, error);
            if (error) break;
        }
    } else {
        message = "no examples in \"" + examples + "\": \"" + folder + "\" starts empty";
        // A missing examples folder may have set error, which would otherwise stop the rename of
        // the empty folder.
        error.clear();
    }
    if (!error) fs::rename(aside, target, error);
    if (error) {
        // The message is built before remove_all overwrites error.
        message = "cannot fill \"" + folder + "\" with the examples: " + error.message();
        fs::remove_all(aside, error);
        return false;
    }
    return true;
}

}  // namespace WorkFolder
