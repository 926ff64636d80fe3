// standin_core_test.cpp - the stand-in's serving of request blocks (every
// record checked against the block, the handshake's write kept apart from the
// served simulator word), its options and timeline files, and the scripted
// approach.
#include "tools/vor-link/standin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Stores v little-endian with no bounds check of its own, so the caller must leave four bytes from
// at; put32(b, 0, 0x1234) gives 0x34, 0x12, 0x00, 0x00.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The top byte is widened to uint32_t before its shift of 24, so a byte of 0x80 or more is not
// shifted into the sign bit of an int.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Appends records the way the client packs them.
struct Packer {
    // The block is borrowed, not owned, and at is where the next record starts; each call advances
    // it past its record.
    std::vector<uint8_t>& block;
    size_t at = 0;
    // A read record has a 16-byte header (command 1, offset, size, then a fourth word the serve
    // leaves as written) followed by size bytes of room for the data, so read(0x3304, 4) at 0
    // fills 16..19 and moves at to 20.
    void read(uint32_t offset, uint32_t size) {
        put32(block, at, 1);
        put32(block, at + 4, offset);
        put32(block, at + 8, size);
        put32(block, at + 12, 0x1234);
        at += 16 + size;
    }
    // A write record has a 12-byte header (command 2, offset, size) with its data inline behind
    // it, so two bytes written at 40 sit at 52..53 and move at to 54.
    void write(uint32_t offset, std::vector<uint8_t> data) {
        put32(block, at, 2);
        put32(block, at + 4, offset);
        put32(block, at + 8, static_cast<uint32_t>(data.size()));
        std::memcpy(&block[at + 12], data.data(), data.size());
        at += 12 + data.size();
    }
    // The end marker is a zero command word; at is not advanced, so nothing may be packed after
    // it.
    void end() { put32(block, at, 0); }
};

// Parses args; what was written to the error stream in *message.
StandinConfig parse(std::vector<std::string> args, StandinParse expected = StandinParse::Run,
                    std::string* message = nullptr) {
    // The arguments arrive by value, so the pointers from a.data() stay valid for the whole parse;
    // argv[0] stands where the program's name would.
    std::vector<char*> argv{const_cast<char*>("vor-link")};
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    StandinConfig config;
    // Whatever the parser prints is sent to a temporary file, which is rewound and read back, at
    // most 599 bytes, for the caller.
    FILE* sink = std::tmpfile();
    EXPECT_EQ(parseStandinArgs(static_cast<int>(argv.size()), argv.data(), &config, sink),
              expected);
    std::rewind(sink);
    char text[600] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, sink);
    std::fclose(sink);
    if (message) {
        message->assign(text, n);
    }
    return config;
}

// Tests declare one of these static and call initStandinState on it again before each use, so a
// reused instance starts each case from the parsed config.
struct Served {
    StandinConfig config;
    StandinState state;
};

