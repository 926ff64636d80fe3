// fg_values_test.cpp - the FlightGear source's line reader and value table:
// line ends, lines cut across reads and over 4 KiB, each value's rule with
// its signs, rounding and clamping, answers matched by their path, what is
// ignored and counted, and the sessions recorded from FlightGear itself
// (recorded/*.txt, in its prompt mode) at points left and right of the KSFO
// 28R localizer course and above and below its glide path.
#include "tools/vor-link/sources/flightgear/fg_driver.h"
#include "tools/vor-link/sources/flightgear/fg_line_reader.h"
#include "tools/vor-link/sources/flightgear/fg_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Line sink that appends each finished line, as a string of exactly the given length, to the
// std::vector<std::string> passed as context, so the reader tests can compare the lines
// themselves.
void collect(void* context, const char* text, size_t length) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(text, length);
}

// One reader case: the reads are fed in order to a single fresh reader, and the expected lines and
// over-long count are what it must give after the last read.
struct LineCase {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
    uint64_t overLong;
};

// A line of exactly FgLineMax bytes: the cases expect it kept, while one byte more makes the line
// over long.
const std::string full(FgLineMax, 'x');

// The rules these cases pin: only the one CR right before LF is taken off, and a bare CR stays in
// the line; an unfinished line is held, not emitted; a CR that stays counts toward the limit, so
// full plus two CRs is over long; an over-long line is dropped through its newline and counted
// once, however many reads it spans.
const LineCase lineCases[] = {
    {"CR LF and LF", {"a=1\r\nb=2\n"}, {"a=1", "b=2"}, 0},
    {"empty lines are lines", {"\r\n\n"}, {"", ""}, 0},
    {"a CR inside a line stays", {"a\rb\r\n"}, {"a\rb"}, 0},
    {"only one CR is taken off", {"a\r\r\n"}, {"a\r"}, 0},
    {"cut across reads",
     {"/instr", "umentation/nav/to-flag=tr", "ue\r", "\n/x=1", "\n"},
     {"/instrumentation/nav/to-flag=true", "/x=1"},
     0},
    {"CR and LF in separate reads", {"a=1\r", "\n"}, {"a=1"}, 0},
    {"open line at the end is held", {"a=1\nb=2"}, {"a=1"}, 0},
    {"4096 bytes and CR LF: kept", {full + "\r\n"}, {full}, 0},
    {"4096 bytes and LF: kept", {full + "\n"}, {full}, 0},
    {"4096 bytes, CR LF in a later read", {full, "\r", "\n"}, {full}, 0},
    {"4097 bytes: dropped and counted", {full + "y\nok\n"}, {"ok"}, 1},
    {"4096 bytes and two CRs: dropped", {full + "\r\r\n"}, {}, 1},
    {"100 KiB over many reads: dropped up to its newline",
     {std::string(40000, 'z'), std::string(40000, 'z'), std::string(22400, 'z') + "\r\nb=1\n"},
     {"b=1"},
     1},
    {"two over-long lines in one read",
     {std::string(5000, 'a') + "\n" + std::string(9000, 'b') + "\nc=3\n"},
     {"c=3"},
     2},
};

// Each case also checks the reader's held length never exceeds its buffer, which is what keeps an
// over-long line from overrunning it.
TEST(FgLineReader, SplitsLinesWithinBounds) {
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.what);
        FgLineReader reader{};
        std::vector<std::string> lines;
        for (const std::string& read : c.reads) {
            feedFgLines(&reader, read.data(), read.size(), collect, &lines);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.overLong, c.overLong);
        EXPECT_LE(reader.length, sizeof reader.line);
    }
}

