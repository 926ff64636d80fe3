// temp_files_win32.cpp - the platform calls of temp_files.h on Win32 (ANSI):
// GetCurrentProcessId, FindFirstFileA, OpenProcess + GetProcessTimes,
// DeleteFileA.
#include "settings/temp_files.h"

#include <windows.h>

#include <string>

namespace {

// Windows hands process ids on again at once, so a running process with the
// id may be a later one: a file stamped before that process was created is
// not its own. The margin keeps a clock set back a little from making a
// running save's file look older than its process.
constexpr uint64_t CreationMarginNanoseconds = uint64_t{10} * 1000 * 1000 * 1000;
constexpr uint64_t FileTimeOfUnixEpoch = 116444736000000000; // 100 ns units since 1601

uint64_t unixNanoseconds(FILETIME time) {
    const uint64_t ticks = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return ticks > FileTimeOfUnixEpoch ? (ticks - FileTimeOfUnixEpoch) * 100 : 0;
}

} // namespace

uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

void forEachFileBeside(const char* target, void (*visit)(const char* name, void* context),
                       void* context) {
    const std::string whole(target);
    const size_t cut = whole.find_last_of("/\\:");
    const std::string prefix = cut == std::string::npos ? std::string() : whole.substr(0, cut + 1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    std::string name;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
            0) {
            name.assign(prefix).append(found.cFileName);
            visit(name.c_str(), context);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool tempFileOwnerEnded(const TempFileStamp& stamp) {
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, stamp.processId);
    if (process == nullptr) {
        // No process has the id; any other refusal (access denied) means one runs.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    FILETIME created, exited, kernel, user;
    if (!ended && GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        const uint64_t createdAt = unixNanoseconds(created);
        ended = createdAt > CreationMarginNanoseconds &&
                stamp.clockNanoseconds < createdAt - CreationMarginNanoseconds;
    }
    CloseHandle(process);
    return ended;
}

bool removeFile(const char* name) {
    return DeleteFileA(name) != 0;
}
