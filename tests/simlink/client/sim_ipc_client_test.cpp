// sim_ipc_client_test.cpp - SimIpcClient against the fake platform: open and
// its handshake, every failure code and what each leaves behind, the queue's
// layout and bound, the round trip and its failures, the copy-back walk, and
// a server that rewrites the block after serving it.
#include "simlink/sim_ipc_client.h"
#include "tests/support/fake_sim_ipc_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace C = SimIpcClient;

// Builds the name the client is expected to give its shared block: process id and open count, both
// in uppercase hex. Process 0xABCDEF on its third open gives a name ending ":ABCDEF:3".
std::string blockName(uint32_t processId, uint32_t count) {
    char text[64];
    std::snprintf(text, sizeof text, "FsasmLib:IPC:%X:%X", processId, count);
    return text;
}

// C::state and fakeServer() are shared by the whole process. Both are closed and reset before and
// after every test, so that a link left open by one test cannot turn the next test's open into
// AlreadyOpen.
class SimIpcClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        C::close();
        fakeReset();
    }
    void TearDown() override {
        C::close();
        fakeReset();
    }

    FakeServer& fake() { return fakeServer(); }

    // Opens against the default server and forgets the handshake's traces.
    void openLink() {
        // The counters and batches are cleared after the handshake, so each test counts only its
        // own sends, pauses and records. The handshake itself costs one send and one 100 ms pause.
        ASSERT_TRUE(C::open(0, &result));
        ASSERT_EQ(result, C::Ok);
        fake().sends = 0;
        fake().sleeps = 0;
        fake().sleptMilliseconds = 0;
        fake().roundTrips = 0;
        fake().batches.clear();
    }

    // Nothing of a failed open is left: no atom, no view, no mapping of ours.
    void expectNothingHeld(int othersMappings = 0) {
        // mapsMade equal to unmapsMade means every view the client mapped was unmapped again.
        // othersMappings counts mappings the fake planted itself, which the client must leave
        // alive.
        EXPECT_EQ(C::state.block, nullptr);
        EXPECT_EQ(C::state.atom, 0);
        EXPECT_EQ(C::state.mapping, 0u);
        EXPECT_TRUE(fake().atoms.empty());
        EXPECT_EQ(fake().mapsMade, fake().unmapsMade);
        EXPECT_EQ(fakeLiveMappings(), othersMappings);
    }

    // Starts at a value that is none of the client's codes, so a call that never writes result
    // fails every equality check on it.
    uint32_t result = 0xDEAD;
};

TEST_F(SimIpcClientTest, OpenNamesTheBlockAndShakesHandsInOneRoundTrip) {
    fake().processId = 0xABCDEF;
    // openCount carries over from earlier opens, so the expected name is derived from its value
    // before this open. The open adds one to it before naming the block.
    uint32_t before = C::state.openCount;
    ASSERT_TRUE(C::open(0, &result));
    EXPECT_EQ(result, C::Ok);
    EXPECT_EQ(C::state.openCount, before + 1);
    EXPECT_EQ(fake().lastAtomName, blockName(0xABCDEF, before + 1));
    EXPECT_NE(fakeBlockOf(fake().lastAtomName), nullptr);

    // Both values came in the first round trip: one send, one pause.
    EXPECT_EQ(fake().sends, 1u);
    // The first round trip already holds both server values, so the handshake pauses exactly once,
    // for 100 ms.
    EXPECT_EQ(fake().sleeps, 1u);
    EXPECT_EQ(fake().sleptMilliseconds, 100u);
    EXPECT_EQ(fake().lastSendWindow, FakePrimaryWindow);
    EXPECT_EQ(fake().lastSendMessage, FakeMessageId);
    // The atom naming the block travels as the message's first parameter. The second parameter is
    // zero and the send waits up to 2000 ms.
    EXPECT_EQ(fake().lastSendFirstParam, uintptr_t{C::state.atom});
    EXPECT_EQ(fake().lastSendSecondParam, 0);
    EXPECT_EQ(fake().lastSendTimeout, 2000u);

    // The handshake batch holds three records: a 4-byte read of the server version, a read of the
    // simulator word and the client version write. The second record's place, 20, equals the first
    // read's 16-byte header plus its 4 data bytes.
    ASSERT_EQ(fake().batches.size(), 1u);
    const auto& b = fake().batches[0];
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].command, 1u);
    EXPECT_EQ(b[0].offset, 0x3304u);
    EXPECT_EQ(b[0].size, 4u);
    EXPECT_EQ(b[1].offset, 0x3308u);
    EXPECT_EQ(b[1].place, 20u);
    EXPECT_EQ(b[2].command, 2u);
    EXPECT_EQ(b[2].offset, 0x330Au);
    // 0xD2, 0x07 is 2002 in little-endian order, the same value the fake saw written.
    EXPECT_EQ(b[2].data, (std::vector<uint8_t>{0xD2, 0x07}));
    EXPECT_EQ(fake().clientVersionWritten, 2002);

    // Both versions are kept in state. The low half of the default fake's simulator word, 1, is
    // stored as simulatorVersion.
    EXPECT_EQ(C::state.serverVersion, 0x19980005u);
    EXPECT_EQ(C::state.simulatorVersion, 1u);
    // After the handshake the cursor is back at the block's start, so the first user batch starts
    // empty.
    EXPECT_EQ(C::state.cursor, C::state.block);

    // Every open that reaches the naming step takes a new name.
    C::close();
    // After a close the count keeps rising, so the second open's name ends in before + 2.
    ASSERT_TRUE(C::open(0, &result));
    EXPECT_EQ(fake().lastAtomName, blockName(0xABCDEF, before + 2));
}

