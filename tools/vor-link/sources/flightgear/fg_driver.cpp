// fg_driver.cpp - the FlightGear source's connection (see fg_driver.h).
#include "tools/vor-link/sources/flightgear/fg_driver.h"

#include <cinttypes>
#include <cstring>

namespace {

// Used both as the command sent and as the prefix by which FlightGear's echo of it is recognised.
constexpr char EchoPrefix[] = "subscribe ";
constexpr char ErrorPrefix[] = "Error:";
constexpr char Prompt[] = "/> "; // the prompt at the property tree's root

bool startsWith(const char* text, size_t length, const char* prefix) {
    size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(text, prefix, n) == 0;
}

void drop(FgDriver* driver) {
    closeFgSocket(driver->socket);
    driver->socket = 0;
    dropFgResolver(driver->resolver);
    driver->resolver = nullptr;
    // Only a loss of a made connection counts; a failed connect or resolution does not.
    if (driver->phase == FgPhase::Up) {
        ++driver->counts.losses;
    }
    // nextAttempt is left as it is, so a drop after it has passed tries again on the next tick.
    driver->phase = FgPhase::Down;
}

// Appends "command path CR LF" to out at *used.
bool appendLine(char* out, size_t cap, size_t* used, const char* command, const char* path) {
    int n = std::snprintf(out + *used, cap - *used, "%s%s\r\n", command, path);
    // snprintf returns the length it would have written, so n >= room means the line was cut; used
    // is then left unchanged and the caller returns 0.
    if (n < 0 || static_cast<size_t>(n) >= cap - *used) {
        return false;
    }
    *used += static_cast<size_t>(n);
    return true;
}

// A value is asked for while FlightGear refuses to push it, or while it is
// not known; again once its answer came and its pause passed, or once the
// answer is given up for lost.
bool wanted(const FgDriver& driver, int i) {
    // Pushed values are asked for only until known; the ones FlightGear will not push are asked
    // for always.
    return fgProperties[i].polled || !driver.nav.known[i];
}

// Appends a get of each value due; false (nothing noted) when out is too small.
bool appendAsks(FgDriver* driver, char* out, size_t cap, size_t* used) {
    // Two passes: the whole text is written first and only then are the gets noted, so a buffer
    // too small leaves counts, awaiting and nextAsk untouched.
    bool due[FgInputCount] = {};
    for (int i = 0; i < FgInputCount; ++i) {
        due[i] = wanted(*driver, i) && driver->now >= driver->nextAsk[i];
        if (due[i] && !appendLine(out, cap, used, "get ", driver->nav.path[i])) {
            return false;
        }
    }
    for (int i = 0; i < FgInputCount; ++i) {
        if (!due[i]) {
            continue;
        }
        ++driver->counts.asks;
        // awaiting still set means the last get had no answer within FgAnswerSeconds.
        driver->counts.reasks += driver->awaiting[i] ? 1 : 0;
        driver->awaiting[i] = true;
        // An answer moves this on; without one, the value is asked for again after
        // FgAnswerSeconds.
        driver->nextAsk[i] = driver->now + FgAnswerSeconds;
    }
    return true;
}

bool sendQueued(FgDriver* driver, size_t (*queue)(FgDriver*, char*, size_t)) {
    char out[FgAskMax];
    size_t n = queue(driver, out, sizeof out);
    // 0 from the queue means nothing due or no room, and either way nothing is sent and the send
    // counts as done.
    return n == 0 || sendFgBytes(driver->socket, out, n);
}

void sinkLine(void* context, const char* text, size_t length) {
    handleFgLine(static_cast<FgDriver*>(context), text, length);
}

void receive(FgDriver* driver) {
    char buffer[4096];
    size_t taken = 0;
    while (taken < FgTickBudget) {
        size_t got = 0;
        // With 61440 bytes taken, room is 4096; once the budget is reached the loop ends and what
        // remains waits for the next tick.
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
        // Each complete line reaches handleFgLine through sinkLine, with the driver as context.
        feedFgLines(&driver->reader, buffer, got, sinkLine, driver);
    }
}

void beginConnect(FgDriver* driver) {
    driver->socket = beginFgConnect(driver->address);
    ++driver->counts.attempts;
    // A socket of 0 means the connect could not begin; the driver stays Down until nextAttempt.
    driver->phase = driver->socket != 0 ? FgPhase::Connecting : FgPhase::Down;
}

// Down, and the second is over: a numeric address is taken at once, a name
// goes to the resolver's thread.
void attempt(FgDriver* driver) {
    // Set before resolving, so it also bounds the connect: Connecting gives up once it passes.
    driver->nextAttempt = driver->now + FgRetrySeconds;
    if (resolveFgAddress(driver->host, driver->port, true, &driver->address)) {
        driver->unresolvable = false;
        beginConnect(driver);
        return;
    }
    driver->resolver = startFgResolver(driver->host, driver->port, driver->resolve);
    driver->phase = driver->resolver ? FgPhase::Resolving : FgPhase::Down;
}

void checkResolver(FgDriver* driver) {
    FgResolved r = checkFgResolver(driver->resolver, &driver->address);
    if (r == FgResolved::Pending) {
        return;
    }
    dropFgResolver(driver->resolver);
    driver->resolver = nullptr;
    driver->unresolvable = r == FgResolved::Failed;
    if (r == FgResolved::Found) {
        // Reset on success so the connect gets its own full FgRetrySeconds, not what the
        // resolution left.
        driver->nextAttempt = driver->now + FgRetrySeconds;
        beginConnect(driver);
    } else {
        ++driver->counts.unresolved;
        driver->phase = FgPhase::Down;
    }
}

void connected(FgDriver* driver) {
    driver->phase = FgPhase::Up;
    ++driver->counts.connections;
    // Values from an earlier connection are forgotten, so live again needs every value from this
    // one.
    forgetFgValues(&driver->nav);
    resetFgLineReader(&driver->reader);
    for (int i = 0; i < FgInputCount; ++i) {
        // Every value is due at once, so the opening carries a get for each alongside the
        // subscriptions.
        driver->nextAsk[i] = driver->now;
        driver->awaiting[i] = false;
    }
    if (!sendQueued(driver, queueFgOpening)) {
        drop(driver);
    }
}

} // namespace

