// link_against_server_test.cpp - the simulator link end to end against
// vor-link in a process of its own: the client's open, handshake and batches
// under the server's options and faults, and the link threads connecting,
// holding a steady link at its cadence, following the values, noticing the
// loss and reconnecting. A server never outlives a test that crashes.
#include "app/instrument_state.h"
#include "app/pause.h"
#include "simlink/link_platform.h"
#include "simlink/link_threads.h"
#include "simlink/sim_ipc_client.h"
#include "tests/support/link_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class LinkAgainstServer : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(useIsolatedIpcDirectory().empty()); }
    void TearDown() override {
        // The link threads of a test that started them still run: a close
        // outside their lock could pull the block from under a round trip.
        if (linkMutex) {
            lockLinkMutex(linkMutex);
        }
        SimIpcClient::close();
        if (linkMutex) {
            unlockLinkMutex(linkMutex);
        }
        killLinkProcess(&server);
    }
    LinkProcess server{};
};

struct OpenCase {
    std::vector<std::string> arguments;
    uint32_t requested;
    bool opens;
    uint32_t result;
};

TEST_F(LinkAgainstServer, OpenAcceptsOrRefusesWhatTheServerServes) {
    using namespace SimIpcClient;
    const OpenCase cases[] = {
        {{}, 0, true, Ok},
        {{"--fs98"}, 0, true, Ok},
        {{"--reject-version"}, 0, false, VersionRejected},
        {{"--fs98", "--reject-version"}, 0, false, VersionRejectedFallback},
        {{"--wrong-type"}, 0, false, VersionRejected},
        {{"--server-version", "0x19980005", "--sim-type", "8"}, 8, true, Ok},
        {{"--sim-type", "8"}, 1, false, WrongSimulator},
        {{"--reply", "0"}, 0, false, BadReply},
        {{"--reply", "2"}, 0, false, BadReply},
    };
    for (const OpenCase& c : cases) {
        std::string label;
        for (const std::string& a : c.arguments) {
            label += a + " ";
        }
        SCOPED_TRACE(label);
        ASSERT_TRUE(startLinkProcess(&server, c.arguments));
        uint32_t result = 99;
        EXPECT_EQ(open(c.requested, &result), c.opens);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(state.block != nullptr, c.opens);
        close();
        endLinkProcess(&server);
    }
}

TEST_F(LinkAgainstServer, TheSixValuesArriveAndEveryReopenPassesTheVersionTest) {
    ASSERT_TRUE(startLinkProcess(&server, {"--trace", "--set", "tofrom=2", "--set", "loc=-40",
                                           "--set", "obs=359", "--set", "gsflag=1", "--set",
                                           "gs=127", "--set", "lights=0x21"}));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        uint32_t result = 99;
        ASSERT_TRUE(SimIpcClient::open(0, &result)) << result;
        EXPECT_EQ(SimIpcClient::state.simulatorVersion, 1u);
        int8_t toFrom = 0, loc = 0, gs = 0;
        uint16_t obs = 0, gsFlag = 0, lights = 0;
        SimIpcClient::read(0x0C4B, 1, &toFrom, &result);
        SimIpcClient::read(0x0C48, 1, &loc, &result);
        SimIpcClient::read(0x0C4E, 2, &obs, &result);
        SimIpcClient::read(0x0C4C, 1, &gsFlag, &result);
        SimIpcClient::read(0x0C49, 1, &gs, &result);
        SimIpcClient::read(0x0D0C, 2, &lights, &result);
        ASSERT_TRUE(SimIpcClient::process(&result)) << result;
        EXPECT_EQ(toFrom, 2);
        EXPECT_EQ(loc, -40);
        EXPECT_EQ(obs, 359);
        EXPECT_EQ(gsFlag, 1);
        EXPECT_EQ(gs, 127);
        EXPECT_EQ(lights, 0x21);
        SimIpcClient::close();
    }
    ASSERT_TRUE(
        waitForLinkOutput(server, "batch R0C4B:1 R0C48:1 R0C4E:2 R0C4C:1 R0C49:1 R0D0C:2", 5.0, 3));
    std::string out = linkOutput(server);
    // One handshake write per open, and only in its first round trip.
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("write "), 3u) << out;
    EXPECT_EQ(count("\nwrite 0x330A 2: D2 07\n"), 3u) << out;
    EXPECT_NE(out.find("batch R3304:4 R3308:4 W330A:2\n"), std::string::npos) << out;
}

TEST_F(LinkAgainstServer, AServerThatExitsFailsTheNextBatchWithAnError) {
    ASSERT_TRUE(startLinkProcess(&server, {"--exit-after", "3"}));
    uint32_t result = 0;
    ASSERT_TRUE(SimIpcClient::open(0, &result)); // batch 1
    uint8_t v = 0;
    for (int i = 0; i < 2; ++i) { // batches 2 and 3
        SimIpcClient::read(0x0C48, 1, &v, &result);
        EXPECT_TRUE(SimIpcClient::process(&result));
    }
    ASSERT_TRUE(linkProcessEnded(&server, 5.0));
    SimIpcClient::read(0x0C48, 1, &v, &result);
    double start = monotonicSeconds();
    EXPECT_FALSE(SimIpcClient::process(&result));
    double took = monotonicSeconds() - start;
    EXPECT_EQ(result, SimIpcClient::SendFailed);
    // Nine failing sends with 100 ms pauses.
    EXPECT_GT(took, 0.8);
    EXPECT_LT(took, 8.0) << "failed sends, not time-outs";
}

