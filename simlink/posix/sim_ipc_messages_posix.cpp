// sim_ipc_messages_posix.cpp - RegisterWindowMessageA and
// SendMessageTimeoutA on the native IPC layer: a request on the window's
// connection and the wait for its own reply.
#include "simlink/posix/ipc_posix_tables.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>

namespace IpcPosixLayer {} // namespace IpcPosixLayer

using namespace IpcPosixLayer;

uint32_t ipcRegisterMessage(const char* name) {
    if (!name || !*name) {
        lastError = IpcErrorInvalidParameter;
        return 0;
    }
    // Stable per name in every process, without case, in the range Windows
    // gives registered messages.
    return 0xC000u + hashNoCase(name) % 0x4000u;
}

bool ipcSendMessageTimeout(IpcWindow window, uint32_t message, uintptr_t firstParam,
                           intptr_t secondParam, uint32_t timeoutMilliseconds, uint32_t* reply) {
    std::lock_guard<std::mutex> guard(platform.lock);
    initialiseLocked();
    WindowSlot* w = windowOf(window);
    if (!w) {
        lastError = IpcErrorInvalidWindowHandle;
        return false;
    }
    // One deadline bounds the whole send, whatever the peer sends meanwhile:
    // the drain, the request and the wait for its own reply.
    const int64_t deadline = nowMilliseconds() + timeoutMilliseconds;
    Drain drained = w->lateRepliesOwed ? drainLateReplies(*w, deadline) : Drain::Empty;
    if (drained == Drain::Gone) {
        disconnect(*w);
        lastError = IpcErrorInvalidWindowHandle;
        return false;
    }
    if (drained == Drain::Flooding) {
        lastError = 0;
        return false;
    }
    IpcPosixRequest request{IpcPosixRequestMagic,
                            ++w->sequence,
                            message,
                            0,
                            static_cast<uint64_t>(firstParam),
                            static_cast<int64_t>(secondParam)};
    const char* out = reinterpret_cast<const char*>(&request);
    size_t outLeft = sizeof request;
    bool mayWrite = true; // try at once; poll only when the socket is full
    for (;;) {
        if (outLeft && mayWrite) {
            ssize_t n = send(w->socket, out, outLeft, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                mayWrite = false;
            } else if (n <= 0) {
                disconnect(*w);
                lastError = IpcErrorInvalidWindowHandle;
                return false;
            } else {
                out += n;
                outLeft -= static_cast<size_t>(n);
                continue;
            }
        }
        // Tested on every pass, not only by poll: replies to other requests
        // keep the socket readable, and would otherwise keep this loop going.
        int64_t left = deadline - nowMilliseconds();
        left = left < 0 ? 0 : (left > 0x7FFFFFFF ? 0x7FFFFFFF : left);
        int ready = 0;
        if (left > 0) {
            pollfd p{w->socket, static_cast<short>(outLeft ? POLLOUT : POLLIN), 0};
            ready = poll(&p, 1, static_cast<int>(left));
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            disconnect(*w);
            lastError = IpcErrorInvalidWindowHandle;
            return false;
        }
        if (ready == 0) {
            // Timed out as SendMessageTimeout does: no error code. A request
            // sent only in part cannot be finished later, so that connection
            // is given up.
            if (outLeft != 0 && outLeft != sizeof request) {
                disconnect(*w);
            } else if (outLeft == 0) {
                w->lateRepliesOwed = true;
            }
            lastError = 0;
            return false;
        }
        if (outLeft) {
            mayWrite = true;
            continue;
        }
        ssize_t n = recv(w->socket, w->received + w->receivedBytes,
                         sizeof w->received - w->receivedBytes, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (n <= 0) {
            // The server died or closed the connection, before or during the
            // request: its window is gone.
            disconnect(*w);
            lastError = IpcErrorInvalidWindowHandle;
            return false;
        }
        w->receivedBytes += static_cast<size_t>(n);
        if (w->receivedBytes < sizeof w->received) {
            continue;
        }
        IpcPosixReply r;
        std::memcpy(&r, w->received, sizeof r);
        w->receivedBytes = 0;
        if (r.magic != IpcPosixReplyMagic) {
            disconnect(*w);
            lastError = IpcErrorInvalidWindowHandle;
            return false;
        }
        if (r.sequence != request.sequence) {
            continue; // the late answer to an earlier, timed-out request
        }
        if (reply) {
            // The reply is 32 bits wide: a wider result must not pass for a
            // small one by losing its upper half.
            *reply = r.result > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(r.result);
        }
        return true;
    }
}
