// fake_peer_posix.cpp - the fake telnet peer on BSD sockets (see fake_peer.h).
#include "tests/support/fake_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The listener holds the bound socket, client stays -1 until one peer is accepted, and port is the
// one the kernel chose.
struct FakePeer {
    int listener;
    int client;
    uint16_t port;
};

// Port 0 on loopback lets the kernel pick a free port, read back by getsockname. Non-blocking
// sockets keep accept and recv from hanging a test. Any failure closes the socket and returns
// null.
FakePeer* startFakePeer() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return nullptr;
    }
    return new FakePeer{fd, -1, ntohs(address.sin_port)};
}

uint16_t fakePeerPort(const FakePeer* peer) {
    return peer->port;
}

// Only one client is taken, and later calls keep it; false means no connection is waiting yet.
bool acceptFakePeer(FakePeer* peer) {
    if (peer->client < 0) {
        peer->client = ::accept4(peer->listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    }
    return peer->client >= 0;
}

void readFakePeer(FakePeer* peer, std::string* text) {
    char buffer[4096];
    ssize_t got;
    // recv ends the loop with 0 when the peer closed and -1 when nothing more is there now.
    while (peer->client >= 0 && (got = ::recv(peer->client, buffer, sizeof buffer, 0)) > 0) {
        text->append(buffer, static_cast<size_t>(got));
    }
}

size_t writeFakePeer(FakePeer* peer, const char* bytes, size_t n) {
    if (peer->client < 0) {
        return 0;
    }
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE; any error
    // reports 0 bytes.
    ssize_t sent = ::send(peer->client, bytes, n, MSG_NOSIGNAL);
    return sent > 0 ? static_cast<size_t>(sent) : 0;
}

void hangUpFakePeer(FakePeer* peer) {
    if (peer->client >= 0) {
        ::close(peer->client);
        // Back at -1, a later acceptFakePeer may take a new client.
        peer->client = -1;
    }
}

void stopFakePeer(FakePeer* peer) {
    hangUpFakePeer(peer);
    ::close(peer->listener);
    delete peer;
}
