// The tileset: the GIF87a decoder's checks and stream rules, the loader's name and
// messages, the tile bank and slicing. Decoding of files from real encoders is compared
// with giflib in tests/gif.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../gif/GifBuilder.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "tileset/Gif.h"
#include "tileset/TileBank.h"

using namespace GifBuilder;

namespace {

// Each call gives a freshly reset machine with an empty Host, so no test or table case sees the
// screen, palette or text that another one left behind.
std::unique_ptr<Machine> newMachine() {
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    return pc;
}

// A 1-pixel image of colour 1 on an 8 x 8 screen without colour table: the tail that makes
// a header acceptable.
std::string onePixelImage(int imageFlags = 0) {
    // The four numbers are left, top, width and height; the 2 is the minimum code size, which
    // allows colours 0 to 3. By default rootCodes closes the stream with an end code, so a decoder
    // that accepts the header finishes with GifEnd::endCode.
    return imageDescriptor(0, 0, 1, 1, imageFlags, 2) + subBlocks(pack(rootCodes(2, {1}))) + ";";
}

int pixel(const Machine& pc, int x, int y) { return Screen::readPixel(pc, x, y); }

}  // namespace

// Every refusal leaves the screen and the palette as they were: the display is set up only
// after every check has passed.
TEST(GifRefusal, HeadersAreCheckedBeforeTheScreenChanges) {
    struct Case {
        const char* fault;
        std::string bytes;
        GifRefusal refusal;
        const char* message;
    };
    // Bytes past the end of the file read as zeros, which decides the refusal of the cut files.
    // "GIF87a" alone gives a zero screen descriptor, which passes, and then a zero where a block
    // must start. Flags 0x87 promise 256 colours, or 768 bytes, but 3 follow. For the size limit,
    // 32767 x 80 makes 4095 * 10 = 40950 tiles, above 32767, and -8 x 8 makes -1 * 1 = -1.
    const Case cases[] = {
        {"GIF89a signature", header(8, 8, 0, 0, 0, "GIF89a") + onePixelImage(), GifRefusal::notGif87a,
         "Not a GIF87a file."},
        {"signature compared case-sensitively", header(8, 8, 0, 0, 0, "gif87a") + onePixelImage(),
         GifRefusal::notGif87a, "Not a GIF87a file."},
        {"no bytes at all (missing file)", "", GifRefusal::notGif87a, "Not a GIF87a file."},
        {"file ends after its signature: the zero is a block introducer", "GIF87a", GifRefusal::unknownBlock,
         "Unknown extension type."},
        {"file ends inside the colour table", header(8, 8, 0x87) + "abc", GifRefusal::unknownBlock,
         "Unknown extension type."},
        {"file ends inside an extension", header(8, 8) + "\x21\x01\x05" "ab", GifRefusal::unknownBlock,
         "Unknown extension type."},
        {"reserved byte not 0", header(8, 8, 0, 0, 1) + onePixelImage(), GifRefusal::badScreenDescriptor,
         "Bad screen descriptor."},
        {"trailer where the image should be", header(8, 8) + ";", GifRefusal::unknownBlock,
         "Unknown extension type."},
        {"local colour table", header(8, 8) + onePixelImage(0x80), GifRefusal::localColourTable,
         "Can't handle local colormaps."},
        {"tile count above 32767", header(32767, 80) + onePixelImage(), GifRefusal::tooLarge,
         "Tileset too large."},
        {"negative tile count", header(-8, 8) + onePixelImage(), GifRefusal::tooLarge, "Tileset too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        auto pc = newMachine();
        // The marks are values that neither a cleared screen nor the default state would be
        // expected to hold by chance. Checking the first and the last pixel catches a mode set or
        // background fill that ran before the refusal.
        std::memset(pc->screen, 0x5A, sizeof pc->screen);
        pc->palette[3][1] = 17;
        const GifDecodeResult result = decodeGif(*pc, c.bytes);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_STREQ(refusalText(result.refusal), c.message);
        EXPECT_EQ(pixel(*pc, 0, 0), 0x5A);
        EXPECT_EQ(pixel(*pc, 319, 199), 0x5A);
        EXPECT_EQ(pc->palette[3][1], 17);
    }
}

TEST(GifDecode, ExtensionsBeforeTheImageAreSkippedWhateverTheirLabel) {
    auto pc = newMachine();
    // The explicit lengths 8 and 10 are needed because the strings contain zero bytes, at which a
    // plain conversion from a literal would stop. The split literals keep the hex escapes from
    // swallowing the letters a to d. The second extension has two sub-blocks, of 2 and 3 bytes, so
    // skipping has to follow the chain up to its zero length.
    const std::string extensions = std::string("\x21\xF9\x04" "abcd\x00", 8) +
                                   std::string("\x21\x00\x02xy\x03" "xyz\x00", 10);
    const GifDecodeResult result = decodeGif(*pc, header(8, 8, 0, 4) + extensions + onePixelImage());
    ASSERT_EQ(result.refusal, GifRefusal::none);
    EXPECT_EQ(result.end, GifEnd::endCode);
    EXPECT_EQ(pixel(*pc, 0, 0), 1);
    // The image is one pixel wide, so its neighbour shows the background colour 4 from the header.
    EXPECT_EQ(pixel(*pc, 1, 0), 4);
}

TEST(GifDecode, SixteenColourTableSetsEntriesZeroToFifteenOnly) {
    auto pc = newMachine();
    std::string table;
    // The 48 values fall from 255 to 20, so none wraps and each component differs from the next.
    // Stored as char, the high ones may be negative and must be read back as unsigned bytes.
    for (int i = 0; i < 16 * 3; ++i) table += static_cast<char>(255 - 5 * i);
    ASSERT_EQ(decodeGif(*pc, header(16, 8, 0x83) + table + onePixelImage()).refusal, GifRefusal::none);
    for (int entry = 0; entry < 256; ++entry)
        for (int c = 0; c < 3; ++c) {
            // Flags 0x83 mean 2 << 3 = 16 entries. File components have 8 bits and palette
            // components 6, hence the division by 4: entry 1, component 0 is (255 - 15) / 4 = 60.
            // From entry 16 on the default palette must still stand.
            const int expected = entry < 16 ? (255 - 5 * (entry * 3 + c)) / 4 : Screen::defaultPalette[entry][c];
            ASSERT_EQ(pc->palette[entry][c], expected) << "entry " << entry << " component " << c;
        }
}

TEST(GifDecode, WithoutColourTableTheDefaultPaletteStays) {
    auto pc = newMachine();
    pc->palette[200][0] = 1;  // the mode set restores the default
    ASSERT_EQ(decodeGif(*pc, header(8, 8) + onePixelImage()).refusal, GifRefusal::none);
    EXPECT_EQ(std::memcmp(pc->palette, Screen::defaultPalette, sizeof pc->palette), 0);
}

TEST(GifDecode, ImageAtAnOffsetLiesOverTheBackground) {
    auto pc = newMachine();
    pc->textCells[0][0] = 'A';  // the dialogue's text goes with the mode set
    // The fourth pixel is colour 0 on purpose: it must be drawn as 0 and not be taken for a hole
    // that shows the background 9.
    const std::vector<int> pixels{1, 2, 3, 0, 1, 2};
    const std::string file =
        header(64, 32, 0, 9) + imageDescriptor(16, 8, 3, 2, 0, 2) + subBlocks(pack(rootCodes(2, pixels))) + ";";
    ASSERT_EQ(decodeGif(*pc, file).refusal, GifRefusal::none);
    EXPECT_EQ(pc->textCells[0][0], 0);
    // The loop covers the whole display although the logical screen is just 64 x 32: the
    // background colour fills all 320 x 200 pixels. Inside the image, (17, 9) is index (9 - 8) * 3
    // + (17 - 16) = 4, colour 1.
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            const bool inImage = x >= 16 && x < 19 && y >= 8 && y < 10;
            ASSERT_EQ(pixel(*pc, x, y), inImage ? pixels[(y - 8) * 3 + (x - 16)] : 9) << x << "," << y;
        }
}

