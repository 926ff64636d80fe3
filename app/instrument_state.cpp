// instrument_state.cpp - the shared instrument record and the change test,
// field by field through the table of instrument_fields.h.
#include "app/instrument_state.h"

#include "app/instrument_fields.h"

#include <cstring>

InstrumentState instrumentState;
InstrumentValues lastDrawn;

bool copyIfChanged() {
    // Widened values are equal exactly when the bit patterns at each field's
    // width are: signedness plays no part.
    bool changed = false;
    for (const InstrumentFieldRow& f : instrumentFields) {
        if (f.access.load() != f.access.get(lastDrawn)) {
            changed = true;
            break;
        }
    }
    if (!changed) {
        return false;
    }
    // Read again: a value that moved since the comparison is drawn now rather
    // than one pass later.
    for (const InstrumentFieldRow& f : instrumentFields) {
        f.access.set(&lastDrawn, f.access.load());
    }
    return true;
}

void setInstrumentState(const InstrumentValues& values) {
    for (const InstrumentFieldRow& f : instrumentFields) {
        f.access.store(f.access.get(values));
    }
}

void resetInstrumentState() {
    setInstrumentState(InstrumentValues{});
    lastDrawn = InstrumentValues{};
}

const InstrumentFieldRow* findInstrumentField(const char* name) {
    for (const InstrumentFieldRow& f : instrumentFields) {
        if (std::strcmp(name, f.name) == 0 || (f.oldName && std::strcmp(name, f.oldName) == 0)) {
            return &f;
        }
    }
    return nullptr;
}
