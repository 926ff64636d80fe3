// temp_files.h - the temporary files of replaceFileAtomically(): their names,
// making one, and removing the ones that saves of ended processes left.
//
// A temporary file is named "<target>.<process id>.<clock>.<serial>.tmp",
// each number in decimal without leading zeros: the id of the saving
// process, the wall clock in nanoseconds since 1970 when the name was made,
// and a count of the names the process has made. Nothing reads these files;
// a save that dies between writing one and putting it in place leaves it.
//
// removeLeftoverTempFiles() removes, beside the target, the regular files
// whose name is exactly of that form for that target and whose process can no
// longer be saving: it has ended, or it is the calling process itself (one
// save at a time in a process, so none of its own is in progress). A file of
// a process that runs is never removed. Where the system hands a process id
// on again, the process that now holds it may keep a dead process's file
// until it ends (POSIX); Windows tells them apart by the creation time.
//
// The platform calls at the bottom are implemented in posix/temp_files_posix.cpp
// and win32/temp_files_win32.cpp.
#pragma once

#include <cstdint>
#include <string>

struct TempFileStamp {
    uint32_t processId = 0;
    uint64_t clockNanoseconds = 0;
    uint64_t serial = 0;
};

std::string tempFileName(const char* target, const TempFileStamp& stamp);
// True when `name` is exactly a temporary file name for `target` (the same
// directory part, as written), its numbers in *stamp; false for anything that
// only looks like one.
bool parseTempFileName(const char* target, const char* name, TempFileStamp* stamp);

enum class NewFileResult { Created, NameTaken, Failed };

// Creates a new temporary file for `target`: calls create() with fresh names
// until it makes one (true, the name in *tempName) or fails otherwise than
// by the name being taken (false). `create` must never reuse an existing file.
bool createTempFile(const char* target, NewFileResult (*create)(const char* name, void* context),
                    void* context, std::string* tempName);

void removeLeftoverTempFiles(const char* target);

// --- platform calls ------------------------------------------------------

uint32_t currentProcessId();
// Calls visit() with the name of each regular file in the directory of
// `target`, written as `target` writes its directory part ("dir/x" beside
// "dir/target", "x" beside "target"). visit() may remove the file it is given.
void forEachFileBeside(const char* target, void (*visit)(const char* name, void* context),
                       void* context);
// True only when the process that made a temporary file of this stamp can no
// longer run: no process has the id any more, or (where the system tells)
// the one that has it was started after the stamp.
bool tempFileOwnerEnded(const TempFileStamp& stamp);
bool removeFile(const char* name);
