// frame_time_d3d9.cpp - what a gauge frame costs on the Direct3D 9 surface:
// the real start-up path, the real artwork, drawGauge() with the needles, the
// card and the flags changing every frame, then presentFrame() alone.
//
//   vor-frame-time-d3d9 [FRAMES]      default 500
//
// Prints "d3d9_draw_ms median P p99 Q", "d3d9_present_ms median P p99 Q" and
// "d3d9_compose_ms median P" (the draw less the present: the composition).
// drawGauge() ends with presentFrame(), so the composition is what is left of
// a frame once a present of the same frame is taken off. Figures only; under
// Wine, Direct3D is wined3d over the OpenGL driver that Wine finds (Mesa's
// software rasteriser on a headless machine), so these are no Windows figures.
#include "app/instrument_state.h"
#include "display/gauge_window.h"
#include "gauge/gauge_drawing.h"
#include "gauge/gauge_renderer.h"
#include "settings/settings.h"
#include "tests/support/percentile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double nowMilliseconds() {
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart) {
        QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

// A different state every frame: both needles sweep, the card turns, the
// flags and the panel light come and go.
void setFrameState(int i) {
    setInstrumentState({.connected = 1,
                        .lights = static_cast<uint16_t>(i / 90 % 2 ? 0x21 : 0x01),
                        .toFrom = static_cast<int8_t>(i / 50 % 3),
                        .locNeedle = static_cast<int8_t>(i % 255 - 127),
                        .obsDegrees = static_cast<uint16_t>(i % 360),
                        .gsNeedle = static_cast<int8_t>(127 - i % 255),
                        .gsFlag = static_cast<uint16_t>(i / 70 % 2)});
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    prepareGaugeDrawing();
    GaugeWindow* window = nullptr;
    if (!openGaugeDrawing("gauge frame time", 0, 0, &window)) {
        std::fprintf(stderr, "no drawing surface\n");
        closeGaugeDrawing(window);
        return 1;
    }
    settings.lightEnabled = 1;

    for (int i = 0; i < 20; ++i) { // the driver's first frames build its caches
        setFrameState(i);
        drawGauge();
        pollEvent();
    }
    std::vector<double> draws;
    std::vector<double> presents;
    for (int i = 0; i < frames; ++i) {
        setFrameState(i + 20);
        double t0 = nowMilliseconds();
        drawGauge();
        draws.push_back(nowMilliseconds() - t0);
        pollEvent();
    }
    for (int i = 0; i < frames; ++i) {
        double t0 = nowMilliseconds();
        presentFrame();
        presents.push_back(nowMilliseconds() - t0);
        pollEvent();
    }
    const double draw = percentile(draws, 0.5);
    const double present = percentile(presents, 0.5);
    std::printf("d3d9_draw_ms median %.3f p99 %.3f frames %d\n", draw, percentile(draws, 0.99),
                frames);
    std::printf("d3d9_present_ms median %.3f p99 %.3f\n", present, percentile(presents, 0.99));
    std::printf("d3d9_compose_ms median %.3f\n", std::max(0.0, draw - present));
    closeGaugeDrawing(window);
    return 0;
}
