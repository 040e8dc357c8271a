// Loading the tileset named at start-up: the name, the file and the refusals.
#include "tileset/Gif.h"

#include "pc/Console.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "tileset/TileBank.h"

namespace {

// A refusal ends the program before anything has been allocated: the message goes under
// the dialogue's last answer and, for a caller watching the process, to the error stream.
[[noreturn]] void refuse(Machine& pc, const char* message) {
    Console::print(pc, message);
    Console::lineEnd(pc);
    reportError(pc, message);
    throw ProgramEnd{1};
}

}  // namespace

void loadTileset(Machine& pc, Tileset& tileset, const std::string& tilesetName) {
    // A dot anywhere, also in a directory part, counts as an extension.
    std::string name = tilesetName;
    if (name.find('.') == std::string::npos) name += ".gif";

    // The file is read whole and closed at once. A file that is missing, or a name that
    // cannot be opened at all, reads as no bytes and is refused as not being GIF87a.
    std::string bytes;
    DosFile::FileIdentity file;
    if (!DosFile::readWholeFile(name, bytes, &file)) bytes.clear();

    const GifDecodeResult result = decodeGif(pc, bytes);
    if (result.refusal != GifRefusal::none) refuse(pc, refusalText(result.refusal));

    tileset.tilesPerRow = result.tilesPerRow;
    tileset.tileRows = result.tileRows;
    tileset.tileCount = result.tileCount;
    tileset.file = file;
}
