// The status bar's line set into bars of several shapes, with a monospaced stand-in for the
// font (DejaVu Sans Mono's advance is 0.6 of its size, its line skip 1.17).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "window/BarText.h"

namespace {

const BarFont mono{
    [](const std::string& text, int size_px) { return static_cast<int>(text.size()) * ((size_px * 6 + 9) / 10); },
    [](int size_px) { return (size_px * 117 + 99) / 100; }};

// The words of a text, the separators left out: what a reader sees of it.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        if (word != "|") found.push_back(word);
    return found;
}

const std::string editing =
    "cell 18, 10: tile 25 bank 0 flip HV | map 48 x 30 in the work file | left tile 10 bank 3 flip H | "
    "right tile 0 bank 15 flip V | 70 fps | saved level1.c";
const std::string failure =
    "76 Path not found: /nonexistent/x.c | cell 18, 10: tile 25 bank 0 | map 48 x 30 in memory | "
    "left tile 0 bank 0 | right tile 0 bank 0 | 45 fps";

TEST(BarText, EveryWordShowsWhereTheBarHasRoom) {
    const struct {
        const char* shape;
        const std::string& text;
        int width, height;
        size_t lines;
    } cases[] = {
        {"a short line at full size", failure.substr(0, 35), 1260, 40, 1},
        {"the recovery menu's line in the first window", failure, 1260, 40, 1},
        {"a long line in a wide bar", editing, 1260, 40, 1},
        {"a tall narrow window", editing, 680, 40, 2},
        {"a tall narrow window, the recovery menu", failure, 680, 40, 2},
        {"a small window", editing, 620, 19, 2},
    };
    for (const auto& c : cases) {
        const int largest = c.height * 11 / 20;
        const BarText set = BarTexts::fit(c.text, c.width, c.height, largest, mono);
        EXPECT_EQ(set.lines.size(), c.lines) << c.shape;
        EXPECT_LE(set.size_px, largest) << c.shape;
        EXPECT_GE(set.size_px, BarTexts::smallest_px) << c.shape;
        std::string shown;
        for (const std::string& line : set.lines) {
            EXPECT_LE(mono.width(line, set.size_px), c.width) << c.shape << ": cut: " << line;
            EXPECT_NE(line.rfind(" |"), line.size() - 2) << c.shape << ": a line ends in a separator";
            shown += line + " ";
        }
        EXPECT_LE(static_cast<int>(set.lines.size()) * mono.lineSkip(set.size_px), c.height) << c.shape;
        EXPECT_EQ(words(shown), words(c.text)) << c.shape;
        // The largest size that fits: one size up no longer shows the text in the bar.
        if (set.size_px < largest) {
            const int up = set.size_px + 1;
            const bool oneLine = mono.width(c.text, up) <= c.width;
            EXPECT_FALSE(oneLine) << c.shape << ": " << up << " px would have fitted";
        }
    }
}

// A bar too small for the line at the smallest size shows its beginning at that size.
TEST(BarText, TooLittleRoomCutsAtTheSmallestSize) {
    const BarText set = BarTexts::fit(editing, 300, 12, 6, mono);
    ASSERT_EQ(set.lines.size(), 1u);
    EXPECT_EQ(set.lines[0], editing);
    EXPECT_LE(set.size_px, BarTexts::smallest_px);
    const BarText word = BarTexts::fit(std::string(200, 'x'), 300, 80, 40, mono);
    ASSERT_EQ(word.lines.size(), 1u);
    EXPECT_EQ(word.size_px, BarTexts::smallest_px);
}

}  // namespace
