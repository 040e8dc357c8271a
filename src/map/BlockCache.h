// The work file with a bounded cache of whole blocks of its bytes. A sweep over the map
// then costs a few large transfers instead of one system call per cell: a block is read
// when a cell in it is first needed (with the blocks after it, or before it, when the
// misses run along the file), and written back in runs of neighbouring blocks.
//
// Only the bytes that were written go back to the file, so the file's bytes and its size are
// those that one positioned write per record would leave. The program holds the work file
// locked, so nothing else changes it under the cache.
//
// A transfer that fails throws RuntimeFailure and leaves the cache as it was before the
// call: repeating the call repeats the transfer. Injected failures are not counted here;
// the map store counts them per cell.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pc/DosFile.h"

struct CachedBlock {
    uint64_t index = 0;                 // block number: the block holds bytes index * blockBytes..
    std::unique_ptr<uint8_t[]> bytes;   // blockBytes bytes, or nullptr for a free slot
    bool fetched = false;               // the bytes outside the dirty range are the file's
    uint32_t dirtyBegin = 0, dirtyEnd = 0;  // bytes written since the last write-back; empty when equal
    uint64_t lastUse = 0;
};

struct BlockCache {
    ByteFile file;
    uint64_t fileBytes = 0;             // the file's size: its own at opening, grown by write-backs
    uint32_t blockBytes = 64 * 1024;    // a power of two, at least the 8-byte record
    uint32_t blockShift = 16;           // log2 of blockBytes
    uint32_t blockLimit = 128;          // 8 MiB of blocks at most
    std::vector<CachedBlock> slots;
    std::unordered_map<uint64_t, uint32_t> slotOf;  // block number -> slot
    uint64_t heldBytes = 0;             // bytes of block buffers allocated
    uint32_t dirtyBlocks = 0;
    uint64_t useClock = 0;
    uint64_t lastMiss = UINT64_MAX;     // block number of the last miss: misses in a row read ahead
    uint32_t lastSlot = UINT32_MAX;     // slot of the last access, checked before the table
    // Slots of blocks used lately, by the low bits of the block number: a sweep that reads
    // one row and writes the one above meets them without the table.
    uint32_t recentSlots[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};
    uint64_t transfers = 0;             // system calls made, for the benchmarks
    bool writeBackFailed = false;       // the last write-back failed: a read does not try it again

    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    BlockCache(BlockCache&& other) noexcept;
    // Writes its own blocks back first (ignoring failures), then takes the other's file.
    BlockCache& operator=(BlockCache&& other) noexcept;
    // Writes back what it holds; a failure is ignored: the work file is scratch, its map is
    // gone with the program either way.
    ~BlockCache();
};

