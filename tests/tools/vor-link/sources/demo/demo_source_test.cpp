// demo_source_test.cpp - the demo source through its row: fixed values over
// the defaults, timeline files (their changes from their time on, their
// repetition, and a faulty file named by its line), and the scripted
// approach.
#include "app/instrument_fields.h"
#include "tools/vor-link/link_options.h"
#include "tools/vor-link/sources/demo/demo_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Errors go to stderr; the result is true only when the parse ends in Run.
bool parse(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("vor-link")};
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    return parseLinkArgs(static_cast<int>(argv.size()), argv.data(), stderr) == LinkParse::Run;
}

// The name uses rand to keep the files of different cases apart; the file is created in the
// working directory and removed by the caller.
std::string writeFile(const char* text) {
    char name[64];
    std::snprintf(name, sizeof name, "demo-timeline-%d.txt", std::rand());
    FILE* f = std::fopen(name, "w");
    std::fputs(text, f);
    std::fclose(f);
    return name;
}

uint32_t at(const LinkTable& table, uint32_t offset, uint32_t size) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < size; ++i) {
        // Bytes are joined low byte first, so a two-byte value reads as the table stores it.
        v |= uint32_t{table.bytes[offset + i]} << (8 * i);
    }
    return v;
}

TEST(DemoSource, FixedValuesStandOverTheDefaultsAndAlwaysLive) {
    ASSERT_TRUE(parse({"--loc", "-40", "--set", "0x0100:2=0x1234"}));
    auto table = std::make_unique<LinkTable>();
    // One tick at time 0 writes the defaults and then the fixed values over them.
    demoSource.tick(0, table.get());
    EXPECT_EQ(static_cast<int8_t>(at(*table, 0x0C48, 1)), -40);
    EXPECT_EQ(at(*table, 0x0100, 2), 0x1234u);
    EXPECT_EQ(at(*table, 0x0C4B, 1), 1u) << "TO by default";
    EXPECT_EQ(at(*table, 0x0C4E, 2), 84u) << "course 084 by default";
    EXPECT_EQ(at(*table, 0x0C4C, 1), 1u) << "on the glide slope by default";
    const char* why = nullptr;
    EXPECT_TRUE(demoSource.live(&why));
}

TEST(DemoSource, TimelineChangesApplyFromTheirTimeAndRepeat) {
    // Times are in seconds; comment lines, blank lines and trailing comments are skipped, and
    // repeat 4 restarts the timeline every 4 s.
    std::string path = writeFile("# approach in three steps\n"
                                 "0   loc=-100 obs=90\n"
                                 "1.5 loc=0 lights=0x20   # on course\n"
                                 "\n"
                                 "3   0x0C4B:1=2\n"
                                 "repeat 4\n");
    // tofrom=1 is a fixed value; the timeline's own 0x0C4B change overrides it from time 3 on.
    ASSERT_TRUE(parse({"--timeline", path, "--set", "tofrom=1"}));
    // The file is removed at once, since the parse has already loaded the timeline.
    std::remove(path.c_str());
    ASSERT_EQ(demo.mode, DemoMode::Timeline);
    auto table = std::make_unique<LinkTable>();
    struct Expect {
        double t;
        int8_t loc;
        uint16_t lights;
        uint8_t toFrom;
    };
    // 4.2 falls at 0.2 of the second pass, where loc, lights and to-from are back as at the start;
    // 7.5 falls at 3.5, after the to-from change.
    for (const Expect& e :
         {Expect{0.1, -100, 0, 1}, Expect{1.6, 0, 0x20, 1}, Expect{3.2, 0, 0x20, 2},
          Expect{4.2, -100, 0, 1}, Expect{7.5, 0, 0x20, 2}}) {
        SCOPED_TRACE(e.t);
        demoSource.tick(e.t, table.get());
        EXPECT_EQ(static_cast<int8_t>(at(*table, 0x0C48, 1)), e.loc);
        EXPECT_EQ(at(*table, 0x0D0C, 2), e.lights);
        EXPECT_EQ(at(*table, 0x0C4B, 1), e.toFrom);
        // obs is set only at time 0 and stays 90 through the repeat.
        EXPECT_EQ(at(*table, 0x0C4E, 2), 90u);
    }
}

TEST(DemoSource, TheShippedExampleLoads) {
    EXPECT_TRUE(loadDemoTimeline(TIMELINE_EXAMPLE, stderr));
    EXPECT_EQ(demo.repeatPeriod, 26.0);
    EXPECT_GT(demo.timeline.size(), 10u);
}

TEST(DemoSource, AFaultyTimelineNamesItsLine) {
    // Each text breaks a different rule: a value out of range, times going back, a time that is
    // not a number, a time with no change, a repeat before the last change, a repeat with no
    // period, an empty file, and a file with only a comment.
    const char* bad[] = {
        "0 loc=1\n1 loc=300\n", "2 loc=1\n1 loc=2\n", "x loc=1\n", "0\n",
        "5 loc=1\nrepeat 2\n",  "0 loc=1\nrepeat\n",  "",          "# nothing but a comment\n"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::string path = writeFile(text);
        FILE* err = std::tmpfile();
        EXPECT_FALSE(loadDemoTimeline(path.c_str(), err));
        std::rewind(err);
        char message[300] = {};
        // Only the first line of the error is read, and it must name the file.
        EXPECT_NE(std::fgets(message, sizeof message, err), nullptr);
        EXPECT_NE(std::string(message).find(path), std::string::npos) << message;
        std::fclose(err);
        std::remove(path.c_str());
    }
}

TEST(DemoSource, TheApproachMovesSmoothlyThroughEveryIndicationAndLoops) {
    InstrumentValues v{};
    approachValues(0, &v);
    InstrumentValues last = v;
    bool seenToFrom[3] = {}, seenGsFlag[2] = {}, seenPanel[2] = {};
    int obsChanges = 0, gsFlagChanges = 0;
    // Steps of 5 ms run through one whole loop of 60 s.
    for (double t = 0.005; t <= 60.0; t += 0.005) {
        approachValues(t, &v);
        ASSERT_GE(v.toFrom, 0);
        ASSERT_LE(v.toFrom, 2);
        ASSERT_LE(v.gsFlag, 1);
        // The range asserts above keep these indexes inside the arrays.
        seenToFrom[v.toFrom] = true;
        seenGsFlag[v.gsFlag] = true;
        seenPanel[(v.lights & 0x20) ? 1 : 0] = true;
        // A step of 5 ms never jumps a needle by more than a few units.
        EXPECT_LE(std::abs(v.locNeedle - last.locNeedle), 4) << "t=" << t;
        EXPECT_LE(std::abs(v.gsNeedle - last.gsNeedle), 4) << "t=" << t;
        int turn = std::abs(v.obsDegrees - last.obsDegrees);
        // The shorter way round counts, so a turn from 359 to 0 is a turn of 1.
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
    approachValues(12.345, &first);
    approachValues(72.345, &later);
    // Times 60 s apart must give equal values.
    EXPECT_TRUE(instrumentValuesEqual(first, later)) << "a loop of 60 s";
}

} // namespace
