/*
 * Compiles the text of a script into a flat list of steps, line by line, and stops at the first
 * line it cannot accept. parse cuts out each line, its step name and the text behind it; parseLine
 * chooses the step by name and checks the arguments with the helpers of LineParse, which also
 * record the error and its line. Characters and key names are resolved here, through CodePage437
 * and Keys, so the finished steps carry ready-made keys and make codes.
 */
#include "headless/Script.h"

#include <charconv>

#include "pc/CodePage437.h"
#include "headless/Keys.h"

namespace {

// The undo limit in MiB: up to 1 TiB.
constexpr int64_t maxUndoMib = 1 << 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The words are views into the given text and are valid only while it lives; a step that keeps one
// must copy it.
std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The length is compared first because the subtraction would wrap around for a text shorter than
// the ending.
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// One line being parsed: its words after the step name and the verbatim text.
struct LineParse {
    int line = 0;
    std::vector<std::string_view> args;
    ScriptError* error = nullptr;

    // The result is false every time, so a caller can record the error and give up in one return
    // statement.
    bool fail(std::string reason) {
        *error = {line, std::move(reason)};
        return false;
    }
    // The count must match exactly. With too many words, the message quotes the first surplus one.
    bool expect(size_t count) {
        if (args.size() < count) return fail("missing argument");
        if (args.size() > count) return fail("unexpected \"" + std::string(args[count]) + "\"");
        return true;
    }
    // The whole word must be a number, so "12x" is refused, and so is "+5", as from_chars takes no
    // plus sign. `value` may already have been overwritten when the range check fails.
    bool integer(std::string_view word, int64_t low, int64_t high, int64_t& value) {
        const auto [end, result] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (result != std::errc{} || end != word.data() + word.size() || value < low || value > high)
            return fail("bad number \"" + std::string(word) + "\" (" + std::to_string(low) + ".." +
                        std::to_string(high) + ")");
        return true;
    }
    bool key(std::string_view word, KeyInfo& info) {
        if (!Keys::lookUp(word, info)) return fail("unknown key \"" + std::string(word) + "\"");
        return true;
    }
};

bool typedText(LineParse& p, std::string_view text, Step& step) {
    std::vector<uint8_t> bytes;
    std::string bad;
    if (!CodePage437::fromUtf8(text, bytes, bad))
        return p.fail("\"" + bad + "\" is not a character of code page 437");
    // One key is made for each character, not for each UTF-8 byte: an e with an acute accent takes
    // two bytes in the script but becomes the single byte 130 and one key.
    for (uint8_t character : bytes) step.keys.push_back(Keys::typedCharacter(character));
    return true;
}

// `kind` is set only when the word is found.
bool failKind(std::string_view word, FailKind& kind) {
    static const struct {
        const char* name;
        FailKind kind;
    } kinds[] = {{"open", FailKind::open},
                 {"read", FailKind::read},
                 {"write", FailKind::write},
                 {"work-read", FailKind::workRead},
                 {"work-write", FailKind::workWrite}};
    for (const auto& k : kinds) {
        if (word == k.name) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

// Parses the step of one line (not blank, not a comment) into steps.
bool parseLine(LineParse& p, std::string_view name, bool hasText, std::string_view text,
               std::vector<Step>& steps) {
    Step step;
    step.line = p.line;
    if (name == "type" || name == "line") {
        step.kind = StepKind::type;
        // A bare "type" is refused, but one followed by a single blank passes with an empty text
        // and no keys. A bare "line" is accepted and types just Enter.
        if (name == "type" && !hasText) return p.fail("missing text");
        if (!typedText(p, text, step)) return false;
        if (name == "line") step.keys.push_back(Keys::typedCharacter(13));
    } else if (name == "enter") {
        if (!p.expect(0)) return false;
        step.kind = StepKind::type;
        step.keys.push_back(Keys::typedCharacter(13));
    } else if (name == "press" || name == "release" || name == "hold") {
        KeyInfo info;
        // The count is checked first, so the short-circuit keeps args[0] from being read when
        // there is none.
        if (!p.expect(name == "hold" ? 2 : 1) || !p.key(p.args[0], info)) return false;
        step.makeCode = info.makeCode;
        step.kind = name == "release" ? StepKind::release : StepKind::press;
        // A key that types nothing, such as LSHIFT, leaves the list empty, and the press then
        // sends its scan code alone.
        if (name != "release" && info.typed != 0) step.keys.push_back(info.typed);
        // A hold is spread over three steps: "hold LEFT 5" becomes press LEFT, frames 5 and
        // release LEFT, all with the same line number. They are added together once the frame
        // count has been accepted, so a bad count leaves no press without its release.
        if (name == "hold") {
            Step frames;
            frames.line = p.line;
            frames.kind = StepKind::frames;
            if (!p.integer(p.args[1], 0, INT32_MAX, frames.count)) return false;
            Step release;
            release.line = p.line;
            release.kind = StepKind::release;
            release.makeCode = info.makeCode;
            steps.push_back(step);
            steps.push_back(frames);
            steps.push_back(release);
            return true;
        }
    } else if (name == "frames") {
        step.kind = StepKind::frames;
        if (!p.expect(1) || !p.integer(p.args[0], 0, INT32_MAX, step.count)) return false;
    } else if (name == "mouse") {
        step.kind = StepKind::mouse;
        int64_t x = 0, y = 0;
        if (!p.expect(2) || !p.integer(p.args[0], INT16_MIN, INT16_MAX, x) ||
            !p.integer(p.args[1], INT16_MIN, INT16_MAX, y))
            return false;
        step.x = static_cast<int>(x);
        step.y = static_cast<int>(y);
    } else if (name == "buttons") {
        step.kind = StepKind::buttons;
        if (!p.expect(1)) return false;
        const std::string_view b = p.args[0];
        // The value is a bit mask, 1 for left and 2 for right, which makes both 3.
        if (b == "none") step.buttons = 0;
        else if (b == "left") step.buttons = 1;
        else if (b == "right") step.buttons = 2;
        else if (b == "both") step.buttons = 3;
        else return p.fail("unknown buttons \"" + std::string(b) + "\" (none, left, right or both)");
    } else if (name == "wait-input" || name == "wait-clear" || name == "tick") {
        if (!p.expect(0)) return false;
        step.kind = name == "tick" ? StepKind::tick
                    : name == "wait-input" ? StepKind::waitInput : StepKind::waitClear;
    } else if (name == "memory") {
        step.kind = StepKind::memory;
        if (!p.expect(1)) return false;
        const std::string_view word = p.args[0];
        // Read directly instead of through integer, since a byte count has no bounds here beyond
        // those of its own type.
        const auto [end, result] = std::from_chars(word.data(), word.data() + word.size(), step.bytes);
        if (result != std::errc{} || end != word.data() + word.size())
            return p.fail("bad number \"" + std::string(word) + "\" (a count of bytes)");
    } else if (name == "undo-limit") {
        step.kind = StepKind::undoLimit;
        int64_t mib = 0;
        if (!p.expect(1) || !p.integer(p.args[0], 0, maxUndoMib, mib)) return false;
        // The largest limit, 2^20 MiB, gives 2^40 bytes and fits 64 bits easily; "undo-limit 64"
        // gives 67108864.
        step.bytes = static_cast<uint64_t>(mib) * 1024 * 1024;
    } else if (name == "fail") {
        step.kind = StepKind::fail;
        int64_t code = 0;
        // The fourth word is optional: four words pass as they are, and any other count is
        // measured against three.
        if (!p.expect(p.args.size() == 4 ? 4 : 3)) return false;
        if (!failKind(p.args[0], step.failKind))
            return p.fail("unknown failure kind \"" + std::string(p.args[0]) +
                          "\" (open, read, write, work-read or work-write)");
        if (!p.integer(p.args[1], 0, INT32_MAX, step.count) || !p.integer(p.args[2], 1, 255, code))
            return false;
        // The range 1..255 checked above makes the narrowing lossless.
        step.failCode = static_cast<int16_t>(code);
        if (p.args.size() == 4 && !p.integer(p.args[3], 0, INT32_MAX, step.passing)) return false;
    } else if (name == "screenshot" || name == "text" || name == "status") {
        if (!p.expect(1)) return false;
        // The name is a single word, so it cannot contain blanks; it is copied because the word is
        // only a view into the script.
        step.file = std::string(p.args[0]);
        if (name == "text") {
            step.kind = StepKind::text;
        } else if (name == "status") {
            step.kind = StepKind::status;
        } else {
            step.kind = StepKind::screenshot;
            // The ending picks the format and is compared exactly, so ".PNG" is refused.
            step.png = endsWith(step.file, ".png");
            if (!step.png && !endsWith(step.file, ".ppm"))
                return p.fail("screenshot file \"" + step.file + "\" must end in .png or .ppm");
        }
    } else {
        return p.fail("unknown step \"" + std::string(name) + "\"");
    }
    // Every step except hold, which has returned by now, is added here, after all its checks have
    // passed.
    steps.push_back(std::move(step));
    return true;
}

}  // namespace

namespace Script {

// On failure `steps` keeps what the lines before the bad one produced, so it is only complete when
// the result is true.
bool parse(std::string_view script, std::vector<Step>& steps, ScriptError& error) {
    steps.clear();
    int lineNumber = 0;
    size_t position = 0;
    while (position < script.size()) {
        size_t end = script.find('\n', position);
        // A last line without a newline ends with the script; `position` then moves past the end
        // and the loop stops.
        if (end == std::string_view::npos) end = script.size();
        std::string_view line = script.substr(position, end - position);
        position = end + 1;
        // Blank and comment lines are counted too, so reported numbers match the lines of the
        // script text.
        ++lineNumber;
        // With CR LF line ends, the carriage return would otherwise become part of a typed text or
        // of a file name.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        size_t start = 0;
        while (start < line.size() && isBlank(line[start])) ++start;
        if (start == line.size() || line[start] == '#') continue;
        size_t nameEnd = start;
        while (nameEnd < line.size() && !isBlank(line[nameEnd])) ++nameEnd;
        const std::string_view name = line.substr(start, nameEnd - start);
        const bool hasText = nameEnd < line.size();
        // Just one blank is dropped after the name, and the rest is kept as written: with two
        // blanks before "a", a type step types a blank and then the letter.
        const std::string_view text = hasText ? line.substr(nameEnd + 1) : std::string_view{};

        LineParse p;
        p.line = lineNumber;
        p.args = splitWords(text);
        p.error = &error;
        if (!parseLine(p, name, hasText, text, steps)) return false;
    }
    return true;
}

}  // namespace Script
