// fg_telnet_win32.cpp - the FlightGear source's TCP client on Winsock 2 (see
// fg_telnet.h). Handles are the SOCKET plus one, so that 0 means none
// (INVALID_SOCKET plus one wraps to 0).
#include "tools/vor-link/sources/flightgear/fg_telnet.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

namespace {

// Handles are the SOCKET plus one; unsigned wraparound makes INVALID_SOCKET plus one equal to 0.
SOCKET handle(FgSocket socket) {
    return static_cast<SOCKET>(socket - 1);
}

struct ThreadStart {
    void (*procedure)(void*);
    void* argument;
};

// The start record is copied and freed before the procedure runs, matching the POSIX version.
DWORD WINAPI runThread(LPVOID start) {
    ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.procedure(s.argument);
    return 0;
}

} // namespace

// Asks Winsock for version 2.2; every later socket call needs this to have succeeded.
bool startFgSockets() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

bool resolveFgAddress(const char* host, uint16_t port, bool numericOnly, FgAddress* out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV because the port is digits; AI_NUMERICHOST refuses names instead of waiting
    // on a lookup.
    hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo* found = nullptr;
    if (getaddrinfo(host, service, &hints, &found) != 0 || !found) {
        return false;
    }
    // Only the first result is kept, and only when it fits the 128 bytes of FgAddress.
    bool fits = found->ai_addrlen <= sizeof out->bytes;
    if (fits) {
        std::memcpy(out->bytes, found->ai_addr, found->ai_addrlen);
        out->length = static_cast<uint32_t>(found->ai_addrlen);
    }
    freeaddrinfo(found);
    return fits;
}

bool startFgThread(void (*procedure)(void*), void* argument) {
    auto* start = new ThreadStart{procedure, argument};
    // Default stack and no flags, so the thread starts running at once.
    HANDLE thread = CreateThread(nullptr, 0, runThread, start, 0, nullptr);
    if (!thread) {
        delete start;
        return false;
    }
    // Closing the handle does not stop the thread; it only means nobody can wait for it.
    CloseHandle(thread);
    return true;
}

FgSocket beginFgConnect(const FgAddress& address) {
    sockaddr_storage to{};
    std::memcpy(&to, address.bytes, address.length);
    SOCKET s = ::socket(to.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        return 0;
    }
    u_long nonBlocking = 1;
    // FIONBIO makes the socket non-blocking, so connect reports WSAEWOULDBLOCK instead of waiting.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    // Lines are small; they should not wait for each other.
    BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), static_cast<int>(address.length)) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        closesocket(s);
        return 0;
    }
    return static_cast<FgSocket>(s) + 1;
}

FgConnect checkFgConnect(FgSocket socket) {
    SOCKET s = handle(socket);
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval now{0, 0};
    // Winsock ignores select's first argument. A zero timeval makes select return at once. A
    // failed connect shows in the exception set, and a finished one shows as writable.
    int rc = select(0, nullptr, &writable, &failed, &now);
    if (rc == 0) {
        return FgConnect::Pending;
    }
    if (rc < 0 || FD_ISSET(s, &failed)) {
        return FgConnect::Failed;
    }
    return FgConnect::Connected;
}

bool sendFgBytes(FgSocket socket, const char* bytes, size_t n) {
    // n is passed as int; a partial send counts as failure.
    int sent = ::send(handle(socket), bytes, static_cast<int>(n), 0);
    return sent >= 0 && static_cast<size_t>(sent) == n;
}

FgReceive receiveFgBytes(FgSocket socket, char* buffer, size_t cap, size_t* received) {
    *received = 0;
    int got = ::recv(handle(socket), buffer, static_cast<int>(cap), 0);
    if (got > 0) {
        *received = static_cast<size_t>(got);
        return FgReceive::Data;
    }
    // WSAEWOULDBLOCK means nothing has arrived yet. A return of 0 is an orderly close, and any
    // other error counts as closed.
    if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
        return FgReceive::Nothing;
    }
    return FgReceive::Closed;
}

void closeFgSocket(FgSocket socket) {
    // Handle 0 stands for no socket, so closesocket is never called for it.
    if (socket != 0) {
        closesocket(handle(socket));
    }
}
