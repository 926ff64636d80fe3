// standin_flightgear.h - vor-link's FlightGear feed (--flightgear): the
// bridge's driver (flightgear/fg_driver.h) as the serving core's value
// source, and whether the server window should be offered.
//
//   static StandinFlightGear fg;
//   startStandinFlightGear(&fg, config, stdout);
//   startStandinServer(&server, standinFlightGearSource(&fg));
//   every 50 ms or so: offer the window while tickStandinFlightGear(&fg) is true
//   stopStandinFlightGear(&fg);
//
// While the feed is not live (FlightGear not reachable, not answered yet, or
// gone) the window is withdrawn, so that the gauge shows its lamp; the driver
// tries again once a second. The source ticks the driver too, so that each
// batch serves what FlightGear last pushed.
#pragma once

#include "tools/vor-link/flightgear/fg_driver.h"
#include "tools/vor-link/standin_serve.h"

#include <cstdio>

struct StandinFlightGear {
    FgDriver driver;
    bool live;
    bool stats;        // print the driver's counts once a second
    double lastReport; // of the counts
    FILE* out;         // "flightgear live" / "flightgear down"; null: silent
};

// False when sockets cannot be used. out: where the changes and counts go.
bool startStandinFlightGear(StandinFlightGear* fg, const StandinConfig& config, FILE* out);
// Ticks the driver; true while the window should be offered (the feed is
// live). Notes each change of liveness and, with --stats, the counts.
bool tickStandinFlightGear(StandinFlightGear* fg);
StandinSource standinFlightGearSource(StandinFlightGear* fg);
void stopStandinFlightGear(StandinFlightGear* fg);
// The six values as the gauge polls them, from what FlightGear gave.
InstrumentValues standinValuesFromFlightGear(const FgNavValues& v);
