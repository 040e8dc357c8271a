/*
 * Draws the bar by overwriting one terminal line: start decides whether it shows at all, advance
 * redraws it when the whole percentage changes, and finish blanks the line.
 */
#include <cstdio>
#include <unistd.h>

#include "convert/MapData.h"

namespace {
constexpr uint64_t smallestShown = 1000000;  // cells; smaller maps convert in a blink
constexpr int barWidth = 40;
}  // namespace

namespace Progress {

void start(ProgressBar& bar, uint64_t total) {
    // Has to precede the reset, which would forget that a line is still drawn.
    finish(bar);
    bar = ProgressBar{};
    bar.total = total;
    bar.shown = total > smallestShown && isatty(STDERR_FILENO) == 1;
}

void advance(ProgressBar* bar, uint64_t count) {
    if (bar == nullptr || !bar->shown) return;
    bar->done += count;
    const int percent = static_cast<int>(std::min<uint64_t>(100, 100 * bar->done / bar->total));
    if (percent == bar->shownPercent) return;
    bar->shownPercent = percent;
    // At 37 percent, 37 * 40 / 100 = 14 signs are printed and 26 blanks pad the bar.
    const int filled = percent * barWidth / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "========================================", barWidth - filled, "",
                 percent);
    std::fflush(stderr);
    bar->onLine = true;
    if (percent == 100) finish(*bar);
}

void finish(ProgressBar& bar) {
    if (bar.onLine) {
        // The drawn line is 47 characters long, so 48 blanks cover it.
        std::fprintf(stderr, "\r%*s\r", barWidth + 8, "");
        std::fflush(stderr);
    }
    bar.onLine = false;
    bar.shown = false;
}

}  // namespace Progress