TEST(FgLineReader, SameLinesWhateverTheCuts) {
    std::string stream;
    for (int i = 0; i < 50; ++i) {
        stream += "/instrumentation/nav/heading-needle-deflection-norm=0." + std::to_string(i) +
                  (i % 3 ? "\r\n" : "\n");
        if (i == 20) {
            stream += std::string(6000, 'q') + "\r\n";
        }
    }
    std::vector<std::string> whole;
    FgLineReader once{};
    feedFgLines(&once, stream.data(), stream.size(), collect, &whole);
    // The 6000-byte line is dropped, so only the 50 numbered lines come out.
    ASSERT_EQ(whole.size(), 50u);
    // Steps 4095, 4096 and 4097 put cuts just either side of the line limit, and step 1 makes
    // every CR and LF arrive in its own read.
    for (size_t step : {1u, 2u, 3u, 7u, 512u, 4095u, 4096u, 4097u}) {
        SCOPED_TRACE(step);
        FgLineReader reader{};
        std::vector<std::string> lines;
        for (size_t at = 0; at < stream.size(); at += step) {
            size_t n = std::min(step, stream.size() - at);
            feedFgLines(&reader, stream.data() + at, n, collect, &lines);
        }
        EXPECT_EQ(lines, whole);
        EXPECT_EQ(reader.overLong, 1u);
    }
}

// A receiver in range, serviceable and operable, on an ILS, lights on.
const char* usable[] = {
    "in-range=true",
    "serviceable=true",
    "operable=true",
    "to-flag=true",
    "from-flag=false",
    "heading-needle-deflection-norm=0",
    "gs-needle-deflection-norm=0",
    "has-gs=true",
    "gs-in-range=true",
    "radials/selected-deg=298",
};

// Feeds one "leaf=value" as FlightGear pushes it for the receiver, or as the
// answer to a get for the polled properties it does not push.
void feed(FgNav* nav, const std::string& leafAndValue) {
    // Values are split at the first '=', so a value may itself hold '='.
    size_t eq = leafAndValue.find('=');
    std::string leaf = leafAndValue.substr(0, eq);
    std::string value = leafAndValue.substr(eq + 1);
    // Lights and operable are fed by input index through acceptFgValue rather than as pushed
    // lines, since they are polled; every other leaf goes through the path matching of
    // acceptFgLine.
    if (leaf == "lights") {
        acceptFgValue(nav, FgPanelLights, value.data(), value.size());
        return;
    }
    if (leaf == "operable") {
        acceptFgValue(nav, FgOperable, value.data(), value.size());
        return;
    }
    // Receiver 0 is addressed without an index and others as nav[N], the only forms
    // ReceiversKeepApart shows acceptFgLine taking.
    std::string base = nav->receiver == 0
                           ? "/instrumentation/nav/"
                           : "/instrumentation/nav[" + std::to_string(nav->receiver) + "]/";
    std::string line = base + leafAndValue;
    acceptFgLine(nav, line.data(), line.size());
}

// Every input is given a value, so a ValueCase only has to override the one or two inputs its rule
// depends on.
FgNav usableNav(int receiver) {
    FgNav nav;
    setUpFgNav(&nav, receiver);
    for (const char* line : usable) {
        feed(&nav, line);
    }
    feed(&nav, "lights=0.6");
    return nav;
}

// One value rule: lines fed after the usable receiver's, and the expected value of one output
// field.
struct ValueCase {
    const char* what;
    std::vector<std::string> lines; // after the usable receiver's lines
    InstrumentField value;
    int expected;
};

constexpr InstrumentField FgToFrom = InstrumentField::ToFrom;
constexpr InstrumentField FgLocNeedle = InstrumentField::LocNeedle;
constexpr InstrumentField FgObsDegrees = InstrumentField::ObsDegrees;
constexpr InstrumentField FgGsFlag = InstrumentField::GsFlag;
constexpr InstrumentField FgGsNeedle = InstrumentField::GsNeedle;
constexpr InstrumentField FgLights = InstrumentField::Lights;

