// Maps through Tiled itself (Debian's tiled, run headless) and back, and the Tiled inputs
// the editor's map cannot take, each refused with its layer and cell.
#include <filesystem>
#include <regex>

#include "ConvertTestKit.h"
#include "map/MapCell.h"

namespace {

constexpr const char* tiled = "QT_QPA_PLATFORM=offscreen tiled";

class TiledTest : public ConvertTest {
protected:
    void SetUp() override {
        ConvertTest::SetUp();
        // A 320 x 200 tileset of 1000 tiles, and a 64 x 32 export whose cells use every field.
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const int n = (x / 8 + y / 8 * 40) % 250 + x % 8;
                pixels.insert(pixels.end(), {uint8_t(n), uint8_t(n * 7), uint8_t(255 - n)});
            }
        writePng(path("art.png"), 320, 200, 2, 8, pixels);
        ASSERT_EQ(convert("tileset art.png tiles.gif").status, 0);
        std::string dat = "8\r\n8\r\n1000\r\n64\r\n32\r\ntiles.gif\r\n";
        for (int i = 0; i < 64 * 32; ++i) dat += std::to_string(i * 37 % 1000) + (i % 64 == 63 ? "\r\n" : " ");
        write("plain.dat", dat);
        // Banks and flips come in through a C array: a dat holds tile numbers only.
        ASSERT_EQ(convert("map plain.dat plain.c").status, 0);
        std::string c = read("plain.c");
        size_t at = c.find("0x");
        for (int i = 0; at != std::string::npos; ++i, at = c.find("0x", at + 6)) {
            const int bank = i % 16, flips = i / 7 % 4;
            c[at + 2] = "0123456789ABCDEF"[bank];
            const int d = c[at + 3] - '0';  // tiles below 1000 leave this digit at 0..3
            c[at + 3] = "0123456789ABCDEF"[d | flips << 2];
        }
        write("in.c", c);
        ASSERT_NE(c.find("0xF"), std::string::npos) << "bank 15 is used";
        ASSERT_NE(c.find("0x1C"), std::string::npos) << "both flips are used";
    }
};

