// TMX and TSX through tinyxml2.
#include <tinyxml2.h>

#include "convert/OutputFiles.h"
#include "convert/Report.h"
#include "convert/Tiled.h"

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// The slash is kept, so "maps/a.tmx" gives "maps/" and a bare "a.tmx" gives the empty string. Only
// '/' counts as a separator.
std::string folderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

void parse(XMLDocument& doc, const std::string& name) {
    // tinyxml2 copies the text into the document, so this string may go at the end of the
    // function. Elements found later stay valid as long as doc itself lives.
    const std::string text = Output::readInput(name);
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        Report::refuse(name + ":" + std::to_string(doc.ErrorLineNum()) + ": not well-formed XML: " + doc.ErrorStr());
}

// tinyxml2 returns null for a missing attribute, and a std::string must not be built from null.
// Missing and empty therefore look alike to the callers, which readTmx relies on to tell an
// embedded tileset (no source) from an external one.
std::string attribute(const XMLElement* e, const char* name) {
    const char* value = e->Attribute(name);
    return value == nullptr ? "" : value;
}

// Serves both the <tileset> inside a map and the root of a TSX file. The first gid comes in as a
// parameter because it belongs to the map's reference, not to the tileset file. A missing or
// unreadable tile size becomes 8, and the other numbers become 0.
TiledTileset tilesetOfElement(const XMLElement* e, int firstGid, const std::string& imageFolder) {
    TiledTileset t;
    t.firstGid = firstGid;
    t.name = attribute(e, "name");
    t.tileWidth = e->IntAttribute("tilewidth", 8);
    t.tileHeight = e->IntAttribute("tileheight", 8);
    t.tileCount = e->IntAttribute("tilecount");
    t.columns = e->IntAttribute("columns");
    t.margin = e->IntAttribute("margin");
    t.spacing = e->IntAttribute("spacing");
    // A tileset without an <image> child is accepted and keeps the default image fields of
    // TiledTileset.
    if (const XMLElement* image = e->FirstChildElement("image")) {
        t.image = TiledMaps::within(imageFolder, attribute(image, "source"));
        t.imageWidth = image->IntAttribute("width");
        t.imageHeight = image->IntAttribute("height");
    }
    return t;
}

// Gives one gid for each cell, row by row; count is the layer's width times its height. The XML
// form is read here, while text in any other encoding goes to TiledMaps::decodeData.
std::vector<uint32_t> dataOf(const XMLElement* data, size_t count, const std::string& where) {
    const std::string encoding = attribute(data, "encoding");
    if (encoding.empty()) {  // the old XML form: one <tile gid=""/> a cell
        // Tiled keeps its flip flags in the top bits of a gid, so the values are read and stored
        // unsigned. A <tile> without a gid reads as 0, the empty cell.
        std::vector<uint32_t> gids;
        for (const XMLElement* tile = data->FirstChildElement("tile"); tile; tile = tile->NextSiblingElement("tile"))
            gids.push_back(tile->UnsignedAttribute("gid"));
        // This form bypasses decodeData, so its length is compared here: a 4 x 3 layer must have
        // exactly 12 <tile> children.
        if (gids.size() != count) Report::refuse(where + ": " + std::to_string(gids.size()) + " cells where " +
                                                 std::to_string(count) + " belong");
        return gids;
    }
    // GetText returns null for an empty <data/>. It is passed on as empty text together with the
    // expected count.
    const char* text = data->GetText();
    return TiledMaps::decodeData(text == nullptr ? "" : text, encoding, attribute(data, "compression"), count, where);
}