// The client makes at most five round trips for the simulator word. Traced: value after 1 serve
// gives 2 trips; after 4 gives 5; after 5 it arrives too late, so open fails after 5 trips with
// VersionRejected. Later trips only re-read, so the single write stays the last record of the
// first batch.
TEST_F(SimIpcClientTest, HandshakeWaitsForBothValuesAndWritesOnlyOnce) {
    struct Case {
        int roundTripsWithoutValue; // the server's values appear after this many
        uint32_t expectedRoundTrips;
        bool opens;
    };
    const Case cases[] = {{1, 2, true}, {4, 5, true}, {5, 5, false}, {100, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roundTripsWithoutValue);
        C::close();
        fakeReset();
        // A zero simulator word makes the client keep asking.
        fakePut32(0x3308, 0);
        int served = 0;
        // afterServe runs once the fake has served a batch. The block just served still holds
        // zero, so the client sees the new value only in its next round trip.
        fake().afterServe = [&](uint8_t* block, uint32_t) {
            // The value reaches the block of the round trip that comes next.
            if (++served == c.roundTripsWithoutValue) {
                fakePut32(0x3308, 0xFADE0001);
            }
            (void)block;
        };
        EXPECT_EQ(C::open(0, &result), c.opens);
        EXPECT_EQ(result, c.opens ? C::Ok : C::VersionRejected);
        EXPECT_EQ(fake().roundTrips, c.expectedRoundTrips);
        // Every round trip of the handshake is followed by one pause, including the last one of a
        // failed open.
        EXPECT_EQ(fake().sleeps, c.expectedRoundTrips);
        uint32_t writes = 0;
        for (const auto& batch : fake().batches) {
            for (const auto& r : batch) {
                writes += r.command == 2;
            }
        }
        EXPECT_EQ(writes, 1u);
        ASSERT_FALSE(fake().batches.empty());
        EXPECT_EQ(fake().batches[0].back().command, 2u);
        if (!c.opens) {
            expectNothingHeld();
        }
    }
}