bool setUpFgDriver(FgDriver* driver, const char* host, uint16_t port, int receiver) {
    *driver = FgDriver{};
    size_t n = std::strlen(host);
    if (n >= FgHostMax || !startFgSockets()) {
        return false;
    }
    std::memcpy(driver->host, host, n + 1);
    driver->port = port;
    driver->resolve = resolveFgAddress;
    setUpFgNav(&driver->nav, receiver);
    return true;
}

void handleFgLine(FgDriver* driver, const char* text, size_t length) {
    ++driver->counts.lines;
    // Each command's prompt stands before the next line; a prompt alone is
    // nothing to take.
    bool prompted = false;
    // Prompts can pile up before one line: "/> /> " alone is dropped, and "/> " followed by an
    // answer leaves the answer.
    while (startsWith(text, length, Prompt)) {
        text += sizeof Prompt - 1;
        length -= sizeof Prompt - 1;
        prompted = true;
    }
    if (prompted && length == 0) {
        return;
    }
    if (startsWith(text, length, EchoPrefix)) {
        ++driver->counts.echoes;
    } else if (startsWith(text, length, ErrorPrefix)) {
        ++driver->counts.refusals;
    } else if (length > 0 && text[0] == '/' && std::memchr(text, '\'', length)) {
        FgInput input = acceptFgAnswer(&driver->nav, text, length);
        // FgInputCount means the answer named no known property; nothing is counted or rescheduled
        // here.
        if (input == FgInputCount) {
            return;
        }
        ++driver->counts.answers;
        // An answer no get awaits is still taken, and counted as unasked.
        driver->counts.unasked += driver->awaiting[input] ? 0 : 1;
        driver->awaiting[input] = false;
        // Polled values are asked again after FgPollSeconds; pushed ones wait FgUnknownSeconds,
        // and wanted keeps them from being asked again while they are known.
        driver->nextAsk[input] =
            driver->now + (fgProperties[input].polled ? FgPollSeconds : FgUnknownSeconds);
    } else if (length > 0 && text[0] == '/') {
        acceptFgLine(&driver->nav, text, length);
    } else {
        ++driver->nav.ignored.malformed;
    }
}

