// The GIF87a tileset loader.
#pragma once

#include <string>

struct EditorState;

// Checks the headers, sets mode 13h again, loads the global colour table into the DAC,
// fills the screen with the background colour and decodes the first image into screen
// memory; sets tilesPerRow, tileRows and tileCount. A refused file prints its message and
// ends the program (ProgramEnd with status 1).
void loadTileset(EditorState& ed, const std::string& tilesetName);
