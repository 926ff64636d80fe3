// instrument_options.h - the one vocabulary in which the tools name the
// instrument's values: vor-link serves them ("--set to-from=1", timeline
// files), vor-snapshot draws them ("--to-from 1"). One name, one range and
// one meaning per value, printed in both tools' help.
//
// A value is a whole number, decimal or 0x hexadecimal, within the range of
// its field's type. Older spellings of two names ("tofrom", "gsflag") are
// still accepted.
#pragma once

#include "app/instrument_state.h"

#include <cstdint>
#include <cstdio>

struct InstrumentOption {
    InstrumentField field;
    const char* name;    // e.g. "to-from"
    const char* oldName; // an older spelling still accepted, or null
    int32_t low;
    int32_t high;
    const char* meaning; // one line of help
};

extern const InstrumentOption instrumentOptions[7];

// The option of this name (or older spelling); null when none.
const InstrumentOption* findInstrumentOption(const char* name);
// A whole number, decimal or 0x hexadecimal, optionally signed; false when
// text is anything else (empty, a fraction, trailing characters, too big).
bool parseWholeNumber(const char* text, int64_t* out);
// The value text for option, parsed and within its range.
bool parseInstrumentValue(const InstrumentOption& option, const char* text, int32_t* out);
// "NAME needs a whole number from LOW to HIGH, not 'TEXT'" on err, after the
// tool's prefix (e.g. "vor-snapshot: --").
void reportInstrumentRange(FILE* err, const char* prefix, const InstrumentOption& option,
                           const char* text);
// One help line for an option: prefix + name + metavar, its meaning and range.
void printInstrumentOption(FILE* out, const char* prefix, const char* metavar,
                           const InstrumentOption& option);
// The line of every value of the table, connected only when asked.
void printInstrumentOptions(FILE* out, const char* prefix, const char* metavar, bool withConnected);
