// Whole-map work against copying the work file's bytes once (BM_FileCopy): start-up from a
// map file, a new map, the export and the import in mode 0 and 1, replace, shift and clear,
// each in memory and in the work file. The export is also set against writing the same
// amount of "0x%02x, " text through stdio (BM_XxdLike), the import against the export.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchKit.h"
#include "commands/Commands.h"
#include "files/CArray.h"
#include "files/MapFile.h"
#include "map/MapStore.h"
#include "pc/DosFile.h"
#include "shell/Editor.h"

namespace {

using namespace BenchKit;

uint64_t workFileBytes(int side) { return 8ull * static_cast<uint64_t>(side) * static_cast<uint64_t>(side); }
const char* storageName(bool workFile) { return workFile ? "workfile" : "memory"; }

std::string copyName(uint64_t bytes) {
    return "BM_FileCopy/" + (bytes >= 1 << 20 ? std::to_string(bytes >> 20) + "MiB" : std::to_string(bytes >> 10) + "KiB");
}

// The bytes of the export of a side x side map in mode 0 (made once).
uint64_t exportBytes(int side) {
    static std::map<int, uint64_t> sizes;
    if (!sizes.count(side)) {
        Editor editor(side, false);
        writeCArray(editor.pc, editor.map(), "size.c", 0, 0, 0);
        sizes[side] = std::filesystem::file_size("size.c");
        std::filesystem::remove("size.c");
    }
    return sizes[side];
}

void fileCopyBench(benchmark::State& state, int side) {
    const uint64_t bytes = workFileBytes(side);
    timeAgainst(state, nullptr, [&] { fileCopy(bytes); }, fileCopyReference(bytes), copyName(bytes));
}

void xxdLikeBench(benchmark::State& state, int side) {
    const uint64_t bytes = exportBytes(side);
    const double seconds = timeAgainst(state, nullptr, [&] { xxdLike(bytes); }, fileCopyReference(workFileBytes(side)),
                                       copyName(workFileBytes(side)));
    results()["xxd"] = seconds;
}

void exportBench(benchmark::State& state, int side, int mode, bool workFile) {
    Editor editor(side, workFile);
    const int sections = side / 32;
    const double seconds = timeAgainst(
        state, nullptr, [&] { writeCArray(editor.pc, editor.map(), "out.c", mode, sections, sections); },
        fileCopyReference(workFileBytes(side)), copyName(workFileBytes(side)));
    results()[std::string("export/") + std::to_string(mode) + storageName(workFile)] = seconds;
    state.counters["x_xxd"] = seconds / xxdLikeReference(exportBytes(side));
}

// L as a whole: the checking reading and the storing reading. In memory the map is made for
// the size (as the converter does); in the work file the load's own store is used.
void importBench(benchmark::State& state, int side, bool workFile) {
    Editor editor(side, workFile);
    writeCArray(editor.pc, editor.map(), "in.c", 0, 0, 0);
    const double seconds = timeAgainst(
        state, nullptr,
        [&] {
            ArrayLayout layout;
            layout.mode = 0;
            checkCArray(editor.pc, "in.c", layout);
            if (workFile) {
                readCArray(editor.pc, editor.map(), "in.c", layout);
            } else {
                readCArrayCells(editor.pc, editor.map(), "in.c", layout);
            }
            MapStore::writeBack(editor.pc, editor.map());
        },
        fileCopyReference(workFileBytes(side)), copyName(workFileBytes(side)));
    const auto exported = results().find(std::string("export/0") + storageName(workFile));
    if (exported != results().end()) state.counters["x_export"] = seconds / exported->second;
}

// Start-up from a native map file: the header, the store, the cells.
void startUpBench(benchmark::State& state, int side, bool workFile) {
    {
        std::ofstream out("start.dat", std::ios::binary);
        out << "8\r\n8\r\n256\r\n" << side << "\r\n" << side << "\r\n\"\"\r\n";
        for (int y = 0; y < side; ++y) {
            std::string line;
            for (int x = 0; x < side; ++x) line += std::to_string((x * 7 + y * 3) % 256) + (x + 1 < side ? "," : "");
            out << line << "\r\n";
        }
    }
    Editor editor(38, false, false);
    timeAgainst(
        state, [&] { editor.map() = Map{}; },
        [&] {
            Map& map = editor.map();
            TextFile file;
            readMapHeader(editor.pc, map, editor.ed->tileset, "start.dat", file);
            if (workFile) WorkFile::open(editor.pc, map);
            else MapStore::allocate(map, map.mapWidth, map.mapHeight);
            readMapCells(editor.pc, map, file);
            MapStore::writeBack(editor.pc, map);
            DosFile::finish(editor.pc, file);
        },
        fileCopyReference(workFileBytes(side)), copyName(workFileBytes(side)));
    std::filesystem::remove("start.dat");
}

// R, E and U through their commands, the answers typed, and the write-back the frame makes
// after a command. Replace finds its tile in a sixteenth of the cells and writes the same
// cell back, so every run does the same work.
enum class Command { shift, replace, clear };

void commandBench(benchmark::State& state, int side, Command command, bool workFile) {
    Editor editor(side, workFile);
    editor.ed->controls.leftBrush.tile = 5;
    editor.ed->controls.rightBrush.tile = 5;
    timeAgainst(
        state, nullptr,
        [&] {
            switch (command) {
            case Command::shift: editor.type("1\r"); shiftMap(*editor.ed); break;
            case Command::replace: editor.type("y\r"); replaceTile(*editor.ed); break;
            case Command::clear: editor.type("y\r"); clearMap(*editor.ed); break;
            }
            MapStore::writeBack(editor.pc, editor.map());
        },
        fileCopyReference(workFileBytes(side)), copyName(workFileBytes(side)));
}

// A new map in the work file up to its first frame, the file removed before each run.
void newMapBench(benchmark::State& state, int side) {
    const uint64_t needed = side >= 16384 ? 9ull << 30 : 5 * workFileBytes(side);
    if (freeDiskBytes() < needed) {
        state.SkipWithError(("needs " + std::to_string(needed >> 20) + " MiB free on this disk, has " +
                             std::to_string(freeDiskBytes() >> 20) + " MiB")
                                .c_str());
        for (auto _ : state) {
        }
        return;
    }
    Editor editor(38, false, false);
    timeAgainst(
        state,
        [&] {
            editor.map() = Map{};
            std::filesystem::remove(WorkFile::fileName);
        },
        [&] {
            Map& map = editor.map();
            map.mapWidth = map.mapHeight = static_cast<int16_t>(side);
            WorkFile::open(editor.pc, map);
            MapStore::fillBlank(editor.pc, map);
            MapStore::writeBack(editor.pc, map);
            runFrame(*editor.ed);
        },
        fileCopyReference(workFileBytes(side)), copyName(workFileBytes(side)));
    if (side < 16384) return;

    // The large map is saved in mode 0 and loaded back once each, against the same copy.
    const double copy = fileCopyReference(workFileBytes(side));
    const double save = secondsOf([&] { writeCArray(editor.pc, editor.map(), "big.c", 0, 0, 0); });
    const double load = secondsOf([&] {
        ArrayLayout layout;
        checkCArray(editor.pc, "big.c", layout);
        readCArray(editor.pc, editor.map(), "big.c", layout);
        MapStore::writeBack(editor.pc, editor.map());
    });
    state.counters["save_ratio"] = save / copy;
    state.counters["load_ratio"] = load / copy;
    state.counters["load_x_save"] = load / save;
    std::filesystem::remove("big.c");
}

const int side = mapSide();

void registerAll() {
    auto add = [](const std::string& name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    add("BM_FileCopy", [](benchmark::State& s) { fileCopyBench(s, side); });
    add("BM_XxdLike", [](benchmark::State& s) { xxdLikeBench(s, side); });
    for (bool work : {false, true}) {
        const std::string where = storageName(work);
        add("BM_StartUp/" + where, [work](benchmark::State& s) { startUpBench(s, side, work); });
        for (int mode : {0, 1})
            add("BM_Export/mode" + std::to_string(mode) + "/" + where,
                [mode, work](benchmark::State& s) { exportBench(s, side, mode, work); });
        add("BM_Import/mode0/" + where, [work](benchmark::State& s) { importBench(s, side, work); });
        add("BM_Shift/" + where, [work](benchmark::State& s) { commandBench(s, side, Command::shift, work); });
        add("BM_Replace/" + where, [work](benchmark::State& s) { commandBench(s, side, Command::replace, work); });
        add("BM_Clear/" + where, [work](benchmark::State& s) { commandBench(s, side, Command::clear, work); });
    }
    const int newSide = side >= 1024 ? 4096 : side * 4;  // small in the brief check
    add("BM_NewMap/workfile/" + std::to_string(newSide), [newSide](benchmark::State& s) { newMapBench(s, newSide); });
    if (largeRun())
        benchmark::RegisterBenchmark("BM_NewMap/workfile/16384", [](benchmark::State& s) { newMapBench(s, 16384); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

const bool registered = (registerAll(), true);

}  // namespace
