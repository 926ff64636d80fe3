// flightgear_source_test.cpp - vor-link's --flightgear: its options and
// their refusals, and the source's row against a fake property server: no
// window until live (and why not, said once), the six values at the offsets
// the gauge polls, the window withdrawn when the peer hangs up.
#include "simlink/poll_table.h"
#include "tests/support/fake_peer.h"
#include "tools/vor-link/link_options.h"
#include "tools/vor-link/sources/flightgear/flightgear_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// One command line and what parsing must give. For a Run case, `said` is the host expected in
// `flightgear.host`, and `receiver` is the zero-based nav number: no `--nav` and `--nav 1` both
// give 0, and `--nav 2` gives 1.
struct OptionCase {
    std::vector<const char*> args;
    LinkParse parsed;
    const char* said; // part of the message, or the host taken
    uint16_t port = 0;
    int receiver = 0;
};

TEST(FlightGearSource, OptionsAreCheckedWithAOneLineMessage) {
    const char* const needsHostPort = "--flightgear needs HOST:PORT";
    // Refused cases include a second colon, a missing host or port, empty brackets, and ports 0,
    // 65536, -1 and "54x". Brackets around an IPv6 host are stripped, so "[::1]:65535" keeps the
    // host "::1".
    const OptionCase cases[] = {
        {{"--flightgear", "127.0.0.1:5401"}, LinkParse::Run, "127.0.0.1", 5401, 0},
        {{"--flightgear", "localhost:1", "--nav", "2"}, LinkParse::Run, "localhost", 1, 1},
        {{"--nav", "1", "--flightgear", "[::1]:65535"}, LinkParse::Run, "::1", 65535, 0},
        {{"--flightgear", "fg.example:5401:7"}, LinkParse::Error, needsHostPort},
        {{"--flightgear", "127.0.0.1"}, LinkParse::Error, needsHostPort},
        {{"--flightgear", ":5401"}, LinkParse::Error, needsHostPort},
        {{"--flightgear", "[]:5401"}, LinkParse::Error, needsHostPort},
        {{"--flightgear", "h:0"}, LinkParse::Error, needsHostPort},
        {{"--flightgear", "h:65536"}, LinkParse::Error, needsHostPort},
        {{"--flightgear", "h:-1"}, LinkParse::Error, needsHostPort},
        {{"--flightgear", "h:54x"}, LinkParse::Error, needsHostPort},
        {{"--flightgear"}, LinkParse::Error, "--flightgear needs a value"},
        {{"--flightgear", "h:1", "--nav", "3"},
         LinkParse::Error,
         "--nav needs a whole number from 1 to 2, not '3'"},
        {{"--flightgear", "h:1", "--nav", "0"}, LinkParse::Error, "--nav needs a whole number"},
        {{"--nav", "2"}, LinkParse::Error, "--nav goes with --flightgear"},
        {{"--flightgear", "h:1", "--approach"}, LinkParse::Error, "--approach goes with --demo"},
        {{"--flightgear", "h:1", "--timeline", "any"}, LinkParse::Error, "goes with --demo"},
    };
    for (const OptionCase& c : cases) {
        // The parser sees an argv shaped like main's, with the program name first. The literals
        // are cast to `char*` only to fit its signature.
        std::vector<char*> argv{const_cast<char*>("vor-link")};
        std::string shown;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            // The rebuilt command line tags every failure so the failing case can be told apart.
            shown += std::string(" ") + a;
        }
        // Messages go to a temporary file so the test can read back exactly what the parser wrote.
        FILE* sink = std::tmpfile();
        ASSERT_NE(sink, nullptr);
        EXPECT_EQ(parseLinkArgs(static_cast<int>(argv.size()), argv.data(), sink), c.parsed)
            << shown;
        std::rewind(sink);
        // One byte is left unread so that `text` stays NUL-terminated; `message` itself takes only
        // the n bytes read.
        char text[600] = {};
        size_t n = std::fread(text, 1, sizeof text - 1, sink);
        std::fclose(sink);
        std::string message(text, n);
        if (c.parsed == LinkParse::Error) {
            EXPECT_NE(message.find(c.said), std::string::npos) << shown << ": " << message;
            // One line means the first newline is the message's last character.
            EXPECT_EQ(message.find('\n'), message.size() - 1) << shown << ": " << message;
        } else {
            EXPECT_EQ(message, "") << shown;
            // On success the parser picks the FlightGear source in the global `linkServer` and
            // fills the global `flightgear` settings that these checks read.
            EXPECT_EQ(linkServer.source, &flightgearSource) << shown;
            EXPECT_STREQ(flightgear.host, c.said) << shown;
            EXPECT_EQ(flightgear.port, c.port) << shown;
            // `nav` is one-based, hence the minus one.
            EXPECT_EQ(static_cast<int>(flightgear.nav) - 1, c.receiver) << shown;
        }
    }
    // A host too long for the driver is refused, not cut.
    std::string host(FgHostMax, 'h');
    // A host of exactly `FgHostMax` characters plus ":1".
    std::string arg = host + ":1";
    char* argv[] = {const_cast<char*>("vor-link"), const_cast<char*>("--flightgear"), arg.data()};
    FILE* sink = std::tmpfile();
    EXPECT_EQ(parseLinkArgs(3, argv, sink), LinkParse::Error);
    std::fclose(sink);
}

