// The decoder against giflib: files written by ImageMagick and by giflib's own tools, and
// a few streams built here, decoded by both; every screen pixel and palette entry must be
// what giflib's picture and colour table give.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GifBuilder.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "tileset/TileBank.h"
#include "tileset/Gif.h"
#include "tileset/TileBank.h"

namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(GIF_FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct MemoryInput {
    const std::string* bytes = nullptr;
    size_t pos = 0;
};

int readMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), input->bytes->size() - input->pos);
    std::memcpy(out, input->bytes->data() + input->pos, n);
    input->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// giflib's reading of the whole file, its first image de-interlaced.
std::unique_ptr<GifFileType, GifCloser> giflibDecode(const std::string& bytes, MemoryInput& input) {
    input.bytes = &bytes;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readMemory, &error));
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open the file: " << GifErrorString(error);
        return gif;
    }
    if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) {
        ADD_FAILURE() << "giflib cannot read the file: " << GifErrorString(gif->Error);
        gif.reset();
    }
    return gif;
}

// The screen that giflib's picture gives: the background, then the image where it lies on
// the screen.
std::vector<uint8_t> giflibScreen(const GifFileType& gif) {
    const SavedImage& image = gif.SavedImages[0];
    const GifImageDesc& desc = image.ImageDesc;
    std::vector<uint8_t> screen(screenWidth * screenHeight, static_cast<uint8_t>(gif.SBackGroundColor));
    for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x) {
            const int sx = desc.Left + x, sy = desc.Top + y;
            if (sx >= 0 && sy >= 0 && sx < screenWidth && sy < screenHeight)
                screen[sy * screenWidth + sx] = image.RasterBits[y * desc.Width + x];
        }
    return screen;
}

// Decodes with both and compares the screen (background, then the image where it lies on
// the screen) and the palette (the table divided by 4, the default beyond it).
GifDecodeResult expectSameAsGiflib(const std::string& bytes) {
    MemoryInput input;
    auto gif = giflibDecode(bytes, input);
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    const GifDecodeResult result = decodeGif(*pc, bytes);
    EXPECT_EQ(result.refusal, GifRefusal::none);
    if (!gif) return result;

    const std::vector<uint8_t> expected = giflibScreen(*gif);
    int wrong = 0;
    for (int i = 0; i < screenWidth * screenHeight; ++i)
        if (pc->screen[i] != expected[i] && ++wrong <= 5)
            ADD_FAILURE() << "pixel (" << i % screenWidth << ", " << i / screenWidth << "): "
                          << int(pc->screen[i]) << ", giflib " << int(expected[i]);
    EXPECT_EQ(wrong, 0) << "pixels that differ from giflib";

    const int tableEntries = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
    for (int entry = 0; entry < 256; ++entry) {
        const uint8_t want[3] = {
            entry < tableEntries ? uint8_t(gif->SColorMap->Colors[entry].Red / 4) : Screen::defaultPalette[entry][0],
            entry < tableEntries ? uint8_t(gif->SColorMap->Colors[entry].Green / 4) : Screen::defaultPalette[entry][1],
            entry < tableEntries ? uint8_t(gif->SColorMap->Colors[entry].Blue / 4) : Screen::defaultPalette[entry][2],
        };
        EXPECT_EQ(std::memcmp(pc->palette[entry], want, 3), 0) << "palette entry " << entry;
    }
    EXPECT_EQ(result.tilesPerRow, gif->SWidth / 8);
    EXPECT_EQ(result.tileRows, gif->SHeight / 8);
    return result;
}

