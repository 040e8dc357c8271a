// The GIF87a tileset loader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Machine;
struct Tileset;

// Checks the headers, sets mode 13h again, loads the global colour table into the DAC,
// fills the screen with the background colour and decodes the first image into screen
// memory; sets tilesPerRow, tileRows and tileCount. A refused file prints its message and
// ends the program (ProgramEnd with status 1).
void loadTileset(Machine& pc, Tileset& tileset, const std::string& tilesetName);

// Why a file is refused; every refusal comes before the screen or the palette is touched.
enum class GifRefusal { none, notGif87a, badScreenDescriptor, unknownBlock, localColourTable, tooLarge };

// What ended the decoding of the image data.
enum class GifEnd {
    notStarted,     // refused, or the minimum code size is above 11
    endCode,
    lastRow,        // the raster passed row 199
    codeAboveNext,  // a code above next code: corrupt data
    dataEnded,      // a zero-length data sub-block (also the zeros past the end of the file)
    stackFull,      // a string chain longer than the 4096-entry stack
};

struct GifDecodeResult {
    GifRefusal refusal = GifRefusal::none;
    GifEnd end = GifEnd::notStarted;
    int16_t tilesPerRow = 0, tileRows = 0, tileCount = 0;
    int clearCodes = 0;      // clear codes met in the image data
    int widestCodeBits = 0;  // the widest code size the data reached
};

// The loader without the file name and the console: the bytes of a whole file are checked
// and, unless refused, decoded onto the machine's screen and palette. Also used by the
// decoder's comparison and fuzz tests.
GifDecodeResult decodeGif(Machine& pc, std::string_view fileBytes);

// The message that ends the program for a refusal (nullptr for none).
const char* refusalText(GifRefusal refusal);
