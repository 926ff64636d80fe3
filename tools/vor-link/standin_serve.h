// standin_serve.h - the stand-in's serving core: one message of the IPC
// protocol taken from the front end (posix/, win32/) and answered as the
// options say, with the block found by the atom's text and kept mapped
// while messages name it.
//
//   static StandinServer server;
//   server.config = ...parsed...;  server.out = stdout;
//   startStandinServer(&server, standinConfiguredSource(&server));
//   for each message: StandinOutcome o = standinHandleMessage(&server, message, firstParam);
//       answer o.reply when o.answer; stop when o.done
//   stopStandinServer(&server);
//
// The values served come from a StandinSource, asked before each batch: the
// configured one (fixed values, the scripted approach or a timeline), or any
// other feed that stores the six values (storeInstrumentValues).
// Single-threaded: the caller serialises calls, and any change of
// state.values by another thread.
#pragma once

#include "tools/vor-link/standin.h"
#include "tools/vor-link/standin_platform.h"

#include <cstdint>
#include <cstdio>

// Brings state->values to time t (seconds since the server started); null
// update: the values stay as they are.
struct StandinSource {
    void (*update)(void* context, StandinState* state, double t);
    void* context;
};

struct StandinServer {
    StandinConfig config;
    StandinState state;
    StandinSource source;
    FILE* out; // trace and statistics; null: silent
    uint32_t messageId;
    double startTime;
    char blockName[300];
    StandinView view; // the block of the last message
};

struct StandinOutcome {
    bool answer;    // false: leave this message unanswered (--no-answer)
    uint32_t reply; // the message's result
    bool done;      // the server should end (--exit-after reached)
};

// The values as the options say, from server->config.
StandinSource standinConfiguredSource(StandinServer* server);
// Sets up the state and the message number; the clock starts here.
void startStandinServer(StandinServer* server, StandinSource source);
// One message: a message other than the protocol's gets 0, as DefWindowProc
// gives; the protocol's is served (late, or never, when the faults say so).
StandinOutcome standinHandleMessage(StandinServer* server, uint32_t message, uint64_t firstParam);
// Once every 100 ms or so: the statistics; false once --seconds has passed.
bool standinTick(StandinServer* server);
// Releases the kept block.
void stopStandinServer(StandinServer* server);
