// fg_driver.h - keeps a connection to FlightGear's telnet property server
// and the six values it gives, one call per tick of the bridge's loop.
//
// Usage: setUpFgDriver once, then tickFgDriver(&driver, now) from the loop
// (now: seconds on a monotonic clock); it returns whether the feed is live,
// that is connected and every value known since this connection, and the
// values are computeFgValues(driver.nav). stopFgDriver closes the connection.
//
// On each connection the driver sends "data", subscribes to the properties
// FlightGear pushes, and asks ("get") for every value once; the ones
// FlightGear refuses to push are asked again every FgPollSeconds. Answers to
// get carry no path and come back in the order asked. While FlightGear is
// unreachable it tries again once every FgRetrySeconds; a connection that is
// not made within that time is given up.
//
// Limits: no call waits for the peer. One tick reads at most FgTickBudget
// bytes, so a flooding peer cannot hold the loop; memory is fixed (the line
// reader's 4 KiB line and the driver record). A peer that accepts and says
// nothing is never live.
#pragma once

#include "tools/vor-link/flightgear/fg_line_reader.h"
#include "tools/vor-link/flightgear/fg_telnet.h"
#include "tools/vor-link/flightgear/fg_values.h"

#include <cstdio>

constexpr double FgRetrySeconds = 1.0;
constexpr double FgPollSeconds = 0.1;
constexpr size_t FgTickBudget = 64 * 1024;
constexpr size_t FgHostMax = 256;
constexpr size_t FgPendingMax = 2 * FgInputCount;

enum class FgPhase { Down, Connecting, Up };

struct FgDriverCounts {
    uint64_t attempts;    // connections begun
    uint64_t connections; // made
    uint64_t losses;      // made and then lost
    uint64_t echoes;      // FlightGear repeating a subscribe line
    uint64_t refusals;    // "Error:..." lines
    uint64_t lines;       // complete lines received
    uint64_t bytes;
};

struct FgDriver {
    char host[FgHostMax];
    uint16_t port;
    FgNav nav;
    FgLineReader reader;
    FgSocket socket;
    FgPhase phase;
    double nextAttempt;
    double lastPoll;
    FgInput pending[FgPendingMax]; // gets not yet answered, oldest first
    size_t pendingFirst;
    size_t pendingCount;
    FgDriverCounts counts;
};

// receiver: 0 for --nav 1, 1 for --nav 2. False when the host name is too
// long or sockets cannot be used.
bool setUpFgDriver(FgDriver* driver, const char* host, uint16_t port, int receiver);
// True while the feed is live.
bool tickFgDriver(FgDriver* driver, double now);
bool isFgLive(const FgDriver& driver);
void stopFgDriver(FgDriver* driver);
// One line of counts for --stats.
void printFgCounts(const FgDriver& driver, FILE* out);
// Handles one complete line from FlightGear (exposed for tests and fuzzing).
void handleFgLine(FgDriver* driver, const char* text, size_t length);
// Writes what the driver sends on connecting ("data", the subscriptions and
// a get of every value) or on each poll (a get of each polled value) into
// out, and notes the gets as awaiting their answers. Returns the length, or 0
// (nothing noted) when out or the queue of awaited answers is too small.
size_t queueFgOpening(FgDriver* driver, char* out, size_t cap);
size_t queueFgPoll(FgDriver* driver, char* out, size_t cap);
constexpr size_t FgOpeningMax = 2048;