TEST_F(LinkAgainstServer, SizesRewrittenByTheServerNeverOverrunADestination) {
    ASSERT_TRUE(startLinkProcess(
        &server, {"--set", "loc=5", "--rewrite-sizes", "4096", "--faults-after", "1"}));
    uint32_t result = 0;
    ASSERT_TRUE(SimIpcClient::open(0, &result)) << result;
    uint8_t guarded[8];
    std::memset(guarded, 0xEE, sizeof guarded);
    SimIpcClient::read(0x0C48, 1, guarded, &result);
    SimIpcClient::process(&result);
    for (size_t i = 1; i < sizeof guarded; ++i) {
        EXPECT_EQ(guarded[i], 0xEE) << "byte " << i;
    }
}

TEST_F(LinkAgainstServer, AServerThatNeverAnswersTimesOut) {
    ASSERT_TRUE(startLinkProcess(&server, {"--no-answer"}));
    uint32_t result = 0;
    double start = monotonicSeconds();
    EXPECT_FALSE(SimIpcClient::open(0, &result));
    double took = monotonicSeconds() - start;
    EXPECT_EQ(result, SimIpcClient::SendTimedOut);
    EXPECT_GT(took, 18.0); // 9 x (2000 + 100) ms
    EXPECT_LT(took, 60.0);
    EXPECT_EQ(SimIpcClient::state.block, nullptr);
}

// The main loop's part: supervise every 10 ms until the condition holds.
bool superviseUntil(const std::function<bool()>& condition, double seconds,
                    double* took = nullptr) {
    double start = monotonicSeconds();
    while (!condition()) {
        if (monotonicSeconds() - start > seconds) {
            return false;
        }
        supervisePoller();
        EXPECT_LE(linkThreadCounts().mostPollersRunning, 1) << "two pollers at once";
        pauseMilliseconds(10);
    }
    if (took) {
        *took = monotonicSeconds() - start;
    }
    return true;
}

bool connected() {
    return loadField(instrumentState.connected) == 1;
}

// The link threads are never stopped: started once for the process (ctest
// runs each case in a process of its own; by hand they share one).
void startLinkThreadsOnce() {
    static bool started = false;
    if (!started) {
        started = true;
        resetInstrumentState();
        startLinkThreads();
    }
}

TEST_F(LinkAgainstServer, TheThreadsConnectFollowNoticeTheLossAndReconnect) {
    startLinkThreadsOnce();
    // No server: nothing connects.
    EXPECT_FALSE(superviseUntil(connected, 1.5));

    ASSERT_TRUE(
        startLinkProcess(&server, {"--set", "loc=-40", "--set", "obs=270", "--set", "lights=0x20",
                                   "--set", "gsflag=1", "--set", "gs=33", "--set", "tofrom=2"}));
    double took = 0;
    ASSERT_TRUE(superviseUntil(connected, 10.0, &took));
    std::printf("connected %.3f s after the server was ready\n", took);
    EXPECT_LT(took, 5.0) << "about a second";
    ASSERT_TRUE(superviseUntil(
        [] {
            return loadField(instrumentState.obsDegrees) == 270 &&
                   loadField(instrumentState.lights) == 0x20;
        },
        5.0));
    EXPECT_EQ(loadField(instrumentState.locNeedle), -40);
    EXPECT_EQ(loadField(instrumentState.gsFlag), 1);
    EXPECT_EQ(loadField(instrumentState.gsNeedle), 33);
    EXPECT_EQ(loadField(instrumentState.toFrom), 2);
    EXPECT_EQ(linkThreadCounts().pollersRunning, 1);

    killLinkProcess(&server);
    ASSERT_TRUE(superviseUntil([] { return !connected(); }, 10.0, &took));
    std::printf("loss noticed %.3f s after the server was killed\n", took);
    EXPECT_LT(took, 5.0) << "about 0.9 s";
    // The values keep their last readings.
    EXPECT_EQ(loadField(instrumentState.locNeedle), -40);
    EXPECT_EQ(loadField(instrumentState.obsDegrees), 270);
    EXPECT_EQ(loadField(instrumentState.lights), 0x20);
    ASSERT_TRUE(superviseUntil([] { return linkThreadCounts().pollersRunning == 0; }, 5.0));

    ASSERT_TRUE(startLinkProcess(&server, {"--set", "loc=12", "--set", "obs=90"}));
    ASSERT_TRUE(superviseUntil(connected, 10.0, &took));
    std::printf("reconnected %.3f s after the server was ready again\n", took);
    ASSERT_TRUE(superviseUntil([] { return loadField(instrumentState.obsDegrees) == 90; }, 5.0));
    EXPECT_EQ(loadField(instrumentState.locNeedle), 12);

    // Lost and regained quickly: a restart well within the loss time.
    killLinkProcess(&server);
    ASSERT_TRUE(startLinkProcess(&server, {"--set", "loc=-3", "--set", "obs=180"}));
    ASSERT_TRUE(superviseUntil(
        [] { return connected() && loadField(instrumentState.obsDegrees) == 180; }, 15.0));
    EXPECT_EQ(loadField(instrumentState.locNeedle), -3);
    EXPECT_LE(linkThreadCounts().mostPollersRunning, 1);
    EXPECT_GE(linkThreadCounts().pollersStarted, 2u);
}

