// temp_files_posix.cpp - the platform calls of temp_files.h on POSIX:
// getpid, readdir + lstat, kill(pid, 0), unlink.
#include "settings/temp_files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

uint32_t currentProcessId() {
    return static_cast<uint32_t>(::getpid());
}

void forEachFileBeside(const char* target, void (*visit)(const char* name, void* context),
                       void* context) {
    const char* slash = std::strrchr(target, '/');
    const std::string prefix(target,
                             slash != nullptr ? static_cast<size_t>(slash + 1 - target) : 0);
    const std::string base = std::string(target + prefix.size()) + ".";
    DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (dir == nullptr) {
        return;
    }
    std::string name;
    while (const dirent* entry = ::readdir(dir)) {
        // Only names that can be ours cost a stat.
        if (std::strncmp(entry->d_name, base.c_str(), base.size()) != 0) {
            continue;
        }
        name.assign(prefix).append(entry->d_name);
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            visit(name.c_str(), context);
        }
    }
    ::closedir(dir);
}

// POSIX does not tell when a process started, so a process that was given
// the id again keeps the dead one's file until it ends itself.
bool tempFileOwnerEnded(const TempFileStamp& stamp) {
    // A larger id would reach kill() as a negative one: a process group.
    if (stamp.processId == 0 || stamp.processId > static_cast<uint32_t>(INT_MAX)) {
        return false;
    }
    // EPERM: it runs, under another user.
    return ::kill(static_cast<pid_t>(stamp.processId), 0) != 0 && errno == ESRCH;
}

bool removeFile(const char* name) {
    return ::unlink(name) == 0;
}
