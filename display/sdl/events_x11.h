// events_x11.h - whether SDL's event pump would bring anything from X11.
//
// SDL's pump reads the X connection several times and walks Xlib's queue on
// every call, though the gauge's window has no event on almost every pass:
// at a hundred polls a second that was most of what the idle gauge cost
// above a program that only wakes. Whether anything waits is one look at
// Xlib's queue and one non-blocking poll of the connection; the gauge pumps
// only then, after its own X traffic (a frame, a position read: while Xlib
// waits for a reply it may take events off the connection into a queue of
// its own), and every PumpAtLeastEvery polls besides, for what SDL does in
// its pump on a timer of its own.
//
//   X11Events events{};
//   watchX11Events(&events, window);     // once the window exists
//   noteX11Traffic(&events);             // after a present, a position read
//   if (mayHaveEvents(&events)) ... SDL_PollEvent ...
//
// Under any other video driver mayHaveEvents always says yes. Main thread
// only, the thread that pumps SDL's events.
#pragma once

struct SDL_Window;

struct X11Events {
    void* display;  // the X connection (Display*); null: not X11, always pump
    int connection; // its socket
    bool trafficSincePump;
    int pollsSincePump;
};

constexpr int PumpAtLeastEvery = 25;

void watchX11Events(X11Events* events, SDL_Window* window);
void noteX11Traffic(X11Events* events);
bool mayHaveEvents(X11Events* events);
