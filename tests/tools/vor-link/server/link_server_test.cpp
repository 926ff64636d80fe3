// link_server_test.cpp - vor-link's server: the batches served from its table
// (every record checked against the block, the handshake's write kept apart
// from the served simulator word, the faults), the command line over the
// server's groups and the source table, and the one rule of the window:
// offered while the source is live, with a line each time that changes.
#include "simlink/ipc_protocol.h"
#include "tools/vor-link/link_options.h"
#include "tools/vor-link/server/link_server.h"
#include "tools/vor-link/sources/demo/demo_source.h"
#include "tools/vor-link/sources/link_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace SimIpc;

// Appends records the way the client packs them.
struct Packer {
    // The caller's buffer, written through operator[] with no size check, so it must hold every
    // record plus the four-byte end word.
    std::vector<uint8_t>& block;
    // Position of the next record's header; read and write move it past the header and the
    // record's data, while end leaves it where it is.
    size_t at = 0;
    void read(uint32_t offset, uint32_t size) {
        // Every read carries 0x1234 in its last header field; the first test checks that the
        // server leaves it as written.
        storeRecordHeader(&block[at], CommandRead, offset, size, 0x1234);
        // A read leaves size bytes after its header for the server to fill, so records follow each
        // other with no gap, and a read of 0 takes only its header.
        at += ReadHeaderSize + size;
    }
    void write(uint32_t offset, std::vector<uint8_t> data) {
        storeRecordHeader(&block[at], CommandWrite, offset, static_cast<uint32_t>(data.size()), 0);
        std::memcpy(&block[at + WriteHeaderSize], data.data(), data.size());
        // A write's data follows its shorter header, so a two-byte write takes 14 bytes of the
        // block.
        at += WriteHeaderSize + data.size();
    }
    // Marks the end at the current position without advancing, so nothing may be packed after it.
    void end() { store32(&block[at], CommandEnd); }
};

std::string readAll(FILE* f) {
    // The stream is read from its start, since the writer leaves the position at the end of what
    // it wrote.
    std::rewind(f);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

// Parses args; what was written to the error stream in *message.
LinkParse parse(std::vector<std::string> args, std::string* message = nullptr) {
    // argv[0] stands for the program name, as on a real command line.
    std::vector<char*> argv{const_cast<char*>("vor-link")};
    for (std::string& a : args) {
        // args is a copy owned by this call, so these pointers stay valid and writable until
        // parseLinkArgs returns.
        argv.push_back(a.data());
    }
    // Error text goes to a temporary file so it can be read back and compared.
    FILE* sink = std::tmpfile();
    LinkParse parsed = parseLinkArgs(static_cast<int>(argv.size()), argv.data(), sink);
    if (message) {
        *message = readAll(sink);
    }
    std::fclose(sink);
    return parsed;
}

// The server as the options say, its source ticked once: ready to serve.
void prepare(std::vector<std::string> args, FILE* out = nullptr) {
    // A failed ASSERT here returns only from prepare, not from the calling test, which then goes
    // on with whatever state the server has.
    ASSERT_EQ(parse(std::move(args)), LinkParse::Run);
    // Set before the start so the server's lines from the start on go to the test's stream.
    linkServer.out = out;
    ASSERT_TRUE(startLinkServer(stderr));
    // One tick fills the table from the source, so the first batch already reads the configured
    // values.
    tickLinkServer();
}

class LinkServerTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // linkServer is shared by every test; stopping it and dropping the output stream here
        // keeps a closed temporary file from being written by the next test.
        stopLinkServer();
        linkServer.out = nullptr;
    }
};

