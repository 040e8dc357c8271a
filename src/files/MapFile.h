// The native map file read at start-up: tile width, tile height, tile count, map width, map
// height, tileset name, then H x W tile numbers row by row.
#pragma once

#include <string>

#include "pc/DosFile.h"

struct Map;
struct Tileset;

// Opens the file and reads the six header items into tileWidth, tileHeight, tileCount,
// mapWidth, mapHeight and tilesetName; the file stays open in `file`.
void readMapHeader(Machine& pc, Map& map, Tileset& tileset, const std::string& fileName, TextFile& file);
// Reads H x W tile numbers from the open file into the map store (other fields 0).
void readMapCells(Machine& pc, Map& map, TextFile& file);
