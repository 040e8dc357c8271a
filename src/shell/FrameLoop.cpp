// The frame loop: every frame redraws the view and the strip off-screen, samples the input,
// shows the result, acts on the key of the frame and ends with painting and picking.
#include <algorithm>
#include <vector>

#include "commands/Commands.h"
#include "commands/Paint.h"
#include "commands/QuestionFrame.h"
#include "display/PixelBuffer.h"
#include "map/MapStore.h"
#include "pc/Console.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Retry.h"
#include "pc/ScanCodes.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "shell/Input.h"

namespace {

// A slot's contents depend only on its tile and flips: the bank never changes after slicing.
uint32_t slotKey(int tile, int flipH, int flipV) {
    return static_cast<uint16_t>(tile) | (flipH > 0 ? 1u << 16 : 0u) | (flipV > 0 ? 1u << 17 : 0u);
}

void drawView(EditorState& ed) {
    View& view = ed.view;
    const Map& map = ed.map;
    view.cellsScrollX = view.scrollX;
    view.cellsScrollY = view.scrollY;
    for (int y = 0; y < view.viewTilesY; ++y) {
        for (int x = 0; x < view.viewTilesX; ++x) {
            const size_t slot = static_cast<size_t>(y) * view.viewTilesX + x;
            uint32_t& drawn = view.viewSlotKeys[slot];
            const int cellX = view.scrollX + x, cellY = view.scrollY + y;
            // Slots beyond a map smaller than the view show no cell but colour 0: the cursor
            // drawn over one is wiped once it has gone, and so is a tile of a larger map
            // loaded before.
            if (x >= map.mapWidth || y >= map.mapHeight || cellX >= map.mapWidth || cellY >= map.mapHeight) {
                view.viewCellsRead[slot] = false;
                if (drawn != slotBlank) {
                    Views::clearSlot(view.viewBuffer, x, y, ed.tileset.tileWidth, ed.tileset.tileHeight);
                    drawn = slotBlank;
                }
                continue;
            }
            const MapCell cell = MapStore::getCell(*ed.pc, ed.map, cellX, cellY);
            view.viewCells[slot] = cell;
            view.viewCellsRead[slot] = true;
            const uint32_t key = slotKey(cell.tile, cell.flipH, cell.flipV);
            if (drawn == key) continue;
            drawTileToBuffer(ed.tileset.bank, x, y, cell.tile, view.viewBuffer, view.viewPixelWidth, cell.flipH,
                             cell.flipV);
            drawn = key;
        }
    }
}

void drawStrip(EditorState& ed) {
    View& view = ed.view;
    checkpoint(*ed.pc);
    for (int i = 0; i < view.stripLength; ++i) {
        const int tile = view.stripScroll + i;
        uint32_t& drawn = view.stripSlotKeys[i];
        if (drawn == slotKey(tile, 0, 0)) continue;
        drawTileToBuffer(ed.tileset.bank, i, 0, tile, view.stripBuffer, view.stripPixelWidth, 0, 0);
        drawn = slotKey(tile, 0, 0);
    }
}

// The slots of a grid of tilesAcross x tilesDown slots that the sprite at (left, top) covers
// must be drawn again by the next frame.
void redrawUnderCursor(const EditorState& ed, std::vector<uint32_t>& keys, int tilesAcross, int tilesDown) {
    const int tileWidth = ed.tileset.tileWidth, tileHeight = ed.tileset.tileHeight;
    if (tileWidth <= 0 || tileHeight <= 0) return;
    const CursorSprite& sprite = ed.view.cursorSprite;
    const int left = ed.controls.pointerX, top = static_cast<int>(ed.controls.mouseY);
    const int x0 = std::max(left, 0) / tileWidth, x1 = std::max(left + sprite.width - 1, 0) / tileWidth;
    const int y0 = std::max(top, 0) / tileHeight, y1 = std::max(top + sprite.height - 1, 0) / tileHeight;
    for (int y = y0; y <= y1 && y < tilesDown; ++y)
        for (int x = x0; x <= x1 && x < tilesAcross; ++x) keys[static_cast<size_t>(y) * tilesAcross + x] = slotRedraw;
}

void placeCursor(EditorState& ed) {
    View& view = ed.view;
    const int left = ed.controls.pointerX, top = static_cast<int>(ed.controls.mouseY);
    setMouseRanges(ed);
    if (ed.controls.editMode == EditMode::strip) {
        overlayCursor(left, top, view.cursorSprite, view.stripBuffer, view.stripPixelWidth, view.stripPixelHeight);
        redrawUnderCursor(ed, view.stripSlotKeys, view.stripLength, view.stripRows);
    } else {
        overlayCursor(left, top, view.cursorSprite, view.viewBuffer, view.viewPixelWidth, view.viewPixelHeight);
        redrawUnderCursor(ed, view.viewSlotKeys, view.viewTilesX, view.viewTilesY);
    }
}

void showBuffers(EditorState& ed) {
    blitBuffer(*ed.pc, ed.view.viewX, ed.view.viewY, ed.view.viewBuffer);
    blitBuffer(*ed.pc, ed.view.stripX, ed.view.stripY, ed.view.stripBuffer);
}

void drawPreviews(EditorState& ed) {
    const Brush& l = ed.controls.leftBrush;
    const Brush& r = ed.controls.rightBrush;
    drawTileOnScreen(*ed.pc, ed.tileset.bank, 2, 2, l.tile, l.flipH, l.flipV);
    drawTileOnScreen(*ed.pc, ed.tileset.bank, 12, 2, r.tile, r.flipH, r.flipV);
}

void sampleCommandKey(EditorState& ed) {
    sampleKeyboardPort(ed);
    rearmUndoKeys(ed);
    // One typed key leaves the buffer each frame so that held keys never fill it.
    TypedKey discarded = 0;
    Keyboard::takeKey(*ed.pc, discarded);
}

void askQuit(EditorState& ed) {
    // A yes ends the program at once; the frame around the question rebuilds the screen after
    // a no. (Q blanks row 25 before it empties the buffer, the frame the other way round; the
    // result is the same.)
    inQuestionFrame(ed, TypedKeys::discarded, [&] {
        if (Console::askYesNo(*ed.pc, "Quit? Y/N:", Console::PromptForm::statusRow)) throw ProgramEnd{0};
    });
}

void actOnKey(EditorState& ed) {
    // A request to close asks the quit question in place of the frame's key.
    if (takeCloseRequest(*ed.pc)) {
        askQuit(ed);
        return;
    }
    View& view = ed.view;
    const bool strip = ed.controls.editMode == EditMode::strip;
    switch (ed.controls.scanCode) {
    case ScanCodes::left:
        if (strip) {
            if (view.stripScroll > 0) --view.stripScroll;
        } else if (view.scrollX > 0) {
            --view.scrollX;
        }
        break;
    case ScanCodes::right:
        if (strip) {
            if (view.stripLength + view.stripScroll < ed.tileset.tileCount) ++view.stripScroll;
        } else if (view.viewTilesX + view.scrollX < ed.map.mapWidth) {
            ++view.scrollX;
        }
        break;
    case ScanCodes::up:
        if (view.scrollY > 0) --view.scrollY;
        break;
    case ScanCodes::down:
        if (view.viewTilesY + view.scrollY < ed.map.mapHeight) ++view.scrollY;
        break;
    case ScanCodes::q:
        askQuit(ed);
        break;
    default:
        dispatchCommand(ed);
        break;
    }
}

}  // namespace

