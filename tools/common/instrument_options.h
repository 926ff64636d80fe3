// instrument_options.h - how the tools read and print the instrument's
// values, by the names, ranges and meanings of the field table
// (app/instrument_fields.h): vor-link serves them ("--loc -40", "--set
// loc=-40", timeline files), vor-snapshot draws them ("--loc -40").
//
// A value is a whole number, decimal or 0x hexadecimal, within the field's
// range. The older spellings of two names ("tofrom", "gsflag") are accepted.
#pragma once

#include "app/instrument_fields.h"

#include <cstdint>
#include <cstdio>

// A whole number, decimal or 0x hexadecimal, optionally signed; false when
// text is anything else (null, empty, a fraction, trailing characters, too big).
bool parseWholeNumber(const char* text, int64_t* out);
// The value text for field, parsed and within its range.
bool parseInstrumentValue(const InstrumentFieldRow& field, const char* text, int32_t* out);
// "NAME needs a whole number from LOW to HIGH, not 'TEXT'" on err, after the
// tool's prefix (e.g. "vor-snapshot: --").
void reportValueRange(FILE* err, const char* prefix, const char* name, int32_t low, int32_t high,
                      const char* text);
// One help line: prefix + name + metavar, the meaning and the range.
void printValueOption(FILE* out, const char* prefix, const char* name, const char* metavar,
                      int32_t low, int32_t high, const char* meaning);
// The line of every field of the table, connected only when asked.
void printInstrumentOptions(FILE* out, const char* prefix, const char* metavar, bool withConnected);