// The server version must be at least 0x19980005. The simulator word's high half must be 0xFADE,
// and its low half is stored as the type. Requested 0 accepted types 1 and 0xFFFF. Requested 2
// against type 1 gives WrongSimulator. With only the fallback window, a rejection is reported as
// VersionRejectedFallback. With both windows, the primary one is used.
TEST_F(SimIpcClientTest, AcceptanceWindowClassesAndRequestedSimulator) {
    struct Case {
        const char* what;
        bool primary, fallback;
        uint32_t serverVersion, simulatorVersion, requested;
        uint32_t expected;
        uint32_t type;
    };
    const Case cases[] = {
        {"lowest version", true, false, 0x19980005, 0xFADE0001, 0, C::Ok, 1},
        {"one below", true, false, 0x19980004, 0xFADE0001, 0, C::VersionRejected, 0},
        {"highest version", true, false, 0xFFFFFFFF, 0xFADE0001, 0, C::Ok, 1},
        {"wrong mark", true, false, 0x19980005, 0xFADF0001, 0, C::VersionRejected, 0},
        {"mark in low half", true, false, 0x19980005, 0x0001FADE, 0, C::VersionRejected, 0},
        {"fallback rejected", false, true, 0x19980004, 0xFADE0001, 0, C::VersionRejectedFallback,
         0},
        {"fallback accepted", false, true, 0x19980005, 0xFADE0001, 0, C::Ok, 1},
        {"both: primary used", true, true, 0x19980004, 0xFADE0001, 0, C::VersionRejected, 0},
        {"type asked and found", true, false, 0x19980005, 0xFADE0007, 7, C::Ok, 7},
        {"any type", true, false, 0x19980005, 0xFADEFFFF, 0, C::Ok, 0xFFFF},
        {"other type", true, false, 0x19980005, 0xFADE0001, 2, C::WrongSimulator, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        C::close();
        fakeReset();
        fake().primaryWindow = c.primary;
        fake().fallbackWindow = c.fallback;
        // Both values go into the fake block before open, so the handshake reads them in its first
        // round trip.
        fakePut32(0x3304, c.serverVersion);
        fakePut32(0x3308, c.simulatorVersion);
        bool opened = C::open(c.requested, &result);
        EXPECT_EQ(opened, c.expected == C::Ok);
        EXPECT_EQ(result, c.expected);
        // The message goes to whichever window was found, the primary one first.
        EXPECT_EQ(fake().lastSendWindow, c.primary ? FakePrimaryWindow : FakeFallbackWindow);
        if (opened) {
            EXPECT_EQ(C::state.simulatorVersion, c.type);
        } else {
            expectNothingHeld();
        }
    }
}

TEST_F(SimIpcClientTest, EveryFailedOpenReleasesWhatItTook) {
    struct Case {
        const char* what;
        void (*script)(FakeServer&);
        uint32_t expected;
        bool named; // reached the naming step
    };
    const Case cases[] = {
        {"no window", [](FakeServer& s) { s.primaryWindow = false; }, C::NoServerWindow, false},
        {"no message", [](FakeServer& s) { s.registerFails = true; }, C::MessageNotRegistered,
         false},
        {"no atom", [](FakeServer& s) { s.atomFails = true; }, C::AtomNotAdded, true},
        {"no mapping", [](FakeServer& s) { s.mappingFails = true; }, C::MappingNotCreated, true},
        {"no view", [](FakeServer& s) { s.viewFails = true; }, C::ViewNotMapped, true},
        {"window gone", [](FakeServer& s) { s.sendAlwaysFails = true, s.sendErrorValue = 1400; },
         C::SendFailed, true},
        {"no answer", [](FakeServer& s) { s.sendAlwaysFails = true; }, C::SendTimedOut, true},
        {"bad reply", [](FakeServer& s) { s.replyValue = 0; }, C::BadReply, true},
    };
    // The first two failures come before the naming step, so openCount stays put. From the atom
    // step on, each failed open still uses up a count. The same failing send is reported as
    // SendFailed when the fake sets an error value and as SendTimedOut when it leaves the default.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        C::close();
        fakeReset();
        c.script(fake());
        uint32_t before = C::state.openCount;
        EXPECT_FALSE(C::open(0, &result));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(C::state.openCount, before + (c.named ? 1 : 0));
        expectNothingHeld();
        // After a failed open, read reports NotOpen even with a null destination, before anything
        // is queued.
        EXPECT_FALSE(C::read(0x0C48, 1, nullptr, &result));
        EXPECT_EQ(result, C::NotOpen);
    }
}

TEST_F(SimIpcClientTest, ExistingMappingOfTheNameIsNeverJoined) {
    uint32_t next = C::state.openCount + 1;
    // The fake's default process id is 0x1A2B, so this planted mapping has exactly the name the
    // next open will choose.
    fakePlantMapping(blockName(0x1A2B, next));
    uint8_t* theirs = fakeBlockOf(blockName(0x1A2B, next));
    theirs[0] = 0x77;
    EXPECT_FALSE(C::open(0, &result));
    EXPECT_EQ(result, C::MappingNotCreated);
    // The clash is found while the mapping is being created. No message is sent and the other
    // owner's byte is left as it was.
    EXPECT_EQ(fake().sends, 0u);
    EXPECT_EQ(theirs[0], 0x77);
    // Our handle to it was closed; theirs keeps it alive.
    expectNothingHeld(1);
    ASSERT_EQ(fake().mappingHandles.size(), 1u);

    // The next name is free again.
    EXPECT_TRUE(C::open(0, &result));
    // The failed open used up count next, so this open names its block next + 1.
    EXPECT_EQ(fake().lastAtomName, blockName(0x1A2B, next + 1));
}

TEST_F(SimIpcClientTest, OpenWhileOpenChangesNothing) {
    openLink();
    uint8_t* block = C::state.block;
    uint32_t count = C::state.openCount;
    uint8_t needle = 0;
    // A read is queued before the second open, to show that open's refusal leaves the queue alone.
    ASSERT_TRUE(C::read(0x0C48, 1, &needle, &result));
    EXPECT_FALSE(C::open(0, &result));
    EXPECT_EQ(result, C::AlreadyOpen);
    EXPECT_EQ(C::state.block, block);
    EXPECT_EQ(C::state.openCount, count);
    EXPECT_EQ(fake().sends, 0u);
    // The queued read survives and the link works.
    fake().offsets[0x0C48] = 0x42;
    ASSERT_TRUE(C::process(&result));
    EXPECT_EQ(needle, 0x42);
}

