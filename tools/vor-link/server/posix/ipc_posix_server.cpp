// ipc_posix_server.cpp - the server side of the native IPC layer: owning a
// window class, taking sent messages and answering them, and finding the
// block a message names by the client's atom and mapping tables.
#include "tools/vor-link/server/posix/ipc_posix_server.h"

#include "simlink/posix/ipc_posix_shared.h"
#include "simlink/posix/ipc_posix_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A stream socket and the address of path; -1 when no socket can be made.
int unixSocket(const char* path, sockaddr_un* address) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    // snprintf cuts off a path longer than sun_path, but ipcServerAnnounce's buffers are the size
    // of sun_path and it refuses a name that did not fit, so its paths arrive whole.
    std::snprintf(address->sun_path, sizeof address->sun_path, "%s", path);
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// A class counts as owned only when a connection to its socket succeeds; a socket file left by a
// dead process refuses the connection, and a missing file fails too, so both read as free.
bool isLiveServer(const char* path) {
    sockaddr_un address;
    int s = unixSocket(path, &address);
    if (s < 0) {
        return false;
    }
    bool live = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return live;
}

// Frees the slot for the next accept and throws away any half-received request, so a new client's
// bytes never follow an old one's.
void dropConnection(IpcPosixServerConnection& c) {
    if (c.socket >= 0) {
        close(c.socket);
    }
    c.socket = -1;
    c.pendingBytes = 0;
}

// Takes one complete request out of a connection's buffer.
bool takeRequest(IpcPosixServer* server, int index, IpcPosixMessage* message) {
    IpcPosixServerConnection& c = server->connections[index];
    // Requests have a fixed size; with fewer bytes than one, the rest has not arrived yet and what
    // is there stays buffered.
    if (c.pendingBytes < sizeof(IpcPosixRequest)) {
        return false;
    }
    IpcPosixRequest r;
    // The request is copied out before the buffer is shifted, so the memmove can move any bytes of
    // a following request to the front.
    std::memcpy(&r, c.pending, sizeof r);
    c.pendingBytes -= sizeof r;
    std::memmove(c.pending, c.pending + sizeof r, c.pendingBytes);
    // With a wrong magic the stream is out of step, and no later request boundary can be trusted,
    // so the whole connection goes.
    if (r.magic != IpcPosixRequestMagic) {
        dropConnection(c);
        return false;
    }
    *message = IpcPosixMessage{index, r.sequence, r.message, r.firstParam, r.secondParam};
    return true;
}

} // namespace

bool ipcServerAnnounce(IpcPosixServer* server, const char* className) {
    *server = IpcPosixServer{};
    server->listenSocket = -1;
    for (IpcPosixServerConnection& c : server->connections) {
        c.socket = -1;
    }
    char path[sizeof server->path];
    if (!ipcPosixWindowPath(className, path, sizeof path)) {
        return false;
    }
    // This is checked before anything is bound, because the rename below would otherwise replace a
    // live owner's file and take its class.
    if (isLiveServer(path)) {
        return false; // the class has a live owner
    }
    // Bound and listening under a private name first, then renamed into
    // place: a client never meets a socket that exists but does not listen
    // yet, and the rename replaces a dead server's file in one step.
    char temp[sizeof server->path];
    // The pid suffix stops two servers that start at once from sharing the temporary name; a name
    // that snprintf would cut short is refused rather than bound.
    int n = std::snprintf(temp, sizeof temp, "%s.%u", path, static_cast<unsigned>(getpid()));
    if (n <= 0 || static_cast<size_t>(n) >= sizeof temp) {
        return false;
    }
    sockaddr_un address;
    int s = unixSocket(temp, &address);
    if (s < 0) {
        return false;
    }
    // This removes a leftover file with the same temporary name, which would make bind fail.
    unlink(temp);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0 ||
        rename(temp, path) != 0) {
        close(s);
        unlink(temp);
        return false;
    }
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
    server->listenSocket = s;
    server->announced = true;
    std::snprintf(server->path, sizeof server->path, "%s", path);
    return true;
}

