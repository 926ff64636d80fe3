// fg_telnet.h - the bridge's TCP client calls, one file per platform:
//
//   posix/fg_telnet_posix.cpp   BSD sockets
//   win32/fg_telnet_win32.cpp   Winsock 2
//
// Every call returns at once: the connection is started without waiting and
// asked about later, receiving takes what has arrived, sending is all or
// nothing. A host name is resolved with the system's resolver, which may
// wait; a numeric address never does.
#pragma once

#include <cstddef>
#include <cstdint>

using FgSocket = uintptr_t; // 0: none

enum class FgConnect { Pending, Connected, Failed };
enum class FgReceive { Data, Nothing, Closed };

// Once per process before any other call; false when sockets are unusable.
bool startFgSockets();
// Starts a TCP connection to host:port; 0 when it failed at once.
FgSocket beginFgConnect(const char* host, uint16_t port);
FgConnect checkFgConnect(FgSocket socket);
// Sends all n bytes or nothing useful (false: treat the connection as lost).
bool sendFgBytes(FgSocket socket, const char* bytes, size_t n);
// Takes up to cap bytes that have arrived; Nothing when none have.
FgReceive receiveFgBytes(FgSocket socket, char* buffer, size_t cap, size_t* received);
// Harmless on 0.
void closeFgSocket(FgSocket socket);
