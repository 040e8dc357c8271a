// An editor state for tests, built with start-up's own steps after its questions have been
// answered: the view placed and measured, a tile bank of blank tiles, the cursor arrow, the
// map in memory and both buffers. Nothing is drawn and the frame-rate report is not started.
#pragma once

#include <cstdint>

#include "display/View.h"
#include "map/MapStore.h"
#include "pc/Machine.h"
#include "shell/EditorState.h"
#include "tileset/TileBank.h"

struct EditorShape {
    int viewTilesX = 6, viewTilesY = 6;
    int tileSize = 8;
    int tileCount = 0;    // below 10 the strip has 10 slots, otherwise the view's width
    int mapWidth = 0, mapHeight = 0;
};

inline void buildEditor(EditorState& ed, Machine& pc, const EditorShape& shape) {
    ed.pc = &pc;
    ed.controls.modeCount = 2;
    Views::place(ed.view, static_cast<int16_t>(shape.viewTilesX), static_cast<int16_t>(shape.viewTilesY));
    ed.tileset.tileWidth = ed.tileset.tileHeight = static_cast<int16_t>(shape.tileSize);
    ed.tileset.tileCount = static_cast<int16_t>(shape.tileCount);
    Views::measure(ed.view, ed.tileset);
    TileBanks::allocate(ed.tileset.bank, shape.tileSize, shape.tileSize, shape.tileCount);
    ed.view.cursorSprite = Views::cursorArrow();
    ed.map.mapWidth = static_cast<int16_t>(shape.mapWidth);
    ed.map.mapHeight = static_cast<int16_t>(shape.mapHeight);
    MapStore::allocate(ed.map, shape.mapWidth, shape.mapHeight);
    Views::createBuffers(ed.view);
}