// A read record is 4-byte command, offset, size and destination fields followed by size spare
// bytes: 16 + 0, 16 + 3 and 16 + 2. A write record is command, offset and size followed by its
// data: 12 + 3. With the 4-byte zero end marker, the batch is 72 bytes.
TEST_F(SimIpcClientTest, RecordsArePackedLittleEndianWithTheEndMarker) {
    openLink();
    uint8_t none[4] = {};
    uint16_t course = 0;
    // A read of size 0 copies nothing back, so none[0] stays 0 even though the offset holds 0x55.
    ASSERT_TRUE(C::read(0x0C4B, 0, none, &result));        // 16 bytes
    ASSERT_TRUE(C::read(0x12345678, 3, nullptr, &result)); // 19 bytes
    const uint8_t bytes[3] = {0xA1, 0xB2, 0xC3};
    ASSERT_TRUE(C::write(0x0D0C, 3, bytes, &result));  // 15 bytes
    ASSERT_TRUE(C::read(0x0C4E, 2, &course, &result)); // 18 bytes
    fakePut16(0x0C4E, 0x0168);
    fake().offsets[0x0C4B] = 0x55;
    ASSERT_TRUE(C::process(&result));
    EXPECT_EQ(course, 0x0168);
    EXPECT_EQ(none[0], 0);
    // The write takes effect at serve time, so its third byte lands at 0x0D0C + 2.
    EXPECT_EQ(fake().offsets[0x0D0C + 2], 0xC3);

    // A snapshot of the block as the client handed it over. Only the first 72 bytes are compared,
    // and nothing after the end marker is required.
    const std::vector<uint8_t>& b = fake().lastBlockBeforeServe;
    // A destination field holds only the pointer's low 32 bits, so only those four bytes are
    // expected.
    uintptr_t courseAddress = reinterpret_cast<uintptr_t>(&course);
    const uint8_t expected[] = {
        1,
        0,
        0,
        0,
        0x4B,
        0x0C,
        0,
        0,
        0,
        0,
        0,
        0,                                                       // read, size 0
        static_cast<uint8_t>(reinterpret_cast<uintptr_t>(none)), // destination
        static_cast<uint8_t>(reinterpret_cast<uintptr_t>(none) >> 8),
        static_cast<uint8_t>(reinterpret_cast<uintptr_t>(none) >> 16),
        static_cast<uint8_t>(reinterpret_cast<uintptr_t>(none) >> 24),
        1,
        0,
        0,
        0,
        0x78,
        0x56,
        0x34,
        0x12,
        3,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0, // null dest.
        2,
        0,
        0,
        0,
        0x0C,
        0x0D,
        0,
        0,
        3,
        0,
        0,
        0,
        0xA1,
        0xB2,
        0xC3, // write
        1,
        0,
        0,
        0,
        0x4E,
        0x0C,
        0,
        0,
        2,
        0,
        0,
        0, // read
        static_cast<uint8_t>(courseAddress),
        static_cast<uint8_t>(courseAddress >> 8),
        static_cast<uint8_t>(courseAddress >> 16),
        static_cast<uint8_t>(courseAddress >> 24),
        0,
        0, // data
        0,
        0,
        0,
        0}; // end marker
    ASSERT_GE(b.size(), sizeof expected);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + sizeof expected),
              std::vector<uint8_t>(expected, expected + sizeof expected));
}