TEST(GifDecode, RowsWiderThanTheScreenKeepTheirStartColumn) {
    auto pc = newMachine();
    std::vector<int> pixels;
    // The second row is shifted by 3, so a row that starts at the wrong column or runs on from the
    // previous one shows up as a wrong colour. The modulus keeps the colours below 250, within the
    // 8-bit root codes.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 400; ++x) pixels.push_back((x + 3 * y) % 250);
    const std::string file =
        header(400, 8) + imageDescriptor(-5, 0, 400, 2, 0, 8) + subBlocks(pack(rootCodes(8, pixels))) + ";";
    const GifDecodeResult result = decodeGif(*pc, file);
    ASSERT_EQ(result.tilesPerRow, 50);
    ASSERT_EQ(result.end, GifEnd::endCode);
    // With left at -5, the image's column 5 lands on screen column 0 and column 324 on the last
    // one. The pixels outside must still be consumed from the stream, or row 1 would start late:
    // its first visible pixel is (0 + 5 + 3) % 250 = 8.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < screenWidth; ++x) ASSERT_EQ(pixel(*pc, x, y), (x + 5 + 3 * y) % 250) << x << "," << y;
}

// Rows of interlaced images in stream order. Passes whose first row lies at or below the
// bottom edge are skipped, so short images stay inside their rows.
TEST(GifDecode, InterlacedPassesFillTheImageRows) {
    struct Case {
        int top, height;
        std::vector<int> rows;  // the row of each stream row
    };
    // The passes start at rows 0, 4, 2 and 1 relative to the top, with steps 8, 8, 4 and 2. For
    // top 8 and height 3, the bottom edge is 11: pass 0 draws row 8, pass 1 would start at 12 and
    // is skipped, pass 2 draws 10 and pass 3 draws 9.
    const Case cases[] = {
        {0, 8, {0, 4, 2, 6, 1, 3, 5, 7}},
        {8, 8, {8, 12, 10, 14, 9, 11, 13, 15}},
        {0, 5, {0, 4, 2, 1, 3}},
        {8, 3, {8, 10, 9}},
        {8, 2, {8, 9}},
        {8, 1, {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " height " << c.height);
        auto pc = newMachine();
        std::vector<int> pixels;
        // Each stream row gets its own colour, from 1 to at most 8, so a row in the wrong place
        // cannot be mistaken for the right one or for the background 20.
        for (size_t i = 0; i < c.rows.size(); ++i) pixels.push_back(static_cast<int>(i) + 1);
        const std::string file = header(8, 32, 0, 20) + imageDescriptor(0, c.top, 1, c.height, 0x40, 5) +
                                 subBlocks(pack(rootCodes(5, pixels))) + ";";
        ASSERT_EQ(decodeGif(*pc, file).end, GifEnd::endCode);
        // The expected column starts as pure background, so the loop below also proves that
        // nothing was drawn above or below the image.
        std::vector<int> column(32, 20);
        for (size_t i = 0; i < c.rows.size(); ++i) column[c.rows[i]] = static_cast<int>(i) + 1;
        for (int y = 0; y < 32; ++y) EXPECT_EQ(pixel(*pc, 0, y), column[y]) << "row " << y;
    }
}

// A non-interlaced image ends once the raster passes row 199, whatever data follows. An
// interlaced one is decoded through every pass, the rows below the screen included, and
// ends once its last pass passes row 199: the top 200 rows are then whole.
TEST(GifDecode, TallImagesEndOnceTheScreenIsWhole) {
    {
        auto pc = newMachine();
        // The image is one pixel wide, so 200 pixels fill exactly rows 0 to 199 of its 300 rows.
        std::vector<int> pixels(200, 7);
        // No end code and no data after the 200th row: the stop comes first.
        const std::string file = header(8, 300, 0, 1) + imageDescriptor(0, 0, 1, 300, 0, 3) +
                                 subBlocks(pack(rootCodes(3, pixels, false)), 255, false);
        const GifDecodeResult result = decodeGif(*pc, file);
        // The result tells which condition stopped the decoder: had it asked for another code
        // after row 199, it would have reported the end of the data instead.
        EXPECT_EQ(result.end, GifEnd::lastRow);
        EXPECT_EQ(pixel(*pc, 0, 199), 7);
    }
    // A 1 x 400 interlaced image whose every row has the colour row % 251 + 1, in stream
    // order: pass 0 (every 8th row from 0), 1 (from 4), 2 (every 4th from 2), 3 (odd rows).
    std::vector<int> streamRows;
    // The four passes contribute 50, 50, 100 and 200 rows, 400 in all. The first 100 stream rows
    // are therefore exactly passes 0 and 1, which the second case below relies on.
    for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = first; y < 400; y += step) streamRows.push_back(y);
    struct Case {
        const char* what;
        size_t pixelsSent;  // the stream rows that the data holds
        GifEnd end;
        int lastPass;       // rows of passes up to this one are drawn (all of pass 3 is not)
    };
    const Case cases[] = {
        {"the whole image: the last pass ends it at row 201", streamRows.size(), GifEnd::lastRow, 3},
        {"data ending after pass 1 leaves passes 2 and 3 as background", 100, GifEnd::endCode, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pc = newMachine();
        std::vector<int> pixels;
        // Colours run from 1 to 251, which leaves 0 to mean background and fits the 8-bit root
        // codes. In the last pass row 199 is followed by 201, which is past the screen, so the
        // full image stops there although it has an end code.
        for (size_t i = 0; i < c.pixelsSent; ++i) pixels.push_back(streamRows[i] % 251 + 1);
        const std::string file = header(8, 400, 0, 0) + imageDescriptor(0, 0, 1, 400, 0x40, 8) +
                                 subBlocks(pack(rootCodes(8, pixels))) + ";";
        EXPECT_EQ(decodeGif(*pc, file).end, c.end);
        // Gives the pass that draws a row, by row modulo 8. Row 12 has remainder 4, pass 1, so
        // both cases expect colour 13 there; row 10 has remainder 2, pass 2, so it stays 0 when
        // the data stops after pass 1.
        const int passOf[8] = {0, 3, 2, 3, 1, 3, 2, 3};
        for (int y = 0; y < screenHeight; ++y)
            ASSERT_EQ(pixel(*pc, 0, y), passOf[y % 8] <= c.lastPass ? y % 251 + 1 : 0) << "row " << y;
    }
}

// Streams with explicit codes on an 8 x 8 image at (0, 0), minimum code size 2 (clear 4,
// end 5, first free code 6) unless said otherwise, background 9.
TEST(GifDecode, StreamRules) {
    struct Case {
        const char* rule;
        int minimumCodeSize;
        // Each code is given with its width in bits, so a case must itself follow the decoder's
        // growth. After 1, 2 and 6 the table has entries 6 and 7 and the next free code is 8,
        // which is why that case sends its end code in 4 bits.
        std::vector<Code> codes;
        bool terminated;
        GifEnd end;
        // A closing 9 in a row is the untouched background, proving that drawing stopped there.
        std::vector<int> row0;  // the first pixels of row 0
    };
    // In the stack case the first code after the clear, 7, is drawn as a plain pixel. Code 6 then
    // creates entry 6 with prefix 7, and the next 7 creates entry 7 with prefix 6. The two point
    // at each other, so expanding the 4-bit 7 never reaches a root code and the stack limit has to
    // stop it.
    const Case cases[] = {
        {"clear then end draws nothing", 2, {{4, 3}, {5, 3}}, true, GifEnd::endCode, {9, 9}},
        {"a clear directly after a clear is another clear", 2, {{4, 3}, {4, 3}, {1, 3}, {5, 3}}, true,
         GifEnd::endCode, {1, 9}},
        {"code equal to next code: previous string plus its first pixel", 2,
         {{4, 3}, {2, 3}, {6, 3}, {5, 3}}, true, GifEnd::endCode, {2, 2, 2, 9}},
        {"table strings are emitted first pixel first", 2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}}, true,
         GifEnd::endCode, {1, 2, 1, 2, 9}},
        {"code above next code ends silently, keeping the pixels", 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}}, true,
         GifEnd::codeAboveNext, {1, 9}},
        // 16 bits: no padding bits to read as codes.
        {"data ending before the end code keeps the pixels", 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}}, true,
         GifEnd::dataEnded, {1, 2, 3, 1, 9}},
        {"a file ending inside the data reads zeros, then no more data", 2,
         {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}}, false, GifEnd::dataEnded, {1, 2, 3, 1, 0, 0, 0, 0}},
        {"a string chain beyond the stack ends decoding", 2,
         {{4, 3}, {7, 3}, {6, 3}, {7, 3}, {7, 4}, {5, 4}}, true, GifEnd::stackFull, {7, 0, 0, 7}},
        {"minimum code size 11 reads 12-bit codes from the start", 11, {{2048, 12}, {300, 12}, {2049, 12}},
         true, GifEnd::endCode, {300 & 255, 9}},
        {"minimum code size 12 shows the background only", 12, {{4096, 13}, {1, 13}}, true, GifEnd::notStarted,
         {9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        auto pc = newMachine();
        // The five codes of the two data-ending cases take 3 + 3 + 3 + 3 + 4 = 16 bits, two full
        // bytes. When unterminated, the block claims two bytes more than the file has; they read
        // as 16 zero bits, four 4-bit codes of colour 0, which fill the row's last four pixels.
        std::string data = pack(c.codes);
        std::string file = header(8, 8, 0, 9) + imageDescriptor(0, 0, 8, 8, 0, c.minimumCodeSize);
        if (c.terminated)
            file += subBlocks(data) + ";";
        else
            file += std::string(1, static_cast<char>(data.size() + 2)) + data;  // the block runs past the end
        const GifDecodeResult result = decodeGif(*pc, file);
        EXPECT_EQ(result.end, c.end);
        for (size_t x = 0; x < c.row0.size(); ++x) EXPECT_EQ(pixel(*pc, static_cast<int>(x), 0), c.row0[x]) << x;
    }
}

