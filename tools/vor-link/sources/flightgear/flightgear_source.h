// flightgear_source.h - the FlightGear source (--flightgear HOST:PORT
// [--nav 1|2]): the values live from FlightGear's telnet property server,
// through the driver (fg_driver.h). Live once FlightGear has answered for
// every value; down while it is not there, has not answered yet, or has gone
// (the driver tries again once a second). Each tick stores what FlightGear
// last pushed.
//
//   fg_line_reader.*  lines out of the byte stream, bounded
//   fg_values.*       the properties and how they make the six values
//   fg_driver.*       the connection, its questions and answers
//   fg_resolver.*     host names resolved off the tick
//   fg_telnet.h       the socket calls (posix/, win32/)
#pragma once

#include "tools/vor-link/sources/flightgear/fg_driver.h"
#include "tools/vor-link/sources/link_source.h"

struct FlightGearState {
    char host[FgHostMax];
    uint32_t port;
    uint32_t nav; // --nav: 1 or 2
    bool navGiven;
    FgDriver driver;
};

extern FlightGearState flightgear;
extern const LinkSource flightgearSource;
