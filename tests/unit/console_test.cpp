/*
 * Checks the text console at two levels: the parsing and font tests call pure functions and tables
 * directly, while the fixture tests run prompts and printing on a whole machine. In the latter, a
 * scripted typist supplies the keys, and the results are read back from the pixels, the text
 * shadow and the cursor. The script has to be filled before the call that reads it, because a
 * console read returns only after an Enter. Row-25 prompts also need the cursor placed on that row
 * first, since the prompt starts wherever the cursor stands.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

#include "pc/Console.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Machine.h"
#include "pc/Screen.h"
#include "support/TypingHost.h"

namespace {

// A typed key carries the scan code in its high byte and the character in its low byte: 0x1C0D is
// scan code 0x1C with character 13.
constexpr TypedKey keyEnter = 0x1C0D;
constexpr TypedKey keyBackspace = 0x0E08;
constexpr TypedKey keyEscape = 0x011B;
// A low byte of 0xE0 or 0 marks a key that has no character of its own, so a line being typed must
// ignore it.
constexpr TypedKey keyLeftArrow = 0x4BE0;
constexpr TypedKey keyF1 = 0x3B00;
constexpr TypedKey keyCtrlA = 0x1E01;

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keys typed ahead all go into the buffer as it has room, as from a fast typist.
        typist.fillBuffer = true;
        // The machine reaches the script through this host, so keys added later by a test are
        // still seen.
        resetMachine(pc, typist.host());
    }

    // Text to type; '\r' is Enter, '\b' Backspace, '\x1b' Esc.
    void type(std::string_view text) { typist.type(text); }

    // Row r of the text shadow, trailing blanks dropped.
    std::string row(int r) const { return textRow(pc, r); }

    // Declared before the machine so that it is destroyed after it; the machine is given a host
    // made from this object.
    TypingHost typist;
    std::unique_ptr<Machine> owned = std::make_unique<Machine>();
    // Bound to the object above, so the owner has to be declared first.
    Machine& pc = *owned;
};

TEST(ConsoleAnswers, NumberAnswers) {
    using Console::NumberParse;
    // The value counts only when the result is ok; the zeros beside redo and overflow are fillers.
    struct Case {
        const char* answer;
        NumberParse result;
        int16_t value;
    };
    // Hex and octal answers are 16-bit patterns, so &HFFFF gives -1 and only a 17th bit overflows.
    // Decimals round halves to even before the range check: 2.5 gives 2, 3.5 gives 4, -32768.5
    // still fits as -32768, but 32767.5 becomes 32768 and overflows. An empty or blank answer is a
    // valid 0.
    const Case cases[] = {
        {"", NumberParse::ok, 0},           {"   ", NumberParse::ok, 0},
        {"  12", NumberParse::ok, 12},       {"12  ", NumberParse::ok, 12},
        {"-5", NumberParse::ok, -5},         {"+7", NumberParse::ok, 7},
        {"&H1F", NumberParse::ok, 31},       {"&h1f", NumberParse::ok, 31},
        {"&HFFFF", NumberParse::ok, -1},     {"&H8000", NumberParse::ok, -32768},
        {"&H10000", NumberParse::overflow, 0}, {"&O17", NumberParse::ok, 15},
        {"&17", NumberParse::ok, 15},        {"&O177777", NumberParse::ok, -1},
        {"&O200000", NumberParse::overflow, 0}, {"&18", NumberParse::redo, 0},
        {"&H", NumberParse::redo, 0},        {"&HFG", NumberParse::redo, 0},
        {"2.5", NumberParse::ok, 2},         {"3.5", NumberParse::ok, 4},
        {"3.6", NumberParse::ok, 4},         {"-2.5", NumberParse::ok, -2},
        {".5", NumberParse::ok, 0},          {"1.", NumberParse::ok, 1},
        {"32767", NumberParse::ok, 32767},   {"32768", NumberParse::overflow, 0},
        {"-32768", NumberParse::ok, -32768}, {"-32769", NumberParse::overflow, 0},
        {"32767.4", NumberParse::ok, 32767}, {"32767.5", NumberParse::overflow, 0},
        {"-32768.5", NumberParse::ok, -32768}, {"99999999999999999999", NumberParse::overflow, 0},
        {"1e2", NumberParse::ok, 100},       {"1D2", NumberParse::ok, 100},
        {"25E-1", NumberParse::ok, 2},       {"1e", NumberParse::ok, 1},
        {"1e400", NumberParse::overflow, 0}, {"5e-400", NumberParse::ok, 0},
        {"0000000000000000000000042", NumberParse::ok, 42},
        {"12abc", NumberParse::redo, 0},     {"1,2", NumberParse::redo, 0},
        {"1 2", NumberParse::redo, 0},       {"abc", NumberParse::redo, 0},
        {"-", NumberParse::redo, 0},         {".", NumberParse::redo, 0},
        {"- 5", NumberParse::redo, 0},       {"\t5", NumberParse::redo, 0},
        {"999999", NumberParse::overflow, 0}, {"-0", NumberParse::ok, 0},
        {"007", NumberParse::ok, 7},         {"7e0", NumberParse::ok, 7},
        {"000032768", NumberParse::overflow, 0}, {"-000032768", NumberParse::ok, -32768},
        {"+", NumberParse::redo, 0},         {"5-", NumberParse::redo, 0},
    };
    for (const Case& c : cases) {
        // No case expects 12345, so an accepted answer that stores nothing is caught.
        int16_t value = 12345;
        EXPECT_EQ(Console::parseNumberAnswer(c.answer, value), c.result) << '"' << c.answer << '"';
        if (c.result == NumberParse::ok) {
            EXPECT_EQ(value, c.value) << '"' << c.answer << '"';
        }
    }
}

// Hundreds of digits: the number is converted to the nearest double from all of them, then
// rounded.
TEST(ConsoleAnswers, LongNumberAnswers) {
    // Long enough that a parser with a fixed-size digit buffer, or one that drops digits past a
    // limit, would lose the significant ones.
    const std::string zeros(600, '0');
    struct Case {
        std::string answer;
        int16_t value;
    };
    // In the last case the 1 stands in decimal place 601, so the exponent 603 brings it to 10 to
    // the power 2, which is 100. Neither the digits nor the exponent may be cut off before they
    // are combined.
    const Case cases[] = {
        {zeros + "12.7" + zeros, 13},
        {"-" + zeros + "3.5" + zeros, -4},
        {"0.5" + zeros + "1", 0},  // the nearest double is the half itself: to even
        {"0." + zeros + "1e603", 100},
    };
    for (const Case& c : cases) {
        int16_t value = 12345;
        // Only the length is shown on failure, as the answer itself runs to hundreds of digits.
        EXPECT_EQ(Console::parseNumberAnswer(c.answer, value), Console::NumberParse::ok) << c.answer.size();
        EXPECT_EQ(value, c.value) << c.answer.substr(0, 4);
    }
}

TEST(ConsoleAnswers, TextAnswers) {
    struct Case {
        const char* answer;
        bool accepted;
        const char* value;
    };
    // Without quotes, surrounding blanks and tabs are dropped and a comma refuses the answer. A
    // leading quote keeps blanks and commas up to the closing quote, after which only blanks may
    // follow; if no closing quote comes, the text runs to the end. A quote further inside is an
    // ordinary character.
    const Case cases[] = {
        {"", true, ""},
        {"map.gif", true, "map.gif"},
        {"  \t map.gif  ", true, "map.gif"},
        {"a b c", true, "a b c"},
        {"a,b", false, ""},
        {"map.gif,", false, ""},
        {"\"a,b\"", true, "a,b"},
        {"  \" padded \"  ", true, " padded "},
        {"\"a\"b", false, ""},
        {"\"a\",b", false, ""},
        {"\"open, to the end ", true, "open, to the end "},
        {"ab\"c", true, "ab\"c"},
    };
    for (const Case& c : cases) {
        std::string value = "unchanged";
        EXPECT_EQ(Console::parseTextAnswer(c.answer, value), c.accepted) << '"' << c.answer << '"';
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << '"' << c.answer << '"';
        }
    }
}

TEST(ConsoleFont, BlanksAndArrows) {
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(Console::font8x8[0][y], 0);
        EXPECT_EQ(Console::font8x8[32][y], 0);
    }
    // Bit 7 is the leftmost pixel, so x = 0 shifts by 7.
    auto pixel = [](int ch, int x, int y) { return (Console::font8x8[ch][y] >> (7 - x)) & 1; };
    // The arrows fill a 7 by 7 area of the 8 by 8 cell, so mirroring maps column x to 6 - x, not 7
    // - x. These four glyphs are the ones shown in the shift command's direction question.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(pixel(16, x, y), pixel(17, 6 - x, y)) << "16 mirrors 17 at " << x << "," << y;
            EXPECT_EQ(pixel(24, x, y), pixel(25, x, 6 - y)) << "24 flips 25 at " << x << "," << y;
        }
    // 16 is a triangle pointing right: its left column is full, its tip only in the middle row.
    for (int y = 0; y < 7; ++y) {
        EXPECT_EQ(pixel(16, 0, y), 1) << y;
        EXPECT_EQ(pixel(16, 6, y), y == 3 ? 1 : 0) << y;
    }
    // 24 points up: the head's top row is narrower than the row under it, the shaft below.
    EXPECT_LT(__builtin_popcount(Console::font8x8[24][0]), __builtin_popcount(Console::font8x8[24][1]));
    // The tip is exactly as wide as the shaft.
    EXPECT_EQ(Console::font8x8[24][0], Console::font8x8[24][5]);
}

TEST_F(ConsoleTest, PrintFillsTheCellsAndTheShadow) {
    // Color 7 tells untouched pixels from those the print sets to 0 or 15.
    Screen::fillRect(pc, 0, 0, 319, 199, 7);
    typist.polls = 0;
    // Row 2, column 3 starts at pixel x = (3 - 1) * 8 = 16, y = (2 - 1) * 8 = 8.
    Console::setCursor(pc, 2, 3);
    Console::print(pc, "A ");
    EXPECT_EQ(typist.polls, 2);  // one checkpoint for setCursor, one for the print
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int glyphBit = (Console::font8x8['A'][y] >> (7 - x)) & 1;
            EXPECT_EQ(Screen::readPixel(pc, 16 + x, 8 + y), glyphBit ? 15 : 0) << x << "," << y;
            EXPECT_EQ(Screen::readPixel(pc, 24 + x, 8 + y), 0) << "the blank erases";
        }
    // One pixel beyond each side of the two cells: printing must not touch its neighbors.
    EXPECT_EQ(Screen::readPixel(pc, 15, 8), 7);
    EXPECT_EQ(Screen::readPixel(pc, 32, 8), 7);
    EXPECT_EQ(Screen::readPixel(pc, 16, 7), 7);
    EXPECT_EQ(Screen::readPixel(pc, 16, 16), 7);
    // The shadow counts from 0 while rows and columns count from 1, so row 2, column 3 is [1][2].
    EXPECT_EQ(pc.textCells[1][2], 'A');
    EXPECT_EQ(pc.textCells[1][3], ' ');
    EXPECT_EQ(pc.cursorCol, 5);

    // The text screen has 25 rows and 40 columns; a position just past either limit raises a
    // failure.
    EXPECT_THROW(Console::setCursor(pc, 26, 1), RuntimeFailure);
    EXPECT_THROW(Console::setCursor(pc, 1, 41), RuntimeFailure);
}

TEST_F(ConsoleTest, RowTwentyFiveFillsWithoutScrollingAndScrollsOnTheNextCharacter) {
    Console::setCursor(pc, 24, 1);
    Console::print(pc, "above");
    Console::setCursor(pc, 25, 1);
    // Filling column 40 leaves the wrap pending. Scrolling at once would push the full row up
    // before anything needed the space.
    Console::print(pc, std::string(40, 'x'));
    EXPECT_EQ(row(24), "above");
    EXPECT_EQ(row(25), std::string(40, 'x'));
    // The y carries out the pending wrap and scrolls once; the z then follows it in column 2.
    Console::print(pc, "yz");
    EXPECT_EQ(row(23), "above");
    EXPECT_EQ(row(24), std::string(40, 'x'));
    EXPECT_EQ(row(25), "yz");
    EXPECT_EQ(pc.cursorRow, 25);
    EXPECT_EQ(pc.cursorCol, 3);
}

TEST_F(ConsoleTest, LineEndOnRowTwentyFiveScrollsPixelsAndShadow) {
    Console::print(pc, "top");
    // A scroll moves everything up by one text row of 8 pixels, so y = 10 ends at 2 and y = 199 at
    // 191.
    Screen::putPixel(pc, 100, 10, 9);   // text row 2
    Screen::putPixel(pc, 100, 199, 9);  // bottom pixel row
    Console::setCursor(pc, 25, 1);
    Console::print(pc, "bottom");
    Console::lineEnd(pc);
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(row(24), "bottom");
    EXPECT_EQ(row(25), "");
    EXPECT_EQ(Screen::readPixel(pc, 100, 2), 9);
    EXPECT_EQ(Screen::readPixel(pc, 100, 10), 0);
    EXPECT_EQ(Screen::readPixel(pc, 100, 191), 9);
    for (int y = 192; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(Screen::readPixel(pc, x, y), 0) << x << "," << y;
    EXPECT_EQ(pc.cursorRow, 25);
    EXPECT_EQ(pc.cursorCol, 1);

    // Above the last row a line end only moves the cursor down, with no scroll.
    Console::setCursor(pc, 3, 5);
    Console::lineEnd(pc);
    EXPECT_EQ(pc.cursorRow, 4);
    EXPECT_EQ(pc.cursorCol, 1);
}

TEST_F(ConsoleTest, ZonesAndNumbers) {
    // A number takes a leading blank in place of a minus sign and a trailing blank in either case.
    EXPECT_EQ(Console::numberText(5), " 5 ");
    EXPECT_EQ(Console::numberText(0), " 0 ");
    EXPECT_EQ(Console::numberText(-32768), "-32768 ");
    Console::print(pc, "ab");
    Console::nextZone(pc);
    // Zones are 14 columns wide and start at columns 1, 15 and 29. No full zone is left after 29,
    // so the third step goes to the next row.
    EXPECT_EQ(pc.cursorCol, 15);
    Console::printNumber(pc, -3);
    Console::nextZone(pc);
    EXPECT_EQ(pc.cursorCol, 29);
    Console::print(pc, "z");
    Console::nextZone(pc);
    EXPECT_EQ(row(1), "ab" + std::string(12, ' ') + "-3 " + std::string(11, ' ') + "z");
    EXPECT_EQ(pc.cursorRow, 2);
    EXPECT_EQ(pc.cursorCol, 1);
}

TEST_F(ConsoleTest, StartUpPromptRefusesOnSuccessiveRows) {
    // A number out of range gets an extra "Overflow" row before the redo message, so the second
    // refusal takes three rows where the first takes two.
    type("abc\r99999\r  12\r");
    EXPECT_EQ(Console::askNumber(pc, "Size:", Console::PromptForm::startUp), 12);
    EXPECT_EQ(row(1), "Size:abc");
    EXPECT_EQ(row(2), "Redo from start");
    EXPECT_EQ(row(3), "Size:99999");
    EXPECT_EQ(row(4), "Overflow");
    EXPECT_EQ(row(5), "Redo from start");
    EXPECT_EQ(row(6), "Size:  12");
    EXPECT_EQ(pc.cursorRow, 7);
    EXPECT_EQ(pc.cursorCol, 1);
}

TEST_F(ConsoleTest, RowTwentyFivePromptRefusesByScrolling) {
    Console::setCursor(pc, 25, 1);
    type("abc\r7\r");
    EXPECT_EQ(Console::askNumber(pc, "Mode:", Console::PromptForm::statusRow), 7);
    // A refusal ends the line twice, after the answer and after the message, so the refused answer
    // moves up two rows. Enter on the accepted answer does not scroll, which keeps it on row 25.
    EXPECT_EQ(row(23), "Mode:abc");
    EXPECT_EQ(row(24), "Redo from start");
    EXPECT_EQ(row(25), "Mode:7");
    EXPECT_EQ(pc.cursorRow, 25);
    EXPECT_EQ(pc.cursorCol, 7);

    Screen::clear(pc);
    Console::setCursor(pc, 25, 1);
    type("&H10000\r-1\r");
    EXPECT_EQ(Console::askNumber(pc, "Mode:", Console::PromptForm::statusRow), -1);
    // The additional "Overflow" line pushes the refused answer one row higher than in the case
    // above.
    EXPECT_EQ(row(22), "Mode:&H10000");
    EXPECT_EQ(row(23), "Overflow");
    EXPECT_EQ(row(24), "Redo from start");
    EXPECT_EQ(row(25), "Mode:-1");

    Screen::clear(pc);
    Console::setCursor(pc, 25, 1);
    type("a,b\rok\r");
    EXPECT_EQ(Console::askText(pc, "Save where:", Console::PromptForm::statusRow), "ok");
    EXPECT_EQ(row(23), "Save where:a,b");
    EXPECT_EQ(row(24), "Redo from start");
    EXPECT_EQ(row(25), "Save where:ok");
}

TEST_F(ConsoleTest, BackspaceAndEscEditTheEcho) {
    Console::print(pc, "Q:");
    // Given as raw keys because the arrow and F1 have no character. The answer goes 12, 1, 13,
    // then empty at Esc, 4, and empty again; the second Backspace has nothing to erase and must
    // not eat into the prompt. The next three keys are ignored.
    typist.keys = {'1', '2', keyBackspace, '3', keyEscape, '4', keyBackspace, keyBackspace,
                      keyLeftArrow, keyF1, keyCtrlA, '5', '6', keyEnter};
    EXPECT_EQ(Console::readLine(pc, Console::PromptForm::statusRow), "56");
    EXPECT_EQ(row(1), "Q:56");
    // The answer ends in column 4, so the cell and pixels to its right must hold nothing.
    EXPECT_EQ(pc.textCells[0][4], 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 32; x < 48; ++x) EXPECT_EQ(Screen::readPixel(pc, x, y), 0) << "erased echo at " << x << "," << y;
    EXPECT_EQ(pc.cursorRow, 1);
    EXPECT_EQ(pc.cursorCol, 5);
}

// A long answer (a file name with its folders) goes on past the row's end: on row 25 the
// screen scrolls up under it, and Backspace steps back across the wrap; after Enter a row-25
// answer leaves the cursor on its row.
TEST_F(ConsoleTest, LongAnswersWrapInEveryForm) {
    Console::setCursor(pc, 24, 1);
    Console::print(pc, "above");
    Console::setCursor(pc, 25, 1);
    Console::print(pc, "Q:");
    // The prompt leaves 38 columns, so 45 characters put 7 on the next row; two Backspaces leave 5
    // and the y follows them.
    type(std::string(45, 'x') + "\b\by\r");
    EXPECT_EQ(Console::readLine(pc, Console::PromptForm::statusRow), std::string(43, 'x') + "y");
    EXPECT_EQ(row(23), "above");
    EXPECT_EQ(row(24), "Q:" + std::string(38, 'x'));
    EXPECT_EQ(row(25), std::string(5, 'x') + "y");
    EXPECT_EQ(pc.cursorRow, 25);

    Screen::clear(pc);
    Console::print(pc, "Q:");
    type(std::string(40, 'x') + "\r");
    EXPECT_EQ(Console::readLine(pc, Console::PromptForm::startUp), std::string(40, 'x'));
    EXPECT_EQ(row(1), "Q:" + std::string(38, 'x'));
    EXPECT_EQ(row(2), "xx");
    // In this form Enter ends the line, so the cursor goes below the wrapped row.
    EXPECT_EQ(pc.cursorRow, 3);
    EXPECT_EQ(pc.cursorCol, 1);

    // Backspace across the wrap steps back to column 40 of the row above.
    Screen::clear(pc);
    Console::print(pc, "Q:");
    // Of 39 characters one wraps to row 2. The first Backspace removes it, the second removes the
    // one in column 40, and the z takes that place.
    type(std::string(39, 'x') + "\b\bz\r");
    EXPECT_EQ(Console::readLine(pc, Console::PromptForm::startUp), std::string(37, 'x') + "z");
    EXPECT_EQ(row(1), "Q:" + std::string(37, 'x') + "z");
    EXPECT_EQ(row(2), "");
    // Row 1 is full again with its wrap pending, yet Enter moves down by one row, not two.
    EXPECT_EQ(pc.cursorRow, 2);
}

TEST_F(ConsoleTest, AnswersHoldAtMost255Characters) {
    // The 45 characters over the limit are dropped, and Enter is still accepted after them.
    type(std::string(300, 'a') + "\r");
    EXPECT_EQ(Console::readLine(pc, Console::PromptForm::startUp).size(), 255u);
}

TEST_F(ConsoleTest, YesNoAndDirectionPrompt) {
    struct Case {
        const char* typed;
        bool yes;
    };
    // Only a single y of either case counts as yes, once surrounding blanks are dropped; a whole
    // word or an empty answer is a no.
    for (const Case& c : {Case{"y\r", true}, Case{" Y \r", true}, Case{"yes\r", false}, Case{"\r", false},
                          Case{"n\r", false}}) {
        Screen::clear(pc);
        Console::setCursor(pc, 25, 1);
        type(c.typed);
        EXPECT_EQ(Console::askYesNo(pc, "Quit? Y/N:", Console::PromptForm::statusRow), c.yes) << c.typed;
        EXPECT_EQ(pc.cursorRow, 25);
    }

    Screen::clear(pc);
    Console::setCursor(pc, 25, 1);
    type("3\r");
    // The direction form prints its own "? " even with an empty question, because the shift
    // command has already put its direction line on the row.
    EXPECT_EQ(Console::askNumber(pc, "", Console::PromptForm::direction), 3);
    EXPECT_EQ(row(25), "? 3");
    EXPECT_EQ(pc.cursorRow, 25);
    EXPECT_EQ(pc.cursorCol, 4);
}

}  // namespace
