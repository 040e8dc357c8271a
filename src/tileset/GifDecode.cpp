// The GIF87a decoder: header checks, palette, background and the LZW image data written
// straight into screen memory.
//
// The decoder reads files from anyone. Every read goes through FileBytes, which gives 0
// past the end of the file; every table index is a code masked to at most 12 bits; the
// string stack is bounded; and every loop consumes file bytes or ends, so no input can
// make it leave its tables or run without end.
#include <algorithm>
#include <cstring>

#include "pc/Failure.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "tileset/Gif.h"

namespace {

constexpr int tableSize = 4096;   // codes are at most 12 bits wide
constexpr int maxCodeBits = 12;
constexpr int maxMinimumCodeSize = maxCodeBits - 1;

// The whole file in memory; a byte requested past its end reads as 0, so a short file
// runs into zeros rather than into a read failure.
struct FileBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;

    uint8_t next() {
        const uint8_t byte = pos < size ? data[pos] : 0;
        ++pos;
        return byte;
    }
    // Two-byte numbers are little-endian and signed.
    int16_t nextWord() {
        const int low = next();
        const int high = next();
        return static_cast<int16_t>(low | high << 8);
    }
};

struct ScreenDescriptor {
    int16_t width = 0;
    int16_t height = 0;
    uint8_t flags = 0;
    uint8_t background = 0;
    int colourTableBytes = 0;            // 0 without a global colour table
    uint8_t colourTable[3 * 256] = {};
};

struct ImageDescriptor {
    int16_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    int minimumCodeSize = 0;
};

// Where the next pixel goes. Positions are the 16-bit values of the format: an edge or a
// row past 32767 is failure 6, as every 16-bit sum of the editor is.
struct Raster {
    uint8_t* screen = nullptr;
    int x = 0, y = 0;
    int left = 0, top = 0;
    int rightEdge = 0, bottomEdge = 0;
    bool interlaced = false;
    int pass = 0;
    int rowStep = 8;
    bool done = false;   // no later row of the image can reach the screen
};

void nextRow(Raster& r) {
    if (!r.interlaced) {
        r.y = toInt16(r.y + 1);
    } else {
        r.y = toInt16(r.y + r.rowStep);
        // A pass whose first row lies at or below the bottom edge has no rows of the image
        // and is skipped (images 1 to 4 rows high). From pass 4 on the rows simply advance.
        while (r.y >= r.bottomEdge && r.pass < 4) {
            ++r.pass;
            switch (r.pass) {
            case 1: r.y = toInt16(r.top + 4); r.rowStep = 8; break;
            case 2: r.y = toInt16(r.top + 2); r.rowStep = 4; break;
            case 3: r.y = toInt16(r.top + 1); r.rowStep = 2; break;
            default: break;
            }
        }
    }
    r.x = r.left;
    // The rows of a pass that lie below the screen come before the next pass in the data,
    // so an interlaced image is decoded on until its last pass (rows 1, 3, 5, ...) has
    // passed row 199; only then are the top 200 rows whole.
    r.done = r.y > screenHeight - 1 && (!r.interlaced || r.pass >= 3);
}

// Puts `count` pixels at the raster position, row by row. Pixels off the screen are
// dropped. A row ends when x reaches the right edge; an image of width 0 or less never
// reaches it, and x runs on until it passes 32767.
void outputPixels(Raster& r, const uint8_t* pixels, int count) {
    while (count > 0) {
        const bool rowEnds = r.x < r.rightEdge;
        const int run = rowEnds ? r.rightEdge - r.x : 32768 - r.x;
        const int n = std::min(run, count);
        if (r.y >= 0 && r.y < screenHeight) {
            const int from = std::max(r.x, 0);
            const int to = std::min(r.x + n, screenWidth);
            if (from < to)
                std::memcpy(r.screen + r.y * screenWidth + from, pixels + (from - r.x), to - from);
        }
        r.x += n;
        pixels += n;
        count -= n;
        if (n == run) {
            if (!rowEnds) Failure::raise(6);
            nextRow(r);
        }
    }
}

// The common case inline: the pixels end before the row does and lie on the screen.
inline void putPixels(Raster& r, const uint8_t* pixels, int count) {
    const int x = r.x;
    if (count < r.rightEdge - x && x >= 0 && x + count <= screenWidth && r.y >= 0 && r.y < screenHeight) {
        uint8_t* target = r.screen + r.y * screenWidth + x;
        for (int i = 0; i < count; ++i) target[i] = pixels[i];
        r.x = x + count;
        return;
    }
    outputPixels(r, pixels, count);
}

