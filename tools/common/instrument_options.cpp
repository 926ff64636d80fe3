// instrument_options.cpp - the tools' reading and printing of the
// instrument's values (see instrument_options.h).
#include "tools/common/instrument_options.h"

#include <cerrno>
#include <cstdlib>

// Base 0 lets strtoll read decimal and 0x hexadecimal, and also treats a leading 0 as octal, so
// "010" gives 8; leading whitespace is skipped by strtoll.
bool parseWholeNumber(const char* text, int64_t* out) {
    if (!text || !*text) {
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno only on overflow, so it is cleared first; otherwise a stale value would
    // reject good text.
    errno = 0;
    long long v = std::strtoll(text, &end, 0);
    // end must reach the terminator: "12x" stops at 'x' and fails, "12" passes.
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *out = v;
    return true;
}

bool parseInstrumentValue(const InstrumentFieldRow& field, const char* text, int32_t* out) {
    int64_t v = 0;
    // The range is inclusive and is checked on the 64-bit value before narrowing, so out is
    // written only with an in-range value and is left untouched on any failure.
    if (!parseWholeNumber(text, &v) || v < field.low || v > field.high) {
        return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
}

void reportValueRange(FILE* err, const char* prefix, const char* name, int32_t low, int32_t high,
                      const char* text) {
    std::fprintf(err, "%s%s needs a whole number from %d to %d, not '%s'\n", prefix, name,
                 static_cast<int>(low), static_cast<int>(high), text ? text : "");
}

void printValueOption(FILE* out, const char* prefix, const char* name, const char* metavar,
                      int32_t low, int32_t high, const char* meaning) {
    char left[40];
    // left holds 39 characters; a longer prefix, name and metavar is cut short rather than
    // overflowing.
    std::snprintf(left, sizeof left, "%s%s%s", prefix, name, metavar);
    std::fprintf(out, "  %-20s %s (%d..%d)\n", left, meaning, static_cast<int>(low),
                 static_cast<int>(high));
}

void printInstrumentOptions(FILE* out, const char* prefix, const char* metavar,
                            bool withConnected) {
    for (const InstrumentFieldRow& f : instrumentFields) {
        // The Connected row is printed only when withConnected is set; every other row is always
        // printed.
        if (f.field != InstrumentField::Connected || withConnected) {
            printValueOption(out, prefix, f.name, metavar, f.low, f.high, f.meaning);
        }
    }
}
