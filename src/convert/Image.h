// Pictures on their way to a tileset: as read from PNG, GIF or BMP, and as the indexed
// image of at most 256 colours that becomes the GIF87a.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture as its file holds it: either indexed (a colour table and one index a pixel) or
// true colour (red, green, blue, alpha a pixel).
struct SourceImage {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> indexes;     // indexed: width * height, row by row
    std::vector<Rgb> palette;         // indexed: the colour table, index 0 first
    std::vector<bool> clearIndex;     // indexed: the entries that are fully transparent
    std::vector<uint8_t> rgba;        // true colour: 4 * width * height bytes, row by row
};

// The picture the tileset file is made of.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;      // width * height indexes, row by row
    std::vector<Rgb> palette;         // at most 256 entries; pixels index into it
};

namespace ImageRead {
// Reads a PNG (indexed, grey, RGB, RGBA, any depth), a GIF (87a or 89a: the first image on
// its logical screen, a local colour table merged into the global one) or a BMP
// (uncompressed or run-length coded), told apart by their first bytes. Refused with the
// file's name when it is none of them or is damaged.
SourceImage read(const std::string& name);
}  // namespace ImageRead
