// PNG through libpng, GIF through giflib, BMP read here (its uncompressed forms are a header
// and rows of pixels, which no Debian library offers on its own).
#include "convert/Image.h"

#include <csetjmp>
#include <cstring>
#include <functional>
#include <memory>
#include <gif_lib.h>
#include <png.h>

#include "convert/OutputFiles.h"
#include "convert/Report.h"

namespace {

// 64 million pixels: a picture of 8192 x 8192 at most, converted within about 600 MB.
constexpr int64_t largestPixelCount = int64_t{1} << 26;

void refuseIfTooLarge(const std::string& name, int64_t width, int64_t height) {
    if (width * height > largestPixelCount)
        Report::refuse(name + ": " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is too large to convert");
}

// ---- PNG ----

struct PngSource {
    const std::string* bytes = nullptr;
    size_t position = 0;
};

void pngReadBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes->size() - source->position < count) png_error(png, "the file ends early");
    std::memcpy(out, source->bytes->data() + source->position, count);
    source->position += count;
}

void pngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Indexed PNGs keep their indexes (1, 2 and 4 bits a pixel are unpacked); every other kind
// is expanded to 8-bit RGBA.
SourceImage readPng(const std::string& name, const std::string& bytes) {
    std::string error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, pngError, pngWarning);
    png_infop info = png_create_info_struct(png);
    PngSource source{&bytes, 0};
    SourceImage image;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        Report::refuse(name + ": damaged PNG: " + error);
    }
    png_set_read_fn(png, &source, pngReadBytes);
    png_read_info(png, info);
    const int colourType = png_get_color_type(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    if (static_cast<int64_t>(image.width) * image.height > largestPixelCount) {
        png_destroy_read_struct(&png, &info, nullptr);
        Report::refuse(name + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " pixels is too large to convert");
    }
    int channels = 4;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        image.indexed = true;
        channels = 1;
        png_set_packing(png);
        png_colorp plte = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &plte, &count);
        for (int i = 0; i < count; ++i) image.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
        image.clearIndex.assign(image.palette.size(), false);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0)
            for (int i = 0; i < alphaCount && i < count; ++i) image.clearIndex[i] = alpha[i] == 0;
    } else {
        png_set_expand(png);
        png_set_scale_16(png);  // the nearest 8-bit value; dropping the low byte is up to 1 off
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    std::vector<uint8_t> pixels(static_cast<size_t>(image.width) * image.height * channels);
    for (int y = 0; y < image.height; ++y) rows.push_back(pixels.data() + static_cast<size_t>(y) * image.width * channels);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (image.indexed) {
        for (uint8_t index : pixels)
            if (index >= image.palette.size())
                Report::refuse(name + ": a pixel uses colour " + std::to_string(index) + ", past the PNG's " +
                               std::to_string(image.palette.size()) + "-colour table");
        image.indexes = std::move(pixels);
    } else {
        image.rgba = std::move(pixels);
    }
    return image;
}

// ---- GIF ----

struct GifSource {
    const std::string* bytes = nullptr;
    size_t position = 0;
};

int gifReadBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), source->bytes->size() - source->position);
    std::memcpy(out, source->bytes->data() + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

std::vector<Rgb> coloursOf(const ColorMapObject* map) {
    std::vector<Rgb> colours;
    if (map != nullptr)
        for (int i = 0; i < map->ColorCount; ++i)
            colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return colours;
}

// giflib leaves the code 0 when its reads come up short.
std::string gifError(int code) {
    if (code == 0) return "the file ends early";
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "giflib error " + std::to_string(code);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// The rows of the first image, in their stored order: the four passes of an interlaced one.
std::vector<uint8_t> readGifRaster(GifFileType* gif, const std::function<void(const std::string&)>& damaged) {
    const GifImageDesc& d = gif->Image;
    std::vector<uint8_t> raster(static_cast<size_t>(d.Width) * d.Height);
    std::vector<int> order;
    if (d.Interlace) {
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < d.Height; y += steps[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < d.Height; ++y) order.push_back(y);
    }
    for (int y : order)
        if (d.Width > 0 && DGifGetLine(gif, raster.data() + static_cast<size_t>(y) * d.Width, d.Width) != GIF_OK)
            damaged(gifError(gif->Error));
    return raster;
}

// The logical screen filled with the background colour and the first image drawn at its
// place; what follows the first image is not read, so a damaged later frame of an animation
// does not matter. The colours of a local table come after the global table's entries, an
// equal colour sharing the global entry.
SourceImage readGif(const std::string& name, const std::string& bytes) {
    GifSource source{&bytes, 0};
    int error = 0;
    const std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&source, gifReadBytes, &error));
    if (file == nullptr) Report::refuse(name + ": damaged GIF: " + gifError(error));
    GifFileType* gif = file.get();
    const std::function<void(const std::string&)> damaged = [&](const std::string& why) {
        Report::refuse(name + ": damaged GIF: " + why);
    };
    refuseIfTooLarge(name, gif->SWidth, gif->SHeight);
    GraphicsControlBlock control;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    for (bool atImage = false; !atImage;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) damaged(gifError(gif->Error));
        if (type == TERMINATE_RECORD_TYPE) damaged("it holds no image");
        atImage = type == IMAGE_DESC_RECORD_TYPE;
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) damaged(gifError(gif->Error));
        // The last control block before the image is the image's.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
            DGifExtensionToGCB(block[0], block + 1, &control);
        while (block != nullptr)
            if (DGifGetExtensionNext(gif, &block) != GIF_OK) damaged(gifError(gif->Error));
    }
    if (DGifGetImageDesc(gif) != GIF_OK) damaged(gifError(gif->Error));
    const GifImageDesc& d = gif->Image;
    refuseIfTooLarge(name, d.Width, d.Height);
    const std::vector<uint8_t> raster = readGifRaster(gif, damaged);
    SourceImage image;
    image.indexed = true;
    image.width = gif->SWidth;
    image.height = gif->SHeight;
    // Some encoders leave the screen 0 x 0; viewers then show the image where it reaches.
    if (image.width == 0 || image.height == 0) {
        image.width = d.Left + d.Width;
        image.height = d.Top + d.Height;
        refuseIfTooLarge(name, image.width, image.height);
    }
    if (image.width == 0 || image.height == 0) damaged("it holds no pixels");
    image.palette = coloursOf(gif->SColorMap);
    std::vector<uint8_t> localToMerged;
    if (d.ColorMap != nullptr) {
        for (const Rgb& colour : coloursOf(d.ColorMap)) {
            size_t at = 0;
            while (at < image.palette.size() && !(image.palette[at] == colour)) ++at;
            if (at == image.palette.size()) image.palette.push_back(colour);
            localToMerged.push_back(static_cast<uint8_t>(std::min<size_t>(at, 255)));
        }
        if (image.palette.size() > 256)
            Report::refuse(name + ": the global and local colour tables hold " + std::to_string(image.palette.size()) +
                           " different colours together, more than 256");
    }
    if (image.palette.empty()) image.palette = {{0, 0, 0}, {255, 255, 255}};
    image.clearIndex.assign(image.palette.size(), false);
    if (control.TransparentColor != NO_TRANSPARENT_COLOR) {
        int index = control.TransparentColor;
        if (!localToMerged.empty()) index = index < static_cast<int>(localToMerged.size()) ? localToMerged[index] : -1;
        if (index >= 0 && index < static_cast<int>(image.clearIndex.size())) image.clearIndex[index] = true;
    }
    const uint8_t background = static_cast<uint8_t>(gif->SBackGroundColor < static_cast<int>(image.palette.size())
                                                        ? gif->SBackGroundColor : 0);
    image.indexes.assign(static_cast<size_t>(image.width) * image.height, background);
    for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
            const int sx = d.Left + x, sy = d.Top + y;
            if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
            uint8_t index = raster[static_cast<size_t>(y) * d.Width + x];
            if (!localToMerged.empty()) index = index < localToMerged.size() ? localToMerged[index] : 0;
            if (index >= image.palette.size()) index = 0;
            image.indexes[static_cast<size_t>(sy) * image.width + sx] = index;
        }
    }
    return image;
}

// ---- BMP ----

uint32_t le(const std::string& b, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

constexpr uint32_t bmpRle8 = 1, bmpRle4 = 2, bmpBitFields = 3;

// Run-length coded indexes, bottom row first (ImageMagick writes 8-bit BMPs this way unless
// told otherwise). Pairs of bytes: a count and an index (RLE4: two indexes taken in turn)
// repeated count times, or 0 and an escape: 0 ends the row, 1 the picture, 2 moves right
// and up by the next two bytes, 3 and more give that many indexes as they are, padded to
// an even number of bytes. Pixels the codes skip keep index 0; codes past the right edge
// are dropped.
void readBmpRle(const std::string& b, size_t at, int bits, SourceImage& image,
                const std::function<void(const std::string&)>& damaged) {
    int x = 0;
    int64_t row = 0;
    auto put = [&](uint8_t index) {
        if (x < image.width && row < image.height) {
            if (index >= image.palette.size()) damaged("a pixel past the colour table");
            image.indexes[static_cast<size_t>(image.height - 1 - row) * image.width + x] = index;
        }
        ++x;
    };
    auto byteAt = [&](size_t i) {
        if (i >= b.size()) damaged("the pixels are cut short");
        return static_cast<uint8_t>(b[i]);
    };
    for (;;) {
        if (row >= image.height && at >= b.size()) return;  // every row given, no end code
        const uint8_t count = byteAt(at), value = byteAt(at + 1);
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(bits == 8 ? value : i % 2 == 0 ? value >> 4 : value & 15);
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            x += byteAt(at);
            row += byteAt(at + 1);
            at += 2;
        } else {
            const size_t length = bits == 8 ? value : (value + 1u) / 2;
            for (int i = 0; i < value; ++i) {
                const uint8_t byte = byteAt(at + (bits == 8 ? i : i / 2));
                put(bits == 8 ? byte : i % 2 == 0 ? byte >> 4 : byte & 15);
            }
            at += length + length % 2;
        }
        if (row > image.height) damaged("the runs go past the top row");
    }
}

