// x11_reset_proxy.cpp - a display that drops its first connections, as an X
// server does while it resets, and then relays to the real one.
//
//   x11_reset_proxy DROPS
//
// Takes the first free display number from 150 up (its abstract socket
// @/tmp/.X11-unix/XN, which X clients on Linux try first), prints the number
// on a line of its own, then serves that display: each of the first DROPS
// connections is closed once the client has sent its setup request, as an X
// server that resets when its last client leaves closes the connections that
// arrive meanwhile; every later connection is relayed, byte for byte in both
// directions, to the server of $DISPLAY (":N" or ":N.S"). Runs until killed.
// Exit 2 when it cannot listen or $DISPLAY names no local display.
//
// Limits: Unix sockets only; descriptors passed with the data (SCM_RIGHTS)
// are not relayed, which Xlib's core protocol and MIT-SHM do not need.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int FirstDisplay = 150;
constexpr int LastDisplay = 999;

// The abstract address of display n: a 0 byte, then the socket's path.
socklen_t abstractAddress(int n, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    int len = std::snprintf(a->sun_path + 1, sizeof a->sun_path - 1, "/tmp/.X11-unix/X%d", n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(len));
}

int listenOnFreeDisplay(int* number) {
    for (int n = FirstDisplay; n <= LastDisplay; ++n) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        sockaddr_un a;
        socklen_t len = abstractAddress(n, &a);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && listen(fd, 16) == 0) {
            *number = n;
            return fd;
        }
        close(fd);
    }
    return -1;
}

int connectToDisplay(int n) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un a;
    socklen_t len = abstractAddress(n, &a);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* p, ssize_t n) {
    while (n > 0) {
        ssize_t w = send(fd, p, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

// Copies both ways until either side closes, then closes both.
void relay(int client, int server) {
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[65536];
    bool open = true;
    while (open && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2 && open; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
            open = n > 0 && writeAll(fds[1 - i].fd, buffer, n);
        }
    }
    close(client);
    close(server);
}

// Waits (a while at most) for the client's first bytes, then hangs up.
void dropAfterSetupRequest(int client) {
    pollfd p{client, POLLIN, 0};
    if (poll(&p, 1, 2000) > 0) {
        char buffer[4096];
        (void)recv(client, buffer, sizeof buffer, 0);
    }
    close(client);
}

int displayNumber(const char* name) {
    if (!name || name[0] != ':') {
        return -1;
    }
    char* end = nullptr;
    long n = std::strtol(name + 1, &end, 10);
    if (end == name + 1 || (*end != '\0' && *end != '.') || n < 0 || n > 65535) {
        return -1;
    }
    return static_cast<int>(n);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x11_reset_proxy DROPS\n");
        return 2;
    }
    int drops = std::atoi(argv[1]);
    int target = displayNumber(std::getenv("DISPLAY"));
    if (target < 0) {
        std::fprintf(stderr, "x11_reset_proxy: DISPLAY names no local display\n");
        return 2;
    }
    int number = 0;
    int listener = listenOnFreeDisplay(&number);
    if (listener < 0) {
        std::fprintf(stderr, "x11_reset_proxy: no free display number to listen on\n");
        return 2;
    }
    std::printf("%d\n", number);
    std::fflush(stdout);
    for (;;) {
        int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        if (drops > 0) {
            --drops;
            dropAfterSetupRequest(client);
            continue;
        }
        int server = connectToDisplay(target);
        if (server < 0) {
            close(client);
            continue;
        }
        std::thread(relay, client, server).detach();
    }
}