// Worked numbers: the localizer needle is norm*127 rounded away from zero and clamped to ±127, so
// 0.9713018411 gives 123.36 to 123, 0.5 gives 63.5 to 64, and -0.004 gives -0.508 to -1. The glide
// slope takes the opposite sign, so -0.1457629076 gives +19. OBS rounds then wraps into 0 to 359,
// so 359.6 becomes 0 and 1082 becomes 2. ToFrom is 0 unless in range, serviceable and operable,
// and to wins when both flags are set.
const ValueCase valueCases[] = {
    {"to", {}, FgToFrom, 1},
    {"from", {"to-flag=false", "from-flag=true"}, FgToFrom, 2},
    {"neither", {"to-flag=false"}, FgToFrom, 0},
    {"to but not in range", {"in-range=false"}, FgToFrom, 0},
    {"from but not serviceable",
     {"to-flag=false", "from-flag=true", "serviceable=false"},
     FgToFrom,
     0},
    {"to but not operable", {"operable=false"}, FgToFrom, 0},
    {"both flags: to", {"from-flag=true"}, FgToFrom, 1},
    {"needle centred", {}, FgLocNeedle, 0},
    {"needle right of centre is positive",
     {"heading-needle-deflection-norm=0.9713018411"},
     FgLocNeedle,
     123},
    {"needle left of centre is negative",
     {"heading-needle-deflection-norm=-0.5168459469"},
     FgLocNeedle,
     -66},
    {"half scale rounds away from zero", {"heading-needle-deflection-norm=0.5"}, FgLocNeedle, 64},
    {"just under half a step", {"heading-needle-deflection-norm=0.0039"}, FgLocNeedle, 0},
    {"just over half a step", {"heading-needle-deflection-norm=-0.004"}, FgLocNeedle, -1},
    {"full scale right", {"heading-needle-deflection-norm=1"}, FgLocNeedle, 127},
    {"full scale left", {"heading-needle-deflection-norm=-1"}, FgLocNeedle, -127},
    {"beyond full scale clamps", {"heading-needle-deflection-norm=1.7"}, FgLocNeedle, 127},
    {"far beyond clamps", {"heading-needle-deflection-norm=-1e300"}, FgLocNeedle, -127},
    {"exponent form", {"heading-needle-deflection-norm=2.5e-1"}, FgLocNeedle, 32},
    {"aircraft above the path: needle down, positive",
     {"gs-needle-deflection-norm=-0.1457629076"},
     FgGsNeedle,
     19},
    {"aircraft below the path: needle up, negative",
     {"gs-needle-deflection-norm=0.3013564241"},
     FgGsNeedle,
     -38},
    {"glide slope full scale", {"gs-needle-deflection-norm=-1"}, FgGsNeedle, 127},
    {"glide slope beyond full scale", {"gs-needle-deflection-norm=3"}, FgGsNeedle, -127},
    {"radial", {}, FgObsDegrees, 298},
    {"radial rounds to whole degrees", {"radials/selected-deg=297.5"}, FgObsDegrees, 298},
    {"359.6 is 0", {"radials/selected-deg=359.6"}, FgObsDegrees, 0},
    {"359.4 is 359", {"radials/selected-deg=359.4"}, FgObsDegrees, 359},
    {"360 is 0", {"radials/selected-deg=360"}, FgObsDegrees, 0},
    {"negative wraps", {"radials/selected-deg=-1"}, FgObsDegrees, 359},
    {"beyond a turn wraps", {"radials/selected-deg=1082"}, FgObsDegrees, 2},
    {"glide slope valid", {}, FgGsFlag, 1},
    {"no glide slope", {"has-gs=false"}, FgGsFlag, 0},
    {"glide slope out of range", {"gs-in-range=false"}, FgGsFlag, 0},
    {"panel lights on", {}, FgLights, 0x20},
    {"panel lights dimmed low: still on", {"lights=0.05"}, FgLights, 0x20},
    {"panel lights off", {"lights=0"}, FgLights, 0},
};

// Reads the chosen field through the InstrumentField accessor table, so one case table can cover
// all six fields.
int valueOf(const InstrumentValues& v, InstrumentField which) {
    return instrumentField(which).access.get(v);
}

