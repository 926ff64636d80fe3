// fg_values.h - the FlightGear properties the bridge reads and how their
// text becomes the six values the gauge polls.
//
// One table (fgProperties) names each property, what it feeds and whether
// FlightGear pushes it (subscribe) or refuses listeners on it and must be
// asked (get); the markdown table of docs/flightgear.md is printed from it
// (formatFgValueTable), so the document and the code cannot drift.
//
// Usage: setUpFgNav(&nav, receiver) once (receiver 0 for --nav 1, 1 for
// --nav 2), then acceptFgLine for each pushed "path=value" line and
// acceptFgValue for each answer to a get; computeFgValues gives the six
// values at any time. Nothing allocates.
#pragma once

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

// The six values, in the order of the gauge's poll table.
enum FgValue : uint8_t {
    FgToFrom,
    FgLocNeedle,
    FgObsDegrees,
    FgGsFlag,
    FgGsNeedle,
    FgLights,
    FgValueCount
};

struct FgValueRule {
    const char* field; // the gauge's name for it
    const char* rule;  // how the properties that feed it make it
};

struct FgProperty {
    FgInput input;
    FgValue feeds;
    const char* path; // "%d" stands for the receiver's index
    bool polled;      // FlightGear refuses listeners on it ("tied"): asked with get
};

extern const FgValueRule fgValueRules[FgValueCount];
extern const FgProperty fgProperties[FgInputCount]; // indexed by FgInput

// The six values as the gauge's poll table holds them.
struct FgNavValues {
    uint8_t toFrom;
    int8_t locNeedle;
    uint16_t obsDegrees;
    uint8_t gsFlag;
    int8_t gsNeedle;
    uint16_t lights;
};

// What was ignored, for --stats (over-long lines: FgLineReader::overLong).
struct FgIgnored {
    uint64_t malformed;   // no '=', or a line of no known kind
    uint64_t notNumber;   // value not a finite number, true or false
    uint64_t unknownPath; // a path the bridge did not ask for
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
// The answer to "get" of fgProperties[input]. Counts what it ignores.
void acceptFgValue(FgNav* nav, FgInput input, const char* text, size_t length);
// True once every property has a value.
bool allFgValuesKnown(const FgNav& nav);
// The six values from what is known (unknown inputs count as 0).
FgNavValues computeFgValues(const FgNav& nav);

// The markdown table of the six values and their properties; returns the
// length written (without the NUL), or 0 when cap is too small.
size_t formatFgValueTable(char* out, size_t cap);
