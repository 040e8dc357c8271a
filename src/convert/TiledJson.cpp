// Tiled's JSON maps and tilesets through nlohmann-json.
#include <nlohmann/json.hpp>

#include "convert/OutputFiles.h"
#include "convert/Report.h"
#include "convert/Tiled.h"

namespace {

using nlohmann::json;

// The slash stays on the result, so a file name can follow it directly: "maps/a.json" gives
// "maps/", and a bare "a.json" gives "", which leaves later names relative to the working folder.
std::string folderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

// Nothing is returned after the catch, so this counts on Report::refuse not coming back. Only
// parse errors are caught: a wrong type met later has to be tested for before the value is taken.
json parse(const std::string& name) {
    try {
        return json::parse(Output::readInput(name));
    } catch (const json::parse_error& e) {
        Report::refuse(name + ": not valid JSON: " + e.what());
    }
}

// A key that is absent or holds something other than text reads as "", so callers cannot tell the
// two apart. A value that is no object also gives "", since find then returns end().
std::string text(const json& j, const char* key) {
    const auto found = j.find(key);
    return found != j.end() && found->is_string() ? found->get<std::string>() : "";
}

// A number with a fraction part, even 8.0, is no integer to the library and gives `otherwise`.
int number(const json& j, const char* key, int otherwise = 0) {
    const auto found = j.find(key);
    return found != j.end() && found->is_number_integer() ? found->get<int>() : otherwise;
}

// Serves tilesets inside the map and in files of their own. firstGid comes from the caller because
// it belongs to the map's use of the tileset, not to the tileset itself.
TiledTileset tilesetOf(const json& j, int firstGid, const std::string& imageFolder) {
    TiledTileset t;
    t.firstGid = firstGid;
    t.name = text(j, "name");
    t.tileWidth = number(j, "tilewidth", 8);
    t.tileHeight = number(j, "tileheight", 8);
    t.tileCount = number(j, "tilecount");
    t.columns = number(j, "columns");
    t.margin = number(j, "margin");
    t.spacing = number(j, "spacing");
    // The test keeps a tileset without a picture at an empty image; joining regardless would leave
    // the folder's name there.
    if (!text(j, "image").empty()) t.image = TiledMaps::within(imageFolder, text(j, "image"));
    t.imageWidth = number(j, "imagewidth");
    t.imageHeight = number(j, "imageheight");
    return t;
}

// "data" is an array of numbers, or a base64 text (compressed or not).
std::vector<uint32_t> dataOf(const json& holder, const json& layer, size_t count, const std::string& where) {
    // `holder` is the layer itself or one of its chunks, but the compression is read from the
    // layer, which states it once for all its chunks.
    const auto data = holder.find("data");
    if (data == holder.end()) Report::refuse(where + ": no data");
    if (data->is_string())
        return TiledMaps::decodeData(data->get<std::string>(), "base64", text(layer, "compression"), count, where);
    std::vector<uint32_t> gids;
    if (data->is_array())
        for (const json& v : *data) {
            // Both signs of integer pass. The value is fetched as 64 bits because a flipped tile
            // sets high bits: 2147483649 is past a signed int, yet narrows to 0x80000001 with flag
            // and tile id intact.
            if (!v.is_number_unsigned() && !v.is_number_integer()) Report::refuse(where + ": a cell that is no number");
            gids.push_back(static_cast<uint32_t>(v.get<int64_t>()));
        }
    // Data that is neither text nor array arrives here with no cells, and is refused unless the
    // layer has none either.
    if (gids.size() != count)
        Report::refuse(where + ": " + std::to_string(gids.size()) + " cells where " + std::to_string(count) + " belong");
    return gids;
}

// Calls itself for groups, so nested layers land in tiled.layers in document order, with the
// group's own name dropped. A kind not named here is passed over without a note.
void readLayers(const json& layers, const std::string& source, TiledMap& tiled) {
    if (!layers.is_array()) return;
    for (const json& layer : layers) {
        const std::string kind = text(layer, "type"), name = text(layer, "name");
        const std::string where = source + ": layer " + name;
        if (kind == "group") {
            readLayers(layer.value("layers", json::array()), source, tiled);
        } else if (kind == "objectgroup" || kind == "imagelayer") {
            Report::note(source + ": " + (kind == "objectgroup" ? "object" : "image") + " layer " + name + " skipped");
        } else if (kind == "tilelayer") {
            if (layer.contains("chunks")) {
                std::vector<TiledMaps::Chunk> chunks;
                for (const json& c : layer["chunks"]) {
                    // Chunk positions may be negative, as an infinite map grows in all directions;
                    // sizes may not.
                    TiledMaps::Chunk chunk{number(c, "x"), number(c, "y"), number(c, "width"), number(c, "height"), {}};
                    if (chunk.width < 0 || chunk.height < 0) Report::refuse(where + ": a chunk of negative size");
                    // The cast comes before the product, so the multiplication is done in size_t
                    // and not in int.
                    chunk.gids = dataOf(c, layer, static_cast<size_t>(chunk.width) * chunk.height, where);
                    chunks.push_back(std::move(chunk));
                }
                tiled.layers.push_back(TiledMaps::layerOfChunks(name, chunks));
            } else {
                TiledLayer l;
                l.name = name;
                // A layer without a size takes the map's, so readJson has to fill in tiled.width
                // and tiled.height before it calls readLayers.
                l.width = number(layer, "width", tiled.width);
                l.height = number(layer, "height", tiled.height);
                // Tested ahead of the cast below, which would turn a negative size into a huge
                // cell count.
                if (l.width < 0 || l.height < 0) Report::refuse(where + ": a negative size");
                l.gids = dataOf(layer, layer, static_cast<size_t>(l.width) * l.height, where);
                tiled.layers.push_back(std::move(l));
            }
        }
    }
}

// Every item is a pair led by a text, which is what makes the library build an object from the
// braces and not an array.
json tilesetJson(const TiledTileset& t) {
    return {{"firstgid", t.firstGid},   {"name", t.name},           {"tilewidth", t.tileWidth},
            {"tileheight", t.tileHeight}, {"tilecount", t.tileCount}, {"columns", t.columns},
            {"image", t.image},         {"imagewidth", t.imageWidth}, {"imageheight", t.imageHeight},
            {"margin", 0},              {"spacing", 0}};
}

}  // namespace

