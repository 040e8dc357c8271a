/*
 * Turns the machine's screen state into files. textDump and rgbPixels build the content in memory
 * without changing the machine. The text and PPM writers then hand finished bytes to writeBytes,
 * while the PNG writer feeds the same RGB rows to libpng. Each writer reports failure through its
 * result.
 */
#include "headless/ScreenFiles.h"

#include <png.h>

#include <cstdio>

#include "pc/CodePage437.h"
#include "pc/Machine.h"

namespace {

// A 6-bit DAC value as 8 bits: 0 stays 0 and 63 becomes 255.
uint8_t eightBit(uint8_t dacValue) {
    // Adding the top two of the six bits at the bottom stretches the range evenly: 63 gives 252 +
    // 3 = 255, and 32 gives 128 + 2 = 130.
    const int v = dacValue & 63;
    return static_cast<uint8_t>(4 * v + v / 16);
}


}  // namespace

namespace ScreenFiles {

bool writeBytes(const std::string& file, const std::string& bytes) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also flushes, so
    // an error that shows only then counts as a failure.
    return std::fclose(out) == 0 && written;
}

std::string textDump(const Machine& pc) {
    std::string dump;
    for (int row = 0; row < textRows; ++row) {
        for (int col = 0; col < textColumns; ++col) dump += CodePage437::toUtf8(pc.textCells[row][col]);
        dump += '\n';
    }
    return dump;
}

std::string rgbPixels(const Machine& pc) {
    std::string rgb;
    rgb.reserve(screenWidth * screenHeight * 3);
    for (const uint8_t colour : pc.screen)
        for (int component = 0; component < 3; ++component)
            rgb += static_cast<char>(eightBit(pc.palette[colour][component]));
    return rgb;
}

bool writeText(const Machine& pc, const std::string& file) { return writeBytes(file, textDump(pc)); }

bool writePpm(const Machine& pc, const std::string& file) {
    return writeBytes(file, "P6\n" + std::to_string(screenWidth) + " " + std::to_string(screenHeight) +
                                "\n255\n" + rgbPixels(pc));
}

bool writePng(const Machine& pc, const std::string& file) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before setjmp, so that a jump back from libpng does not skip over the string's
    // construction.
    const std::string rgb = rgbPixels(pc);
    volatile bool written = false;  // read after a longjmp from libpng
    // With no error handlers given, libpng reports an error by jumping back to this test with a
    // value other than 0; the body is then skipped and the clean-up below still runs.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < screenHeight; ++y)
            png_write_row(png, reinterpret_cast<png_const_bytep>(rgb.data() + y * screenWidth * 3));
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0 && written;
}

}  // namespace ScreenFiles
