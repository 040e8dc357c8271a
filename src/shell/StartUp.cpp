// The start-up dialogue and the set-up of everything the frame loop works on.
#include <memory>
#include <new>

#include "commands/FrameRate.h"
#include "commands/Recovery.h"
#include "display/Layout.h"
#include "display/View.h"
#include "files/MapFile.h"
#include "map/MapStore.h"
#include "pc/CodePage437.h"
#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "pc/Retry.h"
#include "pc/Screen.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "shell/Input.h"
#include "tileset/Gif.h"
#include "tileset/TileBank.h"

namespace {

constexpr const char* defaultMapFile = "tedata.dat";
constexpr uint64_t memoryReserve = 64;

int16_t askInRange(Machine& pc, const char* prompt, int low, int high) {
    // Out-of-range answers ask again on the next row, with no message.
    for (;;) {
        const int16_t value = Console::askNumber(pc, prompt, Console::PromptForm::startUp);
        if (value >= low && value <= high) return value;
    }
}

// True when W x H cells of 8 bytes do not fit the free memory for arrays less the reserve.
// Start-up measures what the machine has, as the map may be far larger than a load would
// ever make one; a load decides by the cell count alone (see the C array import).
bool needsWorkFile(Machine& pc, const Map& map) {
    const uint64_t bytes = 8u * static_cast<uint64_t>(map.mapWidth) * static_cast<uint64_t>(map.mapHeight);
    const uint64_t free = freeMemoryBytes(pc);
    return free < memoryReserve || bytes > free - memoryReserve;
}

void openRecoveryMenu(void* editor, int16_t failureCode) {
    recoveryMenu(*static_cast<EditorState*>(editor), failureCode);
}

}  // namespace

void startUp(EditorState& ed) {
    Machine& pc = *ed.pc;
    Map& map = ed.map;
    Tileset& tileset = ed.tileset;
    View& view = ed.view;

    // The screen, the mouse and the editing state of a fresh start.
    resetMouse(ed);
    Screen::setMode13h(pc);
    ed.controls.leftBrush = Brush{};
    ed.controls.rightBrush = Brush{};
    map.fileMode = false;
    ed.controls.editMode = EditMode::map;
    ed.controls.modeCount = 2;

    // The size of the view, and from it where the view and the strip stand.
    const int16_t viewTilesX = askInRange(pc, "Screen X Tiles:", 6, 38);
    const int16_t viewTilesY = askInRange(pc, "Screen Y Tiles:", 6, 18);
    Views::place(view, viewTilesX, viewTilesY);

    // The map: from a map file, or a new one of the size asked.
    ed.mapFileName = Console::askText(pc, "FILE:", Console::PromptForm::startUp);
    TextFile mapFile;
    const bool fromMapFile = !ed.mapFileName.empty();
    if (fromMapFile) {
        // Typed names are code page 437 bytes; the system names files in UTF-8. The tileset
        // name of a map file is taken as the file holds it.
        const std::string name = ed.mapFileName == "1" ? defaultMapFile : CodePage437::textToUtf8(ed.mapFileName);
        readMapHeader(pc, map, tileset, name, mapFile);
    } else {
        tileset.tileWidth = tileset.tileHeight = 8;
        map.mapWidth = Console::askNumber(pc, "Map X Size:", Console::PromptForm::startUp);
        map.mapHeight = Console::askNumber(pc, "Map Y Size:", Console::PromptForm::startUp);
    }

    // The tileset picture. The tile count always comes from the image; without one the bank
    // holds one blank tile. A map file's tileset is loaded whatever its name, an empty one
    // included.
    if (!fromMapFile) tileset.tilesetName = Console::askText(pc, "TILESET:", Console::PromptForm::startUp);
    if (fromMapFile) loadTileset(pc, tileset, tileset.tilesetName);
    else if (!tileset.tilesetName.empty()) loadTileset(pc, tileset, CodePage437::textToUtf8(tileset.tilesetName));
    else tileset.tileCount = tileset.tilesPerRow = tileset.tileRows = 0;

    // The sizes that follow from the tiles, the bank and the cursor.
    Views::measure(view, tileset);
    TileBanks::allocate(tileset.bank, tileset.tileWidth, tileset.tileHeight, tileset.tileCount);
    view.cursorSprite = Views::cursorArrow();

    // Where the cells live: in memory when they fit, otherwise in the work file. A negative
    // size can be allocated in neither.
    if (map.mapWidth < 0 || map.mapHeight < 0) Failure::raise(9);
    const bool workFile = needsWorkFile(pc, map);
    if (workFile) {
        Console::setCursor(pc, 24, 1);
        Console::print(pc, "Map too large for memory");
        Console::setCursor(pc, 25, 1);
        Console::print(pc, "Enabling File Mode");
    } else {
        MapStore::allocate(map, map.mapWidth, map.mapHeight);
    }
    if (workFile) {
        WorkFile::open(pc, map);
        WorkFile::requireSpace(map);  // before the first record, not half-way through them
    }

    // The cells, then the tiles cut from the picture still on the screen.
    if (fromMapFile) readMapCells(pc, map, mapFile);
    else MapStore::fillBlank(pc, map);
    MapStore::writeBack(pc, map);
    sliceTileset(pc, tileset);
    if (mapFile.stream != nullptr) DosFile::finish(pc, mapFile);

    // The editing screen: buffers, the frame-rate report and the two frames.
    Screen::clear(pc);
    Views::createBuffers(view);
    startFrameRateTimer(ed);
    drawViewFrames(pc, view);
}

void installRecoveryMenu(EditorState& ed) { Retry::setHandler(*ed.pc, openRecoveryMenu, &ed); }

int runEditor(Machine& pc, EditorState& ed) {
    ed.pc = &pc;
    int16_t failure = 0;
    try {
        startUp(ed);
        installRecoveryMenu(ed);
        ed.status.editing = true;
        frameLoop(ed);
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const RuntimeFailure& f) {
        failure = f.code;
    } catch (const FatalFailure& f) {
        failure = f.code;
    } catch (const std::bad_alloc&) {
        failure = 7;
    }
    // A failure that the recovery menu does not take ends the program with its text.
    const char* text = Failure::text(failure);
    try {
        if (pc.cursorCol != 1) Console::lineEnd(pc);
        Console::print(pc, text);
        Console::lineEnd(pc);
    } catch (const ProgramEnd&) {
    }
    reportError(pc, text);
    return 1;
}