// The first read takes 16 + 84 = 100 bytes. A read of rest bytes then takes 16 + rest = QueueLimit
// - 100, ending exactly at the bound. A write is admitted only while its data plus 16 fits, so a
// write of rest + 4 bytes, 3 bytes short of the bound with its 12-byte header, is still refused.
TEST_F(SimIpcClientTest, QueueBoundIsTheReadsForWritesToo) {
    openLink();
    std::vector<uint8_t> big(SimIpc::QueueLimit);
    // 100 bytes used; then exactly up to the bound, then one byte more.
    ASSERT_TRUE(C::read(0x1000, 84, big.data(), &result));
    uint32_t rest = SimIpc::QueueLimit - 100 - 16;
    EXPECT_FALSE(C::read(0x1000, rest + 1, big.data(), &result));
    EXPECT_EQ(result, C::BlockFull);
    EXPECT_EQ(C::state.cursor, C::state.block + 100);
    EXPECT_FALSE(C::write(0x1000, rest + 1, big.data(), &result));
    EXPECT_EQ(result, C::BlockFull);
    // Its 12-byte header would let this one end exactly at the bound.
    EXPECT_FALSE(C::write(0x1000, rest + 4, big.data(), &result));
    EXPECT_EQ(result, C::BlockFull);
    EXPECT_EQ(C::state.cursor, C::state.block + 100);
    ASSERT_TRUE(C::read(0x1000, rest, big.data(), &result));
    EXPECT_EQ(result, C::Ok);
    EXPECT_EQ(C::state.cursor, C::state.block + SimIpc::QueueLimit);
    // With the cursor at the bound even an empty read, 16 bytes, is refused.
    EXPECT_FALSE(C::read(0x1000, 0, nullptr, &result));
    ASSERT_TRUE(C::process(&result));

    // From an empty block a write of QueueLimit - 16 passes the used + 16 rule and takes 12 +
    // QueueLimit - 16, leaving the cursor 4 bytes short of the bound.
    ASSERT_TRUE(C::write(0x1000, SimIpc::QueueLimit - 16, big.data(), &result));
    EXPECT_EQ(C::state.cursor, C::state.block + SimIpc::QueueLimit - 4);
    ASSERT_TRUE(C::process(&result));

    // Sizes near 2^32 must not wrap round into "fits".
    for (uint32_t huge : {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFF0u - 100, 0x80000000u}) {
        // With 100 bytes used, 0xFFFFFFF0 + 16 wraps to 0 in 32 bits and 0xFFFFFFFF + 16 wraps to
        // 15. Each would look small enough, yet must be refused with the cursor left at 100.
        ASSERT_TRUE(C::read(0x1000, 84, big.data(), &result));
        EXPECT_FALSE(C::read(0x1000, huge, big.data(), &result));
        EXPECT_EQ(result, C::BlockFull);
        EXPECT_FALSE(C::write(0x1000, huge, big.data(), &result));
        EXPECT_EQ(result, C::BlockFull);
        EXPECT_EQ(C::state.cursor, C::state.block + 100);
        ASSERT_TRUE(C::process(&result));
    }
}

// Only the byte bound limits a batch, however small its records: 2,032 empty
// reads (16 bytes each) or 2,709 empty writes (12 bytes each, each admitted
// while used + 16 fits) reach it exactly, and the client's notes of every one
// of them hold, the last read's destination included.
TEST_F(SimIpcClientTest, TheByteBoundAloneLimitsTheSmallestRecords) {
    openLink();
    struct Case {
        const char* name;
        uint32_t writes;   // empty writes first
        uint32_t reads;    // then empty reads
        uint32_t lastRead; // then one read of this size (0: none)
        uint32_t used;     // where the cursor then stands
    };
    const Case cases[] = {
        {"empty reads", 0, SimIpc::QueueLimit / 16, 0, SimIpc::QueueLimit},
        {"empty writes", 2709, 0, 0, 2709 * 12},
        {"writes, then a read up to the bound", 2707, 0, 12, SimIpc::QueueLimit},
    };
    // QueueLimit 0x7F00 is 32,512 bytes, and 32,512 / 16 = 2,032 empty reads. The 2,709th empty
    // write starts at 2,708 × 12 = 32,496, and 32,496 + 16 fits, so it is admitted and ends at
    // 32,508. A 2,710th would need 32,524. In the third case, 2,707 writes end at 32,484, and a
    // 12-byte read adds 28 to reach 32,512.
    static_assert(C::MaxQueuedRecords == 2709);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake().batches.clear();
        // Twelve distinct bytes at 0x2000, so the last read's copy shows every byte arriving in
        // order.
        fakePut32(0x2000, 0x44332211);
        fakePut32(0x2004, 0x88776655);
        fakePut32(0x2008, 0xCCBBAA99);
        uint8_t last[12] = {};
        for (uint32_t i = 0; i < c.writes; ++i) {
            ASSERT_TRUE(C::write(0x3000, 0, nullptr, &result)) << i;
        }
        for (uint32_t i = 0; i < c.reads; ++i) {
            ASSERT_TRUE(C::read(0x1000, 0, nullptr, &result)) << i;
        }
        if (c.lastRead) {
            ASSERT_TRUE(C::read(0x2000, c.lastRead, last, &result));
        }
        EXPECT_EQ(C::state.cursor, C::state.block + c.used);
        // One more of either kind does not fit, and changes nothing.
        EXPECT_FALSE(C::write(0x3000, 0, nullptr, &result));
        EXPECT_EQ(result, C::BlockFull);
        EXPECT_FALSE(C::read(0x1000, 0, nullptr, &result));
        EXPECT_EQ(result, C::BlockFull);
        EXPECT_EQ(C::state.cursor, C::state.block + c.used);
        ASSERT_TRUE(C::process(&result));
        ASSERT_EQ(fake().batches.size(), 1u);
        // Only admitted records reach the batch; the two refused calls left nothing behind.
        EXPECT_EQ(fake().batches.back().size(), c.writes + c.reads + (c.lastRead ? 1 : 0));
        if (c.lastRead) {
            const uint8_t expected[12] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                                          0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
            EXPECT_EQ(std::memcmp(last, expected, sizeof last), 0);
        }
    }
}

