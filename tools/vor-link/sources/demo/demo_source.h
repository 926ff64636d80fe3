// demo_source.h - the demo source (--demo, the default): values without a
// simulator. Fixed values (the defaults: TO, on course and on the glide
// slope, course 084; --set and the value options change them), a scripted
// ILS approach that loops every 60 s (--approach), or a timeline file of
// changes (--timeline). Always live.
//
//   demo_source.cpp     the row, its options and its tick
//   demo_approach.cpp   the scripted approach
//   demo_timeline.cpp   "NAME=VALUE" assignments and timeline files
#pragma once

#include "app/instrument_state.h"
#include "tools/vor-link/sources/link_source.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// size bytes of value at a simulator offset.
struct DemoValue {
    uint32_t offset;
    uint32_t size; // 1, 2, 4 or 8
    int64_t value;
};

struct DemoChange {
    double time; // seconds from the start (of each repetition)
    DemoValue value;
};

enum class DemoMode { Fixed, Approach, Timeline };

struct DemoState {
    DemoMode mode;
    std::vector<DemoValue> fixed; // over the defaults, in the order given
    std::vector<DemoChange> timeline;
    double repeatPeriod; // the timeline loops with this period; 0: it holds at its end
};

extern DemoState demo;
extern const LinkSource demoSource;

// The values served unless the options say otherwise.
InstrumentValues demoDefaultValues();
// The scripted approach's six values at time t; loops every 60 s.
void approachValues(double t, InstrumentValues* values);
// "NAME=VALUE" (a value's name, as vor-snapshot takes it) or
// "OFFSET:SIZE=VALUE"; false with the reason in why.
bool parseDemoAssignment(const char* text, DemoValue* out, char* why, size_t capacity);
// Reads a timeline file into demo (the format is in --timeline's help); false
// with a message naming the line on err.
bool loadDemoTimeline(const char* path, FILE* err);
