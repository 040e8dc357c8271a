// tilemap13 [FOLDER]: the editor in a window on the desktop, working in FOLDER (default the
// current folder), or with --desktop in ~/tilemap13/ as the desktop menu starts it.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "desktop/Desktop.h"
#include "launch/CommandLine.h"
#include "launch/WorkFolder.h"
#include "pc/Machine.h"
#include "shell/Editor.h"
#include "shell/EditorState.h"
#include "window/FrontEnd.h"
#include "window/StartUpAnswers.h"

namespace {

// What the command line chose.
struct Options {
    FrontEndOptions window;
    EditorSettings editor;
    std::string folder;    // empty: the current folder
    bool desktop = false;  // started from the desktop menu: work in ~/tilemap13/
};

// Parses the command line into options: -1 to go on, or else the status to end with.
int parseCommandLine(int argc, char** argv, Options& options) {
    CLI::App app("A tile-map editor for the 320 x 200, 256-colour mode of a DOS PC, in a window.",
                 "tilemap13");
    CommandLine::setUp(app);
    app.add_option("FOLDER", options.folder,
                   "The folder of the tileset, map and saves (default: the current folder)")
        ->type_name("");
    app.add_flag("--desktop", options.desktop,
                 "As the desktop menu starts it: work in ~/tilemap13/, made on the first start\n"
                 "with a copy of the examples");
    app.add_option("--fps", options.window.framesPerSecond,
                   "Frames begun per second at most, 10..1000, or 0 for as many as the machine runs")
        ->check(CLI::Range(10, 1000) | CLI::IsMember({0}))
        ->capture_default_str();
    CommandLine::addUndoLimit(app, options.editor.undoLimitBytes);
    std::string mouseMode = "pointer";
    app.add_option("--mouse", mouseMode,
                   "pointer: the editor's cursor is drawn where the system pointer is; capture: the\n"
                   "editor takes the mouse and follows its motion (Ctrl+F10 frees it)")
        ->check(CLI::IsMember({"pointer", "capture"}))
        ->capture_default_str();
    app.callback([&options, &mouseMode] {
        if (options.desktop && !options.folder.empty())
            throw CLI::ValidationError("--desktop", "takes no FOLDER: it works in ~/tilemap13/");
        options.window.captureMouse = mouseMode == "capture";
    });
    app.footer("Exit status: 0 done, 1 ended on a failure or without a display, 2 a usage error.");
    return CommandLine::parse(app, argc, argv);
}

// Makes the chosen folder the working folder: false after saying why it cannot be.
bool enterFolder(const Options& options) {
    std::string folder = options.folder;
    std::string message;
    if (options.desktop) {
        folder = WorkFolder::desktopFolder();
        const bool made = WorkFolder::createWithExamples(folder, WorkFolder::installedExamples(), message);
        if (!message.empty()) std::cerr << "tilemap13: " << message << "\n";
        if (!made) return false;
    }
    if (folder.empty() || WorkFolder::enter(folder, message)) return true;
    std::cerr << "tilemap13: " << message << "\n";
    return false;
}

int noDisplay(const char* reason) {
    std::fprintf(stderr, "no display: %s (tilemap13-headless runs the editor without one)\n", reason);
    return 1;
}

// The window systems whose displays are named in the environment. SDL would otherwise fall
// back to drivers that show nothing, and a Wayland client library asked without a display
// prints messages of its own.
std::string windowSystems() {
    std::string list;
    if (std::getenv("DISPLAY") != nullptr) list = "x11";
    if (std::getenv("WAYLAND_DISPLAY") != nullptr) list += list.empty() ? "wayland" : ",wayland";
    return list;
}

// Runs the editor until it ends. An end before the first frame (a name mistyped at start-up,
// a tileset refused) keeps its message in the window and, on a key, starts the dialogue
// again with the answers given before the failed one typed for the user.
int runInWindow(FrontEnd& frontEnd, Machine& pc, const EditorSettings& settings) {
    std::vector<TypedKey> replay;
    for (;;) {
        FrontEnds::beginRun(frontEnd, std::move(replay));
        frontEnd.freeMemoryBytes = Desktop::availableMemoryBytes();
        resetMachine(pc, FrontEnds::host(frontEnd));
        auto editor = std::make_unique<EditorState>();
        frontEnd.editor = editor.get();
        editor->settings = &settings;
        const int status = runEditor(pc, *editor);
        if (status == 0) return 0;
        const bool beforeFirstFrame = !frontEnd.frameLoopRunning;
        const size_t failed = StartUpAnswers::failedAnswers(editor->mapFileName.empty(), editor->map.mapWidth,
                                                            editor->map.mapHeight);
        replay = StartUpAnswers::beforeFailure(frontEnd.startUpKeys, static_cast<size_t>(pc.keyBuffer.count), failed);
        const bool again = FrontEnds::showUntilDismissed(frontEnd, pc, beforeFirstFrame);
        frontEnd.editor = nullptr;
        if (!again) return status;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const int status = parseCommandLine(argc, argv, options); status >= 0) return status;
    if (!enterFolder(options)) return 1;

    // Ctrl+C and kill end the program as for any other; a close of the window asks first.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
        const std::string systems = windowSystems();
        if (systems.empty()) return noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, systems.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return noDisplay(SDL_GetError());
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        return noDisplay("SDL's video driver shows no window");
    }
    auto frontEnd = std::make_unique<FrontEnd>();
    frontEnd->options = options.window;
    if (!Pictures::open(frontEnd->picture, "tilemap13")) {
        const std::string reason = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return noDisplay(reason.c_str());
    }
    Overlays::open(frontEnd->overlay);
    FrontEnds::setPointerTitle(*frontEnd);
    SDL_StartTextInput();
    Desktop::prepareProcess();
    auto pc = std::make_unique<Machine>();
    Desktop::removeTemporariesOnSignal(*pc);
    const int status = runInWindow(*frontEnd, *pc, options.editor);
    Overlays::close(frontEnd->overlay);
    Pictures::close(frontEnd->picture);
    SDL_Quit();
    return status;
}