// Appends the tile layers to tiled.layers in document order. Groups are flattened by recursion:
// their children join the same list and the group's own name is dropped. Other elements, such as
// <tileset> or <properties>, match no branch and are passed over.
void readLayers(const XMLElement* parent, const std::string& source, TiledMap& tiled) {
    for (const XMLElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string kind = e->Name(), name = attribute(e, "name");
        if (kind == "group") {
            readLayers(e, source, tiled);
        } else if (kind == "objectgroup" || kind == "imagelayer") {
            Report::note(source + ": " + (kind == "objectgroup" ? "object" : "image") + " layer " + name + " skipped");
        } else if (kind == "layer") {
            const XMLElement* data = e->FirstChildElement("data");
            // The prefix of every refusal about this layer, for example "a.tmx:12: layer Ground";
            // the line is that of the <layer> element.
            const std::string where = source + ":" + std::to_string(e->GetLineNum()) + ": layer " + name;
            if (data == nullptr) Report::refuse(where + ": no data");
            // The <chunk> children decide how the layer is read, not the map's infinite attribute.
            if (data->FirstChildElement("chunk") != nullptr) {
                std::vector<TiledMaps::Chunk> chunks;
                for (const XMLElement* c = data->FirstChildElement("chunk"); c; c = c->NextSiblingElement("chunk")) {
                    TiledMaps::Chunk chunk{c->IntAttribute("x"), c->IntAttribute("y"), c->IntAttribute("width"),
                                           c->IntAttribute("height"), {}};
                    // Must come before the multiplication below: a width of -1 cast to size_t
                    // would become an enormous cell count. The chunk's x and y are not restricted
                    // and may be negative.
                    if (chunk.width < 0 || chunk.height < 0) Report::refuse(where + ": a chunk of negative size");
                    const char* text = c->GetText();
                    // Encoding and compression stand on <data> and hold for all its chunks, but
                    // each chunk is decoded by itself: one of 16 x 16 must yield 256 gids.
                    chunk.gids = TiledMaps::decodeData(text == nullptr ? "" : text, attribute(data, "encoding"),
                                                       attribute(data, "compression"),
                                                       static_cast<size_t>(chunk.width) * chunk.height, where);
                    chunks.push_back(std::move(chunk));
                }
                tiled.layers.push_back(TiledMaps::layerOfChunks(name, chunks));
            } else {
                TiledLayer layer;
                layer.name = name;
                // A layer without a size of its own takes the map's, so readTmx has to fill
                // tiled.width and tiled.height before it calls this.
                layer.width = e->IntAttribute("width", tiled.width);
                layer.height = e->IntAttribute("height", tiled.height);
                // As for chunks, the sign is tested before the cast to size_t. A size of 0 passes
                // and asks for 0 cells.
                if (layer.width < 0 || layer.height < 0) Report::refuse(where + ": a negative size");
                layer.gids = dataOf(data, static_cast<size_t>(layer.width) * layer.height, where);
                tiled.layers.push_back(std::move(layer));
            }
        }
    }
}

// The new element belongs to doc but is not yet in its tree; the caller has to insert it, or it
// will not be printed. tinyxml2 copies the attribute strings, so t need not outlive the call.
XMLElement* tilesetElement(XMLDocument& doc, const TiledTileset& t) {
    XMLElement* e = doc.NewElement("tileset");
    e->SetAttribute("firstgid", t.firstGid);
    e->SetAttribute("name", t.name.c_str());
    e->SetAttribute("tilewidth", t.tileWidth);
    e->SetAttribute("tileheight", t.tileHeight);
    e->SetAttribute("tilecount", t.tileCount);
    e->SetAttribute("columns", t.columns);
    XMLElement* image = e->InsertNewChildElement("image");
    image->SetAttribute("source", t.image.c_str());
    image->SetAttribute("width", t.imageWidth);
    image->SetAttribute("height", t.imageHeight);
    return e;
}

}  // namespace

