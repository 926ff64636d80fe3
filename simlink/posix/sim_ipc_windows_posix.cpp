// sim_ipc_windows_posix.cpp - FindWindowExA on the native IPC layer: a
// window class is a server's socket, and finding it connects to it.
#include "simlink/posix/ipc_posix_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace IpcPosixLayer {

void disconnect(WindowSlot& w) {
    if (w.socket >= 0) {
        close(w.socket);
    }
    w.socket = -1;
    w.receivedBytes = 0;
    w.lateRepliesOwed = false;
}

Drain drainLateReplies(WindowSlot& w, int64_t deadline) {
    for (;;) {
        ssize_t n = recv(w.socket, w.received + w.receivedBytes,
                         sizeof w.received - w.receivedBytes, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            w.lateRepliesOwed = false;
            return Drain::Empty;
        }
        if (n <= 0) {
            return Drain::Gone;
        }
        w.receivedBytes += static_cast<size_t>(n);
        if (w.receivedBytes == sizeof w.received) {
            IpcPosixReply r;
            std::memcpy(&r, w.received, sizeof r);
            w.receivedBytes = 0;
            if (r.magic != IpcPosixReplyMagic) {
                return Drain::Gone;
            }
        }
        if (nowMilliseconds() >= deadline) {
            return Drain::Flooding;
        }
    }
}

namespace {

int connectTo(const char* path) {
    // No socket file, no server: one system call instead of three. Without a
    // simulator the connector asks for two classes every second, for hours.
    if (access(path, F_OK) != 0) {
        return -1;
    }
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
    int r;
    do {
        r = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        close(s);
        return -1;
    }
    // Non-blocking from here on: every wait goes through poll with the send's
    // time-out, so a server that stops reading cannot block a send for ever.
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    return s;
}

IpcWindow windowHandle(int slot, uint32_t generation) {
    return (static_cast<IpcWindow>(generation) << 4) | static_cast<IpcWindow>(slot + 1);
}

} // namespace

WindowSlot* windowOf(IpcWindow handle) {
    int slot = static_cast<int>(handle & 0xF) - 1;
    if (slot < 0 || slot >= WindowSlots) {
        return nullptr;
    }
    WindowSlot& w = platform.windows[slot];
    if (w.socket < 0 || static_cast<uint32_t>(handle >> 4) != w.generation) {
        return nullptr;
    }
    return &w;
}

} // namespace IpcPosixLayer

using namespace IpcPosixLayer;

IpcWindow ipcFindWindow(const char* className) {
    char path[sizeof(sockaddr_un::sun_path)];
    if (!className || std::strlen(className) >= sizeof(WindowSlot::className) ||
        !ipcPosixWindowPath(className, path, sizeof path)) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(platform.lock);
    initialiseLocked();
    int slot = -1;
    for (int i = 0; i < WindowSlots && slot < 0; ++i) {
        if (platform.windows[i].className[0] &&
            sameTextNoCase(platform.windows[i].className, className)) {
            slot = i;
        }
    }
    if (slot >= 0) {
        WindowSlot& w = platform.windows[slot];
        // Only whether the server is still there: a flood says it is.
        if (w.socket >= 0 && drainLateReplies(w, nowMilliseconds()) != Drain::Gone) {
            return windowHandle(slot, w.generation);
        }
        disconnect(w);
    } else {
        for (int i = 0; i < WindowSlots && slot < 0; ++i) {
            if (!platform.windows[i].className[0]) {
                slot = i;
            }
        }
        if (slot < 0) {
            return 0;
        }
    }
    // A connect both finds the server and proves it alive: a socket file left
    // by a killed server refuses it.
    int s = connectTo(path);
    if (s < 0) {
        return 0;
    }
    WindowSlot& w = platform.windows[slot];
    std::snprintf(w.className, sizeof w.className, "%s", className);
    w.socket = s;
    w.receivedBytes = 0;
    w.lateRepliesOwed = false;
    w.generation = (w.generation + 1) & 0x0FFFFFFF;
    if (w.generation == 0) {
        w.generation = 1;
    }
    return windowHandle(slot, w.generation);
}
