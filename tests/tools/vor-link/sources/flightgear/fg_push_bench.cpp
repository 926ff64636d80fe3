// fg_push_bench.cpp - prints how long a value set in a running FlightGear
// takes to reach the FlightGear source's driver: a second connection sets
// /instrumentation/nav[N]/radials/selected-deg through the property server,
// and the time runs until the driver's obsDegrees shows the new value.
// Median, 90th and 99th percentile and maximum over the changes. Not a test:
// figures only (FlightGear's frame is most of it).
//
//   fg_push_bench HOST PORT [NAV 1|2] [CHANGES]
#include "tests/support/percentile.h"
#include "tools/vor-link/sources/flightgear/fg_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

double seconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void discard(FgSocket s) {
    char buffer[4096];
    size_t got = 0;
    while (receiveFgBytes(s, buffer, sizeof buffer, &got) == FgReceive::Data) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fg_push_bench HOST PORT [NAV 1|2] [CHANGES]\n");
        return 2;
    }
    uint16_t port = static_cast<uint16_t>(std::atoi(argv[2]));
    int nav = argc > 3 ? std::atoi(argv[3]) : 1;
    int changes = argc > 4 ? std::atoi(argv[4]) : 100;
    static FgDriver driver;
    if ((nav != 1 && nav != 2) || changes < 1 || !setUpFgDriver(&driver, argv[1], port, nav - 1)) {
        std::fprintf(stderr, "fg_push_bench: bad arguments\n");
        return 2;
    }
    double deadline = seconds() + 60;
    while (!tickFgDriver(&driver, seconds())) {
        if (seconds() > deadline) {
            std::fprintf(stderr, "fg_push_bench: FlightGear not live within 60 s\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FgAddress address{};
    FgSocket control =
        resolveFgAddress(argv[1], port, false, &address) ? beginFgConnect(address) : 0;
    while (control != 0 && checkFgConnect(control) == FgConnect::Pending) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (control == 0 || checkFgConnect(control) != FgConnect::Connected) {
        std::fprintf(stderr, "fg_push_bench: no second connection\n");
        return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < changes; ++i) {
        int value = 100 + (i % 2) * 100 + i % 7;
        char line[96];
        int n = std::snprintf(line, sizeof line, "set %s %d\r\n", driver.nav.path[FgSelectedRadial],
                              value);
        double start = seconds();
        if (!sendFgBytes(control, line, static_cast<size_t>(n))) {
            std::fprintf(stderr, "fg_push_bench: send failed\n");
            return 1;
        }
        while (computeFgValues(driver.nav).obsDegrees != value && seconds() - start < 20) {
            tickFgDriver(&driver, seconds());
            discard(control);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (computeFgValues(driver.nav).obsDegrees == value) {
            ms.push_back((seconds() - start) * 1000.0);
        } else {
            std::printf("change %d lost\n", i);
        }
    }
    closeFgSocket(control);
    if (ms.empty()) {
        return 1;
    }
    std::printf("set -> driver value, %zu changes: median %.1f ms, p90 %.1f ms, p99 %.1f ms, "
                "max %.1f ms\n",
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 0.99),
                percentile(ms, 1.0));
    printFgCounts(driver, stdout);
    stopFgDriver(&driver);
    return 0;
}
