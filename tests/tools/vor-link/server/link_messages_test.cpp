// link_messages_test.cpp - vor-link's server in this process, over the real
// platform calls: each message's outcome as the options say, and the values
// of a source of the test's own served by the gauge's poll table.
#include "simlink/poll_table.h"
#include "simlink/sim_ipc_client.h"
#include "simlink/sim_ipc_platform.h"
#include "tests/support/link_process.h"
#include "tools/vor-link/link_options.h"
#include "tools/vor-link/server/link_server.h"
#include "tools/vor-link/sources/link_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A block named as the client names one, queued with the poll table's reads.
struct Block {
    // The atom is what a message names the block by, and view is null when the mapping or its view
    // failed.
    uint16_t atom;
    IpcMapping mapping;
    uint8_t* view;
};

// The name carries the process id and a serial, so each block differs from those of other tests
// and processes. Each poll entry becomes a read record of its header and e.size zeroed bytes, then
// the end command, and the poll table has to fit in BlockSize.
Block makePollBlock(int serial) {
    char name[64];
    std::snprintf(name, sizeof name, "LinkMessagesTest:%X:%X", ipcProcessId(),
                  static_cast<unsigned>(serial));
    Block b{ipcAddAtom(name), ipcCreateMapping(name, SimIpc::BlockSize), nullptr};
    b.view = static_cast<uint8_t*>(ipcMapView(b.mapping));
    if (b.view) {
        uint8_t* at = b.view;
        for (const PollEntry& e : pollTable) {
            SimIpc::storeRecordHeader(at, SimIpc::CommandRead, e.offset, e.size, 0);
            std::memset(at + SimIpc::ReadHeaderSize, 0, e.size);
            at += SimIpc::ReadHeaderSize + e.size;
        }
        SimIpc::store32(at, SimIpc::CommandEnd);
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
    // The records are walked in poll table order, as makePollBlock laid them out. The data is
    // copied into a zeroed InstrumentValues at the field's place and read back through its
    // accessor, so the value keeps the field's own size and sign; -1 means the field is not in the
    // table.
    const uint8_t* at = b.view;
    for (const PollEntry& e : pollTable) {
        if (e.field == field) {
            InstrumentValues v{};
            const InstrumentFieldAccess& a = instrumentField(field).access;
            std::memcpy(a.address(&v), at + SimIpc::ReadHeaderSize, e.size);
            return a.get(v);
        }
        at += 16 + e.size;
    }
    return -1;
}

// A source of the test's own, as a live simulator would be.
struct Feed {
    // values is what every tick stores, asked counts the ticks, and down makes feedLive report the
    // source not live.
    InstrumentValues values;
    int asked;
    bool down; // not live
};
// It is global because the source's callbacks are plain functions with no context to carry it.
Feed feed;

void resetFeed() {}
bool openFeed(FILE*, FILE*) {
    return true;
}
// One tick per served batch lets a test check through asked that one message brought one tick.
void tickFeed(double, LinkTable* table) {
    ++feed.asked;
    storeInstrumentValues(table, feed.values);
}
bool feedLive(const char**) {
    return !feed.down;
}
void closeFeed() {}
const LinkOption feedOptions[] = {{.name = "feed"}};
// It is hooked in by assigning linkServer.source after configure and before startLinkServer.
const LinkSource feedSource = {
    "feed",   "the test's values", feedOptions, 1, resetFeed, openFeed, tickFeed, feedLive, nullptr,
    closeFeed};

// The program name is put first as argv[0]; the pointers go into args' own strings, which live for
// the whole call.
bool configure(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("vor-link")};
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    return parseLinkArgs(static_cast<int>(argv.size()), argv.data(), stderr) == LinkParse::Run;
}

class LinkMessages : public ::testing::Test {
  protected:
    // Each test gets its own IPC directory, so servers of tests run in parallel never meet.
    void SetUp() override { ASSERT_FALSE(useIsolatedIpcDirectory().empty()); }
    // The server is stopped even when a test fails part way through.
    void TearDown() override { stopLinkServer(); }
};