// Each rule is run for both receivers, and must leave every input known and nothing counted as
// ignored.
TEST(FgValues, EachRuleForBothReceivers) {
    for (int receiver : {0, 1}) {
        for (const ValueCase& c : valueCases) {
            SCOPED_TRACE(std::string(c.what) + ", receiver " + std::to_string(receiver));
            FgNav nav = usableNav(receiver);
            for (const std::string& line : c.lines) {
                feed(&nav, line);
            }
            EXPECT_TRUE(allFgValuesKnown(nav));
            EXPECT_EQ(valueOf(computeFgValues(nav), c.value), c.expected);
            EXPECT_EQ(nav.ignored.malformed + nav.ignored.notNumber + nav.ignored.unknownPath, 0u);
        }
    }
}

// counter is a pointer to the FgIgnored member that must reach exactly one for this line.
struct IgnoredCase {
    const char* what;
    std::string line;
    uint64_t FgIgnored::*counter;
};

// Malformed cases are whole lines; the rest are only the value, appended to the localizer path.
// Values must parse as a whole finite number: no blanks, NaN, infinity, overflow, hex, capitalised
// True or embedded NUL, which is caught because the length is passed rather than relying on a
// terminator.
const IgnoredCase ignoredCases[] = {
    {"no equals sign", "/instrumentation/nav/to-flag", &FgIgnored::malformed},
    {"empty line", "", &FgIgnored::malformed},
    {"word", "maybe", &FgIgnored::notNumber},
    {"empty value", "", &FgIgnored::notNumber},
    {"nan", "nan", &FgIgnored::notNumber},
    {"NaN", "NaN", &FgIgnored::notNumber},
    {"inf", "inf", &FgIgnored::notNumber},
    {"-inf", "-inf", &FgIgnored::notNumber},
    {"out of double's range", "1e999", &FgIgnored::notNumber},
    {"leading blank", " 0.5", &FgIgnored::notNumber},
    {"trailing blank", "0.5 ", &FgIgnored::notNumber},
    {"trailing CR kept by a bare CR line end", "0.5\r", &FgIgnored::notNumber},
    {"two numbers", "0.5 0.6", &FgIgnored::notNumber},
    {"True in capitals", "True", &FgIgnored::notNumber},
    {"hex", "0x10", &FgIgnored::notNumber},
    {"NUL inside",
     "0.5\0"s
     "1",
     &FgIgnored::notNumber},
};

// The needle is first set to 0.5, which gives 64, so a bad line that altered the stored value
// would show as a change from that.
TEST(FgValues, BadInputIsCountedAndChangesNothing) {
    for (const IgnoredCase& c : ignoredCases) {
        SCOPED_TRACE(c.what);
        FgNav nav = usableNav(0);
        feed(&nav, "heading-needle-deflection-norm=0.5");
        InstrumentValues before = computeFgValues(nav);
        std::string line = c.counter == &FgIgnored::malformed
                               ? c.line
                               : "/instrumentation/nav/heading-needle-deflection-norm=" + c.line;
        acceptFgLine(&nav, line.data(), line.size());
        EXPECT_EQ(nav.ignored.*(c.counter), 1u);
        // Exactly one counter moves, so no line is counted under two reasons.
        EXPECT_EQ(nav.ignored.malformed + nav.ignored.notNumber + nav.ignored.unknownPath, 1u);
        InstrumentValues after = computeFgValues(nav);
        EXPECT_EQ(after.locNeedle, before.locNeedle);
    }
}

// Pushed paths must match exactly: receiver 0 only without an index, receiver N only as nav[N], no
// longer or shorter leaf, and the lights path for any receiver.
TEST(FgValues, ReceiversKeepApart) {
    struct PathCase {
        int receiver;
        std::string line;
        bool accepted;
    } cases[] = {
        {0, "/instrumentation/nav/to-flag=true", true},
        {0, "/instrumentation/nav[0]/to-flag=true", false}, // FlightGear never pushes "[0]"
        {0, "/instrumentation/nav[1]/to-flag=true", false},
        {1, "/instrumentation/nav[1]/to-flag=true", true},
        {1, "/instrumentation/nav/to-flag=true", false},
        {0, "/controls/lighting/instruments-norm=1", true}, // pushed, were it ever
        {0, "/instrumentation/nav/to-flag-extra=true", false},
        {0, "/instrumentation/nav/to-fla=true", false},
        {0, "/no/such/property=", false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.line);
        FgNav nav;
        setUpFgNav(&nav, c.receiver);
        acceptFgLine(&nav, c.line.data(), c.line.size());
        EXPECT_EQ(nav.ignored.unknownPath, c.accepted ? 0u : 1u);
    }
}