// Positions are 16-bit: an edge past 32767 is failure 6 before the screen changes, and a
// row that never reaches its edge fails when x passes 32767.
TEST(GifDecode, PositionsPast32767AreOverflow) {
    {
        auto pc = newMachine();
        pc->screen[0] = 0x5A;
        // The right edge would be 32767 + 1 = 32768. It is computed before the mode set, so the
        // marked pixel must survive the failure.
        const std::string file = header(8, 8) + imageDescriptor(32767, 0, 1, 1, 0, 2) +
                                 subBlocks(pack(rootCodes(2, {1}))) + ";";
        try {
            decodeGif(*pc, file);
            ADD_FAILURE() << "no failure";
        } catch (const RuntimeFailure& f) {
            EXPECT_EQ(f.code, 6);
        }
        EXPECT_EQ(pc->screen[0], 0x5A);
    }
    {
        auto pc = newMachine();
        // With width 0 the right edge equals the left one, 32766, and x has already moved past it
        // when it is compared. It goes to 32767 and then to 32768, so three pixels are enough to
        // reach the overflow.
        const std::string file = header(8, 8) + imageDescriptor(32766, 0, 0, 1, 0, 2) +
                                 subBlocks(pack(rootCodes(2, {1, 1, 1}))) + ";";
        try {
            decodeGif(*pc, file);
            ADD_FAILURE() << "no failure";
        } catch (const RuntimeFailure& f) {
            EXPECT_EQ(f.code, 6);
        }
    }
}

