#include "map/BlockCache.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "pc/Failure.h"

// A block whose bytes were all read from the file is `fetched`. One that was only written
// (a sweep that writes every cell, such as a load or a clear) is not read first: its right
// bytes are the contiguous range written into it, its dirty range, and it is read from the
// file only when a cell outside that range is wanted or written. At a write-back such a
// block is dropped, unless it was written whole.

namespace {

constexpr uint64_t freeSlot = UINT64_MAX;
constexpr uint64_t reservedSlot = UINT64_MAX - 1;  // taken for a block being read in
constexpr uint32_t noSlot = UINT32_MAX;
// Misses in a row read this many blocks in one transfer (1 MiB with 64 KiB blocks); a
// quarter of the cache at most, so that a read-ahead never pushes out the blocks in use.
constexpr uint32_t readAheadBlocks = 16;
constexpr size_t zeroWriteBytes = 1 << 20;

[[noreturn]] void raiseErrno() { Failure::raise(Failure::codeForErrno(errno)); }

// Moves past the `done` bytes a short preadv/pwritev transferred, so the call can go on
// with the rest of the parts.
void skipTransferred(iovec*& parts, int& count, size_t done) {
    while (count > 0 && done > 0) {
        const size_t take = std::min(done, parts->iov_len);
        parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + take;
        parts->iov_len -= take;
        done -= take;
        if (parts->iov_len == 0) {
            ++parts;
            --count;
        }
    }
}

// Reads `size` bytes at `offset` into the iovecs; bytes past the end of the file read as
// zero.
void readVector(BlockCache& cache, uint64_t offset, iovec* parts, int count) {
    while (count > 0) {
        ++cache.transfers;
        const ssize_t n = ::preadv(cache.file.fd, parts, std::min(count, IOV_MAX), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            raiseErrno();
        }
        if (n == 0) {
            for (int i = 0; i < count; ++i) std::memset(parts[i].iov_base, 0, parts[i].iov_len);
            return;
        }
        offset += static_cast<uint64_t>(n);
        skipTransferred(parts, count, static_cast<size_t>(n));
    }
}

void writeVector(BlockCache& cache, uint64_t offset, iovec* parts, int count) {
    while (count > 0) {
        ++cache.transfers;
        const ssize_t n = ::pwritev(cache.file.fd, parts, std::min(count, IOV_MAX), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            raiseErrno();
        }
        offset += static_cast<uint64_t>(n);
        cache.fileBytes = std::max(cache.fileBytes, offset);
        skipTransferred(parts, count, static_cast<size_t>(n));
    }
}

uint64_t blockStart(const BlockCache& cache, uint64_t index) { return index * cache.blockBytes; }

bool isDirty(const CachedBlock& block) { return block.dirtyEnd > block.dirtyBegin; }

void touch(BlockCache& cache, uint32_t slot) {
    cache.slots[slot].lastUse = ++cache.useClock;
    cache.lastSlot = slot;
    cache.recentSlots[cache.slots[slot].index & 3] = slot;
}

uint32_t findSlot(BlockCache& cache, uint64_t index) {
    if (const uint32_t slot = BlockCaches::recentSlot(cache, index); slot != noSlot) return slot;
    const auto found = cache.slotOf.find(index);
    return found == cache.slotOf.end() ? noSlot : found->second;
}

void release(BlockCache& cache, uint32_t slot) {
    CachedBlock& block = cache.slots[slot];
    if (block.index < reservedSlot) cache.slotOf.erase(block.index);
    block.index = freeSlot;
    block.fetched = false;
    block.dirtyBegin = block.dirtyEnd = 0;
    if (cache.lastSlot == slot) cache.lastSlot = noSlot;
}

uint32_t freeSlotOf(const BlockCache& cache) {
    for (uint32_t i = 0; i < cache.slots.size(); ++i)
        if (cache.slots[i].index == freeSlot) return i;
    return noSlot;
}

// The least recently used slot that holds a block.
uint32_t victimOf(const BlockCache& cache) {
    uint32_t victim = noSlot;
    for (uint32_t i = 0; i < cache.slots.size(); ++i)
        if (cache.slots[i].index != reservedSlot &&
            (victim == noSlot || cache.slots[i].lastUse < cache.slots[victim].lastUse))
            victim = i;
    return victim;
}

// True when takeSlot would have to write back first.
bool takingNeedsWriteBack(const BlockCache& cache) {
    if (freeSlotOf(cache) != noSlot || cache.slots.size() < cache.blockLimit) return false;
    const uint32_t victim = victimOf(cache);
    return victim != noSlot && isDirty(cache.slots[victim]);
}

// A slot whose buffer can take a new block: a free one, a new one while the bound allows,
// or the least recently used one. A dirty victim makes everything be written back first,
// so that the write is one of a few large ones.
uint32_t takeSlot(BlockCache& cache) {
    if (const uint32_t free = freeSlotOf(cache); free != noSlot) return free;
    if (cache.slots.size() < cache.blockLimit) {
        cache.slots.reserve(cache.blockLimit);
        cache.slots.emplace_back();
        CachedBlock& block = cache.slots.back();
        block.index = freeSlot;
        block.bytes = std::make_unique_for_overwrite<uint8_t[]>(cache.blockBytes);
        cache.heldBytes += cache.blockBytes;
        return static_cast<uint32_t>(cache.slots.size() - 1);
    }
    const uint32_t victim = victimOf(cache);
    if (isDirty(cache.slots[victim])) BlockCaches::writeBack(cache);
    release(cache, victim);
    return victim;
}

void install(BlockCache& cache, uint32_t slot, uint64_t index, bool fetched) {
    CachedBlock& block = cache.slots[slot];
    block.index = index;
    block.fetched = fetched;
    block.dirtyBegin = block.dirtyEnd = 0;
    block.lastUse = ++cache.useClock;
    cache.slotOf[index] = slot;
}

// Reads the block `index` into the cache, with the blocks along the direction of the
// misses before it. Returns its slot.
uint32_t readIn(BlockCache& cache, uint64_t index) {
    uint64_t first = index, last = index;
    // While write-backs fail, a read takes one slot at most, one that needs none.
    const uint32_t ahead =
        cache.writeBackFailed ? 1 : std::min(readAheadBlocks, std::max<uint32_t>(cache.blockLimit / 4, 1));
    const uint64_t fileBlocks = (cache.fileBytes + cache.blockBytes - 1) / cache.blockBytes;
    if (cache.lastMiss != UINT64_MAX && index == cache.lastMiss + 1) {
        while (last + 1 < fileBlocks && last - first + 1 < ahead && findSlot(cache, last + 1) == noSlot) ++last;
    } else if (cache.lastMiss != UINT64_MAX && index + 1 == cache.lastMiss) {
        while (first > 0 && last - first + 1 < ahead && findSlot(cache, first - 1) == noSlot) --first;
    }
    cache.lastMiss = index > cache.lastMiss || cache.lastMiss == UINT64_MAX ? last : first;

    uint32_t taken[readAheadBlocks];
    iovec parts[readAheadBlocks];
    const int count = static_cast<int>(last - first + 1);
    int reserved = 0;
    try {
        for (; reserved < count; ++reserved) {
            taken[reserved] = takeSlot(cache);
            cache.slots[taken[reserved]].index = reservedSlot;
            parts[reserved] = iovec{cache.slots[taken[reserved]].bytes.get(), cache.blockBytes};
        }
        if (blockStart(cache, first) >= cache.fileBytes) {
            for (int i = 0; i < count; ++i) std::memset(parts[i].iov_base, 0, cache.blockBytes);
        } else {
            readVector(cache, blockStart(cache, first), parts, count);
        }
    } catch (...) {
        for (int i = 0; i < reserved; ++i) cache.slots[taken[i]].index = freeSlot;
        throw;
    }
    for (int i = 0; i < count; ++i) install(cache, taken[i], first + static_cast<uint64_t>(i), true);
    return taken[index - first];
}

// Bytes straight from the file, past its end zero; the cache is not touched.
void readUncached(BlockCache& cache, uint64_t offset, uint8_t* bytes, size_t count = 8) {
    if (offset >= cache.fileBytes) {
        std::memset(bytes, 0, count);
        return;
    }
    iovec part{bytes, count};
    readVector(cache, offset, &part, 1);
}

// Reads the parts of an unfetched block that were not written into it.
void fetch(BlockCache& cache, CachedBlock& block) {
    const uint64_t start = blockStart(cache, block.index);
    iovec before{block.bytes.get(), block.dirtyBegin};
    iovec after{block.bytes.get() + block.dirtyEnd, cache.blockBytes - block.dirtyEnd};
    if (block.dirtyEnd == block.dirtyBegin) {
        before.iov_len = cache.blockBytes;
        after.iov_len = 0;
    }
    if (before.iov_len > 0) readVector(cache, start, &before, 1);
    if (after.iov_len > 0) readVector(cache, start + block.dirtyEnd, &after, 1);
    block.fetched = true;
}

// Writes every written byte to the file, in runs of neighbouring blocks.
void writeDirtyRuns(BlockCache& cache) {
    if (cache.dirtyBlocks == 0) return;
    std::vector<uint32_t> dirty;
    dirty.reserve(cache.dirtyBlocks);
    for (uint32_t i = 0; i < cache.slots.size(); ++i)
        if (cache.slots[i].index < reservedSlot && isDirty(cache.slots[i])) dirty.push_back(i);
    std::sort(dirty.begin(), dirty.end(),
              [&](uint32_t a, uint32_t b) { return cache.slots[a].index < cache.slots[b].index; });

    std::vector<iovec> parts;
    parts.reserve(dirty.size());
    for (size_t first = 0; first < dirty.size();) {
        // A run: each block written to its end and the next one from its start.
        size_t last = first;
        while (last + 1 < dirty.size()) {
            const CachedBlock& a = cache.slots[dirty[last]];
            const CachedBlock& b = cache.slots[dirty[last + 1]];
            if (b.index != a.index + 1 || a.dirtyEnd != cache.blockBytes || b.dirtyBegin != 0) break;
            ++last;
        }
        parts.clear();
        for (size_t i = first; i <= last; ++i) {
            const CachedBlock& block = cache.slots[dirty[i]];
            parts.push_back(iovec{block.bytes.get() + block.dirtyBegin, block.dirtyEnd - block.dirtyBegin});
        }
        const CachedBlock& head = cache.slots[dirty[first]];
        writeVector(cache, blockStart(cache, head.index) + head.dirtyBegin, parts.data(), static_cast<int>(parts.size()));
        // Written: an unfetched block keeps its written bytes, which are now the file's too.
        for (size_t i = first; i <= last; ++i) {
            CachedBlock& block = cache.slots[dirty[i]];
            if (!block.fetched && (block.dirtyBegin != 0 || block.dirtyEnd != cache.blockBytes)) {
                release(cache, dirty[i]);
            } else {
                block.fetched = true;
                block.dirtyBegin = block.dirtyEnd = 0;
            }
            --cache.dirtyBlocks;
        }
        first = last + 1;
    }
}

}  // namespace

