// Tiled's maps: TMX (XML), JSON and the per-layer CSV of its export. A map of the editor is
// one tile layer over one tileset of 8 x 8 tiles, with the palette banks in a second tile
// layer "palette" over the 16-tile tileset "banks" (the bank as the local tile id), so that
// banks survive Tiled's own edits and show as a layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/MapData.h"
#include "convert/OutputFiles.h"

struct TiledTileset {
    int firstGid = 1;
    std::string name;
    int tileWidth = 8, tileHeight = 8;
    int tileCount = 0, columns = 0;
    int margin = 0, spacing = 0;     // pixels around the picture's tiles and between them
    std::string image;               // as the map names it, relative to the map's folder
    int imageWidth = 0, imageHeight = 0;
};

struct TiledLayer {
    std::string name;
    int width = 0, height = 0;
    int left = 0, top = 0;           // an infinite map's layer: its chunks' bounding rectangle
    std::vector<uint32_t> gids;      // width * height, row by row, flip bits included
};

struct TiledMap {
    int width = 0, height = 0;
    int tileWidth = 8, tileHeight = 8;
    bool infinite = false;
    std::vector<TiledTileset> tilesets;
    std::vector<TiledLayer> layers;  // tile layers only, groups flattened
};

namespace TiledGid {
constexpr uint32_t flipH = 0x80000000u;
constexpr uint32_t flipV = 0x40000000u;
constexpr uint32_t flipDiagonal = 0x20000000u;
constexpr uint32_t rotateHex = 0x10000000u;
constexpr uint32_t flagMask = 0xF0000000u;
}  // namespace TiledGid

namespace TiledMaps {
// `name` as found from the working folder when it is named from `folder` ("" or ending in
// '/'); a full path stays as it is.
std::string within(const std::string& folder, const std::string& name);
// The editor's map from a Tiled map: the layer checks, the flips, the banks.
MapData toMap(const TiledMap& tiled, const MapOptions& options, const std::string& source);
// The Tiled map of an editor's map, to be written in `outFolder`: the tileset image is named
// from there, and read there for its size.
TiledMap fromMap(const MapData& map, const std::string& outFolder, ProgressBar* progress);
// The 128 x 8 picture of the banks tileset, 16 coloured tiles with their hex digit.
std::string banksImage();
constexpr const char* banksImageName = "tilemap13-banks.gif";
// A layer's data in Tiled's encodings: "csv", or "base64" with "", "zlib" or "gzip".
std::vector<uint32_t> decodeData(const std::string& text, const std::string& encoding,
                                 const std::string& compression, size_t count, const std::string& where);
std::string encodeData(const std::vector<uint32_t>& gids, int width, const std::string& layerFormat);
// Layers of an infinite map: chunks placed into their bounding rectangle.
struct Chunk {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> gids;
};
TiledLayer layerOfChunks(const std::string& name, const std::vector<Chunk>& chunks);
}  // namespace TiledMaps

namespace TiledFiles {
TiledMap readTmx(const std::string& name);
TiledMap readJson(const std::string& name);
// A CSV of Tiled's export as a map: 0-based ids, -1 empty; banks from the palette layer's CSV.
MapData readCsv(const std::string& name, const MapOptions& options);
void writeTmx(const TiledMap& tiled, const std::string& name, const std::string& layerFormat, OutputFiles& files);
void writeJson(const TiledMap& tiled, const std::string& name, const std::string& layerFormat, OutputFiles& files);
void writeCsv(const MapData& map, const std::string& name, ProgressBar* progress, OutputFiles& files);
// Tilesets kept in files of their own (.tsx, or Tiled's JSON tileset), relative to `folder`.
TiledTileset readExternalTileset(const std::string& folder, const std::string& source, int firstGid);
// Tiled's JSON tileset file; its image is named relative to `imageFolder` (the map's view).
TiledTileset readJsonTileset(const std::string& file, int firstGid, const std::string& imageFolder);
}  // namespace TiledFiles
