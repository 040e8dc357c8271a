// The headless runner's own parts: the script parser, the key tables, code page 437, the
// screen files and the order in which steps are taken, driven by small stand-ins for the
// editor that call the machine as the editor does.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "pc/CodePage437.h"
#include "headless/Keys.h"
#include "headless/Runner.h"
#include "headless/ScreenFiles.h"
#include "headless/Script.h"
#include "pc/Failure.h"
#include "pc/Keyboard.h"
#include "pc/Mouse.h"
#include "pc/Screen.h"

namespace {

// A failed parse is only recorded as a test failure and the steps are returned anyway, so a caller
// that indexes the result should assert its size first.
std::vector<Step> parsed(const std::string& script) {
    std::vector<Step> steps;
    ScriptError error;
    EXPECT_TRUE(Script::parse(script, steps, error)) << error.reason;
    return steps;
}

TEST(HeadlessScript, RefusesBadLinesWithTheirNumber) {
    const struct {
        const char* script;
        int line;
        const char* reason;
    } cases[] = {
        {"jump 3", 1, "unknown step \"jump\""},
        {"# comment\n\n  \nTYPE x", 4, "unknown step \"TYPE\""},
        {"enter\npress Q1", 2, "unknown key \"Q1\""},
        {"press a", 1, "unknown key \"a\""},         // names are upper case
        {"press 128", 1, "unknown key \"128\""},     // a make code is below 128
        {"press F13", 1, "unknown key \"F13\""},
        {"press", 1, "missing argument"},
        {"release A B", 1, "unexpected \"B\""},
        {"hold A", 1, "missing argument"},
        {"hold A x", 1, "bad number \"x\""},
        {"frames -1", 1, "bad number \"-1\""},
        {"frames 1.5", 1, "bad number \"1.5\""},
        {"mouse 10", 1, "missing argument"},
        {"mouse 10 40000", 1, "bad number \"40000\""},
        {"buttons middle", 1, "unknown buttons \"middle\""},
        {"memory -5", 1, "bad number \"-5\""},
        {"memory 99999999999999999999", 1, "bad number"},
        {"undo-limit -1", 1, "bad number \"-1\" (0..1048576)"},
        {"undo-limit 1048577", 1, "bad number"},
        {"undo-limit", 1, "missing argument"},
        {"fail disk 1 53", 1, "unknown failure kind \"disk\""},
        {"fail open 1 0", 1, "bad number \"0\" (1..255)"},
        {"fail open 1", 1, "missing argument"},
        {"screenshot shot.bmp", 1, "must end in .png or .ppm"},
        {"text", 1, "missing argument"},
        {"type", 1, "missing text"},
        {"type \xE2\x82\xAC", 1, "is not a character of code page 437"},  // the euro sign
        {"line a\xC3", 1, "is not a character of code page 437"},          // cut UTF-8
        {"enter now", 1, "unexpected \"now\""},
        {"tick 2", 1, "unexpected \"2\""},
    };
    for (const auto& c : cases) {
        std::vector<Step> steps;
        ScriptError error;
        EXPECT_FALSE(Script::parse(c.script, steps, error)) << c.script;
        EXPECT_EQ(error.line, c.line) << c.script;
        // The expected reason is looked for inside the message, so a table entry may give just the
        // part that matters, such as "bad number" without the range that follows it.
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.script << " gave " << error.reason;
    }
}

// A typed key holds the key's scan code in its high byte and the character in its low byte: 0x1E61
// is make code 30 with 'a'. The blank before the CR is part of the text too, so the first step has
// eight keys.
TEST(HeadlessScript, TextIsVerbatimAfterTheFirstBlank) {
    const auto steps = parsed("type  a, \"b\" \r\nline\nline x\nenter\n\t# indented comment\n");
    // Five lines give four steps, because an indented comment adds none.
    ASSERT_EQ(steps.size(), 4u);
    // Two blanks: the second belongs to the text; the CR of a CR LF line end does not.
    const std::vector<TypedKey> typed = {0x3920, 0x1E61, 0x332C, 0x3920, 0x2822, 0x3062, 0x2822, 0x3920};
    EXPECT_EQ(steps[0].keys, typed);
    EXPECT_EQ(steps[1].keys, std::vector<TypedKey>{0x1C0D});  // a bare Enter
    EXPECT_EQ(steps[2].keys, (std::vector<TypedKey>{0x2D78, 0x1C0D}));
    EXPECT_EQ(steps[3].keys, std::vector<TypedKey>{0x1C0D});
    EXPECT_EQ(steps[3].line, 4);
}

// Each UTF-8 sequence becomes one key, whatever its length in bytes. The first three characters
// have no key of their own and carry scan code 0, while ~ and tab carry 0x29 and 0x0F.
TEST(HeadlessScript, TypedTextBecomesCodePage437) {
    const auto steps = parsed("type \xC3\xA9\xE2\x86\x92\xE2\x96\x88~\t");  // é → █ ~ tab
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].keys, (std::vector<TypedKey>{0x0082, 0x001A, 0x00DB, 0x297E, 0x0F09}));
}

