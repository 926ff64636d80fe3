// vor-snapshot - renders instrument states to a PNG file with the real
// artwork and the software compositor, exactly as the native window draws.
//
//   vor-snapshot [field options] [--then [field options]]... -o FILE
//
// Each --then starts the next state of a sequence; every state is drawn over
// the previous frame, as the window does (the back buffer is never cleared),
// and the last frame is written. A field not given in a state keeps its value
// from the state before; the first state starts all zero, light setting 1.
#include "app/instrument_state.h"
#include "display/gauge_window.h"
#include "display/soft/surface_soft.h"
#include "gauge/gauge_drawing.h"
#include "gauge/gauge_renderer.h"
#include "settings/settings.h"
#include "tools/common/instrument_options.h"
#include "tools/vor-snapshot/png_write.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One state of the sequence: the instrument's values and the light setting.
struct SnapshotState {
    InstrumentValues values;
    int8_t lightSetting = 1;
};

// The light setting is the settings file's, not the instrument's.
struct LightSettingOption {
    const char* name;
    int32_t low;
    int32_t high;
    const char* meaning;
};
constexpr LightSettingOption lightSettingOption = {
    "light-setting", -128, 127, "the settings file's light value; 0 overlay off"};

void printUsage(FILE* out) {
    std::fputs("usage: vor-snapshot [options] [--then [options]]... -o FILE.png\n", out);
    printInstrumentOptions(out, "--", " N", true);
    const LightSettingOption& l = lightSettingOption;
    printValueOption(out, "--", l.name, " N", l.low, l.high, l.meaning);
    std::fputs("  --then               draw this state, then start the next one over it\n"
               "  --scale N            enlarge the written picture N times (1..8)\n"
               "  -o FILE              the PNG file to write\n"
               "Numbers are whole, decimal or 0x hexadecimal; vor-link --set takes the\n"
               "same names and ranges (--set to-from=1).\n",
               out);
}

void applyState(const SnapshotState& s) {
    setInstrumentState(s.values);
    settings.lightEnabled = s.lightSetting;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<SnapshotState> states(1);
    const char* output = nullptr;
    int scale = 1;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (std::strcmp(arg, "--then") == 0) {
            states.push_back(states.back());
            continue;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "-o") == 0) {
            if (!value) {
                std::fprintf(stderr, "vor-snapshot: -o needs a file name\n");
                return 2;
            }
            output = value;
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--scale") == 0) {
            int64_t v = 0;
            if (!parseWholeNumber(value, &v) || v < 1 || v > 8) {
                std::fprintf(stderr, "vor-snapshot: --scale needs a whole number from 1 to 8\n");
                return 2;
            }
            scale = static_cast<int>(v);
            ++i;
            continue;
        }
        SnapshotState& state = states.back();
        int64_t v = 0;
        if (std::strcmp(arg, "--light-setting") == 0) {
            const LightSettingOption& l = lightSettingOption;
            if (!parseWholeNumber(value, &v) || v < l.low || v > l.high) {
                reportValueRange(stderr, "vor-snapshot: --", l.name, l.low, l.high, value);
                return 2;
            }
            state.lightSetting = static_cast<int8_t>(v);
            ++i;
            continue;
        }
        const InstrumentFieldRow* field =
            std::strncmp(arg, "--", 2) == 0 ? findInstrumentField(arg + 2) : nullptr;
        if (!field) {
            std::fprintf(stderr, "vor-snapshot: unknown argument '%s' (try --help)\n", arg);
            return 2;
        }
        int32_t fieldValue = 0;
        if (!parseInstrumentValue(*field, value, &fieldValue)) {
            reportValueRange(stderr, "vor-snapshot: --", field->name, field->low, field->high,
                             value);
            return 2;
        }
        field->access.set(&state.values, fieldValue);
        ++i;
    }
    if (!output) {
        std::fprintf(stderr, "vor-snapshot: no output file (-o FILE.png)\n");
        return 2;
    }

    // The same start-up as the gauge, on the windowless surface.
    prepareGaugeDrawing();
    GaugeWindow* window = nullptr;
    if (!openGaugeDrawing("vor-snapshot", 0, 0, &window)) {
        std::fprintf(stderr, "vor-snapshot: no drawing surface\n");
        closeGaugeDrawing(window);
        return 1;
    }
    for (const SnapshotState& s : states) {
        applyState(s);
        drawGauge();
    }
    const bool written =
        writeSurfacePng(output, softSurfacePixels(), GaugeClientWidth, GaugeClientHeight, scale);
    closeGaugeDrawing(window);
    if (!written) {
        std::fprintf(stderr, "vor-snapshot: cannot write '%s'\n", output);
        return 1;
    }
    return 0;
}
