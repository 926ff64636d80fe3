// instrument_options.cpp - the tools' names, ranges and meanings of the
// instrument's values (see instrument_options.h).
#include "tools/common/instrument_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Ranges are those of each field's type; meanings as the gauge draws them.
const InstrumentOption instrumentOptions[7] = {
    {InstrumentField::Connected, "connected", nullptr, 0, 1,
     "1 link up; 0 shows the not-connected lamp"},
    {InstrumentField::ToFrom, "to-from", "tofrom", -128, 127,
     "0 no signal (NAV OFF), 1 TO, 2 FROM"},
    {InstrumentField::LocNeedle, "loc", nullptr, -128, 127,
     "course deviation, + right; full scale 127"},
    {InstrumentField::ObsDegrees, "obs", nullptr, 0, 65535, "course on the card, in degrees"},
    {InstrumentField::GsFlag, "gs-flag", "gsflag", 0, 255,
     "1 glide slope valid; other values: GS OFF"},
    {InstrumentField::GsNeedle, "gs", nullptr, -128, 127,
     "glide-slope deviation, + down; full scale 127"},
    {InstrumentField::Lights, "lights", nullptr, 0, 65535,
     "light switch bits; 0x20 the panel lights"},
};

const InstrumentOption* findInstrumentOption(const char* name) {
    for (const InstrumentOption& o : instrumentOptions) {
        if (std::strcmp(name, o.name) == 0 || (o.oldName && std::strcmp(name, o.oldName) == 0)) {
            return &o;
        }
    }
    return nullptr;
}

bool parseWholeNumber(const char* text, int64_t* out) {
    if (!text || !*text) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 0);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *out = v;
    return true;
}

bool parseInstrumentValue(const InstrumentOption& option, const char* text, int32_t* out) {
    int64_t v = 0;
    if (!parseWholeNumber(text, &v) || v < option.low || v > option.high) {
        return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
}

void reportInstrumentRange(FILE* err, const char* prefix, const InstrumentOption& option,
                           const char* text) {
    std::fprintf(err, "%s%s needs a whole number from %d to %d, not '%s'\n", prefix, option.name,
                 static_cast<int>(option.low), static_cast<int>(option.high), text ? text : "");
}

void printInstrumentOption(FILE* out, const char* prefix, const char* metavar,
                           const InstrumentOption& option) {
    char left[40];
    std::snprintf(left, sizeof left, "%s%s%s", prefix, option.name, metavar);
    std::fprintf(out, "  %-20s %s (%d..%d)\n", left, option.meaning, static_cast<int>(option.low),
                 static_cast<int>(option.high));
}

void printInstrumentOptions(FILE* out, const char* prefix, const char* metavar,
                            bool withConnected) {
    for (const InstrumentOption& o : instrumentOptions) {
        if (o.field != InstrumentField::Connected || withConnected) {
            printInstrumentOption(out, prefix, metavar, o);
        }
    }
}