// Windows bitmaps uncompressed (or with bit fields in the standard order) or run-length
// coded: 1, 4 and 8 bits a pixel are indexed, 24 and 32 true colour. Rows are stored
// bottom-up unless the height is negative, each padded to 4 bytes.
SourceImage readBmp(const std::string& name, const std::string& b) {
    const std::function<void(const std::string&)> damaged = [&](const std::string& why) {
        Report::refuse(name + ": unsupported or damaged BMP: " + why);
    };
    if (b.size() < 54) damaged("the headers are cut short");
    const uint32_t dataOffset = le(b, 10, 4), headerSize = le(b, 14, 4);
    if (headerSize < 40) damaged("an OS/2 header");
    const int32_t width = static_cast<int32_t>(le(b, 18, 4)), rawHeight = static_cast<int32_t>(le(b, 22, 4));
    const int bits = static_cast<int>(le(b, 28, 2));
    const uint32_t compression = le(b, 30, 4);
    uint32_t colours = le(b, 46, 4);
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > largestPixelCount) damaged("its size");
    const bool rle = (compression == bmpRle8 && bits == 8) || (compression == bmpRle4 && bits == 4);
    if (compression != 0 && !rle && !(compression == bmpBitFields && bits == 32)) damaged("compressed pixels");
    if (rle && topDown) damaged("run-length coded rows stored top-down");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) damaged(std::to_string(bits) + " bits a pixel");
    SourceImage image;
    image.width = width;
    image.height = static_cast<int>(height);
    image.indexed = bits <= 8;
    if (image.indexed) {
        if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
        const size_t table = 14 + headerSize;
        if (b.size() < table + 4 * colours) damaged("the colour table is cut short");
        for (uint32_t i = 0; i < colours; ++i) {
            const size_t at = table + 4 * i;
            image.palette.push_back({static_cast<uint8_t>(b[at + 2]), static_cast<uint8_t>(b[at + 1]),
                                     static_cast<uint8_t>(b[at])});
        }
        image.clearIndex.assign(image.palette.size(), false);
        image.indexes.resize(static_cast<size_t>(width) * height);
    } else {
        image.rgba.resize(static_cast<size_t>(width) * height * 4);
    }
    if (rle) {
        readBmpRle(b, dataOffset, bits, image, damaged);
        return image;
    }
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    if (b.size() < dataOffset + stride * height) damaged("the pixels are cut short");
    for (int64_t row = 0; row < height; ++row) {
        const int64_t y = topDown ? row : height - 1 - row;
        const size_t line = dataOffset + stride * row;
        for (int x = 0; x < width; ++x) {
            const size_t out = static_cast<size_t>(y) * width + x;
            if (image.indexed) {
                const size_t bit = static_cast<size_t>(x) * bits;
                const uint8_t byte = static_cast<uint8_t>(b[line + bit / 8]);
                const int shift = 8 - bits - static_cast<int>(bit % 8);
                const uint8_t index = static_cast<uint8_t>((byte >> shift) & ((1 << bits) - 1));
                if (index >= image.palette.size()) damaged("a pixel past the colour table");
                image.indexes[out] = index;
            } else {
                const size_t at = line + static_cast<size_t>(x) * (bits / 8);
                image.rgba[4 * out] = static_cast<uint8_t>(b[at + 2]);
                image.rgba[4 * out + 1] = static_cast<uint8_t>(b[at + 1]);
                image.rgba[4 * out + 2] = static_cast<uint8_t>(b[at]);
                image.rgba[4 * out + 3] = 0xFF;  // the fourth byte of 32-bit BMPs is rarely alpha
            }
        }
    }
    return image;
}

}  // namespace

namespace ImageRead {

SourceImage read(const std::string& name) {
    const std::string bytes = Output::readInput(name);
    if (bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0)
        return readPng(name, bytes);
    if (bytes.compare(0, 3, "GIF") == 0) return readGif(name, bytes);
    if (bytes.compare(0, 2, "BM") == 0) return readBmp(name, bytes);
    Report::refuse(name + ": not a PNG, GIF or BMP image");
}

}  // namespace ImageRead
