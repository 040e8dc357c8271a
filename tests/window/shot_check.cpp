// Checks on screenshots of the tilemap13 window, for window_test.sh.
//
//   shot_check grid SHOT.ppm GRID.ppm
//       The 320 x 200 screen out of a screenshot of the window: the 4:3 picture letterboxed
//       in the window, each screen pixel sampled at its centre. Fails when the bars around
//       the picture are not black.
//   shot_check frames GRID.ppm TILESET.gif VIEW_TILES_X VIEW_TILES_Y STRIP_LENGTH
//       The rims around the map view and the strip are palette colour 14 of the tileset.
//   shot_check cursor GRID.ppm TILESET.gif
//       Prints "X Y", the top-left pixel of the arrow in palette colour 77; fails when there
//       is not exactly one.
//   shot_check text GRID.ppm TILESET.gif ROW COLUMN TEXT
//       TEXT stands at the text position in the console font, colour 15 on colour 0.
//   shot_check blocks-equal GRID.ppm X1 Y1 X2 Y2 [SIZE]
//   shot_check blocks-differ GRID.ppm X1 Y1 X2 Y2 [SIZE]
//       Compares two SIZE x SIZE (8) blocks of screen pixels.
//   shot_check same GRID1.ppm GRID2.ppm ROWS
//       The first ROWS screen rows of two grids are equal.
//   shot_check close WINDOW_ID
//       Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/Console.h"

namespace {

constexpr int screenW = 320, screenH = 200;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "shot_check: %s\n", message.c_str());
    std::exit(1);
}

int number(const char* text) { return std::atoi(text); }

Image readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    auto token = [&] {
        std::string t;
        int c = 0;
        while ((c = in.get()) != EOF) {
            if (c == '#') {
                while ((c = in.get()) != EOF && c != '\n') {}
            } else if (!std::isspace(c)) {
                t += static_cast<char>(c);
                break;
            }
        }
        while ((c = in.peek()) != EOF && !std::isspace(c)) t += static_cast<char>(in.get());
        return t;
    };
    if (token() != "P6") fail(path + " is no binary PPM");
    Image image;
    image.width = std::stoi(token());
    image.height = std::stoi(token());
    if (std::stoi(token()) != 255) fail(path + ": only 8-bit PPM");
    in.get();
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 3));
    if (!in) fail(path + " is cut short");
    return image;
}

void writePpm(const std::string& path, const Image& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 3));
    if (!out) fail("cannot write " + path);
}

Image readGrid(const std::string& path) {
    Image grid = readPpm(path);
    if (grid.width != screenW || grid.height != screenH) fail(path + " is no 320 x 200 grid");
    return grid;
}

// The colour the window shows for a palette index: the file's byte divided by 4 into the
// DAC's 6 bits, then widened to 8 bits again as 4v + v/16.
Rgb paletteColour(const std::string& gifPath, int index) {
    std::ifstream in(gifPath, std::ios::binary);
    const std::vector<uint8_t> gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (gif.size() < 13 || (gif[10] & 0x80) == 0) fail(gifPath + " has no global colour table");
    const int entries = 2 << (gif[10] & 7);
    if (index >= entries || gif.size() < 13u + 3u * entries) fail(gifPath + ": no palette entry " + std::to_string(index));
    auto widen = [](uint8_t byte) {
        const int v = byte / 4;
        return static_cast<uint8_t>(4 * v + v / 16);
    };
    const uint8_t* entry = gif.data() + 13 + 3 * index;
    return {widen(entry[0]), widen(entry[1]), widen(entry[2])};
}

std::string describe(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

int grid(const std::string& shotPath, const std::string& gridPath) {
    const Image shot = readPpm(shotPath);
    // The 4:3 picture, as large as the window allows, centred.
    int areaX = 0, areaY = 0, areaW = shot.width, areaH = shot.height;
    if (static_cast<int64_t>(shot.width) * 3 > static_cast<int64_t>(shot.height) * 4) {
        areaW = static_cast<int>((static_cast<int64_t>(shot.height) * 4 + 1) / 3);
        areaX = (shot.width - areaW) / 2;
    } else {
        areaH = static_cast<int>((static_cast<int64_t>(shot.width) * 3 + 2) / 4);
        areaY = (shot.height - areaH) / 2;
    }
    // One pixel of slack at the picture's edges, where rounding may differ.
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const bool outside = x < areaX - 1 || x > areaX + areaW || y < areaY - 1 || y > areaY + areaH;
            if (outside && !(shot.at(x, y) == Rgb{}))
                fail("the bar around the picture is not black at " + std::to_string(x) + "," + std::to_string(y));
        }
    Image g;
    g.width = screenW;
    g.height = screenH;
    g.pixels.resize(screenW * screenH);
    for (int y = 0; y < screenH; ++y)
        for (int x = 0; x < screenW; ++x) {
            const int sx = areaX + static_cast<int>((x + 0.5) * areaW / screenW);
            const int sy = areaY + static_cast<int>((y + 0.5) * areaH / screenH);
            g.pixels[y * screenW + x] = shot.at(sx, sy);
        }
    writePpm(gridPath, g);
    std::printf("picture %dx%d at %d,%d\n", areaW, areaH, areaX, areaY);
    return 0;
}

