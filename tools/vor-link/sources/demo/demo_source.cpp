// demo_source.cpp - the demo source's row, options and tick (see
// demo_source.h).
#include "tools/vor-link/sources/demo/demo_source.h"

#include "app/instrument_fields.h"
#include "simlink/poll_table.h"

#include <array>
#include <cmath>

// Filled by the option handlers below and read by tickDemo on every tick; resetDemo returns it to
// its value-initialised state.
DemoState demo;

namespace {

// --approach and --timeline: one of them at most.
bool takeMode(DemoMode mode, FILE* err) {
    // Fixed is the mode before either option, so the first of the two wins; giving the same option
    // twice passes.
    if (demo.mode != DemoMode::Fixed && demo.mode != mode) {
        std::fprintf(err, "vor-link: --approach and --timeline exclude each other\n");
        return false;
    }
    demo.mode = mode;
    return true;
}

bool applyApproach(const LinkOption&, const char*, int64_t, FILE* err) {
    return takeMode(DemoMode::Approach, err);
}

bool applyTimeline(const LinkOption&, const char* path, int64_t, FILE* err) {
    // The mode is claimed first, so a clash with --approach is reported without the file being
    // opened.
    return takeMode(DemoMode::Timeline, err) && loadDemoTimeline(path, err);
}

bool applySet(const LinkOption&, const char* text, int64_t, FILE* err) {
    DemoValue v;
    char why[200];
    if (!parseDemoAssignment(text, &v, why, sizeof why)) {
        std::fprintf(err, "vor-link: --set: %s\n", why);
        return false;
    }
    // Appended in the order given; tickDemo stores them in that order, so a later value at the
    // same offset overrides an earlier one.
    demo.fixed.push_back(v);
    return true;
}

// "--loc -40" is "--set loc=-40"; the range was checked by the parser.
bool applyField(const LinkOption& option, const char*, int64_t number, FILE* err) {
    const InstrumentFieldRow* field = findInstrumentField(option.name);
    // A field with offset 0 has no place in the simulator table, so it is refused here as
    // parseDemoAssignment refuses it.
    if (!field || field->offset == 0) {
        std::fprintf(err, "vor-link: --%s is the gauge's own, not a simulator value\n",
                     option.name);
        return false;
    }
    demo.fixed.push_back(DemoValue{field->offset, field->size, number});
    return true;
}

// The four rows written out below: "demo", "approach", "timeline" and "set"; the field rows follow
// from index OwnOptions on.
constexpr size_t OwnOptions = 4;

constexpr std::array<LinkOption, OwnOptions + InstrumentFieldCount> makeDemoOptions() {
    std::array<LinkOption, OwnOptions + InstrumentFieldCount> o = {{
        LinkOption{.name = "demo"},
        actionOption("approach", applyApproach,
                     "a scripted ILS approach that loops every 60 s: both\n"
                     "needles, the OBS, TO/FROM, the GS flag and the lights"),
        textOption("timeline", "FILE", applyTimeline,
                   "value changes from FILE, one a line ('#' a comment):\n"
                   "  SECONDS NAME=VALUE [NAME=VALUE ...]  from then on\n"
                   "  repeat SECONDS  loop with that period"),
        textOption("set", "NAME=VALUE", applySet,
                   "a fixed value: NAME as below (--set loc=-40 is\n"
                   "--loc -40), or OFFSET:SIZE (e.g. 0x0C48:1); without\n"
                   "any: TO, on course and glide slope, course 084"),
    }};
    // The values in the order the gauge polls them; connected last, taken
    // only to be refused: the gauge's own.
    InstrumentField order[InstrumentFieldCount] = {};
    // demoOptions is constexpr, so this runs at compile time: if pollTable held more than
    // InstrumentFieldCount - 1 entries, the write past order's end would fail the build.
    size_t n = 0;
    for (const PollEntry& e : pollTable) {
        order[n++] = e.field;
    }
    order[n] = InstrumentField::Connected;
    for (size_t i = 0; i < InstrumentFieldCount; ++i) {
        const InstrumentFieldRow& f = instrumentField(order[i]);
        o[OwnOptions + i] = LinkOption{.name = f.name,
                                       .oldName = f.oldName,
                                       .metavar = "N",
                                       .low = f.low,
                                       .high = f.high,
                                       .apply = applyField,
                                       .help = f.offset ? f.meaning : nullptr,
                                       .showRange = true};
    }
    return o;
}

constexpr auto demoOptions = makeDemoOptions();

void resetDemo() {
    // Value-initialised: mode Fixed (the first enumerator), no fixed values, an empty timeline and
    // repeatPeriod 0, so the timeline holds at its end.
    demo = DemoState{};
}

bool openDemo(FILE*, FILE*) {
    return true;
}

void tickDemo(double t, LinkTable* table) {
    // Layers, each over the last: the defaults, then the fixed values in order, then the approach
    // or the timeline.
    storeInstrumentValues(table, demoDefaultValues());
    for (const DemoValue& v : demo.fixed) {
        storeLinkValue(table, v.offset, v.size, v.value);
    }
    if (demo.mode == DemoMode::Approach) {
        InstrumentValues values{};
        approachValues(t, &values);
        storeInstrumentValues(table, values);
    } else if (demo.mode == DemoMode::Timeline) {
        // With repeatPeriod 10 and t 23.5, at is 3.5; with 0, at stays t and the state after the
        // last change holds.
        double at = demo.repeatPeriod > 0 ? std::fmod(t, demo.repeatPeriod) : t;
        // loadDemoTimeline keeps the changes in time order, so the first change after at ends the
        // walk; every earlier change is stored again each tick, and the latest for an offset wins.
        for (const DemoChange& c : demo.timeline) {
            if (c.time > at) {
                break;
            }
            storeLinkValue(table, c.value.offset, c.value.size, c.value.value);
        }
    }
}

// The demo has no connection to wait for, so it never gives a reason.
bool demoLive(const char**) {
    return true;
}

void closeDemo() {}

} // namespace

InstrumentValues demoDefaultValues() {
    // A live-looking instrument: on course, on the glide slope, TO, course 084.
    InstrumentValues values{};
    // Only these three fields are set; the needles and lights stay zero, centred and off.
    values.toFrom = 1;
    values.obsDegrees = 84;
    values.gsFlag = 1;
    return values;
}

// Positional aggregate initialisation, so these entries must follow LinkSource's member order.
const LinkSource demoSource = {
    "demo",
    "no simulator: fixed values, an approach or a timeline",
    demoOptions.data(),
    demoOptions.size(),
    resetDemo,
    openDemo,
    tickDemo,
    demoLive,
    nullptr,
    closeDemo,
};
