// fg_driver_test.cpp - the bridge's driver against a fake telnet peer on
// loopback, driven from the test's thread: the opening it sends, live only
// once every value is known, the polled values asked again, FlightGear
// quitting and coming back, retries once a second while nothing listens, a
// peer that floods and one that says nothing. The driver's clock is the
// test's own (seconds passed to tickFgDriver); real time only bounds waits.
#include "tests/flightgear/fake_peer.h"
#include "tools/vor-link/flightgear/fg_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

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
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            step(0.0);
        }
        return true;
    }

    bool live() const { return isFgLive(driver); }

    // Waits for the opening, answers it and forgets what was heard; true
    // once live.
    bool connectAndAnswer() {
        if (!until([&] {
                return heard.find("get /controls/lighting/instruments-norm\r\n") !=
                       std::string::npos;
            })) {
            return false;
        }
        heard.clear();
        toSend += fakeOpeningAnswers;
        return until([&] { return live(); });
    }
};

std::string expectedOpening() {
    FgDriver fresh;
    setUpFgDriver(&fresh, "127.0.0.1", 1, 0);
    char text[FgOpeningMax];
    size_t n = queueFgOpening(&fresh, text, sizeof text);
    return std::string(text, n);
}

TEST(FgDriver, OpensSubscribesAndGoesLiveOnceAllIsKnown) {
    Rig rig;
    ASSERT_NE(rig.peer, nullptr);
    EXPECT_FALSE(rig.live());
    ASSERT_TRUE(rig.until([&] { return rig.heard.size() >= expectedOpening().size(); }));
    EXPECT_EQ(rig.heard, expectedOpening());
    EXPECT_EQ(rig.heard.rfind("data\r\nsubscribe /instrumentation/nav[0]/in-range\r\n", 0), 0u);

    // Pushed lines alone do not make the feed live: the polled values are
    // still unknown.
    rig.toSend = "subscribe /instrumentation/nav[0]/in-range\r\n"
                 "/instrumentation/nav/heading-needle-deflection-norm=-0.5\r\n";
    for (int i = 0; i < 50; ++i) {
        rig.step(0.0);
    }
    EXPECT_FALSE(rig.live());
    rig.toSend = fakeOpeningAnswers;
    ASSERT_TRUE(rig.until([&] { return rig.live(); }));
    FgNavValues v = computeFgValues(rig.driver.nav);
    EXPECT_EQ(v.toFrom, 1);
    EXPECT_EQ(v.locNeedle, 123); // the answer to get came after the push
    EXPECT_EQ(v.gsNeedle, -10);
    EXPECT_EQ(v.obsDegrees, 298);
    EXPECT_EQ(v.gsFlag, 1);
    EXPECT_EQ(v.lights, 0x20);

    rig.toSend = "/instrumentation/nav/heading-needle-deflection-norm=-0.5168459469\r\n";
    ASSERT_TRUE(rig.until([&] { return computeFgValues(rig.driver.nav).locNeedle == -66; }));
    EXPECT_EQ(rig.driver.counts.echoes, 1u);
}

TEST(FgDriver, AsksForThePolledValuesAgain) {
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
    // No second poll while the first is unanswered.
    rig.step(FgPollSeconds * 5);
    for (int i = 0; i < 20; ++i) {
        rig.step(0.0);
    }
    EXPECT_EQ(rig.heard, poll);
    rig.toSend = "/instrumentation/nav/to-flag=true\r\nfalse\r\n0\r\n";
    ASSERT_TRUE(rig.until([&] { return computeFgValues(rig.driver.nav).lights == 0; }));
    EXPECT_EQ(computeFgValues(rig.driver.nav).toFrom, 0); // not operable
    EXPECT_TRUE(rig.live());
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
    for (int i = 0; i < 350; ++i) {
        rig.step(0.01);
        EXPECT_FALSE(rig.live());
    }
    EXPECT_EQ(rig.driver.counts.attempts, 4u);
    EXPECT_EQ(rig.driver.counts.connections, 0u);
}

TEST(FgDriver, SilentPeerIsNeverLiveAndHoldsNothing) {
    Rig rig;
    ASSERT_TRUE(rig.until([&] { return rig.driver.phase == FgPhase::Up; }));
    for (int i = 0; i < 200; ++i) {
        rig.step(0.05);
    }
    EXPECT_FALSE(rig.live());
    EXPECT_EQ(rig.heard, expectedOpening()); // no polls pile up behind the opening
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

} // namespace
