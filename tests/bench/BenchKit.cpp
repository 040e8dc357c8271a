/*
 * Times a benchmark's work by hand and sets it against a reference, and builds the files and the
 * editor that such work runs on. A caller gets its reference seconds from reference(), directly or
 * through a wrapper such as fileCopyReference(), and passes them to timeAgainst(), which turns its
 * best iteration into a ratio. Measured references and named results stay in function-local
 * statics for the life of the process, so the order in which benchmarks run decides what is
 * already there. Files are made in the current folder under fixed names.
 */
#include "BenchKit.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>

#include "commands/FrameRate.h"
#include "pc/Keyboard.h"
#include "shell/Editor.h"
#include "support/TestEditor.h"
#include "tileset/TileBank.h"

namespace BenchKit {

// Text that is not a number reads as 0 and, like a side of 20, gives 38, the width of the Editor's
// view in tiles.
int mapSide() {
    const char* side = std::getenv("TILEMAP13_BENCH_SIDE");
    return side != nullptr ? std::max(std::atoi(side), 38) : 1024;
}

bool largeRun() { return std::getenv("TILEMAP13_BENCH_LARGE") != nullptr; }

double secondsOf(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The key must name the work completely, sizes included: once it is known, fn is not run and the
// kept time is returned.
double reference(const std::string& key, const std::function<void()>& fn) {
    static std::map<std::string, double> measured;
    const auto found = measured.find(key);
    if (found != measured.end()) return found->second;
    // At least five runs and a quarter of a second, at most a hundred runs.
    double best = 0, total = 0;
    // The count is tested first, so a 100 ms fn stops after five runs, while a 1 ms fn uses all
    // hundred and totals about 0.1 s.
    for (int i = 0; i < 100 && (i < 5 || total < 0.25); ++i) {
        const double seconds = secondsOf(fn);
        best = i == 0 ? seconds : std::min(best, seconds);
        total += seconds;
    }
    return measured[key] = best;
}

// A name is missing until its benchmark has run, which a filter on the command line can prevent,
// so look it up with find().
std::map<std::string, double>& results() {
    static std::map<std::string, double> kept;
    return kept;
}

double timeAgainst(benchmark::State& state, const std::function<void()>& setUp, const std::function<void()>& fn,
                 double referenceSeconds, const std::string& referenceName) {
    std::vector<double> runs;
    for (auto _ : state) {
        if (setUp) setUp();
        const double seconds = secondsOf(fn);
        // Manual timing takes the iteration's length from this call, which keeps setUp out of the
        // reported time.
        state.SetIterationTime(seconds);
        runs.push_back(seconds);
    }
    const double best = runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end());
    // A reference of 0 means that none was measured; the ratio is then reported as 0 instead of
    // dividing by it.
    state.counters["ratio"] = referenceSeconds > 0 ? best / referenceSeconds : 0;
    state.counters["ms"] = best * 1e3;
    state.counters["ref_ms"] = referenceSeconds * 1e3;
    state.SetLabel("vs " + referenceName);
    return best;
}

// Counts the blocks open to unprivileged users, in units of f_frsize. A failed query gives 0, the
// same as a full disk.
uint64_t freeDiskBytes() {
    struct statvfs info {};
    if (::statvfs(".", &info) != 0) return 0;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

namespace {

constexpr size_t transferBytes = 1 << 20;

// A file of `bytes` noisy bytes, made once per size.
std::string sourceFile(uint64_t bytes, const char* prefix) {
    const std::string name = std::string(prefix) + std::to_string(bytes) + ".dat";
    // The size alone decides on reuse; a file of another length is written anew.
    if (std::filesystem::exists(name) && std::filesystem::file_size(name) == bytes) return name;
    FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + name);
    std::vector<uint8_t> block(transferBytes);
    // The fixed seed gives the same block in each run, and that one block is repeated through the
    // file.
    std::mt19937 random(7);
    for (uint8_t& b : block) b = static_cast<uint8_t>(random());
    // The last write is cut to what remains: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
    for (uint64_t done = 0; done < bytes; done += block.size())
        std::fwrite(block.data(), 1, static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done)), out);
    std::fclose(out);
    return name;
}

}  // namespace

