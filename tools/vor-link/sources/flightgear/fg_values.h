// fg_values.h - the FlightGear properties the source reads and how their
// text becomes the six values the gauge polls.
//
// One table (fgProperties) names each property, what it feeds and whether
// FlightGear pushes it (subscribe) or refuses listeners on it and must be
// asked (get); the markdown table of docs/flightgear.md is printed from it
// (formatFgValueTable), so the document and the code cannot drift.
//
// Usage: setUpFgNav(&nav, receiver) once (receiver 0 for --nav 1, 1 for
// --nav 2), then acceptFgLine for each pushed "path=value" line and
// acceptFgAnswer for each answer to a get ("path = 'value' (type)");
// computeFgValues gives the six values at any time, in an InstrumentValues
// record (connected left 0: the gauge's own). Nothing allocates.
#pragma once

#include "app/instrument_fields.h"

#include <cstddef>
#include <cstdint>

enum FgInput : uint8_t {
    FgInRange,
    FgServiceable,
    FgOperable,
    FgToFlag,
    FgFromFlag,
    FgLocNorm,
    FgGsNorm,
    FgHasGs,
    FgGsInRange,
    FgSelectedRadial,
    FgPanelLights,
    FgInputCount
};

// How the properties that feed a field make it.
struct FgValueRule {
    InstrumentField field;
    const char* rule;
};

struct FgProperty {
    FgInput input;
    InstrumentField feeds;
    const char* path; // "%d" stands for the receiver's index
    bool polled;      // FlightGear refuses listeners on it ("tied"): asked with get
};

constexpr int FgValueCount = 6;                      // the polled fields
extern const FgValueRule fgValueRules[FgValueCount]; // in the poll table's order
extern const FgProperty fgProperties[FgInputCount];  // indexed by FgInput

// What was ignored, for --stats (over-long lines: FgLineReader::overLong).
struct FgIgnored {
    uint64_t malformed;   // no '=', or a line of no known kind
    uint64_t notNumber;   // value not a finite number, true or false
    uint64_t unknownPath; // a path the source did not ask for
};

constexpr size_t FgPathMax = 64;

struct FgNav {
    int receiver;
    char path[FgInputCount][FgPathMax];   // as sent in subscribe and get
    char pushed[FgInputCount][FgPathMax]; // as FlightGear pushes it: no "[0]"
    double value[FgInputCount];
    bool known[FgInputCount];
    FgIgnored ignored;
};

// receiver: 0 or 1 (nav[0], nav[1]). Forgets all values and counts.
void setUpFgNav(FgNav* nav, int receiver);
// Forgets the values (a new connection), keeps the counts.
void forgetFgValues(FgNav* nav);
// Parses FlightGear's text of a value: a finite decimal number, true or
// false. False for anything else.
bool parseFgNumber(const char* text, size_t length, double* out);
// A pushed line "path=value" (without its line end). Counts what it ignores.
void acceptFgLine(FgNav* nav, const char* text, size_t length);
// The value text of fgProperties[input]. Counts what it ignores.
void acceptFgValue(FgNav* nav, FgInput input, const char* text, size_t length);
// An answer to "get" in FlightGear's prompt mode, "path = 'value' (type)",
// matched to its property by the path; the property's input, or FgInputCount
// when the path is none of them or the line no answer (counted as ignored).
FgInput acceptFgAnswer(FgNav* nav, const char* text, size_t length);
// True once every property has a value.
bool allFgValuesKnown(const FgNav& nav);
// The six values from what is known (unknown inputs count as 0).
InstrumentValues computeFgValues(const FgNav& nav);

// The markdown table of the six values and their properties; returns the
// length written (without the NUL), or 0 when cap is too small.
size_t formatFgValueTable(char* out, size_t cap);