TEST_F(TiledTest, ExportThroughTiledsCsvExportComesBackTheSame) {
    ASSERT_EQ(convert("map in.c level.tmx --tileset tiles.gif").status, 0);
    const RunResult t = run(std::string(tiled) + " --export-map csv level.tmx level.csv");
    ASSERT_EQ(t.status, 0) << t.err;
    ASSERT_TRUE(exists("level_tiles.csv") && exists("level_palette.csv")) << "one CSV a layer";
    const RunResult r = convert("map level_tiles.csv back.c --palette level_palette.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("back.c"), read("in.c"));
    // Our own CSV writer gives what Tiled's export gives.
    ASSERT_EQ(convert("map in.c ours.csv").status, 0);
    EXPECT_EQ(read("ours.csv"), read("level_tiles.csv"));
    EXPECT_EQ(read("ours_palette.csv"), read("level_palette.csv"));
    // Without the palette layer every bank is 0.
    ASSERT_EQ(convert("map level_tiles.csv nobanks.c").status, 0);
    const std::string noBanks = read("nobanks.c");
    EXPECT_EQ(noBanks.find("0x1"), std::string::npos);
    EXPECT_NE(noBanks.find("0x0C"), std::string::npos) << "flips stay";
}

TEST_F(TiledTest, JsonAndTmxSavedByTiledReadBackTheSame) {
    for (const char* format : {"csv", "base64", "zlib", "gzip"}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(convert(std::string("map in.c ours.tmx --tileset tiles.gif --layer-format ") + format).status, 0);
        for (const char* saved : {"saved.tmx", "saved.json"}) {
            SCOPED_TRACE(saved);
            const RunResult t = run(std::string(tiled) + " --export-map " + (saved[6] == 't' ? "tmx" : "json") +
                                    " ours.tmx " + saved);
            ASSERT_EQ(t.status, 0) << t.err;
            const RunResult r = convert(std::string("map ") + saved + " back.c");
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(read("back.c"), read("in.c"));
        }
    }
    // Tiled keeps the layer format of the file it read.
    ASSERT_EQ(convert("map in.c ours.tmx --tileset tiles.gif --layer-format zlib").status, 0);
    ASSERT_EQ(run(std::string(tiled) + " --export-map tmx ours.tmx saved.tmx").status, 0);
    EXPECT_NE(read("saved.tmx").find("compression=\"zlib\""), std::string::npos);
    // And our JSON goes through Tiled too.
    ASSERT_EQ(convert("map in.c ours.json --tileset tiles.gif").status, 0);
    ASSERT_EQ(run(std::string(tiled) + " --export-map json ours.json saved.json").status, 0);
    ASSERT_EQ(convert("map saved.json back.c").status, 0);
    EXPECT_EQ(read("back.c"), read("in.c"));
}

// Tiled looks for a map's images from the map's own folder: a map written into another folder
// than its input's names the same picture from there, and one written beside it names it plainly.
TEST_F(TiledTest, TilesetImageIsNamedFromTheWrittenMapsFolder) {
    ASSERT_EQ(run("mkdir maps out sets").status, 0);
    write("sets/tiles.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"outside\" tilewidth=\"8\" tileheight=\"8\" "
                            "tilecount=\"1000\" columns=\"40\"><image source=\"../tiles.gif\"/></tileset>\n");
    write("maps/external.tmx", "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" width=\"2\" height=\"1\" "
                               "tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" source=\"../sets/tiles.tsx\"/>"
                               "<layer name=\"ground\" width=\"2\" height=\"1\"><data encoding=\"csv\">1,2</data>"
                               "</layer></map>\n");
    ASSERT_EQ(run("cp tiles.gif out/own.gif").status, 0);
    const struct {
        const char* arguments;
        const char* out;
        const char* source;  // the image the written map names
        const char* image;   // the picture it leads to
    } cases[] = {
        {"map in.c out/level.tmx --tileset tiles.gif", "out/level.tmx", "../tiles.gif", "tiles.gif"},
        {"map in.c out/level.json --tileset tiles.gif", "out/level.json", "../tiles.gif", "tiles.gif"},
        {"map in.c maps/level.tmx --tileset tiles.gif", "maps/level.tmx", "../tiles.gif", "tiles.gif"},
        {"map maps/level.tmx out/again.json", "out/again.json", "../tiles.gif", "tiles.gif"},
        {"map maps/level.tmx maps/again.tmx", "maps/again.tmx", "../tiles.gif", "tiles.gif"},
        {"map maps/level.tmx level.tmx", "level.tmx", "tiles.gif", "tiles.gif"},
        {"map maps/external.tmx out/external.tmx", "out/external.tmx", "../tiles.gif", "tiles.gif"},
        // Only the picture beside the output answers to the name given.
        {"map in.c out/own.tmx --tileset own.gif", "out/own.tmx", "own.gif", "out/own.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult r = convert(c.arguments);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
        const std::string written = read(c.out);
        std::smatch source;  // the first image is the main tileset's
        ASSERT_TRUE(std::regex_search(written, source, std::regex("(?:source|\"image\")[=:] ?\"([^\"]*)\""))) << written;
        EXPECT_EQ(source[1].str(), c.source);
        const std::filesystem::path folder = std::filesystem::path(path(c.out)).parent_path();
        EXPECT_TRUE(std::filesystem::exists(folder / source[1].str()) &&
                    std::filesystem::equivalent(folder / source[1].str(), path(c.image)));
        EXPECT_TRUE(std::filesystem::exists(folder / "tilemap13-banks.gif"));
    }
    // Tiled itself finds the picture from the map's folder: saved elsewhere, it names it
    // from there.
    const RunResult t = run(std::string(tiled) + " --export-map json out/level.tmx seen.json");
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(read("seen.json").find("\"image\":\"tiles.gif\""), std::string::npos) << read("seen.json");
}

// A TMX of 3 x 1 cells with the layers and tilesets given.
std::string tmx(const std::string& tilesets, const std::string& layers, const std::string& size = "width=\"3\" height=\"1\"",
                const std::string& infinite = "0") {
    return "<?xml version=\"1.0\"?>\n<map orientation=\"orthogonal\" " + size +
           " tilewidth=\"8\" tileheight=\"8\" infinite=\"" + infinite + "\">\n" + tilesets + layers + "</map>\n";
}
const std::string tilesTileset =
    "<tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"2000\" columns=\"40\">"
    "<image source=\"tiles.gif\" width=\"320\" height=\"400\"/></tileset>\n";
const std::string banksTileset =
    "<tileset firstgid=\"2001\" name=\"banks\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"16\" columns=\"16\">"
    "<image source=\"b.gif\" width=\"128\" height=\"8\"/></tileset>\n";
std::string layer(const std::string& name, const std::string& csv) {
    return "<layer name=\"" + name + "\" width=\"3\" height=\"1\"><data encoding=\"csv\">" + csv + "</data></layer>\n";
}

TEST_F(TiledTest, TiledInputsAreReadOrRefusedWithLayerAndCell) {
    write("objects.tmx", tmx(tilesTileset + banksTileset, layer("ground", "1,2147483651,0") +
                                                        "<objectgroup name=\"things\"/>\n" + layer("palette", "0,2003,2016")));
    write("diagonal.tmx", tmx(tilesTileset, layer("ground", "1,536870914,3")));
    write("layers.tmx", tmx(tilesTileset, layer("ground", "1,2,3") + layer("trees", "4,5,6")));
    write("high.tmx", tmx(tilesTileset, layer("ground", "1,2,1026")));
    write("second.tmx", tmx(tilesTileset + "<tileset firstgid=\"2001\" name=\"more\" tilewidth=\"8\" tileheight=\"8\"/>\n",
                            layer("ground", "1,2001,3")));
    write("big.tmx", tmx("<tileset firstgid=\"1\" name=\"big\" tilewidth=\"16\" tileheight=\"16\"/>\n",
                         layer("ground", "1,2,3")));
    write("badbank.tmx", tmx(tilesTileset + banksTileset, layer("ground", "1,2,3") + layer("palette", "0,5,0")));
    write("spaced.tmx", tmx("<tileset firstgid=\"1\" name=\"spaced\" tilewidth=\"8\" tileheight=\"8\" margin=\"1\" "
                            "spacing=\"2\"/>\n",
                            layer("ground", "1,2,3")));
    // 64 MB of zeros in 62 KB: the reading stops once past the 12 bytes of three cells.
    ASSERT_EQ(run("sh -c 'head -c 64000000 /dev/zero | gzip -9 | base64 -w 0 > bomb.b64'").status, 0);
    write("bomb.tmx", tmx(tilesTileset, "<layer name=\"ground\" width=\"3\" height=\"1\"><data encoding=\"base64\" "
                                        "compression=\"gzip\">" + read("bomb.b64") + "</data></layer>\n"));
    std::string isometric = tmx(tilesTileset, layer("ground", "1,2,3"));
    isometric.replace(isometric.find("orthogonal"), 10, "isometric");
    write("isometric.tmx", isometric);
    write("tiles.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"outside\" tilewidth=\"8\" tileheight=\"8\" "
                       "tilecount=\"1000\" columns=\"40\"><image source=\"art/tiles.gif\"/></tileset>\n");
    write("external.tmx", tmx("<tileset firstgid=\"1\" source=\"tiles.tsx\"/>\n", layer("ground", "3,2,1")));
    write("infinite.tmx",
          tmx(tilesTileset, "<layer name=\"ground\" width=\"0\" height=\"0\"><data encoding=\"csv\">"
                            "<chunk x=\"-16\" y=\"16\" width=\"2\" height=\"1\">5,6</chunk>"
                            "<chunk x=\"-14\" y=\"17\" width=\"1\" height=\"1\">7</chunk></data></layer>\n",
              "width=\"0\" height=\"0\"", "1"));
    const struct {
        const char* arguments;
        int status;
        const char* message;  // in standard error
        const char* entries;  // the export's entry lines, when converted
    } cases[] = {
        {"map objects.tmx out.c", 0, "object layer things skipped", "0x0000,0x2402,0xF000,"},
        {"map diagonal.tmx out.c", 1, "layer ground, cell (1, 0): a diagonal flip", nullptr},
        {"map layers.tmx out.c", 1, "layers ground, trees: more than one tile layer (--layer NAME picks one)", nullptr},
        {"map layers.tmx out.c --layer trees", 0, "", "0x0003,0x0004,0x0005,"},
        {"map layers.tmx out.c --layer sky", 1, "no tile layer named sky", nullptr},
        {"map high.tmx out.c", 1, "layer ground, cell (2, 0): tile id 1025 is above 1023", nullptr},
        {"map second.tmx out.c", 1, "layer ground, cell (1, 0): a tile of tileset more, beside tiles", nullptr},
        {"map big.tmx out.c", 1, "tileset big has 16 x 16 tiles", nullptr},
        {"map badbank.tmx out.c", 1, "layer palette, cell (1, 0): not one of the 16 tiles of the tileset banks", nullptr},
        {"map spaced.tmx out.c", 0,
         "tileset spaced has a margin of 1 and a spacing of 2 pixels: the editor takes its tiles every 8 pixels "
         "from the picture's corner, so the cells show other tiles than in Tiled",
         "0x0000,0x0001,0x0002,"},
        {"map bomb.tmx out.c", 1, "layer ground: more cells than the 3 that belong", nullptr},
        {"map isometric.tmx out.c", 1, "isometric.tmx: the map is isometric; the editor's maps are orthogonal", nullptr},
        {"map external.tmx out.dat", 0, "", nullptr},
        {"map infinite.tmx out.c", 0, "flattened to its chunks' 3 x 2 rectangle, whose top-left is at (-16, 16)",
         "0x0004,0x0005,0x0000,\r\n0x0000,0x0000,0x0006,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::remove(path("out.c").c_str());
        const RunResult r = convert(c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.entries != nullptr) {
            EXPECT_NE(read("out.c").find(c.entries), std::string::npos) << read("out.c");
        }
        if (c.status == 1) {
            EXPECT_FALSE(exists("out.c"));
        }
    }
    // The external tileset's image, named from the map's folder, is the tileset of the native map file.
    EXPECT_NE(read("out.dat").find("\r\nart/tiles.gif\r\n2 1 0\r\n"), std::string::npos) << read("out.dat");
}

// A 10000 x 10000 map, 390 KB as a gzip layer, takes 400 MB as it is unpacked alone:
// with the memory held to 300 MB it is refused in one line, nothing written.
TEST_F(TiledTest, AMapPastTheMemoryAtHandIsRefusedInOneLine) {
    ASSERT_EQ(run("sh -c 'head -c 400000000 /dev/zero | gzip -9 | base64 -w 0 > cells.b64'").status, 0);
    write("large.tmx", tmx(tilesTileset, "<layer name=\"ground\" width=\"10000\" height=\"10000\"><data "
                                         "encoding=\"base64\" compression=\"gzip\">" + read("cells.b64") +
                                         "</data></layer>\n", "width=\"10000\" height=\"10000\""));
    const RunResult r = run(std::string("sh -c 'ulimit -v 300000 && \"") + CONVERT_PROGRAM + "\" map large.tmx large.bin'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tilemap13-convert: large.tmx: not enough memory to convert it\n");
    EXPECT_FALSE(exists("large.bin"));
}

// A JSON map as Tiled writes it by hand-made parts: an external JSON tileset, base64 cells,
// an infinite layer of chunks in a group, and the palette layer.
TEST_F(TiledTest, JsonMapWithExternalTilesetAndChunks) {
    write("set.json", R"({"name":"outside","tilewidth":8,"tileheight":8,"tilecount":1000,"columns":40,
                          "image":"tiles.gif","imagewidth":320,"imageheight":200})");
    // gids 2, 4 flipped vertically (0x40000004) and 1: base64 of their little-endian 32-bit numbers.
    write("map.json", R"({"orientation":"orthogonal","width":3,"height":1,"tilewidth":8,"tileheight":8,
        "infinite":true,
        "tilesets":[{"firstgid":1,"source":"set.json"},
                    {"firstgid":1001,"name":"banks","tilewidth":8,"tileheight":8,"tilecount":16,"columns":16}],
        "layers":[{"type":"group","name":"g","layers":[
                     {"type":"tilelayer","name":"ground","encoding":"base64","startx":4,"starty":0,
                      "chunks":[{"x":4,"y":0,"width":3,"height":1,"data":"AgAAAAQAAEABAAAA"}]}]},
                  {"type":"objectgroup","name":"things","objects":[]},
                  {"type":"tilelayer","name":"palette",
                   "chunks":[{"x":4,"y":0,"width":3,"height":1,"data":[0,1010,0]}]}]})");
    const RunResult r = convert("map map.json out.c");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("object layer things skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("whose top-left is at (4, 0)"), std::string::npos) << r.err;
    EXPECT_NE(read("out.c").find("0x0001,0x9803,0x0000,"), std::string::npos) << read("out.c");
    ASSERT_EQ(convert("map map.json out.dat").status, 0);
    EXPECT_NE(read("out.dat").find("\r\ntiles.gif\r\n"), std::string::npos) << "the tileset's image names the tileset";
    // The same as newer Tiled names them: a .tmj map over a .tsj tileset.
    write("set.tsj", read("set.json"));
    std::string tmj = read("map.json");
    tmj.replace(tmj.find("set.json"), 8, "set.tsj");
    write("map.tmj", tmj);
    const RunResult newer = convert("map map.tmj newer.c");
    ASSERT_EQ(newer.status, 0) << newer.err;
    EXPECT_EQ(read("newer.c"), read("out.c"));
    // Other programs' JSON: "infinite" as a number, fields of the wrong kind.
    const struct {
        const char* json;
        int status;
        const char* message;
    } others[] = {
        {R"({"width":3,"height":1,"tilewidth":8,"tileheight":8,"infinite":0,"tilesets":[{"firstgid":1,"source":"set.json"}],
            "layers":[{"type":"tilelayer","name":"ground","width":3,"height":1,"data":[1,2,3]}]})",
         0, ""},
        {R"({"width":3,"height":1,"tilewidth":8,"tileheight":8,"infinite":"no",
            "layers":[{"type":"tilelayer","name":"ground","width":3,"height":1,"data":[1,2,3]}]})",
         1, "other.json: not a Tiled map: "},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.json);
        write("other.json", o.json);
        std::remove(path("other.c").c_str());
        const RunResult other = convert("map other.json other.c");
        EXPECT_EQ(other.status, o.status) << other.err;
        EXPECT_NE(other.err.find(o.message), std::string::npos) << other.err;
        EXPECT_EQ(exists("other.c"), o.status == 0);
    }
}

