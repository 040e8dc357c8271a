#include "files/CArrayText.h"

#include "files/NumberText.h"
#include "pc/Console.h"
#include "pc/Failure.h"

namespace {

constexpr size_t bannerWidth = 37;

// A line of the comment box: a bar, a blank, the text, blanks up to the 36th character, a bar.
std::string boxLine(std::string_view text) {
    std::string line = "| ";
    line += text;
    line.resize(bannerWidth - 1, ' ');
    line += '|';
    return line;
}

// A number inside a file line: the console number format without its trailing blank.
std::string lineNumber(int value) {
    std::string text = Console::numberText(value);
    text.pop_back();
    return text;
}

// A size between two marks of line 8: blanks are ignored and the rest read with the
// console's number rules. False for a text that is no number or lies outside 1..32767.
bool sizeValue(const std::string& text, int& value) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t') digits.push_back(c);
    int16_t number = 0;
    if (digits.empty() || Console::parseNumberAnswer(digits, number) != Console::NumberParse::ok) return false;
    value = number;
    return value >= 1;
}

}  // namespace

namespace CArrayText {

std::array<std::string, 7> bannerLines(int mode) {
    const std::string stars(bannerWidth - 2, '*');
    const std::string empty = "|" + std::string(bannerWidth - 2, ' ') + "|";
    return {"/" + stars + "\\",       empty, boxLine("tilemap13"), boxLine(mode == 0 ? "Mode 0" : "Mode 1"),
            boxLine("pal<<12|vf<<11|hf<<10|tile"), empty, "\\" + stars + "/"};
}

std::string declarationLine(int mode, int width, int height) {
    return std::string(mode == 0 ? "const u16 map[ " : "const u16 map[") + lineNumber(width) + "*" +
           lineNumber(height) + " ] = {";
}

// The digits come straight from the entry's four nibbles, which gives the same characters
// as the conversion through the bit patterns without building strings for every cell.
void appendEntry(std::string& line, uint16_t entry) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const char text[7] = {'0', 'x', digits[entry >> 12], digits[(entry >> 8) & 15], digits[(entry >> 4) & 15],
                          digits[entry & 15], ','};
    line.append(text, sizeof text);
}

SizeLine readSizeLine(const std::string& line, int& width, int& height) {
    const size_t open = line.find('[');
    const size_t times = open == std::string::npos ? open : line.find('*', open + 1);
    const size_t close = times == std::string::npos ? times : line.find(']', times + 1);
    if (close == std::string::npos) return SizeLine::noMarks;
    if (!sizeValue(line.substr(open + 1, times - open - 1), width) ||
        !sizeValue(line.substr(times + 1, close - times - 1), height))
        return SizeLine::badSize;
    return SizeLine::ok;
}

int sectionsOnRead(int size) { return static_cast<int>(roundHalfEven(size / 32.0)); }

MapCell decodeEntry(const std::string& entry) {
    const int d3 = hexDigitValue(entry, 3), d4 = hexDigitValue(entry, 4);
    const int d5 = hexDigitValue(entry, 5), d6 = hexDigitValue(entry, 6);
    MapCell cell;
    cell.palette = static_cast<int16_t>(d3);
    cell.flipV = static_cast<int16_t>(hexDigitBit(d4, 1));
    cell.flipH = static_cast<int16_t>(hexDigitBit(d4, 2));
    cell.tile = static_cast<int16_t>(hexDigitBit(d4, 3) * 512 + hexDigitBit(d4, 4) * 256 + d5 * 16 + d6);
    return cell;
}

}  // namespace CArrayText