TEST_F(LinkMessages, ASourcesValuesAreServedByThePollTable) {
    ASSERT_TRUE(configure({}));
    linkServer.source = &feedSource;
    feed = Feed{};
    // The values are nonzero and apart from one another, and locNeedle is negative, so a field
    // read from the wrong place or with the wrong sign shows.
    feed.values.toFrom = 2;
    feed.values.locNeedle = -77;
    feed.values.obsDegrees = 0x1234;
    feed.values.gsFlag = 1;
    feed.values.gsNeedle = 99;
    feed.values.lights = 0x0021;
    ASSERT_TRUE(startLinkServer(stderr));
    Block b = makePollBlock(1);
    ASSERT_NE(b.view, nullptr);
    LinkOutcome o = handleLinkMessage(linkServer.messageId, b.atom);
    EXPECT_TRUE(o.answer);
    EXPECT_EQ(o.reply, 1u);
    EXPECT_FALSE(o.done);
    EXPECT_EQ(feed.asked, 1);
    for (InstrumentField f :
         {InstrumentField::ToFrom, InstrumentField::LocNeedle, InstrumentField::ObsDegrees,
          InstrumentField::GsFlag, InstrumentField::GsNeedle, InstrumentField::Lights}) {
        EXPECT_EQ(servedValue(b, f), instrumentField(f).access.get(feed.values))
            << static_cast<int>(f);
    }
    dropBlock(&b);
}

// The window is withdrawn at the server's next tick; a batch that comes
// before it, while the source is not live, is refused and gets nothing of it.
TEST_F(LinkMessages, ABatchWhileTheSourceIsNotLiveIsRefused) {
    ASSERT_TRUE(configure({}));
    linkServer.source = &feedSource;
    feed = Feed{};
    feed.values.obsDegrees = 123;
    ASSERT_TRUE(startLinkServer(stderr));
    Block b = makePollBlock(2);
    ASSERT_NE(b.view, nullptr);
    EXPECT_EQ(handleLinkMessage(linkServer.messageId, b.atom).reply, 1u);
    EXPECT_EQ(servedValue(b, InstrumentField::ObsDegrees), 123);
    feed.down = true;
    // Zeroing it shows whether a refused batch still got served: the block must keep 123.
    feed.values.obsDegrees = 0;
    LinkOutcome o = handleLinkMessage(linkServer.messageId, b.atom);
    EXPECT_TRUE(o.answer);
    EXPECT_EQ(o.reply, 0u) << "refused: the gauge closes its link and lights its lamp";
    EXPECT_EQ(servedValue(b, InstrumentField::ObsDegrees), 123) << "nothing served";
    feed.down = false;
    // Once the source is live again the next batch is served and carries the new 0.
    EXPECT_EQ(handleLinkMessage(linkServer.messageId, b.atom).reply, 1u);
    EXPECT_EQ(servedValue(b, InstrumentField::ObsDegrees), 0);
    dropBlock(&b);
}

TEST_F(LinkMessages, EachMessageIsAnsweredAsTheOptionsSay) {
    struct Step {
        // Each step gives one message and the outcome expected of it: whether it is answered, the
        // reply value and whether the server is done.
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
    // By default a foreign message and an unknown atom are both answered with 0. "--exit-after 2"
    // makes the second batch finish the server, "--reply 2" makes batches after the first reply 2,
    // and "--no-answer" leaves batches after the first unanswered.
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
    int serial = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(defaults)") : c.args[0]);
        ASSERT_TRUE(configure(c.args));
        ASSERT_TRUE(startLinkServer(stderr));
        Block b = makePollBlock(++serial);
        ASSERT_NE(b.view, nullptr);
        for (const Step& s : c.steps) {
            // The id with its lowest bit flipped can never equal the protocol's own.
            uint32_t message = s.protocol ? linkServer.messageId : linkServer.messageId ^ 1;
            LinkOutcome o = handleLinkMessage(message, s.knownAtom ? b.atom : 0xFFFF);
            EXPECT_EQ(o.answer, s.answer);
            EXPECT_EQ(o.reply, s.reply);
            EXPECT_EQ(o.done, s.done);
        }
        // The server is stopped and started again for each case, so that each case's options take
        // effect.
        stopLinkServer();
        dropBlock(&b);
    }
}

} // namespace