bool ipcServerReceive(IpcPosixServer* server, int timeoutMilliseconds, IpcPosixMessage* message) {
    if (!server->announced) {
        return false;
    }
    for (int i = 0; i < IpcPosixServerConnections; ++i) {
        if (server->connections[i].socket >= 0 && takeRequest(server, i, message)) {
            return true;
        }
    }
    pollfd fds[1 + IpcPosixServerConnections];
    int index[1 + IpcPosixServerConnections];
    int count = 0;
    bool room = false;
    // The listening socket is polled only while a slot is free; until one is, new clients wait in
    // the backlog of 16.
    for (int i = 0; i < IpcPosixServerConnections; ++i) {
        if (server->connections[i].socket >= 0) {
            fds[count] = pollfd{server->connections[i].socket, POLLIN, 0};
            index[count++] = i;
        } else {
            room = true;
        }
    }
    if (room) {
        fds[count] = pollfd{server->listenSocket, POLLIN, 0};
        index[count++] = -1;
    }
    // A time-out returns 0 and a signal returns -1, and either one ends the call with no message.
    int ready = poll(fds, static_cast<nfds_t>(count), timeoutMilliseconds);
    if (ready <= 0) {
        return false;
    }
    bool got = false;
    for (int k = 0; k < count; ++k) {
        if (!fds[k].revents) {
            continue;
        }
        if (index[k] < 0) {
            int c = accept4(server->listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                for (IpcPosixServerConnection& slot : server->connections) {
                    if (slot.socket < 0) {
                        slot.socket = c;
                        slot.pendingBytes = 0;
                        c = -1;
                        break;
                    }
                }
                if (c >= 0) {
                    close(c);
                }
            }
            continue;
        }
        IpcPosixServerConnection& c = server->connections[index[k]];
        // The read is limited to the room left in the 64-byte buffer, so a request that arrives in
        // part waits for a later call to finish it.
        ssize_t n = recv(c.socket, c.pending + c.pendingBytes, sizeof c.pending - c.pendingBytes,
                         MSG_DONTWAIT);
        // When poll's readiness has gone stale, recv gives EAGAIN and the connection is kept.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        // 0 means the client hung up; any other error drops it too.
        if (n <= 0) {
            dropConnection(c);
            continue;
        }
        c.pendingBytes += static_cast<size_t>(n);
        // Only the first complete request is returned. Any others, from this connection or
        // another, stay buffered, and the loop at the top of the next call hands them out before
        // any waiting.
        if (!got && takeRequest(server, index[k], message)) {
            got = true;
        }
    }
    return got;
}

bool ipcServerReply(IpcPosixServer* server, const IpcPosixMessage& message, uint64_t result) {
    if (message.connection < 0 || message.connection >= IpcPosixServerConnections) {
        return false;
    }
    IpcPosixServerConnection& c = server->connections[message.connection];
    if (c.socket < 0) {
        return false;
    }
    // The request's sequence is echoed so that the client can match the answer to its request.
    IpcPosixReply r{IpcPosixReplyMagic, message.sequence, result};
    const char* p = reinterpret_cast<const char*>(&r);
    size_t left = sizeof r;
    // The loop goes round on short sends. MSG_NOSIGNAL turns a vanished peer into an error instead
    // of SIGPIPE, and with MSG_DONTWAIT a full socket buffer also counts as failure.
    while (left > 0) {
        // A client that no longer reads its answers is dropped rather than
        // allowed to stall the server.
        ssize_t n = send(c.socket, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            dropConnection(c);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void ipcServerClose(IpcPosixServer* server) {
    if (!server->announced) {
        return;
    }
    // Remove the name first. No other server can have replaced it while we
    // were alive: announcing refuses a class whose owner answers.
    unlink(server->path);
    for (IpcPosixServerConnection& c : server->connections) {
        dropConnection(c);
    }
    close(server->listenSocket);
    server->listenSocket = -1;
    server->announced = false;
}

using namespace IpcPosixLayer;

uint32_t ipcGetAtomName(uint16_t atom, char* buffer, uint32_t capacity) {
    if (atom < FirstStringAtom || !buffer || capacity == 0) {
        return 0;
    }
    char path[600];
    uint32_t owner = 0;
    char text[300];
    // The atom file's owner is read but not used here.
    if (!atomPath(atom, path, sizeof path) || !readAtomFile(path, &owner, text, sizeof text)) {
        return 0;
    }
    size_t length = std::strlen(text);
    // The text and its NUL must both fit. A longer text gives 0 rather than a cut-down name, so no
    // block is opened by a shortened name.
    if (length + 1 > capacity) {
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    // The returned length does not count the NUL.
    return static_cast<uint32_t>(length);
}

IpcMapping ipcOpenMapping(const char* name) {
    char shmName[256];
    if (!ipcPosixMappingName(name, shmName, sizeof shmName)) {
        lastError = IpcErrorInvalidParameter;
        return 0;
    }
    // platform.lock guards the mapping table that storeMapping and mappingOf share.
    std::lock_guard<std::mutex> guard(platform.lock);
    initialiseLocked();
    // Without O_CREAT, only an object that already exists is opened.
    int fd = shm_open(shmName, O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        lastError = 2; // ERROR_FILE_NOT_FOUND
        return 0;
    }
    IpcPosixMappingTrailer trailer{};
    if (!readTrailer(fd, &trailer)) {
        close(fd);
        lastError = 2;
        return 0;
    }
    // The size comes from the trailer written by the mapping's creator. When storeMapping takes no
    // slot, the descriptor is closed here.
    IpcMapping handle = storeMapping(fd, trailer.size, false, shmName);
    if (!handle) {
        close(fd);
        lastError = IpcErrorNotEnoughMemory;
    }
    return handle;
}

uint32_t ipcMappingSize(IpcMapping mapping) {
    std::lock_guard<std::mutex> guard(platform.lock);
    MappingSlot* m = mappingOf(mapping);
    return m ? m->size : 0;
}
