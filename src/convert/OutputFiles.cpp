/*
 * Collects finished outputs in memory and puts them on disk in two passes. The first writes, syncs
 * and closes a temporary file for each output; the renames begin only after the last of these has
 * succeeded, so a full disk is met while the targets are still untouched. A failure in either pass
 * unlinks the temporaries that are left and ends in a thrown refusal. The list is emptied only
 * after a full success.
 */
#include "convert/OutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "convert/Report.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"

namespace {

[[noreturn]] void refuseSystem(const std::string& name, int err) {
    Report::refuse(name + ": " + std::strerror(err));
}

// The temporary file beside the target: same folder, so the rename stays on one file system.
std::string tempNameFor(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    return folder + ".tilemap13-convert." + std::to_string(getpid()) + "." +
           (slash == std::string::npos ? name : name.substr(slash + 1));
}

// write may take fewer bytes than asked, so the loop goes on from done; a call interrupted by a
// signal is repeated.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

namespace Output {

void add(OutputFiles& out, const std::string& name, std::string bytes) {
    out.files.push_back({name, std::move(bytes)});
}

void commit(OutputFiles& out) {
    std::vector<std::string> temps;
    auto removeTemps = [&] {
        for (const std::string& t : temps) ::unlink(t.c_str());
    };
    for (const OutputFiles::Pending& file : out.files) {
        const std::string temp = tempNameFor(file.name);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Saved first because the unlink calls in removeTemps may overwrite errno.
            const int err = errno;
            removeTemps();
            refuseSystem(file.name, err);
        }
        // Entered only once the file is open, so removeTemps never unlinks a name this call failed
        // to open.
        temps.push_back(temp);
        const bool ok = writeAll(fd, file.bytes) && ::fsync(fd) == 0;
        // Keeps the reason of a failed write or sync, since close may change errno.
        const int err = errno;
        if (::close(fd) != 0 || !ok) {
            removeTemps();
            refuseSystem(file.name, ok ? errno : err);
        }
    }
    for (size_t i = 0; i < out.files.size(); ++i) {
        if (::rename(temps[i].c_str(), out.files[i].name.c_str()) != 0) {
            const int err = errno;
            // Temporaries before i already bear their targets' names, so the cleanup starts at i.
            for (size_t j = i; j < temps.size(); ++j) ::unlink(temps[j].c_str());
            refuseSystem(out.files[i].name, err);
        }
    }
    out.files.clear();
}

std::string readInput(const std::string& name) {
    std::string bytes;
    // Cleared so that an older error is not given as the reason when the read fails.
    errno = 0;
    bool read = false;
    try {
        read = DosFile::readWholeFile(name, bytes);
    } catch (const RuntimeFailure& failure) {
        // The editor's reader takes regular files of up to 2 GB only: no device, no pipe.
        Report::refuse(name + ": cannot be read (" +
                       (failure.code == 75 ? "not a regular file" : Failure::text(failure.code)) + ")");
    }
    if (!read) {
        const int err = errno;
        Report::refuse(name + ": cannot be read" + (err != 0 ? std::string(" (") + std::strerror(err) + ")" : ""));
    }
    return bytes;
}

}  // namespace Output