// The image data: sub-blocks of a length byte and that many bytes. A sub-block of length 0
// where data is expected ends the data; past the end of the file that is the first zero.
struct DataStream {
    FileBytes& file;
    int blockLeft = 0;

    bool next(uint8_t& byte) {
        if (blockLeft == 0) {
            blockLeft = file.next();
            if (blockLeft == 0) return false;
        }
        --blockLeft;
        byte = file.next();
        return true;
    }
};

struct LzwTables {
    uint16_t prefix[tableSize] = {};   // a code's string without its last pixel
    uint8_t suffix[tableSize] = {};    // a code's last pixel; only its low byte is ever shown
    // The string of the current code, built from its end: the 4096-entry stack plus the
    // root pixel in front of it.
    uint8_t string[tableSize + 1] = {};
};

// Decodes the image data into the raster and says what ended it. Besides the end code and
// the last row, corrupt data ends it without a message, keeping what has been drawn: a
// code above next code, data that runs out before the end code, and a string chain that
// would overflow the 4096-entry stack (only a table with a loop in it has one that long).
GifEnd decodeImage(FileBytes& file, Raster& raster, int minimumCodeSize, GifDecodeResult& stats) {
    LzwTables tables;
    DataStream data{file};

    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    const int firstFreeCode = clearCode + 2;
    const int startCodeSize = minimumCodeSize + 1;
    const int startMaxCode = (1 << startCodeSize) - 1;

    int nextCode = firstFreeCode;
    int codeSize = startCodeSize;
    int maxCode = startMaxCode;
    uint32_t accumulator = 0;   // unread bits, the next code's lowest bit at bit 0
    int bitsLeft = 0;
    int previousCode = 0;
    uint8_t firstPixel = 0;
    stats.widestCodeBits = codeSize;

    // Codes are packed from the least significant bit of each byte upwards.
    auto readCode = [&](int& code) {
        while (bitsLeft < codeSize) {
            uint8_t byte = 0;
            if (!data.next(byte)) return false;
            accumulator |= static_cast<uint32_t>(byte) << bitsLeft;
            bitsLeft += 8;
        }
        code = static_cast<int>(accumulator & static_cast<uint32_t>(maxCode));
        accumulator >>= codeSize;
        bitsLeft -= codeSize;
        return true;
    };

    // The stream starts with the table as a clear code leaves it, whether or not its first
    // code is a clear: encoders should send one first but need not.
    bool afterClear = true;
    for (;;) {
        int code = 0;
        if (!readCode(code)) return GifEnd::dataEnded;
        if (code == endCode) return GifEnd::endCode;

        if (code == clearCode) {
            ++stats.clearCodes;
            nextCode = firstFreeCode;
            codeSize = startCodeSize;
            maxCode = startMaxCode;
            afterClear = true;
            continue;
        }
        if (afterClear) {
            // The first code after a clear adds no entry: there is no previous string.
            firstPixel = static_cast<uint8_t>(code);
            putPixels(raster, &firstPixel, 1);
            previousCode = code;
            afterClear = false;
        } else {
            if (code > nextCode) return GifEnd::codeAboveNext;
            int top = tableSize + 1;
            int current = code;
            if (code == nextCode) {
                tables.string[--top] = firstPixel;
                current = previousCode;
            }
            while (current >= firstFreeCode) {
                if (top == 1) return GifEnd::stackFull;
                tables.string[--top] = tables.suffix[current];
                current = tables.prefix[current];
            }
            firstPixel = static_cast<uint8_t>(current);
            tables.string[--top] = firstPixel;
            putPixels(raster, tables.string + top, tableSize + 1 - top);

            // From entry 4095 on no entry is added and codes stay 12 bits wide until a clear.
            if (nextCode < tableSize) {
                tables.prefix[nextCode] = static_cast<uint16_t>(previousCode);
                tables.suffix[nextCode] = firstPixel;
                ++nextCode;
                if (nextCode > maxCode && codeSize < maxCodeBits) {
                    ++codeSize;
                    maxCode = maxCode * 2 + 1;
                    stats.widestCodeBits = std::max(stats.widestCodeBits, codeSize);
                }
            }
            previousCode = code;
        }
        if (raster.done) return GifEnd::lastRow;
    }
}

