// fg_latency.cpp - vor-fg-latency: how long a value set in a running
// FlightGear takes to become new pixels in the gauge's window, beside how
// long it takes to reach a FlightGear driver of this program's own, which is
// FlightGear's own part (its frames: the set is read in one pass of its
// property server, the value pushed in a later one).
//
//   vor-fg-latency HOST PORT WINDOW [CHANGES]
//
// FlightGear runs with --telnet=PORT, vor-link --flightgear HOST:PORT
// serves the gauge, and WINDOW is the gauge's X window (xdotool search
// --name '^VOR Tavrin'). Each change sets the selected radial of nav[0] and
// times, from the set: the driver's obsDegrees, and the first grab of the
// window that differs from the settled picture before the set. Figures only:
// median, 99th percentile and maximum over the changes.
#include "tests/support/percentile.h"
#include "tools/vor-link/sources/flightgear/fg_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

double seconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pause(int microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

// The window's pixels, or empty when it cannot be read.
std::vector<char> grab(Display* display, Window window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) {
        return {};
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) {
        return {};
    }
    std::vector<char> pixels(image->data, image->data + static_cast<size_t>(image->bytes_per_line) *
                                                            static_cast<size_t>(image->height));
    XDestroyImage(image);
    return pixels;
}

// The picture once three grabs 30 ms apart agree (the gauge has drawn all it
// had to); the last grab after 5 s otherwise.
std::vector<char> settled(Display* display, Window window) {
    std::vector<char> last = grab(display, window);
    int same = 0;
    for (double end = seconds() + 5; same < 2 && seconds() < end;) {
        pause(30000);
        std::vector<char> now = grab(display, window);
        same = now == last ? same + 1 : 0;
        last = std::move(now);
    }
    return last;
}

void discard(FgSocket s) {
    char buffer[4096];
    size_t got = 0;
    while (receiveFgBytes(s, buffer, sizeof buffer, &got) == FgReceive::Data) {
    }
}

void printFigures(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-44s no changes measured\n", what);
        return;
    }
    std::printf("%-44s median %6.1f ms  p99 %6.1f ms  max %6.1f ms  (%zu changes)\n", what,
                percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: vor-fg-latency HOST PORT WINDOW [CHANGES]\n");
        return 2;
    }
    const char* host = argv[1];
    int port = std::atoi(argv[2]);
    Window window = std::strtoul(argv[3], nullptr, 0);
    int changes = argc > 4 ? std::atoi(argv[4]) : 100;
    static FgDriver driver;
    if (port < 1 || port > 65535 || window == 0 || changes < 1 ||
        !setUpFgDriver(&driver, host, static_cast<uint16_t>(port), 0)) {
        std::fprintf(stderr, "vor-fg-latency: bad arguments\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display || grab(display, window).empty()) {
        std::fprintf(stderr, "vor-fg-latency: cannot read window 0x%lx\n", window);
        return 1;
    }
    for (double end = seconds() + 60; !tickFgDriver(&driver, seconds());) {
        if (seconds() > end) {
            std::fprintf(stderr, "vor-fg-latency: FlightGear not live within 60 s\n");
            return 1;
        }
        pause(1000);
    }
    FgAddress address{};
    FgSocket control = resolveFgAddress(host, static_cast<uint16_t>(port), false, &address)
                           ? beginFgConnect(address)
                           : 0;
    while (control != 0 && checkFgConnect(control) == FgConnect::Pending) {
        pause(1000);
    }
    if (control == 0 || checkFgConnect(control) != FgConnect::Connected ||
        !sendFgBytes(control, "data\r\n", 6)) {
        std::fprintf(stderr, "vor-fg-latency: no second connection\n");
        return 1;
    }
    std::vector<double> toDriver, toPixels, driverToPixels;
    int lost = 0;
    for (int i = 0; i < changes; ++i) {
        int value = 100 + (i % 2) * 100 + i % 7;
        std::vector<char> before = settled(display, window);
        char line[96];
        int n = std::snprintf(line, sizeof line, "set %s %d\r\n", driver.nav.path[FgSelectedRadial],
                              value);
        double start = seconds();
        if (!sendFgBytes(control, line, static_cast<size_t>(n))) {
            std::fprintf(stderr, "vor-fg-latency: send failed\n");
            return 1;
        }
        double driverAt = -1, pixelsAt = -1;
        while ((driverAt < 0 || pixelsAt < 0) && seconds() - start < 20) {
            double now = seconds();
            tickFgDriver(&driver, now);
            if (driverAt < 0 && computeFgValues(driver.nav).obsDegrees == value) {
                driverAt = now;
            }
            if (pixelsAt < 0 && grab(display, window) != before) {
                pixelsAt = seconds();
            }
            discard(control);
            pause(500);
        }
        if (driverAt < 0 || pixelsAt < 0) {
            ++lost;
            continue;
        }
        toDriver.push_back((driverAt - start) * 1000.0);
        toPixels.push_back((pixelsAt - start) * 1000.0);
        driverToPixels.push_back((pixelsAt - driverAt) * 1000.0);
    }
    printFigures("set -> FlightGear's push (its own frames)", toDriver);
    printFigures("set -> new pixels in the gauge's window", toPixels);
    printFigures("push -> pixels (vor-link, link, drawing)", driverToPixels);
    if (lost) {
        std::printf("%d changes not seen within 20 s\n", lost);
    }
    printFgCounts(driver, stdout);
    closeFgSocket(control);
    stopFgDriver(&driver);
    XCloseDisplay(display);
    return 0;
}
