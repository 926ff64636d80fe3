// instrument_state.h - the record shared by the simulator link and the gauge.
//
// InstrumentState holds the link flag and six simulator values. The link
// threads store into it (under linkMutex); the main thread only loads from it,
// without the lock. Every field is a std::atomic of its own width, accessed
// with relaxed order: a 16-bit value is never seen half old, half new, and no
// other ordering between fields is promised or needed.
//
// InstrumentValues holds the seven fields as plain values: lastDrawn, the main
// loop's private copy as of the last frame it ordered (copyIfChanged() is the
// once-per-pass change test), and the whole states that the poller, tools and
// tests set. Its connected is widened to 32 bits with its sign, as lastDrawn's
// copy holds it; the six others have their field's type.
//
// What each field means, where the simulator serves it and how the tools name
// it: instrument_fields.h, the one table of the seven.
#pragma once

#include <atomic>
#include <cstdint>

struct InstrumentState {
    std::atomic<int8_t> connected;    // 0 or 1
    std::atomic<uint16_t> lights;     // light switch bits; PanelLightsBit the panel lights
    std::atomic<int8_t> toFrom;       // 0 none, 1 TO, 2 FROM
    std::atomic<int8_t> locNeedle;    // -127..127
    std::atomic<uint16_t> obsDegrees; // course on the card
    std::atomic<int8_t> gsNeedle;     // -127..127
    std::atomic<uint16_t> gsFlag;     // the low byte as served; the high byte stays 0
};

// The seven fields as plain values, in the change test's order.
struct InstrumentValues {
    int32_t connected;
    uint16_t lights;
    int8_t toFrom;
    int8_t locNeedle;
    uint16_t obsDegrees;
    int8_t gsNeedle;
    uint16_t gsFlag;
};

// One indivisible access of each field's own width, without a lock.
static_assert(std::atomic<int8_t>::is_always_lock_free);
static_assert(std::atomic<uint16_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint16_t>) == 2 && sizeof(std::atomic<int8_t>) == 1);

extern InstrumentState instrumentState;
extern InstrumentValues lastDrawn;

// Relaxed single-field accessors, so that call sites read as plain loads.
inline int8_t loadField(const std::atomic<int8_t>& f) {
    return f.load(std::memory_order_relaxed);
}
inline uint16_t loadField(const std::atomic<uint16_t>& f) {
    return f.load(std::memory_order_relaxed);
}
inline void storeField(std::atomic<int8_t>& f, int8_t v) {
    f.store(v, std::memory_order_relaxed);
}
inline void storeField(std::atomic<uint16_t>& f, uint16_t v) {
    f.store(v, std::memory_order_relaxed);
}

// The change test: compares the live fields with lastDrawn in the fixed order,
// stopping at the first difference. On a difference it reads every field again
// into lastDrawn and returns true; the caller then draws a frame.
bool copyIfChanged();

// Stores every field of instrumentState from values, one store each.
void setInstrumentState(const InstrumentValues& values);

// Zeroes both records (start-up state; also used by tests).
void resetInstrumentState();
