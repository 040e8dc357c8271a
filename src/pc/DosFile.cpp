#include "pc/DosFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <exception>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "pc/Failure.h"

// Text files: a line ends with CR LF; a lone LF (files of other programs) and a lone CR end
// a line too. Byte 26 (Ctrl-Z) is the end-of-file mark of DOS text files: reading stops there.

namespace {

// The temporary file of a write is done with: removed unless it has become the target, and
// no longer listed for the signal handlers.
void dropTemporary(TextFile& file, bool remove) {
    if (remove && file.writing && !file.tempName.empty()) ::unlink(file.tempName.c_str());
    if (file.temporaries != nullptr) DosFile::releaseTemporary(*file.temporaries, file.temporarySlot);
    file.temporaries = nullptr;
    file.temporarySlot = -1;
    file.tempName.clear();
    file.writing = false;
}

}  // namespace

TextFile::TextFile(TextFile&& other) noexcept
    : stream(other.stream), name(std::move(other.name)), tempName(std::move(other.tempName)),
      writing(other.writing), readBlock(std::move(other.readBlock)), readPos(other.readPos),
      readEnd(other.readEnd), temporaries(other.temporaries), temporarySlot(other.temporarySlot) {
    other.stream = nullptr;
    other.tempName.clear();
    other.writing = false;
    other.readPos = other.readEnd = 0;
    other.temporaries = nullptr;
    other.temporarySlot = -1;
}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
    if (this != &other) {
        if (stream) std::fclose(stream);
        dropTemporary(*this, true);
        stream = other.stream;
        name = std::move(other.name);
        tempName = std::move(other.tempName);
        writing = other.writing;
        readBlock = std::move(other.readBlock);
        readPos = other.readPos;
        readEnd = other.readEnd;
        temporaries = other.temporaries;
        temporarySlot = other.temporarySlot;
        other.stream = nullptr;
        other.tempName.clear();
        other.writing = false;
        other.readPos = other.readEnd = 0;
        other.temporaries = nullptr;
        other.temporarySlot = -1;
    }
    return *this;
}

TextFile::~TextFile() {
    if (stream) std::fclose(stream);
    stream = nullptr;
    // A write that was not finished never reaches the target.
    dropTemporary(*this, true);
}

ByteFile::ByteFile(ByteFile&& other) noexcept : fd(other.fd), name(std::move(other.name)) { other.fd = -1; }

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) ::close(fd);
        fd = other.fd;
        name = std::move(other.name);
        other.fd = -1;
    }
    return *this;
}

ByteFile::~ByteFile() {
    if (fd >= 0) ::close(fd);
}

namespace {

constexpr int endOfFileMark = 26;

// The folder part of a name, "" when it has none; "/" for a name in the root folder.
std::string folderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The code of a failed call on `name`: a missing file is 53, but 76 when the folder that
// should hold it is missing.
int16_t codeFor(int err, const std::string& name) {
    if (err == ENOENT) {
        const std::string folder = folderOf(name);
        if (!folder.empty() && !isFolder(folder)) return 76;
    }
    return Failure::codeForErrno(err);
}

[[noreturn]] void raiseFor(int err, const std::string& name) { Failure::raise(codeFor(err, name)); }

// An empty name, or one with a NUL byte, names no file at all.
void checkName(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) Failure::raise(64);
}

// The next block of the file; EOF at its end. A read error is failure 57 (or the code of
// its errno).
int refill(TextFile& file) {
    if (!file.readBlock) file.readBlock = std::make_unique_for_overwrite<char[]>(TextFile::readBlockBytes);
    file.readPos = 0;
    file.readEnd = std::fread(file.readBlock.get(), 1, TextFile::readBlockBytes, file.stream);
    if (file.readEnd == 0) {
        if (std::ferror(file.stream)) {
            const int err = errno;
            std::clearerr(file.stream);
            Failure::raise(err != 0 ? Failure::codeForErrno(err) : 57);
        }
        return EOF;
    }
    return static_cast<unsigned char>(file.readBlock[0]);
}