// The files of fixtures/, made by tests/gif/make_fixtures.sh.
struct Fixture {
    const char* file;
    GifEnd end;
    bool clearsMidStream;  // the table filled and was cleared, codes reached 12 bits
};
const Fixture fixtures[] = {
    {"im-2c-64x40.gif", GifEnd::endCode, false},
    {"im-16c-37x21-interlaced.gif", GifEnd::endCode, false},
    {"im-256c-noise-100x60.gif", GifEnd::endCode, true},
    {"im-256c-noise-160x100-interlaced.gif", GifEnd::endCode, true},
    {"im-256c-40x30-at-16-8-interlaced.gif", GifEnd::endCode, false},
    {"im-16c-320x200.gif", GifEnd::lastRow, false},  // the last row ends the decoding before the end code
    {"im-4c-400x230.gif", GifEnd::lastRow, false},
    {"im-16c-96x260-interlaced.gif", GifEnd::lastRow, false},  // the last pass passes row 199
    {"im-4c-16x8.gif", GifEnd::endCode, false},
    {"gl-256c-53x29.gif", GifEnd::endCode, false},
    {"gl-16c-53x29-at-8-4-interlaced.gif", GifEnd::endCode, false},
    {"gl-2c-90x70.gif", GifEnd::endCode, false},
    {"gl-256c-noise-120x90.gif", GifEnd::endCode, true},
    {"ext-16c-37x21-interlaced.gif", GifEnd::endCode, false},
};

}  // namespace

TEST(GifCompare, FilesFromOtherEncoders) {
    for (const Fixture& c : fixtures) {
        SCOPED_TRACE(c.file);
        const std::string bytes = readFixture(c.file);
        ASSERT_GT(bytes.size(), 6u);
        ASSERT_EQ(bytes.substr(0, 6), "GIF87a");
        const GifDecodeResult result = expectSameAsGiflib(bytes);
        EXPECT_EQ(result.end, c.end);
        if (c.clearsMidStream) {
            EXPECT_GE(result.clearCodes, 2);
            EXPECT_EQ(result.widestCodeBits, 12);
        }
    }
}

// A stream that fills the table and goes on without a clear: from entry 4095 on no entry
// is added, codes stay 12 bits wide, and the last entries are still used.
TEST(GifCompare, FullTableWithoutClear) {
    using namespace GifBuilder;
    std::string table;
    for (int i = 0; i < 256 * 3; ++i) table += static_cast<char>(i * 37);
    std::vector<int> pixels;
    for (int i = 0; i < 4000; ++i) pixels.push_back((i * 7 + i / 13) & 0xFF);
    // Every entry of a stream of root codes is two pixels long: 4000 + 4 x 2 + 1 + 23 pixels
    // fill the 64 x 63 image exactly, as giflib wants.
    std::vector<Code> codes = rootCodes(8, pixels, false);
    for (int code : {4000, 4095, 300, 4095, 17}) codes.push_back({code, 12});
    for (int i = 0; i < 23; ++i) codes.push_back({i * 11, 12});
    codes.push_back({257, 12});
    const std::string file =
        header(320, 200, 0x87, 3) + table + imageDescriptor(8, 16, 64, 63, 0, 8) + subBlocks(pack(codes)) + ";";
    const GifDecodeResult result = expectSameAsGiflib(file);
    EXPECT_EQ(result.end, GifEnd::endCode);
    EXPECT_EQ(result.clearCodes, 1);
    EXPECT_EQ(result.widestCodeBits, 12);
}

// Where the first image's data starts and its bytes without the sub-block lengths, for a
// file whose image descriptor follows the global colour table directly.
struct ImageData {
    size_t start = 0;   // the first sub-block's length byte
    std::string bytes;
};
ImageData imageData(const std::string& file) {
    const size_t tableBytes = (static_cast<uint8_t>(file[10]) & 0x80) ? 3u << ((static_cast<uint8_t>(file[10]) & 7) + 1) : 0;
    const size_t descriptor = 13 + tableBytes;
    EXPECT_EQ(file[descriptor], ',');
    ImageData data{descriptor + 11, {}};
    size_t at = data.start;
    while (at < file.size() && static_cast<uint8_t>(file[at]) != 0) {
        const size_t length = static_cast<uint8_t>(file[at]);
        data.bytes += file.substr(at + 1, length);
        at += 1 + length;
    }
    return data;
}