namespace TiledFiles {

TiledTileset readJsonTileset(const std::string& file, int firstGid, const std::string& imageFolder) {
    return tilesetOf(parse(file), firstGid, imageFolder);
}

TiledMap readJson(const std::string& name) {
    const json j = parse(name);
    if (!j.is_object()) Report::refuse(name + ": not a Tiled map");
    // A map that states no orientation is taken as orthogonal.
    if (!text(j, "orientation").empty() && text(j, "orientation") != "orthogonal")
        Report::refuse(name + ": the map is " + text(j, "orientation") + "; the editor's maps are orthogonal");
    TiledMap tiled;
    tiled.width = number(j, "width");
    tiled.height = number(j, "height");
    tiled.tileWidth = number(j, "tilewidth");
    tiled.tileHeight = number(j, "tileheight");
    // Tiled writes true or false; other programs write 1 or 0.
    const auto infinite = j.find("infinite");
    // Rules out texts, arrays and null first, because get<double> on them would throw an exception
    // that nothing here catches.
    if (infinite != j.end() && !infinite->is_boolean() && !infinite->is_number())
        Report::refuse(name + ": not a Tiled map: \"infinite\" is neither true nor false");
    // An absent key means a finite map. Numbers are compared as double, so 0 and 0.0 both read as
    // false.
    tiled.infinite = infinite != j.end() && (infinite->is_boolean() ? infinite->get<bool>() : infinite->get<double>() != 0);
    const std::string folder = folderOf(name);
    if (j.contains("tilesets") && j["tilesets"].is_array())
        for (const json& t : j["tilesets"]) {
            // A tileset with a "source" is read from that file, looked up from the map's folder;
            // one held in the map keeps its image path just as written.
            const int firstGid = number(t, "firstgid", 1);
            const std::string source = text(t, "source");
            tiled.tilesets.push_back(source.empty() ? tilesetOf(t, firstGid, "")
                                                    : readExternalTileset(folder, source, firstGid));
        }
    readLayers(j.value("layers", json::array()), name, tiled);
    return tiled;
}

void writeJson(const TiledMap& tiled, const std::string& name, const std::string& layerFormat, OutputFiles& files) {
    json layers = json::array();
    // Counts the layers from 1 and ends as the next free id: two layers get 1 and 2, and
    // "nextlayerid" becomes 3.
    int id = 1;
    for (const TiledLayer& layer : tiled.layers) {
        json l = {{"id", id++},      {"name", layer.name}, {"type", "tilelayer"}, {"width", layer.width},
                  {"height", layer.height}, {"x", 0},       {"y", 0},              {"opacity", 1},
                  {"visible", true}};
        // csv becomes a plain JSON array, the other formats a text. Uncompressed base64 gets no
        // "compression" key, which dataOf reads back as "".
        if (layerFormat == "csv") {
            l["data"] = layer.gids;
        } else {
            l["encoding"] = "base64";
            if (layerFormat != "base64") l["compression"] = layerFormat;
            l["data"] = TiledMaps::encodeData(layer.gids, layer.width, layerFormat);
        }
        layers.push_back(l);
    }
    json tilesets = json::array();
    for (const TiledTileset& t : tiled.tilesets) tilesets.push_back(tilesetJson(t));
    const json j = {{"type", "map"},          {"version", "1.8"},          {"orientation", "orthogonal"},
                    {"renderorder", "right-down"}, {"width", tiled.width},  {"height", tiled.height},
                    {"tilewidth", tiled.tileWidth}, {"tileheight", tiled.tileHeight}, {"infinite", false},
                    {"nextlayerid", id},        {"nextobjectid", 1},         {"layers", layers},
                    {"tilesets", tilesets}};
    Output::add(files, name, j.dump(1) + "\n");
}

}  // namespace TiledFiles