TEST(GifDecode, TileGridComesFromTheLogicalScreenDividedBy8) {
    struct Case {
        int width, height;
        int tilesPerRow, tileRows, tileCount;
    };
    // A partial cell at the right or bottom is dropped: 100 / 8 = 12 and 60 / 8 = 7, giving 84
    // tiles. The limit case is 151 * 217 = 32767 exactly. For width -7, rounding down would give
    // -1 tiles per row and a negative count, which is refused; truncation gives 0, which is
    // accepted.
    const Case cases[] = {
        {100, 60, 12, 7, 84},
        {320, 200, 40, 25, 1000},
        {1208, 1736, 151, 217, 32767},  // the largest count that fits
        {-7, 200, 0, 25, 0},            // division truncates toward zero
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto pc = newMachine();
        const GifDecodeResult result = decodeGif(*pc, header(c.width, c.height) + onePixelImage());
        ASSERT_EQ(result.refusal, GifRefusal::none);
        EXPECT_EQ(result.tilesPerRow, c.tilesPerRow);
        EXPECT_EQ(result.tileRows, c.tileRows);
        EXPECT_EQ(result.tileCount, c.tileCount);
    }
}

// The loader as start-up calls it: file names, the messages under the dialogue, the status.
class LoadTileset : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tilesetXXXXXX";  // no dot: names below rely on it
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp replaces the X characters in the array itself, so the name is copied after the
        // call.
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The name may contain a folder, as in "set.d/TILES", which is created first. The temporary
    // stream closes at the end of its statement, so the bytes are in the file before the loader
    // opens it.
    void write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    // Rows count from 1, like cursorRow, while the cell array counts from 0. The text ends at the
    // first zero cell, so the comparison with a message also fails when extra characters follow
    // it.
    std::string textRow(int row) const {
        std::string text;
        for (int col = 0; col < textColumns && pc->textCells[row - 1][col] != 0; ++col)
            text += static_cast<char>(pc->textCells[row - 1][col]);
        return text;
    }

    std::unique_ptr<Machine> pc = newMachine();
    Tileset tileset;
    std::string dir;
};

