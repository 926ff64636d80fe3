// standin_serve_test.cpp - the stand-in's serving core in this process, over
// the real platform calls: each message's outcome as the options say, and
// values from a source of the caller's own served by the gauge's poll table.
#include "simlink/poll_table.h"
#include "simlink/sim_ipc_client.h"
#include "simlink/sim_ipc_platform.h"
#include "tests/simlink/integration/standin_process.h"
#include "tools/vor-link/standin_serve.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A block named as the client names one, queued with the poll table's reads.
struct Block {
    // The atom is the number a message carries to say which block to serve; it is added under the
    // same name as the mapping.
    uint16_t atom;
    IpcMapping mapping;
    uint8_t* view;
};

// Writes one read record for each poll table entry: a 16-byte header of four 32-bit words
// (command, offset, size, 0), then size zeroed data bytes. An entry of size 2 therefore takes 18
// bytes, and the next header follows it directly.
Block makePollBlock(int serial) {
    char name[64];
    // The process id and the serial, both in hex, make each block's name distinct within this
    // process.
    std::snprintf(name, sizeof name, "StandinServeTest:%X:%X", ipcProcessId(),
                  static_cast<unsigned>(serial));
    Block b{ipcAddAtom(name), ipcCreateMapping(name, SimIpcClient::BlockSize), nullptr};
    b.view = static_cast<uint8_t*>(ipcMapView(b.mapping));
    // A failed view leaves a null view in the returned block, which each test asserts against, so
    // nothing is written.
    if (b.view) {
        uint8_t* at = b.view;
        for (const PollEntry& e : pollTable) {
            const uint32_t header[4] = {SimIpcClient::CommandRead, e.offset, e.size, 0};
            for (int i = 0; i < 16; ++i) {
                // Byte i takes byte i%4 of word i/4, low byte first, so an offset of 0x0C4E is
                // stored as 4E 0C 00 00.
                at[i] = static_cast<uint8_t>(header[i / 4] >> (8 * (i % 4)));
            }
            std::memset(at + 16, 0, e.size);
            at += 16 + e.size;
        }
        // A zero word stands where the next record's command would be and ends the list.
        std::memset(at, 0, 4);
    }
    return b;
}

// Undoes makePollBlock in reverse order: view, then mapping, then atom.
void dropBlock(Block* b) {
    ipcUnmapView(b->view);
    ipcCloseMapping(b->mapping);
    ipcDeleteAtom(b->atom);
}

// The value of one poll entry as the block holds it after serving.
int32_t servedValue(const Block& b, InstrumentField field) {
    // Walks the same layout that makePollBlock wrote, skipping 16 plus size bytes for each entry.
    // The entry's data is copied into a zeroed InstrumentValues and read back through
    // instrumentValue, so it compares like for like with the feed; -1 means the field is not in
    // the poll table.
    const uint8_t* at = b.view;
    for (const PollEntry& e : pollTable) {
        if (e.field == field) {
            InstrumentValues v{};
            std::memcpy(instrumentValueAddress(&v, field), at + 16, e.size);
            return instrumentValue(v, field);
        }
        at += 16 + e.size;
    }
    return -1;
}

// A feed of the caller's own, as a live bridge would be.
struct Feed {
    InstrumentValues values;
    // Counts feedUpdate calls, so a test can check that one message asked the source once.
    int asked;
};

// Matches the source callback shape and ignores the double. Each call stores the whole feed into
// the state.
void feedUpdate(void* context, StandinState* state, double) {
    Feed* feed = static_cast<Feed*>(context);
    ++feed->asked;
    storeInstrumentValues(state, feed->values);
}

// Shared by every test; configure writes its config, and TearDown stops it after each test.
StandinServer server;

// args is taken by value so that a.data() gives writable pointers that live until the parse
// returns. Returns true only for StandinParse::Run.
bool configure(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("vor-link")};
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    return parseStandinArgs(static_cast<int>(argv.size()), argv.data(), &server.config, stderr) ==
           StandinParse::Run;
}

class StandinServe : public ::testing::Test {
  protected:
    // The directory must be isolated before any IPC object is made; an empty path fails the test.
    void SetUp() override { ASSERT_FALSE(useIsolatedIpcDirectory().empty()); }
    void TearDown() override { stopStandinServer(&server); }
};

TEST_F(StandinServe, AnyFeedsValuesAreServedByThePollTable) {
    ASSERT_TRUE(configure({}));
    Feed feed{};
    feed.values.toFrom = 2;
    feed.values.locNeedle = -77;
    feed.values.obsDegrees = 0x1234;
    feed.values.gsFlag = 1;
    feed.values.gsNeedle = 99;
    feed.values.lights = 0x0021;
    startStandinServer(&server, StandinSource{feedUpdate, &feed});
    Block b = makePollBlock(1);
    ASSERT_NE(b.view, nullptr);
    StandinOutcome o = standinHandleMessage(&server, server.messageId, b.atom);
    EXPECT_TRUE(o.answer);
    EXPECT_EQ(o.reply, 1u);
    EXPECT_FALSE(o.done);
    EXPECT_EQ(feed.asked, 1);
    for (InstrumentField f :
         {InstrumentField::ToFrom, InstrumentField::LocNeedle, InstrumentField::ObsDegrees,
          InstrumentField::GsFlag, InstrumentField::GsNeedle, InstrumentField::Lights}) {
        EXPECT_EQ(servedValue(b, f), instrumentValue(feed.values, f)) << static_cast<int>(f);
    }
    dropBlock(&b);
}

// Traced cases: by default, a foreign message and an unknown atom are both answered with 0, and
// the protocol message with 1. With "--exit-after 2", the second served message sets done. With
// "--reply 2" and "--faults-after 1", the second message replies 2. With "--no-answer" after one
// fault, it is not answered at all.
TEST_F(StandinServe, EachMessageIsAnsweredAsTheOptionsSay) {
    struct Step {
        bool protocol;  // the protocol's message, else another one
        bool knownAtom; // the block's atom, else one nobody added
        bool answer;
        uint32_t reply;
        bool done;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {{},
         {{false, true, true, 0, false},
          {true, false, true, 0, false},
          {true, true, true, 1, false}}},
        {{"--exit-after", "2"}, {{true, true, true, 1, false}, {true, true, true, 1, true}}},
        {{"--reply", "2", "--faults-after", "1"},
         {{true, true, true, 1, false}, {true, true, true, 2, false}}},
        {{"--no-answer", "--faults-after", "1"},
         {{true, true, true, 1, false}, {true, true, false, 0, false}}},
    };
    // Incremented before use, so the blocks are numbered from 11 and never share a name with
    // serial 1.
    int serial = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(defaults)") : c.args[0]);
        ASSERT_TRUE(configure(c.args));
        startStandinServer(&server, standinConfiguredSource(&server));
        Block b = makePollBlock(++serial);
        ASSERT_NE(b.view, nullptr);
        for (const Step& s : c.steps) {
            // Flipping the lowest bit always gives an id other than the protocol's.
            uint32_t message = s.protocol ? server.messageId : server.messageId ^ 1;
            StandinOutcome o =
                standinHandleMessage(&server, message, s.knownAtom ? b.atom : 0xFFFF);
            EXPECT_EQ(o.answer, s.answer);
            EXPECT_EQ(o.reply, s.reply);
            EXPECT_EQ(o.done, s.done);
        }
        // The server is restarted for each case so that the next case's options take effect.
        stopStandinServer(&server);
        dropBlock(&b);
    }
}

} // namespace
