// The tileset subcommand: pictures of every kind an art program writes become GIF87a files
// that giflib and the editor's decoder read to the same indexes and that show the picture's
// colours through the 6-bit DAC; the refusals say why and leave no output.
#include <map>

#include "ConvertTestKit.h"

namespace {

// A colour that differs in every channel from pixel to pixel of a small picture.
Colour colourNumber(int n) {
    return {static_cast<uint8_t>(n * 37 % 256), static_cast<uint8_t>(n * 101 % 256), static_cast<uint8_t>(n * 13 % 256)};
}

// The picture's colours (with `expected` as the source's true colours) are what the editor
// shows, and giflib reads the file as the editor does: one image, a global table only, no
// extensions, and the same indexes.
void expectTileset(const std::string& gifFile, const std::string& bytes, int width, int height,
                   const std::vector<Colour>& expected) {
    const GifPicture gif = readGif(gifFile);
    EXPECT_EQ(gif.signature, "GIF87a");
    EXPECT_EQ(gif.imageCount, 1);
    EXPECT_EQ(gif.extensionBlocks, 0);
    EXPECT_FALSE(gif.localTable);
    ASSERT_EQ(gif.width, width);
    ASSERT_EQ(gif.height, height);
    const std::vector<Colour> shown = editorColours(bytes, width, height);
    int wrong = 0;
    for (int i = 0; i < width * height; ++i) {
        const Colour viaGiflib = gif.palette.at(gif.indexes.at(i));
        if (!(shown[i] == throughDac(expected[i])) || !(throughDac(viaGiflib) == shown[i])) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ";
}

TEST_F(ConvertTest, IndexedPngKeepsItsIndexesAndTheTransparentEntryTakesTheChosenColour) {
    // 4 bits a pixel, 16 entries, entry 3 transparent.
    std::vector<Colour> palette;
    for (int i = 0; i < 16; ++i) palette.push_back(colourNumber(i + 1));
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) pixels.push_back(static_cast<uint8_t>((x / 3 + y * 5) % 16));
    writePng(path("in.png"), 24, 16, 3, 4, pixels, palette, {255, 255, 255, 0});
    const RunResult r = convert("tileset in.png out.gif --transparent 102030");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("transparent colour 3 becomes 102030"), std::string::npos) << r.err;
    const GifPicture gif = readGif(path("out.gif"));
    EXPECT_EQ(gif.indexes, pixels);
    std::vector<Colour> expected;
    for (uint8_t p : pixels) expected.push_back(p == 3 ? Colour{0x10, 0x20, 0x30} : palette[p]);
    expectTileset(path("out.gif"), read("out.gif"), 24, 16, expected);
}

