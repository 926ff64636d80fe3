// standin_flightgear_test.cpp - vor-link's --flightgear: its options and
// their refusals, and the feed as the serving core's value source against a
// fake telnet peer: no window until live, the six values at the offsets the
// gauge polls, the window withdrawn when the peer hangs up.
#include "simlink/poll_table.h"
#include "tests/flightgear/fake_peer.h"
#include "tools/vor-link/standin_flightgear.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// One row of the option table: the arguments after the program name, the outcome expected and, in
// said, a fragment the refusal must contain or, for a Run row, the host the config must hold. Port
// and receiver are only checked on Run rows.
struct OptionCase {
    std::vector<const char*> args;
    StandinParse parsed;
    const char* said; // part of the message, or the host taken
    uint16_t port = 0;
    // Zero-based: "--nav 2" expects 1, while "--nav 1" or no --nav expects 0.
    int receiver = 0;
};

TEST(StandinFlightGear, OptionsAreCheckedWithAOneLineMessage) {
    const char* const needsHostPort = "--flightgear needs HOST:PORT";
    // A bracketed host comes back without its brackets ("[::1]:65535" gives "::1"). An empty host,
    // empty brackets, a second colon, port 0, 65536 or -1, and trailing letters all get the same
    // HOST:PORT message. --nav accepts only 1 or 2, and only beside --flightgear, which refuses
    // --approach and --timeline in either order.
    const OptionCase cases[] = {
        {{"--flightgear", "127.0.0.1:5401"}, StandinParse::Run, "127.0.0.1", 5401, 0},
        {{"--flightgear", "localhost:1", "--nav", "2"}, StandinParse::Run, "localhost", 1, 1},
        {{"--nav", "1", "--flightgear", "[::1]:65535"}, StandinParse::Run, "::1", 65535, 0},
        {{"--flightgear", "fg.example:5401:7"}, StandinParse::Error, needsHostPort},
        {{"--flightgear", "127.0.0.1"}, StandinParse::Error, needsHostPort},
        {{"--flightgear", ":5401"}, StandinParse::Error, needsHostPort},
        {{"--flightgear", "[]:5401"}, StandinParse::Error, needsHostPort},
        {{"--flightgear", "h:0"}, StandinParse::Error, needsHostPort},
        {{"--flightgear", "h:65536"}, StandinParse::Error, needsHostPort},
        {{"--flightgear", "h:-1"}, StandinParse::Error, needsHostPort},
        {{"--flightgear", "h:54x"}, StandinParse::Error, needsHostPort},
        {{"--flightgear"}, StandinParse::Error, "--flightgear needs a value"},
        {{"--flightgear", "h:1", "--nav", "3"},
         StandinParse::Error,
         "--nav needs a whole number from 1 to 2, not '3'"},
        {{"--flightgear", "h:1", "--nav", "0"}, StandinParse::Error, "--nav needs a whole number"},
        {{"--nav", "2"}, StandinParse::Error, "it needs --flightgear"},
        {{"--flightgear", "h:1", "--approach"}, StandinParse::Error, "excludes --approach"},
        {{"--approach", "--flightgear", "h:1"}, StandinParse::Error, "excludes --approach"},
        {{"--flightgear", "h:1", "--timeline", "any"}, StandinParse::Error, "excludes"},
    };
    for (const OptionCase& c : cases) {
        // The first argv slot holds a program name, so the parser sees the rows as a real command
        // line. The casts only fit string literals to the char** that main-style parsing takes.
        std::vector<char*> argv{const_cast<char*>("vor-link")};
        std::string shown;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            // shown rebuilds the row's command line so that every failed expectation names its
            // row.
            shown += std::string(" ") + a;
        }
        // One config is shared by every row and is not reset between them.
        static StandinConfig config;
        // Messages go to a temporary file so that exactly what the parser wrote can be read back.
        FILE* sink = std::tmpfile();
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(parseStandinArgs(static_cast<int>(argv.size()), argv.data(), &config, sink),
                  c.parsed)
            << shown;
        // Writing left the position at the end; without the rewind, fread would return nothing.
        std::rewind(sink);
        // Zeroed, and at most 599 bytes are read, so the buffer always has room to spare.
        char text[600] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, sink);
        std::fclose(sink);
        std::string message(text, n);
        if (c.parsed == StandinParse::Error) {
            EXPECT_NE(message.find(c.said), std::string::npos) << shown << ": " << message;
            // The first newline must be the message's last character, so a refusal is a single
            // line ending in a newline.
            EXPECT_EQ(message.find('\n'), message.size() - 1) << shown << ": " << message;
        } else {
            // A run is quiet: nothing at all goes to the sink.
            EXPECT_EQ(message, "") << shown;
            EXPECT_EQ(config.mode, StandinMode::FlightGear) << shown;
            EXPECT_STREQ(config.flightgearHost, c.said) << shown;
            EXPECT_EQ(config.flightgearPort, c.port) << shown;
            EXPECT_EQ(config.flightgearReceiver, c.receiver) << shown;
        }
    }
    // A host too long for the driver is refused, not cut.
    std::string host(StandinHostMax, 'h');
    std::string arg = host + ":1";
    char* argv[] = {const_cast<char*>("vor-link"), const_cast<char*>("--flightgear"),
                    arg.data()};
    static StandinConfig config;
    FILE* sink = std::tmpfile();
    // Only the outcome is checked here; the message written to the sink is discarded.
    EXPECT_EQ(parseStandinArgs(3, argv, &config, sink), StandinParse::Error);
    std::fclose(sink);
}

