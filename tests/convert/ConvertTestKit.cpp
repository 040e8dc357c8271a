/*
 * Runs programs through the shell inside a temporary folder made for each test, and writes and
 * reads pictures there. A test puts its input files in place, runs a command, then looks at the
 * exit status, the captured error text and the files left behind. Pictures are made with libpng
 * and giflib rather than the converter, so its results are checked against independent code.
 * Colours are compared after a pass through six bits, the precision of the editor's palette.
 */
#include "ConvertTestKit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gif_lib.h>
#include <memory>
#include <png.h>
#include <sstream>
#include <sys/wait.h>

#include "pc/Machine.h"
#include "tileset/Gif.h"

// Drops to six bits and widens again so that 0 stays 0 and 63 becomes 255. For 200: six = 50, and
// 4 * 50 + 50 / 16 = 203.
Colour throughDac(Colour c) {
    auto back = [](uint8_t v) {
        const int six = v >> 2;
        return static_cast<uint8_t>(4 * six + six / 16);
    };
    return {back(c.r), back(c.g), back(c.b)};
}

void ConvertTest::SetUp() {
    // mkdtemp overwrites the X's in place, so this has to be a writable array.
    char name[] = "/tmp/convert-test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
}

void ConvertTest::TearDown() {
    // A failed test keeps its folder so that its files can be looked at.
    if (!HasFailure()) std::system(("rm -rf '" + dir + "'").c_str());
    else std::printf("the test's folder is kept: %s\n", dir.c_str());
}

namespace {
RunResult runIn(const std::string& dir, const std::string& command) {
    // Relative names resolve in the folder because of the cd. Both outputs go to files there that
    // the next run overwrites; a test that wants the standard output reads .stdout before running
    // anything else.
    const std::string full = "cd '" + dir + "' && " + command + " >.stdout 2>.stderr";
    const int raw = std::system(full.c_str());
    RunResult result;
    // The raw value is a wait status, not an exit code; -1 means that the shell did not exit
    // normally.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(dir + "/.stderr");
    std::stringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
}
}  // namespace

RunResult ConvertTest::run(const std::string& command) const { return runIn(dir, command); }

// The arguments are pasted in as they are and split by the shell, so a name with spaces needs its
// own quotes.
RunResult ConvertTest::convert(const std::string& arguments) const {
    return runIn(dir, std::string("'") + CONVERT_PROGRAM + "' " + arguments);
}

RunResult ConvertTest::headless(const std::string& script) const {
    write("run.script", script);
    return runIn(dir, std::string("'") + HEADLESS_PROGRAM + "' run.script");
}

bool ConvertTest::exists(const std::string& name) const { return std::ifstream(path(name)).good(); }

// A missing file reads as an empty string, just like an empty one; use exists where the difference
// matters.
std::string ConvertTest::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ConvertTest::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
}

// pixels must hold height full rows; the size is not checked. Below 8 bits it still takes one byte
// per index.
void writePng(const std::string& file, int width, int height, int colourType, int bitDepth,
              const std::vector<uint8_t>& pixels, const std::vector<Colour>& palette,
              const std::vector<uint8_t>& alphas) {
    FILE* out = std::fopen(file.c_str(), "wb");
    // A fatal assertion leaves only this helper, not the test that called it.
    ASSERT_NE(out, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    for (const Colour& c : palette) plte.push_back({c.r, c.g, c.b});
    if (!plte.empty()) png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    png_write_info(png, info);
    // Lets libpng pack the one-byte indexes into 1, 2 or 4 bits as rows are written.
    if (bitDepth < 8) png_set_packing(png);
    // Also gives the row stride: 16-bit RGBA takes 4 * 2 = 8 bytes a pixel, so at width 5 row 2
    // starts at byte 80.
    const int bytesPerPixel = (colourType == 3 ? 1 : colourType == 2 ? 3 : 4) * (bitDepth == 16 ? 2 : 1);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * width * bytesPerPixel]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

namespace {
// giflib copies the colours, so the vector may go. It returns null unless the count is a power of
// two from 2 to 256.
ColorMapObject* mapOf(const std::vector<Colour>& colours) {
    std::vector<GifColorType> c;
    for (const Colour& k : colours) c.push_back({k.r, k.g, k.b});
    return GifMakeMapObject(static_cast<int>(c.size()), c.data());
}
}  // namespace

void writeGif89(const std::string& file, int width, int height, const std::vector<Colour>& global,
                const std::vector<Colour>& local, const std::vector<uint8_t>& indexes, int transparent) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    gif->SBackGroundColor = 0;
    gif->SColorMap = mapOf(global);
    SavedImage* image = GifMakeSavedImage(gif, nullptr);
    image->ImageDesc = {0, 0, width, height, false, mapOf(local)};
    // giflib releases raster data with free, hence malloc and not new.
    image->RasterBits = static_cast<GifByteType*>(std::malloc(indexes.size()));
    std::copy(indexes.begin(), indexes.end(), image->RasterBits);
    GraphicsControlBlock control{};
    control.TransparentColor = transparent;
    // Index 0 refers to the image added above, so this cannot come earlier. The extension is also
    // what makes giflib write the 89a signature.
    EGifGCBToSavedExtension(&control, gif, 0);
    // On success this writes everything gathered so far, closes the file and frees gif, which must
    // not be touched afterwards.
    ASSERT_EQ(EGifSpew(gif), GIF_OK);
}

GifPicture readGif(const std::string& file) {
    GifPicture picture;
    std::ifstream in(file, std::ios::binary);
    char signature[6] = {};
    in.read(signature, 6);
    picture.signature.assign(signature, 6);
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        // ASSERT macros need a void function, so the failure is recorded and a picture with only
        // its signature filled is returned.
        ADD_FAILURE() << "giflib cannot read " << file;
        return picture;
    }
    picture.width = gif->SWidth;
    picture.height = gif->SHeight;
    picture.imageCount = gif->ImageCount;
    picture.extensionBlocks = gif->ExtensionBlockCount;
    if (gif->ImageCount > 0) {
        const SavedImage& first = gif->SavedImages[0];
        picture.localTable = first.ImageDesc.ColorMap != nullptr;
        // Adds the blocks before the first image to those after the last; blocks of further images
        // are not counted.
        picture.extensionBlocks += first.ExtensionBlockCount;
        picture.indexes.assign(first.RasterBits, first.RasterBits + first.ImageDesc.Width * first.ImageDesc.Height);
    }
    if (gif->SColorMap != nullptr)
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i)
            picture.palette.push_back(
                {gif->SColorMap->Colors[i].Red, gif->SColorMap->Colors[i].Green, gif->SColorMap->Colors[i].Blue});
    // Frees the raster and tables, so everything wanted has been copied into picture by now.
    DGifCloseFile(gif, &error);
    return picture;
}

// Decodes in a fresh machine and widens the palette with throughDac's formula, so results compare
// directly with throughDac of the source colours.
std::vector<Colour> editorColours(const std::string& bytes, int width, int height) {
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    const GifDecodeResult result = decodeGif(*pc, bytes);
    EXPECT_EQ(result.refusal, GifRefusal::none);
    std::vector<Colour> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are screenWidth apart whatever the picture's width, so the area asked for must
            // fit on the screen.
            const uint8_t* dac = pc->palette[pc->screen[y * screenWidth + x]];
            const auto eight = [](uint8_t v) { return static_cast<uint8_t>(4 * (v & 63) + (v & 63) / 16); };
            colours.push_back({eight(dac[0]), eight(dac[1]), eight(dac[2])});
        }
    return colours;
}