// Answers to "get" as FlightGear's prompt mode words them: matched to their
// property by the path, whatever their order; anything else counted.
TEST(FgValues, AnswersAreMatchedByTheirPath) {
    // input is what acceptFgAnswer returns: the input whose path matched, or FgInputCount when
    // none did. A matched path with an empty or quoted value returns its input but is still
    // counted as not a number.
    struct AnswerCase {
        const char* what;
        int receiver;
        std::string line;
        FgInput input; // FgInputCount: none
        uint64_t FgIgnored::*counter;
    } cases[] = {
        {"a number", 0, "/instrumentation/nav[0]/radials/selected-deg = '297.6' (double)",
         FgSelectedRadial, nullptr},
        {"a flag", 0, "/instrumentation/nav[0]/operable = 'true' (bool)", FgOperable, nullptr},
        {"the lights", 1, "/controls/lighting/instruments-norm = '0.6' (double)", FgPanelLights,
         nullptr},
        {"the second receiver", 1, "/instrumentation/nav[1]/to-flag = 'false' (bool)", FgToFlag,
         nullptr},
        {"the path as pushed", 0, "/instrumentation/nav/has-gs = 'true' (bool)", FgHasGs, nullptr},
        {"the other receiver's", 0, "/instrumentation/nav[1]/to-flag = 'true' (bool)", FgInputCount,
         &FgIgnored::unknownPath},
        {"no such property", 0, "/no/such/property = '' (unknown)", FgInputCount,
         &FgIgnored::unknownPath},
        {"not yet there", 0, "/instrumentation/nav[0]/in-range = '' (none)", FgInRange,
         &FgIgnored::notNumber},
        {"a quote in the value", 0, "/instrumentation/nav[0]/in-range = 'tr'ue' (bool)", FgInRange,
         &FgIgnored::notNumber},
        {"no type", 0, "/instrumentation/nav[0]/in-range = 'true'", FgInputCount,
         &FgIgnored::malformed},
        {"cut short", 0, "/instrumentation/nav[0]/in-range = '", FgInputCount,
         &FgIgnored::malformed},
        {"no path", 0, " = 'true' (bool)", FgInputCount, &FgIgnored::unknownPath},
    };
    // A counted answer must move exactly one counter; an uncounted one must mark its input known.
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        FgNav nav;
        setUpFgNav(&nav, c.receiver);
        EXPECT_EQ(acceptFgAnswer(&nav, c.line.data(), c.line.size()), c.input);
        uint64_t ignored = nav.ignored.malformed + nav.ignored.notNumber + nav.ignored.unknownPath;
        EXPECT_EQ(ignored, c.counter ? 1u : 0u);
        if (c.counter) {
            EXPECT_EQ(nav.ignored.*(c.counter), 1u);
        } else {
            EXPECT_TRUE(nav.known[c.input]);
        }
    }
    // The answer's value is stored as parsed, 297.6 and not rounded; rounding happens only in
    // computeFgValues.
    FgNav nav;
    setUpFgNav(&nav, 0);
    const std::string radial = "/instrumentation/nav[0]/radials/selected-deg = '297.6' (double)";
    acceptFgAnswer(&nav, radial.data(), radial.size());
    EXPECT_EQ(nav.value[FgSelectedRadial], 297.6);
}

// Reads in binary mode and appends the whole file, so CR bytes in recordings reach the reader
// unchanged; it returns false only when the file cannot be opened.
bool readFile(const char* path, std::string* text) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        return false;
    }
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text->append(buffer, got);
    }
    std::fclose(f);
    return true;
}