// Reads one field back from the served bytes the way the gauge would, by finding the field's
// offset and size in the poll table. Bytes are assembled least significant first. One-byte fields
// are sign-extended through int8_t: 0xF6 gives -10, and bytes 0x2A,0x01 give 298. -1000 marks a
// field absent from the table, a value no expectation uses.
int64_t polled(const StandinState& state, InstrumentField field) {
    for (const PollEntry& e : pollTable) {
        if (e.field == field) {
            uint32_t v = 0;
            for (uint32_t i = 0; i < e.size; ++i) {
                v |= static_cast<uint32_t>(state.values[e.offset + i]) << (8 * i);
            }
            return e.size == 1 ? static_cast<int8_t>(v) : static_cast<int64_t>(v);
        }
    }
    return -1000;
}

// Real time here: the feed reads the stand-in's own clock.
bool within(double seconds, const std::function<bool()>& done) {
    // Checks done every 5 ms until it holds or the given seconds of steady time pass; false on
    // timeout.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(StandinFlightGear, OffersTheWindowOnlyWhileLiveAndServesItsValues) {
    FakePeer* peer = startFakePeer();
    ASSERT_NE(peer, nullptr);
    // The config and the feed are static but reset here, with every field the feed needs set
    // before start.
    static StandinConfig config;
    config = StandinConfig{};
    config.mode = StandinMode::FlightGear;
    std::snprintf(config.flightgearHost, sizeof config.flightgearHost, "127.0.0.1");
    config.flightgearPort = fakePeerPort(peer);
    static StandinFlightGear fg;
    ASSERT_TRUE(startStandinFlightGear(&fg, config, nullptr));
    auto state = std::make_unique<StandinState>();
    StandinSource source = standinFlightGearSource(&fg);

    std::string heard;
    bool offered = false;
    // The peer side is stepped by hand: each pass ticks the feed, accepts the connection and
    // collects what was sent, until the opening's last get arrives.
    ASSERT_TRUE(within(10, [&] {
        // The short circuit stops ticking here once any tick has offered the window; offered
        // records whether a tick reported live before any answer.
        offered = offered || tickStandinFlightGear(&fg);
        acceptFakePeer(peer);
        readFakePeer(peer, &heard);
        return heard.find("get /controls/lighting/instruments-norm\r\n") != std::string::npos;
    }));
    EXPECT_FALSE(offered); // connected, nothing answered yet
    std::string toSend = fakeOpeningAnswers;
    ASSERT_TRUE(within(10, [&] {
        // The answers go out in whatever portions the socket takes; erase drops what was written,
        // so the loop resumes where the last write stopped.
        toSend.erase(0, writeFakePeer(peer, toSend.data(), toSend.size()));
        // The tick's result is the offer: true once every value is known.
        return tickStandinFlightGear(&fg);
    }));
    // The six values match the ones the driver reaches from the same answers, here read back
    // through the poll table's offsets.
    source.update(source.context, state.get(), 0);
    EXPECT_EQ(polled(*state, InstrumentField::ToFrom), 1);
    EXPECT_EQ(polled(*state, InstrumentField::LocNeedle), 123);
    EXPECT_EQ(polled(*state, InstrumentField::ObsDegrees), 298);
    EXPECT_EQ(polled(*state, InstrumentField::GsFlag), 1);
    EXPECT_EQ(polled(*state, InstrumentField::GsNeedle), -10);
    EXPECT_EQ(polled(*state, InstrumentField::Lights), 0x20);

    // Each batch serves what was last pushed: the source ticks the driver.
    const char push[] = "/instrumentation/nav/gs-needle-deflection-norm=-1\r\n";
    EXPECT_EQ(writeFakePeer(peer, push, sizeof push - 1), sizeof push - 1);
    // Nothing else ticks the feed now, so reaching 127 shows that update itself ticked the driver.
    // A deflection of -1 is served as 127.
    ASSERT_TRUE(within(5, [&] {
        source.update(source.context, state.get(), 0);
        return polled(*state, InstrumentField::GsNeedle) == 127;
    }));

    // FlightGear gone: the window is withdrawn at the next tick.
    hangUpFakePeer(peer);
    // Real time is measured from the hang-up: the offer must end within 500 ms.
    auto lost = std::chrono::steady_clock::now();
    ASSERT_TRUE(within(5, [&] { return !tickStandinFlightGear(&fg); }));
    EXPECT_LT(std::chrono::steady_clock::now() - lost, std::chrono::milliseconds(500));
    // The feed is stopped before the peer.
    stopStandinFlightGear(&fg);
    stopFakePeer(peer);
}

} // namespace