void fileCopy(uint64_t bytes) {
    const std::string from = sourceFile(bytes, "copy-from-");
    const std::string to = sourceFile(bytes, "copy-to-");
    const int in = ::open(from.c_str(), O_RDONLY);
    // Opened without O_CREAT or O_TRUNC, so the copy overwrites blocks the file already has.
    // sourceFile() must have made it at full size.
    const int out = ::open(to.c_str(), O_WRONLY);
    std::vector<uint8_t> block(transferBytes);
    for (uint64_t offset = 0; offset < bytes;) {
        const ssize_t n = ::pread(in, block.data(), block.size(), static_cast<off_t>(offset));
        if (n <= 0) break;
        if (::pwrite(out, block.data(), static_cast<size_t>(n), static_cast<off_t>(offset)) != n) break;
        // Advancing by what was read lets a short read go on from where it ended.
        offset += static_cast<uint64_t>(n);
    }
    ::close(in);
    ::close(out);
}

double fileCopyReference(uint64_t bytes) {
    // Both files are made here so that the first timed run does not include writing them.
    sourceFile(bytes, "copy-from-");
    sourceFile(bytes, "copy-to-");
    return reference("filecopy" + std::to_string(bytes), [=] { fileCopy(bytes); });
}

void xxdLike(uint64_t bytes) {
    FILE* out = std::fopen("xxd-like.txt", "wb");
    // An item is six characters, so the text is rounded up to a multiple of 6: 20 bytes asked for
    // gives four items, 24 bytes.
    for (uint64_t written = 0, i = 0; written < bytes; written += 6, ++i)
        std::fprintf(out, "0x%02x, ", static_cast<unsigned>(i & 0xFF));
    std::fclose(out);
}

double xxdLikeReference(uint64_t bytes) {
    return reference("xxd" + std::to_string(bytes), [=] { xxdLike(bytes); });
}

namespace {

// The machine calls this when it waits for input, and it types one character per call. An empty
// queue throws, so a forgotten answer ends the benchmark with a message instead of a wait.
void typeFromQueue(Machine& pc) {
    auto& keys = *static_cast<std::deque<char>*>(pc.host.context);
    if (keys.empty()) throw std::runtime_error("the benchmark did not type the answer the editor waits for");
    // Going through uint8_t first keeps a char above 127 from being sign-extended into the key's
    // upper bits.
    Keyboard::typeKey(pc, static_cast<TypedKey>(static_cast<uint8_t>(keys.front())));
    keys.pop_front();
}

}  // namespace

Editor::Editor(int side, bool workFile, bool fill) {
    Host host;
    // The host keeps the address of this object's queue, so the Editor must stay where it was
    // built.
    host.context = &keys;
    host.waitInput = typeFromQueue;
    resetMachine(pc, host);
    EditorShape shape;
    shape.viewTilesX = 38;
    shape.viewTilesY = 18;
    shape.tileCount = 256;
    // For a work file the editor is built with a 0 x 0 map; the real side is set further down,
    // before the file is opened.
    shape.mapWidth = shape.mapHeight = workFile ? 0 : side;
    buildEditor(*ed, pc, shape);
    installRecoveryMenu(*ed);
    startFrameRateTimer(*ed);
    // Tiles and cells draw from this one generator in turn, so adding or reordering draws changes
    // the map that is measured.
    std::mt19937 random(13);
    for (int t = 0; t < 256; ++t)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                TileBanks::store(ed->tileset.bank, c, r, t, static_cast<int16_t>(random() & 255));
    TileBanks::prepareDrawing(ed->tileset.bank);
    Map& m = ed->map;
    m.mapWidth = m.mapHeight = static_cast<int16_t>(side);
    if (workFile) {
        // A file left by an earlier Editor would otherwise be there when this one opens its own.
        std::filesystem::remove(WorkFile::fileName);
        WorkFile::open(pc, m);
    }
    for (int y = 0; y < (fill ? side : 0); ++y)
        for (int x = 0; x < side; ++x)
            MapStore::putCell(pc, m, x, y,
                              MapCell{static_cast<int16_t>(random() & 3), static_cast<int16_t>(random() & 1),
                                      static_cast<int16_t>(random() & 1), static_cast<int16_t>(random() & 15)});
    MapStore::writeBack(pc, m);
    // Centres the 38 x 18 view by half its size: a side of 1024 scrolls to 493, 503, and a side of
    // 38 to 0, 10.
    ed->view.scrollX = static_cast<int16_t>(std::max(0, side / 2 - 19));
    ed->view.scrollY = static_cast<int16_t>(std::max(0, side / 2 - 9));
}

// The old map is dropped before the file's removal. An Editor with its map in memory runs the same
// removal, which does nothing when no file exists.
Editor::~Editor() {
    ed->map = Map{};
    std::filesystem::remove(WorkFile::fileName);
}

}  // namespace BenchKit
