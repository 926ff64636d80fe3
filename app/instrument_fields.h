// instrument_fields.h - the seven instrument values in one table: the name the
// tools give each, the simulator offset and width the gauge polls it at, its
// signedness, range and meaning, and how to reach it in InstrumentState and in
// an InstrumentValues record.
//
// Everything that handles the values field by field goes through this table:
// the change test and the state's stores (instrument_state.cpp), the poll
// table (simlink/poll_table.h), the tools' options and help
// (tools/common/instrument_options.h: vor-link and vor-snapshot), and the
// FlightGear source, which fills an InstrumentValues record.
//
//   for (const InstrumentFieldRow& f : instrumentFields) f.access.load() ...
//   const InstrumentFieldRow& row = instrumentField(InstrumentField::LocNeedle);
//
// Rows stand in the change test's order, which is also the enum's.
#pragma once

#include "app/instrument_state.h"

#include <cstdint>
#include <type_traits>
#include <utility>

// Names one field, so that tables can say which field an entry is about.
enum class InstrumentField : uint8_t {
    Connected,
    Lights,
    ToFrom,
    LocNeedle,
    ObsDegrees,
    GsNeedle,
    GsFlag,
};
constexpr int InstrumentFieldCount = 7;

// The bit of lights that turns the panel-light overlay on.
constexpr uint16_t PanelLightsBit = 0x20;

// How a row reaches its field: in instrumentState, one relaxed access of the
// field's own width, and in a values record. Values pass widened to 32 bits
// (8-bit fields with their sign, 16-bit ones without) and are narrowed to the
// field's type when stored.
struct InstrumentFieldAccess {
    int32_t (*load)();
    void (*store)(int32_t value);
    int32_t (*get)(const InstrumentValues& values);
    void (*set)(InstrumentValues* values, int32_t value);
    void* (*address)(InstrumentValues* values); // where a read's bytes land
};

template <auto Live, auto Plain> constexpr InstrumentFieldAccess instrumentFieldAccess() {
    using LiveType = typename std::remove_reference_t<decltype(instrumentState.*Live)>::value_type;
    using PlainType = std::remove_reference_t<decltype(std::declval<InstrumentValues&>().*Plain)>;
    return {
        [] { return int32_t{(instrumentState.*Live).load(std::memory_order_relaxed)}; },
        [](int32_t v) {
            (instrumentState.*Live).store(static_cast<LiveType>(v), std::memory_order_relaxed);
        },
        [](const InstrumentValues& values) { return int32_t{values.*Plain}; },
        [](InstrumentValues* values, int32_t v) { values->*Plain = static_cast<PlainType>(v); },
        [](InstrumentValues* values) -> void* { return &(values->*Plain); },
    };
}

struct InstrumentFieldRow {
    InstrumentField field;
    const char* name;    // as the tools name it: "--to-from 1", "to-from=1"
    const char* oldName; // an older spelling the tools still take, or null
    const char* member;  // the records' field: "toFrom"
    uint32_t offset;     // the simulator offset the gauge polls; 0: the gauge's own
    uint32_t size;       // the bytes read there (gsFlag: the low one of its two)
    bool isSigned;
    int32_t low;         // the values the tools take: the field's type,
    int32_t high;        // connected only 0 or 1
    const char* meaning; // one line of help
    InstrumentFieldAccess access;
};

inline constexpr InstrumentFieldRow instrumentFields[InstrumentFieldCount] = {
    {InstrumentField::Connected, "connected", nullptr, "connected", 0, 0, true, 0, 1,
     "1 link up; 0 shows the not-connected lamp",
     instrumentFieldAccess<&InstrumentState::connected, &InstrumentValues::connected>()},
    {InstrumentField::Lights, "lights", nullptr, "lights", 0x0D0C, 2, false, 0, 65535,
     "light switch bits; 0x20 the panel lights",
     instrumentFieldAccess<&InstrumentState::lights, &InstrumentValues::lights>()},
    {InstrumentField::ToFrom, "to-from", "tofrom", "toFrom", 0x0C4B, 1, true, -128, 127,
     "0 no signal (NAV OFF), 1 TO, 2 FROM",
     instrumentFieldAccess<&InstrumentState::toFrom, &InstrumentValues::toFrom>()},
    {InstrumentField::LocNeedle, "loc", nullptr, "locNeedle", 0x0C48, 1, true, -128, 127,
     "course deviation, + right; full scale 127",
     instrumentFieldAccess<&InstrumentState::locNeedle, &InstrumentValues::locNeedle>()},
    {InstrumentField::ObsDegrees, "obs", nullptr, "obsDegrees", 0x0C4E, 2, false, 0, 65535,
     "course on the card, in degrees",
     instrumentFieldAccess<&InstrumentState::obsDegrees, &InstrumentValues::obsDegrees>()},
    {InstrumentField::GsNeedle, "gs", nullptr, "gsNeedle", 0x0C49, 1, true, -128, 127,
     "glide-slope deviation, + down; full scale 127",
     instrumentFieldAccess<&InstrumentState::gsNeedle, &InstrumentValues::gsNeedle>()},
    {InstrumentField::GsFlag, "gs-flag", "gsflag", "gsFlag", 0x0C4C, 1, false, 0, 255,
     "1 glide slope valid; other values: GS OFF",
     instrumentFieldAccess<&InstrumentState::gsFlag, &InstrumentValues::gsFlag>()},
};

constexpr const InstrumentFieldRow& instrumentField(InstrumentField field) {
    return instrumentFields[static_cast<int>(field)];
}

constexpr bool rowsFollowTheEnum() {
    for (int i = 0; i < InstrumentFieldCount; ++i) {
        if (static_cast<int>(instrumentFields[i].field) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsFollowTheEnum(), "instrumentFields stand in the enum's order");
static_assert(PanelLightsBit == 0x20, "the lights row's help names the bit");

// True when every field of a equals that of b.
inline bool instrumentValuesEqual(const InstrumentValues& a, const InstrumentValues& b) {
    for (const InstrumentFieldRow& f : instrumentFields) {
        if (f.access.get(a) != f.access.get(b)) {
            return false;
        }
    }
    return true;
}

// The row of this tools' name (or older spelling); null when none.
const InstrumentFieldRow* findInstrumentField(const char* name);
