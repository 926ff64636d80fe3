// flightgear_source.cpp - the FlightGear source's row, options and calls
// (see flightgear_source.h).
#include "tools/vor-link/sources/flightgear/flightgear_source.h"

#include "tools/common/instrument_options.h"

#include <cstring>

FlightGearState flightgear;

namespace {

// A short alias for the one global state that the option table and the calls below share.
FlightGearState& fg = flightgear;

// "HOST:PORT", the port after the last colon; an IPv6 address in brackets
// ("[::1]:5401").
bool applyHostPort(const LinkOption&, const char* text, int64_t, FILE* err) {
    // The last colon starts the port. For example, "[::1]:5401" gives hostLength 5 and bracketed,
    // so host is "::1" with length 3.
    const char* colon = std::strrchr(text, ':');
    int64_t port = 0;
    size_t hostLength = colon ? static_cast<size_t>(colon - text) : 0;
    const char* host = text;
    bool bracketed = hostLength >= 2 && text[0] == '[' && text[hostLength - 1] == ']';
    if (bracketed) {
        host = text + 1;
        hostLength -= 2;
    }
    // Unbracketed, a second colon leaves it unclear where the port starts.
    bool unclear = !bracketed && colon && std::memchr(text, ':', hostLength);
    // hostLength must be below sizeof fg.host to leave room for the NUL added below.
    if (!colon || unclear || hostLength == 0 || hostLength >= sizeof fg.host ||
        !parseWholeNumber(colon + 1, &port) || port < 1 || port > 65535) {
        std::fprintf(err,
                     "vor-link: --flightgear needs HOST:PORT, a host and a port from 1 to "
                     "65535 (e.g. 127.0.0.1:5401), not '%s'\n",
                     text);
        return false;
    }
    std::memcpy(fg.host, host, hostLength);
    fg.host[hostLength] = '\0';
    fg.port = static_cast<uint32_t>(port);
    return true;
}

const LinkOption flightgearOptions[] = {
    textOption("flightgear", "HOST:PORT", applyHostPort, nullptr),
    alsoFlag(numberOption("nav", "N", 1, 2, &fg.nav, "FlightGear's receiver: 1 (default) or 2"),
             &fg.navGiven),
};

void resetFlightGear() {
    // The driver is stopped before the defaults are restored, so a running connection never sees a
    // cleared host.
    stopFgDriver(&fg.driver);
    fg.host[0] = '\0';
    fg.port = 0;
    fg.nav = 1;
    fg.navGiven = false;
}

bool openFlightGear(FILE*, FILE* err) {
    if (!setUpFgDriver(&fg.driver, fg.host, static_cast<uint16_t>(fg.port),
                       static_cast<int>(fg.nav) - 1)) {
        std::fprintf(err, "vor-link: cannot use sockets to reach FlightGear\n");
        return false;
    }
    return true;
}

// Only what a live FlightGear gave: a new connection forgets every value.
void tickFlightGear(double t, LinkTable* table) {
    // Values are stored only when the driver reports them; otherwise the table keeps what it had.
    if (tickFgDriver(&fg.driver, t)) {
        storeInstrumentValues(table, computeFgValues(fg.driver.nav));
    }
}

bool flightgearLive(const char** why) {
    if (why) {
        *why = fgNotLiveReason(&fg.driver);
    }
    return isFgLive(fg.driver);
}

void flightgearStats(FILE* out) {
    printFgCounts(fg.driver, out);
}

void closeFlightGear() {
    stopFgDriver(&fg.driver);
}

} // namespace

const LinkSource flightgearSource = {
    "flightgear",      "FlightGear's property server (fgfs --telnet=PORT)",
    flightgearOptions, sizeof flightgearOptions / sizeof flightgearOptions[0],
    resetFlightGear,   openFlightGear,
    tickFlightGear,    flightgearLive,
    flightgearStats,   closeFlightGear,
};
