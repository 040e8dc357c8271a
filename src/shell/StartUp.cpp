// The start-up dialogue and the set-up of everything the frame loop works on.
#include <cstdio>
#include <memory>
#include <new>

#include "commands/FrameRate.h"
#include "display/Layout.h"
#include "files/MapFile.h"
#include "map/MapStore.h"
#include "pc/CodePage437.h"
#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "shell/Input.h"
#include "tileset/Gif.h"
#include "tileset/TileBank.h"

namespace {

// The mouse cursor: a small arrow to the top-left in colour 77, -1 transparent.
constexpr int16_t cursorWidth = 8, cursorHeight = 8;
constexpr int16_t _ = -1;
constexpr int16_t cursorPixels[cursorWidth * cursorHeight] = {
    77, 77, 77, 77, _, _, _, _,
    77, 77, _,  _,  _, _, _, _,
    77, _,  77, _,  _, _, _, _,
    77, _,  _,  77, _, _, _, _,
    _,  _,  _,  _,  _, _, _, _,
    _,  _,  _,  _,  _, _, _, _,
    _,  _,  _,  _,  _, _, _, _,
    _,  _,  _,  _,  _, _, _, _,
};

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
bool needsWorkFile(const EditorState& ed) {
    const uint64_t bytes = 8u * static_cast<uint64_t>(ed.mapWidth) * static_cast<uint64_t>(ed.mapHeight);
    const uint64_t free = ed.pc->freeMemoryBytes;
    return free < memoryReserve || bytes > free - memoryReserve;
}

}  // namespace

void startUp(EditorState& ed) {
    Machine& pc = *ed.pc;
    resetMouse(ed);                                              // 1
    Screen::setMode13h(pc);                                      // 2
    ed.leftBrush = Brush{};                                      // 3
    ed.rightBrush = Brush{};
    ed.fileMode = 0;
    ed.editMode = 0;
    ed.modeCount = 2;
    ed.scrollX = ed.scrollY = ed.stripScroll = 0;
    ed.viewX = 10;
    ed.viewY = 20;
    ed.viewTilesX = askInRange(pc, "Screen X Tiles:", 6, 38);    // 4
    ed.viewTilesY = askInRange(pc, "Screen Y Tiles:", 6, 18);    // 5
    ed.stripRows = 1;                                            // 6
    ed.stripY = static_cast<int16_t>(8 * ed.viewTilesY + ed.viewY + 4);
    ed.stripX = ed.viewX;

    ed.mapFileName = Console::askText(pc, "FILE:", Console::PromptForm::startUp);  // 7
    TextFile mapFile;
    const bool fromMapFile = !ed.mapFileName.empty();
    if (fromMapFile) {                                           // 8
        // Typed names are code page 437 bytes; the system names files in UTF-8. The tileset
        // name of a map file is taken as the file holds it.
        readMapHeader(ed, ed.mapFileName == "1" ? defaultMapFile : CodePage437::textToUtf8(ed.mapFileName), mapFile);
    } else {                                                     // 9
        ed.tileWidth = ed.tileHeight = 8;
        ed.mapWidth = Console::askNumber(pc, "Map X Size:", Console::PromptForm::startUp);
        ed.mapHeight = Console::askNumber(pc, "Map Y Size:", Console::PromptForm::startUp);
    }
    if (!fromMapFile)                                            // 10
        ed.tilesetName = Console::askText(pc, "TILESET:", Console::PromptForm::startUp);
    // The tile count always comes from the image; without one the bank holds one blank tile.
    // A map file's tileset is loaded whatever its name, an empty one included.
    if (fromMapFile) loadTileset(ed, ed.tilesetName);
    else if (!ed.tilesetName.empty()) loadTileset(ed, CodePage437::textToUtf8(ed.tilesetName));
    else ed.tileCount = ed.tilesPerRow = ed.tileRows = 0;

    ed.stripLength = ed.tileCount >= 10 ? ed.viewTilesX : 10;    // 11
    ed.viewPixelWidth = static_cast<int32_t>(ed.tileWidth) * ed.viewTilesX;
    ed.viewPixelHeight = static_cast<int32_t>(ed.tileHeight) * ed.viewTilesY;
    ed.stripPixelWidth = static_cast<int32_t>(ed.tileWidth) * ed.stripLength;
    ed.stripPixelHeight = static_cast<int32_t>(ed.tileHeight) * ed.stripRows;
    TileBanks::allocate(ed.tileBank, ed.tileWidth, ed.tileHeight, ed.tileCount);  // 12
    ed.cursorSprite.width = cursorWidth;                         // 13
    ed.cursorSprite.height = cursorHeight;

    // 14, 15: a negative size cannot be allocated in memory or in the work file.
    if (ed.mapWidth < 0 || ed.mapHeight < 0) Failure::raise(9);
    const bool workFile = needsWorkFile(ed);
    if (workFile) {
        Console::setCursor(pc, 24, 1);
        Console::print(pc, "Map too large for memory");
        Console::setCursor(pc, 25, 1);
        Console::print(pc, "Enabling File Mode");
    } else {
        MapStore::allocate(ed, ed.mapWidth, ed.mapHeight);
    }
    for (int i = 0; i < cursorWidth * cursorHeight; ++i) ed.cursorSprite.pixels[i] = cursorPixels[i];  // 16
    if (workFile) WorkFile::open(ed);                            // 17
    if (fromMapFile) readMapCells(ed, mapFile);                  // 18
    else MapStore::fillBlank(ed);
    MapStore::writeBack(ed);
    sliceTileset(ed);                                            // 19
    if (mapFile.stream != nullptr) DosFile::finish(pc, mapFile);  // 20
    Screen::clear(pc);
    ed.stripBuffer = PixelBuffers::create(ed.stripPixelWidth, ed.stripPixelHeight);  // 21
    ed.viewBuffer = PixelBuffers::create(ed.viewPixelWidth, ed.viewPixelHeight);
    ed.viewSlotKeys.assign(static_cast<size_t>(ed.viewTilesX) * ed.viewTilesY, 0xFFFFFFFFu);
    ed.stripSlotKeys.assign(static_cast<size_t>(ed.stripLength) * ed.stripRows, 0xFFFFFFFFu);
    startFrameRateTimer(ed);                                     // 22
    drawViewFrames(ed);                                          // 23
}

int runEditor(Machine& pc) {
    auto ed = std::make_unique<EditorState>();
    ed->pc = &pc;
    int16_t failure = 0;
    try {
        startUp(*ed);
        ed->recoveryReady = true;
        frameLoop(*ed);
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
    std::fprintf(stderr, "%s\n", text);
    return 1;
}
