// Where the parts of the window lie in its drawable: the status bar along the bottom, and
// above it the 320 x 200 screen in the 4:3 shape it had on a monitor, centred, with black
// bars beside or above and below it. Plain arithmetic without SDL, so that the window test's
// screenshot reader finds the picture where the program drew it.
#pragma once

#include <algorithm>
#include <cstdint>

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
};

namespace WindowLayout {

// The status bar's height: a 25th of the drawable, so that its text scales with the window,
// and never less than a readable 12 pixels. 0 while the bar is hidden.
inline int barHeight(int height, bool barShown) {
    if (!barShown) return 0;
    return std::min(height / 2, std::max(12, height / 25));
}

// The largest 4:3 rectangle inside width x height, centred.
inline WindowRect letterbox(int width, int height) {
    WindowRect area{0, 0, width, height};
    if (static_cast<int64_t>(width) * 3 > static_cast<int64_t>(height) * 4) {
        area.w = static_cast<int>((static_cast<int64_t>(height) * 4 + 1) / 3);
        area.x = (width - area.w) / 2;
    } else {
        area.h = static_cast<int>((static_cast<int64_t>(width) * 3 + 2) / 4);
        area.y = (height - area.h) / 2;
    }
    return area;
}

// The picture: the 4:3 rectangle of the room above the bar.
inline WindowRect picture(int width, int height, bool barShown) {
    return letterbox(width, height - barHeight(height, barShown));
}

// The bar: the whole width, at the bottom.
inline WindowRect bar(int width, int height, bool barShown) {
    const int h = barHeight(height, barShown);
    return WindowRect{0, height - h, width, h};
}

}  // namespace WindowLayout
