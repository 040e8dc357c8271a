/*
 * Turns an indexed picture into the bytes of a GIF file, held in memory. giflib does the coding
 * and passes its output piece by piece to appendBytes, which adds it to the string that encode
 * returns. The calls must keep their order: version, screen with its colour table, image, rows
 * from the top, close.
 */
#include <gif_lib.h>

#include "convert/Report.h"
#include "convert/Tileset.h"

namespace {

int appendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

}  // namespace

namespace GifWrite {

std::string encode(const IndexedImage& image) {
    int entries = 0;
    for (uint8_t p : image.pixels) entries = std::max(entries, p + 1);
    entries = std::max<int>(entries, static_cast<int>(image.palette.size()));
    // A GIF colour table holds a power of two of entries, at least 2: 5 colours need 8, and the
    // spare ones stay black.
    int tableSize = 2;
    while (tableSize < entries) tableSize *= 2;
    std::vector<GifColorType> colours(tableSize, GifColorType{0, 0, 0});
    for (size_t i = 0; i < image.palette.size(); ++i)
        colours[i] = {image.palette[i].r, image.palette[i].g, image.palette[i].b};

    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (gif == nullptr) Report::refuse(std::string("GIF encoder: ") + GifErrorString(error));
    ColorMapObject* map = GifMakeMapObject(tableSize, colours.data());
    EGifSetGifVersion(gif, false);  // "GIF87a": the editor reads no other signature
    bool ok = map != nullptr && EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < image.height; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(&image.pixels[static_cast<size_t>(y) * image.width]),
                         image.width) == GIF_OK;
    // Taken before the close, which frees gif. The close also runs after a failed row, so the
    // encoder is released either way.
    const int lastError = gif->Error;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        Report::refuse(std::string("GIF encoder: ") + GifErrorString(ok ? error : lastError));
    return bytes;
}

}  // namespace GifWrite
