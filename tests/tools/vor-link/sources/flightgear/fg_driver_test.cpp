// fg_driver_test.cpp - the FlightGear source's driver against a fake property
// server on loopback, driven from the test's thread: the opening it sends,
// live only once every value is known, answers matched by their path with a
// peer that loses, repeats and adds answers, the polled values asked again,
// FlightGear quitting and coming back, retries once a second while nothing
// listens, a peer that floods and one that says nothing, and a host name
// whose resolver takes its time while the ticks go on. The driver's clock is
// the test's own (seconds passed to tickFgDriver); real time only bounds
// waits.
#include "tests/support/fake_peer.h"
#include "tools/vor-link/sources/flightgear/fg_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Rig {
    FakePeer* peer = nullptr;
    FgDriver driver{};
    double now = 0.0;   // the driver's clock
    std::string heard;  // what the driver sent
    std::string toSend; // what the peer has still to send

    Rig() {
        peer = startFakePeer();
        EXPECT_NE(peer, nullptr);
        EXPECT_TRUE(setUpFgDriver(&driver, "127.0.0.1", peer ? fakePeerPort(peer) : 0, 0));
    }
    ~Rig() {
        stopFgDriver(&driver);
        if (peer) {
            stopFakePeer(peer);
        }
    }

    // One step of both sides; the driver's clock moves by dt.
    void step(double dt) {
        now += dt;
        tickFgDriver(&driver, now);
        if (peer) {
            acceptFakePeer(peer);
            readFakePeer(peer, &heard);
            if (!toSend.empty()) {
                toSend.erase(0, writeFakePeer(peer, toSend.data(), toSend.size()));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Steps (without moving the driver's clock) until done or 10 s of real time.
    bool until(const std::function<bool()>& done) {
        auto end = Clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (Clock::now() > end) {
                return false;
            }
            step(0.0);
        }
        return true;
    }

    bool live() const { return isFgLive(driver); }

    // Waits for the opening, answers every get in it as FlightGear would and
    // forgets what was heard; true once live.
    bool connectAndAnswer(const FakeProperties& properties = fakeIlsProperties()) {
        if (!until([&] {
                return heard.find("get /controls/lighting/instruments-norm\r\n") !=
                       std::string::npos;
            })) {
            return false;
        }
        toSend += fakeAnswersTo(properties, &heard);
        heard.clear();
        return until([&] { return live(); });
    }
};

std::string expectedOpening() {
    static FgDriver fresh;
    setUpFgDriver(&fresh, "127.0.0.1", 1, 0);
    char text[FgAskMax];
    size_t n = queueFgOpening(&fresh, text, sizeof text);
    return std::string(text, n);
}

TEST(FgDriver, OpensSubscribesAndGoesLiveOnceAllIsKnown) {
    Rig rig;
    ASSERT_NE(rig.peer, nullptr);
    EXPECT_FALSE(rig.live());
    ASSERT_TRUE(rig.until([&] { return rig.heard.size() >= expectedOpening().size(); }));
    EXPECT_EQ(rig.heard, expectedOpening());
    EXPECT_EQ(rig.heard.rfind("subscribe /instrumentation/nav[0]/in-range\r\n", 0), 0u)
        << "prompt mode: no 'data' first";
    EXPECT_NE(rig.heard.find("get /instrumentation/nav[0]/operable\r\n"), std::string::npos);

    // Pushed lines alone do not make the feed live: the polled values are
    // still unknown.
    rig.toSend = "subscribe /instrumentation/nav[0]/in-range\r\n/> "
                 "/instrumentation/nav/heading-needle-deflection-norm=-0.5\r\n";
    for (int i = 0; i < 50; ++i) {
        rig.step(0.0);
    }
    EXPECT_FALSE(rig.live());
    rig.toSend = fakeAnswersTo(fakeIlsProperties(), &rig.heard);
    ASSERT_TRUE(rig.until([&] { return rig.live(); }));
    InstrumentValues v = computeFgValues(rig.driver.nav);
    EXPECT_EQ(v.toFrom, 1);
    EXPECT_EQ(v.locNeedle, 123); // the answer to get came after the push
    EXPECT_EQ(v.gsNeedle, -10);
    EXPECT_EQ(v.obsDegrees, 298);
    EXPECT_EQ(v.gsFlag, 1);
    EXPECT_EQ(v.lights, 0x20);

    rig.toSend = "/instrumentation/nav/heading-needle-deflection-norm=-0.5168459469\r\n";
    ASSERT_TRUE(rig.until([&] { return computeFgValues(rig.driver.nav).locNeedle == -66; }));
    EXPECT_EQ(rig.driver.counts.echoes, 9u + 1u) << "the opening's nine, and the one above";
    EXPECT_EQ(rig.driver.counts.answers, static_cast<uint64_t>(FgInputCount));
}

TEST(FgDriver, AsksForThePolledValuesAgainAfterTheirAnswer) {
    Rig rig;
    ASSERT_TRUE(rig.connectAndAnswer());
    rig.step(FgPollSeconds / 2);
    for (int i = 0; i < 20; ++i) {
        rig.step(0.0);
    }
    EXPECT_EQ(rig.heard, ""); // not yet
    rig.step(FgPollSeconds);
    const std::string poll = "get /instrumentation/nav[0]/operable\r\n"
                             "get /controls/lighting/instruments-norm\r\n";
    ASSERT_TRUE(rig.until([&] { return rig.heard == poll; }));
    // Not again while the answer may still come.
    rig.step(FgAnswerSeconds / 2);
    for (int i = 0; i < 20; ++i) {
        rig.step(0.0);
    }
    EXPECT_EQ(rig.heard, poll);
    FakeProperties dark = fakeIlsProperties();
    dark["/instrumentation/nav[0]/operable"] = "false";
    dark["/controls/lighting/instruments-norm"] = "0";
    rig.toSend = "/instrumentation/nav/to-flag=true\r\n" + fakeAnswersTo(dark, &rig.heard);
    ASSERT_TRUE(rig.until([&] { return computeFgValues(rig.driver.nav).lights == 0; }));
    EXPECT_EQ(computeFgValues(rig.driver.nav).toFrom, 0); // not operable
    EXPECT_TRUE(rig.live());
}

// FlightGear's answers, lost, repeated, unasked for and out of order: each
// lands on its own property, and a lost one is asked for again, so the panel
// lights keep following FlightGear's.
TEST(FgDriver, LostRepeatedAndUnaskedAnswersMisplaceNothing) {
    Rig rig;
    ASSERT_TRUE(rig.connectAndAnswer());
    FakeProperties fg = fakeIlsProperties();
    const std::string lights = "/controls/lighting/instruments-norm";
    const std::string operable = "/instrumentation/nav[0]/operable";
    int asked = 0;
    int lost = 0;
    // FlightGear's side: every get answered, but one in three lost, every
    // fourth answer sent twice, an answer nobody asked for now and then,
    // and the answers of one batch in reverse.
    auto serve = [&] {
        std::string answers;
        for (size_t end = rig.heard.find("\r\n"); end != std::string::npos;
             end = rig.heard.find("\r\n")) {
            std::string line = rig.heard.substr(0, end);
            rig.heard.erase(0, end + 2);
            ASSERT_EQ(line.rfind("get ", 0), 0u) << line;
            ++asked;
            if (asked % 3 == 0) {
                ++lost;
                continue;
            }
            std::string answer = fakeAnswer(fg, line.substr(4));
            answers = answer + answers;
            if (asked % 4 == 0) {
                answers += answer;
            }
            if (asked % 5 == 0) {
                answers += fakeAnswer(fg, "/instrumentation/nav[0]/radials/selected-deg");
            }
        }
        rig.toSend += answers;
    };
    // The pilot turns the panel lights off and on again, and the receiver
    // off and on, while the answers misbehave; the driver's clock runs in
    // steps of 50 ms, as the server's ticks do.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const bool on = round % 2 == 1;
        fg[lights] = on ? "0.8" : "0";
        fg[operable] = on ? "true" : "false";
        const double start = rig.now;
        bool followed = false;
        while (!followed && rig.now - start < 3 * FgAnswerSeconds) {
            rig.step(0.05);
            serve();
            InstrumentValues v = computeFgValues(rig.driver.nav);
            followed = v.lights == (on ? 0x20 : 0) && v.toFrom == (on ? 1 : 0);
        }
        EXPECT_TRUE(followed) << "the lights and the receiver still as before, " << rig.now - start
                              << " s of the driver's clock later";
        InstrumentValues v = computeFgValues(rig.driver.nav);
        EXPECT_EQ(v.obsDegrees, 298) << "another property's answer never lands here";
        EXPECT_EQ(v.locNeedle, 123);
        EXPECT_EQ(v.gsNeedle, -10);
        EXPECT_TRUE(rig.live());
    }
    EXPECT_GT(lost, 0);
    EXPECT_GT(rig.driver.counts.reasks, 0u) << "lost answers asked for again";
    EXPECT_GT(rig.driver.counts.unasked, 0u) << "repeated and unasked answers taken";
    EXPECT_EQ(rig.driver.nav.ignored.malformed, 0u);
    EXPECT_EQ(rig.driver.nav.ignored.unknownPath, 0u);
}

TEST(FgDriver, QuitGoesDownAndComesBackAfterASecond) {
    Rig rig;
    ASSERT_TRUE(rig.connectAndAnswer());
    hangUpFakePeer(rig.peer); // FlightGear's answer to "quit"
    ASSERT_TRUE(rig.until([&] { return !rig.live(); }));
    EXPECT_EQ(rig.heard, "");
    EXPECT_EQ(rig.driver.phase, FgPhase::Down);
    EXPECT_EQ(rig.driver.counts.losses, 1u);

    // Not before the second is over.
    for (int i = 0; i < 20; ++i) {
        rig.step(0.0);
    }
    EXPECT_EQ(rig.driver.counts.attempts, 1u);
    rig.step(FgRetrySeconds);
    ASSERT_TRUE(rig.connectAndAnswer());
    EXPECT_EQ(rig.driver.counts.connections, 2u);
    EXPECT_EQ(rig.driver.counts.attempts, 2u);
}

TEST(FgDriver, RetriesOnceASecondWhileNothingListens) {
    Rig rig;
    stopFakePeer(rig.peer);
    rig.peer = nullptr;
    // 3.5 s of the driver's clock in 10 ms ticks: tries at 0, 1, 2 and 3 s.
    std::string said;
    for (int i = 0; i < 350; ++i) {
        rig.step(0.01);
        EXPECT_FALSE(rig.live());
        std::string why = fgNotLiveReason(&rig.driver);
        EXPECT_TRUE(said.empty() || why == said) << "one reason for the whole wait: " << why;
        said = why;
    }
    EXPECT_EQ(rig.driver.counts.attempts, 4u);
    EXPECT_EQ(rig.driver.counts.connections, 0u);
    EXPECT_NE(said.find("127.0.0.1"), std::string::npos) << said;
}

TEST(FgDriver, SilentPeerIsNeverLiveAndHoldsNothing) {
    Rig rig;
    ASSERT_TRUE(rig.until([&] { return rig.driver.phase == FgPhase::Up; }));
    for (int i = 0; i < 200; ++i) {
        rig.step(0.05);
    }
    EXPECT_FALSE(rig.live());
    // The opening, then each value asked again every FgAnswerSeconds: the
    // questions never pile up.
    EXPECT_EQ(rig.heard.rfind(expectedOpening(), 0), 0u);
    const size_t asks = rig.driver.counts.asks;
    EXPECT_LE(asks, static_cast<size_t>(FgInputCount) * (1 + 10.0 / FgAnswerSeconds + 1));
    EXPECT_EQ(rig.driver.counts.connections, 1u);
}

TEST(FgDriver, FloodIsTakenInBoundedBitesAndCounted) {
    Rig rig;
    ASSERT_TRUE(rig.connectAndAnswer());
    // 1.5 MB: over-long lines, then garbage lines, then one good value.
    std::string flood;
    for (int i = 0; i < 100; ++i) {
        flood += std::string(10000, 'x') + "\r\n";
    }
    for (int i = 0; i < 10000; ++i) {
        flood += "/instrumentation/nav/gs-needle-deflection-norm=garbage\r\n";
        flood += "not a line FlightGear sends\r\n";
        flood += "/unknown/path=1\r\n";
    }
    flood += "/instrumentation/nav/gs-needle-deflection-norm=-1\r\n";
    rig.toSend = flood;
    uint64_t bytesBefore = rig.driver.counts.bytes;
    uint64_t maxBite = 0;
    ASSERT_TRUE(rig.until([&] {
        uint64_t before = rig.driver.counts.bytes;
        rig.step(0.0);
        maxBite = std::max(maxBite, rig.driver.counts.bytes - before);
        return computeFgValues(rig.driver.nav).gsNeedle == 127;
    }));
    EXPECT_LE(maxBite, FgTickBudget);
    EXPECT_EQ(rig.driver.counts.bytes - bytesBefore, flood.size());
    EXPECT_EQ(rig.driver.reader.overLong, 100u);
    EXPECT_EQ(rig.driver.nav.ignored.notNumber, 10000u);
    EXPECT_EQ(rig.driver.nav.ignored.malformed, 10000u);
    EXPECT_EQ(rig.driver.nav.ignored.unknownPath, 10000u);
    EXPECT_TRUE(rig.live());
}

// A resolver that takes its time, as one waiting for a name server does; the
// answer, when it comes, is loopback at the fake's port.
std::atomic<int> slowResolves{0};
std::atomic<bool> releaseResolver{false};
uint16_t slowPort = 0;
bool slowResolve(const char*, uint16_t, bool numericOnly, FgAddress* out) {
    if (numericOnly) {
        return false;
    }
    ++slowResolves;
    auto end = Clock::now() + std::chrono::seconds(20);
    while (!releaseResolver.load() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return resolveFgAddress("127.0.0.1", slowPort, true, out);
}

TEST(FgDriver, AHostNameIsResolvedWithoutHoldingTheTick) {
    Rig rig;
    slowPort = fakePeerPort(rig.peer);
    ASSERT_TRUE(setUpFgDriver(&rig.driver, "fg.example", slowPort, 0));
    rig.driver.resolve = slowResolve;
    // The resolver waits; every tick still returns at once.
    double slowest = 0;
    for (int i = 0; i < 100; ++i) {
        auto t0 = Clock::now();
        rig.step(0.01);
        slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - t0).count());
        EXPECT_FALSE(rig.live());
    }
    EXPECT_EQ(rig.driver.phase, FgPhase::Resolving);
    EXPECT_EQ(slowResolves.load(), 1) << "one resolution at a time";
    EXPECT_LT(slowest, 0.5) << "a tick waited for the resolver";
    releaseResolver = true;
    ASSERT_TRUE(rig.connectAndAnswer());
    EXPECT_EQ(rig.driver.counts.connections, 1u);
}

} // namespace
