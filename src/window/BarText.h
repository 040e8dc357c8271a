// How the status bar's line is set into the bar: on one line, made smaller down to 60 % of the
// bar's size; longer, at the largest size at which the whole line fits, broken into lines at
// its " | " separators where the bar is tall enough. Plain arithmetic over a measure of the
// font, so that it is tested without one.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct BarText {
    int size_px = 0;                 // the font size to set the lines in
    std::vector<std::string> lines;  // the line's text, broken where it does not fit
};

struct BarFont {
    // The width in pixels of text at a font size, and the distance from line to line.
    std::function<int(const std::string& text, int size_px)> width;
    std::function<int(int size_px)> lineSkip;
};

namespace BarTexts {
// The smallest size it goes down to, still readable on a screen.
constexpr int smallest_px = 7;

// The text set into a bar of width x height pixels, from `largest_px` down. Where it fits at
// no size, the smallest size's lines, whose ends the bar then cuts.
BarText fit(const std::string& text, int width, int height, int largest_px, const BarFont& font);
}  // namespace BarTexts