// A buffer exactly as long as the table's text must give 0, so the formatter reports too small a
// buffer instead of cutting the table short; both documents must then hold the full text verbatim.
TEST(FgValues, DocumentsShowTheTable) {
    char table[4096];
    size_t n = formatFgValueTable(table, sizeof table);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(formatFgValueTable(table, n), 0u); // too small: says so
    n = formatFgValueTable(table, sizeof table);
    for (const char* file : {FG_DOC, FG_README}) {
        std::string doc;
        ASSERT_TRUE(readFile(file, &doc)) << file;
        EXPECT_NE(doc.find(std::string(table, n)), std::string::npos)
            << file << " should hold this table:\n"
            << table;
    }
}

// A recorded session: sections start at "# opening", "# point NAME:" or
// "# closing" comment lines (LF only); the other lines are FlightGear's bytes.
struct Section {
    std::string name;
    std::string note; // the comment line that starts it
    std::string bytes;
};

// Each line keeps its own line end, so a section's bytes are FlightGear's bytes as recorded. Other
// "# " lines are notes and are skipped, and bytes before the first section belong to none. A
// missing file adds a failure and returns no sections.
std::vector<Section> loadRecording(const char* file) {
    std::vector<Section> sections;
    std::string path = std::string(FG_RECORDED_DIR) + "/" + file;
    std::string all;
    if (!readFile(path.c_str(), &all)) {
        ADD_FAILURE() << path;
        return sections;
    }
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        end = end == std::string::npos ? all.size() : end + 1;
        std::string line = all.substr(at, end - at);
        at = end;
        if (line.rfind("# ", 0) == 0) {
            std::string name;
            if (line.rfind("# opening", 0) == 0) {
                name = "opening";
            } else if (line.rfind("# closing", 0) == 0) {
                name = "closing";
            } else if (line.rfind("# point ", 0) == 0) {
                // The point's name is what lies between "# point " and the first ':'.
                name = line.substr(8, line.find(':') - 8);
            } else {
                continue; // a note
            }
            sections.push_back({name, line, ""});
        } else if (!sections.empty()) {
            sections.back().bytes += line;
        }
    }
    return sections;
}

// Routes each finished line to the driver's own line handling, so answers, echoes and pushes are
// counted as in a live session.
void sinkLine(void* context, const char* text, size_t length) {
    handleFgLine(static_cast<FgDriver*>(context), text, length);
}

// "a\r\nb\r\n" as the recordings' notes write what was sent: "a | b | ".
std::string inOneLine(const std::string& sent) {
    // CRs are dropped and each LF becomes " | ", so "get a\r\nget b\r\n" becomes "get a | get b |
    // ".
    std::string line;
    for (char ch : sent) {
        line += ch == '\r' ? "" : ch == '\n' ? " | " : std::string(1, ch);
    }
    return line;
}

struct PointCase {
    const char* point;
    int toFrom, locNeedle, obsDegrees, gsFlag, gsNeedle, lights;
};

struct RecordingCase {
    const char* file;
    int receiver;
    std::vector<PointCase> points;
};

// Both recordings expect the same needles and flags at each point and differ only in the selected
// radial, 298 against 290; at the dark point everything reads zero except the radial.
const RecordingCase recordings[] = {
    {"nav1-ksfo-28r.txt",
     0,
     {{"left", 1, 123, 298, 1, -10, 0x20},
      {"right", 1, -66, 298, 1, -10, 0x20},
      {"above", 1, 29, 298, 1, 19, 0x20},
      {"below", 1, 29, 298, 1, -38, 0x20},
      {"dark", 0, 0, 298, 0, 0, 0}}},
    {"nav2-ksfo-28r.txt",
     1,
     {{"left", 1, 123, 290, 1, -10, 0x20},
      {"right", 1, -66, 290, 1, -10, 0x20},
      {"above", 1, 29, 290, 1, 19, 0x20},
      {"below", 1, 29, 290, 1, -38, 0x20},
      {"dark", 0, 0, 290, 0, 0, 0}}},
};

