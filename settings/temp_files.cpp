// temp_files.cpp - names of the temporary files, shared by both platforms:
// making them, reading them back, and the clean-up of ended saves' files.
#include "settings/temp_files.h"

#include <chrono>
#include <cstring>

namespace {

// Names tried before a save gives up. The clock in a name keeps the files
// that crashed processes of the same id left out of the way, and the serial
// tells one process's names apart; a name is taken only in odd cases (a
// clock set back), never sixteen times in a row.
constexpr int TempNameAttempts = 16;

uint64_t clockNanoseconds() {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return now > 0 ? static_cast<uint64_t>(now) : 1; // 0 would not read back
}

// A decimal number of ours at *text: digits, no leading zero (none of ours
// is 0), no overflow; *text moves past it.
bool parseNumber(const char** text, uint64_t* value) {
    const char* p = *text;
    if (*p < '1' || *p > '9') {
        return false;
    }
    uint64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (n > (UINT64_MAX - digit) / 10) {
            return false;
        }
        n = n * 10 + digit;
    }
    *text = p;
    *value = n;
    return true;
}

bool parseLiteral(const char** text, const char* literal) {
    const size_t length = std::strlen(literal);
    if (std::strncmp(*text, literal, length) != 0) {
        return false;
    }
    *text += length;
    return true;
}

struct Cleanup {
    const char* target;
    uint32_t self;
};

void removeIfLeftover(const char* name, void* context) {
    const Cleanup& cleanup = *static_cast<const Cleanup*>(context);
    TempFileStamp stamp;
    if (parseTempFileName(cleanup.target, name, &stamp) &&
        (stamp.processId == cleanup.self || tempFileOwnerEnded(stamp))) {
        removeFile(name);
    }
}

} // namespace

std::string tempFileName(const char* target, const TempFileStamp& stamp) {
    std::string name(target);
    name.append(".").append(std::to_string(stamp.processId));
    name.append(".").append(std::to_string(stamp.clockNanoseconds));
    name.append(".").append(std::to_string(stamp.serial)).append(".tmp");
    return name;
}

bool parseTempFileName(const char* target, const char* name, TempFileStamp* stamp) {
    const char* p = name;
    uint64_t processId = 0;
    TempFileStamp parsed;
    if (!parseLiteral(&p, target) || !parseLiteral(&p, ".") || !parseNumber(&p, &processId) ||
        processId > UINT32_MAX || !parseLiteral(&p, ".") ||
        !parseNumber(&p, &parsed.clockNanoseconds) || !parseLiteral(&p, ".") ||
        !parseNumber(&p, &parsed.serial) || !parseLiteral(&p, ".tmp") || *p != '\0') {
        return false;
    }
    parsed.processId = static_cast<uint32_t>(processId);
    *stamp = parsed;
    return true;
}

bool createTempFile(const char* target, NewFileResult (*create)(const char* name, void* context),
                    void* context, std::string* tempName) {
    static uint64_t serial = 0;
    TempFileStamp stamp;
    stamp.processId = currentProcessId();
    stamp.clockNanoseconds = clockNanoseconds();
    for (int attempt = 0; attempt < TempNameAttempts; ++attempt) {
        stamp.serial = ++serial;
        *tempName = tempFileName(target, stamp);
        const NewFileResult result = create(tempName->c_str(), context);
        if (result != NewFileResult::NameTaken) {
            return result == NewFileResult::Created;
        }
    }
    return false;
}

void removeLeftoverTempFiles(const char* target) {
    Cleanup cleanup{target, currentProcessId()};
    forEachFileBeside(target, removeIfLeftover, &cleanup);
}