TEST_F(ConvertTest, TrueColourPngsOfUpTo256ColoursAreKeptExactly) {
    // RGB with 256 colours, and RGBA whose alpha-0 pixels become the default black.
    struct Case {
        int colourType;
        const char* note;
    } cases[] = {{2, ""}, {6, "transparent pixels become 000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colourType);
        const int w = 32, h = 16, bpp = c.colourType == 2 ? 3 : 4;
        std::vector<uint8_t> pixels;
        std::vector<Colour> expected;
        for (int i = 0; i < w * h; ++i) {
            const Colour k = colourNumber(i % 256);
            const bool clear = bpp == 4 && i % 7 == 0;
            pixels.insert(pixels.end(), {k.r, k.g, k.b});
            if (bpp == 4) pixels.push_back(clear ? 0 : 255);
            expected.push_back(clear ? Colour{} : k);
        }
        writePng(path("in.png"), w, h, c.colourType, 8, pixels);
        const RunResult r = convert("tileset in.png out.gif");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
        expectTileset(path("out.gif"), read("out.gif"), w, h, expected);
        // The first colour met is entry 0: the order follows the picture, not a hash.
        EXPECT_EQ(readGif(path("out.gif")).indexes[0], 0);
    }
}

// GIMP and ImageMagick write 16-bit channels; each becomes the nearest 8-bit value (dropping
// the low byte would make 0xF261 242, where 241 is nearest, and 0x00FF 0 instead of 1).
TEST_F(ConvertTest, SixteenBitChannelsBecomeTheNearest8BitValue) {
    const std::vector<uint8_t> pixels = {0xF2, 0x61, 0x00, 0x00, 0x0D, 0x9E, 0x00, 0xFF, 0x80, 0x80, 0xFF, 0xFF};
    writePng(path("in.png"), 2, 1, 2, 16, pixels);
    const RunResult r = convert("tileset in.png out.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    const GifPicture gif = readGif(path("out.gif"));
    ASSERT_EQ(gif.indexes.size(), 2u);
    EXPECT_EQ(gif.palette.at(gif.indexes[0]), (Colour{241, 0, 14}));
    EXPECT_EQ(gif.palette.at(gif.indexes[1]), (Colour{1, 128, 255}));
}

// A 24-bit BMP, stored bottom-up with each row padded to 4 bytes (5 pixels take 15 + 1).
TEST_F(ConvertTest, BmpRowsAreReadBottomUpPastTheirPadding) {
    const int w = 5, h = 3, stride = 16;
    std::string bmp(54 + stride * h, '\0');
    auto put = [&](size_t at, uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(0, 'B' | 'M' << 8, 2);
    put(2, static_cast<uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    std::vector<Colour> expected;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Colour k = colourNumber(y * w + x + 1);
            expected.push_back(k);
            const size_t at = 54 + static_cast<size_t>(h - 1 - y) * stride + 3 * x;
            bmp[at] = static_cast<char>(k.b);
            bmp[at + 1] = static_cast<char>(k.g);
            bmp[at + 2] = static_cast<char>(k.r);
        }
    write("in.bmp", bmp);
    const RunResult r = convert("tileset in.bmp out.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    expectTileset(path("out.gif"), read("out.gif"), w, h, expected);
}

// A BMP with a 40-byte header, a colour table and the pixel bytes as given.
std::string bmpOf(int width, int height, int bits, int compression, const std::vector<Colour>& table,
                  const std::string& pixels) {
    std::string bmp(54, '\0');
    for (const Colour& c : table) bmp += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r), '\0'};
    const size_t offset = bmp.size();
    bmp += pixels;
    auto put = [&](size_t at, uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(0, 'B' | 'M' << 8, 2);
    put(2, static_cast<uint32_t>(bmp.size()), 4);
    put(10, static_cast<uint32_t>(offset), 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    put(34, static_cast<uint32_t>(pixels.size()), 4);
    put(46, static_cast<uint32_t>(table.size()), 4);
    return bmp;
}

// 8-bit BMPs as ImageMagick writes them by default, and their 4-bit kind: runs, indexes
// given as they are (padded to even lengths), a move over skipped pixels, row ends.
TEST_F(ConvertTest, RunLengthCodedBmpsAreDecodedBottomRowFirst) {
    std::vector<Colour> table;
    for (int i = 0; i < 16; ++i) table.push_back(colourNumber(i + 1));
    const struct {
        int bits, compression;
        std::string codes;
        std::vector<uint8_t> top, middle, bottom;
    } cases[] = {
        {8, 1,
         std::string("\x03\x05\x00\x03\x01\x02\x03\x00\x00\x00"  // 5 5 5, then 1 2 3 and a pad byte
                     "\x00\x02\x02\x00\x04\x07\x00\x00"              // two pixels skipped, 7 7 7 7
                     "\x06\x09\x00\x01",
                     22),
         {9, 9, 9, 9, 9, 9}, {0, 0, 7, 7, 7, 7}, {5, 5, 5, 1, 2, 3}},
        {4, 2,
         std::string("\x01\x50\x00\x05\x12\x34\x50\x00\x00\x00"  // 5, then 1 2 3 4 5 and a pad byte
                     "\x00\x02\x02\x00\x04\x77\x00\x00"
                     "\x06\x9a\x00\x01",  // two indexes taken in turn
                     22),
         {9, 10, 9, 10, 9, 10}, {0, 0, 7, 7, 7, 7}, {5, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        write("in.bmp", bmpOf(6, 3, c.bits, c.compression, table, c.codes));
        const RunResult r = convert("tileset in.bmp out.gif");
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<uint8_t> indexes = c.top;
        indexes.insert(indexes.end(), c.middle.begin(), c.middle.end());
        indexes.insert(indexes.end(), c.bottom.begin(), c.bottom.end());
        EXPECT_EQ(readGif(path("out.gif")).indexes, indexes);
        std::vector<Colour> expected;
        for (uint8_t i : indexes) expected.push_back(table[i]);
        expectTileset(path("out.gif"), read("out.gif"), 6, 3, expected);
        write("cut.bmp", bmpOf(6, 3, c.bits, c.compression, table, c.codes.substr(0, 12)));
        const RunResult cut = convert("tileset cut.bmp cut.gif");
        EXPECT_EQ(cut.status, 1);
        EXPECT_NE(cut.err.find("cut.bmp: unsupported or damaged BMP: the pixels are cut short"), std::string::npos)
            << cut.err;
    }
}

TEST_F(ConvertTest, Gif89aLocalColourTableIsMergedIntoTheGlobalOne) {
    const std::vector<Colour> global = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Two colours of the global table and two new ones; index 1 of the local table is transparent.
    const std::vector<Colour> local = {{0, 0, 255}, {9, 9, 9}, {255, 0, 0}, {200, 100, 40}};
    std::vector<uint8_t> indexes;
    std::vector<Colour> expected;
    for (int i = 0; i < 16 * 8; ++i) {
        indexes.push_back(static_cast<uint8_t>(i * 7 % 4));
        expected.push_back(indexes.back() == 1 ? Colour{255, 255, 255} : local[indexes.back()]);
    }
    writeGif89(path("in.gif"), 16, 8, global, local, indexes, 1);
    const RunResult r = convert("tileset in.gif out.gif --transparent FFFFFF");
    ASSERT_EQ(r.status, 0) << r.err;
    expectTileset(path("out.gif"), read("out.gif"), 16, 8, expected);
    const GifPicture gif = readGif(path("out.gif"));
    EXPECT_EQ(gif.palette.size(), 8u) << "four global and two new colours in a table of 8";
    EXPECT_EQ(gif.palette[1], (Colour{255, 0, 0})) << "global entries keep their places";
}

// GIF89a bytes: a screen with a black-and-white global table, then images at (0, 0) whose
// data is one white pixel (whole for a 1 x 1 image only); the last image's data and the
// trailer can be cut off.
std::string gif89(int screenWidth, int screenHeight, const std::vector<std::pair<int, int>>& images, bool cutLast) {
    auto le16 = [](int v) { return std::string{static_cast<char>(v & 255), static_cast<char>(v >> 8 & 255)}; };
    std::string g = "GIF89a" + le16(screenWidth) + le16(screenHeight) + std::string("\x80\0\0", 3) +
                    std::string("\0\0\0\xff\xff\xff", 6);
    for (size_t i = 0; i < images.size(); ++i) {
        g += "," + le16(0) + le16(0) + le16(images[i].first) + le16(images[i].second) + std::string(1, '\0');
        if (!cutLast || i + 1 < images.size()) g += std::string("\x02\x02\x4c\x01\x00", 5);  // clear, 1, end
    }
    return cutLast ? g : g + ";";
}

TEST_F(ConvertTest, GifFirstImageOnlyIsReadAndSizesAreRefusedBeforeThePixels) {
    // An animation whose second frame is cut off still gives its first frame.
    write("anim.gif", gif89(1, 1, {{1, 1}, {1, 1}}, true));
    const RunResult r = convert("tileset anim.gif out.gif");
    ASSERT_EQ(r.status, 0) << r.err;
    expectTileset(path("out.gif"), read("out.gif"), 1, 1, {{255, 255, 255}});
    // A screen left 0 x 0 is as large as the image.
    write("noscreen.gif", gif89(0, 0, {{1, 1}}, false));
    ASSERT_EQ(convert("tileset noscreen.gif out.gif").status, 0);
    expectTileset(path("out.gif"), read("out.gif"), 1, 1, {{255, 255, 255}});
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {gif89(65535, 65535, {{1, 1}}, false), "big.gif: 65535 x 65535 pixels is too large to convert"},
        {gif89(1, 1, {{65535, 65535}}, false), "big.gif: 65535 x 65535 pixels is too large to convert"},
        {gif89(1, 1, {{1, 1}}, true), "big.gif: damaged GIF: the file ends early"},
        {gif89(1, 1, {{2, 1}}, false), "big.gif: damaged GIF: "},
        {gif89(1, 1, {}, false), "big.gif: damaged GIF: it holds no image"},
        {gif89(0, 0, {{0, 0}}, false), "big.gif: damaged GIF: it holds no pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        write("big.gif", c.bytes);
        const RunResult refused = convert("tileset big.gif big-out.gif");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << "one line: " << refused.err;
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        EXPECT_FALSE(exists("big-out.gif"));
    }
}

// A picture of `columns` x `rows` 8 x 8 tiles where tile n is drawn by `tileOf(n)`.
struct TilePicture {
    int columns = 0, rows = 0;
    std::vector<uint8_t> indexes;
    std::vector<Colour> palette;
};

TilePicture makeTiles(int columns, int rows, const std::vector<std::vector<uint8_t>>& shapes,
                      int (*shapeOf)(int), int (*flipsOf)(int)) {
    TilePicture p{columns, rows, std::vector<uint8_t>(static_cast<size_t>(columns) * rows * 64), {}};
    for (int i = 0; i < 64; ++i) p.palette.push_back(colourNumber(i));
    const int w = columns * 8;
    for (int n = 0; n < columns * rows; ++n) {
        const std::vector<uint8_t>& shape = shapes[shapeOf(n) % shapes.size()];
        const int flips = flipsOf(n);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int sx = flips & 1 ? 7 - x : x, sy = flips & 2 ? 7 - y : y;
                p.indexes[static_cast<size_t>(n / columns * 8 + y) * w + n % columns * 8 + x] = shape[sy * 8 + sx];
            }
    }
    return p;
}

std::vector<std::vector<uint8_t>> randomShapes(int count) {
    std::vector<std::vector<uint8_t>> shapes;
    uint32_t seed = 12345;
    for (int s = 0; s < count; ++s) {
        std::vector<uint8_t> shape;
        for (int i = 0; i < 64; ++i) {
            seed = seed * 1103515245 + 12345;
            shape.push_back(static_cast<uint8_t>(seed >> 16) % 64);
        }
        shapes.push_back(shape);
    }
    return shapes;
}

// Every source tile, looked up in the table and drawn from the packed picture with the
// table's flips as the editor draws them, equals the source tile.
void expectPackedShowsSource(const TilePicture& source, const GifPicture& packed, const std::string& table) {
    std::istringstream lines(table);
    std::string line;
    int n = 0, wrong = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        int number = -1, target = -1;
        std::string flags;
        f >> number >> target >> flags;
        ASSERT_EQ(number, n);
        const bool h = flags.find('H') != std::string::npos, v = flags.find('V') != std::string::npos;
        const int perRow = packed.width / 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int px = target % perRow * 8 + (h ? 7 - x : x), py = target / perRow * 8 + (v ? 7 - y : y);
                const uint8_t got = packed.indexes.at(static_cast<size_t>(py) * packed.width + px);
                const uint8_t want = source.indexes[static_cast<size_t>(n / source.columns * 8 + y) * source.columns * 8 +
                                                    n % source.columns * 8 + x];
                if (!(packed.palette.at(got) == source.palette[want])) ++wrong;
            }
        ++n;
    }
    EXPECT_EQ(n, source.columns * source.rows);
    EXPECT_EQ(wrong, 0);
}

// The editor's decoder shows what giflib reads (which the caller has compared with the source).
void expectDecodersAgree(const std::string& gifFile, const std::string& bytes) {
    const GifPicture gif = readGif(gifFile);
    std::vector<Colour> viaGiflib;
    for (uint8_t index : gif.indexes) viaGiflib.push_back(gif.palette.at(index));
    expectTileset(gifFile, bytes, gif.width, gif.height, viaGiflib);
}

TEST_F(ConvertTest, PackLaysAWideImageInto320PixelRows) {
    const TilePicture source = makeTiles(80, 12, randomShapes(960), [](int n) { return n; }, [](int) { return 0; });
    writePng(path("wide.png"), 640, 96, 3, 8, source.indexes, source.palette);
    ASSERT_EQ(convert("tileset wide.png wide.gif").status, 1) << "too wide without --pack";
    const RunResult r = convert("tileset wide.png wide.gif --pack");
    ASSERT_EQ(r.status, 0) << r.err;
    const GifPicture packed = readGif(path("wide.gif"));
    EXPECT_EQ(packed.width, 320);
    EXPECT_EQ(packed.height, 192);
    expectPackedShowsSource(source, packed, read("wide.tiles.txt"));
    expectDecodersAgree(path("wide.gif"), read("wide.gif"));
}

TEST_F(ConvertTest, PackDedupeKeepsOneTileOfEachShapeWithItsFlips) {
    // 4,000 tiles of 40 shapes, each drawn plain, mirrored, upside down or both.
    const TilePicture source = makeTiles(80, 50, randomShapes(40), [](int n) { return n * 7 % 40; },
                                         [](int n) { return n / 3 % 4; });
    writePng(path("many.png"), 640, 400, 3, 8, source.indexes, source.palette);
    ASSERT_EQ(convert("tileset many.png many.gif --pack").status, 1) << "4000 tiles cannot fit without --dedupe";
    const RunResult r = convert("tileset many.png many.gif --pack --dedupe");
    ASSERT_EQ(r.status, 0) << r.err;
    const GifPicture packed = readGif(path("many.gif"));
    EXPECT_EQ(packed.width, 320);
    EXPECT_EQ(packed.height, 8) << "40 different tiles fill one row";
    const std::string table = read("many.tiles.txt");
    expectPackedShowsSource(source, packed, table);
    expectDecodersAgree(path("many.gif"), read("many.gif"));
    for (const char* flags : {" H\n", " V\n", " HV\n"}) EXPECT_NE(table.find(flags), std::string::npos) << flags;

    // A map drawn on the unpacked picture (tile n at its place), remapped onto the packed
    // tileset and loaded into the editor, shows the picture again: the view's 38 x 18 tiles
    // are its top-left 304 x 144 pixels, flips included.
    std::string dat = "8\r\n8\r\n4000\r\n80\r\n50\r\nmany.gif\r\n";
    for (int n = 0; n < 4000; ++n) dat += std::to_string(n) + (n % 80 == 79 ? "\r\n" : " ");
    write("source.dat", dat);
    const RunResult remapped = convert("map source.dat remapped.c --remap many.tiles.txt");
    ASSERT_EQ(remapped.status, 0) << remapped.err;
    const RunResult editor = headless("line 38\nline 18\nline\nline 80\nline 50\nline many.gif\nframes 2\n"
                                      "press L\nwait-input\nrelease L\nline 0\nline remapped.c\nframes 1\n"
                                      "press TAB\nframes 1\nrelease TAB\nframes 1\nmouse 0 0\nframes 2\n"
                                      "screenshot shot.ppm\n");
    ASSERT_EQ(editor.status, 0) << editor.err;
    const std::string ppm = read("shot.ppm");
    ASSERT_EQ(ppm.size(), 15u + 320 * 200 * 3);
    int wrong = 0;
    for (int y = 0; y < 18 * 8; ++y)
        for (int x = 0; x < 38 * 8; ++x) {
            const size_t at = 15 + 3 * (static_cast<size_t>(20 + y) * 320 + 10 + x);
            const Colour shown{uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
            wrong += !(shown == throughDac(source.palette[source.indexes[static_cast<size_t>(y) * 640 + x]]));
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ConvertTest, QuantizeReducesAndReportsItsError) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) pixels.insert(pixels.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t(x + y)});
    writePng(path("rgb.png"), 64, 64, 2, 8, pixels);
    const RunResult refused = convert("tileset rgb.png out.gif");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("4096 colours"), std::string::npos) << refused.err;
    const RunResult r = convert("tileset rgb.png out.gif --quantize");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("mean square error"), std::string::npos) << r.err;
    const GifPicture gif = readGif(path("out.gif"));
    EXPECT_LE(gif.palette.size(), 256u);
    EXPECT_EQ(gif.width, 64);
}