// The next character without taking it: EOF at the end of the file and at the end-of-file
// mark, which is never taken.
inline int peekChar(TextFile& file) {
    const int c = file.readPos < file.readEnd ? static_cast<unsigned char>(file.readBlock[file.readPos]) : refill(file);
    return c == endOfFileMark ? EOF : c;
}

inline void takeChar(TextFile& file) { ++file.readPos; }

// The characters that end an item of each form; the end-of-file mark ends every one.
struct ItemEnds {
    bool at[256] = {};
    constexpr ItemEnds(std::string_view ends) {
        for (char c : ends) at[static_cast<unsigned char>(c)] = true;
        at[endOfFileMark] = true;
    }
};
constexpr ItemEnds quotedEnds{"\""};
constexpr ItemEnds textEnds{",\r\n"};
constexpr ItemEnds numberEnds{",\r\n \t"};

// Takes the characters before the next one that ends the item, a block at a time (appended
// to `item` unless it is null, counted in `passed`), and returns that one without taking it
// (EOF at the end of the file or at its mark).
int takeUntil(TextFile& file, std::string* item, const ItemEnds& ends, size_t& passed) {
    for (;;) {
        const char* block = file.readBlock.get();
        size_t at = file.readPos;
        while (at < file.readEnd && !ends.at[static_cast<unsigned char>(block[at])]) ++at;
        if (item != nullptr) item->append(block + file.readPos, at - file.readPos);
        passed += at - file.readPos;
        file.readPos = at;
        if (at < file.readEnd) return peekChar(file);
        if (refill(file) == EOF) return EOF;
    }
}

bool isLineEnd(int c) { return c == '\r' || c == '\n'; }
bool isBlank(int c) { return c == ' ' || c == '\t'; }

// Takes one line end: CR LF, or a lone LF or CR.
void takeLineEnd(TextFile& file) {
    const int c = peekChar(file);
    if (c == '\n') {
        takeChar(file);
    } else if (c == '\r') {
        takeChar(file);
        if (peekChar(file) == '\n') takeChar(file);
    }
}

void requireOpen(const TextFile& file) {
    if (!file.stream) Failure::raise(52);
}

// Where a save really goes: through a symbolic link to the file it names, so that the
// link stays a link.
std::string saveTarget(const std::string& name) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(name.c_str(), nullptr)) {
            std::string target = resolved;
            std::free(resolved);
            return target;
        }
    }
    return name;
}

// Where a file that does not exist yet would be created: its folder resolved (links,
// "." and ".." followed) and its own name; the name as given when the folder is not there.
std::string placeOf(const std::string& name) {
    const std::string target = saveTarget(name);
    const std::string folder = folderOf(target);
    const std::string base = target.substr(folder.empty() ? 0 : target.rfind('/') + 1);
    char* resolved = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (resolved == nullptr) return target;
    std::string place = resolved;
    std::free(resolved);
    return (place == "/" ? "" : place) + "/" + base;
}

