// The text console of the graphics mode: 40 x 25 cells of the 8 x 8 code page 437 font
// drawn over the screen (glyph pixels colour 15, the rest of the cell colour 0), a text
// cursor, print zones of 14 columns, and the line input with the prompt rules of the
// editor's questions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Machine;

namespace Console {
extern const uint8_t font8x8[256][8];  // row by row, bit 7 is the leftmost pixel

// Row 1..25, column 1..40.
void setCursor(Machine& pc, int row, int col);
// Prints the characters (code page 437 bytes) at the cursor; a character printed past
// column 40 goes to the start of the next row. Every byte is a character, none is a control.
void print(Machine& pc, std::string_view text);
// Line end: the cursor moves to column 1 of the next row; on row 25 the whole screen
// scrolls up by one text row instead (pixels and text shadow alike).
void lineEnd(Machine& pc);
// Moves to the next print zone (columns 1, 15, 29); past the last zone, a line end.
void nextZone(Machine& pc);
// The console number format: a blank or a minus sign, the digits, one trailing blank.
std::string numberText(int64_t value);
void printNumber(Machine& pc, int64_t value);
// Scrolls the screen up by one text row.
void scroll(Machine& pc);

// How a prompt ends.
enum class PromptForm {
    startUp,    // the prompt text; after Enter the cursor goes to the next row (scrolling on row 25)
    statusRow,  // the prompt text; after Enter the cursor stays on the row
    direction,  // the prompt text, then "? "; after Enter the cursor stays on the row
};

// Reads one line of typed keys with echo at the cursor: Backspace erases the last
// character, Esc erases the whole answer, Enter ends it. Waits for keys through the host.
std::string readLine(Machine& pc, PromptForm form);

// The console prompt rules: prints the prompt, reads the answer, and repeats with
// "Overflow" and "Redo from start" until the answer is accepted.
int16_t askNumber(Machine& pc, std::string_view prompt, PromptForm form);
std::string askText(Machine& pc, std::string_view prompt, PromptForm form);
// A yes/no question: yes only when the text answer turned to upper case is "Y".
bool askYesNo(Machine& pc, std::string_view prompt, PromptForm form);

// The rules for one answer, without the console. A number answer sets value when ok; a
// text answer returns false when it must be asked again.
enum class NumberParse { ok, redo, overflow };
NumberParse parseNumberAnswer(std::string_view answer, int16_t& value);
bool parseTextAnswer(std::string_view answer, std::string& value);
}  // namespace Console
