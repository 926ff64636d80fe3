// frame_x11.h - what the gauge window asks of X11 itself: its frame under a
// window manager, and a round trip to the server.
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
