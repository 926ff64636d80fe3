// sim_ipc_atoms_posix.cpp - GlobalAddAtomA and GlobalDeleteAtom on the
// native IPC layer: one file a string atom, holding its owner and its text.
#include "simlink/posix/ipc_posix_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace IpcPosixLayer {

// Builds "<dir>/a-XXXX" with the atom as four uppercase hex digits, so atom 0xC012 gives
// ".../a-C012"; snprintf reports the length it wanted, so a result not below capacity means the
// path was cut and is refused.
bool atomPath(uint16_t atom, char* out, size_t capacity) {
    char dir[512];
    if (!ipcPosixDirectory(dir, sizeof dir)) {
        return false;
    }
    int n = std::snprintf(out, capacity, "%s/a-%04X", dir, atom);
    return n > 0 && static_cast<size_t>(n) < capacity;
}

// Reads "<pid> <text>"; false when missing or malformed.
bool readAtomFile(const char* path, uint32_t* owner, char* text, size_t capacity) {
    // With O_NOFOLLOW, a symbolic link at the path fails the open instead of being followed.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    char content[300];
    ssize_t n;
    do {
        // A single read of at most 299 bytes, leaving room for the terminator added below; an
        // empty file or a read error fails.
        n = read(fd, content, sizeof content - 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
    if (n <= 0) {
        return false;
    }
    content[n] = '\0';
    char* space = std::strchr(content, ' ');
    // Both parts must be non-empty, so "123 " and " abc" are both refused.
    if (!space || space == content || space[1] == '\0') {
        return false;
    }
    uint32_t pid = 0;
    for (char* p = content; p < space; ++p) {
        // Any non-digit ends the parse; the bound is checked before multiplying, so at most
        // 214748364 times ten plus one digit, which still fits in 32 bits.
        if (*p < '0' || *p > '9' || pid > 0x7FFFFFFF / 10) {
            return false;
        }
        pid = pid * 10 + static_cast<uint32_t>(*p - '0');
    }
    size_t length = std::strlen(space + 1);
    if (length + 1 > capacity) {
        return false;
    }
    std::memcpy(text, space + 1, length + 1);
    *owner = pid;
    return true;
}

namespace {

// Writes a complete atom file under a temporary name; its path in tempPath.
bool writeTempAtomFile(const char* name, char* tempPath, size_t capacity) {
    char dir[512];
    if (!ipcPosixDirectory(dir, sizeof dir)) {
        return false;
    }
    // The counter only changes under the lock, so two adds in one process never share a temp name;
    // the sweep parses this "t-<pid>-<n>" pattern to find leftovers of dead processes.
    int n = std::snprintf(tempPath, capacity, "%s/t-%u-%u", dir, static_cast<unsigned>(getpid()),
                          ++platform.tempCounter);
    if (n <= 0 || static_cast<size_t>(n) >= capacity) {
        return false;
    }
    int fd = open(tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    char content[300];
    // This is the "<pid> <text>" form that readAtomFile parses; a name of at most 255 bytes always
    // fits in 300.
    int length =
        std::snprintf(content, sizeof content, "%u %s", static_cast<unsigned>(getpid()), name);
    bool ok = length > 0 && static_cast<size_t>(length) < sizeof content &&
              ipcPosixWriteAll(fd, content, static_cast<size_t>(length));
    close(fd);
    if (!ok) {
        unlink(tempPath);
    }
    return ok;
}

// Removes the atom files and unfinished temp files that killed processes
// left in the directory. Run at every add of an atom, that is once per link
// opened, so leftovers never pile up.
void sweepStaleAtomsLocked() {
    char dir[512];
    if (!ipcPosixDirectory(dir, sizeof dir)) {
        return;
    }
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d)) {
            char path[800];
            std::snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
            uint32_t owner = 0;
            char text[300];
            unsigned pid = 0, n = 0;
            // Atom files are judged by the owner written inside them, so unreadable or malformed
            // ones are left in place; temp files are judged by the pid in their name.
            if (std::strncmp(e->d_name, "a-", 2) == 0) {
                if (readAtomFile(path, &owner, text, sizeof text) && !ipcPosixProcessAlive(owner)) {
                    unlink(path);
                }
            } else if (std::sscanf(e->d_name, "t-%u-%u", &pid, &n) == 2 &&
                       !ipcPosixProcessAlive(pid)) {
                unlink(path);
            }
        }
        closedir(d);
    }
}

} // namespace

} // namespace IpcPosixLayer

