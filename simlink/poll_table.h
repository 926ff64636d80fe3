// poll_table.h - the six simulator values the gauge polls, in the order in
// which every cycle queues them. Offsets and sizes are the field table's
// (app/instrument_fields.h); the order is this table's own. The link threads
// read by it, vor-link serves by it and the bench measures by it, so that
// what is served and what is read cannot drift apart.
//
// Each value lands in its field as the size little-endian bytes the server
// returns, no more: the 1-byte gs flag fills only the low-order byte of the
// 16-bit gsFlag, whose high byte thus stays as it was (0).
#pragma once

#include "app/instrument_fields.h"
#include "simlink/sim_ipc_client.h"

#include <cstdint>

struct PollEntry {
    uint32_t offset;
    uint32_t size;
    InstrumentField field;
};

constexpr PollEntry pollEntry(InstrumentField field) {
    return PollEntry{instrumentField(field).offset, instrumentField(field).size, field};
}

constexpr PollEntry pollTable[] = {
    pollEntry(InstrumentField::ToFrom),     pollEntry(InstrumentField::LocNeedle),
    pollEntry(InstrumentField::ObsDegrees), pollEntry(InstrumentField::GsFlag),
    pollEntry(InstrumentField::GsNeedle),   pollEntry(InstrumentField::Lights),
};

// Queues the table's reads, in its order, into the fields of values; the
// returns of the reads are not looked at (a refused one leaves its field).
inline void queuePollReads(InstrumentValues* values, uint32_t* result) {
    for (const PollEntry& e : pollTable) {
        SimIpcClient::read(e.offset, e.size, instrumentField(e.field).access.address(values),
                           result);
    }
}

// Stores the polled fields of values into instrumentState, one store each,
// in the table's order.
inline void storePolledValues(const InstrumentValues& values) {
    for (const PollEntry& e : pollTable) {
        const InstrumentFieldAccess& a = instrumentField(e.field).access;
        a.store(a.get(values));
    }
}
