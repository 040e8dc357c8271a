#include "pc/Console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Screen.h"

namespace Console {
namespace {

constexpr uint8_t glyphColour = 15;
constexpr uint8_t backgroundColour = 0;
constexpr int cellSize = 8;
constexpr int zoneWidth = 14;
constexpr size_t maxAnswerLength = 255;

constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyTab = 9;
constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyEscape = 27;

// Draws character ch over the whole cell (row, col): glyph pixels colour 15, the rest 0.
// The shadow records shadowChar, which is ch except where the echo is taken back.
void drawCell(Machine& pc, int row, int col, uint8_t ch, uint8_t shadowChar) {
    const uint8_t* glyph = font8x8[ch];
    uint8_t* line = pc.screen + (row - 1) * cellSize * screenWidth + (col - 1) * cellSize;
    for (int y = 0; y < cellSize; ++y, line += screenWidth)
        for (int x = 0; x < cellSize; ++x)
            line[x] = (glyph[y] & (0x80 >> x)) ? glyphColour : backgroundColour;
    pc.textCells[row - 1][col - 1] = shadowChar;
}

void scrollUp(Machine& pc) {
    constexpr size_t textRowBytes = static_cast<size_t>(screenWidth) * cellSize;
    std::memmove(pc.screen, pc.screen + textRowBytes, sizeof pc.screen - textRowBytes);
    std::memset(pc.screen + sizeof pc.screen - textRowBytes, backgroundColour, textRowBytes);
    std::memmove(pc.textCells[0], pc.textCells[1], sizeof pc.textCells - sizeof pc.textCells[0]);
    std::memset(pc.textCells[textRows - 1], 0, sizeof pc.textCells[0]);
    Screen::touched(pc);
}

// Cursor to the start of the next row, scrolling on row 25.
void newRow(Machine& pc) {
    if (pc.cursorRow >= textRows)
        scrollUp(pc);
    else
        ++pc.cursorRow;
    pc.cursorCol = 1;
}

// One character at the cursor. After column 40 the cursor stands past the row (column 41)
// and the next character goes to the start of the next row, so that a row can be filled
// to its last column (row 25 included) without scrolling.
void putChar(Machine& pc, uint8_t ch, uint8_t shadowChar) {
    if (pc.cursorCol > textColumns) newRow(pc);
    drawCell(pc, pc.cursorRow, pc.cursorCol, ch, shadowChar);
    ++pc.cursorCol;
}

void putText(Machine& pc, std::string_view text) {
    for (char c : text) {
        const auto ch = static_cast<uint8_t>(c);
        putChar(pc, ch, ch);
    }
    Screen::touched(pc);
}

// Takes the last echoed character back: the cursor steps one cell back (to column 40 of
// the row above from column 1) and the cell is blanked, with no character in the shadow.
void eraseLastEcho(Machine& pc) {
    if (pc.cursorCol > 1) {
        --pc.cursorCol;
    } else if (pc.cursorRow > 1) {
        --pc.cursorRow;
        pc.cursorCol = textColumns;
    }
    drawCell(pc, pc.cursorRow, pc.cursorCol, ' ', 0);
    Screen::touched(pc);
}

bool isBlank(char c) { return c == ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

bool onlyBlanksFrom(std::string_view text, size_t pos) {
    for (; pos < text.size(); ++pos)
        if (!isBlank(text[pos])) return false;
    return true;
}

// &H, &O or a bare & with octal digits; text starts after the &.
NumberParse parseRadixNumber(std::string_view text, int16_t& value) {
    int radix = 8;
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == 'H' || text[pos] == 'h')) {
        radix = 16;
        ++pos;
    } else if (pos < text.size() && (text[pos] == 'O' || text[pos] == 'o')) {
        ++pos;
    }
    const size_t firstDigit = pos;
    uint32_t number = 0;
    bool tooLarge = false;
    while (pos < text.size() && digitValue(text[pos]) < radix) {
        number = number * radix + digitValue(text[pos]);
        if (number > 0xFFFF) {
            tooLarge = true;
            number = 0xFFFF;  // keeps the product small while the remaining digits are checked
        }
        ++pos;
    }
    if (pos == firstDigit || !onlyBlanksFrom(text, pos)) return NumberParse::redo;
    if (tooLarge) return NumberParse::overflow;
    value = static_cast<int16_t>(number > 0x7FFF ? static_cast<int32_t>(number) - 0x10000 : number);
    return NumberParse::ok;
}

// The value of sign, digits, "." digits, "e" exponent, correctly rounded to a double: the
// normal form is put together in a buffer on the stack (on the heap only for a number of
// more than a few hundred digits) and converted once.
double decimalValue(bool negative, std::string_view intDigits, std::string_view fracDigits, int64_t exponent) {
    char small[512];
    std::string large;
    const size_t length = intDigits.size() + fracDigits.size() + 32;
    char* text = small;
    if (length > sizeof small) {
        large.resize(length);
        text = large.data();
    }
    char* out = text;
    if (negative) *out++ = '-';
    *out++ = '0';
    out = std::copy(intDigits.begin(), intDigits.end(), out);
    *out++ = '.';
    out = std::copy(fracDigits.begin(), fracDigits.end(), out);
    *out++ = 'e';
    out = std::to_chars(out, text + length, exponent).ptr;
    double number = 0;
    std::from_chars(text, out, number);
    return number;
}

// A decimal number as the console reads it: sign, digits, a fraction, an exponent with E
// or D (its digits may be left out, as the console allows); rounded to the nearest integer.
NumberParse parseDecimalNumber(std::string_view text, int16_t& value) {
    size_t pos = 0;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t intStart = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    const std::string_view intDigits = text.substr(intStart, pos - intStart);
    std::string_view fracDigits;
    if (pos < text.size() && text[pos] == '.') {
        const size_t fracStart = ++pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos;
        fracDigits = text.substr(fracStart, pos - fracStart);
    }
    if (intDigits.empty() && fracDigits.empty()) return NumberParse::redo;
    int64_t exponent = 0;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e' || text[pos] == 'D' || text[pos] == 'd')) {
        ++pos;
        const bool negativeExponent = pos < text.size() && text[pos] == '-';
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        for (; pos < text.size() && isDigit(text[pos]); ++pos)
            if (exponent < 100000) exponent = exponent * 10 + (text[pos] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    if (!onlyBlanksFrom(text, pos)) return NumberParse::redo;

    // The decimal order of the first significant digit decides the far cases, so that the
    // conversion below never meets a value out of the double range.
    const size_t firstInt = intDigits.find_first_not_of('0');
    const size_t firstFrac = fracDigits.find_first_not_of('0');
    if (firstInt == std::string_view::npos && firstFrac == std::string_view::npos) {
        value = 0;
        return NumberParse::ok;
    }
    const int64_t order = exponent + (firstInt != std::string_view::npos
                                          ? static_cast<int64_t>(intDigits.size() - firstInt)
                                          : -static_cast<int64_t>(firstFrac));
    if (order > 6) return NumberParse::overflow;
    if (order < -6) {
        value = 0;
        return NumberParse::ok;
    }
    double number = 0;
    if (fracDigits.empty() && exponent == 0) {
        // A whole number of at most 7 significant digits (order <= 6): exact in an integer.
        int64_t whole = 0;
        for (size_t i = firstInt; i < intDigits.size(); ++i) whole = whole * 10 + (intDigits[i] - '0');
        number = static_cast<double>(negative ? -whole : whole);
    } else {
        number = decimalValue(negative, intDigits.substr(firstInt == std::string_view::npos ? intDigits.size() : firstInt),
                              fracDigits, exponent);
    }
    const double rounded = std::nearbyint(number);  // halves to even
    if (!(rounded >= -32768.0 && rounded <= 32767.0)) return NumberParse::overflow;
    value = static_cast<int16_t>(rounded);
    return NumberParse::ok;
}

void printPrompt(Machine& pc, std::string_view prompt, PromptForm form) {
    print(pc, prompt);
    if (form == PromptForm::direction) print(pc, "? ");
}

// The refusal of an answer. After Enter a start-up prompt already stands on the next row;
// a row-25 prompt needs the line end first, which scrolls, so the refused answer, the
// messages and the prompt asked again all stay readable on rows 22..25.
void refuse(Machine& pc, PromptForm form, bool overflow) {
    if (form != PromptForm::startUp) lineEnd(pc);
    if (overflow) {
        print(pc, "Overflow");
        lineEnd(pc);
    }
    print(pc, "Redo from start");
    lineEnd(pc);
}

}  // namespace

void setCursor(Machine& pc, int row, int col) {
    checkpoint(pc);
    if (row < 1 || row > textRows || col < 1 || col > textColumns) Failure::raise(5);
    pc.cursorRow = row;
    pc.cursorCol = col;
}

void print(Machine& pc, std::string_view text) {
    checkpoint(pc);
    putText(pc, text);
}

void lineEnd(Machine& pc) {
    checkpoint(pc);
    newRow(pc);
}

void nextZone(Machine& pc) {
    checkpoint(pc);
    const int zone = (pc.cursorCol - 1) / zoneWidth + 1;  // 1-based zone of the cursor
    const int target = zone * zoneWidth + 1;
    if (target > 2 * zoneWidth + 1) {
        newRow(pc);
        return;
    }
    while (pc.cursorCol < target) putChar(pc, ' ', ' ');
    Screen::touched(pc);
}

std::string numberText(int64_t value) {
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

void printNumber(Machine& pc, int64_t value) { print(pc, numberText(value)); }

void scroll(Machine& pc) {
    checkpoint(pc);
    scrollUp(pc);
}

std::string readLine(Machine& pc, PromptForm form) {
    std::string answer;
    for (;;) {
        const TypedKey key = Keyboard::waitKey(pc);
        const uint8_t ch = key & 0xFF;
        if (ch == keyEnter) break;
        if (ch == keyBackspace) {
            if (!answer.empty()) {
                answer.pop_back();
                eraseLastEcho(pc);
            }
        } else if (ch == keyEscape) {
            for (; !answer.empty(); answer.pop_back()) eraseLastEcho(pc);
        } else if (ch == 0 || ch == 0xE0 || (ch < 32 && ch != keyTab) || ch == 127) {
            // extended keys and control characters are not part of an answer
        } else if (answer.size() < maxAnswerLength) {
            // Past column 40 the echo goes on at the next row, scrolling on row 25, as the
            // console does: a long file name can be typed at every question.
            answer += static_cast<char>(ch);
            putChar(pc, ch == keyTab ? ' ' : ch, ch == keyTab ? ' ' : ch);  // a tab shows as one blank
            Screen::touched(pc);
        }
    }
    if (form == PromptForm::startUp) lineEnd(pc);
    return answer;
}

NumberParse parseNumberAnswer(std::string_view answer, int16_t& value) {
    size_t start = 0;
    while (start < answer.size() && isBlank(answer[start])) ++start;
    const std::string_view text = answer.substr(start);
    if (text.empty()) {
        value = 0;
        return NumberParse::ok;
    }
    if (text[0] == '&') return parseRadixNumber(text.substr(1), value);
    // The common answer, a whole number of a few digits, read at once: the same result as
    // the decimal rules give it.
    const size_t signs = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (text.size() > signs && text.size() - signs <= 9) {
        int64_t whole = 0;
        size_t at = signs;
        for (; at < text.size() && isDigit(text[at]); ++at) whole = whole * 10 + (text[at] - '0');
        if (at == text.size()) {
            if (text[0] == '-') whole = -whole;
            if (whole < -32768 || whole > 32767) return NumberParse::overflow;
            value = static_cast<int16_t>(whole);
            return NumberParse::ok;
        }
    }
    return parseDecimalNumber(text, value);
}

bool parseTextAnswer(std::string_view answer, std::string& value) {
    size_t start = 0;
    while (start < answer.size() && (answer[start] == ' ' || answer[start] == '\t')) ++start;
    const std::string_view text = answer.substr(start);
    if (!text.empty() && text[0] == '"') {
        const size_t close = text.find('"', 1);
        if (close == std::string_view::npos) {
            value = std::string(text.substr(1));
            return true;
        }
        if (!onlyBlanksFrom(text, close + 1)) return false;
        value = std::string(text.substr(1, close - 1));
        return true;
    }
    if (text.find(',') != std::string_view::npos) return false;
    size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1])) --end;
    value = std::string(text.substr(0, end));
    return true;
}

int16_t askNumber(Machine& pc, std::string_view prompt, PromptForm form) {
    for (;;) {
        printPrompt(pc, prompt, form);
        int16_t value = 0;
        const NumberParse result = parseNumberAnswer(readLine(pc, form), value);
        if (result == NumberParse::ok) return value;
        refuse(pc, form, result == NumberParse::overflow);
    }
}

std::string askText(Machine& pc, std::string_view prompt, PromptForm form) {
    for (;;) {
        printPrompt(pc, prompt, form);
        std::string value;
        if (parseTextAnswer(readLine(pc, form), value)) return value;
        refuse(pc, form, false);
    }
}

bool askYesNo(Machine& pc, std::string_view prompt, PromptForm form) {
    const std::string answer = askText(pc, prompt, form);
    return answer.size() == 1 && (answer[0] == 'Y' || answer[0] == 'y');
}

}  // namespace Console