namespace TiledFiles {

// The source is relative to the map's folder, so two paths are in play. For the map "maps/a.tmx"
// and the source "../tiles/t.tsx", the file to open is found from "maps/", while the image's path
// is resolved against "../tiles/" and so stays relative to the map. Names ending in neither JSON
// extension are parsed as XML.
TiledTileset readExternalTileset(const std::string& folder, const std::string& source, int firstGid) {
    const std::string file = TiledMaps::within(folder, source);
    // Tiled 1.9 and later name their JSON tilesets .tsj.
    auto endsWith = [&](const std::string& end) {
        // The size test comes first because the subtraction would wrap round for a source shorter
        // than the ending.
        return source.size() > end.size() && source.compare(source.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith(".json") || endsWith(".tsj")) return readJsonTileset(file, firstGid, folderOf(source));
    XMLDocument doc;
    parse(doc, file);
    const XMLElement* e = doc.FirstChildElement("tileset");
    if (e == nullptr) Report::refuse(file + ": no <tileset>");
    return tilesetOfElement(e, firstGid, folderOf(source));
}

TiledMap readTmx(const std::string& name) {
    XMLDocument doc;
    parse(doc, name);
    const XMLElement* root = doc.FirstChildElement("map");
    if (root == nullptr) Report::refuse(name + ": no <map> element");
    TiledMap tiled;
    // A map that does not state its orientation is taken as orthogonal.
    if (attribute(root, "orientation") != "" && attribute(root, "orientation") != "orthogonal")
        Report::refuse(name + ": the map is " + attribute(root, "orientation") + "; the editor's maps are orthogonal");
    tiled.width = root->IntAttribute("width");
    tiled.height = root->IntAttribute("height");
    tiled.tileWidth = root->IntAttribute("tilewidth");
    tiled.tileHeight = root->IntAttribute("tileheight");
    tiled.infinite = root->IntAttribute("infinite") != 0;
    const std::string folder = folderOf(name);
    for (const XMLElement* t = root->FirstChildElement("tileset"); t; t = t->NextSiblingElement("tileset")) {
        const int firstGid = t->IntAttribute("firstgid", 1);
        const std::string source = attribute(t, "source");
        // An embedded tileset gets an empty folder, since its image path is already relative to
        // the map.
        tiled.tilesets.push_back(source.empty() ? tilesetOfElement(t, firstGid, "")
                                                : readExternalTileset(folder, source, firstGid));
    }
    // Comes after the map's size is set, which layers without their own size fall back on.
    readLayers(root, name, tiled);
    return tiled;
}

// Builds the whole document in memory, then adds its text to files under name. Every layer is
// written as one block of cells.
void writeTmx(const TiledMap& tiled, const std::string& name, const std::string& layerFormat, OutputFiles& files) {
    XMLDocument doc;
    // Inserted before the root, because an XML declaration has to be the first thing in the file.
    doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
    XMLElement* root = doc.NewElement("map");
    doc.InsertEndChild(root);
    root->SetAttribute("version", "1.8");
    root->SetAttribute("orientation", "orthogonal");
    root->SetAttribute("renderorder", "right-down");
    root->SetAttribute("width", tiled.width);
    root->SetAttribute("height", tiled.height);
    root->SetAttribute("tilewidth", tiled.tileWidth);
    root->SetAttribute("tileheight", tiled.tileHeight);
    // Written as 0 even if tiled.infinite is set, since no chunks are produced here.
    root->SetAttribute("infinite", 0);
    // The layers below are numbered from 1, so three layers take 1, 2 and 3 and the next free id
    // is 4. No objects are written, hence the 1 that follows.
    root->SetAttribute("nextlayerid", static_cast<int>(tiled.layers.size()) + 1);
    root->SetAttribute("nextobjectid", 1);
    for (const TiledTileset& t : tiled.tilesets) root->InsertEndChild(tilesetElement(doc, t));
    int id = 1;
    for (const TiledLayer& layer : tiled.layers) {
        XMLElement* e = root->InsertNewChildElement("layer");
        e->SetAttribute("id", id++);
        e->SetAttribute("name", layer.name.c_str());
        e->SetAttribute("width", layer.width);
        e->SetAttribute("height", layer.height);
        XMLElement* data = e->InsertNewChildElement("data");
        // zlib and gzip are compressions inside base64, not encodings: "zlib" gives
        // encoding="base64" compression="zlib", and "base64" gives no compression attribute.
        data->SetAttribute("encoding", layerFormat == "csv" ? "csv" : "base64");
        if (layerFormat == "zlib" || layerFormat == "gzip") data->SetAttribute("compression", layerFormat.c_str());
        data->SetText(TiledMaps::encodeData(layer.gids, layer.width, layerFormat).c_str());
    }
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    Output::add(files, name, printer.CStr());
}

}  // namespace TiledFiles
