#include "window/BarText.h"

#include <algorithm>

namespace {

constexpr const char* separator = " | ";

// The line's parts between separators; a part that is too wide alone is parted at its spaces.
std::vector<std::string> pieces(const std::string& text, const std::string& cut) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(cut, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + cut.size();
    }
}

// Greedy lines of at most `width` pixels: the parts joined with the separator while they fit.
// Empty when some word alone is wider than the bar.
std::vector<std::string> wrap(const std::string& text, int width, int size_px, const BarFont& font) {
    std::vector<std::string> lines;
    for (const std::string& part : pieces(text, separator)) {
        std::vector<std::string> words{part};
        if (font.width(part, size_px) > width) words = pieces(part, " ");
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string& word = words[i];
            if (font.width(word, size_px) > width) return {};
            const char* join = i == 0 ? separator : " ";
            if (!lines.empty() && font.width(lines.back() + join + word, size_px) <= width)
                lines.back() += join + word;
            else
                lines.push_back(word);
        }
    }
    return lines;
}

}  // namespace

namespace BarTexts {

BarText fit(const std::string& text, int width, int height, int largest_px, const BarFont& font) {
    // One line while it can stay at 60 % of the bar's size or more: a line that turned into two
    // and back as the cursor's cell changes would jump about.
    const int oneLineDown_px = std::max(smallest_px, largest_px * 3 / 5);
    for (int size = largest_px; size >= oneLineDown_px; --size)
        if (font.width(text, size) <= width) return BarText{size, {text}};
    std::vector<std::string> smallest{text};
    for (int size = largest_px; size >= smallest_px; --size) {
        if (font.width(text, size) <= width) return BarText{size, {text}};
        const int rows = height / std::max(1, font.lineSkip(size));
        if (rows < 2) continue;
        std::vector<std::string> lines = wrap(text, width, size, font);
        if (!lines.empty() && static_cast<int>(lines.size()) <= rows) return BarText{size, lines};
        if (size == smallest_px && !lines.empty()) smallest = lines;
    }
    return BarText{std::min(largest_px, smallest_px), smallest};
}

}  // namespace BarTexts
