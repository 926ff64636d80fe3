// frame_x11.cpp - Motif window manager hints for the gauge window, its first
// map, and a round trip (see frame_x11.h).
#include "display/sdl/frame_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The layout the Motif window manager defined and the others adopted.
struct MotifWmHints {
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};

constexpr unsigned long HintsFunctions = 1;
constexpr unsigned long HintsDecorations = 2;
constexpr unsigned long FunctionMove = 4;
constexpr unsigned long FunctionClose = 32;
constexpr unsigned long DecorationBorder = 2;
constexpr unsigned long DecorationTitle = 8;
constexpr unsigned long DecorationMenu = 16;

// How often a map request is made again while the window is not mapped, and
// how often its state is looked at meanwhile.
constexpr Uint64 MapRepeatMs = 500;
constexpr Uint32 MapPollMs = 10;

bool isMapped(Display* display, Window xwindow) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, xwindow, &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
}

Display* x11DisplayOf(SDL_Window* window, Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    *xwindow = info.info.x11.window;
    return info.info.x11.display;
}

} // namespace

void limitFrameToMoveAndClose(SDL_Window* window) {
    Window xwindow = 0;
    Display* display = x11DisplayOf(window, &xwindow);
    if (!display) {
        return;
    }
    Atom hintsAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    if (hintsAtom == None) {
        return;
    }
    MotifWmHints hints{HintsFunctions | HintsDecorations, FunctionMove | FunctionClose,
                       DecorationBorder | DecorationTitle | DecorationMenu, 0, 0};
    // Format 32 properties are passed as longs, whatever their size.
    XChangeProperty(display, xwindow, hintsAtom, hintsAtom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
    XFlush(display);
}

void syncWithWindowSystem(SDL_Window* window) {
    Window xwindow = 0;
    if (Display* display = x11DisplayOf(window, &xwindow)) {
        XSync(display, False);
    }
}

bool mapWindowWithin(SDL_Window* window, unsigned milliseconds) {
    Window xwindow = 0;
    Display* display = x11DisplayOf(window, &xwindow);
    if (!display) {
        return true;
    }
    Uint64 start = SDL_GetTicks64();
    Uint64 asked = start;
    XMapRaised(display, xwindow);
    for (;;) {
        // A round trip: the map, or the manager's, has been handled when it
        // shows here.
        if (isMapped(display, xwindow)) {
            return true;
        }
        Uint64 now = SDL_GetTicks64();
        if (now - start >= milliseconds) {
            XFlush(display);
            return false;
        }
        if (now - asked >= MapRepeatMs) {
            XMapRaised(display, xwindow);
            asked = now;
        }
        SDL_Delay(MapPollMs);
    }
}
