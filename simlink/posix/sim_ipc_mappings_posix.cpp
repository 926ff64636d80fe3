// sim_ipc_mappings_posix.cpp - CreateFileMappingA, MapViewOfFile and their
// releases on the native IPC layer: POSIX shared memory with a trailer that
// names its creator.
#include "simlink/posix/ipc_posix_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IpcPosixLayer {

// A handle is the slot index plus one, so 0 is never valid and 1 to 16 name the slots.
MappingSlot* mappingOf(IpcMapping handle) {
    if (handle == 0 || handle > MappingSlots) {
        return nullptr;
    }
    MappingSlot& m = platform.mappings[handle - 1];
    return m.used ? &m : nullptr;
}

// The trailer is the last bytes of the object. It is valid only when the magic matches and the
// recorded size plus the trailer equals the file size, so an object still zero-sized, or truncated
// but with its trailer not yet written, fails.
bool readTrailer(int fd, IpcPosixMappingTrailer* trailer) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof *trailer)) {
        return false;
    }
    if (pread(fd, trailer, sizeof *trailer, st.st_size - static_cast<off_t>(sizeof *trailer)) !=
        static_cast<ssize_t>(sizeof *trailer)) {
        return false;
    }
    return trailer->magic == IpcPosixMappingMagic &&
           static_cast<off_t>(trailer->size) + static_cast<off_t>(sizeof *trailer) == st.st_size;
}

// Takes the first free slot, or returns 0 when all 16 are used; the name is copied and cut at 255
// bytes.
IpcMapping storeMapping(int fd, uint32_t size, bool creator, const char* shmName) {
    for (int i = 0; i < MappingSlots; ++i) {
        MappingSlot& m = platform.mappings[i];
        if (!m.used) {
            m.used = true;
            m.creator = creator;
            m.fd = fd;
            m.size = size;
            std::snprintf(m.shmName, sizeof m.shmName, "%s", shmName);
            return static_cast<IpcMapping>(i + 1);
        }
    }
    return 0;
}

// Removes the shared memory of dead creators under this directory's prefix;
// run with the sweep of the atoms.
void sweepStaleMappingsLocked() {
    // The prefix that ipcPosixMappingName gives this directory.
    char prefix[64];
    if (!ipcPosixMappingName("x", prefix, sizeof prefix)) {
        return;
    }
    size_t prefixLength = std::strlen(prefix) - 2; // without "/" and the trailing "x"
    // On Linux, shared memory objects appear as files in /dev/shm without the leading slash, so
    // the match starts at prefix + 1.
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d)) {
            if (std::strncmp(e->d_name, prefix + 1, prefixLength) != 0) {
                continue;
            }
            char shmName[300];
            std::snprintf(shmName, sizeof shmName, "/%s", e->d_name);
            int fd = shm_open(shmName, O_RDWR | O_CLOEXEC, 0600);
            if (fd < 0) {
                continue;
            }
            IpcPosixMappingTrailer trailer{};
            // Only complete objects whose creator is dead are removed; one still being set up has
            // no valid trailer and is kept.
            bool stale = readTrailer(fd, &trailer) && !ipcPosixProcessAlive(trailer.ownerPid);
            close(fd);
            if (stale) {
                shm_unlink(shmName);
            }
        }
        closedir(d);
    }
}

} // namespace IpcPosixLayer

using namespace IpcPosixLayer;