// Reads a field back from the table the way the gauge polls it. It loads `f.size` little-endian
// bytes at `f.offset`. Only a one-byte signed field is sign-extended, so a GsNeedle byte of 0xF6
// reads as -10. Wider fields come back unsigned, so a two-byte ObsDegrees left at the 0xEE fill
// reads 0xEEEE.
int64_t polled(const LinkTable& table, InstrumentField field) {
    const InstrumentFieldRow& f = instrumentField(field);
    uint64_t v = SimIpc::loadLittleEndian(table.bytes + f.offset, f.size);
    return f.isSigned && f.size == 1 ? static_cast<int8_t>(v) : static_cast<int64_t>(v);
}

// Real time here: bounds the waits.
bool within(double seconds, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // `done` is tried before the deadline, so a condition that already holds returns at once. Past
    // the deadline the function returns false without one more try.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(FlightGearSource, LiveOnlyOnceFlightGearAnsweredAndItsValuesServed) {
    FakePeer* peer = startFakePeer();
    ASSERT_NE(peer, nullptr);
    const std::string hostPort = "127.0.0.1:" + std::to_string(fakePeerPort(peer));
    char* argv[] = {const_cast<char*>("vor-link"), const_cast<char*>("--flightgear"),
                    const_cast<char*>(hostPort.c_str())};
    ASSERT_EQ(parseLinkArgs(3, argv, stderr), LinkParse::Run);
    const LinkSource& source = flightgearSource;
    ASSERT_TRUE(source.open(nullptr, stderr));
    auto table = std::make_unique<LinkTable>();
    const auto start = std::chrono::steady_clock::now();
    // Seconds since the test began; this is the time argument given to every tick.
    auto t = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const char* why = nullptr;

    // Until it is live, nothing of it reaches the table.
    std::memset(table->bytes, 0xEE, sizeof table->bytes);
    std::string heard;
    bool offered = false;
    // Each pass ticks the source, which connects and sends its requests, and accepts and reads on
    // the fake peer. The pass also records whether the source ever claimed to be live. The wait
    // ends once the instruments-norm request has been heard.
    ASSERT_TRUE(within(10, [&] {
        source.tick(t(), table.get());
        offered = offered || source.live(&why);
        acceptFakePeer(peer);
        readFakePeer(peer, &heard);
        return heard.find("get /controls/lighting/instruments-norm\r\n") != std::string::npos;
    }));
    EXPECT_FALSE(offered); // connected, nothing answered yet
    EXPECT_FALSE(source.live(&why));
    EXPECT_STREQ(why, "connected, waiting for FlightGear's values");
    // The 0xEE fill is untouched, so no value was stored before going live.
    EXPECT_EQ(polled(*table, InstrumentField::ObsDegrees), 0xEEEE) << "nothing stored yet";
    // Builds the replies to the requests heard so far from the fake ILS property values.
    std::string toSend = fakeAnswersTo(fakeIlsProperties(), &heard);
    ASSERT_TRUE(within(10, [&] {
        // A write may be partial. What went out is dropped, and the rest is sent on later passes.
        toSend.erase(0, writeFakePeer(peer, toSend.data(), toSend.size()));
        source.tick(t(), table.get());
        return source.live(&why);
    }));
    EXPECT_EQ(polled(*table, InstrumentField::ToFrom), 1);
    EXPECT_EQ(polled(*table, InstrumentField::LocNeedle), 123);
    EXPECT_EQ(polled(*table, InstrumentField::ObsDegrees), 298);
    EXPECT_EQ(polled(*table, InstrumentField::GsFlag), 1);
    EXPECT_EQ(polled(*table, InstrumentField::GsNeedle), -10);
    EXPECT_EQ(polled(*table, InstrumentField::Lights), 0x20);

    // Each tick serves what was last pushed.
    const char push[] = "/instrumentation/nav/gs-needle-deflection-norm=-1\r\n";
    // The terminating NUL is not sent. The pushed -1 is expected to read back as 127.
    EXPECT_EQ(writeFakePeer(peer, push, sizeof push - 1), sizeof push - 1);
    ASSERT_TRUE(within(5, [&] {
        source.tick(t(), table.get());
        return polled(*table, InstrumentField::GsNeedle) == 127;
    }));

    // FlightGear gone: not live at the next tick.
    hangUpFakePeer(peer);
    // Taken just after the hang-up, so the check below bounds how long loss takes to notice: under
    // 500 ms.
    auto lost = std::chrono::steady_clock::now();
    ASSERT_TRUE(within(5, [&] {
        source.tick(t(), table.get());
        return !source.live(&why);
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - lost, std::chrono::milliseconds(500));
    EXPECT_NE(std::string(why).find("no FlightGear answers at 127.0.0.1"), std::string::npos)
        << why;
    // FlightGear back at once (or a connection made while it dies): the new
    // connection knows no value yet, and the table keeps the last live ones.
    ASSERT_TRUE(within(5, [&] {
        // Ticks let the source connect again, and the peer accepts. The wait ends when the driver
        // has counted a second connection.
        source.tick(t(), table.get());
        acceptFakePeer(peer);
        return flightgear.driver.counts.connections == 2;
    }));
    EXPECT_FALSE(source.live(&why));
    // These are the values from before the hang-up, including the pushed GsNeedle.
    EXPECT_EQ(polled(*table, InstrumentField::ObsDegrees), 298);
    EXPECT_EQ(polled(*table, InstrumentField::GsNeedle), 127);
    // The source is closed before the peer stops.
    source.close();
    stopFakePeer(peer);
}

} // namespace
