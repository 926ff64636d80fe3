// server_platform.h - what vor-link's server needs of the platform: the
// message's number, the block a message names, found as the Windows server
// finds it, and a plain sleep.
//   win32/server_platform_win32.cpp  GlobalGetAtomNameA, OpenFileMappingA,
//                                    MapViewOfFile, VirtualQuery, Sleep
//   posix/server_platform_posix.cpp  the same look-ups on the native IPC
//                                    layer's server side (ipc_posix_server.h)
#pragma once

#include <cstdint>

// A mapped view of a named block; all zero when none.
struct LinkView {
    uintptr_t mapping;
    void* address;
    uint32_t size; // the bytes every record is bounded by
};

// The atom's text into buffer (NUL-terminated); its length, 0 when the atom
// is unknown or the buffer too small.
uint32_t serverAtomName(uint16_t atom, char* buffer, uint32_t capacity);
// Opens the existing block of this name and maps it whole, writable.
bool serverOpenView(const char* name, LinkView* view);
// Unmaps and closes; harmless on an all-zero view.
void serverCloseView(LinkView* view);
// RegisterWindowMessageA: the number of the message of this name; 0 on failure.
uint32_t serverRegisterMessage(const char* name);
void serverSleep(uint32_t milliseconds);
