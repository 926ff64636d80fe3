// poll_table.h - the six simulator values the gauge polls: offset, size and
// the instrument field each one fills, in the order in which every cycle
// queues them. The link threads read by it, the stand-in serves by it and
// the bench measures by it, so that what is served and what is read cannot
// drift apart.
//
// Each value lands in its field as the size little-endian bytes the server
// returns, no more: the 1-byte gs flag fills only the low-order byte of the
// 16-bit gsFlag, whose high byte thus stays as it was (0).
#pragma once

#include "app/instrument_state.h"
#include "simlink/sim_ipc_client.h"

#include <cstdint>

struct PollEntry {
    uint32_t offset;
    uint32_t size;
    InstrumentField field;
};

constexpr PollEntry pollTable[] = {
    {0x0C4B, 1, InstrumentField::ToFrom},     {0x0C48, 1, InstrumentField::LocNeedle},
    {0x0C4E, 2, InstrumentField::ObsDegrees}, {0x0C4C, 1, InstrumentField::GsFlag},
    {0x0C49, 1, InstrumentField::GsNeedle},   {0x0D0C, 2, InstrumentField::Lights},
};

// Queues the table's reads, in its order, into the fields of values; the
// returns of the reads are not looked at (a refused one leaves its field).
inline void queuePollReads(InstrumentValues* values, uint32_t* result) {
    for (const PollEntry& e : pollTable) {
        SimIpcClient::read(e.offset, e.size, instrumentValueAddress(values, e.field), result);
    }
}
