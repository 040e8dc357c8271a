// tilemap13-headless [--undo-mib N] SCRIPT: runs the editor on the emulated PC with no
// window, its input taken from SCRIPT (a path, or - for standard input) and its screen
// written to files on request; the undo journal holds at most N MiB (256 unless given). Exit status: 0 when the editor ended itself or the script was used up, 1 when
// the program ended on a failure, 2 for a script error.
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "headless/Runner.h"
#include "headless/Script.h"
#include "shell/Editor.h"

namespace {
constexpr uint64_t maxUndoMib = 1 << 20;  // 1 TiB

bool readScript(const std::string& path, std::string& text) {
    std::ostringstream content;
    if (path == "-") {
        content << std::cin.rdbuf();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        content << in.rdbuf();
        if (in.bad()) return false;
    }
    text = content.str();
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    ScriptRun run;
    std::string scriptPath;
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        const std::string word = argv[i];
        if (word == "--undo-mib" && i + 1 < argc) {
            const std::string value = argv[++i];
            uint64_t mib = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mib);
            usage = error != std::errc{} || end != value.data() + value.size() || mib > maxUndoMib;
            run.settings.undoLimitBytes = mib * 1024 * 1024;
        } else if (scriptPath.empty() && (word == "-" || word.rfind("--", 0) != 0)) {
            scriptPath = word;
        } else {
            usage = true;
        }
    }
    if (usage || scriptPath.empty()) {
        std::cerr << "usage: tilemap13-headless [--undo-mib N] SCRIPT (N: 0.." << maxUndoMib << ")\n";
        return 2;
    }
    std::string text;
    if (!readScript(scriptPath, text)) {
        std::cerr << "cannot read script \"" << scriptPath << "\"\n";
        return 2;
    }
    ScriptError error;
    if (!Script::parse(text, run.steps, error)) {
        std::cerr << "line " << error.line << ": " << error.reason << "\n";
        return 2;
    }

    // The machine holds the whole screen memory: too large for the stack.
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Runner::host(run));
    pc->freeMemoryBytes = measureFreeMemory();
    const int editorStatus = runEditor(*pc, &run.settings);
    const int status = Runner::finish(run, *pc, editorStatus);
    if (!run.message.empty()) std::cerr << run.message << "\n";
    return status;
}
