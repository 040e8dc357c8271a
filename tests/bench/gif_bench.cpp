// The GIF87a decoder against giflib's on the same 320 x 200 picture of 256-colour noise
// (the hardest case for LZW: the table fills and clears all the time), plain and
// interlaced; and the whole tileset load (decode, palette, slicing, the flipped variants)
// against giflib's decode of the same file.
#include <gif_lib.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "BenchKit.h"
#include "display/View.h"
#include "tileset/Gif.h"
#include "tileset/TileBank.h"

namespace {

using namespace BenchKit;

// giflib's output callback: UserData is the string given to EGifOpen. Returning the full length
// reports success, as giflib takes a smaller count for a write error.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return length;
}

// The noisy picture, written by giflib's encoder as GIF87a.
std::string noiseGif(bool interlaced) {
    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (gif == nullptr) throw std::runtime_error("giflib cannot start a file");
    // False selects GIF87a, true would select GIF89a.
    EGifSetGifVersion(gif, false);
    // The 256 entries all differ, as red is the index itself. Blue wraps at 256: index 40 gives
    // 280, stored as 24.
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                                  static_cast<GifByteType>(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifPutScreenDesc(gif, 320, 200, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, 320, 200, interlaced, nullptr);
    // The seed is fixed, so the plain and the interlaced file carry the same pixel sequence and
    // differ in how it is laid out.
    std::mt19937 random(87);
    GifPixelType line[320];
    for (int y = 0; y < 200; ++y) {
        for (GifPixelType& p : line) p = static_cast<GifPixelType>(random());
        // giflib stores lines in the order they are given, even when the image is marked
        // interlaced. For noise that order does not matter; a real picture would have to be passed
        // in interlace order.
        EGifPutLine(gif, line, 320);
    }
    // Closing writes the trailer, so bytes is a complete file only from here on.
    EGifCloseFile(gif, &error);
    // The screen descriptor took a copy of the colour map, so this one is still ours to free.
    GifFreeMapObject(map);
    return bytes;
}

// A read position in a string it does not own; the string must outlive the decoder that reads from
// it.
struct MemoryInput {
    const std::string* bytes = nullptr;
    size_t at = 0;
};

int readMemory(GifFileType* gif, GifByteType* out, int length) {
    auto& input = *static_cast<MemoryInput*>(gif->UserData);
    // The position never passes the end, so the subtraction cannot wrap. With 10 bytes left and
    // 256 asked for, 10 are copied and returned; at the end it returns 0.
    const size_t n = std::min(static_cast<size_t>(length), input.bytes->size() - input.at);
    std::memcpy(out, input.bytes->data() + input.at, n);
    input.at += n;
    return static_cast<int>(n);
}

void giflibDecode(const std::string& bytes) {
    // A new position for each decode, so that the same bytes are read again from the start.
    MemoryInput input{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, readMemory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("giflib cannot read the picture");
    // Marks a decoded pixel as used, so that the compiler cannot treat the result as unneeded.
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
    DGifCloseFile(gif, &error);
}

// giflib's decode is timed in runs of 10 pictures.
constexpr int picturesPerRun = 10;

// The first call builds both pictures, whichever is asked for, outside the timing. The two layouts
// have keys of their own, so each is measured against its own kind.
double giflibReference(bool interlaced) {
    static const std::string plain = noiseGif(false), laced = noiseGif(true);
    const std::string& bytes = interlaced ? laced : plain;
    return reference(interlaced ? "giflib-interlaced" : "giflib-plain", [&] {
        for (int i = 0; i < picturesPerRun; ++i) giflibDecode(bytes);
    });
}

// Used both to register giflib's benchmark and as the label of those compared with it, so the two
// agree.
std::string giflibName(bool interlaced) {
    return std::string("BM_GifDecode/giflib/") + (interlaced ? "interlaced" : "plain");
}

// The reference is an argument of timeAgainst() and is therefore measured before the first
// iteration starts.
void giflibBench(benchmark::State& state, bool interlaced) {
    const std::string bytes = noiseGif(interlaced);
    timeAgainst(
        state, nullptr,
        [&] {
            for (int i = 0; i < picturesPerRun; ++i) giflibDecode(bytes);
        },
        giflibReference(interlaced), giflibName(interlaced));
}

void oursBench(benchmark::State& state, bool interlaced) {
    const std::string bytes = noiseGif(interlaced);
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    timeAgainst(
        state, nullptr,
        [&] {
            for (int i = 0; i < picturesPerRun; ++i) {
                // A refusal returns without a decoded picture and would pass for a very fast run,
                // so it ends the benchmark instead.
                if (decodeGif(*pc, bytes).refusal != GifRefusal::none) throw std::runtime_error("refused");
            }
        },
        giflibReference(interlaced), giflibName(interlaced));
}

// What start-up does with a tileset: the file loaded, the bank made and sliced (with the
// four drawn variants of every tile).
void tilesetLoadBench(benchmark::State& state, bool interlaced) {
    {
        const std::string bytes = noiseGif(interlaced);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the first load.
        std::ofstream("noise.gif", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    Tileset tileset;
    timeAgainst(
        state, nullptr,
        [&] {
            for (int i = 0; i < picturesPerRun; ++i) {
                // The tile size is set again for each picture so that all rounds start alike. The
                // order below matters: allocate() takes the tile count as it stands after the
                // load, and slicing needs the bank made.
                tileset.tileWidth = tileset.tileHeight = 8;
                loadTileset(*pc, tileset, "noise.gif");
                TileBanks::allocate(tileset.bank, tileset.tileWidth, tileset.tileHeight, tileset.tileCount);
                sliceTileset(*pc, tileset);
            }
        },
        giflibReference(interlaced), giflibName(interlaced));
}

void registerAll() {
    for (bool interlaced : {false, true}) {
        // The lambdas capture interlaced by value because they run long after this loop has ended.
        const std::string kind = interlaced ? "interlaced" : "plain";
        benchmark::RegisterBenchmark(giflibName(interlaced).c_str(),
                                     [interlaced](benchmark::State& s) { giflibBench(s, interlaced); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_GifDecode/ours/" + kind).c_str(),
                                     [interlaced](benchmark::State& s) { oursBench(s, interlaced); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_TilesetLoad/" + kind).c_str(),
                                     [interlaced](benchmark::State& s) { tilesetLoadBench(s, interlaced); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// Initialising this constant registers the benchmarks before main() runs them.
const bool registered = (registerAll(), true);

}  // namespace