// A 1-byte read into a 2-byte destination changes only its first byte. flag becomes 0x00AB, wider
// keeps its 0x55 to become 0x55AB, and 0xFB in an int8_t reads as -5.
TEST_F(SimIpcClientTest, ProcessCopiesExactlyTheBytesRead) {
    openLink();
    uint16_t flag = 0x0000;
    uint16_t wider = 0x5500;
    int8_t needle = 0;
    uint32_t version = 0;
    fake().offsets[0x0C4C] = 0xAB;
    fake().offsets[0x0C48] = 0xFB; // -5
    fakePut32(0x3304, 0x19990001);
    ASSERT_TRUE(C::read(0x0C4C, 1, &flag, &result));
    ASSERT_TRUE(C::read(0x0C4C, 1, &wider, &result));
    ASSERT_TRUE(C::read(0x0C48, 1, &needle, &result));
    ASSERT_TRUE(C::read(0x3304, 4, &version, &result));
    ASSERT_TRUE(C::process(&result));
    EXPECT_EQ(result, C::Ok);
    EXPECT_EQ(flag, 0x00AB);
    EXPECT_EQ(wider, 0x55AB);
    EXPECT_EQ(needle, -5);
    EXPECT_EQ(version, 0x19990001u);
    EXPECT_EQ(fake().sends, 1u);
    // A send that succeeds at once needs no pause.
    EXPECT_EQ(fake().sleeps, 0u);
    EXPECT_EQ(C::state.cursor, C::state.block);
}

TEST_F(SimIpcClientTest, NothingQueuedSendsNothing) {
    openLink();
    // An empty queue is refused before any send, and a successful process leaves the queue empty
    // again.
    EXPECT_FALSE(C::process(&result));
    EXPECT_EQ(result, C::NothingQueued);
    uint8_t v = 0;
    ASSERT_TRUE(C::read(0x0C48, 1, &v, &result));
    ASSERT_TRUE(C::process(&result));
    EXPECT_FALSE(C::process(&result));
    EXPECT_EQ(result, C::NothingQueued);
    EXPECT_EQ(fake().sends, 1u);
}

