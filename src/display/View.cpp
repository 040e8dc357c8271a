#include "display/View.h"

#include "pc/Failure.h"
#include "tileset/TileBank.h"

namespace {

// The two buffers together are not attempted beyond this, as the tile bank is not: a tile
// size from someone's map file (3000 x 3000 with a 38 x 18 view is 7.2 GB) would commit more
// memory than a desktop can spare, and every frame would copy all of it.
constexpr uint64_t largestBuffersBytes = uint64_t{1} << 30;

uint64_t bufferBytes(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return 0;  // refused by PixelBuffers::create
    return 4 + static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

constexpr int16_t cursorWidth = 8, cursorHeight = 8;
constexpr int16_t _ = -1;
constexpr int16_t cursorPixels[cursorWidth * cursorHeight] = {
    77, 77, 77, 77, _, _, _, _,
    77, 77, _,  _,  _, _, _, _,
    77, _,  77, _,  _, _, _, _,
    77, _,  _,  77, _, _, _, _,
    _,  _,  _,  _,  _, _, _, _,
    _,  _,  _,  _,  _, _, _, _,
    _,  _,  _,  _,  _, _, _, _,
    _,  _,  _,  _,  _, _, _, _,
};

}  // namespace

namespace Views {

void place(View& view, int16_t viewTilesX, int16_t viewTilesY) {
    view.scrollX = view.scrollY = view.stripScroll = 0;
    view.viewX = 10;
    view.viewY = 20;
    view.viewTilesX = viewTilesX;
    view.viewTilesY = viewTilesY;
    view.stripRows = 1;
    // The frames count 8 pixels per tile whatever the tile size, and so does this position.
    view.stripY = static_cast<int16_t>(8 * view.viewTilesY + view.viewY + 4);
    view.stripX = view.viewX;
}

void measure(View& view, const Tileset& tileset) {
    view.stripLength = tileset.tileCount >= 10 ? view.viewTilesX : 10;
    view.viewPixelWidth = static_cast<int32_t>(tileset.tileWidth) * view.viewTilesX;
    view.viewPixelHeight = static_cast<int32_t>(tileset.tileHeight) * view.viewTilesY;
    view.stripPixelWidth = static_cast<int32_t>(tileset.tileWidth) * view.stripLength;
    view.stripPixelHeight = static_cast<int32_t>(tileset.tileHeight) * view.stripRows;
}

CursorSprite cursorArrow() {
    CursorSprite sprite;
    sprite.width = cursorWidth;
    sprite.height = cursorHeight;
    for (int i = 0; i < cursorWidth * cursorHeight; ++i) sprite.pixels[i] = cursorPixels[i];
    return sprite;
}

void createBuffers(View& view) {
    if (bufferBytes(view.stripPixelWidth, view.stripPixelHeight) + bufferBytes(view.viewPixelWidth, view.viewPixelHeight) >
        largestBuffersBytes)
        Failure::raise(7);
    view.stripBuffer = PixelBuffers::create(view.stripPixelWidth, view.stripPixelHeight);
    view.viewBuffer = PixelBuffers::create(view.viewPixelWidth, view.viewPixelHeight);
    view.viewSlotKeys.assign(static_cast<size_t>(view.viewTilesX) * view.viewTilesY, slotRedraw);
    view.stripSlotKeys.assign(static_cast<size_t>(view.stripLength) * view.stripRows, slotRedraw);
    view.viewCells.assign(static_cast<size_t>(view.viewTilesX) * view.viewTilesY, MapCell{});
    view.viewCellsRead.assign(view.viewCells.size(), false);
}

void clearSlot(PixelBuffer& buffer, int slotX, int slotY, int tileWidth, int tileHeight) {
    for (int y = slotY * tileHeight; y < (slotY + 1) * tileHeight && y < buffer.height; ++y)
        for (int x = slotX * tileWidth; x < (slotX + 1) * tileWidth && x < buffer.width; ++x)
            buffer.pixels()[static_cast<size_t>(y) * buffer.width + x] = 0;
}

}  // namespace Views
