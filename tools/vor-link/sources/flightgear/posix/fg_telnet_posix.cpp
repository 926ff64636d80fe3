// fg_telnet_posix.cpp - the FlightGear source's TCP client on BSD sockets
// (see fg_telnet.h). Handles are the descriptor plus one, so that 0 means
// none.
#include "tools/vor-link/sources/flightgear/fg_telnet.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Handles are the descriptor plus one, so descriptor 0 is handle 1 and handle 0 is none.
int descriptor(FgSocket socket) {
    return static_cast<int>(socket) - 1;
}

struct ThreadStart {
    void (*procedure)(void*);
    void* argument;
};

// The heap record is copied and freed before the procedure runs, so nothing is left to free when
// the procedure never returns.
void* runThread(void* start) {
    ThreadStart s = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    s.procedure(s.argument);
    return nullptr;
}

} // namespace

// POSIX sockets need no process-wide start-up.
bool startFgSockets() {
    return true;
}

bool resolveFgAddress(const char* host, uint16_t port, bool numericOnly, FgAddress* out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is always given as digits, hence AI_NUMERICSERV. AI_NUMERICHOST makes getaddrinfo
    // fail at once on a name instead of looking it up.
    hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
    char service[8];
    // A 16-bit port is at most 5 digits plus the NUL, which fits 8 bytes.
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo* found = nullptr;
    if (getaddrinfo(host, service, &hints, &found) != 0 || !found) {
        return false;
    }
    // Only the first result is used. It is refused when its sockaddr does not fit the 128 bytes of
    // FgAddress, and out is then left unchanged.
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
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Detached: nobody joins the thread, and its resources go when it ends.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, runThread, start) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        // Freed here only when the thread never started; otherwise runThread frees it.
        delete start;
    }
    return started;
}

FgSocket beginFgConnect(const FgAddress& address) {
    sockaddr_storage to{};
    std::memcpy(&to, address.bytes, address.length);
    // SOCK_NONBLOCK makes connect and recv return at once. SOCK_CLOEXEC keeps the socket out of
    // child processes.
    int fd = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    // Lines are small; they should not wait for each other.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // EINPROGRESS means the connection goes on in the background, and checkFgConnect asks about it
    // later.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), address.length) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return 0;
    }
    return static_cast<FgSocket>(fd) + 1;
}

FgConnect checkFgConnect(FgSocket socket) {
    // A zero timeout makes poll return at once. POLLOUT is reported once the connect has finished
    // either way, and SO_ERROR tells success from failure.
    pollfd p{descriptor(socket), POLLOUT, 0};
    int rc = ::poll(&p, 1, 0);
    if (rc == 0) {
        return FgConnect::Pending;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (rc < 0 || getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        return FgConnect::Failed;
    }
    return FgConnect::Connected;
}

bool sendFgBytes(FgSocket socket, const char* bytes, size_t n) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. A
    // partial send counts as failure.
    ssize_t sent = ::send(descriptor(socket), bytes, n, MSG_NOSIGNAL);
    return sent >= 0 && static_cast<size_t>(sent) == n;
}

FgReceive receiveFgBytes(FgSocket socket, char* buffer, size_t cap, size_t* received) {
    *received = 0;
    ssize_t got = ::recv(descriptor(socket), buffer, cap, 0);
    if (got > 0) {
        *received = static_cast<size_t>(got);
        return FgReceive::Data;
    }
    // With no data yet on the non-blocking socket, recv fails with EAGAIN or EWOULDBLOCK. A return
    // of 0 means the peer closed, and any other error counts as closed as well.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return FgReceive::Nothing;
    }
    return FgReceive::Closed;
}

void closeFgSocket(FgSocket socket) {
    // Handle 0 stands for no socket, so it is never passed to close.
    if (socket != 0) {
        ::close(descriptor(socket));
    }
}