// One script line expands into three steps, and all of them keep the number of the line they came
// from. That is 2 here, since the empty first line counts. The key's typed value 0x4BE0 is make
// code 75 over the byte 0xE0.
TEST(HeadlessScript, HoldIsPressFramesRelease) {
    const auto steps = parsed("\nhold LEFT 30");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, StepKind::press);
    EXPECT_EQ(steps[0].makeCode, 75);
    EXPECT_EQ(steps[0].keys, std::vector<TypedKey>{0x4BE0});
    EXPECT_EQ(steps[1].kind, StepKind::frames);
    EXPECT_EQ(steps[1].count, 30);
    EXPECT_EQ(steps[2].kind, StepKind::release);
    EXPECT_EQ(steps[2].makeCode, 75);
    for (const Step& step : steps) EXPECT_EQ(step.line, 2);
}

// The parser passes on mouse positions outside the screen unchanged. "both" is the left button's
// bit 1 plus bit 2, giving 3. A fail step reuses count for its first number and keeps the error
// code apart in failCode.
TEST(HeadlessScript, ArgumentsOfTheOtherSteps) {
    const auto steps = parsed(
        "mouse -5 700\nbuttons both\nmemory 80063\nfail work-write 3 61\nscreenshot a.png\n"
        "screenshot b.ppm\ntext t.txt\nwait-input\nwait-clear\ntick");
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_EQ(steps[0].x, -5);
    EXPECT_EQ(steps[0].y, 700);
    EXPECT_EQ(steps[1].buttons, 3);
    EXPECT_EQ(steps[2].bytes, 80063u);
    EXPECT_EQ(steps[3].failKind, FailKind::workWrite);
    EXPECT_EQ(steps[3].count, 3);
    EXPECT_EQ(steps[3].failCode, 61);
    // The file name's ending alone picks the format, as both lines use the same step word.
    EXPECT_TRUE(steps[4].png);
    EXPECT_FALSE(steps[5].png);
    EXPECT_EQ(steps[6].kind, StepKind::text);
    EXPECT_EQ(steps[6].file, "t.txt");
    EXPECT_EQ(steps[7].kind, StepKind::waitInput);
    EXPECT_EQ(steps[8].kind, StepKind::waitClear);
    EXPECT_EQ(steps[9].kind, StepKind::tick);
}

