// sim_ipc_client.cpp - SimIpcClient: open with handshake, queue, round trip,
// copy-back, close.
//
// The block is shared with another process, so nothing read back from it is
// trusted: header fields are assembled from bytes (any host, any alignment),
// and the copy-back walk follows the client's own queue, never the sizes or
// addresses found in the block.
#include "simlink/sim_ipc_client.h"

#include <cstdio>
#include <cstring>

namespace SimIpcClient {

ClientState state;

namespace {

using namespace SimIpc;

constexpr uint32_t SendAttempts = 9;
constexpr uint32_t SendTimeoutMilliseconds = 2000;
constexpr uint32_t RetryPauseMilliseconds = 100;
constexpr uint32_t HandshakeAttempts = 5;
constexpr uint32_t HandshakePauseMilliseconds = 100;

uint32_t usedBytes() {
    return static_cast<uint32_t>(state.cursor - state.block);
}

// Every record, a write too, is held to the read's 16-byte bound, and that
// byte bound is the only limit: the notes are sized for the most records it
// admits. Summed in 64 bits: a size near 2^32 must not wrap round into "fits".
bool fits(uint32_t size) {
    return uint64_t{usedBytes()} + size + ReadHeaderSize <= QueueLimit;
}

void note(uint32_t command, uint32_t size, void* destination) {
    QueuedRecord& r = state.queued[state.queuedCount++];
    r.place = usedBytes();
    r.command = command;
    r.size = size;
    r.destination = destination;
}

bool fail(uint32_t* result, uint32_t code) {
    *result = code;
    return false;
}

bool failOpen(uint32_t* result, uint32_t code) {
    close();
    return fail(result, code);
}

// The server leaves command and size as written; a record where either moved
// is treated as the end of the batch, and nothing behind it is copied.
void copyBack(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const QueuedRecord& r = state.queued[i];
        uint8_t* at = state.block + r.place;
        if (load32(at + RecordCommand) != r.command || load32(at + RecordSize) != r.size) {
            store32(at + RecordCommand, CommandEnd);
            return;
        }
        if (r.command == CommandRead && r.destination && r.size != 0) {
            std::memcpy(r.destination, at + ReadHeaderSize, r.size);
        }
    }
}

} // namespace

bool open(uint32_t requestedSimulator, uint32_t* result) {
    if (state.block) {
        return fail(result, AlreadyOpen);
    }
    state.serverVersion = 0;
    state.simulatorVersion = 0;

    bool fallback = false;
    state.serverWindow = ipcFindWindow(PrimaryClass);
    if (!state.serverWindow) {
        state.serverWindow = ipcFindWindow(FallbackClass);
        fallback = true;
        if (!state.serverWindow) {
            return fail(result, NoServerWindow);
        }
    }
    state.messageId = ipcRegisterMessage(MessageName);
    if (state.messageId == 0) {
        return fail(result, MessageNotRegistered);
    }

    // Never reused in this process: a server still holding an old block by
    // name cannot be confused with the new one.
    ++state.openCount;
    char name[64];
    std::snprintf(name, sizeof name, BlockNameFormat, static_cast<unsigned>(ipcProcessId()),
                  static_cast<unsigned>(state.openCount));

    state.atom = ipcAddAtom(name);
    if (state.atom == 0) {
        return failOpen(result, AtomNotAdded);
    }
    // A block of that name that exists already belongs to someone else: never
    // joined, but its handle is ours to close.
    state.mapping = ipcCreateMapping(name, BlockSize);
    uint32_t mappingError = ipcLastError();
    if (!state.mapping || mappingError == IpcErrorAlreadyExists) {
        return failOpen(result, MappingNotCreated);
    }
    state.block = static_cast<uint8_t*>(ipcMapView(state.mapping));
    if (!state.block) {
        return failOpen(result, ViewNotMapped);
    }
    state.cursor = state.block;
    state.queuedCount = 0;

    // ClientVersion as the protocol's little-endian bytes, whatever the host.
    uint8_t clientVersion[2];
    storeLittleEndian(clientVersion, ClientVersion, sizeof clientVersion);
    for (uint32_t attempt = 1; attempt <= HandshakeAttempts; ++attempt) {
        if (state.serverVersion != 0 && state.simulatorVersion != 0) {
            break;
        }
        if (!read(OffsetServerVersion, 4, &state.serverVersion, result) ||
            !read(OffsetSimulatorWord, 4, &state.simulatorVersion, result) ||
            (attempt == 1 && !write(OffsetClientVersion, 2, clientVersion, result))) {
            return failOpen(result, *result);
        }
        if (!process(result)) {
            return failOpen(result, *result);
        }
        ipcSleep(HandshakePauseMilliseconds);
    }

    if (state.serverVersion < LowestServerVersion ||
        (state.simulatorVersion & SimulatorMarkMask) != SimulatorMark) {
        return failOpen(result, fallback ? VersionRejectedFallback : VersionRejected);
    }
    state.simulatorVersion &= SimulatorTypeMask;
    if (requestedSimulator != 0 && requestedSimulator != state.simulatorVersion) {
        return failOpen(result, WrongSimulator);
    }
    *result = Ok;
    return true;
}

