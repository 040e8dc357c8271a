#include "files/NumberText.h"

#include <algorithm>

// The hexadecimal digits are made from and taken apart through the sixteen four-character
// bit patterns, most significant bit first: pattern i stands for the value i and digit i.

namespace {

constexpr const char* patterns[16] = {
    "0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
    "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111",
};
constexpr const char* digits = "0123456789ABCDEF";

}  // namespace

std::string binaryText(const MapCell& cell) {
    // Repeated halving gives the digits least significant first; reversed, they read
    // from bit 15 down to bit 0.
    unsigned v = mapEntryOf(cell);
    std::string text;
    for (int i = 0; i < 16; ++i, v /= 2) text.push_back(v % 2 == 1 ? '1' : '0');
    std::reverse(text.begin(), text.end());
    return text;
}

std::string hexText(const MapCell& cell) {
    const std::string bits = binaryText(cell);
    std::string text;
    for (int group = 0; group < 4; ++group) {
        const std::string_view nibble = std::string_view(bits).substr(4 * group, 4);
        for (int i = 0; i < 16; ++i) {
            if (nibble == patterns[i]) {
                text.push_back(digits[i]);
                break;
            }
        }
    }
    return text;
}

int hexDigitBit(int value, int position) {
    if (value < 0 || value > 15 || position < 1 || position > 4) return 0;
    return patterns[value][position - 1] == '1' ? 1 : 0;
}
