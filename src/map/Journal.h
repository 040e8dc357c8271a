// The undo journal: the map's recent actions, each with what it changed, so that each can be
// undone and redone.
//
// An action is a paint stroke, a replace, a shift, a clear or a load. A cell action keeps,
// for every cell it really changed, the cell's old and new contents; a load keeps the whole
// map on its other side with that map's size (the map before it while it stands done, the
// loaded map once it is undone). Undo and redo write cells with MapStore::putCell, so they
// work alike in memory and in the work file, and a failing transfer is retried by the
// recovery menu like any other.
//
// The journal holds at most limitBytes of records, counted as the buffers it allocates.
// When a new action needs room the oldest actions go first; an action that alone needs more
// is done all the same, unrecorded, and the journal is emptied. So is it when an old cell
// cannot be read from the work file before it is overwritten: an older action undone past an
// unrecorded change would bring back a map that never was.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "map/MapCell.h"

struct Machine;
struct Map;

enum class ActionKind : uint8_t { stroke, replace, shift, clear, load };

struct CellChange {
    int16_t x = 0, y = 0;
    MapCell before, after;
};

struct JournalAction {
    ActionKind kind = ActionKind::stroke;
    std::vector<CellChange> changes;       // cell actions: each changed cell once
    bool holdsMap = false;                 // load: otherCells holds the map on its other side
    int16_t otherWidth = 0, otherHeight = 0;
    std::vector<MapCell> otherCells;       // row by row, otherWidth x otherHeight
};

constexpr uint64_t defaultJournalLimitBytes = 256ull * 1024 * 1024;

struct Journal {
    uint64_t limitBytes = defaultJournalLimitBytes;  // 0: nothing is recorded
    std::deque<JournalAction> actions;     // oldest first
    size_t doneCount = 0;                  // actions[0, doneCount) are done, the rest undone
    uint64_t heldBytes = 0;                // the accounting: every action and the open one

    // The action being recorded, between begin and end.
    bool open = false;
    bool abandoned = false;                // too large or unreadable: it records no more
    JournalAction pending;

    // Scratch for the old contents of a row that putRow reads; no record, so not counted.
    std::vector<MapCell> oldRow;

    // Why the last action cannot be undone ("U is larger than the undo limit"), empty when it
    // can or when nothing has been done; for the status description.
    std::string notUndoable;
};

namespace Journals {
// Sets the bound (bytes); the oldest actions go until the journal fits. 0 empties it.
void setLimit(Journal& journal, uint64_t limitBytes);

// An action begins; one still open ends first.
void begin(Journal& journal, ActionKind kind);
// The open action ends: recorded when it changed a cell, and then what could have been
// redone is dropped. Nothing happens when no action is open.
void end(Journal& journal);
// True while an action is open and still recorded: its writers must tell each change.
inline bool recording(const Journal& journal) { return journal.open && !journal.abandoned; }

// A cell of the open action changes from `before` to `after`; equal contents are no change.
// A stroke may change a cell many times: it keeps the first `before` and the last `after`.
void noteChange(Journal& journal, int x, int y, const MapCell& before, const MapCell& after);
// A cell action writes `cell` at (x, y): the old contents are read for the journal (outside
// the counted transfers; a read that fails leaves the action unrecorded), then the cell is
// written with MapStore::putCell.
void putCell(Machine& pc, Map& map, Journal& journal, int x, int y, const MapCell& cell);
// The same for the `count` cells from (x, y) on, with one call: the changes are recorded
// in the order of x, or from the right end when `leftward` (a sweep that writes the row
// from its right end), as putCell cell by cell would record them.
void noteRow(Journal& journal, int x, int y, int count, const MapCell* before, const MapCell* after, bool leftward);
void putRow(Machine& pc, Map& map, Journal& journal, int x, int y, int count, const MapCell* cells, bool leftward);
// A load is about to change the map: the whole map and its size are kept, read outside the
// counted transfers, unless the open action keeps one already (a load repeated after a
// failure keeps the map from before its first try).
void keepMapBeforeLoad(Machine& pc, Map& map, Journal& journal);

// Undoes the last done action (redo: redoes the first undone one), ending an open action
// first. False when there is nothing to undo (redo). The cells are written with
// MapStore::putCell; a load's undo and redo restore the map's size in the store in use (in
// the work file failure 61, before a record is written, when that map's records cannot fit).
bool undo(Machine& pc, Map& map, Journal& journal);
bool redo(Machine& pc, Map& map, Journal& journal);

// The bytes the journal holds, counted afresh from its actions (the accounting is heldBytes).
uint64_t countHeldBytes(const Journal& journal);
}  // namespace Journals
