// close_signals.h - SIGINT, SIGTERM and SIGHUP as the gauge window's close
// request (POSIX).
//
// A terminal's Ctrl+C, a service manager's stop and the end of a session ask
// a program to close with these signals: while the gauge window is open they
// become its close event, so the pass completes and the shutdown saves the
// settings as after the close box. The handler only sets a flag; the event
// poll takes it (takeCloseSignal). A signal that the process was started
// ignoring (nohup, a background job of a script) stays ignored.
//
//   catchCloseSignals();   // when the window opens
//   if (takeCloseSignal()) { ...queue the close event... }   // in each poll
//   releaseCloseSignals(); // when it is destroyed: the former dispositions
#pragma once

void catchCloseSignals();
void releaseCloseSignals();

// True once for each time a signal arrived since the last call.
bool takeCloseSignal();
