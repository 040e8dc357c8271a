// tilemap13: the editor in a window on the desktop.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "desktop/Desktop.h"
#include "pc/Machine.h"
#include "shell/Editor.h"
#include "window/FrontEnd.h"

namespace {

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

}  // namespace

int main(int, char**) {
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
    if (!Pictures::open(frontEnd->picture, "tilemap13")) {
        const std::string reason = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        return noDisplay(reason.c_str());
    }
    SDL_StartTextInput();
    Desktop::prepareProcess();
    frontEnd->freeMemoryBytes = Desktop::availableMemoryBytes();
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, FrontEnds::host(*frontEnd));
    const int status = runEditor(*pc);
    // A failure's text stays readable on the screen until the user dismisses it.
    if (status != 0) FrontEnds::showUntilDismissed(*frontEnd, *pc);
    Pictures::close(frontEnd->picture);
    SDL_Quit();
    return status;
}
