#include "map/MapStore.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "pc/Retry.h"

namespace {

// A work-file record: the four fields as 16-bit little-endian two's-complement values. On
// a little-endian machine that is the cell's own memory, copied as it is.
static_assert(sizeof(MapCell) == 8);

void encodeRecord(const MapCell& cell, uint8_t record[8]) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(record, &cell, 8);
        return;
    }
    const int16_t fields[4] = {cell.palette, cell.flipV, cell.flipH, cell.tile};
    for (int i = 0; i < 4; ++i) {
        const uint16_t v = static_cast<uint16_t>(fields[i]);
        record[2 * i] = static_cast<uint8_t>(v & 0xFF);
        record[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

MapCell decodeRecord(const uint8_t record[8]) {
    if constexpr (std::endian::native == std::endian::little) {
        MapCell cell;
        std::memcpy(&cell, record, 8);
        return cell;
    }
    auto field = [&](int i) { return static_cast<int16_t>(record[2 * i] | record[2 * i + 1] << 8); };
    return MapCell{field(0), field(1), field(2), field(3)};
}

// Row transfers work on the cells' own memory, which on a little-endian machine is their
// records; elsewhere the fields are turned in place.
uint8_t* recordsOf(MapCell* cells) { return reinterpret_cast<uint8_t*>(cells); }

void decodeRecords(MapCell* cells, int count) {
    if constexpr (std::endian::native != std::endian::little)
        for (int i = 0; i < count; ++i) cells[i] = decodeRecord(recordsOf(cells + i));
}

// The records of a run of cells, for a write: the cells' own memory where it is the
// records, else a copy encoded field by field.
struct EncodedRecords {
    std::unique_ptr<uint8_t[]> copy;
    const uint8_t* bytes = nullptr;
    EncodedRecords(const MapCell* cells, int count) {
        if constexpr (std::endian::native == std::endian::little) {
            bytes = reinterpret_cast<const uint8_t*>(cells);
        } else {
            copy = std::make_unique<uint8_t[]>(8 * static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) encodeRecord(cells[i], copy.get() + 8 * i);
            bytes = copy.get();
        }
    }
};

// The transfers of `kind` that pass before an injected one fails; INT_MAX when none is
// injected.
int failureAhead(const Machine& pc, FailKind kind) {
    const InjectedFailure& injected = pc.injected[static_cast<int>(kind)];
    return injected.remaining > 0 ? std::max(injected.passing, 0) : INT_MAX;
}

// A checkpoint, then whether `count` transfers of `kind` may go as one run; if so they are
// counted as passed.
bool rowPasses(Machine& pc, FailKind kind, int count) {
    checkpoint(pc);
    if (failureAhead(pc, kind) < count) return false;
    InjectedFailure& injected = pc.injected[static_cast<int>(kind)];
    if (injected.remaining > 0) injected.passing -= count;
    return true;
}

// The cells of a run beyond its one checkpoint: told to a host that counts cells, or, for
// a host that polls without counting, a checkpoint each, as cell by cell.
void passCells(Machine& pc, int count) {
    if (count <= 1) return;
    if (pc.host.cellsPassed != nullptr) {
        pc.host.cellsPassed(pc, static_cast<uint64_t>(count - 1));
    } else if (pc.host.poll != nullptr) {
        for (int i = 1; i < count; ++i) checkpoint(pc);
    }
}

uint64_t memoryIndex(const Map& map, int x, int y) {
    return static_cast<uint64_t>(y) * static_cast<uint64_t>(map.mapWidth) + static_cast<uint64_t>(x);
}

}  // namespace

namespace MapStore {

MapCell getCell(Machine& pc, Map& map, int x, int y) {
    checkpoint(pc);
    if (!map.fileMode) return map.cells[memoryIndex(map, x, y)];
    uint8_t record[8];
    const uint64_t offset = WorkFile::cellOffset(map, x, y);
    // A record of the block used last, with no failure injected, is taken without a
    // transfer that could fail: it needs no step of its own.
    if (pc.injected[static_cast<int>(FailKind::workRead)].remaining > 0 ||
        !BlockCaches::readHit(map.workFile, offset, record)) {
        Retry::run(pc, [&] {
            const DosFile::Concerning concern(pc, map.workFile.file.name);
            DosFile::checkInjected(pc, FailKind::workRead);
            BlockCaches::read(map.workFile, offset, record);
        });
    }
    return decodeRecord(record);
}

MapCell peekCell(Map& map, int x, int y) {
    if (!map.fileMode) return map.cells[memoryIndex(map, x, y)];
    uint8_t record[8];
    BlockCaches::read(map.workFile, WorkFile::cellOffset(map, x, y), record);
    return decodeRecord(record);
}

void putCell(Machine& pc, Map& map, int x, int y, const MapCell& cell) {
    checkpoint(pc);
    if (!map.fileMode) {
        map.cells[memoryIndex(map, x, y)] = cell;
        return;
    }
    uint8_t record[8];
    encodeRecord(cell, record);
    const uint64_t offset = WorkFile::cellOffset(map, x, y);
    if (pc.injected[static_cast<int>(FailKind::workWrite)].remaining > 0 ||
        !BlockCaches::writeHit(map.workFile, offset, record)) {
        Retry::run(pc, [&] {
            const DosFile::Concerning concern(pc, map.workFile.file.name);
            DosFile::checkInjected(pc, FailKind::workWrite);
            BlockCaches::write(map.workFile, offset, record);
        });
    }
}

void getRow(Machine& pc, Map& map, int x, int y, int count, MapCell* cells) {
    if (count <= 0) return;
    if (!map.fileMode) {
        checkpoint(pc);
        passCells(pc, count);
        std::memcpy(cells, &map.cells[memoryIndex(map, x, y)], sizeof(MapCell) * static_cast<size_t>(count));
        return;
    }
    if (!rowPasses(pc, FailKind::workRead, count)) {
        for (int i = 0; i < count; ++i) cells[i] = getCell(pc, map, x + i, y);
        return;
    }
    passCells(pc, count);
    uint8_t* records = recordsOf(cells);
    const uint64_t offset = WorkFile::cellOffset(map, x, y);
    const uint64_t bytes = 8 * static_cast<uint64_t>(count);
    if (!BlockCaches::readSpanHit(map.workFile, offset, records, bytes)) {
        Retry::run(pc, [&] {
            const DosFile::Concerning concern(pc, map.workFile.file.name);
            BlockCaches::readSpan(map.workFile, offset, records, bytes);
        });
    }
    decodeRecords(cells, count);
}

void putRow(Machine& pc, Map& map, int x, int y, int count, const MapCell* cells) {
    if (count <= 0) return;
    if (!map.fileMode) {
        checkpoint(pc);
        passCells(pc, count);
        std::memcpy(&map.cells[memoryIndex(map, x, y)], cells, sizeof(MapCell) * static_cast<size_t>(count));
        return;
    }
    if (!rowPasses(pc, FailKind::workWrite, count)) {
        for (int i = 0; i < count; ++i) putCell(pc, map, x + i, y, cells[i]);
        return;
    }
    passCells(pc, count);
    const EncodedRecords encoded(cells, count);
    const uint64_t offset = WorkFile::cellOffset(map, x, y);
    const uint64_t bytes = 8 * static_cast<uint64_t>(count);
    if (!BlockCaches::writeSpanHit(map.workFile, offset, encoded.bytes, bytes)) {
        Retry::run(pc, [&] {
            const DosFile::Concerning concern(pc, map.workFile.file.name);
            BlockCaches::writeSpan(map.workFile, offset, encoded.bytes, bytes);
        });
    }
}

void peekRow(Map& map, int x, int y, int count, MapCell* cells) {
    if (count <= 0) return;
    if (!map.fileMode) {
        std::memcpy(cells, &map.cells[memoryIndex(map, x, y)], sizeof(MapCell) * static_cast<size_t>(count));
        return;
    }
    const uint64_t offset = WorkFile::cellOffset(map, x, y);
    const uint64_t bytes = 8 * static_cast<uint64_t>(count);
    uint8_t* records = recordsOf(cells);
    if (!BlockCaches::readSpanHit(map.workFile, offset, records, bytes))
        BlockCaches::readSpan(map.workFile, offset, records, bytes);
    decodeRecords(cells, count);
}

bool rowsPass(Machine& pc, const Map& map, int reads, int writes) {
    checkpoint(pc);
    return !map.fileMode || (failureAhead(pc, FailKind::workRead) >= reads && failureAhead(pc, FailKind::workWrite) >= writes);
}

bool rowsPassReading(Machine& pc, const Map& map, int writes) {
    checkpoint(pc);
    return map.fileMode && pc.injected[static_cast<int>(FailKind::read)].remaining <= 0 &&
           failureAhead(pc, FailKind::workWrite) >= writes;
}

void writeBack(Machine& pc, Map& map) {
    if (!map.fileMode || !BlockCaches::holdsWrites(map.workFile)) return;
    Retry::run(pc, [&] {
        const DosFile::Concerning concern(pc, map.workFile.file.name);
        BlockCaches::writeBack(map.workFile);
    });
}

void allocate(Map& map, int width, int height) {
    if (width < 0 || height < 0) Failure::raise(9);
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    map.cells.reset();
    map.cellCount = 0;
    // calloc gives zero cells without touching every page of a large map.
    void* memory = std::calloc(count == 0 ? 1 : count, sizeof(MapCell));
    if (memory == nullptr) Failure::raise(7);
    map.cells.reset(static_cast<MapCell*>(memory));
    map.cellCount = count;
}

void fillBlank(Machine& pc, Map& map) {
    if (!map.fileMode) return;  // the in-memory array is zero from its creation
    // Every cell is made zero at once. The injected write failures still count the cells:
    // the first cell that is not to pass fails, in its row, with the cells before it zero.
    const uint64_t width = static_cast<uint64_t>(std::max<int>(map.mapWidth, 0));
    const uint64_t cells = width * static_cast<uint64_t>(std::max<int>(map.mapHeight, 0));
    InjectedFailure& injected = pc.injected[static_cast<int>(FailKind::workWrite)];
    uint64_t failingCell = 0;  // 1-based; 0 for none
    if (cells > 0 && injected.remaining > 0) {
        if (static_cast<uint64_t>(std::max(injected.passing, 0)) >= cells) {
            injected.passing -= static_cast<int>(cells);
        } else {
            failingCell = static_cast<uint64_t>(std::max(injected.passing, 0)) + 1;
            injected.passing = 0;
        }
    }
    auto zero = [&](uint64_t count) {
        Retry::run(pc, [&] {
            const DosFile::Concerning concern(pc, map.workFile.file.name);
            BlockCaches::zeroFill(map.workFile, 8 * count);
        });
    };
    zero(failingCell != 0 ? failingCell - 1 : cells);
    for (int y = 0; y < map.mapHeight; ++y) {
        checkpoint(pc);
        if (failingCell != 0 && (static_cast<uint64_t>(y) + 1) * width >= failingCell) {
            Retry::run(pc, [&] {
                const DosFile::Concerning concern(pc, map.workFile.file.name);
                DosFile::checkInjected(pc, FailKind::workWrite);
            });
            failingCell = 0;
            zero(cells);
        }
        // A width of 0 writes no cells; the percentage is still shown row by row.
        const int64_t percent = roundHalfEven(100.0 * y / map.mapHeight);
        Console::setCursor(pc, 25, 20);
        Console::print(pc, Console::numberText(percent) + "%");
    }
}

}  // namespace MapStore

namespace WorkFile {

void open(Machine& pc, Map& map) {
    map.workFile = BlockCaches::open(pc, fileName);
    map.fileMode = true;
}

uint64_t cellOffset(const Map& map, int x, int y) {
    // 64 bits: with 32 a map over 268,435,455 cells would overlap its own records.
    return 8u * (static_cast<uint64_t>(y) * static_cast<uint64_t>(map.mapWidth) + static_cast<uint64_t>(x));
}

void requireSpace(const Map& map) { requireSpace(map, map.mapWidth, map.mapHeight); }

void requireSpace(const Map& map, int width, int height) {
    const uint64_t records = 8u * static_cast<uint64_t>(std::max<int>(width, 0)) *
                             static_cast<uint64_t>(std::max<int>(height, 0));
    if (records > map.workFile.fileBytes) DosFile::requireFreeSpace(map.workFile.file, records - map.workFile.fileBytes);
}

Aside::~Aside() {
    if (!name.empty()) ::unlink(name.c_str());
    if (temporaries != nullptr) DosFile::releaseTemporary(*temporaries, temporarySlot);
}

void openAside(Machine& pc, Map& fresh, Aside& aside) {
    // A hidden name of its own beside the work file, so that the rename stays in one folder.
    std::string name = std::string(".") + fileName + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) Failure::raise(Failure::codeForErrno(errno));
    // It takes the work file's place, permissions included.
    struct stat current {};
    if (::stat(fileName, &current) == 0) ::fchmod(fd, current.st_mode & 07777);
    ::close(fd);
    aside.name = name;
    aside.temporaries = &pc.temporaries;
    aside.temporarySlot = DosFile::holdTemporary(pc.temporaries, name);
    fresh.workFile = BlockCaches::open(pc, aside.name);
    fresh.fileMode = true;
}

void commitAside(Machine& pc, Map& fresh, Aside& aside) {
    MapStore::writeBack(pc, fresh);
    if (::rename(aside.name.c_str(), fileName) != 0) Failure::raise(Failure::codeForErrno(errno));
    // From here on the file is the work file: its failures name filarray.dat, not a name
    // that no longer exists.
    fresh.workFile.file.name = fileName;
    aside.name.clear();
    DosFile::releaseTemporary(pc.temporaries, aside.temporarySlot);
    aside.temporaries = nullptr;
}

}  // namespace WorkFile