TEST(StandinServe, ReadsGetTheTableAndTheHandshakeWriteStaysApart) {
    static Served s;
    s.config = parse({"--set", "loc=-40", "--set", "obs=0x1234"});
    initStandinState(&s.state, s.config);
    // The same batch is served twice, so the second round shows the write to 0x330A did not change
    // what the later read of 0x3308 returns.
    for (int round = 0; round < 2; ++round) {
        std::vector<uint8_t> block(0x8000, 0);
        Packer p{block};
        p.read(0x3304, 4);
        p.read(0x3308, 4);
        p.write(0x330A, {0xD2, 0x07});
        p.read(0x0C48, 1);
        p.read(0x0C4E, 2);
        p.read(0x0C4E, 0);
        p.read(0xFFFF, 4); // past the offset table: zeros beyond it
        p.end();
        // With the packing above, the reads land at 16, 36, 70, 87 and 121, and the write's data
        // at 52; the expectations below index those places.
        ASSERT_EQ(standinServeBatch(&s.state, s.config, block.data(), 0x8000, nullptr), 1u);
        EXPECT_EQ(get32(block, 16), 0x19980005u);
        EXPECT_EQ(get32(block, 36), 0xFADE0001u)
            << "round " << round << ": the word read at 0x3308";
        EXPECT_EQ(get32(block, 8), 4u) << "sizes left as written";
        EXPECT_EQ(get32(block, 12), 0x1234u) << "destinations left as written";
        // 14 + 40 + 16 is 70, the data byte of the read of 0x0C48; 87 and 88 hold the two bytes of
        // 0x0C4E, low byte first.
        EXPECT_EQ(block[14 + 40 + 16], 0xD8); // -40
        EXPECT_EQ(block[14 + 40 + 17 + 16], 0x34);
        EXPECT_EQ(block[14 + 40 + 17 + 17], 0x12);
    }
    // The write to 0x330A, six bytes past 0x3304, is kept in handshakeWritten at index 6 and 7
    // instead of overlaying the served word at 0x3308.
    EXPECT_EQ(s.state.handshakeWritten[6], 0xD2);
    EXPECT_EQ(s.state.handshakeWritten[7], 0x07);
    EXPECT_EQ(s.state.batches, 2u);
}

