// fg_values.cpp - FlightGear's properties and the six values (see
// fg_values.h).
#include "tools/vor-link/sources/flightgear/fg_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

// Signs as seen in FlightGear (docs/flightgear.md): its course deviation is
// positive when its needle stands right of centre, like the gauge's; its
// glide-slope deviation is positive when its needle stands above centre
// (aircraft below the path), the gauge's the other way round.
constexpr double LocSign = 1.0;
// Flips FlightGear's glide-slope sign to the gauge's: a normalised 0.5 (needle above centre) gives
// -64.
constexpr double GsSign = -1.0;
// A normalised deviation of 1.0 maps to the needle's full scale of 127.
constexpr double NeedleFullScale = 127.0;

// These texts become the Rule column of formatFgValueTable, one row per entry, in this order.
const FgValueRule fgValueRules[FgValueCount] = {
    {InstrumentField::ToFrom,
     "0 while the receiver has no usable signal (not in range, not serviceable or not "
     "operable), else 1 when the to-flag is set, 2 when the from-flag is set, 0 when neither"},
    {InstrumentField::LocNeedle,
     "the normalised deviation times 127, rounded and clamped to +-127; positive when "
     "FlightGear's needle stands right of centre"},
    {InstrumentField::ObsDegrees, "the selected radial, rounded to whole degrees 0 to 359"},
    {InstrumentField::GsFlag, "1 while the receiver has a glide slope and it is in range, else 0"},
    {InstrumentField::GsNeedle,
     "minus the normalised deviation times 127, rounded and clamped to +-127; positive when "
     "FlightGear's needle stands below centre (aircraft above the glide path)"},
    {InstrumentField::Lights,
     "bit 5 (0x20) while the panel lights are on (brightness above 0), other bits 0"},
};

using Field = InstrumentField;

// Must stay in FgInput order: the code indexes this table by FgInput and turns loop indices back
// into FgInput.
const FgProperty fgProperties[FgInputCount] = {
    {FgInRange, Field::ToFrom, "/instrumentation/nav[%d]/in-range", false},
    {FgServiceable, Field::ToFrom, "/instrumentation/nav[%d]/serviceable", false},
    {FgOperable, Field::ToFrom, "/instrumentation/nav[%d]/operable", true},
    {FgToFlag, Field::ToFrom, "/instrumentation/nav[%d]/to-flag", false},
    {FgFromFlag, Field::ToFrom, "/instrumentation/nav[%d]/from-flag", false},
    {FgLocNorm, Field::LocNeedle, "/instrumentation/nav[%d]/heading-needle-deflection-norm", false},
    {FgGsNorm, Field::GsNeedle, "/instrumentation/nav[%d]/gs-needle-deflection-norm", false},
    {FgHasGs, Field::GsFlag, "/instrumentation/nav[%d]/has-gs", false},
    {FgGsInRange, Field::GsFlag, "/instrumentation/nav[%d]/gs-in-range", false},
    {FgSelectedRadial, Field::ObsDegrees, "/instrumentation/nav[%d]/radials/selected-deg", false},
    {FgPanelLights, Field::Lights, "/controls/lighting/instruments-norm", true},
};

namespace {

// FlightGear names a node's first instance without "[0]" when it pushes it.
void dropFirstIndices(const char* in, char* out, size_t cap) {
    // Removes every "[0]" and copies the rest. For example, "/instrumentation/nav[0]/in-range"
    // becomes "/instrumentation/nav/in-range", while "nav[1]" is kept. Output stops at cap - 1
    // bytes and is always NUL-terminated.
    size_t o = 0;
    for (size_t i = 0; in[i] != '\0' && o + 1 < cap; ++i) {
        if (std::strncmp(in + i, "[0]", 3) == 0) {
            // Skips two characters here, and the loop's ++i skips the third.
            i += 2;
            continue;
        }
        out[o++] = in[i];
    }
    out[o] = '\0';
}

bool isTrue(double v) {
    return v != 0.0;
}

int8_t needle(double norm, double sign) {
    // Example: norm 0.5 gives 63.5, and std::round takes halves away from zero, so 64. norm 1.2
    // gives 152.4, rounds to 152, and is clamped to 127.
    double scaled = std::round(sign * norm * NeedleFullScale);
    if (scaled > NeedleFullScale) {
        scaled = NeedleFullScale;
    } else if (scaled < -NeedleFullScale) {
        scaled = -NeedleFullScale;
    }
    return static_cast<int8_t>(scaled);
}

} // namespace

