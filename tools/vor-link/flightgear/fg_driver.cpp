// fg_driver.cpp - the bridge's connection to FlightGear (see fg_driver.h).
#include "tools/vor-link/flightgear/fg_driver.h"

#include <cinttypes>
#include <cstring>

namespace {

// The same text serves two purposes: it is the command sent in the opening, and it is the start of
// the lines FlightGear echoes back, which handleFgLine counts as echoes rather than values.
constexpr char EchoPrefix[] = "subscribe ";
constexpr char ErrorPrefix[] = "Error:";

bool startsWith(const char* text, size_t length, const char* prefix) {
    size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

// A loss is counted only when the connection was Up, so failed connects are not counted as losses.
// Awaited gets are cleared because their answers cannot arrive on a new socket.
void drop(FgDriver* driver) {
    closeFgSocket(driver->socket);
    driver->socket = 0;
    if (driver->phase == FgPhase::Up) {
        ++driver->counts.losses;
    }
    driver->phase = FgPhase::Down;
    driver->pendingCount = 0;
}

// Appends "command path CR LF" to out at *used.
bool appendLine(char* out, size_t cap, size_t* used, const char* command, const char* path) {
    int n = std::snprintf(out + *used, cap - *used, "%s%s\r\n", command, path);
    // snprintf returns the length it needed. If that length fills the remaining room, the line was
    // cut, so this fails and leaves used unchanged. For example, 10 bytes of "get /a/b\r\n" need
    // 11 with the terminator.
    if (n < 0 || static_cast<size_t>(n) >= cap - *used) {
        return false;
    }
    *used += static_cast<size_t>(n);
    return true;
}

// Appends a get of each wanted value and notes them as awaited.
bool appendGets(FgDriver* driver, char* out, size_t cap, size_t* used, bool polledOnly) {
    size_t count = driver->pendingCount;
    for (int i = 0; i < FgInputCount; ++i) {
        if (polledOnly && !fgProperties[i].polled) {
            continue;
        }
        if (count == FgPendingMax || !appendLine(out, cap, used, "get ", driver->nav.path[i])) {
            return false;
        }
        // pending is a ring of FgPendingMax slots. With a maximum of 8, first 6 and count 3, the
        // slot is 1.
        driver->pending[(driver->pendingFirst + count) % FgPendingMax] = static_cast<FgInput>(i);
        ++count;
    }
    driver->pendingCount = count;
    return true;
}

// A queue result of zero means nothing fitted and is treated as failure, which the callers answer
// by dropping the connection.
bool sendQueued(FgDriver* driver, size_t (*queue)(FgDriver*, char*, size_t)) {
    char out[FgOpeningMax];
    size_t n = queue(driver, out, sizeof out);
    return n > 0 && sendFgBytes(driver->socket, out, n);
}

void sinkLine(void* context, const char* text, size_t length) {
    handleFgLine(static_cast<FgDriver*>(context), text, length);
}

void receive(FgDriver* driver) {
    char buffer[4096];
    size_t taken = 0;
    while (taken < FgTickBudget) {
        size_t got = 0;
        // room shrinks as bytes are taken, so one tick reads at most FgTickBudget bytes; anything
        // left stays in the socket for the next tick.
        size_t room = FgTickBudget - taken < sizeof buffer ? FgTickBudget - taken : sizeof buffer;
        FgReceive r = receiveFgBytes(driver->socket, buffer, room, &got);
        if (r == FgReceive::Nothing) {
            return;
        }
        if (r == FgReceive::Closed) {
            drop(driver);
            return;
        }
        driver->counts.bytes += got;
        taken += got;
        feedFgLines(&driver->reader, buffer, got, sinkLine, driver);
    }
}

} // namespace

bool setUpFgDriver(FgDriver* driver, const char* host, uint16_t port, int receiver) {
    *driver = FgDriver{};
    size_t n = std::strlen(host);
    // n must be below FgHostMax, so the memcpy of n+1 bytes below also fits the terminator.
    if (n >= FgHostMax || !startFgSockets()) {
        return false;
    }
    std::memcpy(driver->host, host, n + 1);
    driver->port = port;
    setUpFgNav(&driver->nav, receiver);
    return true;
}

// The order of the checks matters. Lines starting with '/' are tagged pushes. Any other bare line
// answers the oldest awaited get, first in, first out, because FlightGear answers gets in the
// order they were sent. A bare line while nothing is awaited counts as malformed.
void handleFgLine(FgDriver* driver, const char* text, size_t length) {
    ++driver->counts.lines;
    if (startsWith(text, length, EchoPrefix)) {
        ++driver->counts.echoes;
    } else if (startsWith(text, length, ErrorPrefix)) {
        ++driver->counts.refusals;
    } else if (length > 0 && text[0] == '/') {
        acceptFgLine(&driver->nav, text, length);
    } else if (driver->pendingCount > 0) {
        FgInput input = driver->pending[driver->pendingFirst];
        driver->pendingFirst = (driver->pendingFirst + 1) % FgPendingMax;
        --driver->pendingCount;
        acceptFgValue(&driver->nav, input, text, length);
    } else {
        ++driver->nav.ignored.malformed;
    }
}

// The opening sends "data", then a subscribe for each input that is not polled, then a get for
// every input, so all values arrive soon after connecting. On failure pendingCount is restored so
// that half-queued gets are not awaited.
size_t queueFgOpening(FgDriver* driver, char* out, size_t cap) {
    size_t used = 0;
    size_t first = driver->pendingCount;
    bool ok = appendLine(out, cap, &used, "data", "");
    for (int i = 0; ok && i < FgInputCount; ++i) {
        ok = fgProperties[i].polled || appendLine(out, cap, &used, EchoPrefix, driver->nav.path[i]);
    }
    if (!ok || !appendGets(driver, out, cap, &used, false)) {
        driver->pendingCount = first;
        return 0;
    }
    return used;
}

size_t queueFgPoll(FgDriver* driver, char* out, size_t cap) {
    size_t used = 0;
    size_t first = driver->pendingCount;
    if (!appendGets(driver, out, cap, &used, true)) {
        driver->pendingCount = first;
        return 0;
    }
    return used;
}

bool tickFgDriver(FgDriver* driver, double now) {
    if (driver->phase == FgPhase::Down && now >= driver->nextAttempt) {
        // nextAttempt is both the retry time and the connect deadline: a connect still pending
        // when it passes is dropped.
        driver->nextAttempt = now + FgRetrySeconds;
        driver->socket = beginFgConnect(driver->host, driver->port);
        ++driver->counts.attempts;
        if (driver->socket != 0) {
            driver->phase = FgPhase::Connecting;
        }
    }
    if (driver->phase == FgPhase::Connecting) {
        FgConnect c = checkFgConnect(driver->socket);
        if (c == FgConnect::Connected) {
            driver->phase = FgPhase::Up;
            ++driver->counts.connections;
            // A new connection starts from nothing known, an empty reader and no awaited gets, so
            // nothing from an earlier connection is mistaken for a current value.
            forgetFgValues(&driver->nav);
            resetFgLineReader(&driver->reader);
            driver->pendingFirst = 0;
            driver->pendingCount = 0;
            driver->lastPoll = now;
            if (!sendQueued(driver, queueFgOpening)) {
                drop(driver);
            }
        } else if (c == FgConnect::Failed || now >= driver->nextAttempt) {
            drop(driver);
        }
    }
    if (driver->phase == FgPhase::Up) {
        receive(driver);
    }
    // A poll is sent only when no gets are awaited, which keeps the ring from filling and keeps
    // answers matched to their gets.
    if (driver->phase == FgPhase::Up && driver->pendingCount == 0 &&
        now - driver->lastPoll >= FgPollSeconds) {
        driver->lastPoll = now;
        if (!sendQueued(driver, queueFgPoll)) {
            drop(driver);
        }
    }
    return isFgLive(*driver);
}

bool isFgLive(const FgDriver& driver) {
    return driver.phase == FgPhase::Up && allFgValuesKnown(driver.nav);
}

// Stopping a driver that is Up counts as one loss.
void stopFgDriver(FgDriver* driver) {
    drop(driver);
}

void printFgCounts(const FgDriver& driver, FILE* out) {
    const FgIgnored& i = driver.nav.ignored;
    // The over-long count comes from the line reader; the other ignored counts come from nav.
    std::fprintf(out,
                 "flightgear: %s, %" PRIu64 " connections, %" PRIu64 " lost, %" PRIu64
                 " lines; ignored: %" PRIu64 " malformed, %" PRIu64 " over-long, %" PRIu64
                 " not a number, %" PRIu64 " unknown path; %" PRIu64 " refusals\n",
                 isFgLive(driver) ? "live" : "not live", driver.counts.connections,
                 driver.counts.losses, driver.counts.lines, i.malformed, driver.reader.overLong,
                 i.notNumber, i.unknownPath, driver.counts.refusals);
}
