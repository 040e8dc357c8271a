// A map on its way between formats, and the readers and writers of each format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/Tileset.h"
#include "map/MapCell.h"

struct MapData {
    int width = 0, height = 0;
    std::vector<MapCell> cells;  // width * height, row by row
    std::string tilesetName;     // the tileset image the input names ("" when it names none)
    std::string tilesetFolder;   // the folder tilesetName is named from ("" for the working folder)

    MapCell& at(int x, int y) { return cells[static_cast<size_t>(y) * width + x]; }
    const MapCell& at(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
};

enum class MapFormat { c, dat, tmx, json, csv, bin, h };

// A progress bar on standard error for maps above a million cells, drawn only when standard
// error is a terminal.
struct ProgressBar {
    uint64_t total = 0, done = 0;
    int shownPercent = -1;
    bool shown = false;
    bool onLine = false;  // drawn and not yet cleared: a message would run on after it
};

struct MapOptions {
    MapFormat from = MapFormat::c, to = MapFormat::c;
    bool sections = false;
    int sectionsX = 0, sectionsY = 0;  // --sections: mode 1 of a C array, screen blocks of bin
    std::string tileset;               // --tileset NAME.gif
    std::string name = "map";          // --name of the h output's array
    std::string layer;                 // --layer NAME: the one tile layer to read
    std::string palette;               // --palette FILE: the palette layer's csv
    std::string remap;                 // --remap TABLE
    std::string layerFormat = "csv";   // tmx output: csv, base64, zlib or gzip
    bool allowCarry = false;
    ProgressBar* progress = nullptr;
};

// Each step of a conversion starts the bar anew; it leaves the line clear at 100 %, so that
// the notes and warnings between steps start their own lines, and finish clears it too.
namespace Progress {
void start(ProgressBar& bar, uint64_t total);
void advance(ProgressBar* bar, uint64_t count);
void finish(ProgressBar& bar);
}  // namespace Progress

namespace CoreFiles {
// The C array export, read in the mode its banner names (or its declaration shows), and
// written in mode 0, or mode 1 with the section counts: the editor's own reader and writer.
MapData readC(const std::string& name, ProgressBar* progress);
void writeC(const MapData& map, const std::string& name, const MapOptions& options);
// The native map file: the editor's reader; the writer gives the layout the reader takes.
MapData readDat(const std::string& name, ProgressBar* progress);
std::string datText(const MapData& map, const std::string& tilesetName, ProgressBar* progress);
}  // namespace CoreFiles

namespace Toolchain {
// The 16-bit entries little-endian, row by row or in 32 x 32 screen blocks.
std::string binBytes(const MapData& map, const MapOptions& options);
// The header and the C file of a named array.
std::string headerText(const MapData& map, const std::string& name, const std::string& headerFile);
std::string sourceText(const MapData& map, const std::string& name, const std::string& headerFile,
                       ProgressBar* progress);
// True for a name usable as a C and C++ identifier (no keyword).
bool validName(const std::string& name);
}  // namespace Toolchain

namespace MapConversion {
// The map subcommand; refusals are thrown as Refusal.
void convert(const std::string& in, const std::string& out, MapOptions options);
// The format a file name's extension names; false when it names none.
bool formatOf(const std::string& name, MapFormat& format);
}  // namespace MapConversion