TEST_F(LoadTileset, RefusalPrintsItsMessageUnderTheDialogueAndEndsWithStatus1) {
    struct Case {
        const char* name;      // as typed
        const char* fileName;  // the file written, or nullptr for none
        std::string bytes;
        const char* message;
    };
    // The names without a dot are looked up with ".gif" added, so the file written for them
    // carries it. "BIG" makes 512 * 512 = 262144 tiles. For "adir.d" a file is written inside,
    // which turns the name itself into a directory; its dot keeps the suffix away.
    const Case cases[] = {
        {"T89", "T89.gif", header(8, 8, 0, 0, 0, "GIF89a") + onePixelImage(), "Not a GIF87a file."},
        {"NONE", nullptr, "", "Not a GIF87a file."},
        {"TILES.BMP", "TILES.BMP", "BM\x36\x00\x00\x00", "Not a GIF87a file."},
        {"SHORT", "SHORT.gif", "GIF87a", "Unknown extension type."},
        {"RES", "RES.gif", header(8, 8, 0, 0, 7) + onePixelImage(), "Bad screen descriptor."},
        {"LOCAL", "LOCAL.gif", header(8, 8) + onePixelImage(0x80), "Can't handle local colormaps."},
        {"BIG", "BIG.gif", header(4096, 4096) + onePixelImage(), "Tileset too large."},
        {"adir.d", "adir.d/inside", "", "Not a GIF87a file."},  // a directory cannot be opened as a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc = newMachine();
        std::string errors;
        Host host;
        host.context = &errors;
        // The lambda captures nothing and reaches the string through the host's context pointer.
        // The added newline lets the final comparison detect a message that was reported twice.
        host.errorLine = [](Machine& machine, const char* text) {
            *static_cast<std::string*>(machine.host.context) += std::string(text) + "\n";
        };
        // newMachine installed an empty Host, so the machine is reset once more with the one that
        // collects the error lines. The text and cursor are set up after this reset.
        resetMachine(*pc, host);
        if (c.fileName) write(c.fileName, c.bytes);
        pc->textCells[0][0] = 'F';  // the dialogue's last answer on row 2
        pc->cursorRow = 3;
        pc->cursorCol = 1;
        // A load that returns normally leaves -1 here, so a missing ProgramEnd fails the status
        // check.
        int status = -1;
        try {
            loadTileset(*pc, tileset, dir + "/" + c.name);
        } catch (const ProgramEnd& end) {
            status = end.status;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(textRow(3), c.message);
        // The message is printed at the cursor, in row 3, and ends its line, which moves the
        // cursor to column 1 of row 4. The 'F' in the first row proves that the text screen was
        // not cleared on the way.
        EXPECT_EQ(pc->cursorRow, 4);
        EXPECT_EQ(pc->cursorCol, 1);
        EXPECT_EQ(pc->textCells[0][0], 'F');
        EXPECT_EQ(errors, std::string(c.message) + "\n");
    }
}

TEST_F(LoadTileset, NameWithoutADotGetsGifAppended) {
    write("TILES.gif", header(100, 60) + onePixelImage());
    // This second file, with 16 / 8 = 2 tiles, is a decoy under the name exactly as typed. A count
    // of 84 shows that the loader took "TILES.gif" although "TILES" exists too.
    write("TILES", header(16, 8) + onePixelImage());
    loadTileset(*pc, tileset, dir + "/TILES");
    EXPECT_EQ(tileset.tileCount, 84);
    EXPECT_EQ(tileset.tilesPerRow, 12);
    EXPECT_EQ(tileset.tileRows, 7);
}

TEST_F(LoadTileset, ADotInTheDirectoryPartKeepsTheNameAsItIs) {
    // The dot search covers the whole path, not just its last part. With ".gif" added the loader
    // would look for a file that is not there and end the program instead of finding 2 tiles.
    write("set.d/TILES", header(16, 8) + onePixelImage());
    loadTileset(*pc, tileset, dir + "/set.d/TILES");
    EXPECT_EQ(tileset.tileCount, 2);
}

namespace {

// A screen whose every pixel tells where it is.
int pattern(int x, int y) { return (x * 7 + y * 13) & 0xFF; }

void paintPattern(Machine& pc) {
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) pc.screen[y * screenWidth + x] = static_cast<uint8_t>(pattern(x, y));
}

struct Sliced {
    std::unique_ptr<Machine> pc = newMachine();
    Tileset tileset;
};

// Runs slicing on a known screen, with the grid fields filled in by hand in place of the decoder.
// They must be set before the call to sliceTileset, and the bank must be allocated first because
// slicing stores into it.
std::unique_ptr<Sliced> slice(int tileWidth, int tileHeight, int tilesPerRow, int tileRows) {
    auto s = std::make_unique<Sliced>();
    paintPattern(*s->pc);
    s->tileset.tileWidth = static_cast<int16_t>(tileWidth);
    s->tileset.tileHeight = static_cast<int16_t>(tileHeight);
    s->tileset.tilesPerRow = static_cast<int16_t>(tilesPerRow);
    s->tileset.tileRows = static_cast<int16_t>(tileRows);
    s->tileset.tileCount = static_cast<int16_t>(tilesPerRow * tileRows);
    TileBanks::allocate(s->tileset.bank, tileWidth, tileHeight, s->tileset.tileCount);
    sliceTileset(*s->pc, s->tileset);
    return s;
}

// The screen pixel that (x, y) of tile n holds, -1 off the screen.
int expectedEntry(int tilesPerRow, int n, int x, int y) {
    // The grid step is 8 whatever the tile size: tile 41 with 40 per row starts at (8, 8) for 4, 8
    // or 16 pixel tiles alike. The pattern stays within 0 to 255, so -1 cannot be confused with a
    // colour. tilesPerRow must not be 0 here.
    const int sx = 8 * (n % tilesPerRow) + x, sy = 8 * (n / tilesPerRow) + y;
    return sx < screenWidth && sy < screenHeight ? pattern(sx, sy) : -1;
}

}  // namespace