// The blocks free to a program without special rights: what a write can count on.
void requireFreeSpaceOn(int fd, uint64_t bytes) {
    struct statvfs disk {};
    if (bytes == 0 || fd < 0 || ::fstatvfs(fd, &disk) != 0) return;
    const uint64_t freeBytes = static_cast<uint64_t>(disk.f_bavail) * static_cast<uint64_t>(disk.f_frsize);
    if (freeBytes < bytes) Failure::raise(61);
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

namespace DosFile {

int holdTemporary(TemporaryFiles& list, const std::string& name) {
    if (name.size() >= TemporaryFiles::nameBytes) return -1;
    for (int slot = 0; slot < TemporaryFiles::slots; ++slot) {
        if (list.used[slot]) continue;
        std::memcpy(list.names[slot], name.c_str(), name.size() + 1);
        std::atomic_signal_fence(std::memory_order_release);  // the name before the mark
        list.used[slot] = 1;
        return slot;
    }
    return -1;
}

void releaseTemporary(TemporaryFiles& list, int slot) {
    if (slot >= 0 && slot < TemporaryFiles::slots) list.used[slot] = 0;
}

Concerning::Concerning(Machine& pc, const std::string& name) : pc_(pc), exceptions_(std::uncaught_exceptions()) {
    if (pc.fileInUse != name) pc.fileInUse = name;
}

Concerning::~Concerning() {
    if (std::uncaught_exceptions() == exceptions_) pc_.fileInUse.clear();
}

void raiseInjected(Machine& pc, FailKind kind) {
    InjectedFailure& injected = pc.injected[static_cast<int>(kind)];
    if (injected.remaining <= 0) return;
    if (injected.passing > 0) {
        --injected.passing;
        return;
    }
    --injected.remaining;
    // A failure injected without a code is a device error.
    Failure::raise(injected.code != 0 ? injected.code : 57);
}

TextFile openForReading(Machine& pc, const std::string& name) {
    checkpoint(pc);
    const Concerning concern(pc, name);
    checkInjected(pc, FailKind::open);
    checkName(name);
    // Only a plain file is read: opening a pipe would wait for a writer, and a device such
    // as /dev/zero gives a line without end.
    struct stat kind {};
    if (::stat(name.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode)) Failure::raise(75);
    FILE* stream = std::fopen(name.c_str(), "rb");
    if (!stream) raiseFor(errno, name);
    // A folder opens for reading on this system, but names no file.
    struct stat info {};
    if (::fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        Failure::raise(75);
    }
    // A UTF-8 byte order mark, which editors of today put at the start of a text file, is
    // no part of the text: read as text it would spoil the first item.
    unsigned char mark[3] = {};
    if (S_ISREG(info.st_mode) && (std::fread(mark, 1, 3, stream) != 3 || mark[0] != 0xEF || mark[1] != 0xBB ||
                                  mark[2] != 0xBF))
        std::rewind(stream);
    TextFile file;
    file.stream = stream;
    file.name = name;
    return file;
}

std::string readLine(Machine& pc, TextFile& file) {
    checkpoint(pc);
    const Concerning concern(pc, file.name);
    checkInjected(pc, FailKind::read);
    requireOpen(file);
    int c = peekChar(file);
    if (c == EOF) Failure::raise(62);
    std::string line;
    while (c != EOF && !isLineEnd(c)) {
        line.push_back(static_cast<char>(c));
        takeChar(file);
        c = peekChar(file);
    }
    takeLineEnd(file);
    return line;
}

std::string readItem(Machine& pc, TextFile& file, ItemKind kind) { return std::string(readItemView(pc, file, kind)); }

namespace {

// One item, kept in file.item when `keep`; returns whether it is empty or not either way
// (an unquoted text that passed any character is not empty: its first one is no blank).
bool readItemOf(Machine& pc, TextFile& file, ItemKind kind, bool keep) {
    checkInjected(pc, FailKind::read);
    requireOpen(file);
    int c = peekChar(file);
    while (isBlank(c) || isLineEnd(c)) {
        takeChar(file);
        c = peekChar(file);
    }
    if (c == EOF) Failure::raise(62);

    std::string* item = keep ? &file.item : nullptr;
    if (item != nullptr) item->clear();
    size_t passed = 0;
    if (kind == ItemKind::text && c == '"') {
        // A quoted text runs to the next quote, commas and line ends included; a file that
        // ends first ends the text.
        takeChar(file);
        if (takeUntil(file, item, quotedEnds, passed) == '"') takeChar(file);
    } else if (kind == ItemKind::text) {
        takeUntil(file, item, textEnds, passed);
        while (item != nullptr && !item->empty() && isBlank(static_cast<unsigned char>(item->back()))) item->pop_back();
    } else {
        takeUntil(file, item, numberEnds, passed);
    }

    // The separator after the item: blanks, then one comma or one line end.
    for (c = peekChar(file); isBlank(c); c = peekChar(file)) takeChar(file);
    if (c == ',') takeChar(file);
    else if (isLineEnd(c)) takeLineEnd(file);
    return passed > 0;
}

// What a Concerning does, for the services called once for every item of a map: the name
// is set only when a failure leaves, and taken away when the item is read.
bool readItemConcerning(Machine& pc, TextFile& file, ItemKind kind, bool keep) {
    checkpoint(pc);
    try {
        const bool any = readItemOf(pc, file, kind, keep);
        pc.fileInUse.clear();
        return any;
    } catch (...) {
        pc.fileInUse = file.name;
        throw;
    }
}

}  // namespace

std::string_view readItemView(Machine& pc, TextFile& file, ItemKind kind) {
    readItemConcerning(pc, file, kind, true);
    return file.item;
}

bool skipItem(Machine& pc, TextFile& file, ItemKind kind) { return readItemConcerning(pc, file, kind, false); }

TextFile createForWriting(Machine& pc, const std::string& name) {
    checkpoint(pc);
    const Concerning concern(pc, name);
    checkInjected(pc, FailKind::open);
    checkName(name);
    if (name.back() == '/') Failure::raise(75);
    const std::string target = saveTarget(name);

    // The file that will be replaced must be one this program may write, as if it were
    // opened for writing itself; the new file keeps its permissions.
    mode_t mode = 0666 & ~currentUmask();
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        // A folder, and a pipe or a device, which the rename would replace by a plain file.
        if (!S_ISREG(info.st_mode)) Failure::raise(75);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) raiseFor(errno, target);
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        raiseFor(errno, target);
    } else if (const std::string folder = folderOf(target); !folder.empty() && !isFolder(folder)) {
        Failure::raise(76);
    }

    // The temporary file lies in the target's folder, so that the rename cannot cross file
    // systems; its name is the target's, shortened to stay a valid name.
    const std::string folder = folderOf(target);
    std::string base = target.substr(folder.empty() ? 0 : target.rfind('/') + 1);
    if (base.size() > 200) base.resize(200);
    std::string temp = (folder.empty() ? "" : (folder == "/" ? "/" : folder + "/")) + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) raiseFor(errno, target);
    FILE* stream = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!stream) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        raiseFor(err, target);
    }
    TextFile file;
    file.stream = stream;
    file.name = name;
    file.tempName = temp;
    file.writing = true;
    file.temporaries = &pc.temporaries;
    file.temporarySlot = holdTemporary(pc.temporaries, temp);
    return file;
}