TEST_F(LinkServerTest, ReadsGetTheTableAndTheHandshakeWriteStaysApart) {
    // loc and obs become fixed values, read back below at 0x0C48 and 0x0C4E.
    prepare({"--set", "loc=-40", "--set", "obs=0x1234"});
    // Two rounds show that the client-version write does not change what a later read of the
    // simulator word returns.
    for (int round = 0; round < 2; ++round) {
        std::vector<uint8_t> block(BlockSize, 0);
        Packer p{block};
        p.read(OffsetServerVersion, 4);
        p.read(OffsetSimulatorWord, 4);
        p.write(OffsetClientVersion, {0xD2, 0x07});
        p.read(0x0C48, 1);
        p.read(0x0C4E, 2);
        p.read(0x0C4E, 0);
        p.read(0xFFFF, 4); // past the offset table: zeros beyond it
        p.end();
        // A well-formed batch gets the reply 1; the faults test shows that --reply changes it.
        ASSERT_EQ(serveLinkBatch(block.data(), BlockSize), 1u);
        // The first read's header is 16 bytes, so its data sits at 16.
        EXPECT_EQ(load32(&block[16]), 0x19980005u);
        // The second read starts at 20, after 16 header bytes and 4 data bytes, so its data is at
        // 36.
        EXPECT_EQ(load32(&block[36]), 0xFADE0001u)
            << "round " << round << ": the word read at 0x3308";
        // Offset 8 is the first record's size field and offset 12 its destination tag.
        EXPECT_EQ(load32(&block[8]), 4u) << "sizes left as written";
        EXPECT_EQ(load32(&block[12]), 0x1234u) << "destinations left as written";
        // The two reads take 20 bytes each and the write 12 + 2, so the loc read starts at 54 and
        // its byte lies at 70; -40 as an unsigned byte is 0xD8.
        EXPECT_EQ(block[14 + 40 + 16], 0xD8); // -40
        // The one-byte loc read ends at 71, so the obs read's data starts at 87, low byte 0x34
        // first.
        EXPECT_EQ(block[14 + 40 + 17 + 16], 0x34);
        EXPECT_EQ(block[14 + 40 + 17 + 17], 0x12);
    }
    // The written bytes go to handshakeWritten, at indices 6 and 7, rather than to the table.
    EXPECT_EQ(linkServer.handshakeWritten[6], 0xD2);
    EXPECT_EQ(linkServer.handshakeWritten[7], 0x07);
    // batches counts each batch served.
    EXPECT_EQ(linkServer.batches, 2u);
}

