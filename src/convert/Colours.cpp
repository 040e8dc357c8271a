/*
 * Turns a decoded picture into one palette index per pixel and then frees two palette entries for
 * the editor's own frame and cursor. A picture that is already indexed keeps its indexes and
 * palette order, and only its transparent entries are recoloured. Otherwise the distinct colours
 * are collected in order of first appearance, and more than 256 of them are either reduced or
 * refused, depending on the options. reserveUiColours changes an indexed image in place, moving
 * the picture's pixels off the two entries before overwriting them.
 */
#include <cstdio>
#include <libimagequant.h>
#include <unordered_map>
#include <unordered_set>

#include "convert/Report.h"
#include "convert/Tileset.h"

namespace {

// Packs the channels as 0xRRGGBB, so equal keys mean equal colours: {255, 0, 255} gives 0xFF00FF.
uint32_t keyOf(const Rgb& c) { return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; }

std::string hexColour(const Rgb& c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// Opaque 8-bit RGB of every pixel, transparent ones in the chosen colour.
std::vector<Rgb> opaquePixels(const SourceImage& source, const Rgb& transparent, size_t& clearCount) {
    std::vector<Rgb> pixels(static_cast<size_t>(source.width) * source.height);
    clearCount = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = &source.rgba[4 * i];
        // Only alpha 0 counts as transparent; a pixel with alpha 1 to 254 keeps its RGB and
        // becomes fully opaque.
        if (p[3] == 0) {
            pixels[i] = transparent;
            ++clearCount;
        } else {
            pixels[i] = {p[0], p[1], p[2]};
        }
    }
    return pixels;
}

// libimagequant without dithering: tiles are drawn pixel by pixel, and dither noise would
// also make equal tiles differ.
IndexedImage quantize(const std::vector<Rgb>& pixels, int width, int height, size_t colourCount) {
    // The library reads this buffer without copying it, so it must outlive liqImage.
    std::vector<uint8_t> rgba(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgba[4 * i] = pixels[i].r;
        rgba[4 * i + 1] = pixels[i].g;
        rgba[4 * i + 2] = pixels[i].b;
        rgba[4 * i + 3] = 0xFF;
    }
    liq_attr* attr = liq_attr_create();
    // If the pixels use all 256 entries, reserveUiColours finds none free and refuses the image.
    liq_set_max_colors(attr, 256);
    liq_image* liqImage = liq_image_create_rgba(attr, rgba.data(), width, height, 0);
    liq_result* result = nullptr;
    // The handles are released before refuse, and the code below relies on refuse not coming back,
    // since result is still null on this path.
    if (liqImage == nullptr || liq_image_quantize(liqImage, attr, &result) != LIQ_OK) {
        if (liqImage != nullptr) liq_image_destroy(liqImage);
        liq_attr_destroy(attr);
        Report::refuse("the colours could not be reduced");
    }
    liq_set_dithering_level(result, 0.0f);
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(pixels.size());
    liq_write_remapped_image(result, liqImage, image.pixels.data(), image.pixels.size());
    // Read after the remapping, which may still adjust the palette.
    const liq_palette* palette = liq_get_palette(result);
    for (unsigned i = 0; i < palette->count; ++i)
        image.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    const double error = liq_get_quantization_error(result);
    // The error is cut, not rounded, after two decimals: "3.149000" becomes "3.14".
    Report::note("reduced " + std::to_string(colourCount) + " colours to " + std::to_string(palette->count) +
                 " (mean square error " + std::to_string(error).substr(0, std::to_string(error).find('.') + 3) +
                 " on the 0..255 scale)");
    liq_result_destroy(result);
    liq_image_destroy(liqImage);
    liq_attr_destroy(attr);
    return image;
}

}  // namespace

namespace Colours {

IndexedImage toIndexed(const SourceImage& source, const TilesetOptions& options, const std::string& name) {
    IndexedImage image;
    image.width = source.width;
    image.height = source.height;
    if (source.indexed) {
        image.pixels = source.indexes;
        image.palette = source.palette;
        for (size_t i = 0; i < source.clearIndex.size(); ++i) {
            if (!source.clearIndex[i]) continue;
            image.palette[i] = options.transparent;
            Report::note("transparent colour " + std::to_string(i) + " becomes " + hexColour(options.transparent));
        }
        return image;
    }
    size_t clearCount = 0;
    const std::vector<Rgb> pixels = opaquePixels(source, options.transparent, clearCount);
    if (clearCount > 0)
        Report::note(std::to_string(clearCount) + " transparent pixels become " + hexColour(options.transparent));
    std::unordered_map<uint32_t, uint8_t> indexOf;
    std::unordered_set<uint32_t> all;
    for (const Rgb& p : pixels) {
        const uint32_t key = keyOf(p);
        // The insert runs first, so colours past the 256th are still counted for the message while
        // the palette stops growing. Pixels red, blue, red give the palette red, blue and the
        // indexes 0, 1, 0.
        if (all.insert(key).second && image.palette.size() < 256) {
            indexOf.emplace(key, static_cast<uint8_t>(image.palette.size()));
            image.palette.push_back(p);
        }
    }
    if (all.size() > 256) {
        if (!options.quantize)
            Report::refuse(name + ": " + std::to_string(all.size()) +
                           " colours, more than the 256 of a tileset (--quantize reduces them)");
        return quantize(pixels, source.width, source.height, all.size());
    }
    image.pixels.resize(pixels.size());
    // With at most 256 colours every key was given an index, so at() finds each one.
    for (size_t i = 0; i < pixels.size(); ++i) image.pixels[i] = indexOf.at(keyOf(pixels[i]));
    return image;
}

void reserveUiColours(IndexedImage& image, const std::string& name) {
    bool used[256] = {};
    for (uint8_t p : image.pixels) used[p] = true;
    int remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = i;
    for (int reserved : {frameColour, cursorColour}) {
        if (!used[reserved]) continue;
        // Free means that no pixel uses the entry; a colour the palette holds there is
        // overwritten. With pixels using 0 to 20, colour 14 moves to 21.
        int freeIndex = 0;
        while (freeIndex < 256 && (used[freeIndex] || freeIndex == frameColour || freeIndex == cursorColour)) ++freeIndex;
        if (freeIndex == 256)
            Report::refuse(name + ": colour " + std::to_string(reserved) +
                           " is used and no colour entry is free to move it to");
        if (image.palette.size() <= static_cast<size_t>(freeIndex)) image.palette.resize(freeIndex + 1);
        image.palette[freeIndex] = image.palette[reserved];
        // Keeps the second reserved colour from taking the same entry.
        used[freeIndex] = true;
        remap[reserved] = freeIndex;
        Report::note("colour " + std::to_string(reserved) + " of the image moved to " + std::to_string(freeIndex));
    }
    // One pass is enough: a move never ends on a reserved entry, so no index needs remapping
    // twice.
    for (uint8_t& p : image.pixels) p = static_cast<uint8_t>(remap[p]);
    if (image.palette.size() <= cursorColour) image.palette.resize(cursorColour + 1);
    // Written last, because the moves above copy the picture's colours out of these entries.
    image.palette[frameColour] = {255, 0, 255};
    image.palette[cursorColour] = {0, 255, 0};
    Report::note("colours 14 (frame) and 77 (cursor) set to FF00FF and 00FF00");
}

}  // namespace Colours