int frames(const Image& g, Rgb frame, int tilesX, int tilesY, int stripLength) {
    // The rims lie one pixel around the view at (10, 20) and the strip under it, 8 pixels a tile.
    const int viewX = 10, viewY = 20;
    const int stripX = viewX, stripY = 8 * tilesY + viewY + 4;
    struct Box {
        int x1, y1, x2, y2;
        const char* name;
    };
    const Box boxes[] = {{viewX - 1, viewY - 1, viewX + 8 * tilesX, viewY + 8 * tilesY, "view"},
                         {stripX - 1, stripY - 1, stripX + 8 * stripLength, stripY + 8, "strip"}};
    for (const Box& b : boxes) {
        for (int x = b.x1; x <= b.x2; ++x)
            for (int y : {b.y1, b.y2})
                if (!(g.at(x, y) == frame))
                    fail(std::string(b.name) + " frame: " + describe(g.at(x, y)) + " at " + std::to_string(x) + "," +
                         std::to_string(y) + ", not colour 14 " + describe(frame));
        for (int y = b.y1; y <= b.y2; ++y)
            for (int x : {b.x1, b.x2})
                if (!(g.at(x, y) == frame))
                    fail(std::string(b.name) + " frame: " + describe(g.at(x, y)) + " at " + std::to_string(x) + "," +
                         std::to_string(y) + ", not colour 14 " + describe(frame));
    }
    return 0;
}

int cursor(const Image& g, Rgb colour) {
    // The arrow's opaque pixels relative to its top-left pixel.
    const int arrow[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {0, 2}, {2, 2}, {0, 3}, {3, 3}};
    int found = 0, foundX = -1, foundY = -1;
    for (int y = 0; y + 3 < screenH; ++y)
        for (int x = 0; x + 3 < screenW; ++x) {
            bool all = true;
            for (const auto& p : arrow) all = all && g.at(x + p[0], y + p[1]) == colour;
            if (all) {
                ++found;
                foundX = x;
                foundY = y;
            }
        }
    if (found != 1) fail("found " + std::to_string(found) + " cursor arrows");
    std::printf("%d %d\n", foundX, foundY);
    return 0;
}

int text(const Image& g, Rgb ink, Rgb paper, int row, int column, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const int cellX = 8 * (column - 1 + static_cast<int>(i)), cellY = 8 * (row - 1);
        const uint8_t* glyph = Console::font8x8[static_cast<uint8_t>(s[i])];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const Rgb want = (glyph[y] & (0x80 >> x)) != 0 ? ink : paper;
                if (!(g.at(cellX + x, cellY + y) == want))
                    fail("no '" + s + "' at row " + std::to_string(row) + ": character " + std::to_string(i + 1) +
                         " differs at " + std::to_string(cellX + x) + "," + std::to_string(cellY + y));
            }
    }
    return 0;
}

bool blocksEqual(const Image& g, int x1, int y1, int x2, int y2, int size) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (!(g.at(x1 + x, y1 + y) == g.at(x2 + x, y2 + y))) return false;
    return true;
}

int same(const Image& a, const Image& b, int rows) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < screenW; ++x)
            if (!(a.at(x, y) == b.at(x, y)))
                fail("the pictures differ at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                     describe(a.at(x, y)) + " and " + describe(b.at(x, y)));
    return 0;
}

int closeWindow(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) fail("no X display");
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "grid" && argc == 4) return grid(argv[2], argv[3]);
    if (command == "frames" && argc == 7)
        return frames(readGrid(argv[2]), paletteColour(argv[3], 14), number(argv[4]), number(argv[5]), number(argv[6]));
    if (command == "cursor" && argc == 4) return cursor(readGrid(argv[2]), paletteColour(argv[3], 77));
    if (command == "text" && argc == 7)
        return text(readGrid(argv[2]), paletteColour(argv[3], 15), paletteColour(argv[3], 0), number(argv[4]),
                    number(argv[5]), argv[6]);
    if ((command == "blocks-equal" || command == "blocks-differ") && (argc == 7 || argc == 8)) {
        const bool equal = blocksEqual(readGrid(argv[2]), number(argv[3]), number(argv[4]), number(argv[5]),
                                       number(argv[6]), argc == 8 ? number(argv[7]) : 8);
        if (equal != (command == "blocks-equal")) fail(command + " does not hold");
        return 0;
    }
    if (command == "same" && argc == 5) return same(readGrid(argv[2]), readGrid(argv[3]), number(argv[4]));
    if (command == "close" && argc == 3) return closeWindow(std::strtoul(argv[2], nullptr, 0));
    std::fprintf(stderr, "usage: shot_check grid|frames|cursor|text|blocks-equal|blocks-differ|same|close ...\n");
    return 2;
}