BlockCache::BlockCache(BlockCache&& other) noexcept
    : file(std::move(other.file)), fileBytes(other.fileBytes), blockBytes(other.blockBytes),
      blockShift(other.blockShift), blockLimit(other.blockLimit), slots(std::move(other.slots)), slotOf(std::move(other.slotOf)),
      heldBytes(other.heldBytes), dirtyBlocks(other.dirtyBlocks), useClock(other.useClock),
      lastMiss(other.lastMiss), lastSlot(other.lastSlot), transfers(other.transfers),
      writeBackFailed(other.writeBackFailed) {
    std::copy(std::begin(other.recentSlots), std::end(other.recentSlots), recentSlots);
    other.slots.clear();
    other.slotOf.clear();
    other.heldBytes = 0;
    other.dirtyBlocks = 0;
    other.lastSlot = noSlot;
}

BlockCache& BlockCache::operator=(BlockCache&& other) noexcept {
    if (this != &other) {
        try {
            BlockCaches::writeBack(*this);
        } catch (const RuntimeFailure&) {
        }
        file = std::move(other.file);
        fileBytes = other.fileBytes;
        blockBytes = other.blockBytes;
        blockShift = other.blockShift;
        blockLimit = other.blockLimit;
        slots = std::move(other.slots);
        slotOf = std::move(other.slotOf);
        heldBytes = other.heldBytes;
        dirtyBlocks = other.dirtyBlocks;
        useClock = other.useClock;
        lastMiss = other.lastMiss;
        lastSlot = other.lastSlot;
        std::copy(std::begin(other.recentSlots), std::end(other.recentSlots), recentSlots);
        transfers = other.transfers;
        writeBackFailed = other.writeBackFailed;
        other.slots.clear();
        other.slotOf.clear();
        other.heldBytes = 0;
        other.dirtyBlocks = 0;
        other.lastSlot = noSlot;
    }
    return *this;
}

