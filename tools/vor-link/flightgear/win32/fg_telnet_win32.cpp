// fg_telnet_win32.cpp - the bridge's TCP client on Winsock 2 (see
// fg_telnet.h). Handles are the SOCKET plus one, so that 0 means none
// (INVALID_SOCKET plus one wraps to 0).
#include "tools/vor-link/flightgear/fg_telnet.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

namespace {

// Undoes the plus-one of beginFgConnect, so the handle 0 (none) wraps back to INVALID_SOCKET.
SOCKET handle(FgSocket socket) {
    return static_cast<SOCKET>(socket - 1);
}

} // namespace

bool startFgSockets() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

// A host name may wait on the resolver; of the addresses getaddrinfo returns, only the first is
// tried, and a failure there returns 0 without trying the rest.
FgSocket beginFgConnect(const char* host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo* found = nullptr;
    if (getaddrinfo(host, service, &hints, &found) != 0 || !found) {
        return 0;
    }
    SOCKET s = ::socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        freeaddrinfo(found);
        return 0;
    }
    u_long nonBlocking = 1;
    // Switched to non-blocking before connect, so connect returns WSAEWOULDBLOCK at once instead
    // of waiting, and checkFgConnect asks about it on later ticks.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    // Pushed lines are small; they should not wait for each other.
    BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    int rc = ::connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
    freeaddrinfo(found);
    // WSAEWOULDBLOCK is the in-progress case and is returned as a live handle; any other error
    // closes the socket.
    if (rc != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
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
    // Zero timeout, so this only asks. Winsock marks a finished connect writable and a failed one
    // in the exception set, which is checked first; the first argument is ignored on Winsock.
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
    int sent = ::send(handle(socket), bytes, static_cast<int>(n), 0);
    // A short send also returns false, so the caller treats a partly sent line as a lost
    // connection.
    return sent >= 0 && static_cast<size_t>(sent) == n;
}

FgReceive receiveFgBytes(FgSocket socket, char* buffer, size_t cap, size_t* received) {
    *received = 0;
    int got = ::recv(handle(socket), buffer, static_cast<int>(cap), 0);
    if (got > 0) {
        *received = static_cast<size_t>(got);
        return FgReceive::Data;
    }
    // recv returning 0 (the peer closed) and every error other than WSAEWOULDBLOCK both come back
    // as Closed.
    if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
        return FgReceive::Nothing;
    }
    return FgReceive::Closed;
}

void closeFgSocket(FgSocket socket) {
    if (socket != 0) {
        closesocket(handle(socket));
    }
}
