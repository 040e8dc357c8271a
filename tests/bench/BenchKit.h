// Shared parts of the benchmarks: the map side, a scratch folder, timings taken by hand,
// the references each benchmark is compared with, and an editor built for a benchmark.
//
// Every benchmark times its own iterations (manual time) and reports `ratio`: its fastest
// iteration over the fastest run of its reference, measured in the same run (each reference
// once, at least five times and for a quarter of a second, then kept). The fastest run is
// the one least disturbed by other work on the machine. The reference's name is the
// benchmark's label.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "map/MapStore.h"
#include "pc/Machine.h"
#include "shell/EditorState.h"

namespace BenchKit {

// The side of the square maps: TILEMAP13_BENCH_SIDE, 1024 unless set.
int mapSide();
// TILEMAP13_BENCH_LARGE set: the 16384 x 16384 benchmarks are registered too.
bool largeRun();

// Wall-clock seconds of fn.
double secondsOf(const std::function<void()>& fn);

// The fastest run of fn, measured on the first call for `key` and kept.
double reference(const std::string& key, const std::function<void()>& fn);

// Times fn once per iteration (setUp, untimed, before each) and reports the ratio of the
// fastest to `referenceSeconds`, with the reference's name as the label. Returns the fastest.
double timeAgainst(benchmark::State& state, const std::function<void()>& setUp, const std::function<void()>& fn,
                 double referenceSeconds, const std::string& referenceName);

// Free bytes of the file system that holds the current folder.
uint64_t freeDiskBytes();

// Reading and writing `bytes` bytes of a file once, with 1 MiB transfers: a file made once
// is copied over a second file of the same size (no allocation on the way).
void fileCopy(uint64_t bytes);
double fileCopyReference(uint64_t bytes);
// "0x%02x, " through stdio until `bytes` bytes of text are written.
void xxdLike(uint64_t bytes);
double xxdLikeReference(uint64_t bytes);

// The fastest run of each benchmark that others compare with, by name.
std::map<std::string, double>& results();

// An editor with a 38 x 18 view of 8 x 8 tiles and 256 noisy tiles, its map side x side
// cells in memory or in a fresh work file, every cell random (tile 0..15, flips) unless
// `fill` is false. Keys for the questions of the commands are typed from `keys`.
struct Editor {
    Machine pc;
    std::unique_ptr<EditorState> ed = std::make_unique<EditorState>();
    std::deque<char> keys;
    Editor(int side, bool workFile, bool fill = true);
    ~Editor();
    Map& map() { return ed->map; }
    void type(const std::string& text) { keys.insert(keys.end(), text.begin(), text.end()); }
};

}  // namespace BenchKit
