// One whole frame of the largest view (38 x 18 tiles of 8 x 8 and a strip of 38), in memory
// and in the work file, against the least a frame must do: copy the same 722 tiles into the
// two buffers and both buffers to the screen (BM_FrameCopyLimit).
#include <cstring>

#include "BenchKit.h"
#include "display/PixelBuffer.h"
#include "shell/Editor.h"
#include "tileset/TileBank.h"

namespace {

using namespace BenchKit;

// The 722 tiles as the view and the strip show them, then both buffers onto the screen.
void copyLimit(Editor& editor) {
    EditorState& ed = *editor.ed;
    const TileBank& bank = ed.tileset.bank;
    PixelBuffer& view = ed.view.viewBuffer;
    PixelBuffer& strip = ed.view.stripBuffer;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 38; ++x) {
            const uint8_t* tile = TileBanks::drawnTile(bank, (x + y) & 255, x & 1, y & 1);
            for (int r = 0; r < 8; ++r) std::memcpy(view.pixels() + (8 * y + r) * 304 + 8 * x, tile + 8 * r, 8);
        }
    for (int x = 0; x < 38; ++x) {
        const uint8_t* tile = TileBanks::drawnTile(bank, x, 0, 0);
        for (int r = 0; r < 8; ++r) std::memcpy(strip.pixels() + r * 304 + 8 * x, tile + 8 * r, 8);
    }
    blitBuffer(editor.pc, 10, 20, view);
    blitBuffer(editor.pc, 10, 168, strip);
    benchmark::ClobberMemory();
}

// Frames are timed in runs of 100, as one alone is shorter than the clock's resolution is
// worth.
constexpr int framesPerRun = 100;

double copyLimitReference() {
    static Editor editor(64, false);
    return reference("copylimit", [] {
        for (int i = 0; i < framesPerRun; ++i) copyLimit(editor);
    });
}

void frameCopyLimitBench(benchmark::State& state) {
    Editor editor(64, false);
    timeAgainst(
        state, nullptr,
        [&] {
            for (int i = 0; i < framesPerRun; ++i) copyLimit(editor);
        },
        copyLimitReference(), "BM_FrameCopyLimit");
    state.counters["us_per_frame"] = copyLimitReference() / framesPerRun * 1e6;
}

void frameBench(benchmark::State& state, bool workFile) {
    Editor editor(mapSide(), workFile);
    runFrame(*editor.ed);  // the first frame draws every slot
    auto frames = [&] {
        for (int i = 0; i < framesPerRun; ++i) runFrame(*editor.ed);
    };
    double seconds = 0;
    if (!workFile) {
        seconds = results()["frame/memory"] = timeAgainst(state, nullptr, frames, copyLimitReference(), "BM_FrameCopyLimit");
    } else {
        const auto memory = results().find("frame/memory");
        seconds = timeAgainst(state, nullptr, frames, memory != results().end() ? memory->second : 0, "BM_Frame/memory");
    }
    state.counters["us_per_frame"] = seconds / framesPerRun * 1e6;
}

void registerAll() {
    benchmark::RegisterBenchmark("BM_FrameCopyLimit", frameCopyLimitBench)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Frame/memory", [](benchmark::State& s) { frameBench(s, false); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Frame/workfile", [](benchmark::State& s) { frameBench(s, true); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

const bool registered = (registerAll(), true);

}  // namespace
