// events_x11.cpp - mayHaveEvents: SDL's queue, Xlib's queue, the connection.
#include "display/sdl/events_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

// Decides whether SDL's pump is worth running. watchX11Events zeroes the record and, only for an
// X11 window, keeps its display and socket and marks traffic pending. noteX11Traffic marks later
// traffic, and mayHaveEvents says yes, resetting both marks, whenever a pump is due.
void watchX11Events(X11Events* events, SDL_Window* window) {
    *events = X11Events{};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        events->display = info.info.x11.display;
        events->connection = ConnectionNumber(info.info.x11.display);
        events->trafficSincePump = true; // the window's creation
    }
}

void noteX11Traffic(X11Events* events) {
    events->trafficSincePump = true;
}

namespace {

bool connectionReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    // An error says nothing: let the pump find out.
    return poll(&p, 1, 0) != 0;
}

} // namespace

bool mayHaveEvents(X11Events* events) {
    // Tests run cheapest first and stop at the first true one. For example, with no traffic noted
    // and nothing waiting, the 25th quiet call returns true on the counter alone.
    if (!events->display || events->trafficSincePump ||
        ++events->pollsSincePump >= PumpAtLeastEvery ||
        SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
        XQLength(static_cast<Display*>(events->display)) > 0 ||
        connectionReadable(events->connection)) {
        events->trafficSincePump = false;
        events->pollsSincePump = 0;
        return true;
    }
    return false;
}