// HOME and KP7 share make code 71 and differ only in what they type, 0x47E0 against 0x4737. A
// single digit names the digit key, so "1" is make code 2, while "05" and "30" are read as make
// codes and type nothing, even though 30 is also the A key.
TEST(HeadlessKeys, NamesGiveMakeCodeAndTypedKey) {
    const struct {
        const char* name;
        int make;
        TypedKey typed;
    } cases[] = {
        {"A", 30, 0x1E61},   {"Q", 16, 0x1071},     {"Z", 44, 0x2C7A},     {"M", 50, 0x326D},
        {"1", 2, 0x0231},    {"9", 10, 0x0A39},     {"0", 11, 0x0B30},     {"ENTER", 28, 0x1C0D},
        {"TAB", 15, 0x0F09}, {"BACKSPACE", 14, 0x0E08}, {"SPACE", 57, 0x3920}, {"ESC", 1, 0},
        {"UP", 72, 0x48E0},  {"DOWN", 80, 0x50E0},  {"HOME", 71, 0x47E0},  {"END", 79, 0x4FE0},
        {"PGUP", 73, 0x49E0}, {"PGDN", 81, 0x51E0}, {"INSERT", 82, 0x52E0}, {"DELETE", 83, 0x53E0},
        {"RIGHT", 77, 0x4DE0}, {"F1", 59, 0},       {"F10", 68, 0},        {"F11", 87, 0},
        {"F12", 88, 0},      {"LSHIFT", 42, 0},     {"RSHIFT", 54, 0},     {"CTRL", 29, 0},
        {"ALT", 56, 0},      {"KP7", 71, 0x4737},   {"KP5", 76, 0x4C35},   {"KP0", 82, 0x5230},
        {"KP3", 81, 0x5133}, {"30", 30, 0},         {"127", 127, 0},       {"05", 5, 0},
    };
    for (const auto& c : cases) {
        KeyInfo key;
        ASSERT_TRUE(Keys::lookUp(c.name, key)) << c.name;
        EXPECT_EQ(key.makeCode, c.make) << c.name;
        EXPECT_EQ(key.typed, c.typed) << c.name;
    }
}

// Shift changes only the low byte: 'Q' and 'q' both carry scan code 0x10. Character 27 does get a
// typed key here, 0x011B, although looking up the key name ESC gives a typed value of 0.
TEST(HeadlessKeys, TypedCharactersCarryTheirKeysScanCode) {
    EXPECT_EQ(Keys::typedCharacter('Q'), 0x1051);
    EXPECT_EQ(Keys::typedCharacter('&'), 0x0826);  // shifted 7
    EXPECT_EQ(Keys::typedCharacter(')'), 0x0B29);  // shifted 0
    EXPECT_EQ(Keys::typedCharacter('"'), 0x2822);
    EXPECT_EQ(Keys::typedCharacter('?'), 0x353F);
    EXPECT_EQ(Keys::typedCharacter(27), 0x011B);
    EXPECT_EQ(Keys::typedCharacter(0x82), 0x0082);  // é has no key
}

// Byte 0 is shown as a blank and would read back as 32, which is why the round trip below starts
// at 1. Byte 0xFF becomes a no-break space, so it stays distinct from byte 32.
TEST(HeadlessCodePage437, DumpAndTypedCharacters) {
    EXPECT_EQ(CodePage437::toUtf8(0), " ");
    EXPECT_EQ(CodePage437::toUtf8(' '), " ");
    EXPECT_EQ(CodePage437::toUtf8('%'), "%");
    EXPECT_EQ(CodePage437::toUtf8(16), "\xE2\x96\xBA");   // ►
    EXPECT_EQ(CodePage437::toUtf8(17), "\xE2\x97\x84");   // ◄
    EXPECT_EQ(CodePage437::toUtf8(24), "\xE2\x86\x91");   // ↑
    EXPECT_EQ(CodePage437::toUtf8(25), "\xE2\x86\x93");   // ↓
    EXPECT_EQ(CodePage437::toUtf8(127), "\xE2\x8C\x82");  // ⌂
    EXPECT_EQ(CodePage437::toUtf8(0xC9), "\xE2\x95\x94");  // ╔
    EXPECT_EQ(CodePage437::toUtf8(0xFF), "\xC2\xA0");
    // Every glyph of the code page reads back as its byte.
    for (int b = 1; b < 256; ++b) {
        std::vector<uint8_t> bytes;
        std::string bad;
        ASSERT_TRUE(CodePage437::fromUtf8(CodePage437::toUtf8(static_cast<uint8_t>(b)), bytes, bad)) << b;
        EXPECT_EQ(bytes, std::vector<uint8_t>{static_cast<uint8_t>(b == 32 ? 32 : b)}) << b;
    }
    std::vector<uint8_t> bytes;
    std::string bad;
    // Both sequences must be refused although a lax decoder would accept them: C0 AF would yield
    // 0x2F, and ED A0 80 would yield U+D800. The valid "ab" in front does not rescue the first.
    EXPECT_FALSE(CodePage437::fromUtf8("ab\xC0\xAF", bytes, bad));  // overlong '/'
    EXPECT_FALSE(CodePage437::fromUtf8("\xED\xA0\x80", bytes, bad));  // a surrogate
}