TEST(TileBank, AllocateZeroesEveryEntryWithInclusiveBounds) {
    TileBank bank;
    // Old contents of another size and value make sure that allocation replaces them instead of
    // extending them.
    bank.entries.assign(5, 3);
    TileBanks::allocate(bank, 8, 8, 84);
    EXPECT_EQ(bank.entries.size(), 9u * 9u * 85u);
    for (int16_t e : bank.entries) ASSERT_EQ(e, 0);
    TileBanks::store(bank, 8, 8, 84, 77);  // the spare column, row and tile are real entries
    EXPECT_EQ(TileBanks::lookup(bank, 8, 8, 84), 77);
    TileBanks::store(bank, 0, 0, 0, -1);
    EXPECT_EQ(TileBanks::lookup(bank, 0, 0, 0), -1);
    // Each triple is one step outside a single bound. The entries lie in one flat vector, so
    // without a check per dimension such an index could fall on another tile's entry instead of
    // giving 0.
    const std::array<int, 3> outside[] = {{9, 0, 0}, {0, 9, 0}, {0, 0, 85}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (auto [c, r, t] : outside)
        EXPECT_EQ(TileBanks::lookup(bank, c, r, t), 0) << c << "," << r << "," << t;
}

TEST(TileBank, AllocationFailures) {
    struct Case {
        int width, height, count;
        int failure;
    };
    // Bounds are inclusive, so the last case asks for 32768 * 32768 * 32768 = 2^45 entries. In
    // 32-bit arithmetic that product wraps to 0 and would look like a tiny request, so the size
    // must be worked out in a wider type.
    const Case cases[] = {
        {-1, 8, 10, 9},             // a bound below 0
        {8, 8, -1, 9},
        {32767, 32767, 10, 7},      // terabytes: refused, not attempted
        {32767, 32767, 32767, 7},
    };
    for (const Case& c : cases) {
        TileBank bank;
        try {
            TileBanks::allocate(bank, c.width, c.height, c.count);
            ADD_FAILURE() << "allocated " << c.width << " x " << c.height << " x " << c.count;
        } catch (const RuntimeFailure& f) {
            EXPECT_EQ(f.code, c.failure);
        }
    }
}

TEST(TileBank, DrawnVariantsMirrorAndMapOffScreenTo255) {
    TileBank bank;
    TileBanks::allocate(bank, 8, 8, 2);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) TileBanks::store(bank, c, r, 1, static_cast<int16_t>(r * 8 + c));
    // Marks one corner as off the screen, replacing the 0 stored by the loop. The other 63 entries
    // have distinct values, so each mirrored position can be told apart.
    TileBanks::store(bank, 0, 0, 1, -1);
    // Must come after the stores: drawnTile hands out the byte variants built here, not the 16-bit
    // entries.
    TileBanks::prepareDrawing(bank);
    for (int flipV = 0; flipV <= 1; ++flipV)
        for (int flipH = 0; flipH <= 1; ++flipH) {
            const uint8_t* bytes = TileBanks::drawnTile(bank, 1, flipH, flipV);
            ASSERT_NE(bytes, nullptr);
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 8; ++j) {
                    // With both flips on, the first byte comes from row 7, column 7, value 63, and
                    // the marked corner moves to the last byte as 255. With the horizontal flip
                    // alone, the first byte is 7 and the eighth is 255.
                    const int r = flipV ? 7 - i : i, c = flipH ? 7 - j : j;
                    const int expected = (r == 0 && c == 0) ? 255 : r * 8 + c;
                    ASSERT_EQ(bytes[i * 8 + j], expected) << flipH << flipV << " " << j << "," << i;
                }
        }
    // Comparing pointers shows that any flip value up to 0 selects the same stored variant as 0,
    // and 2 the same as 1.
    EXPECT_EQ(TileBanks::drawnTile(bank, 1, -1, 0), TileBanks::drawnTile(bank, 1, 0, 0));  // only > 0 flips
    EXPECT_EQ(TileBanks::drawnTile(bank, 1, 2, 0), TileBanks::drawnTile(bank, 1, 1, 0));
    EXPECT_EQ(TileBanks::drawnTile(bank, -1, 0, 0), nullptr);
    EXPECT_EQ(TileBanks::drawnTile(bank, 3, 0, 0), nullptr);
    // Allocating with count 2 gives tiles 0 to 2. Tile 2 is the spare one: it can be drawn and is
    // all colour 0, while 3 has no drawing at all.
    const uint8_t* spare = TileBanks::drawnTile(bank, 2, 1, 1);
    ASSERT_NE(spare, nullptr);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(spare[k], 0);
}

