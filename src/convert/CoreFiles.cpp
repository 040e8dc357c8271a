// The editor's own readers and writers of the C array export and the native map file, run
// on a machine of their own whose screen is never shown. Their run-time failures become
// refusals naming the file.
#include <memory>
#include <unistd.h>

#include "convert/MapData.h"
#include "convert/OutputFiles.h"
#include "convert/Report.h"
#include "files/CArray.h"
#include "files/MapFile.h"
#include "map/MapStore.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Machine.h"
#include "tileset/TileBank.h"

namespace {

// Every cell the core reads or writes passes a checkpoint, which calls the host's poll.
void countCell(Machine& pc) { Progress::advance(static_cast<ProgressBar*>(pc.host.context), 1); }
// The batch form of countCell: one call moves the bar by the number of cells passed. Both cast the
// host's context back to a ProgressBar, so quietMachine must put nothing else there.
void countCells(Machine& pc, uint64_t cells) { Progress::advance(static_cast<ProgressBar*>(pc.host.context), cells); }

// With no bar both callbacks stay null, so the two functions above are never handed a null
// context. Each call builds a fresh machine, and the caller owns it.
std::unique_ptr<Machine> quietMachine(ProgressBar* progress) {
    auto pc = std::make_unique<Machine>();
    Host host;
    host.context = progress;
    host.poll = progress != nullptr ? countCell : nullptr;
    host.cellsPassed = progress != nullptr ? countCells : nullptr;
    resetMachine(*pc, host);
    return pc;
}

[[noreturn]] void refuseFailure(const std::string& name, int code, const std::string& where) {
    Report::refuse(name + ": " + Failure::text(code) + where);
}

// The size comes from the map's own mapWidth and mapHeight, so these must be set and the cells
// filled before the call. The reads go through the machine and so move its bar a second time.
MapData copyOut(Machine& pc, Map& map) {
    MapData data;
    data.width = map.mapWidth;
    data.height = map.mapHeight;
    data.cells.resize(static_cast<size_t>(data.width) * data.height);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x) data.at(x, y) = MapStore::getCell(pc, map, x, y);
    return data;
}

// Line 4 of the banner says "Mode 0" or "Mode 1"; a file whose banner was rewritten shows
// its mode by the declaration: mode 0 leaves a blank after the bracket before the number
// text's own blank.
int modeOfFile(const std::string& name) {
    const std::string text = Output::readInput(name);
    std::vector<std::string> lines;
    size_t start = 0;
    while (lines.size() < 8 && start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; start then lies past the end
        // and stops the loop.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() >= 4 && lines[3].find("Mode 1") != std::string::npos) return 1;
    if (lines.size() >= 4 && lines[3].find("Mode 0") != std::string::npos) return 0;
    if (lines.size() == 8) {
        const size_t bracket = lines[7].find('[');
        // One blank after the bracket means mode 1, as in "[ 64*32]"; two, as in "[  64*32]", mean
        // mode 0. The longer pattern has to be ruled out first because "[ " also matches the start
        // of "[  ".
        if (bracket != std::string::npos && lines[7].compare(bracket, 3, "[  ") != 0 &&
            lines[7].compare(bracket, 2, "[ ") == 0)
            return 1;
    }
    return 0;
}

}  // namespace

