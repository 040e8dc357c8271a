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
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "shell/Input.h"
#include "shell/Steps.h"

namespace {

enum ScanCode : int16_t { leftArrow = 75, rightArrow = 77, upArrow = 72, downArrow = 80, keyQ = 16 };

constexpr uint32_t slotRedraw = 0xFFFFFFFFu;

// A slot's contents depend only on its tile and flips: the bank never changes after slicing.
uint32_t slotKey(int tile, int flipH, int flipV) {
    return static_cast<uint16_t>(tile) | (flipH > 0 ? 1u << 16 : 0u) | (flipV > 0 ? 1u << 17 : 0u);
}

void drawView(EditorState& ed) {
    // Slots beyond a map smaller than the view are never drawn: they keep what they showed.
    for (int y = 0; y < ed.viewTilesY; ++y) {
        for (int x = 0; x < ed.viewTilesX; ++x) {
            if (x >= ed.mapWidth || y >= ed.mapHeight) continue;
            const int cellX = ed.scrollX + x, cellY = ed.scrollY + y;
            if (cellX >= ed.mapWidth || cellY >= ed.mapHeight) continue;  // scroll kept in range
            const MapCell cell = MapStore::getCell(ed, cellX, cellY);
            uint32_t& drawn = ed.viewSlotKeys[static_cast<size_t>(y) * ed.viewTilesX + x];
            const uint32_t key = slotKey(cell.tile, cell.flipH, cell.flipV);
            if (drawn == key) continue;
            drawTileToBuffer(ed.tileBank, x, y, cell.tile, ed.viewBuffer, ed.viewPixelWidth, cell.flipH, cell.flipV);
            drawn = key;
        }
    }
}

void drawStrip(EditorState& ed) {
    checkpoint(*ed.pc);
    for (int i = 0; i < ed.stripLength; ++i) {
        const int tile = ed.stripScroll + i;
        uint32_t& drawn = ed.stripSlotKeys[i];
        if (drawn == slotKey(tile, 0, 0)) continue;
        drawTileToBuffer(ed.tileBank, i, 0, tile, ed.stripBuffer, ed.stripPixelWidth, 0, 0);
        drawn = slotKey(tile, 0, 0);
    }
}

// The slots of a grid of tilesAcross x tilesDown slots that the sprite at (left, top) covers
// must be drawn again by the next frame.
void redrawUnderCursor(const EditorState& ed, std::vector<uint32_t>& keys, int tilesAcross, int tilesDown) {
    if (ed.tileWidth <= 0 || ed.tileHeight <= 0) return;
    const int left = ed.pointerX, top = static_cast<int>(ed.mouseY);
    const int x0 = std::max(left, 0) / ed.tileWidth, x1 = std::max(left + ed.cursorSprite.width - 1, 0) / ed.tileWidth;
    const int y0 = std::max(top, 0) / ed.tileHeight, y1 = std::max(top + ed.cursorSprite.height - 1, 0) / ed.tileHeight;
    for (int y = y0; y <= y1 && y < tilesDown; ++y)
        for (int x = x0; x <= x1 && x < tilesAcross; ++x) keys[static_cast<size_t>(y) * tilesAcross + x] = slotRedraw;
}

void placeCursor(EditorState& ed) {
    setMouseRanges(ed);
    if (ed.editMode == 1) {
        overlayCursor(ed.pointerX, static_cast<int>(ed.mouseY), ed.cursorSprite, ed.stripBuffer, ed.stripPixelWidth,
                      ed.stripPixelHeight);
        redrawUnderCursor(ed, ed.stripSlotKeys, ed.stripLength, ed.stripRows);
    } else {
        overlayCursor(ed.pointerX, static_cast<int>(ed.mouseY), ed.cursorSprite, ed.viewBuffer, ed.viewPixelWidth,
                      ed.viewPixelHeight);
        redrawUnderCursor(ed, ed.viewSlotKeys, ed.viewTilesX, ed.viewTilesY);
    }
}

void showBuffers(EditorState& ed) {
    blitBuffer(*ed.pc, ed.viewX, ed.viewY, ed.viewBuffer);
    blitBuffer(*ed.pc, ed.stripX, ed.stripY, ed.stripBuffer);
}

void drawPreviews(EditorState& ed) {
    const Brush& l = ed.leftBrush;
    const Brush& r = ed.rightBrush;
    drawTileOnScreen(*ed.pc, ed.tileBank, 2, 2, l.tile, l.flipH, l.flipV);
    drawTileOnScreen(*ed.pc, ed.tileBank, 12, 2, r.tile, r.flipH, r.flipV);
}

void sampleCommandKey(EditorState& ed) {
    sampleKeyboardPort(ed);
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
    const bool strip = ed.editMode == 1;
    switch (ed.scanCode) {
    case leftArrow:
        if (strip) {
            if (ed.stripScroll > 0) --ed.stripScroll;
        } else if (ed.scrollX > 0) {
            --ed.scrollX;
        }
        break;
    case rightArrow:
        if (strip) {
            if (ed.stripLength + ed.stripScroll < ed.tileCount) ++ed.stripScroll;
        } else if (ed.viewTilesX + ed.scrollX < ed.mapWidth) {
            ++ed.scrollX;
        }
        break;
    case upArrow:
        if (ed.scrollY > 0) --ed.scrollY;
        break;
    case downArrow:
        if (ed.viewTilesY + ed.scrollY < ed.mapHeight) ++ed.scrollY;
        break;
    case keyQ:
        askQuit(ed);
        break;
    default:
        dispatchCommand(ed);
        break;
    }
}

}  // namespace

void runFrame(EditorState& ed) {
    ed.frameCount += 1.0f;                                       // 1
    runStep(ed, [&] { drawView(ed); });                          // 2
    runStep(ed, [&] { drawStrip(ed); });                         // 3
    runStep(ed, [&] { sampleMouse(ed); });                       // 4
    runStep(ed, [&] {                                            // 5
        sampleKeyboardPort(ed);
        applyTabDebounce(ed);
    });
    runStep(ed, [&] { placeCursor(ed); });                       // 6
    runStep(ed, [&] { showBuffers(ed); });                       // 7
    runStep(ed, [&] { drawPreviews(ed); });                      // 8
    runStep(ed, [&] { sampleCommandKey(ed); });                  // 9
    runStep(ed, [&] { actOnKey(ed); });                          // 10
    MapStore::writeBack(ed);
    runStep(ed, [&] { paintAndPick(ed); });                      // 11
    MapStore::writeBack(ed);
}

void frameLoop(EditorState& ed) {
    for (;;) runFrame(ed);
}
