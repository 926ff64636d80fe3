// sim_ipc_platform_posix.cpp - the native IPC layer's tables and the calls
// of sim_ipc_platform.h that belong to no role of their own: the process id,
// the last error and the sleep (see ipc_posix_tables.h).
#include "simlink/posix/ipc_posix_tables.h"

#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace IpcPosixLayer {

// Zero-initialised storage: initialised is false until initialiseLocked runs.
PosixPlatformState platform;
// Kept per thread, so one thread's failure does not overwrite another thread's code.
thread_local uint32_t lastError;

// Must be called under platform.lock. It sets every socket to -1 once, since zeroed storage would
// otherwise read as descriptor 0.
void initialiseLocked() {
    if (platform.initialised) {
        return;
    }
    for (WindowSlot& w : platform.windows) {
        w.socket = -1;
    }
    platform.initialised = true;
}

// Folds only ASCII letters, so "abc" matches "ABC", while bytes of 128 and above must be equal as
// they are.
bool sameTextNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z') {
            x = static_cast<unsigned char>(x - 32);
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<unsigned char>(y - 32);
        }
        if (x != y) {
            return false;
        }
        if (x == 0) {
            return true;
        }
    }
}

// Letters are uppercased first, matching sameTextNoCase, so "Atom" and "ATOM" hash alike; atom
// probing and registered messages rely on this.
uint32_t hashNoCase(const char* text) {
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = (*p >= 'a' && *p <= 'z') ? static_cast<unsigned char>(*p - 32) : *p;
        h = (h ^ c) * 16777619u;
    }
    return h;
}

// Uses the monotonic clock, so deadlines do not move when the wall clock is changed.
int64_t nowMilliseconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Any errno not listed maps to invalid parameter.
uint32_t errnoToWin32(int e) {
    switch (e) {
    case EACCES:
    case EPERM:
        return IpcErrorAccessDenied;
    case ENOMEM:
    case ENOSPC:
    case EMFILE:
    case ENFILE:
        return IpcErrorNotEnoughMemory;
    default:
        return IpcErrorInvalidParameter;
    }
}

} // namespace IpcPosixLayer

using namespace IpcPosixLayer;

uint32_t ipcProcessId() {
    return static_cast<uint32_t>(getpid());
}

uint32_t ipcLastError() {
    return lastError;
}

void ipcSleep(uint32_t milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep stores the time left in left, so after a signal the sleep resumes with only the
    // remainder.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