// Replies 0 and 2 are rejected after one send, with no retry. A send that keeps failing is tried 9
// times with a pause after each, the last included. In every case no destination is touched, the
// link stays open and the queue is emptied: a new 2-byte read then puts the cursor at 16 + 2 = 18.
TEST_F(SimIpcClientTest, FailedRoundTripsEmptyTheQueueAndChangeNoDestination) {
    struct Case {
        const char* what;
        void (*script)(FakeServer&);
        uint32_t expected;
        uint32_t sends, sleeps;
    };
    const Case cases[] = {
        {"reply 0", [](FakeServer& s) { s.replyValue = 0; }, C::BadReply, 1, 0},
        {"reply 2", [](FakeServer& s) { s.replyValue = 2; }, C::BadReply, 1, 0},
        {"gone", [](FakeServer& s) { s.primaryWindow = false; }, C::SendFailed, 9, 9},
        {"error", [](FakeServer& s) { s.sendAlwaysFails = true, s.sendErrorValue = 5; },
         C::SendFailed, 9, 9},
        {"timed out", [](FakeServer& s) { s.sendAlwaysFails = true; }, C::SendTimedOut, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        C::close();
        fakeReset();
        openLink();
        // The failure is set up after the handshake, so it hits only the user batch.
        c.script(fake());
        fake().offsets[0x0C48] = 0x11;
        fakePut16(0x0C4E, 0x2222);
        uint8_t needle = 0x99;
        uint16_t course = 0x9999;
        ASSERT_TRUE(C::read(0x0C48, 1, &needle, &result));
        ASSERT_TRUE(C::read(0x0C4E, 2, &course, &result));
        EXPECT_FALSE(C::process(&result));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(fake().sends, c.sends);
        EXPECT_EQ(fake().sleeps, c.sleeps);
        EXPECT_EQ(needle, 0x99);
        EXPECT_EQ(course, 0x9999);
        // Still open, and the next batch starts at the block's start.
        EXPECT_NE(C::state.block, nullptr);
        EXPECT_EQ(C::state.cursor, C::state.block);
        EXPECT_FALSE(C::process(&result));
        EXPECT_EQ(result, C::NothingQueued);
        ASSERT_TRUE(C::read(0x0C4E, 2, &course, &result));
        EXPECT_EQ(C::state.cursor, C::state.block + 18);
    }
}

// Eight failed sends, each followed by a 100 ms pause, then the ninth is served: 9 sends, 8
// pauses, 800 ms.
TEST_F(SimIpcClientTest, SendsAreRetriedUntilOneIsServed) {
    openLink();
    fake().sendFailures = 8;
    uint8_t v = 0;
    fake().offsets[0x0C49] = 7;
    ASSERT_TRUE(C::read(0x0C49, 1, &v, &result));
    ASSERT_TRUE(C::process(&result));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(fake().sends, 9u);
    EXPECT_EQ(fake().sleeps, 8u);
    EXPECT_EQ(fake().sleptMilliseconds, 800u);
}

// A close with nothing open does nothing. After close, window, message, atom, view and block name
// are all gone, and each entry point answers NotOpen without sending. result is set back to 0xDEAD
// between calls, so each NotOpen is that call's own.
TEST_F(SimIpcClientTest, CloseIsHarmlessTwiceAndEndsTheLink) {
    C::close(); // without open
    openLink();
    std::string name = fake().lastAtomName;
    uint8_t v = 0;
    ASSERT_TRUE(C::read(0x0C48, 1, &v, &result));
    C::close();
    C::close();
    EXPECT_EQ(C::state.serverWindow, 0u);
    EXPECT_EQ(C::state.messageId, 0u);
    expectNothingHeld();
    EXPECT_EQ(fakeBlockOf(name), nullptr);
    EXPECT_FALSE(C::read(0x0C48, 1, &v, &result));
    EXPECT_EQ(result, C::NotOpen);
    result = 0xDEAD;
    EXPECT_FALSE(C::write(0x0C48, 1, &v, &result));
    EXPECT_EQ(result, C::NotOpen);
    result = 0xDEAD;
    EXPECT_FALSE(C::process(&result));
    EXPECT_EQ(result, C::NotOpen);
    EXPECT_EQ(fake().sends, 0u);
}

// Destinations with guard bytes on both sides: no byte may land outside.
struct Guarded {
    uint8_t before[8];
    // Reads of up to 4 bytes must land here and nowhere in the 8-byte guards on either side.
    uint8_t value[4];
    uint8_t after[8];
};

// Fills the value bytes with 0xEE as well, so a value byte that was never copied still reads 0xEE.
void fillGuarded(Guarded& g) {
    std::memset(&g, 0xEE, sizeof g);
}

bool guardsIntact(const Guarded& g) {
    for (int i = 0; i < 8; ++i) {
        if (g.before[i] != 0xEE || g.after[i] != 0xEE) {
            return false;
        }
    }
    return true;
}

// Stores v little-endian one byte at a time, at any alignment and whatever the host's byte order,
// to rewrite fields inside a served block.
void put32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

// Each record is 16 + 2 bytes, so the second starts at 18. Its fields lie at +0 command, +4
// offset, +8 size and +12 destination. Changing command or size stops the walk at the second
// record, so only d[0] gets 0x02. Changing offset or destination still copies all three, into the
// destinations the client queued itself. In the cases marked, the second record's command word is
// zero afterwards.
TEST_F(SimIpcClientTest, WalkTrustsOnlyWhatWasQueued) {
    // Three reads of 2 bytes at 0, 18 and 36; the server then rewrites the
    // second record. Copied: the records before the changed one.
    struct Case {
        const char* what;
        uint32_t fieldOffset; // within the second record
        uint32_t value;
        bool secondCopied, thirdCopied;
        bool commandCleared;
    };
    const Case cases[] = {
        {"behaves", 0, 1, true, true, false},
        {"unknown command", 0, 7, false, false, true},
        {"command 0", 0, 0, false, false, false},
        {"read turned write", 0, 2, false, false, true},
        {"size grown", 8, 0x7000, false, false, true},
        {"size huge", 8, 0xFFFFFFFF, false, false, true},
        {"size shrunk", 8, 1, false, false, true},
        {"size 0", 8, 0, false, false, true},
        {"destination moved", 12, 0x00001000, true, true, false},
        {"offset changed", 4, 0x9999, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        C::close();
        fakeReset();
        openLink();
        // 0x0102 stored little-endian gives each 2-byte copy a first byte of 0x02. value[2] lies
        // past the copy and stays 0xEE.
        fakePut16(0x0C4E, 0x0102);
        Guarded d[3];
        for (Guarded& g : d) {
            fillGuarded(g);
            ASSERT_TRUE(C::read(0x0C4E, 2, g.value, &result));
        }
        fake().afterServe = [&](uint8_t* block, uint32_t) {
            put32(block + 18 + c.fieldOffset, c.value);
        };
        ASSERT_TRUE(C::process(&result));
        EXPECT_EQ(result, C::Ok);
        for (const Guarded& g : d) {
            EXPECT_TRUE(guardsIntact(g));
            EXPECT_EQ(g.value[2], 0xEE);
        }
        EXPECT_EQ(d[0].value[0], 0x02);
        EXPECT_EQ(d[1].value[0] == 0x02, c.secondCopied);
        EXPECT_EQ(d[2].value[0] == 0x02, c.thirdCopied);
        if (c.commandCleared) {
            uint8_t zero[4] = {};
            EXPECT_EQ(std::memcmp(C::state.block + 18, zero, 4), 0);
        }
    }
}

TEST_F(SimIpcClientTest, ServerScribblingOverTheWholeBlockWritesNothingOutside) {
    openLink();
    struct Pattern {
        uint8_t byte;
    };
    // Each fill rewrites every command, size and destination field at once. No guard byte may
    // change, whatever the pattern.
    for (Pattern p : {Pattern{0xFF}, Pattern{0x01}, Pattern{0x00}, Pattern{0x10}}) {
        SCOPED_TRACE(int{p.byte});
        Guarded d[4];
        for (Guarded& g : d) {
            fillGuarded(g);
            ASSERT_TRUE(C::read(0x0C48, 4, g.value, &result));
        }
        fake().afterServe = [&](uint8_t* block, uint32_t size) {
            std::memset(block, p.byte, size);
        };
        ASSERT_TRUE(C::process(&result));
        for (const Guarded& g : d) {
            EXPECT_TRUE(guardsIntact(g));
        }
    }
    // A size rewritten on the last record of a block filled to the bound
    // would walk off the block's end if it were trusted.
    std::vector<uint8_t> big(SimIpc::QueueLimit);
    ASSERT_TRUE(C::read(0x1000, SimIpc::QueueLimit - 16, big.data(), &result));
    // Offset 8 is the size field of the first and only record, which here ends exactly at the
    // bound.
    fake().afterServe = [](uint8_t* block, uint32_t) { put32(block + 8, 0x7FF0); };
    ASSERT_TRUE(C::process(&result));
}

// Every part of the system takes the protocol's facts from ipc_protocol.h;
// here they are held once against the protocol itself, with the codec.
TEST(IpcProtocol, TheFactsAreThoseOfTheSimulatorsServer) {
    using namespace SimIpc;
    EXPECT_STREQ(PrimaryClass, "UIPCMAIN");
    EXPECT_STREQ(FallbackClass, "FS98MAIN");
    EXPECT_STREQ(MessageName, "FsasmLib:IPC");
    EXPECT_STREQ(BlockNameFormat, "FsasmLib:IPC:%X:%X");
    // The block is 0x8000 bytes, and a batch may use only its first 0x7F00.
    EXPECT_EQ(BlockSize, 0x8000u);
    EXPECT_EQ(QueueLimit, 0x7F00u);
    EXPECT_EQ(OffsetServerVersion, 0x3304u);
    EXPECT_EQ(OffsetSimulatorWord, 0x3308u);
    EXPECT_EQ(OffsetClientVersion, 0x330Au);
    EXPECT_EQ(LowestServerVersion, 0x19980005u);
    EXPECT_EQ(SimulatorMark, 0xFADE0000u);
    EXPECT_EQ(SimulatorMarkMask, 0xFFFF0000u);
    // These header sizes are the 16 and 12 used in every byte sum above.
    EXPECT_EQ(ReadHeaderSize, 16u);
    EXPECT_EQ(WriteHeaderSize, 12u);

    // Little-endian whatever the host, and at any alignment.
    uint8_t bytes[16] = {};
    // Stored one byte past an aligned start, to show that unaligned stores work and that bytes 0
    // and 9 stay zero.
    storeLittleEndian(bytes + 1, 0x0807060504030201u, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bytes[1 + i], i + 1);
    }
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[9], 0) << "no byte past the size";
    EXPECT_EQ(load32(bytes + 1), 0x04030201u);
    // Bytes 3 and 4 hold 3 and 4, so a 2-byte load from bytes + 3 gives 0x0403.
    EXPECT_EQ(loadLittleEndian(bytes + 3, 2), 0x0403u);
    // A write header is stored with a destination of 0xFFFFFFFF. Byte RecordDestination stays
    // zero, so a write's header leaves that field unwritten.
    storeRecordHeader(bytes, CommandWrite, 0x330A, 2, 0xFFFFFFFF);
    const RecordHeader h = loadRecordHeader(bytes);
    EXPECT_EQ(h.command, CommandWrite);
    EXPECT_EQ(h.offset, 0x330Au);
    EXPECT_EQ(h.size, 2u);
    EXPECT_EQ(bytes[RecordDestination], 0) << "a write has no destination";
}

} // namespace