TEST_F(LinkServerTest, ARecordThatPassesTheBlockIsRefusedUntouched) {
    struct Case {
        const char* what;
        uint32_t command, offset, size;
        size_t place; // where the bad record stands
    };
    // A block of 256 bytes with guard bytes after it, shorter than BlockSize, so that records can
    // reach its end.
    const uint32_t blockSize = 256;
    // With a 16-byte read header at 16, data starts at 32, so blockSize - 32 + 1 = 225 bytes
    // passes the end by one; a write's 12-byte header gives 229 the same way, and at blockSize - 8
    // not even a header fits.
    const Case cases[] = {
        {"data past the end", 1, 0x0C48, blockSize - 16 - 16 + 1, 16},
        {"huge size", 1, 0x0C48, 0xFFFFFFFF, 16},
        {"write data past the end", 2, 0x0C48, blockSize - 16 - 12 + 1, 16},
        {"header past the end", 1, 0x0C48, 0, blockSize - 8},
        {"unknown command", 7, 0, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FILE* out = std::tmpfile();
        // --trace has the server print the "bad record at" line checked below; the fixed value at
        // 0x0C48 gives the good read a table entry.
        prepare({"--set", "0x0C48:1=0x55", "--trace"}, out);
        // Guard bytes behind the block must survive.
        std::vector<uint8_t> memory(blockSize + 64, 0xEE);
        std::memset(memory.data(), 0, blockSize);
        Packer p{memory};
        // The zero-size read takes 16 bytes, so without a filler the bad record stands at 16.
        p.read(0x0C48, 0); // one good record first
        store32(&memory[c.place], c.command);
        // Offset and size are stored only where they fit inside the block; at place 248 only the
        // command word is written.
        if (c.place + 12 <= blockSize) {
            store32(&memory[c.place + 4], c.offset);
            store32(&memory[c.place + 8], c.size);
        }
        // For place 248 the write at 16 carries 248 - 16 - 12 = 220 bytes and ends exactly where
        // the bad record starts.
        if (c.place != 16) {
            // fill the gap with a write record of the right length
            storeRecordHeader(&memory[16], CommandWrite, 0x4000,
                              static_cast<uint32_t>(c.place - 16 - 12), 0);
        }
        // The snapshot is taken after packing, so the comparison below covers only what the server
        // changed.
        std::vector<uint8_t> before = memory;
        // A refused batch returns 0.
        EXPECT_EQ(serveLinkBatch(memory.data(), blockSize), 0u);
        std::string text = readAll(out);
        std::fclose(out);
        // The stream is closed, so the pointer is dropped before the next case or TearDown.
        linkServer.out = nullptr;
        EXPECT_NE(text.find("bad record at " + std::to_string(c.place)), std::string::npos) << text;
        // Bytes past blockSize lie outside the block the server was given; any change there would
        // be a write beyond it.
        for (size_t i = blockSize; i < memory.size(); ++i) {
            ASSERT_EQ(memory[i], 0xEE) << "byte " << i << " behind the block";
        }
        // Everything from the bad record to the block's end must be as it was.
        EXPECT_EQ(
            std::memcmp(memory.data() + c.place, before.data() + c.place, blockSize - c.place), 0);
    }
}

TEST_F(LinkServerTest, ABlockWithoutEndMarkerIsServedToItsEndAndRefused) {
    prepare({});
    // Two reads of 16 header and 16 data bytes fill the 64 bytes with no room for an end word.
    std::vector<uint8_t> block(64, 0);
    Packer p{block};
    p.read(0x0C4E, 16);
    p.read(0x0C4E, 16); // exactly fills the block
    EXPECT_EQ(serveLinkBatch(block.data(), 64), 0u);
    // Byte 16 is the first read's data, the low byte of the default course 084 at 0x0C4E.
    EXPECT_EQ(block[16], 84) << "served up to the block's end";
}

TEST_F(LinkServerTest, FaultsChangeTheReplyAndTheSizesAfterTheirStart) {
    // --faults-after 1 leaves the first batch normal and applies the reply 2 and the size 4096
    // from the second batch on.
    prepare({"--reply", "2", "--rewrite-sizes", "4096", "--faults-after", "1"});
    for (int batch = 0; batch < 2; ++batch) {
        std::vector<uint8_t> block(BlockSize, 0);
        Packer p{block};
        p.read(0x0C48, 1);
        p.read(0x0C49, 1);
        p.end();
        uint32_t reply = serveLinkBatch(block.data(), BlockSize);
        EXPECT_EQ(reply, batch == 0 ? 1u : 2u);
        EXPECT_EQ(load32(&block[8]), batch == 0 ? 1u : 4096u);
        // The first read ends at 16 + 1 = 17, so the second read's size field is at 25.
        EXPECT_EQ(load32(&block[17 + 8]), batch == 0 ? 1u : 4096u) << "every read's size";
    }
}

TEST(LinkOptions, EachRefusalSaysWhatIsWanted) {
    struct Case {
        std::vector<std::string> args;
        const char* message; // the error's text, after "vor-link: "
    };
    const Case cases[] = {
        {{"--set"}, "--set needs a value: --set NAME=VALUE"},
        {{"--set", "--seconds", "1"}, "--set needs a value: --set NAME=VALUE"},
        {{"--timeline", "--seconds", "1"}, "--timeline needs a value: --timeline FILE"},
        {{"--set", "loc"}, "--set: expected NAME=VALUE, not 'loc'"},
        {{"--set", "loc=128"}, "--set: loc needs a whole number from -128 to 127, not '128'"},
        {{"--set", "loc=-129"}, "--set: loc needs a whole number from -128 to 127, not '-129'"},
        {{"--set", "to-from=255"},
         "--set: to-from needs a whole number from -128 to 127, not '255'"},
        {{"--set", "tofrom=x"}, "--set: tofrom needs a whole number from -128 to 127, not 'x'"},
        {{"--set", "obs=65536"}, "--set: obs needs a whole number from 0 to 65535, not '65536'"},
        {{"--set", "gs-flag=256"}, "--set: gs-flag needs a whole number from 0 to 255"},
        {{"--set", "connected=1"}, "--set: connected is the gauge's own"},
        {{"--set", "nosuch=1"}, "--set: unknown value 'nosuch=1'"},
        {{"--set", "0x10000:1=0"}, "--set: unknown value '0x10000:1=0'"},
        {{"--set", "0xFFFF:2=0"}, "--set: unknown value"},
        {{"--set", "0x100:3=0"}, "--set: unknown value"},
        {{"--set", "0x100:1=256"}, "--set: 0x100:1=256 needs a whole number from -128 to 255"},
        {{"--reply", "x"}, "--reply needs a whole number from 0 to 4294967295, not 'x'"},
        {{"--reply", "-1"}, "--reply needs a whole number from 0 to 4294967295, not '-1'"},
        {{"--exit-after", "0"}, "--exit-after needs a whole number from 1 to"},
        {{"--sim-type", "0x10000"}, "--sim-type needs a whole number from 0 to 65535"},
        {{"--seconds", "0.3"}, "--seconds needs a whole number from 1 to 2147483647, not '0.3'"},
        {{"--seconds"}, "--seconds needs a value: --seconds S"},
        {{"--class", ""}, "--class needs a name of 1 to 63 characters"},
        {{"--timeline", "/nonexistent/timeline.txt"}, "cannot open timeline"},
        {{"--timeline", "."}, "timeline '.' is a directory, not a file"},
        {{"--approach", "--timeline", TIMELINE_EXAMPLE},
         "--approach and --timeline exclude each other"},
        {{"--loc", "128"}, "--loc needs a whole number from -128 to 127, not '128'"},
        {{"--loc", "--seconds", "1"}, "--loc needs a value: --loc N"},
        {{"--gs-flag"}, "--gs-flag needs a value: --gs-flag N"},
        {{"--connected", "1"}, "--connected is the gauge's own"},
        {{"--bogus"}, "unknown option '--bogus' (try --help)"},
        {{"1"}, "unknown option '1'"},
        // One source: its own options, and no other source's.
        {{"--nav", "2"}, "--nav goes with --flightgear"},
        {{"--flightgear", "h:1", "--approach"},
         "--approach goes with --demo, not with --flightgear"},
        {{"--approach", "--flightgear", "h:1"},
         "--approach goes with --demo, not with --flightgear"},
        {{"--loc", "5", "--flightgear", "h:1"}, "--loc goes with --demo, not with --flightgear"},
        {{"--demo", "--flightgear", "h:1"}, "--demo and --flightgear exclude each other"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) {
            line += a + " ";
        }
        // The joined arguments name the failing case in the output.
        SCOPED_TRACE(line);
        std::string message;
        EXPECT_EQ(parse(c.args, &message), LinkParse::Error);
        // rfind at position 0 checks that the text starts with the expected message, so a case may
        // give only the start of its message.
        EXPECT_EQ(message.rfind(std::string("vor-link: ") + c.message, 0), 0u) << message;
        // The only newline must be the last character: exactly one line, ended.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line";
    }
}

TEST(LinkOptions, ValuesTakeTheSameNamesAndRangesAsTheSnapshotTool) {
    EXPECT_EQ(parse({"--help"}), LinkParse::Help);
    // The options mix alternate spellings (gsflag and gs-flag, to-from and --tofrom) and give
    // values both through --set and through their own options.
    ASSERT_EQ(parse({"--fs98",    "--sim-type", "8",     "--reject-version", "--set", "loc=-128",
                     "--set",     "to-from=-1", "--set", "gsflag=2",         "--set", "gs-flag=1",
                     "--seconds", "2",          "--set", "0x100:1=-1",       "--obs", "0x10E",
                     "--tofrom",  "2"}),
              LinkParse::Run);
    const LinkServerConfig& c = linkServer.config;
    EXPECT_STREQ(c.className, "FS98MAIN");
    // --sim-type sets the low 16 bits of the simulator word.
    EXPECT_EQ(c.simulatorWord, 0xFADE0008u);
    EXPECT_EQ(c.serverVersion, 0x19980004u);
    EXPECT_EQ(c.seconds, 2u);
    EXPECT_EQ(linkServer.source, &demoSource) << "the demo when none is named";
    // Every fixed value is kept, in command-line order, even where two set the same offset: gsflag
    // and gs-flag both land at 0x0C4C, to-from and --tofrom both at 0x0C4B.
    ASSERT_EQ(demo.fixed.size(), 7u);
    // --obs 0x10E is stored as 270, a two-byte value at 0x0C4E.
    const DemoValue expected[] = {{0x0C48, 1, -128}, {0x0C4B, 1, -1}, {0x0C4C, 1, 2},
                                  {0x0C4C, 1, 1},    {0x100, 1, -1},  {0x0C4E, 2, 270},
                                  {0x0C4B, 1, 2}};
    for (size_t i = 0; i < demo.fixed.size(); ++i) {
        EXPECT_EQ(demo.fixed[i].offset, expected[i].offset) << i;
        EXPECT_EQ(demo.fixed[i].size, expected[i].size) << i;
        EXPECT_EQ(demo.fixed[i].value, expected[i].value) << i;
    }
    ASSERT_EQ(parse({"--wrong-type"}), LinkParse::Run);
    // --wrong-type changes the high half to 0xFADF from the 0xFADE of the default word, with the
    // type left at 1.
    EXPECT_EQ(linkServer.config.simulatorWord, 0xFADF0001u);
    ASSERT_EQ(parse({"--sim-word", "0x12345678", "--sim-type", "3"}), LinkParse::Run);
    // --sim-word supplies the high half 0x1234, and --sim-type replaces the low half with 3.
    EXPECT_EQ(linkServer.config.simulatorWord, 0x12340003u);
    ASSERT_EQ(parse({}), LinkParse::Run);
    // Fixed values from the earlier parse are gone after a parse with no arguments.
    EXPECT_TRUE(demo.fixed.empty()) << "a new parse starts from the defaults";
}

// Every source is a row chosen by an option of its own name, listed in
// --help with its one line; no option name stands twice.
TEST(LinkOptions, EachSourceIsARowChosenByItsOwnName) {
    FILE* out = std::tmpfile();
    printLinkUsage(out);
    const std::string help = readAll(out);
    std::fclose(out);
    std::set<std::string> names;
    // Every name and old name goes into one set, so a name used twice, in any group or source,
    // fails the insert.
    auto take = [&](const LinkOption& o) {
        EXPECT_TRUE(names.insert(o.name).second) << "--" << o.name << " twice";
        if (o.oldName) {
            EXPECT_TRUE(names.insert(o.oldName).second) << "--" << o.oldName << " twice";
        }
    };
    // The server's own option groups are taken first, then each source's options are checked
    // against them.
    for (size_t g = 0; g < linkServerOptionGroupCount; ++g) {
        for (size_t i = 0; i < linkServerOptionGroups[g].count; ++i) {
            take(linkServerOptionGroups[g].options[i]);
        }
    }
    for (size_t k = 0; k < linkSourceCount; ++k) {
        const LinkSource& s = *linkSources[k];
        SCOPED_TRACE(s.name);
        ASSERT_GE(s.optionCount, 1u);
        // The first option of a source is the one that selects it, so it carries the source's
        // name.
        EXPECT_STREQ(s.options[0].name, s.name) << "a source is chosen by --NAME";
        EXPECT_EQ(std::strchr(s.description, '\n'), nullptr) << "one line";
        EXPECT_NE(help.find(std::string("--") + s.name), std::string::npos);
        EXPECT_NE(help.find(s.description), std::string::npos);
        for (size_t i = 0; i < s.optionCount; ++i) {
            take(s.options[i]);
        }
        std::vector<std::string> args{std::string("--") + s.name};
        // A first option that needs a value gets a loopback address with port 1, which is enough
        // for the parse to succeed.
        if (s.options[0].metavar && !s.options[0].optional) {
            args.push_back("127.0.0.1:1");
        }
        // Each source in turn is selected by its name alone.
        EXPECT_EQ(parse(args), LinkParse::Run);
        EXPECT_EQ(linkServer.source, &s);
    }
    // The demo stands first in the table, matching the default choice.
    EXPECT_EQ(linkSources[0], &demoSource) << "the demo when none is named";
    EXPECT_NE(help.find("Faults"), std::string::npos) << "the faults apart";
}

// A source the test drives: live or not, and why.
struct Switch {
    // Whether switchLive reports the source as live.
    bool live;
    // The reason switchLive hands out while the source is down.
    const char* why;
    // Counts calls to tickSwitch, so the test can see when the server ticks the source.
    int ticks;
};
// LinkSource holds plain functions, so the state they read and change lives in this global.
Switch fakeSwitch;

void resetSwitch() {}
bool openSwitch(FILE*, FILE*) {
    return true;
}
// Time and table are ignored; only the count changes.
void tickSwitch(double, LinkTable*) {
    ++fakeSwitch.ticks;
}
// why is filled only when the caller passes a place for it.
bool switchLive(const char** why) {
    if (why) {
        *why = fakeSwitch.why;
    }
    return fakeSwitch.live;
}
void closeSwitch() {}
const LinkOption switchOptions[] = {{.name = "switch"}};
// Initialized by position, so the values follow the order of LinkSource's fields.
const LinkSource switchSource = {"switch",      "a source the test turns",
                                 switchOptions, 1,
                                 resetSwitch,   openSwitch,
                                 tickSwitch,    switchLive,
                                 nullptr,       closeSwitch};

TEST_F(LinkServerTest, TheWindowIsOfferedWhileTheSourceIsLiveAndEachChangeIsSaid) {
    // A plain parse sets the defaults; the source is then replaced by the test's own.
    ASSERT_EQ(parse({}), LinkParse::Run);
    linkServer.source = &switchSource;
    FILE* out = std::tmpfile();
    linkServer.out = out;
    // The source is down with a reason before the server starts.
    fakeSwitch = Switch{false, "not there", 0};
    ASSERT_TRUE(startLinkServer(stderr));
    struct Step {
        bool live;
        const char* why;
    };
    // The first two steps share a reason, so only one line is expected for them; "gone" and "still
    // gone" each get a line because the reason changes while the source stays down.
    const Step steps[] = {{false, "not there"}, {false, "not there"},  {true, ""}, {true, ""},
                          {false, "gone"},      {false, "still gone"}, {true, ""}};
    for (const Step& step : steps) {
        fakeSwitch.live = step.live;
        fakeSwitch.why = step.why;
        int ticksBefore = fakeSwitch.ticks;
        // Each first call in a step comes 50 ms after the last and ticks the source once.
        LinkTick t = tickLinkServer();
        EXPECT_EQ(t.offer, step.live);
        EXPECT_FALSE(t.end);
        EXPECT_EQ(fakeSwitch.ticks, ticksBefore + 1) << "the source is ticked";
        // Asked again at once, the server says the same and leaves the
        // source alone: a front end may ask on every pass.
        fakeSwitch.live = !step.live;
        EXPECT_EQ(tickLinkServer().offer, step.live);
        EXPECT_EQ(fakeSwitch.ticks, ticksBefore + 1);
        // The pause lets the next step's first call tick the source again, which the immediate
        // second call did not.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One line for each change of state or reason, and none for the repeated first step or the
    // repeated live.
    EXPECT_EQ(readAll(out), "switch down: not there\n"
                            "switch live\n"
                            "switch down: gone\n"
                            "switch down: still gone\n"
                            "switch live\n");
    std::fclose(out);
}

} // namespace
