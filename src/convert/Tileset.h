// The tileset subcommand: a picture from an art program made into a GIF87a that the editor
// loads (one image, a global colour table only, no extensions).
#pragma once

#include <string>
#include <vector>

#include "convert/Image.h"

struct TilesetOptions {
    bool quantize = false;           // reduce more than 256 colours with libimagequant
    Rgb transparent;                 // the colour of transparent pixels (black unless chosen)
    bool pack = false;               // lay the tiles into 320 x 200
    bool dedupe = false;             // with pack: drop duplicate tiles, flipped ones too
    int tileWidth = 8, tileHeight = 8;
    bool uiColours = false;          // free and set the frame's and the cursor's colours
};

// One line of a packing table: where source tile n went, and whether it is drawn flipped.
struct TileMove {
    int newTile = 0;
    bool flipH = false, flipV = false;
};

namespace Colours {
constexpr int frameColour = 14;   // the editor draws the view's frame in this entry
constexpr int cursorColour = 77;  // and the mouse arrow in this one
// The picture as at most 256 indexed colours: an indexed source keeps its indexes, a true
// colour one gets its colours in the order they first appear; transparent pixels take the
// chosen colour. More than 256 colours are refused unless quantizing.
IndexedImage toIndexed(const SourceImage& source, const TilesetOptions& options, const std::string& name);
// Moves the picture's colours out of the frame and cursor entries and sets those to bright
// magenta and green.
void reserveUiColours(IndexedImage& image, const std::string& name);
}  // namespace Colours

namespace Pack {
// The tiles (tileWidth x tileHeight, row-major) laid row-major into a 320-pixel-wide image
// of at most 200 rows; moves[n] tells where source tile n went.
IndexedImage pack(const IndexedImage& image, const TilesetOptions& options, const std::string& name,
                  std::vector<TileMove>& moves);
// "SOURCE NEW" a line, with " H", " V" or " HV" for a flipped duplicate.
std::string tableText(const std::vector<TileMove>& moves);
// Reads such a table back; refused with the file's name and line when a line is not one.
std::vector<TileMove> readTable(const std::string& name);
}  // namespace Pack

namespace GifWrite {
// The GIF87a file of the picture: a global colour table of the smallest power of two that
// holds every entry, one image at (0, 0), no extensions.
std::string encode(const IndexedImage& image);
}  // namespace GifWrite

namespace TilesetConversion {
// The whole subcommand; refusals are thrown as Refusal.
void convert(const std::string& in, const std::string& out, const TilesetOptions& options);
}  // namespace TilesetConversion