void writeLine(Machine& pc, TextFile& file, const std::string& text) {
    checkpoint(pc);
    const Concerning concern(pc, file.name);
    checkInjected(pc, FailKind::write);
    requireOpen(file);
    if (!file.writing) Failure::raise(52);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file.stream) != text.size() ||
        std::fwrite("\r\n", 1, 2, file.stream) != 2) {
        // The stream is broken: the file is given up at once and its temporary removed.
        const int code = errno != 0 ? Failure::codeForErrno(errno) : 57;
        std::fclose(file.stream);
        file.stream = nullptr;
        dropTemporary(file, true);
        Failure::raise(code);
    }
}

void finish(Machine& pc, TextFile& file) {
    checkpoint(pc);
    const Concerning concern(pc, file.name);
    if (!file.stream) return;
    FILE* stream = file.stream;
    file.stream = nullptr;
    if (!file.writing) {
        std::fclose(stream);
        return;
    }

    // Every byte must be on the disk before the target is replaced; any failure leaves the
    // target as it was and removes the temporary file.
    int err = 0;
    if (std::fflush(stream) != 0) err = errno;
    if (err == 0 && ::fsync(fileno(stream)) != 0) err = errno;
    if (std::fclose(stream) != 0 && err == 0) err = errno;
    const std::string target = saveTarget(file.name);
    if (err == 0 && ::rename(file.tempName.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        dropTemporary(file, true);
        Failure::raise(codeFor(err, target));
    }
    dropTemporary(file, false);

    // The rename itself reaches the disk with the folder; a failure here loses nothing
    // that a crash right after the save would not lose too.
    const std::string folder = folderOf(target);
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

ByteFile openReadWrite(Machine& pc, const std::string& name) {
    checkpoint(pc);
    const Concerning concern(pc, name);
    checkInjected(pc, FailKind::open);
    checkName(name);
    // The work file is written over at start-up: through a symbolic link that would be some
    // other file, and a pipe or a device holds no records. So a link is not followed (an
    // open of one fails with ELOOP, 75) and only a plain file is kept; O_NONBLOCK keeps the
    // open of a pipe from waiting, and is cleared again for the plain file.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) raiseFor(errno, name);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Failure::raise(75);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Another editor started in the same folder keeps its map in this file: taking it too
    // would write one map over the other. The lock goes with the file when the program ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) Failure::raise(55);
        raiseFor(err, name);
    }
    ByteFile file;
    file.fd = fd;
    file.name = name;
    return file;
}

void requireFreeSpace(const ByteFile& file, uint64_t bytes) { requireFreeSpaceOn(file.fd, bytes); }

void requireFreeSpace(const TextFile& file, uint64_t bytes) {
    if (file.stream) requireFreeSpaceOn(fileno(file.stream), bytes);
}

void readAt(Machine& pc, ByteFile& file, uint64_t offset, void* bytes, size_t size, FailKind kind) {
    checkpoint(pc);
    const Concerning concern(pc, file.name);
    checkInjected(pc, kind);
    if (file.fd < 0) Failure::raise(52);
    if (offset > static_cast<uint64_t>(INT64_MAX) - size) Failure::raise(63);
    // The transfer goes through a copy so that a failed read leaves the caller's bytes as
    // they were.
    unsigned char small[64];
    std::string large;
    unsigned char* buffer = small;
    if (size > sizeof small) {
        large.resize(size);
        buffer = reinterpret_cast<unsigned char*>(large.data());
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(file.fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Failure::raise(Failure::codeForErrno(errno));
        }
        if (n == 0) {
            // Past the end of the file every byte reads as zero.
            std::memset(buffer + done, 0, size - done);
            break;
        }
        done += static_cast<size_t>(n);
    }
    std::memcpy(bytes, buffer, size);
}

void writeAt(Machine& pc, ByteFile& file, uint64_t offset, const void* bytes, size_t size, FailKind kind) {
    checkpoint(pc);
    const Concerning concern(pc, file.name);
    checkInjected(pc, kind);
    if (file.fd < 0) Failure::raise(52);
    if (offset > static_cast<uint64_t>(INT64_MAX) - size) Failure::raise(63);
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(file.fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Failure::raise(Failure::codeForErrno(errno));
        }
        done += static_cast<size_t>(n);
    }
}