namespace BlockCaches {
// Opens the file (DosFile::openReadWrite) and starts with an empty cache.
BlockCache open(Machine& pc, const std::string& name);
// Sets the bound: at most `limit` blocks of `blockBytes` bytes (a power of two, 8 or more).
// Only on an empty cache.
void setBound(BlockCache& cache, uint32_t blockBytes, uint32_t limit);

void readMissed(BlockCache& cache, uint64_t offset, uint8_t record[8]);
void writeMissed(BlockCache& cache, uint64_t offset, const uint8_t record[8]);

// The record at `offset` when the block used last, or a recent one, holds it, which a sweep
// along a row meets nearly every time; false, with nothing done, otherwise. Never a
// transfer.
// The slot of block `index` when it is the last or a recent one, else UINT32_MAX.
inline uint32_t recentSlot(BlockCache& cache, uint64_t index) {
    uint32_t slot = cache.lastSlot;
    if (slot < cache.slots.size() && cache.slots[slot].index == index) return slot;
    slot = cache.recentSlots[index & 3];
    if (slot < cache.slots.size() && cache.slots[slot].index == index) {
        cache.lastSlot = slot;
        return slot;
    }
    return UINT32_MAX;
}

inline bool readHit(BlockCache& cache, uint64_t offset, uint8_t record[8]) {
    const uint32_t slot = recentSlot(cache, offset >> cache.blockShift);
    if (slot == UINT32_MAX) return false;
    CachedBlock& block = cache.slots[slot];
    if (!block.fetched) return false;
    std::memcpy(record, block.bytes.get() + (offset & (cache.blockBytes - 1)), 8);
    block.lastUse = ++cache.useClock;
    return true;
}
// The same for a write into a recent block, where it already holds written records next
// to this one.
inline bool writeHit(BlockCache& cache, uint64_t offset, const uint8_t record[8]) {
    const uint32_t slot = recentSlot(cache, offset >> cache.blockShift);
    if (slot == UINT32_MAX) return false;
    CachedBlock& block = cache.slots[slot];
    const uint32_t pos = static_cast<uint32_t>(offset & (cache.blockBytes - 1));
    if (block.dirtyEnd <= block.dirtyBegin ||
        !(block.fetched || (pos >= block.dirtyBegin && pos <= block.dirtyEnd)))
        return false;
    std::memcpy(block.bytes.get() + pos, record, 8);
    block.dirtyBegin = std::min(block.dirtyBegin, pos);
    block.dirtyEnd = std::max(block.dirtyEnd, pos + 8);
    block.lastUse = ++cache.useClock;
    return true;
}

// The 8 bytes at `offset` (a multiple of 8); past the end of the file they read as zero.
inline void read(BlockCache& cache, uint64_t offset, uint8_t record[8]) {
    if (!readHit(cache, offset, record)) readMissed(cache, offset, record);
}
// Replaces the 8 bytes at `offset` (a multiple of 8) in the cache; they reach the file at
// the next write-back.
inline void write(BlockCache& cache, uint64_t offset, const uint8_t record[8]) {
    if (!writeHit(cache, offset, record)) writeMissed(cache, offset, record);
}
// The `bytes` bytes at `offset` (both multiples of 8), a run of records that may cross
// blocks, copied as `read` would copy them record by record. A failing transfer throws
// with the blocks before it copied; repeating the call repeats the whole run.
void readSpan(BlockCache& cache, uint64_t offset, uint8_t* records, uint64_t bytes);
// Replaces the `bytes` bytes at `offset` in the cache, as `write` would record by record.
// A failing transfer throws with the blocks before it written; writing the same run again
// repeats it.
void writeSpan(BlockCache& cache, uint64_t offset, const uint8_t* records, uint64_t bytes);
// True, with the bytes copied, when the whole run lies in the block used last or a recent
// one that holds the file's bytes; false, with nothing done, otherwise. Never a transfer.
inline bool readSpanHit(BlockCache& cache, uint64_t offset, uint8_t* records, uint64_t bytes) {
    const uint64_t index = offset >> cache.blockShift;
    if (((offset + bytes - 1) >> cache.blockShift) != index) return false;
    const uint32_t slot = recentSlot(cache, index);
    if (slot == UINT32_MAX || !cache.slots[slot].fetched) return false;
    std::memcpy(records, cache.slots[slot].bytes.get() + (offset & (cache.blockBytes - 1)), bytes);
    cache.slots[slot].lastUse = ++cache.useClock;
    return true;
}
// The same for a write into a recent block whose written bytes the run extends or touches,
// or that holds the file's bytes.
inline bool writeSpanHit(BlockCache& cache, uint64_t offset, const uint8_t* records, uint64_t bytes) {
    const uint64_t index = offset >> cache.blockShift;
    if (((offset + bytes - 1) >> cache.blockShift) != index) return false;
    const uint32_t slot = recentSlot(cache, index);
    if (slot == UINT32_MAX) return false;
    CachedBlock& block = cache.slots[slot];
    const uint32_t pos = static_cast<uint32_t>(offset & (cache.blockBytes - 1));
    const uint32_t end = pos + static_cast<uint32_t>(bytes);
    if (block.dirtyEnd <= block.dirtyBegin || !(block.fetched || (end >= block.dirtyBegin && pos <= block.dirtyEnd)))
        return false;
    std::memcpy(block.bytes.get() + pos, records, bytes);
    block.dirtyBegin = std::min(block.dirtyBegin, pos);
    block.dirtyEnd = std::max(block.dirtyEnd, end);
    block.lastUse = ++cache.useClock;
    return true;
}
// Writes every written byte to the file, in runs of neighbouring blocks. Cheap when nothing
// was written.
void writeBack(BlockCache& cache);
inline bool holdsWrites(const BlockCache& cache) { return cache.dirtyBlocks != 0; }
// Makes the first `bytes` bytes of the file zero: zero records written in large writes over
// the part the file already holds, the rest by extending the file, whose new part reads as
// zero. A longer file keeps its bytes past `bytes`. The cache is written back and emptied
// first.
void zeroFill(BlockCache& cache, uint64_t bytes);

// The block buffers the cache holds, counted afresh from its slots (the accounting is
// heldBytes).
uint64_t countHeldBytes(const BlockCache& cache);
}  // namespace BlockCaches