std::string tempPath(const std::string& name) { return testing::TempDir() + "headless_" + name; }

// Binary mode keeps line ends and pixel bytes as they are on disk. A file that cannot be opened
// gives an empty string, which the wait-clear test uses to show that its dump has not been written
// yet.
std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The dump has 25 rows of 40 cells, each closed by a newline, so a row of one-byte glyphs takes 41
// bytes. The arrow in the last cell takes three bytes, which makes the last row 43 bytes long and
// adds 2 to the total.
TEST(HeadlessScreenFiles, TextRowsAndScreenColours) {
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Host{});
    pc->textCells[0][0] = 'O';
    pc->textCells[0][1] = 'k';
    pc->textCells[24][39] = 25;
    const std::string dump = ScreenFiles::textDump(*pc);
    const std::string blankRow(40, ' ');
    EXPECT_EQ(dump.substr(0, 41), "Ok" + std::string(38, ' ') + "\n");
    EXPECT_EQ(dump.substr(41, 41), blankRow + "\n");
    EXPECT_EQ(dump.substr(dump.size() - 43), std::string(39, ' ') + "\xE2\x86\x93\n");
    EXPECT_EQ(dump.size(), 25u * 41 + 2);

    // Palette levels run from 0 to 63 and are widened to a full byte: 63 gives 252 + 3 = 255, 32
    // gives 128 + 2 = 130 (0x82), and 1 gives 4 + 0 = 4. Pixel 1 occupies bytes 3 to 5 of the RGB
    // data.
    pc->palette[5][0] = 63;
    pc->palette[5][1] = 32;
    pc->palette[5][2] = 1;
    pc->screen[1] = 5;
    const std::string rgb = ScreenFiles::rgbPixels(*pc);
    ASSERT_EQ(rgb.size(), 320u * 200 * 3);
    EXPECT_EQ(rgb.substr(3, 3), "\xFF\x82\x04");  // 4v + v div 16

    const std::string ppm = tempPath("screen.ppm");
    ASSERT_TRUE(ScreenFiles::writePpm(*pc, ppm));
    EXPECT_EQ(fileContent(ppm), "P6\n320 200\n255\n" + rgb);

    const std::string png = tempPath("screen.png");
    ASSERT_TRUE(ScreenFiles::writePng(*pc, png));
    // libpng's simplified reader needs the version set before the read begins. The output format
    // is set after that and before the buffer is sized, because PNG_IMAGE_SIZE depends on it.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 200u);
    std::string decoded(PNG_IMAGE_SIZE(image), '\0');
    // A row stride of 0 asks for tightly packed rows, so the decoded bytes can be compared
    // directly with the RGB string.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    EXPECT_EQ(decoded, rgb);

    // The folders do not exist, and the writer reports this by returning false.
    EXPECT_FALSE(ScreenFiles::writeText(*pc, tempPath("no/such/folder/t.txt")));
}

// A stand-in for the editor: runs `program` on a machine under the script, as runEditor
// would, catching ProgramEnd; returns the runner's exit status.
struct FakeRun {
    // The run is declared before the machine and so outlives it, which matters because the
    // machine's host is made from the run. Both remain after the call for a test to inspect.
    ScriptRun run;
    std::unique_ptr<Machine> pc = std::make_unique<Machine>();

    int operator()(const std::string& script, const std::function<void(Machine&)>& program) {
        run.steps = parsed(script);
        resetMachine(*pc, Runner::host(run));
        int status = 0;
        try {
            program(*pc);
        } catch (const ProgramEnd& end) {
            // Programs that loop for ever leave through this exception once the script runs out. A
            // program that simply returns keeps status 0.
            status = end.status;
        }
        // The runner has the last word on the status: it returns 2 when a step failed or could
        // never be taken, and it also takes the text and screenshot steps still left.
        return Runner::finish(run, *pc, status);
    }
};

// Reads typed keys up to Enter, as a line input does.
std::string readLine(Machine& pc) {
    std::string line;
    for (;;) {
        // Only the low byte counts, so Enter (0x1C0D) ends the line as 13. If the script has no
        // more keys to give, the wait ends the run by an exception and the partial line is lost.
        const TypedKey key = Keyboard::waitKey(pc);
        if ((key & 0xFF) == 13) return line;
        line += static_cast<char>(key & 0xFF);
    }
}