bool readWholeFile(const std::string& name, std::string& bytes, FileIdentity* identity) {
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    // The kind is known before the open, which for some devices already does something.
    struct stat kind {};
    if (::stat(name.c_str(), &kind) != 0 || S_ISDIR(kind.st_mode)) return false;
    if (!S_ISREG(kind.st_mode)) Failure::raise(75);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    // The name may have been replaced between the two looks; what counts is what is open.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        Failure::raise(75);
    }
    if (static_cast<uint64_t>(info.st_size) > largestWholeFile_bytes) {
        ::close(fd);
        Failure::raise(7);
    }
    std::string content;
    try {
        content.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        Failure::raise(7);
    }
    // A file that shrinks while it is read ends where its bytes end; one that grows is read
    // up to the size it had.
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    content.resize(done);
    bytes = std::move(content);
    if (identity) *identity = FileIdentity{true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

FileIdentity identify(const std::string& name) {
    struct stat info {};
    if (name.empty() || ::stat(name.c_str(), &info) != 0) return FileIdentity{};
    return FileIdentity{true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool namesSameFile(const std::string& name, const std::string& other) {
    const FileIdentity a = identify(name), b = identify(other);
    if (a.known || b.known) return a.known && b.known && a.device == b.device && a.inode == b.inode;
    return placeOf(name) == placeOf(other);
}

}  // namespace DosFile
