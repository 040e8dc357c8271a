// tilemap13-headless SCRIPT: runs the editor on the emulated PC with no window, its input
// taken from SCRIPT (a path, or - for standard input) and its screen written to files on
// request. Exit status: 0 when the editor ended itself or the script was used up, 1 when
// the program ended on a failure, 2 for a script error.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "desktop/Desktop.h"
#include "headless/Runner.h"
#include "headless/Script.h"
#include "shell/Editor.h"

namespace {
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
    if (argc != 2) {
        std::cerr << "usage: tilemap13-headless SCRIPT\n";
        return 2;
    }
    std::string text;
    if (!readScript(argv[1], text)) {
        std::cerr << "cannot read script \"" << argv[1] << "\"\n";
        return 2;
    }
    ScriptRun run;
    ScriptError error;
    if (!Script::parse(text, run.steps, error)) {
        std::cerr << "line " << error.line << ": " << error.reason << "\n";
        return 2;
    }

    // The machine holds the whole screen memory: too large for the stack.
    Desktop::prepareProcess();
    run.freeMemoryBytes = Desktop::availableMemoryBytes();
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, Runner::host(run));
    const int editorStatus = runEditor(*pc);
    const int status = Runner::finish(run, *pc, editorStatus);
    if (!run.message.empty()) std::cerr << run.message << "\n";
    return status;
}