BlockCache::~BlockCache() {
    try {
        BlockCaches::writeBack(*this);
    } catch (const RuntimeFailure&) {
    }
}

namespace BlockCaches {

BlockCache open(Machine& pc, const std::string& name) {
    BlockCache cache;
    cache.file = DosFile::openReadWrite(pc, name);
    struct stat info {};
    if (::fstat(cache.file.fd, &info) != 0) raiseErrno();
    cache.fileBytes = static_cast<uint64_t>(info.st_size);
    return cache;
}

void setBound(BlockCache& cache, uint32_t blockBytes, uint32_t limit) {
    cache.blockShift = 3;
    while (cache.blockShift < 30 && (1u << (cache.blockShift + 1)) <= blockBytes) ++cache.blockShift;
    cache.blockBytes = 1u << cache.blockShift;
    cache.blockLimit = std::max<uint32_t>(limit, 1);
}

// A single record is a span of one record: it never crosses a block, since blocks hold
// whole records.
void readMissed(BlockCache& cache, uint64_t offset, uint8_t record[8]) { readSpan(cache, offset, record, 8); }

void writeMissed(BlockCache& cache, uint64_t offset, const uint8_t record[8]) { writeSpan(cache, offset, record, 8); }

void readSpan(BlockCache& cache, uint64_t offset, uint8_t* records, uint64_t bytes) {
    while (bytes > 0) {
        const uint64_t index = offset >> cache.blockShift;
        const uint32_t pos = static_cast<uint32_t>(offset & (cache.blockBytes - 1));
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(bytes, cache.blockBytes - pos));
        uint32_t slot = findSlot(cache, index);
        if (slot == noSlot) {
            // A block the cache does not hold is the file's own. When no slot can be had for
            // it (the blocks written since the last write-back cannot be written: a full
            // disk), the bytes are read from the file alone, so that the map can still be
            // read, and saved elsewhere, while its writes fail. Once a write-back has failed,
            // reads do not try it again until one works.
            bool uncached = cache.writeBackFailed && takingNeedsWriteBack(cache);
            if (!uncached) {
                try {
                    slot = readIn(cache, index);
                } catch (const RuntimeFailure&) {
                    uncached = true;
                }
            }
            if (uncached) {
                readUncached(cache, offset, records, piece);
                offset += piece;
                records += piece;
                bytes -= piece;
                continue;
            }
        }
        CachedBlock& block = cache.slots[slot];
        if (!block.fetched && (pos < block.dirtyBegin || pos + piece > block.dirtyEnd)) fetch(cache, block);
        std::memcpy(records, block.bytes.get() + pos, piece);
        touch(cache, slot);
        offset += piece;
        records += piece;
        bytes -= piece;
    }
}