// The rates vor-link printed with --stats from byte from of its output on.
std::vector<double> ratesFrom(const std::string& output, size_t from) {
    std::vector<double> rates;
    for (size_t at = output.find("rate ", from); at != std::string::npos;
         at = output.find("rate ", at + 1)) {
        if (at == 0 || output[at - 1] == '\n') {
            rates.push_back(std::atof(output.c_str() + at + 5));
        }
    }
    return rates;
}

// A link once up stays up: the connector leaves an open link alone, the
// poller keeps its cadence, one poller all along, and every batch holds the
// six reads in the order the protocol fixes.
TEST_F(LinkAgainstServer, ASteadyLinkStaysUpAndKeepsItsCadence) {
    startLinkThreadsOnce();
    ASSERT_TRUE(startLinkProcess(&server, {"--stats", "--trace", "--set", "obs=123"}));
    ASSERT_TRUE(superviseUntil(
        [] { return connected() && loadField(instrumentState.obsDegrees) == 123; }, 10.0));
    const uint32_t started = linkThreadCounts().pollersStarted;
    const size_t heldFrom = linkOutput(server).size();
    const double holdSeconds = 6.0;
    const double start = monotonicSeconds();
    int passes = 0;
    int down = 0;
    while (monotonicSeconds() - start < holdSeconds) {
        supervisePoller();
        down += connected() ? 0 : 1;
        ++passes;
        pauseMilliseconds(10);
    }
    EXPECT_EQ(down, 0) << "passes that found the link down, of " << passes;
    EXPECT_EQ(linkThreadCounts().pollersStarted, started) << "the poller was started again";
    EXPECT_EQ(linkThreadCounts().mostPollersRunning, 1);

    const std::string out = linkOutput(server);
    std::vector<double> rates = ratesFrom(out, heldFrom);
    ASSERT_GE(rates.size(), 4u) << out.substr(heldFrom);
    rates.erase(rates.begin()); // the second the hold began in
    rates.pop_back();
    for (double r : rates) {
        std::printf("%.0f round trips a second\n", r);
        // About a thousand; a link that stalls, or polls once a second, is
        // far below.
        EXPECT_GT(r, 50.0) << "a second of the hold with few round trips";
    }
    // The gauge's batch, in the protocol's order (--trace prints each new
    // layout once a block): this layout and no other after the handshake.
    const std::string poll = "batch R0C4B:1 R0C48:1 R0C4E:2 R0C4C:1 R0C49:1 R0D0C:2\n";
    EXPECT_NE(out.find(poll), std::string::npos) << out;
    size_t layouts = 0;
    for (size_t at = out.find("batch "); at != std::string::npos; at = out.find("batch ", at + 1)) {
        ++layouts;
    }
    EXPECT_EQ(layouts, 2u) << "the handshake's and the poll's: " << out;
}

#if GTEST_HAS_DEATH_TEST
// A test that crashes while its server runs takes the server with it.
TEST_F(LinkAgainstServer, AServerNeverOutlivesTheTestThatStartedIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The crashing child runs this test again from its start, in a process
    // of its own: it finds the file's name in the environment.
    static const std::string pidFile = [] {
        const char* given = std::getenv("VOR_TEST_PID_FILE");
        std::string name = given ? given : useIsolatedIpcDirectory() + "/server.pid";
        static std::string variable = "VOR_TEST_PID_FILE=" + name;
        putenv(variable.data());
        return name;
    }();
    std::remove(pidFile.c_str());
    EXPECT_DEATH(
        {
            LinkProcess started{};
            if (startLinkProcess(&started, {})) {
                if (FILE* f = std::fopen(pidFile.c_str(), "w")) {
                    std::fprintf(f, "%u\n", started.pid);
                    std::fclose(f);
                }
            }
            std::abort();
        },
        "");
    unsigned pid = 0;
    FILE* f = std::fopen(pidFile.c_str(), "r");
    ASSERT_NE(f, nullptr) << "the child did not start its server";
    ASSERT_EQ(std::fscanf(f, "%u", &pid), 1);
    std::fclose(f);
    EXPECT_TRUE(processGone(pid, 10.0)) << "the server " << pid << " outlived the crash";
}
#endif

} // namespace