using namespace IpcPosixLayer;

uint16_t ipcAddAtom(const char* name) {
    // A null name, an empty name or one longer than 255 bytes gives 0, the failure value.
    size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length > 255) {
        lastError = IpcErrorInvalidParameter;
        return 0;
    }
    // "#1234" is an integer atom, as on Windows: no table entry.
    if (name[0] == '#' && length > 1) {
        uint32_t value = 0;
        bool digits = true;
        for (const char* p = name + 1; *p && digits; ++p) {
            digits = *p >= '0' && *p <= '9' && value < 0x10000;
            value = value * 10 + static_cast<uint32_t>(*p - '0');
        }
        if (digits) {
            if (value == 0 || value >= FirstStringAtom) {
                lastError = IpcErrorInvalidParameter;
                return 0;
            }
            return static_cast<uint16_t>(value);
        }
    }
    std::lock_guard<std::mutex> guard(platform.lock);
    initialiseLocked();
    // The sweeps run before probing, so slots held by the files of dead processes are free again.
    sweepStaleAtomsLocked();
    sweepStaleMappingsLocked();
    char temp[600];
    if (!writeTempAtomFile(name, temp, sizeof temp)) {
        lastError = IpcErrorAccessDenied;
        return 0;
    }
    // The same name starts at the same slot in every process. If the hash modulo 0x4000 is 5,
    // probing tries 0xC005, then 0xC006, and so on, wrapping from 0xFFFF back to 0xC000.
    uint32_t start = hashNoCase(name) % 0x4000u;
    uint32_t reclaimed = 0;
    for (uint32_t i = 0; i < 0x4000u;) {
        uint16_t atom = static_cast<uint16_t>(FirstStringAtom + (start + i) % 0x4000u);
        char path[600];
        if (!atomPath(atom, path, sizeof path)) {
            break;
        }
        // link() puts the complete file in place or fails: a reader never
        // sees a half-written atom.
        if (link(temp, path) == 0) {
            unlink(temp);
            return atom;
        }
        // Any failure other than an already existing file ends the search.
        if (errno != EEXIST) {
            break;
        }
        uint32_t owner = 0;
        char text[300];
        bool readable = readAtomFile(path, &owner, text, sizeof text);
        bool live = readable && ipcPosixProcessAlive(owner);
        // The same text, ignoring case, means the same atom: with a live owner the existing atom
        // is returned, and with a dead owner rename replaces its file with ours, which makes this
        // process the owner.
        if (readable && sameTextNoCase(text, name)) {
            if (!live && rename(temp, path) != 0) {
                break;
            }
            unlink(temp);
            return atom;
        }
        // An unreadable file or one with a dead owner is removed and the same slot is tried again,
        // since i does not advance. At most 64 files are removed per call; after that such slots
        // are passed over like live ones.
        if (!live && reclaimed < 64) {
            // Left by a process that died without deleting it.
            unlink(path);
            ++reclaimed;
            continue;
        }
        ++i;
    }
    // Either all 0x4000 slots were taken or a file operation failed: the temp file is removed and
    // the failure is reported as out of memory.
    unlink(temp);
    lastError = IpcErrorNotEnoughMemory;
    return 0;
}

void ipcDeleteAtom(uint16_t atom) {
    // Integer atoms have no file, so there is nothing to remove.
    if (atom < FirstStringAtom) {
        return;
    }
    std::lock_guard<std::mutex> guard(platform.lock);
    char path[600];
    uint32_t owner = 0;
    char text[300];
    // Only the owner removes the file; for another process's atom or a missing file the call does
    // nothing and sets no error.
    if (atomPath(atom, path, sizeof path) && readAtomFile(path, &owner, text, sizeof text) &&
        owner == static_cast<uint32_t>(getpid())) {
        unlink(path);
    }
}
