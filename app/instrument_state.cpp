// instrument_state.cpp - the shared instrument record and the change test.
#include "app/instrument_state.h"

InstrumentState instrumentState;
LastDrawnState lastDrawn;

bool copyIfChanged() {
    const InstrumentState& s = instrumentState;
    // Bit patterns at each field's width; signedness plays no part.
    bool changed =
        int32_t{loadField(s.connected)} != lastDrawn.connected ||
        loadField(s.lights) != lastDrawn.lights || loadField(s.toFrom) != lastDrawn.toFrom ||
        loadField(s.locNeedle) != lastDrawn.locNeedle ||
        loadField(s.obsDegrees) != lastDrawn.obsDegrees ||
        loadField(s.gsNeedle) != lastDrawn.gsNeedle || loadField(s.gsFlag) != lastDrawn.gsFlag;
    if (!changed) {
        return false;
    }
    // Read again: a value that moved since the comparison is drawn now rather
    // than one pass later.
    lastDrawn.connected = loadField(s.connected);
    lastDrawn.lights = loadField(s.lights);
    lastDrawn.toFrom = loadField(s.toFrom);
    lastDrawn.locNeedle = loadField(s.locNeedle);
    lastDrawn.obsDegrees = loadField(s.obsDegrees);
    lastDrawn.gsNeedle = loadField(s.gsNeedle);
    lastDrawn.gsFlag = loadField(s.gsFlag);
    return true;
}

void storeInstrumentField(InstrumentField field, const InstrumentValues& values) {
    InstrumentState& s = instrumentState;
    switch (field) {
    case InstrumentField::Connected:
        storeField(s.connected, values.connected);
        break;
    case InstrumentField::Lights:
        storeField(s.lights, values.lights);
        break;
    case InstrumentField::ToFrom:
        storeField(s.toFrom, values.toFrom);
        break;
    case InstrumentField::LocNeedle:
        storeField(s.locNeedle, values.locNeedle);
        break;
    case InstrumentField::ObsDegrees:
        storeField(s.obsDegrees, values.obsDegrees);
        break;
    case InstrumentField::GsNeedle:
        storeField(s.gsNeedle, values.gsNeedle);
        break;
    case InstrumentField::GsFlag:
        storeField(s.gsFlag, values.gsFlag);
        break;
    }
}

void setInstrumentState(const InstrumentValues& values) {
    for (InstrumentField f :
         {InstrumentField::Connected, InstrumentField::Lights, InstrumentField::ToFrom,
          InstrumentField::LocNeedle, InstrumentField::ObsDegrees, InstrumentField::GsNeedle,
          InstrumentField::GsFlag}) {
        storeInstrumentField(f, values);
    }
}

void* instrumentValueAddress(InstrumentValues* values, InstrumentField field) {
    switch (field) {
    case InstrumentField::Connected:
        return &values->connected;
    case InstrumentField::Lights:
        return &values->lights;
    case InstrumentField::ToFrom:
        return &values->toFrom;
    case InstrumentField::LocNeedle:
        return &values->locNeedle;
    case InstrumentField::ObsDegrees:
        return &values->obsDegrees;
    case InstrumentField::GsNeedle:
        return &values->gsNeedle;
    case InstrumentField::GsFlag:
        return &values->gsFlag;
    }
    return nullptr;
}

namespace {

// The signed 8-bit fields; the others are unsigned 16-bit.
bool isByteField(InstrumentField field) {
    return field == InstrumentField::Connected || field == InstrumentField::ToFrom ||
           field == InstrumentField::LocNeedle || field == InstrumentField::GsNeedle;
}

} // namespace

int32_t instrumentValue(const InstrumentValues& values, InstrumentField field) {
    InstrumentValues copy = values;
    const void* at = instrumentValueAddress(&copy, field);
    return isByteField(field) ? int32_t{*static_cast<const int8_t*>(at)}
                              : int32_t{*static_cast<const uint16_t*>(at)};
}

void setInstrumentValue(InstrumentValues* values, InstrumentField field, int32_t value) {
    void* at = instrumentValueAddress(values, field);
    if (isByteField(field)) {
        *static_cast<int8_t*>(at) = static_cast<int8_t>(value);
    } else {
        *static_cast<uint16_t*>(at) = static_cast<uint16_t>(value);
    }
}

void resetInstrumentState() {
    setInstrumentState(InstrumentValues{});
    lastDrawn = LastDrawnState{};
}
