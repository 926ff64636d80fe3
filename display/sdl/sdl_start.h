// sdl_start.h - SDL's first initialisation, done by the native entry point
// before any thread starts.
//
// SDL's first initialisation looks for a D-Bus session bus and, when none is
// named, forks the process to launch one. Forked while the link threads run,
// the child can inherit a lock that one of them held at that instant and hang
// before its exec, and the gauge with it, waiting for the child's answer
// (seen under the sanitizers: no window, for good). Done first, the fork
// happens in a process of one thread. Nothing here needs a display.
#pragma once

void startSdlBeforeThreads();
