// frame_x11.h - what the gauge window asks of X11 itself: its frame under a
// window manager, its first showing, and a round trip to the server.
//
// limitFrameToMoveAndClose asks the window manager, through the Motif hints
// that X11 window managers read, for a title bar with a close box and
// nothing else: the gauge can be moved and closed, not minimised, maximised
// or resized. Call it before the window is first shown. Does nothing on any
// other video driver.
#pragma once

struct SDL_Window;

void limitFrameToMoveAndClose(SDL_Window* window);

// Waits until the server has handled every request sent so far, so that the
// events it sent before (a move made by another client) are here to pump.
// Does nothing on any other video driver.
void syncWithWindowSystem(SDL_Window* window);

// Asks X11 to show the window and waits until it is mapped, for MILLISECONDS
// at most. SDL_ShowWindow itself waits for the map without end, and under a
// window manager the map happens only when the manager handles the request;
// one that is still starting may drop it (openbox does, between announcing
// itself on the root window and running its event loop), so the request is
// made again every half second until the window is mapped or the time is up.
// True when SDL_ShowWindow may be called: the window is mapped (SDL then
// sends no request and waits for nothing), or this is another video driver.
// False when the time is up: the window shows whenever a manager maps it,
// and SDL learns of it from its events.
bool mapWindowWithin(SDL_Window* window, unsigned milliseconds);