TEST_F(ConvertTest, UiColoursMovesThePicturesColoursOutOfTheFrameAndCursorEntries) {
    std::vector<Colour> palette;
    for (int i = 0; i < 100; ++i) palette.push_back(colourNumber(i + 3));
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16 * 8; ++i) pixels.push_back(static_cast<uint8_t>(i % 2 == 0 ? 14 : i % 3 == 0 ? 77 : i % 10));
    writePng(path("in.png"), 16, 8, 3, 8, pixels, palette);
    const RunResult r = convert("tileset in.png out.gif --ui-colours");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("colour 14 of the image moved to"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("colour 77 of the image moved to"), std::string::npos) << r.err;
    const GifPicture gif = readGif(path("out.gif"));
    EXPECT_EQ(gif.palette.at(14), (Colour{255, 0, 255}));
    EXPECT_EQ(gif.palette.at(77), (Colour{0, 255, 0}));
    std::vector<Colour> expected;
    for (uint8_t p : pixels) expected.push_back(palette[p]);
    expectTileset(path("out.gif"), read("out.gif"), 16, 8, expected);
}

TEST_F(ConvertTest, RefusalsSayWhyEndWithStatus1AndWriteNothing) {
    std::vector<uint8_t> big(400 * 208 * 3, 7);
    writePng(path("big.png"), 400, 208, 2, 8, big);
    std::vector<uint8_t> odd(12 * 8 * 3, 7);
    writePng(path("odd.png"), 12, 8, 2, 8, odd);
    write("text.png", "hello");
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"tileset big.png out.gif", "big.png: 400 x 208 is larger than the 320 x 200"},
        {"tileset odd.png out.gif --pack", "odd.png: 12 x 8 is not a whole number of 8 x 8 tiles"},
        {"tileset big.png out.gif --pack --tile 8 208", "--tile 8 208: tiles must fit into 320 x 200"},
        {"tileset text.png out.gif", "text.png: not a PNG, GIF or BMP image"},
        {"tileset missing.png out.gif", "missing.png: cannot be read"},
        {"tileset /dev/null out.gif", "/dev/null: cannot be read (not a regular file)"},
        {"tileset big.png out.gif --dedupe", "--dedupe needs --pack"},
        {"tileset big.png out.gif --pack", "big.png: 1300 tiles, more than the 1000 that fit into 320 x 200"},
        {"tileset odd.png nofolder/out.gif", "nofolder/out.gif: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult r = convert(c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(exists("out.gif"));
        EXPECT_FALSE(exists("out.tiles.txt"));
    }
}

