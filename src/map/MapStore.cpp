#include "map/MapStore.h"

#include <algorithm>
#include <cstring>

#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "shell/EditorState.h"
#include "shell/Steps.h"

namespace {

// A work-file record: the four fields as 16-bit little-endian two's-complement values.
void encodeRecord(const MapCell& cell, uint8_t record[8]) {
    const int16_t fields[4] = {cell.palette, cell.flipV, cell.flipH, cell.tile};
    for (int i = 0; i < 4; ++i) {
        const uint16_t v = static_cast<uint16_t>(fields[i]);
        record[2 * i] = static_cast<uint8_t>(v & 0xFF);
        record[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

MapCell decodeRecord(const uint8_t record[8]) {
    auto field = [&](int i) { return static_cast<int16_t>(record[2 * i] | record[2 * i + 1] << 8); };
    return MapCell{field(0), field(1), field(2), field(3)};
}

uint64_t memoryIndex(const EditorState& ed, int x, int y) {
    return static_cast<uint64_t>(y) * static_cast<uint64_t>(ed.mapWidth) + static_cast<uint64_t>(x);
}

}  // namespace

namespace MapStore {

MapCell getCell(EditorState& ed, int x, int y) {
    checkpoint(*ed.pc);
    if (ed.fileMode == 0) return ed.store.cells[memoryIndex(ed, x, y)];
    uint8_t record[8];
    runStep(ed, [&] {
        DosFile::checkInjected(*ed.pc, FailKind::workRead);
        BlockCaches::read(ed.store.workFile, WorkFile::cellOffset(ed, x, y), record);
    });
    return decodeRecord(record);
}

void putCell(EditorState& ed, int x, int y, const MapCell& cell) {
    checkpoint(*ed.pc);
    if (ed.fileMode == 0) {
        ed.store.cells[memoryIndex(ed, x, y)] = cell;
        return;
    }
    uint8_t record[8];
    encodeRecord(cell, record);
    runStep(ed, [&] {
        DosFile::checkInjected(*ed.pc, FailKind::workWrite);
        BlockCaches::write(ed.store.workFile, WorkFile::cellOffset(ed, x, y), record);
    });
}

void writeBack(EditorState& ed) {
    if (ed.fileMode == 0 || !BlockCaches::holdsWrites(ed.store.workFile)) return;
    runStep(ed, [&] { BlockCaches::writeBack(ed.store.workFile); });
}

void allocate(EditorState& ed, int width, int height) {
    if (width < 0 || height < 0) Failure::raise(9);
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    ed.store.cells.reset();
    ed.store.cellCount = 0;
    // calloc gives zero cells without touching every page of a large map.
    void* memory = std::calloc(count == 0 ? 1 : count, sizeof(MapCell));
    if (memory == nullptr) Failure::raise(7);
    ed.store.cells.reset(static_cast<MapCell*>(memory));
    ed.store.cellCount = count;
}

void fillBlank(EditorState& ed) {
    if (ed.fileMode == 0) return;  // the in-memory array is zero from its creation
    Machine& pc = *ed.pc;
    // Every cell is made zero at once. The injected write failures count the cells: with
    // one pending, the first cell fails.
    const uint64_t cells = static_cast<uint64_t>(std::max<int>(ed.mapWidth, 0)) *
                           static_cast<uint64_t>(std::max<int>(ed.mapHeight, 0));
    runStep(ed, [&] {
        if (cells > 0) DosFile::checkInjected(pc, FailKind::workWrite);
        BlockCaches::zeroFill(ed.store.workFile, 8 * cells);
    });
    for (int y = 0; y < ed.mapHeight; ++y) {
        checkpoint(pc);
        // A width of 0 writes no cells; the percentage is still shown row by row.
        const int64_t percent = roundHalfEven(100.0 * y / ed.mapHeight);
        Console::setCursor(pc, 25, 20);
        Console::print(pc, Console::numberText(percent) + "%");
    }
}

}  // namespace MapStore

namespace WorkFile {

void open(EditorState& ed) {
    ed.store.workFile = BlockCaches::open(*ed.pc, fileName);
    ed.fileMode = 1;
}

uint64_t cellOffset(const EditorState& ed, int x, int y) {
    // 64 bits: with 32 a map over 268,435,455 cells would overlap its own records.
    return 8u * (static_cast<uint64_t>(y) * static_cast<uint64_t>(ed.mapWidth) + static_cast<uint64_t>(x));
}

}  // namespace WorkFile