// Each recording is replayed at several cut sizes; 1 << 20 is larger than any section, so each
// section arrives as a single read.
TEST(FgValues, RecordedSessionsGiveFlightGearsSigns) {
    for (const RecordingCase& r : recordings) {
        SCOPED_TRACE(r.file);
        std::vector<Section> sections = loadRecording(r.file);
        ASSERT_GE(sections.size(), 2u);
        for (size_t step : {1u, 13u, 512u, 1u << 20}) {
            SCOPED_TRACE(step);
            // The driver is static and set up again for each cut size, so the counts start afresh
            // every run.
            static FgDriver driver;
            ASSERT_TRUE(setUpFgDriver(&driver, "127.0.0.1", 5401, r.receiver));
            char sent[FgAskMax];
            size_t sentLength = queueFgOpening(&driver, sent, sizeof sent);
            ASSERT_GT(sentLength, 0u);
            size_t point = 0;
            for (const Section& s : sections) {
                SCOPED_TRACE(s.name);
                // Moving the clock on by one poll pause makes queueFgAsks issue the polled gets
                // again, and the dark section's note must name those same requests.
                if (s.name == "dark") {
                    // The polled values are asked again once their pause is over.
                    driver.now += FgPollSeconds;
                    sentLength = queueFgAsks(&driver, sent, sizeof sent);
                    EXPECT_NE(s.note.find(inOneLine(std::string(sent, sentLength))),
                              std::string::npos)
                        << s.note;
                }
                // The opening note must equal exactly what queueFgOpening sends, so the recording
                // matches the source's current opening.
                if (s.name == "opening") {
                    // The recording was made with the bytes the source sends.
                    EXPECT_EQ(s.note, "# opening: the source sends (CR LF each): " +
                                          inOneLine(std::string(sent, sentLength)) + "\n");
                }
                for (size_t at = 0; at < s.bytes.size(); at += step) {
                    feedFgLines(&driver.reader, s.bytes.data() + at,
                                std::min(step, s.bytes.size() - at), sinkLine, &driver);
                }
                // After the opening, every input is known and exactly one answer arrived per
                // input.
                if (s.name == "opening") {
                    EXPECT_TRUE(allFgValuesKnown(driver.nav));
                    EXPECT_EQ(driver.counts.answers, static_cast<uint64_t>(FgInputCount));
                }
                // Points are matched in table order and the index only moves on a match, so the
                // final check that it reached the table's size proves every point appeared, in
                // order.
                if (point < r.points.size() && s.name == r.points[point].point) {
                    const PointCase& p = r.points[point++];
                    InstrumentValues v = computeFgValues(driver.nav);
                    EXPECT_EQ(v.toFrom, p.toFrom);
                    EXPECT_EQ(v.locNeedle, p.locNeedle);
                    EXPECT_EQ(v.obsDegrees, p.obsDegrees);
                    EXPECT_EQ(v.gsFlag, p.gsFlag);
                    EXPECT_EQ(v.gsNeedle, p.gsNeedle);
                    EXPECT_EQ(v.lights, p.lights);
                }
            }
            // Every get sent was answered, and no answer arrived without a matching get.
            for (int i = 0; i < FgInputCount; ++i) {
                EXPECT_FALSE(driver.awaiting[i]) << "every question answered: " << i;
            }
            EXPECT_EQ(driver.counts.unasked, 0u);
            EXPECT_EQ(point, r.points.size());
            // Nothing FlightGear sent was malformed, not a number or over-long;
            // the one unknown path is the closing's /no/such/property, which
            // FlightGear never pushes.
            EXPECT_EQ(driver.nav.ignored.malformed, 0u);
            EXPECT_EQ(driver.nav.ignored.notNumber, 0u);
            EXPECT_EQ(driver.reader.overLong, 0u);
            EXPECT_EQ(driver.nav.ignored.unknownPath, 0u);
            // The recordings include echoed lines, which the driver must recognise and count
            // rather than take as values.
            EXPECT_GT(driver.counts.echoes, 0u);
            EXPECT_EQ(driver.counts.refusals, 0u);
        }
    }
}

} // namespace
