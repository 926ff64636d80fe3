// fg_probe.cpp - runs the FlightGear source's driver against a FlightGear telnet port
// and prints the six values each time they change, with the time since
// start, then the counts. Not a test: a tool to watch the real simulator.
//
//   fg_probe HOST PORT [NAV 1|2] [SECONDS]
#include "tools/vor-link/sources/flightgear/fg_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fg_probe HOST PORT [NAV 1|2] [SECONDS]\n");
        return 2;
    }
    int nav = argc > 3 ? std::atoi(argv[3]) : 1;
    double seconds = argc > 4 ? std::atof(argv[4]) : 30.0;
    static FgDriver driver;
    if ((nav != 1 && nav != 2) ||
        !setUpFgDriver(&driver, argv[1], static_cast<uint16_t>(std::atoi(argv[2])), nav - 1)) {
        std::fprintf(stderr, "fg_probe: bad arguments\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    InstrumentValues last{};
    bool wasLive = false;
    for (;;) {
        double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (now > seconds) {
            break;
        }
        bool live = tickFgDriver(&driver, now);
        InstrumentValues v = computeFgValues(driver.nav);
        if (live != wasLive || (live && !instrumentValuesEqual(v, last))) {
            std::printf("%8.3f %s toFrom=%d locNeedle=%d obsDegrees=%u gsFlag=%u gsNeedle=%d "
                        "lights=0x%02x\n",
                        now, live ? "live" : "down", v.toFrom, v.locNeedle, v.obsDegrees, v.gsFlag,
                        v.gsNeedle, v.lights);
            std::fflush(stdout);
            last = v;
            wasLive = live;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    printFgCounts(driver, stdout);
    stopFgDriver(&driver);
    return 0;
}
