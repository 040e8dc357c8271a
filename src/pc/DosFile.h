// The file services: text files read by items and lines and written by lines with CR LF,
// the byte file of the work file, and whole binary files for the tileset. Every failure
// of the system becomes a RuntimeFailure with the code of its kind (53 file not found,
// 61 disk full, 62 input past end, 64 bad file name, 67 too many files, 70 permission
// denied, 75 path/file access error, 76 path not found, 57 device I/O error).
//
// Operations of the kinds in FailKind can be made to fail by the headless runner: the
// failure is raised before the operation has any effect.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "pc/Machine.h"

// A text file open for reading, or for writing into a temporary file that replaces the
// target only when the whole file has been written and closed.
struct TextFile {
    FILE* stream = nullptr;
    std::string name;        // the name the editor gave
    std::string tempName;    // writing only: the file actually written
    bool writing = false;
    // Reading: the text is taken from the stream in blocks of readBlockBytes.
    static constexpr size_t readBlockBytes = 64 * 1024;
    std::unique_ptr<char[]> readBlock;
    size_t readPos = 0, readEnd = 0;
    std::string item;        // the last item read by readItemView
    TemporaryFiles* temporaries = nullptr;  // writing only: where tempName is listed
    int temporarySlot = -1;

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    TextFile(TextFile&& other) noexcept;
    TextFile& operator=(TextFile&& other) noexcept;
    ~TextFile();             // closes; an unfinished write removes its temporary file
};

// The work file: a byte file open for reading and writing.
struct ByteFile {
    int fd = -1;
    std::string name;        // the name it was opened by
    ByteFile() = default;
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;
    ByteFile(ByteFile&& other) noexcept;
    ByteFile& operator=(ByteFile&& other) noexcept;
    ~ByteFile();
};

enum class ItemKind {
    number,  // ends at a blank, a comma or a line end
    text,    // a quoted text runs to the next quote; otherwise ends at a comma or a line end
};

namespace DosFile {
// While a file service runs the machine names its file (pc.fileInUse); a failure leaves the
// name there for whoever takes the failure, a service that ends well takes it away. Every
// service here holds one; so does the map store around its work-file transfers.
class Concerning {
public:
    Concerning(Machine& pc, const std::string& name);
    ~Concerning();
    Concerning(const Concerning&) = delete;
    Concerning& operator=(const Concerning&) = delete;

private:
    Machine& pc_;
    int exceptions_ = 0;
};

// Lists `name` among the files that must not outlive the program, for a front-end that ends
// it on a signal. Returns the slot, or -1 when every slot is taken (the file is then
// removed by the program alone).
int holdTemporary(TemporaryFiles& list, const std::string& name);
// The file of `slot` is gone or has its final name; -1 does nothing.
void releaseTemporary(TemporaryFiles& list, int slot);

// Counts an operation of kind `kind` against a failure injected for it: throws it unless
// operations are still to pass first (which it counts down).
void raiseInjected(Machine& pc, FailKind kind);
// Throws the failure of kind `kind` if one is injected and no more operations are to pass
// first (and counts them down). Inline: every cell transfer of the work file asks.
inline void checkInjected(Machine& pc, FailKind kind) {
    if (pc.injected[static_cast<int>(kind)].remaining > 0) raiseInjected(pc, kind);
}

// Opens a text file for reading (failure kind open).
TextFile openForReading(Machine& pc, const std::string& name);
// Reads one line up to its line end (CR LF, or a lone LF), which is not part of it.
// Failure 62 at the end of the file. (kind read)
std::string readLine(Machine& pc, TextFile& file);
// Reads one item: blanks and line ends before it are skipped; after it, blanks and one
// comma or line end are taken. Failure 62 when the file ends before the item. (kind read)
std::string readItem(Machine& pc, TextFile& file, ItemKind kind);
// The same, without a string of its own: the view holds until the next read of the file.
std::string_view readItemView(Machine& pc, TextFile& file, ItemKind kind);
// The same without keeping the item: true when it is not empty.
bool skipItem(Machine& pc, TextFile& file, ItemKind kind);

// Creates a text file for writing (kind open). The lines go to a temporary file in the
// same folder; finishWriting puts it in place of `name`.
TextFile createForWriting(Machine& pc, const std::string& name);
// Writes text and CR LF (kind write).
void writeLine(Machine& pc, TextFile& file, const std::string& text);
// Closes the file and, for a file being written, replaces the target with it.
void finish(Machine& pc, TextFile& file);

// Opens (creating when missing, never truncating) a byte file for reading and writing, and
// locks it for this program: a file that another program holds this way is failure 55. A
// name that is a symbolic link, a folder, a pipe or a device is failure 75.
ByteFile openReadWrite(Machine& pc, const std::string& name);
// Failure 61 (disk full) when the file system that holds the open file has fewer than
// `bytes` bytes free for this program: a write that needs more would fail part way, after
// hours for a huge file. A file system that gives no figure is taken to have room.
void requireFreeSpace(const ByteFile& file, uint64_t bytes);
void requireFreeSpace(const TextFile& file, uint64_t bytes);

// Positioned transfers of `size` bytes at byte `offset`; a read past the end gives zeros.
void readAt(Machine& pc, ByteFile& file, uint64_t offset, void* bytes, size_t size, FailKind kind);
void writeAt(Machine& pc, ByteFile& file, uint64_t offset, const void* bytes, size_t size, FailKind kind);

// The largest file read whole (the tileset). No image that the GIF header can describe
// needs more: 32767 x 32767 pixels written at one 12-bit code each, with the sub-block
// lengths and a clear code every 4096 codes, come to about 1.62 GB. A larger file is no
// tileset, and reading it would only take the memory the map needs.
constexpr uint64_t largestWholeFile_bytes = uint64_t{2} << 30;

// Which file a name leads to, links followed: its device and inode number.
struct FileIdentity {
    bool known = false;  // false for a name that leads to no file
    uint64_t device = 0, inode = 0;
};

// Reads a whole file as bytes, without injected failures; false when it is missing, cannot
// be opened or is a folder. A pipe or a device is failure 75 and is never read (a pipe
// would wait for a writer, /dev/zero never ends); a file over largestWholeFile_bytes, or
// one whose bytes cannot be held in memory, is failure 7 before anything is read. The
// identity, when asked for, is that of the file read.
bool readWholeFile(const std::string& name, std::string& bytes, FileIdentity* identity = nullptr);

// The identity of the file `name` leads to now.
FileIdentity identify(const std::string& name);
// True when a save to `name` would replace the file `other` names, however either is
// spelled: the same file by device and inode, or, while neither exists, the same place
// once their folders and links are resolved.
bool namesSameFile(const std::string& name, const std::string& other);
}  // namespace DosFile
