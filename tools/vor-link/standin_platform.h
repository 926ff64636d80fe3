// standin_platform.h - what the stand-in's serving core (standin_serve.h)
// needs of the platform: the message's number, the block a message names,
// found as the Windows server finds it, and a plain sleep.
//   win32/standin_platform_win32.cpp  GlobalGetAtomNameA, OpenFileMappingA,
//                                     MapViewOfFile, VirtualQuery, Sleep
//   posix/standin_platform_posix.cpp  the same look-ups on the native IPC
//                                     layer's server side
#pragma once

#include <cstdint>

// A mapped view of a named block; all zero when none.
struct StandinView {
    uintptr_t mapping;
    void* address;
    uint32_t size; // the bytes every record is bounded by
};

// The atom's text into buffer (NUL-terminated); its length, 0 when the atom
// is unknown or the buffer too small.
uint32_t standinAtomName(uint16_t atom, char* buffer, uint32_t capacity);
// Opens the existing block of this name and maps it whole, writable.
bool standinOpenView(const char* name, StandinView* view);
// Unmaps and closes; harmless on an all-zero view.
void standinCloseView(StandinView* view);
// RegisterWindowMessageA: the number of the message of this name; 0 on failure.
uint32_t standinRegisterMessage(const char* name);
void standinSleep(uint32_t milliseconds);
