// ipc_posix_tables.h - the process's side of the native IPC layer, shared
// by its files by role (internal to simlink/posix/ and vor-link's server
// look-ups):
//   sim_ipc_platform_posix.cpp   these tables, last error, process id, sleep
//   sim_ipc_windows_posix.cpp    finding a window: a connection to its server
//   sim_ipc_messages_posix.cpp   registered messages and the timed send
//   sim_ipc_atoms_posix.cpp      the atom files
//   sim_ipc_mappings_posix.cpp   named shared memory and its views
//
// Handles are small numbers: a slot index and, for windows, a generation, so
// that a window handle found before its server went away fails with
// ERROR_INVALID_WINDOW_HANDLE, as a destroyed window's handle does, even when
// a new server owns the class by then. One lock guards the tables and is held
// for a whole send: a connection carries one request at a time.
//
// Limits: 8 window classes, 16 mappings and 16 views per process; atoms are
// owned by the process that added them (no reference count across processes).
#pragma once

#include "simlink/posix/ipc_posix_shared.h"
#include "simlink/sim_ipc_platform.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace IpcPosixLayer {

constexpr int WindowSlots = 8;
constexpr int MappingSlots = 16;
constexpr int ViewSlots = 16;
constexpr uint32_t MaximumMappingSize = 1u << 30;

struct WindowSlot {
    char className[96];
    int socket; // -1 when not connected
    uint32_t generation;
    uint32_t sequence;
    uint8_t received[sizeof(IpcPosixReply)];
    size_t receivedBytes;
    // A request went out and its send gave up before the reply: replies may
    // arrive late, and the next send drains them first. Otherwise nothing is
    // owed, and whatever the peer sends unasked meets the wait for the reply,
    // which treats it as the drain would: one system call less a send.
    bool lateRepliesOwed;
};

struct MappingSlot {
    bool used;
    bool creator;
    int fd;
    uint32_t size; // usable bytes; the trailer follows
    char shmName[256];
};

struct ViewSlot {
    void* address;
    size_t length;
};

struct PosixPlatformState {
    std::mutex lock;
    bool initialised;
    WindowSlot windows[WindowSlots];
    MappingSlot mappings[MappingSlots];
    ViewSlot views[ViewSlots];
    uint32_t tempCounter;
};

extern PosixPlatformState platform;
extern thread_local uint32_t lastError;

void initialiseLocked();
bool sameTextNoCase(const char* a, const char* b);
uint32_t hashNoCase(const char* text);
int64_t nowMilliseconds();
uint32_t errnoToWin32(int e);

// Windows (sim_ipc_windows_posix.cpp).
enum class Drain { Empty, Gone, Flooding };
void disconnect(WindowSlot& w);
// Reads what has arrived without waiting. Replies that arrive now belong to
// requests that timed out earlier and are dropped. Gone: the server has hung
// up or sent something that is not a reply. Flooding: data was still coming
// at the deadline; a peer that never stops sending cannot hold the caller.
Drain drainLateReplies(WindowSlot& w, int64_t deadline);
WindowSlot* windowOf(IpcWindow handle);

// Atoms (sim_ipc_atoms_posix.cpp).
constexpr uint16_t FirstStringAtom = 0xC000;
bool atomPath(uint16_t atom, char* out, size_t capacity);
// Reads "<pid> <text>"; false when missing or malformed.
bool readAtomFile(const char* path, uint32_t* owner, char* text, size_t capacity);

// Mappings (sim_ipc_mappings_posix.cpp).
bool readTrailer(int fd, IpcPosixMappingTrailer* trailer);
IpcMapping storeMapping(int fd, uint32_t size, bool creator, const char* shmName);
MappingSlot* mappingOf(IpcMapping handle);
void sweepStaleMappingsLocked();

} // namespace IpcPosixLayer
