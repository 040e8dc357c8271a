// tilemap13-convert: tilesets from art programs and maps between the editor's files, Tiled
// and console toolchains. Status 0 when done, 1 for a refused input (one line on standard
// error saying what and where), 2 for a usage error.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <new>

#include "convert/MapData.h"
#include "convert/Report.h"
#include "convert/Tileset.h"
#include "launch/CommandLine.h"

#ifndef TILEMAP13_VERSION
// Used when the build does not define a version.
#define TILEMAP13_VERSION "unknown"
#endif

namespace {

constexpr int refusedStatus = 1;
constexpr int usageStatus = 2;

// "RRGGBB", six hexadecimal digits.
bool parseColour(const std::string& text, Rgb& colour) {
    // Testing all the characters first keeps stoul from throwing, and from accepting a sign, a
    // space or a "0x" prefix. On false, colour is left untouched.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const unsigned long v = std::stoul(text, nullptr, 16);
    // Each cast keeps the low 8 bits: "FF8000" gives 255, 128 and 0.
    colour = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    return true;
}

// Holds what the parser fills in. The colour and the tile size are kept in their command-line form
// here, and runTileset moves them into options.
struct TilesetArguments {
    std::string in, out, transparent = "000000";
    std::vector<int> tile{8, 8};
    TilesetOptions options;
};

// The options are bound to the fields of c by reference and filled during parsing, so c has to
// outlive the parse; main keeps it as a local variable.
void addTilesetCommand(CLI::App& app, TilesetArguments& c) {
    CLI::App* sub = app.add_subcommand("tileset", "Make a GIF87a tileset from a PNG, GIF or BMP picture");
    sub->add_option("IN", c.in, "the picture: PNG (indexed, grey, RGB, RGBA), GIF (87a or 89a) or BMP")->required();
    sub->add_option("OUT", c.out, "the GIF87a file to write")->required();
    sub->add_flag("--quantize", c.options.quantize, "reduce more than 256 colours to 256 (libimagequant)");
    // The check returns an empty string for a good value and the error text otherwise, as CLI11
    // expects, so a bad colour ends as a usage error before any conversion starts.
    sub->add_option("--transparent", c.transparent, "colour of transparent pixels, RRGGBB (default 000000)")
        ->check([](const std::string& text) {
            Rgb colour;
            return parseColour(text, colour) ? std::string() : std::string("expected six hexadecimal digits RRGGBB");
        });
    sub->add_flag("--pack", c.options.pack,
                  "lay the tiles row-major into 320 x 200 and write the moves to OUT.tiles.txt");
    sub->add_flag("--dedupe", c.options.dedupe, "with --pack: drop duplicate tiles, flipped ones too");
    // Exactly two values are demanded, each from 1 to 320, so runTileset can read both elements
    // without testing the size.
    sub->add_option("--tile", c.tile, "tile size for --pack (default 8 8)")->expected(2)->check(CLI::Range(1, 320));
    sub->add_flag("--ui-colours", c.options.uiColours,
                  "move the picture's colours out of entries 14 and 77 and set those to the editor's frame and "
                  "cursor colours");
}

void runTileset(TilesetArguments& c) {
    // The result can be ignored: a given colour has passed the option's check, and the default is
    // six valid digits.
    parseColour(c.transparent, c.options.transparent);
    c.options.tileWidth = c.tile[0];
    c.options.tileHeight = c.tile[1];
    TilesetConversion::convert(c.in, c.out, c.options);
}

struct MapArguments {
    std::string in, out, from, to;
    // Stays empty unless --sections is given, which is how runMap recognises the option.
    std::vector<int> sections;
    MapOptions options;
};

// The keys have to cover every word that --from and --to accept, because resolveFormat looks them
// up with at().
const std::map<std::string, MapFormat> formatNames = {
    {"c", MapFormat::c},     {"dat", MapFormat::dat},   {"bin", MapFormat::bin}, {"h", MapFormat::h},
    {"tmx", MapFormat::tmx}, {"json", MapFormat::json}, {"csv", MapFormat::csv}};

void addMapCommand(CLI::App& app, MapArguments& m) {
    CLI::App* sub = app.add_subcommand("map", "Convert a map between the editor's files, Tiled and toolchain outputs");
    sub->add_option("IN", m.in, "the map to read")->required();
    // bin and h are missing from the --from list below but present in the --to list, as they are
    // offered for output only.
    sub->add_option("OUT", m.out, "the file to write (h: OUT.h and OUT.c)")->required();
    sub->add_option("--from", m.from, "the input's format, when its name does not tell")
        ->check(CLI::IsMember({"c", "dat", "tmx", "json", "csv"}));
    sub->add_option("--to", m.to, "the output's format, when its name does not tell")
        ->check(CLI::IsMember({"c", "dat", "tmx", "json", "csv", "bin", "h"}));
    // The values are SX, then SY. The range keeps both at 1 or more, so there is always at least
    // one section.
    sub->add_option("--sections", m.sections,
                    "c: write mode 1 with SX x SY sections of 32 x 32; bin: 32 x 32 screen blocks")
        ->expected(2)
        ->check(CLI::Range(1, 1024));
    sub->add_option("--tileset", m.options.tileset, "the tileset image the output names");
    sub->add_option("--layer", m.options.layer, "tmx, json: the tile layer to read, when there are several");
    sub->add_option("--palette", m.options.palette, "csv: the palette layer's CSV to read the banks from");
    sub->add_option("--layer-format", m.options.layerFormat, "tmx, json: layer data as csv, base64, zlib or gzip")
        ->check(CLI::IsMember({"csv", "base64", "zlib", "gzip"}));
    sub->add_option("--name", m.options.name, "h: the array's name, a C identifier (default map)");
    sub->add_option("--remap", m.options.remap, "apply a tileset --pack table (OUT.tiles.txt) to the map");
    sub->add_flag("--allow-carry", m.options.allowCarry,
                  "write tiles above 1023 and banks outside 0..15 as the editor does, into the next bits");
}

// A format from the option, or else from the file name's extension; a usage error without either.
bool resolveFormat(const std::string& option, const std::string& file, MapFormat& format) {
    if (!option.empty()) {
        // at() throws for an unknown key, but the IsMember checks have already limited the option
        // to known names.
        format = formatNames.at(option);
        return true;
    }
    return MapConversion::formatOf(file, format);
}

// Returns the exit status. A format that cannot be told from the name shows up only after parsing,
// so its usage error is printed here. Both formats are settled before the conversion begins.
int runMap(MapArguments& m) {
    if (!resolveFormat(m.from, m.in, m.options.from)) {
        std::fprintf(stderr, "tilemap13-convert: %s: the name does not tell the format; give --from\n", m.in.c_str());
        return usageStatus;
    }
    if (!resolveFormat(m.to, m.out, m.options.to)) {
        std::fprintf(stderr, "tilemap13-convert: %s: the name does not tell the format; give --to\n", m.out.c_str());
        return usageStatus;
    }
    // The parser allows no values or exactly two, so this is the same as asking whether the option
    // was given.
    if (m.sections.size() == 2) {
        m.options.sections = true;
        m.options.sectionsX = m.sections[0];
        m.options.sectionsY = m.sections[1];
    }
    MapConversion::convert(m.in, m.out, m.options);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Converts tilesets and maps for the tilemap13 editor.", "tilemap13-convert"};
    app.set_version_flag("--version", std::string("tilemap13-convert ") + TILEMAP13_VERSION);
    // Exactly one subcommand must be named, so just one of the two branches further down runs.
    app.require_subcommand(1);
    // Both argument structs are declared here, outside the try block, because the parser writes
    // into them and the out-of-memory message reads the input's name from them.
    TilesetArguments tileset;
    addTilesetCommand(app, tileset);
    MapArguments map;
    addMapCommand(app, map);
    // --help and --version print and end with 0; a usage error is one line and usageStatus.
    if (const int status = CommandLine::parse(app, argc, argv); status >= 0) return status == 0 ? 0 : usageStatus;
    try {
        // runTileset returns nothing and reports failure by throwing, so success falls through to
        // the final return; runMap passes on its own status.
        if (app.got_subcommand("tileset")) runTileset(tileset);
        if (app.got_subcommand("map")) return runMap(map);
    } catch (const Refusal& refusal) {
        std::fprintf(stderr, "tilemap13-convert: %s\n", refusal.message.c_str());
        return refusedStatus;
    } catch (const std::bad_alloc&) {
        // A map of 32767 x 32767 cells takes gigabytes on its way between formats.
        const std::string& in = app.got_subcommand("map") ? map.in : tileset.in;
        // Lack of memory is reported like a refused input, in one line with the file's name and
        // the same status.
        std::fprintf(stderr, "tilemap13-convert: %s: not enough memory to convert it\n", in.c_str());
        return refusedStatus;
    }
    return 0;
}