TEST(StandinServe, ARecordThatPassesTheBlockIsRefusedUntouched) {
    struct Case {
        const char* what;
        uint32_t command, offset, size;
        size_t place; // where the bad record stands
    };
    const uint32_t blockSize = 256;
    // With a good 16-byte record at 0, a bad one at 16 leaves 240 bytes: a read of 225 bytes needs
    // 16 + 225 = 241, one too many, and a write of 229 needs 12 + 229 = 241; 0xFFFFFFFF tests a
    // size whose sum would wrap in 32 bits.
    const Case cases[] = {
        {"data past the end", 1, 0x0C48, blockSize - 16 - 16 + 1, 16},
        {"huge size", 1, 0x0C48, 0xFFFFFFFF, 16},
        {"write data past the end", 2, 0x0C48, blockSize - 16 - 12 + 1, 16},
        {"header past the end", 1, 0x0C48, 0, blockSize - 8},
        {"unknown command", 7, 0, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static Served s;
        s.config = parse({"--set", "0x0C48:1=0x55", "--trace"});
        initStandinState(&s.state, s.config);
        // Guard bytes behind the block must survive.
        std::vector<uint8_t> memory(blockSize + 64, 0xEE);
        std::memset(memory.data(), 0, blockSize);
        Packer p{memory};
        p.read(0x0C48, 0); // one good record first
        put32(memory, c.place, c.command);
        // For the record at blockSize - 8 only the command word fits; writing its offset and size
        // would reach the guard bytes at 256.
        if (c.place + 12 <= blockSize) {
            put32(memory, c.place + 4, c.offset);
            put32(memory, c.place + 8, c.size);
        }
        // A write record sized place - 28 covers 16..place-1 exactly, so the bad record at 248 is
        // the next one parsed.
        if (c.place != 16) {
            // fill the gap with a write record of the right length
            put32(memory, 16, 2);
            put32(memory, 20, 0x4000);
            put32(memory, 24, static_cast<uint32_t>(c.place - 16 - 12));
        }
        std::vector<uint8_t> before = memory;
        FILE* out = std::tmpfile();
        EXPECT_EQ(standinServeBatch(&s.state, s.config, memory.data(), blockSize, out), 0u);
        std::rewind(out);
        char line[200] = {};
        std::string text;
        while (std::fgets(line, sizeof line, out)) {
            text += line;
        }
        std::fclose(out);
        EXPECT_NE(text.find("bad record at " + std::to_string(c.place)), std::string::npos) << text;
        // Every guard byte must still be 0xEE, so a refused record has caused no store past the
        // block.
        for (size_t i = blockSize; i < memory.size(); ++i) {
            ASSERT_EQ(memory[i], 0xEE) << "byte " << i << " behind the block";
        }
        // The refused record and everything behind it must be byte for byte as before the serve.
        EXPECT_EQ(
            std::memcmp(memory.data() + c.place, before.data() + c.place, blockSize - c.place), 0);
    }
}

TEST(StandinServe, ABlockWithoutEndMarkerIsServedToItsEndAndRefused) {
    static Served s;
    s.config = parse({});
    initStandinState(&s.state, s.config);
    std::vector<uint8_t> block(64, 0);
    Packer p{block};
    p.read(0x0C4E, 16);
    // The second read's data ends at byte 64, the block's size, leaving no room for an end marker.
    p.read(0x0C4E, 16); // exactly fills the block
    EXPECT_EQ(standinServeBatch(&s.state, s.config, block.data(), 64, nullptr), 0u);
    // Byte 16 is the first read's data, already filled in before the missing end marker makes the
    // batch a refusal.
    EXPECT_EQ(block[16], 84) << "served up to the block's end";
}

TEST(StandinServe, FaultsChangeTheReplyAndTheSizesAfterTheirStart) {
    static Served s;
    // Faults start after one batch: batch 0 answers 1 with its sizes intact, and batch 1 answers 2
    // with every read's size rewritten to 4096.
    s.config = parse({"--reply", "2", "--rewrite-sizes", "4096", "--faults-after", "1"});
    initStandinState(&s.state, s.config);
    for (int batch = 0; batch < 2; ++batch) {
        std::vector<uint8_t> block(0x8000, 0);
        Packer p{block};
        p.read(0x0C48, 1);
        p.read(0x0C49, 1);
        p.end();
        uint32_t reply = standinServeBatch(&s.state, s.config, block.data(), 0x8000, nullptr);
        EXPECT_EQ(reply, batch == 0 ? 1u : 2u);
        EXPECT_EQ(get32(block, 8), batch == 0 ? 1u : 4096u);
        // The second read starts at 17 (16-byte header plus one data byte), so its size word is at
        // 25.
        EXPECT_EQ(get32(block, 17 + 8), batch == 0 ? 1u : 4096u) << "every read's size";
    }
}

TEST(StandinOptions, EachRefusalSaysWhatIsWanted) {
    struct Case {
        std::vector<std::string> args;
        const char* message; // the error's text, after "vor-link: "
    };
    // An option-looking token after --set, --timeline or --loc is not taken as their value, so
    // they report a missing value.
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
        {{"--approach", "--timeline", STANDIN_TIMELINE_EXAMPLE},
         "--approach and --timeline exclude each other"},
        {{"--loc", "128"}, "--loc needs a whole number from -128 to 127, not '128'"},
        {{"--loc", "--seconds", "1"}, "--loc needs a value: --loc N"},
        {{"--gs-flag"}, "--gs-flag needs a value: --gs-flag N"},
        {{"--connected", "1"}, "--connected is the gauge's own"},
        {{"--bogus"}, "unknown option '--bogus' (try --help)"},
        {{"1"}, "unknown option '1'"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        std::string message;
        parse(c.args, StandinParse::Error, &message);
        // rfind with start 0 can only match at position 0, so this checks the message begins with
        // the expected text.
        EXPECT_EQ(message.rfind(std::string("vor-link: ") + c.message, 0), 0u) << message;
        // The first newline must be the last character: the error is exactly one line.
        EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line";
    }
}

TEST(StandinOptions, ValuesTakeTheSameNamesAndRangesAsTheSnapshotTool) {
    parse({"--help"}, StandinParse::Help);
    // Every --set, --obs and --tofrom appends to fixed in command-line order, repeats included,
    // and both hyphenated and plain names are accepted.
    StandinConfig c =
        parse({"--fs98",    "--sim-type", "8",     "--reject-version", "--set", "loc=-128",
               "--set",     "to-from=-1", "--set", "gsflag=2",         "--set", "gs-flag=1",
               "--seconds", "2",          "--set", "0x100:1=-1",       "--obs", "0x10E",
               "--tofrom",  "2"});
    EXPECT_STREQ(c.className, "FS98MAIN");
    EXPECT_EQ(c.simulatorWord, 0xFADE0008u);
    EXPECT_EQ(c.serverVersion, 0x19980004u);
    EXPECT_EQ(c.seconds, 2.0);
    ASSERT_EQ(c.fixed.size(), 7u);
    // 0x0C4C appears twice from gsflag and gs-flag, 0x0C4B twice from to-from and --tofrom, and
    // --obs 0x10E is stored as 270 with size 2.
    const StandinValue expected[] = {{0x0C48, 1, -128}, {0x0C4B, 1, -1}, {0x0C4C, 1, 2},
                                     {0x0C4C, 1, 1},    {0x100, 1, -1},  {0x0C4E, 2, 270},
                                     {0x0C4B, 1, 2}};
    for (size_t i = 0; i < c.fixed.size(); ++i) {
        EXPECT_EQ(c.fixed[i].offset, expected[i].offset) << i;
        EXPECT_EQ(c.fixed[i].size, expected[i].size) << i;
        EXPECT_EQ(c.fixed[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(parse({"--wrong-type"}).simulatorWord, 0xFADF0001u);
}

std::string writeFile(const char* text) {
    // Names are made in the working directory from rand(), and the callers remove the file once it
    // has been read.
    char name[L_tmpnam + 32];
    std::snprintf(name, sizeof name, "standin-timeline-%d.txt", std::rand());
    FILE* f = std::fopen(name, "w");
    std::fputs(text, f);
    std::fclose(f);
    return name;
}

TEST(StandinTimeline, ChangesApplyFromTheirTimeAndRepeat) {
    std::string path = writeFile("# approach in three steps\n"
                                 "0   loc=-100 obs=90\n"
                                 "1.5 loc=0 lights=0x20   # on course\n"
                                 "\n"
                                 "3   0x0C4B:1=2\n"
                                 "repeat 4\n");
    static Served s;
    s.config = parse({"--timeline", path, "--set", "tofrom=1"});
    std::remove(path.c_str());
    ASSERT_EQ(s.config.mode, StandinMode::Timeline);
    initStandinState(&s.state, s.config);
    struct Expect {
        double t;
        int8_t loc;
        uint16_t lights;
        uint8_t toFrom;
    };
    // With repeat 4, t = 4.2 behaves as 0.2 and 7.5 as 3.5; at 4.2 the lights return to 0 and
    // to-from to the --set value of 1, so timeline changes last only until the loop restarts.
    for (const Expect& e :
         {Expect{0.1, -100, 0, 1}, Expect{1.6, 0, 0x20, 1}, Expect{3.2, 0, 0x20, 2},
          Expect{4.2, -100, 0, 1}, Expect{7.5, 0, 0x20, 2}}) {
        SCOPED_TRACE(e.t);
        updateStandinValues(&s.state, s.config, e.t);
        EXPECT_EQ(static_cast<int8_t>(s.state.values[0x0C48]), e.loc);
        // The lights value is two bytes at 0x0D0C, low byte first.
        EXPECT_EQ(s.state.values[0x0D0C] | s.state.values[0x0D0D] << 8, e.lights);
        EXPECT_EQ(s.state.values[0x0C4B], e.toFrom);
        EXPECT_EQ(s.state.values[0x0C4E], 90);
    }
}

TEST(StandinTimeline, TheShippedExampleLoads) {
    StandinConfig config;
    EXPECT_TRUE(loadStandinTimeline(STANDIN_TIMELINE_EXAMPLE, &config, stderr));
    EXPECT_EQ(config.repeatPeriod, 26.0);
    EXPECT_GT(config.timeline.size(), 10u);
}

TEST(StandinTimeline, AFaultyFileNamesItsLine) {
    // In order: a value out of range, times going backwards, a time that is no number, a time with
    // no change, a repeat shorter than the last time, a repeat without a period, an empty file and
    // a file of only a comment.
    const char* bad[] = {
        "0 loc=1\n1 loc=300\n", "2 loc=1\n1 loc=2\n", "x loc=1\n", "0\n",
        "5 loc=1\nrepeat 2\n",  "0 loc=1\nrepeat\n",  "",          "# nothing but a comment\n"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::string path = writeFile(text);
        StandinConfig config;
        FILE* err = std::tmpfile();
        EXPECT_FALSE(loadStandinTimeline(path.c_str(), &config, err));
        std::rewind(err);
        char message[300] = {};
        EXPECT_NE(std::fgets(message, sizeof message, err), nullptr);
        // Only the path is checked in the first error line the loader wrote.
        EXPECT_NE(std::string(message).find(path), std::string::npos) << message;
        std::fclose(err);
        std::remove(path.c_str());
    }
}

TEST(StandinApproach, MovesSmoothlyThroughEveryIndicationAndLoops) {
    InstrumentValues v{};
    approachValues(0, &v);
    InstrumentValues last = v;
    bool seenToFrom[3] = {}, seenGsFlag[2] = {}, seenPanel[2] = {};
    int obsChanges = 0, gsFlagChanges = 0;
    // Stepping every 5 ms over 60 seconds visits every to-from state, both glide-slope flag states
    // and the lights bit 0x20 both on and off.
    for (double t = 0.005; t <= 60.0; t += 0.005) {
        approachValues(t, &v);
        ASSERT_GE(v.toFrom, 0);
        ASSERT_LE(v.toFrom, 2);
        ASSERT_LE(v.gsFlag, 1);
        seenToFrom[v.toFrom] = true;
        seenGsFlag[v.gsFlag] = true;
        seenPanel[(v.lights & 0x20) ? 1 : 0] = true;
        // A step of 5 ms never jumps a needle by more than a few units.
        EXPECT_LE(std::abs(v.locNeedle - last.locNeedle), 4) << "t=" << t;
        EXPECT_LE(std::abs(v.gsNeedle - last.gsNeedle), 4) << "t=" << t;
        int turn = std::abs(v.obsDegrees - last.obsDegrees);
        // The turn is measured the short way round the dial, so going from 359 to 1 counts as
        // min(358, 2) = 2 degrees.
        EXPECT_LE(std::min(turn, 360 - turn), 2) << "t=" << t;
        EXPECT_LT(v.obsDegrees, 360);
        obsChanges += v.obsDegrees != last.obsDegrees;
        gsFlagChanges += v.gsFlag != last.gsFlag;
        last = v;
    }
    EXPECT_TRUE(seenToFrom[0] && seenToFrom[1] && seenToFrom[2]);
    EXPECT_TRUE(seenGsFlag[0] && seenGsFlag[1]);
    EXPECT_TRUE(seenPanel[0] && seenPanel[1]);
    EXPECT_GT(obsChanges, 50);
    EXPECT_GE(gsFlagChanges, 4) << "valid, lost, regained, gone, and back for the next loop";
    InstrumentValues first{}, later{};
    // Times 60 seconds apart must give identical values, so the scripted approach loops instead of
    // running off its end.
    approachValues(12.345, &first);
    approachValues(72.345, &later);
    EXPECT_EQ(first.locNeedle, later.locNeedle);
    EXPECT_EQ(first.gsNeedle, later.gsNeedle);
    EXPECT_EQ(first.obsDegrees, later.obsDegrees);
    EXPECT_EQ(first.toFrom, later.toFrom);
    EXPECT_EQ(first.gsFlag, later.gsFlag);
    EXPECT_EQ(first.lights, later.lights);
}

} // namespace