namespace CoreFiles {

// Works in two passes. The first checks the file and finds its size, with no bar because the total
// is not known yet; the second reads the cells into a map of that size.
MapData readC(const std::string& name, ProgressBar* progress) {
    auto pc = quietMachine(nullptr);
    // Declared outside the try because the handler looks at how far checkCArray filled it: a width
    // still 0 means the size was never reached.
    ArrayLayout layout;
    layout.mode = modeOfFile(name);
    try {
        // The refusing cases need no break, since Report::refuse does not return.
        switch (checkCArray(*pc, name, layout)) {
        case ArrayCheck::noSizeMarks: Report::refuse(name + ":8: no [W*H] size on line 8");
        case ArrayCheck::badSize: Report::refuse(name + ":8: the map size is not 1..32767 by 1..32767");
        case ArrayCheck::ok: break;
        }
    } catch (const RuntimeFailure& failure) {
        // Past the end with no size yet: the file stops before its declaration on line 8.
        const std::string where = failure.code != 62 ? ""
                                  : layout.width == 0
                                      ? " (the file ends before the [W*H] size of line 8)"
                                      : " (the mode " + std::to_string(layout.mode) + " layout of " +
                                            std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                                            " needs " + std::to_string(layout.entryCount()) + " entries)";
        refuseFailure(name, failure.code, where);
    }
    // Only a warning: the conversion goes on with the cells the sections do cover.
    if (layout.mode == 1 && (layout.sectionsX * arraySectionSize < layout.width ||
                             layout.sectionsY * arraySectionSize < layout.height))
        Report::warning(name + ": its " + std::to_string(layout.sectionsX) + " x " + std::to_string(layout.sectionsY) +
                        " sections, as the editor reads them, leave cells of the " + std::to_string(layout.width) +
                        " x " + std::to_string(layout.height) + " map empty");
    auto reader = quietMachine(progress);
    // Each cell counts twice, once as it is read from the file and once as copyOut fetches it: a
    // 64 x 32 map makes 4096 steps.
    if (progress != nullptr) Progress::start(*progress, 2 * static_cast<uint64_t>(layout.width) * layout.height);
    Map map;
    try {
        MapStore::allocate(map, layout.width, layout.height);
        readCArrayCells(*reader, map, name, layout);
    } catch (const RuntimeFailure& failure) {
        refuseFailure(name, failure.code, "");
    }
    return copyOut(*reader, map);
}

// The reverse of readC: the cells are first put into a core map, then the editor's own writer
// makes the file from it. That is why the bar's total is again two steps a cell.
void writeC(const MapData& data, const std::string& name, const MapOptions& options) {
    if (options.sections && (options.sectionsX * arraySectionSize < data.width ||
                             options.sectionsY * arraySectionSize < data.height))
        Report::warning(name + ": " + std::to_string(options.sectionsX) + " x " + std::to_string(options.sectionsY) +
                        " sections do not hold the whole " + std::to_string(data.width) + " x " +
                        std::to_string(data.height) + " map; the cells outside them are not written");
    auto pc = quietMachine(options.progress);
    if (options.progress != nullptr) Progress::start(*options.progress, 2 * static_cast<uint64_t>(data.width) * data.height);
    Map map;
    try {
        MapStore::allocate(map, data.width, data.height);
        // The map's size fields are 16-bit, so width and height must not exceed 32767.
        map.mapWidth = static_cast<int16_t>(data.width);
        map.mapHeight = static_cast<int16_t>(data.height);
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x) MapStore::putCell(*pc, map, x, y, data.at(x, y));
        // The mode argument has the same meaning as the result of modeOfFile: 1 for an array in
        // sections, 0 for a plain one.
        writeCArray(*pc, map, name, options.sections ? 1 : 0, options.sectionsX, options.sectionsY);
    } catch (const RuntimeFailure& failure) {
        refuseFailure(name, failure.code, "");
    }
}

// The header and the cells are read in two steps through the same file object, because the map
// cannot be allocated, nor the bar's total set, before the header has given the size. Each step
// has its own failure text.
MapData readDat(const std::string& name, ProgressBar* progress) {
    auto pc = quietMachine(progress);
    Map map;
    Tileset tileset;
    TextFile file;
    try {
        readMapHeader(*pc, map, tileset, name, file);
    } catch (const RuntimeFailure& failure) {
        refuseFailure(name, failure.code, " (in the six header items)");
    }
    // Must come before the allocation and the bar's total, which both rely on a positive size.
    if (map.mapWidth < 1 || map.mapHeight < 1)
        Report::refuse(name + ": the map size " + std::to_string(map.mapWidth) + " x " + std::to_string(map.mapHeight) +
                       " has no cells");
    if (progress != nullptr) Progress::start(*progress, 2 * static_cast<uint64_t>(map.mapWidth) * map.mapHeight);
    try {
        MapStore::allocate(map, map.mapWidth, map.mapHeight);
        readMapCells(*pc, map, file);
    } catch (const RuntimeFailure& failure) {
        // Code 62, reading past the end, here means too few tile numbers, so the message gives the
        // count needed: 1000 for a 40 x 25 map.
        refuseFailure(name, failure.code,
                      failure.code == 62 ? " (the " + std::to_string(map.mapWidth) + " x " +
                                               std::to_string(map.mapHeight) + " map needs " +
                                               std::to_string(map.mapWidth * map.mapHeight) + " tile numbers)"
                                         : "");
    }
    MapData data = copyOut(*pc, map);
    data.tilesetName = tileset.tilesetName;
    return data;
}

// Builds the native map file as text: six header items, one a line, then one line of tile numbers
// for each map row. Flips and palette banks are left out.
std::string datText(const MapData& map, const std::string& tilesetName, ProgressBar* progress) {
    // The third header item is the highest tile plus one: tiles 0, 5 and 3 give 6. Starting from 0
    // makes it at least 1, even for a map without cells.
    int highest = 0;
    for (const MapCell& cell : map.cells) highest = std::max<int>(highest, cell.tile);
    // A name with a comma is quoted: an unquoted text item ends at the comma.
    const std::string name = tilesetName.find(',') == std::string::npos ? tilesetName : "\"" + tilesetName + "\"";
    std::string text = "8\r\n8\r\n" + std::to_string(highest + 1) + "\r\n" + std::to_string(map.width) + "\r\n" +
                       std::to_string(map.height) + "\r\n" + name + "\r\n";
    // The bar moves by a whole row at a time, so its total here is one step a cell, not two.
    for (int y = 0; y < map.height; ++y, Progress::advance(progress, map.width)) {
        for (int x = 0; x < map.width; ++x) {
            if (x > 0) text += ' ';
            text += std::to_string(map.at(x, y).tile);
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace CoreFiles
