// Checks on screenshots of the tilemap13 window, for window_test.sh.
//
//   shot_check grid SHOT.ppm GRID.ppm [nobar]
//       The 320 x 200 screen out of a screenshot of the window: the 4:3 picture letterboxed
//       above the status bar (or in the whole window with nobar), each screen pixel sampled
//       at its centre. Fails when the bars beside the picture are not black.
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
//   shot_check read GRID.ppm TILESET.gif ROW COLUMN LENGTH
//       Prints the LENGTH characters at the text position ('?' for a cell that is no
//       character of the console font in colour 15 on colour 0).
//   shot_check scroll BEFORE.ppm AFTER.ppm TILESET.gif VIEW_TILES_X VIEW_TILES_Y
//       Prints every horizontal shift 0..15 of whole cells by which the map view of AFTER
//       shows the view of BEFORE (AFTER's slot x holds BEFORE's slot x + shift), leaving out
//       the slots under the cursor in either.
//   shot_check block GRID1.ppm X1 Y1 GRID2.ppm X2 Y2 equal|mirrored
//       The 8 x 8 block of the first grid equals the block of the second, or its mirror.
//   shot_check bar SHOT.ppm BAR.ppm
//       The status bar of a screenshot (the window's bottom 25th) into BAR.ppm.
//   shot_check bar-differs BAR1.ppm BAR2.ppm [WIDTH]
//   shot_check bar-same BAR1.ppm BAR2.ppm [WIDTH]
//       The two bars differ, or are the same, in their leftmost WIDTH pixels (all of them).
//   shot_check bar-rows BAR.ppm
//       Prints how many rows of text the bar holds: runs of pixel rows with bright ink.
//   shot_check card SHOT.ppm
//       The help card's rim (255, 220, 120) covers at least 1000 pixels of the window.
//   shot_check point WIDTH HEIGHT X Y
//       Prints the window coordinates of the centre of screen pixel (X, Y) in a window of
//       WIDTH x HEIGHT with its status bar.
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
#include "window/WindowLayout.h"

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

int grid(const std::string& shotPath, const std::string& gridPath, bool barShown) {
    const Image shot = readPpm(shotPath);
    // The 4:3 picture, as large as the room above the bar allows, centred.
    const WindowRect area = WindowLayout::picture(shot.width, shot.height, barShown);
    const int areaX = area.x, areaY = area.y, areaW = area.w, areaH = area.h;
    const int barTop = shot.height - WindowLayout::barHeight(shot.height, barShown);
    // One pixel of slack at the picture's edges, where rounding may differ.
    for (int y = 0; y < barTop; ++y)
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

void findCursor(const Image& g, Rgb colour, int& cx, int& cy) {
    const int arrow[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {0, 2}, {2, 2}, {0, 3}, {3, 3}};
    int found = 0;
    cx = cy = -100;
    for (int y = 0; y + 3 < screenH; ++y)
        for (int x = 0; x + 3 < screenW; ++x) {
            bool all = true;
            for (const auto& p : arrow) all = all && g.at(x + p[0], y + p[1]) == colour;
            if (all && ++found == 1) {
                cx = x;
                cy = y;
            }
        }
    if (found != 1) cx = cy = -100;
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

// The character in a text cell, or '?' when the cell shows none in ink on paper.
char readCell(const Image& g, Rgb ink, Rgb paper, int row, int column) {
    const int cellX = 8 * (column - 1), cellY = 8 * (row - 1);
    for (int c = 32; c < 127; ++c) {
        const uint8_t* glyph = Console::font8x8[c];
        bool all = true;
        for (int y = 0; y < 8 && all; ++y)
            for (int x = 0; x < 8 && all; ++x)
                all = g.at(cellX + x, cellY + y) == ((glyph[y] & (0x80 >> x)) != 0 ? ink : paper);
        if (all) return static_cast<char>(c);
    }
    return '?';
}

int read(const Image& g, Rgb ink, Rgb paper, int row, int column, int length) {
    std::string s;
    for (int i = 0; i < length && column + i <= 40; ++i) s += readCell(g, ink, paper, row, column + i);
    std::printf("%s\n", s.c_str());
    return 0;
}

// Top-left pixel of the arrow, or (-100, -100) when there is not exactly one.
void findCursor(const Image& g, Rgb colour, int& cx, int& cy);

int scroll(const Image& before, const Image& after, Rgb cursorColour, int tilesX, int tilesY) {
    const int viewX = 10, viewY = 20;
    int bx = 0, by = 0, ax = 0, ay = 0;
    findCursor(before, cursorColour, bx, by);
    findCursor(after, cursorColour, ax, ay);
    // The slot (in screen cells of the view) that the 8 x 8 sprite at (px, py) touches.
    auto touches = [&](int px, int py, int slotX, int slotY) {
        const int left = viewX + 8 * slotX, top = viewY + 8 * slotY;
        return px < left + 8 && px + 8 > left && py < top + 8 && py + 8 > top;
    };
    auto slotEqual = [&](int x1, int x2, int y) {
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx)
                if (!(after.at(viewX + 8 * x1 + dx, viewY + 8 * y + dy) ==
                      before.at(viewX + 8 * x2 + dx, viewY + 8 * y + dy)))
                    return false;
        return true;
    };
    std::string shifts;
    for (int shift = 0; shift <= 15 && shift < tilesX; ++shift) {
        bool all = true;
        for (int y = 0; y < tilesY && all; ++y)
            for (int x = 0; x + shift < tilesX && all; ++x) {
                if (touches(ax, ay, x, y) || touches(bx, by, x + shift, y)) continue;
                all = slotEqual(x, x + shift, y);
            }
        if (all) shifts += (shifts.empty() ? "" : " ") + std::to_string(shift);
    }
    std::printf("%s\n", shifts.c_str());
    return 0;
}

int block(const Image& a, int x1, int y1, const Image& b, int x2, int y2, bool mirrored) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (!(a.at(x1 + x, y1 + y) == b.at(x2 + (mirrored ? 7 - x : x), y2 + y)))
                fail(std::string("the blocks are not ") + (mirrored ? "mirrored" : "equal") + " at row " +
                     std::to_string(y) + ", column " + std::to_string(x));
    return 0;
}