// Tiles below 8 pixels mirror to 7 - i, which lies outside the bank or in its spare column
// and row: colour 0.
TEST(TileBank, SmallTilesMirrorIntoColour0) {
    TileBank bank;
    // The bank holds columns and rows 0 to 4 of tile 0. Mirroring columns 0 to 3 reads columns 7,
    // 6, 5 and 4: the first three are outside and the last is the spare column, so all give 0.
    TileBanks::allocate(bank, 4, 4, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) TileBanks::store(bank, c, r, 0, 50);
    TileBanks::prepareDrawing(bank);
    const uint8_t* plain = TileBanks::drawnTile(bank, 0, 0, 0);
    const uint8_t* mirrored = TileBanks::drawnTile(bank, 0, 1, 0);
    // A drawn tile is packed at its own width, so a 4 x 4 tile is 16 consecutive bytes. Rows
    // spaced 8 bytes apart would show the spare column among the 50s.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(plain[k], 50);
        EXPECT_EQ(mirrored[k], 0);
    }
}

TEST(SliceTileset, TilesComeFromThe8PixelGrid) {
    struct Case {
        const char* layout;
        int tileWidth, tileHeight, tilesPerRow, tileRows;
    };
    const Case cases[] = {
        {"100 x 60 screen", 8, 8, 12, 7},
        {"320 x 200 screen", 8, 8, 40, 25},
        {"512 wide: grid columns 40-63 off the screen", 8, 8, 64, 2},
        {"taller than 200: grid rows from 25 off the screen", 8, 8, 2, 30},
        {"16 x 16 tiles overlap their neighbours", 16, 16, 40, 25},
        {"4 x 4 tiles take their cell's top-left corner", 4, 4, 40, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        auto s = slice(c.tileWidth, c.tileHeight, c.tilesPerRow, c.tileRows);
        const TileBank& bank = s->tileset.bank;
        const int count = c.tilesPerRow * c.tileRows;
        // The loops include the upper bounds in order to visit the spare tile, row and column,
        // which slicing must leave at 0. Entries inside a tile but off the screen must be -1
        // instead: with 16 x 16 tiles, tile 39 starts at x = 312 and its columns 8 to 15 are
        // already outside.
        for (int n = 0; n <= count; ++n)
            for (int y = 0; y <= c.tileHeight; ++y)
                for (int x = 0; x <= c.tileWidth; ++x) {
                    const bool sliced = n < count && x < c.tileWidth && y < c.tileHeight;
                    ASSERT_EQ(TileBanks::lookup(bank, x, y, n), sliced ? expectedEntry(c.tilesPerRow, n, x, y) : 0)
                        << "tile " << n << " (" << x << "," << y << ")";
                }
        // The frame draws from the variants built at the end of slicing.
        const uint8_t* drawn = TileBanks::drawnTile(bank, count - 1, 0, 0);
        ASSERT_NE(drawn, nullptr);
        // The cast turns -1 into 255, the byte used for off-screen pixels. That happens in the 512
        // wide layout, where the last tile, 127, sits in grid column 63, and in the tall one,
        // where tile 59 starts at y = 232.
        EXPECT_EQ(drawn[0], static_cast<uint8_t>(expectedEntry(c.tilesPerRow, count - 1, 0, 0)));
    }
}

TEST(SliceTileset, Tile41OfAFullScreenHoldsPixels8To15) {
    auto s = slice(8, 8, 40, 25);
    // States the position of one tile outright, independent of the arithmetic in expectedEntry: 41
    // = 1 * 40 + 1 is grid row 1, column 1, counted from 0 and row by row.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(TileBanks::lookup(s->tileset.bank, x, y, 41), pattern(8 + x, 8 + y));
}

TEST(SliceTileset, WithoutATilesetTheBankHoldsOneBlankTile) {
    // A count of 0 still allocates tile 0 through the inclusive bound. The painted screen is not
    // blank, so zeros in all 64 bytes prove that nothing was copied from it.
    auto s = slice(8, 8, 0, 0);
    const uint8_t* drawn = TileBanks::drawnTile(s->tileset.bank, 0, 0, 0);
    ASSERT_NE(drawn, nullptr);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(drawn[k], 0);
    EXPECT_EQ(TileBanks::drawnTile(s->tileset.bank, 1, 0, 0), nullptr);
}
