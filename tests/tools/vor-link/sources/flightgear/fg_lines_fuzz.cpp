// fg_lines_fuzz.cpp - libFuzzer target for the FlightGear source's line
// reader, line handling (answers, pushes, prompts) and value table: any
// bytes, as FlightGear's stream, cut into reads at sizes taken from the
// input. Aborts when a value leaves its range, the reader holds more than its
// line, or the same bytes cut differently give other values or counts.
#include "tools/vor-link/sources/flightgear/fg_driver.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void sink(void* context, const char* text, size_t length) {
    handleFgLine(static_cast<FgDriver*>(context), text, length);
}

void run(FgDriver* driver, int receiver, const char* bytes, size_t n, size_t step) {
    check(setUpFgDriver(driver, "127.0.0.1", 5401, receiver));
    char opening[FgAskMax];
    check(queueFgOpening(driver, opening, sizeof opening) > 0);
    for (size_t at = 0; at < n; at += step) {
        size_t piece = n - at < step ? n - at : step;
        feedFgLines(&driver->reader, bytes + at, piece, sink, driver);
        check(driver->reader.length <= sizeof driver->reader.line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    int receiver = data[0] & 1;
    size_t step = 1 + data[1] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    size_t n = size - 2;

    static FgDriver whole;
    static FgDriver cut;
    run(&whole, receiver, bytes, n, n ? n : 1);
    run(&cut, receiver, bytes, n, step);

    InstrumentValues v = computeFgValues(whole.nav);
    check(v.toFrom >= 0 && v.toFrom <= 2);
    check(v.locNeedle >= -127 && v.gsNeedle >= -127);
    check(v.obsDegrees < 360);
    check(v.gsFlag <= 1);
    check(v.lights == 0 || v.lights == PanelLightsBit);

    check(instrumentValuesEqual(v, computeFgValues(cut.nav)));
    check(whole.counts.lines == cut.counts.lines);
    check(whole.counts.answers == cut.counts.answers);
    check(whole.counts.unasked == cut.counts.unasked);
    check(whole.reader.overLong == cut.reader.overLong);
    check(std::memcmp(&whole.nav.ignored, &cut.nav.ignored, sizeof whole.nav.ignored) == 0);
    check(std::memcmp(whole.awaiting, cut.awaiting, sizeof whole.awaiting) == 0);
    return 0;
}
