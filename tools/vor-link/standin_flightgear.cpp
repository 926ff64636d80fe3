// standin_flightgear.cpp - vor-link's FlightGear feed (see
// standin_flightgear.h).
#include "tools/vor-link/standin_flightgear.h"

// The configured host is handed to the driver's setup; the assert guarantees that any host the
// option parser accepts fits the driver's buffer.
static_assert(StandinHostMax <= FgHostMax, "a host the options take fits the driver");

namespace {

// Ticks the driver first, so the values computed from its nav state include whatever arrived since
// the last tick. The time passed in is ignored.
void updateFromFlightGear(void* context, StandinState* state, double) {
    auto* fg = static_cast<StandinFlightGear*>(context);
    tickStandinFlightGear(fg);
    storeInstrumentValues(state, standinValuesFromFlightGear(computeFgValues(fg->driver.nav)));
}

} // namespace

InstrumentValues standinValuesFromFlightGear(const FgNavValues& v) {
    InstrumentValues values{};
    values.toFrom = static_cast<int8_t>(v.toFrom);
    values.locNeedle = v.locNeedle;
    values.obsDegrees = v.obsDegrees;
    values.gsFlag = v.gsFlag;
    values.gsNeedle = v.gsNeedle;
    values.lights = v.lights;
    return values;
}

bool startStandinFlightGear(StandinFlightGear* fg, const StandinConfig& config, FILE* out) {
    *fg = StandinFlightGear{};
    fg->out = out;
    fg->stats = config.stats;
    return setUpFgDriver(&fg->driver, config.flightgearHost, config.flightgearPort,
                         config.flightgearReceiver);
}

bool tickStandinFlightGear(StandinFlightGear* fg) {
    double now = standinNow();
    bool live = tickFgDriver(&fg->driver, now);
    // Only changes of liveness are printed, not each tick.
    if (fg->out && live != fg->live) {
        std::fprintf(fg->out, "flightgear %s\n", live ? "live" : "down");
        std::fflush(fg->out);
    }
    fg->live = live;
    if (fg->out && fg->stats && now - fg->lastReport >= 1.0) {
        printFgCounts(fg->driver, fg->out);
        std::fflush(fg->out);
        fg->lastReport = now;
    }
    return live;
}

StandinSource standinFlightGearSource(StandinFlightGear* fg) {
    return StandinSource{updateFromFlightGear, fg};
}

void stopStandinFlightGear(StandinFlightGear* fg) {
    stopFgDriver(&fg->driver);
}