struct Sample {
    int x = 0, y = 0, buttons = 0, port = 0;
    bool operator==(const Sample&) const = default;
};

// Function 3 of the mouse driver returns the position in CX and DX and the buttons as bits in BX.
// Script steps due at this frame are taken before the sample is filled, so their effect already
// shows in it.
Sample frame(Machine& pc) {
    MouseRegs regs;
    regs.ax = 3;
    Mouse::call(pc, regs);
    return {regs.cx, regs.dx, regs.bx, Keyboard::readPort(pc)};
}

// The script supplies 27 keys for the first line, counting Enter, and they arrive in order as the
// program reads them. The third call to readLine finds no steps left, which ends the run with
// status 0.
TEST(HeadlessRunner, ALineLongerThanTheBufferFeedsWholeThenTheRunEnds) {
    FakeRun fake;
    std::vector<std::string> lines;
    const int status = fake("line abcdefghijklmnopqrstuvwxyz\nline 2\n", [&](Machine& pc) {
        for (;;) lines.push_back(readLine(pc));
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fake.run.ended);
    EXPECT_EQ(lines, (std::vector<std::string>{"abcdefghijklmnopqrstuvwxyz", "2"}));
}

// The release code 158 is the make code 30 plus 128. The port keeps its last value between frames,
// so 30 appears twice. "buttons none" follows the release and is taken in the same frame, and the
// sixth frame finds the script finished, leaving five samples.
TEST(HeadlessRunner, StepsAfterFramesActOnTheFrameThatBegins) {
    FakeRun fake;
    std::vector<Sample> samples;
    const int status = fake("frames 2\nmouse 100 50\nbuttons left\nhold A 2\nbuttons none\n",
                            [&](Machine& pc) {
                                for (;;) samples.push_back(frame(pc));
                            });
    EXPECT_EQ(status, 0);
    const std::vector<Sample> expected = {
        {320, 100, 0, 0},  // the first frame: frames 2 is taken as it begins
        {320, 100, 0, 0},
        {100, 50, 1, 30},  // two frames later: the mouse, the buttons and the press
        {100, 50, 1, 30},
        {100, 50, 0, 158},  // two frames after the press, the release
    };
    EXPECT_EQ(samples, expected);
    // The press typed its character once; this stand-in never took it.
    EXPECT_EQ(fake.pc->keyBuffer.count, 1);
}

TEST(HeadlessRunner, TypingWaitsForTheEditorToWaitForInput) {
    FakeRun fake;
    int framesBeforeTheLine = 0;
    std::string typed;
    // A value no step sets, so it would show that the program never got past reading the line.
    int mouseAfterTheLine = -1;
    const int status = fake("line ab\nmouse 8 8\n", [&](Machine& pc) {
        for (; framesBeforeTheLine < 3; ++framesBeforeTheLine) frame(pc);
        EXPECT_EQ(pc.keyBuffer.count, 0);
        typed = readLine(pc);
        // Once the line's keys are all in, the mouse step is taken at the next checkpoint.
        mouseAfterTheLine = pc.mouse.x;
        for (;;) frame(pc);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(framesBeforeTheLine, 3);
    EXPECT_EQ(typed, "ab");
    EXPECT_EQ(mouseAfterTheLine, 8);
}

// No frame can begin while the program waits for a key, so a hold of 1000 frames would never run
// out. The wait cancels it after a single frame, and the second readLine then ends the run.
TEST(HeadlessRunner, AFramesHoldEndsWhenTheEditorWaitsForInput) {
    FakeRun fake;
    std::string typed;
    const int status = fake("frames 1000\nline x\n", [&](Machine& pc) {
        frame(pc);
        typed = readLine(pc);
        readLine(pc);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(typed, "x");
}

TEST(HeadlessRunner, WaitClearTakesStepsJustBeforeTheClear) {
    FakeRun fake;
    const std::string dump = tempPath("before-clear.txt");
    // A dump left by an earlier run would make the check for an empty file fail.
    std::remove(dump.c_str());
    const int status = fake("wait-clear\ntext " + dump + "\n", [&](Machine& pc) {
        // Clearing the screen would erase this letter, so finding it in the dump proves the text
        // step came first. Row 23 starts at byte 23 * 41 = 943.
        pc.textCells[23][0] = 'M';
        frame(pc);
        EXPECT_EQ(fileContent(dump), "");  // not yet
        Screen::clear(pc);
        for (;;) frame(pc);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileContent(dump).substr(23 * 41, 2), "M ");
}

// The first Enter satisfies one readLine. The next one waits for a key that wait-clear holds back,
// while the program cannot reach a clear until it gets one, so the runner gives up with status 2
// instead of hanging.
TEST(HeadlessRunner, WaitClearWhileTheEditorWaitsForInputIsADeadlock) {
    FakeRun fake;
    const int status = fake("enter\n\nwait-clear\nenter\n", [&](Machine& pc) {
        for (;;) readLine(pc);
    });
    EXPECT_EQ(status, 2);
    EXPECT_EQ(fake.run.message, "line 3: wait-clear still holds, but the editor waits for typed input");
}

TEST(HeadlessRunner, WaitInputHoldsUntilTheNextWaitForInput) {
    FakeRun fake;
    std::vector<Sample> samples;
    const int status = fake("wait-input\nmouse 2 4\nline\n", [&](Machine& pc) {
        samples.push_back(frame(pc));
        samples.push_back(frame(pc));
        readLine(pc);  // the mouse step and the Enter are taken here
        // This frame ends the run by an exception before push_back is reached, so no third sample
        // is stored.
        samples.push_back(frame(pc));
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(samples.size(), 2u);  // the run ended at the third frame begin
    EXPECT_EQ(samples[1], (Sample{320, 100, 0, 0}));
    EXPECT_EQ(fake.pc->mouse.x, 2);
}

// The program ends by its own throw, so its status 1 is kept and ended stays false. Of the four
// steps left, only the text and screenshot steps are taken, and they show the screen as the
// program left it.
TEST(HeadlessRunner, AProgramThatEndsItselfGetsTheTextStepsLeft) {
    FakeRun fake;
    const std::string dump = tempPath("final.txt");
    const std::string shot = tempPath("final.ppm");
    std::remove(dump.c_str());
    const int status = fake("line y\nline never\nmouse 1 1\ntext " + dump + "\nscreenshot " + shot + "\n",
                            [&](Machine& pc) {
                                readLine(pc);
                                pc.textCells[0][0] = 'E';
                                throw ProgramEnd{1};
                            });
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(fake.run.ended);
    EXPECT_EQ(fileContent(dump).substr(0, 2), "E ");
    // The PPM header is 15 bytes: 3 for the format, 8 for the size and 4 for the maximum value.
    EXPECT_EQ(fileContent(shot).size(), 15u + 320 * 200 * 3);
    EXPECT_EQ(fake.pc->mouse.x, 320);  // other steps left are not taken
}

// A single checkpoint takes all five steps in order. The first four leave their mark on the
// machine before the screenshot fails on its missing folder and ends the run with status 2.
TEST(HeadlessRunner, StepsTakenAtCheckpointsSetTheMachine) {
    FakeRun fake;
    const int status = fake("memory 80063\nfail work-read 2 57\ntick\nrelease 30\nscreenshot " +
                                tempPath("no/such/folder/s.ppm") + "\n",
                            [&](Machine& pc) {
                                pc.timer.enabled = true;
                                checkpoint(pc);
                            });
    EXPECT_EQ(status, 2);
    // Searching backwards from position 0 matches only at the start, so this checks the message's
    // beginning and leaves the rest open.
    EXPECT_EQ(fake.run.message.rfind("line 5: cannot write", 0), 0u);
    EXPECT_EQ(freeMemoryBytes(*fake.pc), 80063u);
    // The count is still 2 because the program reads no work file that would use it up.
    const InjectedFailure& injected = fake.pc->injected[static_cast<int>(FailKind::workRead)];
    EXPECT_EQ(injected.remaining, 2);
    EXPECT_EQ(injected.code, 57);
    EXPECT_TRUE(fake.pc->timer.pending);
    EXPECT_EQ(fake.pc->keyboardPort, 158);
}

}  // namespace