// The editor itself, started on a native map file that lays the tiles out in order, shows
// the converted picture in its map view pixel for pixel.
TEST_F(ConvertTest, TheHeadlessEditorShowsTheConvertedTileset) {
    const int columns = 8, rows = 6;
    std::vector<uint8_t> pixels;
    std::vector<Colour> expected;
    for (int y = 0; y < rows * 8; ++y)
        for (int x = 0; x < columns * 8; ++x) {
            const Colour k = colourNumber((x * 3 + y * 5) % 200 + 1);
            pixels.insert(pixels.end(), {k.r, k.g, k.b});
            expected.push_back(k);
        }
    writePng(path("art.png"), columns * 8, rows * 8, 2, 8, pixels);
    ASSERT_EQ(convert("tileset art.png art.gif").status, 0);
    std::string mapFile = "8\r\n8\r\n48\r\n8\r\n6\r\nart.gif\r\n";
    for (int n = 0; n < columns * rows; ++n) mapFile += std::to_string(n) + (n % columns == columns - 1 ? "\r\n" : " ");
    write("art.dat", mapFile);
    // In strip mode (Tab) the mouse arrow stays in the strip, out of the view.
    const RunResult r = headless("line 8\nline 6\nline art.dat\nframes 2\npress TAB\nframes 1\nrelease TAB\nframes 1\nmouse 0 0\nframes 2\n"
                                 "screenshot shot.ppm\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ppm = read("shot.ppm");
    ASSERT_EQ(ppm.size(), 15u + 320 * 200 * 3);
    int wrong = 0;
    for (int y = 0; y < rows * 8; ++y)
        for (int x = 0; x < columns * 8; ++x) {
            const size_t at = 15 + 3 * (static_cast<size_t>(20 + y) * 320 + 10 + x);  // the view's top-left is (10, 20)
            const Colour shown{uint8_t(ppm[at]), uint8_t(ppm[at + 1]), uint8_t(ppm[at + 2])};
            if (!(shown == throughDac(expected[static_cast<size_t>(y) * columns * 8 + x])) && wrong++ == 0)
                ADD_FAILURE() << "first wrong pixel of the view: " << x << ", " << y;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ConvertTest, UsageErrorsEndWithStatus2AndHelpWith0) {
    for (const char* arguments : {"", "tileset", "tileset a.png", "tileset a.png b.gif --transparent 12345",
                                  "tileset a.png b.gif --bogus", "nosuchcommand"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(convert(arguments).status, 2);
    }
    for (const char* arguments : {"--help", "tileset --help", "--version"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(convert(arguments).status, 0);
    }
    convert("--help");
    EXPECT_NE(read(".stdout").find("tileset"), std::string::npos);
}

}  // namespace
