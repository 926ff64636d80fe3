// fake_peer_win32.cpp - the fake telnet peer on Winsock 2 (see fake_peer.h).
#include "tests/support/fake_peer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// INVALID_SOCKET marks no client, as -1 does natively.
struct FakePeer {
    SOCKET listener;
    SOCKET client;
    uint16_t port;
};

namespace {

// A nonzero FIONBIO value makes the socket non-blocking, so recv and accept return at once when
// there is nothing to take.
void setNonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}

} // namespace

FakePeer* startFakePeer() {
    WSADATA data;
    // Winsock must be started before any socket call; each start makes its own call.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return nullptr;
    }
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        return nullptr;
    }
    setNonBlocking(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // Port 0 on loopback lets the system pick a free port, read back by getsockname; any failure
    // closes the socket and gives null.
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, 4) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        return nullptr;
    }
    return new FakePeer{s, INVALID_SOCKET, ntohs(address.sin_port)};
}

uint16_t fakePeerPort(const FakePeer* peer) {
    return peer->port;
}

bool acceptFakePeer(FakePeer* peer) {
    if (peer->client == INVALID_SOCKET) {
        // A single client is taken and kept; it is made non-blocking here so that readFakePeer
        // never waits on it.
        peer->client = ::accept(peer->listener, nullptr, nullptr);
        if (peer->client != INVALID_SOCKET) {
            setNonBlocking(peer->client);
        }
    }
    return peer->client != INVALID_SOCKET;
}

void readFakePeer(FakePeer* peer, std::string* text) {
    char buffer[4096];
    int got;
    // recv gives 0 when the peer closed and SOCKET_ERROR when nothing more is waiting, and either
    // ends the loop.
    while (peer->client != INVALID_SOCKET &&
           (got = ::recv(peer->client, buffer, sizeof buffer, 0)) > 0) {
        text->append(buffer, static_cast<size_t>(got));
    }
}

size_t writeFakePeer(FakePeer* peer, const char* bytes, size_t n) {
    if (peer->client == INVALID_SOCKET) {
        return 0;
    }
    // n is passed as an int; an error or a zero-byte send reports 0.
    int sent = ::send(peer->client, bytes, static_cast<int>(n), 0);
    return sent > 0 ? static_cast<size_t>(sent) : 0;
}

void hangUpFakePeer(FakePeer* peer) {
    if (peer->client != INVALID_SOCKET) {
        closesocket(peer->client);
        // Back at INVALID_SOCKET, a later acceptFakePeer may take a new client.
        peer->client = INVALID_SOCKET;
    }
}

void stopFakePeer(FakePeer* peer) {
    hangUpFakePeer(peer);
    closesocket(peer->listener);
    delete peer;
}
