// fg_driver.h - keeps a connection to FlightGear's telnet property server
// and the six values it gives, one call per tick of the source.
//
// Usage: setUpFgDriver once, then tickFgDriver(&driver, now) from the loop
// (now: seconds on a monotonic clock); it returns whether the feed is live,
// that is connected and every value known since this connection, and the
// values are computeFgValues(driver.nav). stopFgDriver closes the connection.
//
// The session stays in FlightGear's prompt mode, where the answer to "get P"
// names its property ("P = 'value' (type)") and each command is followed by
// the prompt "/> " without a line end, so that the next line starts with it.
// On each connection the driver subscribes to the properties FlightGear
// pushes, and asks ("get") for every value; it asks again for the ones
// FlightGear refuses to push every FgPollSeconds after their answer, and for
// any value still unknown every FgUnknownSeconds. Each answer is matched to
// its property by its path, never by its order: an answer lost, repeated or
// not asked for misplaces nothing, and a question left unanswered for
// FgAnswerSeconds is asked again, so that no value waits for good on one lost
// line. While FlightGear is unreachable it tries again once every
// FgRetrySeconds; a connection not made within that time is given up.
//
// A host name is resolved on a thread of its own (fg_resolver.h), so that no
// tick waits for the network's resolver; a numeric address is taken at once.
// Until it resolves, the driver is Resolving; a name that does not resolve is
// tried again after FgRetrySeconds.
//
// Limits: no call waits for the peer. One tick reads at most FgTickBudget
// bytes, so a flooding peer cannot hold the loop; memory is fixed (the line
// reader's 4 KiB line and the driver record). A peer that accepts and says
// nothing is never live.
#pragma once

#include "tools/vor-link/sources/flightgear/fg_line_reader.h"
#include "tools/vor-link/sources/flightgear/fg_resolver.h"
#include "tools/vor-link/sources/flightgear/fg_telnet.h"
#include "tools/vor-link/sources/flightgear/fg_values.h"

#include <cstdio>

constexpr double FgRetrySeconds = 1.0;
constexpr double FgPollSeconds = 0.1;
constexpr double FgUnknownSeconds = 1.0;
constexpr double FgAnswerSeconds = 2.0;
constexpr size_t FgTickBudget = 64 * 1024;
constexpr size_t FgHostMax = 256;
constexpr size_t FgAskMax = 2048; // the longest send: the opening

enum class FgPhase { Down, Resolving, Connecting, Up };

struct FgDriverCounts {
    uint64_t attempts;    // connections begun
    uint64_t connections; // made
    uint64_t losses;      // made and then lost
    uint64_t unresolved;  // host names that did not resolve
    uint64_t echoes;      // FlightGear repeating a subscribe line
    uint64_t refusals;    // "Error:..." lines
    uint64_t lines;       // complete lines received
    uint64_t bytes;
    uint64_t asks;    // gets sent
    uint64_t answers; // answers matched to their property
    uint64_t unasked; // answers to no get awaited (late, repeated)
    uint64_t reasks;  // gets sent again for want of an answer
};

struct FgDriver {
    char host[FgHostMax];
    uint16_t port;
    FgResolveFunction resolve; // the system's resolver, unless a test sets its own
    FgResolver* resolver;      // while Resolving
    FgAddress address;
    FgNav nav;
    FgLineReader reader;
    FgSocket socket;
    FgPhase phase;
    double now;         // the clock as of the last tick
    double nextAttempt; // of a connection (or a resolution)
    double nextAsk[FgInputCount];
    bool awaiting[FgInputCount]; // asked, no answer yet
    bool unresolvable;           // the last resolution of the host name failed
    char reason[FgHostMax + 96];
    FgDriverCounts counts;
};

// receiver: 0 for --nav 1, 1 for --nav 2. False when the host name is too
// long or sockets cannot be used.
bool setUpFgDriver(FgDriver* driver, const char* host, uint16_t port, int receiver);
// True while the feed is live.
bool tickFgDriver(FgDriver* driver, double now);
bool isFgLive(const FgDriver& driver);
// Why the feed is not live, in one line (held in the driver until the next
// call); "" when it is.
const char* fgNotLiveReason(FgDriver* driver);
void stopFgDriver(FgDriver* driver);
// One line of counts for --stats.
void printFgCounts(const FgDriver& driver, FILE* out);
// Handles one complete line from FlightGear (exposed for tests and fuzzing).
void handleFgLine(FgDriver* driver, const char* text, size_t length);
// Writes what the driver sends on connecting (the subscriptions) and the gets
// due at driver->now into out, and notes the gets as awaited. Returns the
// length, 0 when nothing is due or out is too small (nothing noted then).
size_t queueFgOpening(FgDriver* driver, char* out, size_t cap);
size_t queueFgAsks(FgDriver* driver, char* out, size_t cap);
