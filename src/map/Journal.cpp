#include "map/Journal.h"

#include <algorithm>
#include <new>

#include "map/MapStore.h"
#include "pc/Failure.h"
#include "pc/Machine.h"

namespace {

uint64_t bytesOf(const JournalAction& action) {
    return sizeof(JournalAction) + action.changes.capacity() * sizeof(CellChange) +
           action.otherCells.capacity() * sizeof(MapCell);
}

std::string nameOf(ActionKind kind) {
    switch (kind) {
    case ActionKind::stroke: return "the stroke";
    case ActionKind::replace: return "R";
    case ActionKind::shift: return "E";
    case ActionKind::clear: return "U";
    case ActionKind::load: return "L";
    }
    return "the action";
}

std::string mebibytes(uint64_t bytes) {
    const uint64_t mib = 1024 * 1024;
    return bytes % mib == 0 ? std::to_string(bytes / mib) + " MiB" : std::to_string(bytes) + " bytes";
}

void emptyJournal(Journal& journal) {
    journal.actions.clear();
    journal.doneCount = 0;
    journal.heldBytes = journal.open ? bytesOf(journal.pending) : 0;
}

// The oldest done actions go first; once none is left, the undone ones furthest from the
// map as it stands. Never the action at `keep` (SIZE_MAX: none is kept).
void fitLimit(Journal& journal, size_t keep) {
    while (journal.heldBytes > journal.limitBytes) {
        if (journal.doneCount > 0 && keep != 0) {
            journal.heldBytes -= bytesOf(journal.actions.front());
            journal.actions.pop_front();
            --journal.doneCount;
            if (keep != SIZE_MAX) --keep;
        } else if (journal.actions.size() > journal.doneCount && journal.actions.size() - 1 != keep) {
            journal.heldBytes -= bytesOf(journal.actions.back());
            journal.actions.pop_back();
        } else {
            return;
        }
    }
}

// Room for the open action to hold `pendingBytes` in all: what could have been redone goes
// (the action will drop it when it ends), then the oldest actions. False when it would not
// fit into an empty journal.
bool makeRoom(Journal& journal, uint64_t pendingBytes) {
    if (pendingBytes > journal.limitBytes) return false;
    const uint64_t others = journal.heldBytes - bytesOf(journal.pending);
    uint64_t held = others;
    while (held + pendingBytes > journal.limitBytes && journal.actions.size() > journal.doneCount) {
        held -= bytesOf(journal.actions.back());
        journal.actions.pop_back();
    }
    while (held + pendingBytes > journal.limitBytes && !journal.actions.empty()) {
        held -= bytesOf(journal.actions.front());
        journal.actions.pop_front();
        --journal.doneCount;
    }
    journal.heldBytes = held + bytesOf(journal.pending);
    return true;
}

// The open action records no more; what it held is given back. The journal is emptied when
// the action ends, as the map then differs from every recorded state.
void abandon(Journal& journal, std::string reason) {
    journal.heldBytes -= bytesOf(journal.pending);
    journal.pending.changes = {};
    journal.pending.otherCells = {};
    journal.pending.holdsMap = false;
    journal.heldBytes += bytesOf(journal.pending);
    journal.abandoned = true;
    journal.notUndoable = std::move(reason);
}

void tooLarge(Journal& journal) {
    abandon(journal, nameOf(journal.pending.kind) + " cannot be undone: it needs more than the undo limit of " +
                         mebibytes(journal.limitBytes));
}

void unreadable(Journal& journal) {
    abandon(journal, nameOf(journal.pending.kind) + " cannot be undone: the work file could not be read");
}

// A stroke may write a cell many times: the first old and the last new contents remain, and a
// cell painted back to what it held is no change.
void mergeRepeatedCells(std::vector<CellChange>& changes) {
    std::stable_sort(changes.begin(), changes.end(), [](const CellChange& a, const CellChange& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    size_t kept = 0;
    for (size_t i = 0; i < changes.size();) {
        size_t last = i;
        while (last + 1 < changes.size() && changes[last + 1].x == changes[i].x && changes[last + 1].y == changes[i].y)
            ++last;
        CellChange merged = changes[i];
        merged.after = changes[last].after;
        if (merged.before != merged.after) changes[kept++] = merged;
        i = last + 1;
    }
    changes.resize(kept);
}

void writeChanges(Machine& pc, Map& map, const JournalAction& action, bool forward) {
    for (const CellChange& change : action.changes)
        MapStore::putCell(pc, map, change.x, change.y, forward ? change.after : change.before);
}

// A load's undo and redo alike: the map on the action's other side comes back, with its size,
// and the map it replaces is kept in its place. False when that map does not fit into the
// journal: it is not kept and the action is gone.
bool exchangeMap(Machine& pc, Map& map, Journal& journal, size_t index) {
    JournalAction& action = journal.actions[index];
    // In the work file the other map's records must fit before the first is written, as
    // for a load: half of them would leave a map that is neither.
    if (map.fileMode) WorkFile::requireSpace(map, action.otherWidth, action.otherHeight);
    const int width = map.mapWidth, height = map.mapHeight;
    const uint64_t cellCount = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    std::vector<MapCell> current;
    bool kept = sizeof(JournalAction) + cellCount * sizeof(MapCell) <= journal.limitBytes;
    if (kept) {
        try {
            current.resize(cellCount);
        } catch (const std::bad_alloc&) {
            kept = false;
        }
    }
    if (kept)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                current[static_cast<size_t>(y) * width + x] = MapStore::getCell(pc, map, x, y);

    if (!map.fileMode) {
        // The array is replaced only once the new one exists, as a load does it.
        auto previous = std::move(map.cells);
        const uint64_t previousCount = map.cellCount;
        try {
            MapStore::allocate(map, action.otherWidth, action.otherHeight);
        } catch (...) {
            map.cells = std::move(previous);
            map.cellCount = previousCount;
            throw;
        }
    }
    map.mapWidth = action.otherWidth;
    map.mapHeight = action.otherHeight;
    for (int y = 0; y < action.otherHeight; ++y)
        for (int x = 0; x < action.otherWidth; ++x)
            MapStore::putCell(pc, map, x, y, action.otherCells[static_cast<size_t>(y) * action.otherWidth + x]);

    journal.heldBytes -= bytesOf(action);
    action.otherCells = std::move(current);
    action.otherWidth = static_cast<int16_t>(width);
    action.otherHeight = static_cast<int16_t>(height);
    journal.heldBytes += bytesOf(action);
    return kept;
}

// Room for one more change in the open action: the list grows by doubling, up to what the
// limit leaves beside the rest of the action. False, with the action abandoned, when there
// is none.
bool roomForChange(Journal& journal) {
    std::vector<CellChange>& changes = journal.pending.changes;
    if (changes.size() < changes.capacity()) return true;
    const uint64_t fixed = bytesOf(journal.pending) - changes.capacity() * sizeof(CellChange);
    const uint64_t largest = journal.limitBytes > fixed ? (journal.limitBytes - fixed) / sizeof(CellChange) : 0;
    const uint64_t wanted = std::min<uint64_t>(std::max<uint64_t>(64, 2 * changes.capacity()), largest);
    if (wanted <= changes.size() || !makeRoom(journal, fixed + wanted * sizeof(CellChange))) {
        tooLarge(journal);
        return false;
    }
    try {
        std::vector<CellChange> larger;
        larger.reserve(wanted);
        larger.insert(larger.end(), changes.begin(), changes.end());
        journal.heldBytes -= bytesOf(journal.pending);
        changes.swap(larger);
        journal.heldBytes += bytesOf(journal.pending);
    } catch (const std::bad_alloc&) {
        tooLarge(journal);
        return false;
    }
    return true;
}

}  // namespace

namespace Journals {

void setLimit(Journal& journal, uint64_t limitBytes) {
    journal.limitBytes = limitBytes;
    if (journal.open && bytesOf(journal.pending) > limitBytes && !journal.abandoned) tooLarge(journal);
    fitLimit(journal, SIZE_MAX);
}

void begin(Journal& journal, ActionKind kind) {
    end(journal);
    if (journal.limitBytes == 0) return;  // undo is off
    journal.open = true;
    journal.abandoned = false;
    journal.pending = JournalAction{};
    journal.pending.kind = kind;
    journal.heldBytes += bytesOf(journal.pending);
}

void end(Journal& journal) {
    if (!journal.open) return;
    JournalAction action = std::move(journal.pending);
    journal.pending = JournalAction{};
    journal.heldBytes -= bytesOf(action);
    journal.open = false;
    if (journal.abandoned) {
        journal.abandoned = false;
        emptyJournal(journal);
        return;
    }
    if (action.kind == ActionKind::stroke) mergeRepeatedCells(action.changes);
    if (action.changes.empty() && !action.holdsMap) return;  // nothing changed: no action
    if (action.changes.capacity() > action.changes.size() + action.changes.size() / 8) action.changes.shrink_to_fit();
    while (journal.actions.size() > journal.doneCount) {
        journal.heldBytes -= bytesOf(journal.actions.back());
        journal.actions.pop_back();
    }
    journal.heldBytes += bytesOf(action);
    journal.actions.push_back(std::move(action));
    journal.doneCount = journal.actions.size();
    journal.notUndoable.clear();
    fitLimit(journal, journal.actions.size() - 1);
}

void noteChange(Journal& journal, int x, int y, const MapCell& before, const MapCell& after) {
    if (!recording(journal) || before == after || !roomForChange(journal)) return;
    journal.pending.changes.push_back(CellChange{static_cast<int16_t>(x), static_cast<int16_t>(y), before, after});
}

void noteRow(Journal& journal, int x, int y, int count, const MapCell* before, const MapCell* after, bool leftward) {
    if (!recording(journal)) return;
    std::vector<CellChange>& changes = journal.pending.changes;
    for (int k = 0; k < count; ++k) {
        const int i = leftward ? count - 1 - k : k;
        if (before[i] == after[i]) continue;
        if (changes.size() == changes.capacity() && !roomForChange(journal)) return;
        changes.push_back(CellChange{static_cast<int16_t>(x + i), static_cast<int16_t>(y), before[i], after[i]});
    }
}

void putRow(Machine& pc, Map& map, Journal& journal, int x, int y, int count, const MapCell* cells, bool leftward) {
    if (recording(journal)) {
        journal.oldRow.resize(static_cast<size_t>(std::max(count, 0)));
        try {
            MapStore::peekRow(map, x, y, count, journal.oldRow.data());
            noteRow(journal, x, y, count, journal.oldRow.data(), cells, leftward);
        } catch (const RuntimeFailure&) {
            unreadable(journal);
        }
    }
    MapStore::putRow(pc, map, x, y, count, cells);
}

void putCell(Machine& pc, Map& map, Journal& journal, int x, int y, const MapCell& cell) {
    if (recording(journal)) {
        try {
            noteChange(journal, x, y, MapStore::peekCell(map, x, y), cell);
        } catch (const RuntimeFailure&) {
            unreadable(journal);
        }
    }
    MapStore::putCell(pc, map, x, y, cell);
}

void keepMapBeforeLoad(Machine& pc, Map& map, Journal& journal) {
    if (!recording(journal) || journal.pending.holdsMap) return;
    const int width = map.mapWidth, height = map.mapHeight;
    const uint64_t cellCount = static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
    if (!makeRoom(journal, bytesOf(journal.pending) + cellCount * sizeof(MapCell))) {
        tooLarge(journal);
        return;
    }
    JournalAction& action = journal.pending;
    try {
        std::vector<MapCell> cells(cellCount);
        for (int y = 0; y < height; ++y) {
            checkpoint(pc);
            for (int x = 0; x < width; ++x) cells[static_cast<size_t>(y) * width + x] = MapStore::peekCell(map, x, y);
        }
        journal.heldBytes -= bytesOf(action);
        action.otherCells = std::move(cells);
        journal.heldBytes += bytesOf(action);
    } catch (const std::bad_alloc&) {
        tooLarge(journal);
        return;
    } catch (const RuntimeFailure&) {
        unreadable(journal);
        return;
    }
    action.holdsMap = true;
    action.otherWidth = static_cast<int16_t>(width);
    action.otherHeight = static_cast<int16_t>(height);
}

bool undo(Machine& pc, Map& map, Journal& journal) {
    end(journal);
    if (journal.doneCount == 0) return false;
    const size_t index = journal.doneCount - 1;
    const ActionKind kind = journal.actions[index].kind;
    if (kind != ActionKind::load) {
        writeChanges(pc, map, journal.actions[index], false);
        journal.doneCount = index;
        return true;
    }
    const bool kept = exchangeMap(pc, map, journal, index);
    journal.doneCount = index;
    if (!kept) {
        // The loaded map could not be kept: nothing can be redone from here.
        while (journal.actions.size() > index) {
            journal.heldBytes -= bytesOf(journal.actions.back());
            journal.actions.pop_back();
        }
        journal.notUndoable = "L cannot be redone: the loaded map needs more than the undo limit of " +
                              mebibytes(journal.limitBytes);
    }
    fitLimit(journal, kept ? index : SIZE_MAX);
    return true;
}

bool redo(Machine& pc, Map& map, Journal& journal) {
    end(journal);
    if (journal.doneCount == journal.actions.size()) return false;
    const size_t index = journal.doneCount;
    const ActionKind kind = journal.actions[index].kind;
    if (kind != ActionKind::load) {
        writeChanges(pc, map, journal.actions[index], true);
        journal.doneCount = index + 1;
        return true;
    }
    const bool kept = exchangeMap(pc, map, journal, index);
    journal.doneCount = index + 1;
    if (!kept) {
        // The map before the load could not be kept: nothing before it can be undone.
        emptyJournal(journal);
        journal.notUndoable =
            "L cannot be undone: the map before it needs more than the undo limit of " + mebibytes(journal.limitBytes);
        return true;
    }
    fitLimit(journal, index);
    return true;
}

uint64_t countHeldBytes(const Journal& journal) {
    uint64_t bytes = journal.open ? bytesOf(journal.pending) : 0;
    for (const JournalAction& action : journal.actions) bytes += bytesOf(action);
    return bytes;
}

}  // namespace Journals