// Reads the headers up to the image's minimum code size; refuses what the loader cannot use.
GifRefusal readHeaders(FileBytes& file, ScreenDescriptor& screen, ImageDescriptor& image,
                       GifDecodeResult& result) {
    static const char signature[] = "GIF87a";
    bool same = true;
    for (int i = 0; i < 6; ++i) same = (file.next() == static_cast<uint8_t>(signature[i])) && same;
    if (!same) return GifRefusal::notGif87a;

    screen.width = file.nextWord();
    screen.height = file.nextWord();
    screen.flags = file.next();
    screen.background = file.next();
    if (file.next() != 0) return GifRefusal::badScreenDescriptor;

    // The grid always divides by 8, whatever the tile size; a count that does not fit the
    // 16-bit tileCount, or comes out negative, is refused here, before the screen changes.
    const int tilesPerRow = screen.width / 8;
    const int tileRows = screen.height / 8;
    const int tileCount = tilesPerRow * tileRows;
    if (tileCount < 0 || tileCount > 32767) return GifRefusal::tooLarge;
    result.tilesPerRow = static_cast<int16_t>(tilesPerRow);
    result.tileRows = static_cast<int16_t>(tileRows);
    result.tileCount = static_cast<int16_t>(tileCount);

    if (screen.flags & 0x80) {
        screen.colourTableBytes = 3 << ((screen.flags & 7) + 1);
        for (int i = 0; i < screen.colourTableBytes; ++i) screen.colourTable[i] = file.next();
    }

    // Extensions are skipped whatever their label; the trailer 0x3B or any other byte here
    // means there is no image to show.
    for (;;) {
        const uint8_t introducer = file.next();
        if (introducer == 0x2C) break;
        if (introducer != 0x21) return GifRefusal::unknownBlock;
        file.next();  // the label
        for (int length = file.next(); length != 0; length = file.next()) file.pos += length;
    }

    image.left = file.nextWord();
    image.top = file.nextWord();
    image.width = file.nextWord();
    image.height = file.nextWord();
    const uint8_t imageFlags = file.next();
    if (imageFlags & 0x80) return GifRefusal::localColourTable;
    image.interlaced = (imageFlags & 0x40) != 0;
    image.minimumCodeSize = file.next();
    return GifRefusal::none;
}

}  // namespace

const char* refusalText(GifRefusal refusal) {
    switch (refusal) {
    case GifRefusal::none: return nullptr;
    case GifRefusal::notGif87a: return "Not a GIF87a file.";
    case GifRefusal::badScreenDescriptor: return "Bad screen descriptor.";
    case GifRefusal::unknownBlock: return "Unknown extension type.";
    case GifRefusal::localColourTable: return "Can't handle local colormaps.";
    case GifRefusal::tooLarge: return "Tileset too large.";
    }
    return nullptr;
}

GifDecodeResult decodeGif(Machine& pc, std::string_view fileBytes) {
    GifDecodeResult result;
    FileBytes file{reinterpret_cast<const uint8_t*>(fileBytes.data()), fileBytes.size()};
    ScreenDescriptor screen;
    ImageDescriptor image;
    result.refusal = readHeaders(file, screen, image, result);
    if (result.refusal != GifRefusal::none) return result;

    // The image's edges are 16-bit sums like every other; they are known before the screen
    // is touched.
    Raster raster;
    raster.screen = Screen::memory(pc);
    raster.left = raster.x = image.left;
    raster.top = raster.y = image.top;
    raster.rightEdge = toInt16(image.left + image.width);
    raster.bottomEdge = toInt16(image.top + image.height);
    raster.interlaced = image.interlaced;

    // Display set-up comes only after every check has passed: a refused file leaves the
    // dialogue on the screen.
    Screen::setMode13h(pc);
    if (screen.colourTableBytes > 0) {
        // The DAC takes 6 bits per component.
        Screen::setPaletteWriteIndex(pc, 0);
        for (int i = 0; i < screen.colourTableBytes; ++i) Screen::writePaletteData(pc, screen.colourTable[i] / 4);
    }
    Screen::fillRect(pc, 0, 0, screenWidth - 1, screenHeight - 1, screen.background);

    // Codes wider than 12 bits cannot index the tables: such a file shows its background.
    if (image.minimumCodeSize > maxMinimumCodeSize) return result;
    try {
        result.end = decodeImage(file, raster, image.minimumCodeSize, result);
    } catch (...) {
        Screen::touched(pc);
        throw;
    }
    Screen::touched(pc);
    return result;
}