void runFrame(EditorState& ed) {
    // Each labelled step is retried on its own after a run-time failure.
    Machine& pc = *ed.pc;
    if (ed.settings != nullptr && ed.settings->undoLimitBytes != ed.journal.limitBytes)
        Journals::setLimit(ed.journal, ed.settings->undoLimitBytes);
    ed.frameCount += 1.0f;
    Retry::run(pc, [&] { drawView(ed); });                // the map view into its buffer
    Retry::run(pc, [&] { drawStrip(ed); });               // the strip into its buffer
    Retry::run(pc, [&] { sampleMouse(ed); });             // the frame begins
    Retry::run(pc, [&] {                                  // port 60h; Tab switches the mode
        sampleKeyboardPort(ed);
        applyTabDebounce(ed);
    });
    Retry::run(pc, [&] { placeCursor(ed); });             // the active area's ranges and cursor
    Retry::run(pc, [&] { showBuffers(ed); });             // both buffers onto the screen
    Retry::run(pc, [&] { drawPreviews(ed); });            // the two brushes
    Retry::run(pc, [&] { sampleCommandKey(ed); });        // port 60h again, one typed key dropped
    Retry::run(pc, [&] { actOnKey(ed); });                // scroll, quit or a command
    MapStore::writeBack(pc, ed.map);                      // the command's cells to the work file
    Retry::run(pc, [&] { paintAndPick(ed); });            // the held buttons paint or pick
    MapStore::writeBack(pc, ed.map);                      // the painted cells
}

void frameLoop(EditorState& ed) {
    for (;;) runFrame(ed);
}
