// demo_approach.cpp - the demo's scripted ILS approach (see demo_source.h).
#include "app/instrument_fields.h"
#include "tools/vor-link/sources/demo/demo_source.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979;

double smooth(double from, double to, double t, double t0, double t1) {
    double x = (t - t0) / (t1 - t0);
    x = x < 0 ? 0 : (x > 1 ? 1 : x);
    return from + (to - from) * (1 - std::cos(Pi * x)) / 2;
}

int8_t clampSigned8(double v) {
    long r = std::lround(v);
    return static_cast<int8_t>(r < -127 ? -127 : (r > 127 ? 127 : r));
}

} // namespace

void approachValues(double t, InstrumentValues* values) {
    double s = std::fmod(t, 60.0);
    if (s < 0) {
        s += 60.0;
    }
    // Course: set from 040 to the localiser's 084, turned to the missed
    // approach course 264 and back to 040 before the loop starts again.
    double obs = s < 48 ? smooth(40, 84, s, 0, 4)
                        : (s < 54 ? smooth(84, 264, s, 48, 53) : smooth(264, 400, s, 54, 60));
    long course = std::lround(obs) % 360;
    values->obsDegrees = static_cast<uint16_t>(course);
    values->toFrom = static_cast<int8_t>(s < 3 ? 0 : (s < 40 ? 1 : (s < 52 ? 2 : 0)));
    // Localiser: captured at 3 s from full right, settles with a slight
    // weave, drifts left after the station, centres again as the signal goes.
    double loc;
    if (s < 3) {
        loc = 0;
    } else if (s < 4) {
        loc = smooth(0, 127, s, 3, 4);
    } else if (s < 14) {
        loc = smooth(127, 0, s, 4, 14);
    } else if (s < 40) {
        loc = 9 * std::sin(2 * Pi * (s - 14) / 6.5);
    } else if (s < 52) {
        loc = smooth(0, -45, s, 40, 46) + smooth(0, 45, s, 46, 52);
    } else {
        loc = 0;
    }
    values->locNeedle = clampSigned8(loc);
    // Glide slope: valid from 8 s, lost between 26 and 28 s, gone at 40 s.
    values->gsFlag = static_cast<uint8_t>((s >= 8 && s < 26) || (s >= 28 && s < 40) ? 1 : 0);
    double gs;
    if (s < 8) {
        gs = 0;
    } else if (s < 9) {
        gs = smooth(0, -100, s, 8, 9);
    } else if (s < 20) {
        gs = smooth(-100, 0, s, 9, 20);
    } else if (s < 40) {
        gs = 6 * std::sin(2 * Pi * (s - 20) / 5);
    } else if (s < 44) {
        gs = smooth(0, 127, s, 40, 44);
    } else {
        gs = smooth(127, 0, s, 52, 57);
    }
    values->gsNeedle = clampSigned8(gs);
    // Navigation lights always, the panel lights from 15 s to 45 s.
    values->lights = static_cast<uint16_t>(0x0001 | (s >= 15 && s < 45 ? PanelLightsBit : 0));
}