// Zeroes the whole record, values and ignored counts alike, before building both path forms for
// each input.
void setUpFgNav(FgNav* nav, int receiver) {
    *nav = FgNav{};
    nav->receiver = receiver;
    for (int i = 0; i < FgInputCount; ++i) {
        const FgProperty& p = fgProperties[i];
        // The table's paths are short and hold at most one "%d".
        std::snprintf(nav->path[i], FgPathMax, p.path, receiver);
        dropFirstIndices(nav->path[i], nav->pushed[i], FgPathMax);
    }
}

// The ignored counts are kept, so --stats totals span reconnections.
void forgetFgValues(FgNav* nav) {
    for (int i = 0; i < FgInputCount; ++i) {
        nav->value[i] = 0.0;
        nav->known[i] = false;
    }
}

// Only the exact words true and false, then a number that must use every byte of text.
// std::from_chars accepts no leading '+' or whitespace, so "1.5 " or "+1" fail. "inf" and "nan"
// parse but are rejected by std::isfinite.
bool parseFgNumber(const char* text, size_t length, double* out) {
    if (length == 4 && std::memcmp(text, "true", 4) == 0) {
        *out = 1.0;
        return true;
    }
    if (length == 5 && std::memcmp(text, "false", 5) == 0) {
        *out = 0.0;
        return true;
    }
    double v = 0.0;
    auto [end, error] = std::from_chars(text, text + length, v);
    if (error != std::errc() || end != text + length || length == 0 || !std::isfinite(v)) {
        return false;
    }
    *out = v;
    return true;
}

// On bad text, the previous value and its known flag stay as they were.
void acceptFgValue(FgNav* nav, FgInput input, const char* text, size_t length) {
    double v = 0.0;
    if (!parseFgNumber(text, length, &v)) {
        ++nav->ignored.notNumber;
        return;
    }
    nav->value[input] = v;
    nav->known[input] = true;
}

// Pushed lines use the names without "[0]", so only pushed[] is matched. The value is everything
// after the first '='. For example, "/instrumentation/nav/in-range=true" sets FgInRange to 1.
void acceptFgLine(FgNav* nav, const char* text, size_t length) {
    const void* eq = std::memchr(text, '=', length);
    if (!eq) {
        ++nav->ignored.malformed;
        return;
    }
    size_t pathLength = static_cast<size_t>(static_cast<const char*>(eq) - text);
    for (int i = 0; i < FgInputCount; ++i) {
        const char* key = nav->pushed[i];
        // The length is compared first, so a key that is only a prefix of the path does not match.
        if (std::strlen(key) == pathLength && std::memcmp(key, text, pathLength) == 0) {
            acceptFgValue(nav, static_cast<FgInput>(i), text + pathLength + 1,
                          length - pathLength - 1);
            return;
        }
    }
    ++nav->ignored.unknownPath;
}

// Example: "/instrumentation/nav[0]/operable = 'true' (bool)" yields path
// "/instrumentation/nav[0]/operable" and value "true", and the function returns FgOperable.
FgInput acceptFgAnswer(FgNav* nav, const char* text, size_t length) {
    // "path = 'value' (type)": the path as asked (FlightGear repeats it as it
    // was sent), the value up to the last "' (".
    const char* end = text + length;
    const char* equals = nullptr;
    // The first " = '" ends the path.
    for (const char* p = text; p + 4 <= end; ++p) {
        if (std::memcmp(p, " = '", 4) == 0) {
            equals = p;
            break;
        }
    }
    const char* close = nullptr;
    // Scans backwards, so the last "' (" closes the value and a quote inside the value does not
    // cut it short.
    for (const char* p = end - 2; equals && p >= equals + 4; --p) {
        if (std::memcmp(p, "' (", 3) == 0) {
            close = p;
            break;
        }
    }
    // A line missing either marker, or not ending in ')', is not an answer.
    if (!equals || !close || end[-1] != ')') {
        ++nav->ignored.malformed;
        return FgInputCount;
    }
    size_t pathLength = static_cast<size_t>(equals - text);
    for (int i = 0; i < FgInputCount; ++i) {
        // Both the form as sent and the form without "[0]" are accepted, whichever FlightGear
        // repeats.
        for (const char* key : {nav->path[i], nav->pushed[i]}) {
            if (std::strlen(key) == pathLength && std::memcmp(key, text, pathLength) == 0) {
                const char* value = equals + 4;
                acceptFgValue(nav, static_cast<FgInput>(i), value,
                              static_cast<size_t>(close - value));
                return static_cast<FgInput>(i);
            }
        }
    }
    ++nav->ignored.unknownPath;
    return FgInputCount;
}

