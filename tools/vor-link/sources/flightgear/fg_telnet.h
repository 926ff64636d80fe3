// fg_telnet.h - the FlightGear source's TCP client calls, one file per
// platform:
//
//   posix/fg_telnet_posix.cpp   BSD sockets, POSIX threads
//   win32/fg_telnet_win32.cpp   Winsock 2, Win32 threads
//
// Every socket call returns at once: the connection is started without
// waiting and asked about later, receiving takes what has arrived, sending is
// all or nothing. Resolving a host name may wait for the network, so the
// driver runs it on a thread of its own (fg_resolver.h); a numeric address
// never waits and is taken at once.
#pragma once

#include <cstddef>
#include <cstdint>

using FgSocket = uintptr_t; // 0: none

enum class FgConnect { Pending, Connected, Failed };
enum class FgReceive { Data, Nothing, Closed };

// A resolved socket address (a sockaddr's bytes).
struct FgAddress {
    uint8_t bytes[128];
    uint32_t length;
};

// Once per process before any other call; false when sockets are unusable.
bool startFgSockets();
// host:port as an address. numericOnly: only a numeric host, never waiting
// (false for a name); otherwise the system's resolver, which may wait.
bool resolveFgAddress(const char* host, uint16_t port, bool numericOnly, FgAddress* out);
// Runs procedure(argument) on a new thread that nobody waits for; false when
// none could be started.
bool startFgThread(void (*procedure)(void* argument), void* argument);
// Starts a TCP connection; 0 when it failed at once.
FgSocket beginFgConnect(const FgAddress& address);
FgConnect checkFgConnect(FgSocket socket);
// Sends all n bytes or nothing useful (false: treat the connection as lost).
bool sendFgBytes(FgSocket socket, const char* bytes, size_t n);
// Takes up to cap bytes that have arrived; Nothing when none have.
FgReceive receiveFgBytes(FgSocket socket, char* buffer, size_t cap, size_t* received);
// Harmless on 0.
void closeFgSocket(FgSocket socket);
