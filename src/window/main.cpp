// tilemap13: the editor in a window on the desktop.
#include <SDL.h>

#include <cstdio>
#include <memory>

#include "pc/Machine.h"
#include "shell/Editor.h"
#include "window/FrontEnd.h"

int main(int, char**) {
    // Ctrl+C and kill end the program as for any other; a close of the window asks first.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no display: %s (tilemap13-headless runs the editor without one)\n", SDL_GetError());
        return 1;
    }
    auto frontEnd = std::make_unique<FrontEnd>();
    if (!Pictures::open(frontEnd->picture, "tilemap13")) {
        std::fprintf(stderr, "no display: cannot open a window: %s (tilemap13-headless runs the editor without one)\n",
                     SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_StartTextInput();
    auto pc = std::make_unique<Machine>();
    resetMachine(*pc, FrontEnds::host(*frontEnd));
    pc->freeMemoryBytes = measureFreeMemory();
    const int status = runEditor(*pc);
    // A failure's text stays readable on the screen until the user dismisses it.
    if (status != 0) FrontEnds::showUntilDismissed(*frontEnd, *pc);
    Pictures::close(frontEnd->picture);
    SDL_Quit();
    return status;
}
