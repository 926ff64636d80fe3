// link_server.h - vor-link's server: the simulator's IPC protocol served to
// the gauge with the values of one source (sources/link_source.h).
//
//   parseLinkArgs(argc, argv, stderr);          // link_options.h: config and source
//   linkServer.out = stdout;
//   if (!startLinkServer(stderr)) ...;          // opens the source; the clock starts
//   every 50 ms or so: LinkTick t = tickLinkServer();
//       offer the server window while t.offer, withdraw it otherwise; end at t.end
//   for each message: LinkOutcome o = handleLinkMessage(message, firstParam);
//       answer o.reply when o.answer; end when o.done
//   stopLinkServer();
//
// The rule that decides when the window is offered is tickLinkServer's alone:
// while the source is live. The front ends (posix/, win32/) own the window and
// the message loop and name no source.
//
// A batch: the message's atom names the block; the block is found as the
// Windows server finds it (server_platform.h) and kept mapped while messages
// name it; the source brings the table up to date; while it is live each
// record is served from the table (a batch while it is not is refused). Nothing trusts the block: each record is checked against
// the block's bounds, from a private copy of its header, before any byte is
// read or written. Writes into the handshake's bytes land apart from the
// table, so that a reconnecting client still reads the simulator word it read
// the first time (the client's version overlaps it).
//
// The faults (--reply, --no-answer, --slow, --rewrite-sizes, --exit-after,
// from --faults-after on) are the tests' way of playing a bad server.
// Single-threaded: the caller serialises every call.
#pragma once

#include "app/instrument_state.h"
#include "simlink/ipc_protocol.h"
#include "tools/vor-link/server/server_platform.h"

#include <cstdint>
#include <cstdio>

struct LinkSource;

// The simulator's offset table: 64 KiB, one byte an offset.
constexpr uint32_t LinkTableSize = 0x10000;
struct LinkTable {
    uint8_t bytes[LinkTableSize];
};

struct LinkServerConfig {
    char className[64];
    uint32_t serverVersion; // served at the handshake's version offset
    uint32_t simulatorWord; // served at the simulator word's offset
    uint32_t simType;       // --sim-type: the low half of the word
    bool typeGiven;
    bool wordGiven;
    uint32_t replyValue;       // 1 normally
    bool noAnswer;             // take messages, never answer
    uint32_t slowMilliseconds; // delay before each answer
    uint64_t exitAfter;        // exit after this many batches; 0: never
    bool rewriteSizes;         // overwrite each read record's size after serving
    uint32_t rewrittenSize;
    uint64_t faultsAfter; // the faults above begin after this many batches
    bool stats;           // print round trips per second
    bool trace;           // print block names, writes and batch layouts
    uint64_t seconds;     // run time limit; 0: none
};

struct LinkTick {
    bool offer; // the server window should exist: the source is live
    bool end;   // --seconds has passed
};

struct LinkServer {
    LinkServerConfig config;
    const LinkSource* source; // chosen by the options
    FILE* out;                // trace, statistics, the source's state; null: silent
    LinkTable table;
    uint8_t handshakeWritten[SimIpc::HandshakeEnd - SimIpc::OffsetServerVersion];
    uint32_t messageId;
    double startTime;
    uint64_t batches;
    uint64_t batchesAtLastReport;
    double lastReport;
    double lastTickAt; // seconds since the start
    LinkTick lastTick;
    bool live;     // the source, as last said on out
    char why[160]; // why it is not live, as last said
    char lastLayout[256];
    char lastBlockName[300];
    char blockName[300]; // the block kept mapped
    LinkView view;
};

extern LinkServer linkServer;

struct LinkOutcome {
    bool answer;    // false: leave this message unanswered (--no-answer)
    uint32_t reply; // the message's result
    bool done;      // the server should end (--exit-after reached)
};

// The options' defaults (link_options.cpp calls it before reading them).
void resetLinkServerConfig();
// Opens the source, sets up the table and the message number; the clock
// starts here. False when the source cannot run (said on err).
bool startLinkServer(FILE* err);
// From the front end's loop, as often as it likes: every 40 ms or more it
// ticks the source, says on out when the source goes live or down and why,
// and with --stats prints the rates once a second; in between it returns
// what it last said.
LinkTick tickLinkServer();
// One message: one other than the protocol's gets 0, as DefWindowProc gives;
// the protocol's is served (late, or never, when the faults say so).
LinkOutcome handleLinkMessage(uint32_t message, uint64_t firstParam);
// Releases the kept block and closes the source.
void stopLinkServer();

// Serves the records in block[0, blockSize) up to the end marker from the
// table and returns the reply: the configured one, or 0 when the block ran
// out or held an unknown command before the end marker (the records before it
// are served). Traces to out with --trace.
uint32_t serveLinkBatch(uint8_t* block, uint32_t blockSize);

// The size low bytes of value at offset, little-endian; bytes past the table
// are dropped.
void storeLinkValue(LinkTable* table, uint32_t offset, uint32_t size, int64_t value);
// The six polled values at the offsets the gauge reads them from (connected
// is the gauge's own and not served).
void storeInstrumentValues(LinkTable* table, const InstrumentValues& values);
// Seconds on a monotonic clock.
double linkNow();
