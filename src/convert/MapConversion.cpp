// The map subcommand: read the input in its format, apply a packing table, check that every
// cell fits a 16-bit map entry, write the output in its format.
#include <map>
#include <sys/stat.h>

#include "convert/MapData.h"
#include "convert/OutputFiles.h"
#include "convert/Report.h"
#include "convert/Tiled.h"

namespace {

constexpr int largestEntryTile = 1023;  // 10 bits of the entry
constexpr int largestBank = 15;         // 4 bits

std::string cellName(int x, int y) { return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// The name without its extension (a dot in a folder name is no extension).
std::string stem(const std::string& name) {
    const size_t dot = name.rfind('.'), slash = name.rfind('/');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
}

// True when both names lead to one existing file (a link or another spelling of the path
// included).
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string baseName(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A Tiled map names its tileset image from the map's own folder; the editor's files name it
// from the folder the editor works in.
MapData readMap(const std::string& in, const MapOptions& options) {
    MapData map;
    switch (options.from) {
    case MapFormat::c: return CoreFiles::readC(in, options.progress);
    case MapFormat::dat: return CoreFiles::readDat(in, options.progress);
    case MapFormat::tmx: map = TiledMaps::toMap(TiledFiles::readTmx(in), options, in); break;
    case MapFormat::json: map = TiledMaps::toMap(TiledFiles::readJson(in), options, in); break;
    case MapFormat::csv: return TiledFiles::readCsv(in, options);
    default: Report::refuse(in + ": this format is written, not read");
    }
    map.tilesetFolder = in.substr(0, in.size() - baseName(in).size());
    return map;
}

// Source tile n of a packing table becomes its new tile, drawn with the table's flips on top
// of the cell's own (two mirrors of the same axis cancel).
void applyRemap(MapData& map, const std::vector<TileMove>& moves, const std::string& table) {
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            MapCell& cell = map.at(x, y);
            if (cell.tile < 0 || cell.tile >= static_cast<int>(moves.size()))
                Report::refuse(cellName(x, y) + ": tile " + std::to_string(cell.tile) + " is not in " + table + " (" +
                               std::to_string(moves.size()) + " tiles)");
            const TileMove& move = moves[cell.tile];
            cell.tile = static_cast<int16_t>(move.newTile);
            cell.flipH = static_cast<int16_t>((cell.flipH != 0) != move.flipH);
            cell.flipV = static_cast<int16_t>((cell.flipV != 0) != move.flipV);
        }
}

// A tile above 1023 or a bank outside 0..15 would run into the neighbouring bits of the
// entry. Carried, the cell becomes what the editor's entry of it reads back as.
void checkEntries(MapData& map, bool allowCarry) {
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            MapCell& cell = map.at(x, y);
            const bool tileFits = cell.tile >= 0 && cell.tile <= largestEntryTile;
            const bool bankFits = cell.palette >= 0 && cell.palette <= largestBank;
            if (tileFits && bankFits) continue;
            if (!allowCarry)
                Report::refuse(cellName(x, y) + ": " +
                               (tileFits ? "palette bank " + std::to_string(cell.palette) + " is outside 0..15"
                                         : "tile " + std::to_string(cell.tile) + " is outside 0..1023") +
                               " and does not fit a map entry (--allow-carry writes it as the editor does)");
            const uint16_t entry = mapEntryOf(cell);
            cell = MapCell{static_cast<int16_t>(entry >> 12), static_cast<int16_t>(entry >> 11 & 1),
                           static_cast<int16_t>(entry >> 10 & 1), static_cast<int16_t>(entry & 1023)};
        }
}

void writeDat(const MapData& map, const std::string& out, const MapOptions& options, OutputFiles& files) {
    const std::string tileset = options.tileset.empty() ? map.tilesetName : options.tileset;
    if (tileset.empty()) Report::refuse(out + ": a native map file names its tileset: give --tileset NAME.gif");
    int64_t dropped = 0;
    for (const MapCell& cell : map.cells) dropped += cell.flipH != 0 || cell.flipV != 0 || cell.palette != 0;
    if (dropped > 0)
        Report::warning(std::to_string(dropped) +
                        " cells lose their flips or palette banks: the native map file holds tile numbers only");
    Output::add(files, out, CoreFiles::datText(map, tileset, options.progress));
}

void writeMap(MapData& map, const std::string& in, const std::string& out, const MapOptions& options) {
    if (options.sections && (options.sectionsX < 1 || options.sectionsY < 1))
        Report::refuse("--sections " + std::to_string(options.sectionsX) + " " + std::to_string(options.sectionsY) +
                       ": at least one section each way");
    if (options.to != MapFormat::dat) checkEntries(map, options.allowCarry);
    if (options.progress != nullptr) Progress::start(*options.progress, map.cells.size());
    OutputFiles files;
    switch (options.to) {
    case MapFormat::c: CoreFiles::writeC(map, out, options); return;  // written aside by the editor's writer
    case MapFormat::dat: writeDat(map, out, options, files); break;
    case MapFormat::bin:
        if (options.sections && (options.sectionsX * 32 < map.width || options.sectionsY * 32 < map.height))
            Report::warning(out + ": " + std::to_string(options.sectionsX) + " x " + std::to_string(options.sectionsY) +
                            " screen blocks do not hold the whole map; the cells outside them are not written");
        Output::add(files, out, Toolchain::binBytes(map, options));
        break;
    case MapFormat::h: {
        if (!Toolchain::validName(options.name))
            Report::refuse("--name " + options.name + ": not a C identifier (letters, digits, _; no keyword)");
        const std::string header = stem(out) + ".h", source = stem(out) + ".c";
        // `map level.c level.h` would otherwise put the array's C file over the map itself.
        if (sameFile(source, in))
            Report::refuse(source + ": the C file of the h output would replace the map being read; name the output "
                                    "elsewhere");
        Output::add(files, header, Toolchain::headerText(map, options.name, baseName(header)));
        Output::add(files, source, Toolchain::sourceText(map, options.name, baseName(header), options.progress));
        break;
    }
    case MapFormat::tmx:
    case MapFormat::json: {
        if (map.tilesetName.empty())
            Report::refuse(out + ": a Tiled map names its tileset image: give --tileset NAME.gif");
        const std::string folder = out.substr(0, out.size() - baseName(out).size());
        const TiledMap tiled = TiledMaps::fromMap(map, folder, options.progress);
        if (options.to == MapFormat::tmx) TiledFiles::writeTmx(tiled, out, options.layerFormat, files);
        else TiledFiles::writeJson(tiled, out, options.layerFormat, files);
        Output::add(files, folder + TiledMaps::banksImageName, TiledMaps::banksImage());
        break;
    }
    case MapFormat::csv: TiledFiles::writeCsv(map, out, options.progress, files); break;
    }
    Output::commit(files);
}

}  // namespace