// Sub-blocks of every size carry the same codes.
TEST(GifCompare, SubBlockSizesDoNotMatter) {
    const std::string original = readFixture("im-256c-noise-100x60.gif");
    const ImageData data = imageData(original);
    // Re-block the image data of the original file into sub-blocks of 1 and of 7 bytes.
    for (size_t blockSize : {1u, 7u}) {
        SCOPED_TRACE(blockSize);
        const std::string file = original.substr(0, data.start) + GifBuilder::subBlocks(data.bytes, blockSize) + ";";
        EXPECT_EQ(expectSameAsGiflib(file).end, GifEnd::endCode);
    }
}

// Encoders should start the data with a clear code but need not: the same files with their
// leading clear code cut out (the first minimum-code-size + 1 bits) decode as giflib
// decodes them, which starts with the table as a clear code leaves it.
TEST(GifCompare, DataWithoutALeadingClearCode) {
    for (const char* name : {"im-4c-16x8.gif", "im-16c-37x21-interlaced.gif", "gl-256c-53x29.gif",
                             "gl-256c-noise-120x90.gif", "im-16c-96x260-interlaced.gif"}) {
        SCOPED_TRACE(name);
        const std::string original = readFixture(name);
        const ImageData data = imageData(original);
        const int minimumCodeSize = static_cast<uint8_t>(original[data.start - 1]);
        const int cut = minimumCodeSize + 1;
        const auto byteAt = [&](size_t i) -> unsigned {
            return i < data.bytes.size() ? static_cast<uint8_t>(data.bytes[i]) : 0;
        };
        ASSERT_EQ((byteAt(0) | byteAt(1) << 8) & ((1u << cut) - 1), 1u << minimumCodeSize)
            << "the original starts with a clear code";
        // The bit stream moved down by `cut` bits; codes are packed from bit 0 upwards.
        std::string shifted;
        for (size_t bit = cut; bit < 8 * data.bytes.size(); bit += 8) {
            const unsigned pair = byteAt(bit / 8) | byteAt(bit / 8 + 1) << 8;
            shifted += static_cast<char>((pair >> bit % 8) & 0xFF);
        }
        const std::string file = original.substr(0, data.start) + GifBuilder::subBlocks(shifted) + ";";
        const GifDecodeResult before = expectSameAsGiflib(original);
        const GifDecodeResult after = expectSameAsGiflib(file);
        EXPECT_EQ(after.end, before.end);
        EXPECT_EQ(after.clearCodes, before.clearCodes - 1);
    }
}

// The loader and the slicing as start-up runs them: every tile holds, pixel by pixel, the
// picture that giflib decodes, and -1 where its grid cell lies off the screen.
TEST(GifCompare, TilesHoldGiflibsPicture) {
    for (const Fixture& c : fixtures) {
        SCOPED_TRACE(c.file);
        const std::string bytes = readFixture(c.file);
        MemoryInput input;
        auto gif = giflibDecode(bytes, input);
        ASSERT_TRUE(gif);
        const std::vector<uint8_t> expected = giflibScreen(*gif);

        auto pc = std::make_unique<Machine>();
        resetMachine(*pc, Host{});
        Tileset tileset;
        tileset.tileWidth = tileset.tileHeight = 8;
        loadTileset(*pc, tileset, std::string(GIF_FIXTURE_DIR) + "/" + c.file);
        ASSERT_EQ(tileset.tilesPerRow, gif->SWidth / 8);
        ASSERT_EQ(tileset.tileCount, (gif->SWidth / 8) * (gif->SHeight / 8));
        TileBanks::allocate(tileset.bank, 8, 8, tileset.tileCount);
        sliceTileset(*pc, tileset);

        int wrong = 0;
        for (int n = 0; n < tileset.tileCount; ++n)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int sx = 8 * (n % tileset.tilesPerRow) + x, sy = 8 * (n / tileset.tilesPerRow) + y;
                    const int want = sx < screenWidth && sy < screenHeight ? expected[sy * screenWidth + sx] : -1;
                    if (TileBanks::lookup(tileset.bank, x, y, n) != want && ++wrong <= 5)
                        ADD_FAILURE() << "tile " << n << " (" << x << ", " << y << ")";
                }
        EXPECT_EQ(wrong, 0) << "tile pixels that differ from giflib";
    }
}