void close() {
    state.serverWindow = 0;
    state.messageId = 0;
    if (state.atom) {
        ipcDeleteAtom(state.atom);
        state.atom = 0;
    }
    if (state.block) {
        ipcUnmapView(state.block);
        state.block = nullptr;
    }
    if (state.mapping) {
        ipcCloseMapping(state.mapping);
        state.mapping = 0;
    }
}

namespace {

// Queues one record: a read's data zeroed, a write's copied from source.
bool queue(uint32_t command, uint32_t offset, uint32_t size, void* destination, const void* source,
           uint32_t* result) {
    if (!state.block) {
        return fail(result, NotOpen);
    }
    if (!fits(size)) {
        return fail(result, BlockFull);
    }
    note(command, size, destination);
    uint8_t* at = state.cursor;
    // The wire's destination is 32 bits wide: wider addresses keep only their
    // low half there, and the copy-back uses the full one from the queue.
    storeRecordHeader(at, command, offset, size,
                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(destination)));
    uint8_t* data = at + headerSize(command);
    if (command == CommandRead) {
        std::memset(data, 0, size);
    } else if (size != 0) {
        std::memcpy(data, source, size);
    }
    state.cursor = data + size;
    *result = Ok;
    return true;
}

} // namespace

bool read(uint32_t offset, uint32_t size, void* destination, uint32_t* result) {
    return queue(CommandRead, offset, size, destination, nullptr, result);
}

bool write(uint32_t offset, uint32_t size, const void* source, uint32_t* result) {
    return queue(CommandWrite, offset, size, nullptr, source, result);
}

bool process(uint32_t* result) {
    if (!state.block) {
        return fail(result, NotOpen);
    }
    if (state.cursor == state.block) {
        return fail(result, NothingQueued);
    }
    // From here the queue is empty whatever the outcome; the notes of the
    // records stay in place for the walk below.
    store32(state.cursor, CommandEnd);
    state.cursor = state.block;
    uint32_t queued = state.queuedCount;
    state.queuedCount = 0;

    uint32_t reply = 0;
    bool served = false;
    for (uint32_t send = 0; send < SendAttempts && !served; ++send) {
        served = ipcSendMessageTimeout(state.serverWindow, state.messageId, state.atom, 0,
                                       SendTimeoutMilliseconds, &reply);
        if (!served) {
            ipcSleep(RetryPauseMilliseconds);
        }
    }
    if (!served) {
        return fail(result, ipcLastError() != 0 ? SendFailed : SendTimedOut);
    }
    if (reply != 1) {
        return fail(result, BadReply);
    }
    copyBack(queued);
    *result = Ok;
    return true;
}

} // namespace SimIpcClient
