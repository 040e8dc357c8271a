// One whole frame of the largest view (38 x 18 tiles of 8 x 8 and a strip of 38) against
// a plain copy of the same pixels to the screen: the frame's cost over the copy is what the
// drawing adds (cell reads, flips, the cursor, the previews, input sampling).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include "display/PixelBuffer.h"
#include "map/MapStore.h"
#include "pc/Machine.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "support/TestEditor.h"
#include "tileset/TileBank.h"

namespace {

struct Bench {
    Machine pc;
    std::unique_ptr<EditorState> ed = std::make_unique<EditorState>();

    Bench() {
        resetMachine(pc, Host{});
        EditorState& e = *ed;
        EditorShape shape;
        shape.viewTilesX = 38;
        shape.viewTilesY = 18;
        shape.tileCount = 256;
        shape.mapWidth = shape.mapHeight = 64;
        buildEditor(e, pc, shape);
        installRecoveryMenu(e);
        std::mt19937 random(13);
        for (int t = 0; t < 256; ++t)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) TileBanks::store(e.tileset.bank, c, r, t, static_cast<int16_t>(random() & 255));
        TileBanks::prepareDrawing(e.tileset.bank);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                MapStore::putCell(pc, e.map, x, y,
                                  MapCell{0, static_cast<int16_t>(random() & 1), static_cast<int16_t>(random() & 1),
                                          static_cast<int16_t>(random() & 15)});
    }
};

void wholeFrame(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        runFrame(*bench.ed);
        benchmark::DoNotOptimize(bench.pc.screen[20 * 320 + 10]);
    }
    state.SetItemsProcessed(state.iterations());
}

void plainCopy(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        std::memcpy(bench.pc.screen + 20 * 320, bench.ed->view.viewBuffer.pixels(), 304 * 144);
        std::memcpy(bench.pc.screen + 168 * 320, bench.ed->view.stripBuffer.pixels(), 304 * 8);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(wholeFrame);
BENCHMARK(plainCopy);
BENCHMARK_MAIN();
