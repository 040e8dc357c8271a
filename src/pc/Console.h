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

// Row 1..25, column 1..40; any other position is failure 5 (illegal function call).
void setCursor(Machine& pc, int row, int col);
// Prints the characters (code page 437 bytes) at the cursor; each fills its whole cell
// (glyph pixels colour 15, the rest colour 0) and stands in Machine::textCells. After a
// character in column 40 the cursor stands past the row (Machine::cursorCol is 41) and the
// next character goes to the start of the next row, scrolling on row 25; so 40 characters
// fill a row, row 25 included, without a scroll. Every byte is a character, none is a control.
void print(Machine& pc, std::string_view text);
// Line end: the cursor moves to column 1 of the next row; on row 25 the whole screen
// scrolls up by one text row instead (pixels and text shadow alike).
void lineEnd(Machine& pc);
// Moves to the next print zone (columns 1, 15, 29) by printing blanks; from column 29 on,
// a line end.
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
// Extended keys (character 0 or 0xE0) and control characters are ignored; a Tab is kept in
// the answer and shows as one blank. An answer holds at most 255 characters. The echo wraps
// to the next row like printing (scrolling on row 25), so a long answer can be typed at
// every question; Backspace steps back across the wrap.
std::string readLine(Machine& pc, PromptForm form);

// The console prompt rules: prints the prompt, reads the answer, and repeats with
// "Overflow" and "Redo from start" until the answer is accepted. A refusal is a line end
// (already done by Enter in the start-up form), "Overflow" and a line end for a number out
// of range, "Redo from start", a line end, then the prompt again. On row 25 those line ends
// scroll: the refused answer ends on row 23 (22 after "Overflow"), "Redo from start" on
// row 24 and the prompt stands again on row 25.
int16_t askNumber(Machine& pc, std::string_view prompt, PromptForm form);
std::string askText(Machine& pc, std::string_view prompt, PromptForm form);
// A yes/no question: yes only when the text answer turned to upper case is "Y".
bool askYesNo(Machine& pc, std::string_view prompt, PromptForm form);

// The rules for one answer, without the console. A number answer sets value when ok; a
// text answer returns false when it must be asked again.
// Numbers: leading and trailing blanks, empty = 0; &H hexadecimal, &O or a bare & octal,
// up to &HFFFF / &O177777 as 16-bit two's complement; decimal with a sign, a fraction and
// an exponent (E or D), rounded to the nearest integer with halves to even, overflow
// outside -32768..32767; anything else (letters, two numbers, a comma) is redo.
enum class NumberParse { ok, redo, overflow };
NumberParse parseNumberAnswer(std::string_view answer, int16_t& value);
bool parseTextAnswer(std::string_view answer, std::string& value);
}  // namespace Console