Image barOf(const Image& shot) {
    const WindowRect bar = WindowLayout::bar(shot.width, shot.height, true);
    Image b;
    b.width = bar.w;
    b.height = bar.h;
    for (int y = bar.y; y < bar.y + bar.h; ++y)
        for (int x = 0; x < bar.w; ++x) b.pixels.push_back(shot.at(x, y));
    return b;
}

int barRows(const Image& bar) {
    int rows = 0;
    bool inRow = false;
    for (int y = 0; y < bar.height; ++y) {
        bool ink = false;
        for (int x = 0; !ink && x < bar.width; ++x) {
            const Rgb p = bar.at(x, y);
            ink = p.r + p.g + p.b > 3 * 100;
        }
        rows += ink && !inRow;
        inRow = ink;
    }
    std::printf("%d\n", rows);
    return 0;
}

int card(const Image& shot) {
    int rim = 0;
    for (const Rgb& p : shot.pixels) rim += p == Rgb{255, 220, 120};
    if (rim < 1000) fail("no help card: " + std::to_string(rim) + " pixels of its rim colour");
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
    if (command == "grid" && (argc == 4 || argc == 5))
        return grid(argv[2], argv[3], !(argc == 5 && std::string(argv[4]) == "nobar"));
    if (command == "read" && argc == 7)
        return read(readGrid(argv[2]), paletteColour(argv[3], 15), paletteColour(argv[3], 0), number(argv[4]),
                    number(argv[5]), number(argv[6]));
    if (command == "scroll" && argc == 7)
        return scroll(readGrid(argv[2]), readGrid(argv[3]), paletteColour(argv[4], 77), number(argv[5]),
                      number(argv[6]));
    if (command == "block" && argc == 9)
        return block(readGrid(argv[2]), number(argv[3]), number(argv[4]), readGrid(argv[5]), number(argv[6]),
                     number(argv[7]), std::string(argv[8]) == "mirrored");
    if (command == "bar" && argc == 4) {
        writePpm(argv[3], barOf(readPpm(argv[2])));
        return 0;
    }
    if ((command == "bar-differs" || command == "bar-same") && (argc == 4 || argc == 5)) {
        const Image a = readPpm(argv[2]), b = readPpm(argv[3]);
        const int width = argc == 5 ? number(argv[4]) : a.width;
        bool same = a.width == b.width && a.height == b.height;
        for (int y = 0; same && y < a.height; ++y)
            for (int x = 0; same && x < width && x < a.width; ++x) same = a.at(x, y) == b.at(x, y);
        if (same != (command == "bar-same")) fail(same ? "the bars are the same" : "the bars differ");
        return 0;
    }
    if (command == "bar-rows" && argc == 3) return barRows(readPpm(argv[2]));
    if (command == "point" && argc == 6) {
        const WindowRect area = WindowLayout::picture(number(argv[2]), number(argv[3]), true);
        std::printf("%d %d\n", area.x + static_cast<int>((number(argv[4]) + 0.5) * area.w / screenW),
                    area.y + static_cast<int>((number(argv[5]) + 0.5) * area.h / screenH));
        return 0;
    }
    if (command == "card" && argc == 3) return card(readPpm(argv[2]));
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
    std::fprintf(stderr, "usage: shot_check grid|frames|cursor|text|read|scroll|block|blocks-equal|blocks-differ|same|bar|bar-differs|card|close ...\n");
    return 2;
}
