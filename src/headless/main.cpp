// tilemap13-headless [--undo-mib N] SCRIPT [FOLDER]: runs the editor on the emulated PC with
// no window, its input taken from SCRIPT (a path, or - for standard input) and its screen
// written to files on request, in FOLDER (default the current folder). Exit status: 0 when the editor ended
// itself or the script was used up, 1 when the program ended on a failure, 2 for a script
// error or a usage error.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "desktop/Desktop.h"
#include "headless/Runner.h"
#include "headless/Script.h"
#include "launch/CommandLine.h"
#include "launch/WorkFolder.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"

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
    ScriptRun run;
    std::string scriptPath;
    std::string folder;
    CLI::App app("Runs the tile-map editor with no window, its keys and mouse taken from a script.",
                 "tilemap13-headless");
    CommandLine::setUp(app);
    app.add_option("SCRIPT", scriptPath, "The script to run, - for standard input")
        ->required()
        ->type_name("");
    app.add_option("FOLDER", folder, "The folder to work in (default: the current folder)")
        ->type_name("");
    CommandLine::addUndoLimit(app, run.settings.undoLimitBytes);
    app.footer("Exit status: 0 done, 1 ended on a failure, 2 a script error or a usage error.");
    if (const int status = CommandLine::parse(app, argc, argv); status >= 0) return status;

    // The script's path is taken from where the runner was started, the editor's files from
    // FOLDER.
    std::string text;
    if (!readScript(scriptPath, text)) {
        std::cerr << "cannot read script \"" << scriptPath << "\"\n";
        return 2;
    }
    std::string reason;
    if (!folder.empty() && !WorkFolder::enter(folder, reason)) {
        std::cerr << reason << "\n";
        return 1;
    }
    ScriptError error;
    if (!Script::parse(text, run.steps, error)) {
        std::cerr << "line " << error.line << ": " << error.reason << "\n";
        return 2;
    }

    // The machine holds the whole screen memory: too large for the stack.
    Desktop::prepareProcess();
    run.freeMemoryBytes = Desktop::availableMemoryBytes();
    auto pc = std::make_unique<Machine>();
    Desktop::removeTemporariesOnSignal(*pc);
    resetMachine(*pc, Runner::host(run));
    auto editor = std::make_unique<EditorState>();
    run.editor = editor.get();
    editor->settings = &run.settings;
    const int editorStatus = runEditor(*pc, *editor);
    const int status = Runner::finish(run, *pc, editorStatus);
    if (!run.message.empty()) std::cerr << run.message << "\n";
    return status;
}
