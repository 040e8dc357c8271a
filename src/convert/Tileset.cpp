/*
 * Turns a picture into a GIF87a tileset, optionally with its tiles packed. The picture is read,
 * reduced to indexed colours, then either packed or checked against the size the editor shows, and
 * encoded. Before anything is committed, the encoded bytes are decoded again by the editor's own
 * decoder and compared pixel by pixel. The GIF and the packing table are committed together, so a
 * refusal on the way leaves neither.
 */
#include "convert/Tileset.h"

#include <memory>

#include "convert/OutputFiles.h"
#include "convert/Report.h"
#include "pc/Machine.h"
#include "tileset/Gif.h"

namespace {

constexpr int shownWidth = 320;   // the editor shows and slices this much of a tileset
constexpr int shownHeight = 200;

// The written file read back by the editor's own decoder: refused or not showing the
// picture's indexes, it would be a fault of this program, never of the input.
void checkWithEditorDecoder(const IndexedImage& image, const std::string& bytes) {
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    const GifDecodeResult result = decodeGif(*pc, bytes);
    bool same = result.refusal == GifRefusal::none;
    // The loops stop at the first difference. The screen's rows are screenWidth apart but the
    // picture's are image.width apart, so the two indexes differ for narrower pictures.
    for (int y = 0; same && y < image.height; ++y)
        for (int x = 0; same && x < image.width; ++x)
            same = pc->screen[y * screenWidth + x] == image.pixels[static_cast<size_t>(y) * image.width + x];
    if (!same) Report::refuse("internal fault: the GIF87a written does not decode to the picture");
}

std::string tableNameFor(const std::string& out) {
    const size_t dot = out.rfind('.'), slash = out.rfind('/');
    // A dot before the last slash belongs to a folder: "art.v2/tiles" becomes
    // "art.v2/tiles.tiles.txt", while "art/tiles.gif" becomes "art/tiles.tiles.txt".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? out.substr(0, dot) : out) + ".tiles.txt";
}

}  // namespace

namespace TilesetConversion {

void convert(const std::string& in, const std::string& out, const TilesetOptions& options) {
    if (options.dedupe && !options.pack) Report::refuse("--dedupe needs --pack");
    const SourceImage source = ImageRead::read(in);
    IndexedImage image = Colours::toIndexed(source, options, in);
    std::vector<TileMove> moves;
    if (options.pack) {
        image = Pack::pack(image, options, in, moves);
    } else if (image.width > shownWidth || image.height > shownHeight) {
        Report::refuse(in + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " is larger than the 320 x 200 pixels the editor shows (--pack lays out its tiles)");
    }
    // Has to come before encoding, as it changes both pixels and colours.
    if (options.uiColours) Colours::reserveUiColours(image, in);
    const std::string bytes = GifWrite::encode(image);
    checkWithEditorDecoder(image, bytes);
    OutputFiles files;
    Output::add(files, out, bytes);
    if (options.pack) Output::add(files, tableNameFor(out), Pack::tableText(moves));
    Output::commit(files);
}

}  // namespace TilesetConversion