namespace MapConversion {

bool formatOf(const std::string& name, MapFormat& format) {
    static const std::map<std::string, MapFormat> byExtension = {
        {"c", MapFormat::c},     {"dat", MapFormat::dat}, {"bin", MapFormat::bin}, {"h", MapFormat::h},
        {"tmx", MapFormat::tmx}, {"json", MapFormat::json}, {"csv", MapFormat::csv},
        {"tmj", MapFormat::json}};  // Tiled 1.9 and later name their JSON maps .tmj
    const size_t dot = name.rfind('.'), slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto found = byExtension.find(extension);
    if (found == byExtension.end()) return false;
    format = found->second;
    return true;
}

void convert(const std::string& in, const std::string& out, MapOptions options) {
    ProgressBar bar;
    options.progress = &bar;
    try {
        MapData map = readMap(in, options);
        if (!options.tileset.empty()) {
            map.tilesetName = options.tileset;
            map.tilesetFolder.clear();  // named on the command line, from the working folder
        }
        if (!options.remap.empty()) applyRemap(map, Pack::readTable(options.remap), options.remap);
        writeMap(map, in, out, options);
    } catch (...) {
        Progress::finish(bar);  // the refusal's line starts at the left, not after the bar
        throw;
    }
    Progress::finish(bar);
}

}  // namespace MapConversion