void writeSpan(BlockCache& cache, uint64_t offset, const uint8_t* records, uint64_t bytes) {
    while (bytes > 0) {
        const uint64_t index = offset >> cache.blockShift;
        const uint32_t pos = static_cast<uint32_t>(offset & (cache.blockBytes - 1));
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(bytes, cache.blockBytes - pos));
        uint32_t slot = findSlot(cache, index);
        if (slot == noSlot) {
            slot = takeSlot(cache);
            // Past the end of the file the block's bytes are all zero without a read.
            const bool pastEnd = blockStart(cache, index) >= cache.fileBytes;
            if (pastEnd) std::memset(cache.slots[slot].bytes.get(), 0, cache.blockBytes);
            install(cache, slot, index, pastEnd);
            cache.lastMiss = index;
        }
        CachedBlock& block = cache.slots[slot];
        const bool dirty = isDirty(block);
        // An unfetched block keeps one contiguous written range: a run apart from it needs
        // the file's bytes between them first.
        if (!block.fetched && dirty && (pos + piece < block.dirtyBegin || pos > block.dirtyEnd)) fetch(cache, block);
        std::memcpy(block.bytes.get() + pos, records, piece);
        if (!dirty) {
            block.dirtyBegin = pos;
            block.dirtyEnd = pos + piece;
            ++cache.dirtyBlocks;
        } else {
            block.dirtyBegin = std::min(block.dirtyBegin, pos);
            block.dirtyEnd = std::max(block.dirtyEnd, pos + piece);
        }
        touch(cache, slot);
        offset += piece;
        records += piece;
        bytes -= piece;
    }
}

void writeBack(BlockCache& cache) {
    try {
        writeDirtyRuns(cache);
    } catch (const RuntimeFailure&) {
        cache.writeBackFailed = true;
        throw;
    }
    cache.writeBackFailed = false;
}

void zeroFill(BlockCache& cache, uint64_t bytes) {
    writeBack(cache);
    for (uint32_t i = 0; i < cache.slots.size(); ++i) release(cache, i);
    const uint64_t held = std::min(cache.fileBytes, bytes);
    if (held > 0) {
        const std::vector<uint8_t> zeros(static_cast<size_t>(std::min<uint64_t>(held, zeroWriteBytes)), 0);
        for (uint64_t offset = 0; offset < held;) {
            iovec part{const_cast<uint8_t*>(zeros.data()),
                       static_cast<size_t>(std::min<uint64_t>(zeros.size(), held - offset))};
            writeVector(cache, offset, &part, 1);
            offset += zeros.size();
        }
    }
    if (bytes > cache.fileBytes) {
        ++cache.transfers;
        while (::ftruncate(cache.file.fd, static_cast<off_t>(bytes)) != 0)
            if (errno != EINTR) raiseErrno();
        cache.fileBytes = bytes;
    }
}

uint64_t countHeldBytes(const BlockCache& cache) {
    uint64_t bytes = 0;
    for (const CachedBlock& block : cache.slots)
        if (block.bytes) bytes += cache.blockBytes;
    return bytes;
}

}  // namespace BlockCaches