// Becomes true only after every input has been accepted at least once since the last set-up or
// forget.
bool allFgValuesKnown(const FgNav& nav) {
    for (bool k : nav.known) {
        if (!k) {
            return false;
        }
    }
    return true;
}

// Unknown inputs read as 0.0, so before any data this gives toFrom 0, centred needles, radial 0,
// and no flags or lights.
InstrumentValues computeFgValues(const FgNav& nav) {
    const double* v = nav.value;
    InstrumentValues out{};
    // The to/from flags count only while the receiver is in range, serviceable and operable. When
    // both flags are set, to wins.
    bool usable = isTrue(v[FgInRange]) && isTrue(v[FgServiceable]) && isTrue(v[FgOperable]);
    if (usable && isTrue(v[FgToFlag])) {
        out.toFrom = 1;
    } else if (usable && isTrue(v[FgFromFlag])) {
        out.toFrom = 2;
    }
    out.locNeedle = needle(v[FgLocNorm], LocSign);
    out.gsNeedle = needle(v[FgGsNorm], GsSign);
    // Rounds, then wraps into 0..359. For example, -3.6 gives -4, then 356, and 359.6 gives 360,
    // then 0.
    double degrees = std::fmod(std::round(v[FgSelectedRadial]), 360.0);
    if (degrees < 0.0) {
        degrees += 360.0;
    }
    out.obsDegrees = static_cast<uint16_t>(degrees);
    out.gsFlag = isTrue(v[FgHasGs]) && isTrue(v[FgGsInRange]) ? 1 : 0;
    // Any brightness above 0 sets the single lights bit; negative values leave it clear.
    out.lights = v[FgPanelLights] > 0.0 ? PanelLightsBit : 0;
    return out;
}

// put keeps out NUL-terminated after every piece. Once a piece does not fit, fits stays false and
// the result is 0, whatever was written. With cap 0, out is never touched.
size_t formatFgValueTable(char* out, size_t cap) {
    size_t used = 0;
    bool fits = true;
    auto put = [&](const char* text) {
        size_t n = std::strlen(text);
        if (used + n + 1 > cap) {
            fits = false;
            return;
        }
        std::memcpy(out + used, text, n);
        used += n;
        out[used] = '\0';
    };
    put("| Value | FlightGear properties (N: 0 for `--nav 1`, 1 for `--nav 2`) | Rule |\n");
    put("|---|---|---|\n");
    for (const FgValueRule& rule : fgValueRules) {
        put("| `");
        put(instrumentField(rule.field).member);
        put("` | ");
        bool first = true;
        for (const FgProperty& p : fgProperties) {
            if (p.feeds != rule.field) {
                continue;
            }
            char path[FgPathMax];
            // Copies the template and turns "%d" into "N": memmove shifts the tail, NUL included,
            // one byte left, so "nav[%d]" becomes "nav[N]".
            std::snprintf(path, sizeof path, "%s", p.path);
            char* n = std::strstr(path, "%d");
            if (n) {
                n[0] = 'N';
                std::memmove(n + 1, n + 2, std::strlen(n + 2) + 1);
            }
            put(first ? "`" : ", `");
            put(path);
            // Properties read with get are marked "(asked)" in the table.
            put(p.polled ? "` (asked)" : "`");
            first = false;
        }
        put(" | ");
        put(rule.rule);
        put(" |\n");
    }
    return fits ? used : 0;
}
