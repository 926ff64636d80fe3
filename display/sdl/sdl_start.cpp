// sdl_start.cpp - SDL's first initialisation (see sdl_start.h).
#include "display/sdl/sdl_start.h"

#include <SDL.h>

void startSdlBeforeThreads() {
    // SDL installs handlers of its own for SIGINT and SIGTERM when its events
    // start; the close signals are ours (close_signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Kept for the life of the process; the video subsystem comes and goes
    // with the window (gauge_window_sdl.cpp).
    SDL_InitSubSystem(SDL_INIT_EVENTS);
}