IpcMapping ipcCreateMapping(const char* name, uint32_t size) {
    char shmName[256];
    // A size of zero, a size over 1 GiB (1u << 30) or a name that cannot be formed is refused.
    if (size == 0 || size > MaximumMappingSize ||
        !ipcPosixMappingName(name, shmName, sizeof shmName)) {
        lastError = IpcErrorInvalidParameter;
        return 0;
    }
    std::lock_guard<std::mutex> guard(platform.lock);
    initialiseLocked();
    // Each removal of a stale or vanished object leads to another try at creating it; after three
    // tries the call gives up with access denied.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_EXCL lets only one process create the object; a racing creator gets EEXIST and joins
        // the existing object below.
        int fd = shm_open(shmName, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            IpcPosixMappingTrailer trailer{IpcPosixMappingMagic, static_cast<uint32_t>(getpid()),
                                           size, 0};
            // The object is sized for the usable bytes plus the trailer, and the trailer goes at
            // offset size, after the usable bytes. On failure the name is unlinked so no
            // half-built object is left behind.
            if (ftruncate(fd, static_cast<off_t>(size) + static_cast<off_t>(sizeof trailer)) != 0 ||
                pwrite(fd, &trailer, sizeof trailer, size) !=
                    static_cast<ssize_t>(sizeof trailer)) {
                uint32_t e = errnoToWin32(errno);
                close(fd);
                shm_unlink(shmName);
                lastError = e;
                return 0;
            }
            // A creator's slot unlinks the name when it is closed.
            IpcMapping handle = storeMapping(fd, size, true, shmName);
            if (!handle) {
                close(fd);
                shm_unlink(shmName);
                lastError = IpcErrorNotEnoughMemory;
                return 0;
            }
            lastError = 0;
            return handle;
        }
        if (errno != EEXIST) {
            lastError = errnoToWin32(errno);
            return 0;
        }
        fd = shm_open(shmName, O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            continue; // removed meanwhile: create it anew
        }
        IpcPosixMappingTrailer trailer{};
        bool complete = readTrailer(fd, &trailer);
        if (complete && !ipcPosixProcessAlive(trailer.ownerPid)) {
            // Its creator died without closing it: on Windows the object would
            // have gone with the creator's last handle.
            close(fd);
            shm_unlink(shmName);
            continue;
        }
        // An existing mapping: a handle to it, and ERROR_ALREADY_EXISTS.
        // One still being set up by its creator counts as existing too.
        uint32_t existingSize = complete ? trailer.size : 0;
        IpcMapping handle = storeMapping(fd, existingSize, false, shmName);
        if (!handle) {
            close(fd);
            lastError = IpcErrorNotEnoughMemory;
            return 0;
        }
        // As with CreateFileMapping, a valid handle comes back with ALREADY_EXISTS, and the caller
        // decides whether to use it.
        lastError = IpcErrorAlreadyExists;
        return handle;
    }
    lastError = IpcErrorAccessDenied;
    return 0;
}

void* ipcMapView(IpcMapping mapping) {
    std::lock_guard<std::mutex> guard(platform.lock);
    MappingSlot* m = mappingOf(mapping);
    if (!m || m->size == 0) {
        lastError = IpcErrorInvalidParameter;
        return nullptr;
    }
    for (ViewSlot& v : platform.views) {
        if (!v.address) {
            // Maps length size from offset 0, so the view covers the usable bytes and the trailer
            // lies past its end. Each call takes a new slot from the 16 that all mappings share.
            void* address = mmap(nullptr, m->size, PROT_READ | PROT_WRITE, MAP_SHARED, m->fd, 0);
            if (address == MAP_FAILED) {
                lastError = errnoToWin32(errno);
                return nullptr;
            }
            v.address = address;
            v.length = m->size;
            return address;
        }
    }
    lastError = IpcErrorNotEnoughMemory;
    return nullptr;
}

void ipcUnmapView(void* view) {
    std::lock_guard<std::mutex> guard(platform.lock);
    for (ViewSlot& v : platform.views) {
        // A null or unknown address does nothing.
        if (view && v.address == view) {
            munmap(v.address, v.length);
            v.address = nullptr;
            v.length = 0;
            return;
        }
    }
}

void ipcCloseMapping(IpcMapping mapping) {
    std::lock_guard<std::mutex> guard(platform.lock);
    MappingSlot* m = mappingOf(mapping);
    if (!m) {
        return;
    }
    close(m->fd);
    // The name goes with its creator's handle; views still mapped elsewhere,
    // such as the server's, stay valid until they are unmapped.
    if (m->creator) {
        shm_unlink(m->shmName);
    }
    *m = MappingSlot{};
}
