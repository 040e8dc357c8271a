/*
 * Saves the emulated screen as a PNG that keeps its 256-colour palette, at the screen's own
 * resolution and without bar or help card. write picks an unused name in the current directory and
 * writeIndexedPng encodes the file, removing it again if anything fails after it was opened.
 */
#include "window/Screenshot.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pc/Machine.h"
#include "window/Picture.h"

namespace {

bool exists(const std::string& name) {
    struct stat info;
    return stat(name.c_str(), &info) == 0;
}

// Local time to the second. The stamp takes 15 characters and a terminating zero, well within the
// buffer.
std::string timeStamped() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string("tilemap13-") + stamp;
}

}  // namespace

namespace Screenshots {

bool writeIndexedPng(const Machine& pc, const std::string& file) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {Pictures::dacTo8Bit(pc.palette[i][0]), Pictures::dacTo8Bit(pc.palette[i][1]),
                      Pictures::dacTo8Bit(pc.palette[i][2])};
    volatile bool written = false;  // read after a longjmp from libpng
    // libpng's default error handler jumps back here, where setjmp then returns non-zero; the
    // block is skipped and the cleanup below still runs.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, out);
        png_set_IHDR(png, info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, palette, 256);
        png_write_info(png, info);
        for (int y = 0; y < screenHeight; ++y) png_write_row(png, pc.screen + y * screenWidth);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so a full disk may show only now.
    const bool closed = std::fclose(out) == 0;
    if (!(closed && written)) std::remove(file.c_str());
    return closed && written;
}

std::string write(const Machine& pc, std::string& error) {
    const std::string stem = timeStamped();
    std::string name = stem + ".png";
    // A second picture within the same second gets the ending -2, the next -3.
    for (int n = 2; exists(name); ++n) name = stem + "-" + std::to_string(n) + ".png";
    // Reset so that an older error is not reported as the cause; libpng can also fail without
    // setting errno, which the general message covers.
    errno = 0;
    if (writeIndexedPng(pc, name)) return name;
    error = errno != 0 ? std::strerror(errno) : "the PNG could not be written";
    return {};
}

}  // namespace Screenshots