size_t queueFgOpening(FgDriver* driver, char* out, size_t cap) {
    size_t used = 0;
    for (int i = 0; i < FgInputCount; ++i) {
        // Only the values FlightGear pushes are subscribed; the polled ones come from the gets
        // appended after.
        if (!fgProperties[i].polled &&
            !appendLine(out, cap, &used, EchoPrefix, driver->nav.path[i])) {
            return 0;
        }
    }
    return appendAsks(driver, out, cap, &used) ? used : 0;
}

size_t queueFgAsks(FgDriver* driver, char* out, size_t cap) {
    size_t used = 0;
    return appendAsks(driver, out, cap, &used) ? used : 0;
}

bool tickFgDriver(FgDriver* driver, double now) {
    driver->now = now;
    // The phases are checked in order, so one tick can go from Down through Resolving to
    // Connecting, or from Connecting to Up and reading.
    if (driver->phase == FgPhase::Down && now >= driver->nextAttempt) {
        attempt(driver);
    }
    if (driver->phase == FgPhase::Resolving) {
        checkResolver(driver);
    }
    if (driver->phase == FgPhase::Connecting) {
        FgConnect c = checkFgConnect(driver->socket);
        if (c == FgConnect::Connected) {
            connected(driver);
        } else if (c == FgConnect::Failed || now >= driver->nextAttempt) {
            drop(driver);
        }
    }
    if (driver->phase == FgPhase::Up) {
        receive(driver);
    }
    // Sending after reading lets answers just read reschedule their values before the gets are
    // queued.
    if (driver->phase == FgPhase::Up && !sendQueued(driver, queueFgAsks)) {
        drop(driver);
    }
    return isFgLive(*driver);
}

bool isFgLive(const FgDriver& driver) {
    return driver.phase == FgPhase::Up && allFgValuesKnown(driver.nav);
}

const char* fgNotLiveReason(FgDriver* driver) {
    // The same words for the whole of a wait that tries again once a second,
    // so that they are said once.
    if (isFgLive(*driver)) {
        // An empty reason when live, so the caller prints nothing.
        driver->reason[0] = '\0';
    } else if (driver->phase == FgPhase::Up) {
        std::snprintf(driver->reason, sizeof driver->reason,
                      "connected, waiting for FlightGear's values");
    } else if (driver->unresolvable) {
        std::snprintf(driver->reason, sizeof driver->reason,
                      "the host name %s does not resolve; trying again once a second",
                      driver->host);
    } else {
        std::snprintf(driver->reason, sizeof driver->reason,
                      "no FlightGear answers at %s port %u; trying again once a second",
                      driver->host, static_cast<unsigned>(driver->port));
    }
    // Held in the driver, so the pointer stays valid until the next call changes the text.
    return driver->reason;
}

void stopFgDriver(FgDriver* driver) {
    drop(driver);
}

void printFgCounts(const FgDriver& driver, FILE* out) {
    // The line reader keeps its own count of over-long lines; the other ignored counts come from
    // nav.
    const FgIgnored& i = driver.nav.ignored;
    const FgDriverCounts& c = driver.counts;
    std::fprintf(out,
                 "flightgear: %s, %" PRIu64 " connections, %" PRIu64 " lost, %" PRIu64
                 " lines, %" PRIu64 " answers to %" PRIu64 " gets (%" PRIu64
                 " asked again, %" PRIu64 " not awaited); ignored: %" PRIu64 " malformed, %" PRIu64
                 " over-long, %" PRIu64 " not a number, %" PRIu64 " unknown path; %" PRIu64
                 " refusals\n",
                 isFgLive(driver) ? "live" : "not live", c.connections, c.losses, c.lines,
                 c.answers, c.asks, c.reasks, c.unasked, i.malformed, driver.reader.overLong,
                 i.notNumber, i.unknownPath, c.refusals);
}