TEST_F(TiledTest, CsvInputsAreCheckedCellByCell) {
    write("ragged.csv", "1,2,3\n4,5\n");
    write("word.csv", "1,x,3\n");
    write("flat.csv", "0,-1,-2147483646\n");
    write("small_palette.csv", "1\n");
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"map ragged.csv out.c", 1, "ragged.csv:2: 2 cells where the rows above have 3"},
        {"map word.csv out.c", 1, "word.csv:1: \"x\" is not a tile number"},
        {"map flat.csv out.c --palette small_palette.csv", 1, "small_palette.csv: 1 x 1 cells beside the 3 x 1"},
        {"map flat.csv out.tmx", 1, "give --tileset NAME.gif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult r = convert(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(exists("out.c") || exists("out.tmx"));
    }
    // -1 is an empty cell; the flip bits come as Tiled writes them, a signed number.
    ASSERT_EQ(convert("map flat.csv out.c").status, 0);
    EXPECT_NE(read("out.c").find("0x0000,0x0000,0x0402,"), std::string::npos);
    // The same cells as a spreadsheet saves them: a byte-order mark, blanks, CRLF.
    write("sheet.csv", "\xEF\xBB\xBF" "0, -1, -2147483646\r\n");
    const RunResult sheet = convert("map sheet.csv sheet.c");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_EQ(read("sheet.c"), read("out.c"));
}

}  // namespace
