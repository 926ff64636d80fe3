// standin_serve.cpp - the stand-in's serving core (see standin_serve.h).
#include "tools/vor-link/standin_serve.h"

#include "simlink/sim_ipc_client.h"

#include <cstring>

namespace {

void updateConfigured(void* context, StandinState* state, double t) {
    updateStandinValues(state, static_cast<StandinServer*>(context)->config, t);
}

void releaseBlock(StandinServer* server) {
    standinCloseView(&server->view);
    server->blockName[0] = '\0';
}

// Finds the message's block by the atom's text and serves it; the reply. The
// atom's text is read every time, so that a block a new name replaces is
// never served by mistake; the mapping is kept while the name stays.
uint32_t serveBlock(StandinServer* server, uint64_t firstParam, double t) {
    char name[sizeof server->blockName];
    if (firstParam > 0xFFFF ||
        standinAtomName(static_cast<uint16_t>(firstParam), name, sizeof name) == 0) {
        if (server->out && server->config.trace) {
            std::fprintf(server->out, "no atom 0x%llX\n",
                         static_cast<unsigned long long>(firstParam));
            std::fflush(server->out);
        }
        return 0;
    }
    noteStandinBlock(&server->state, server->config, name, server->out);
    if (!server->view.address || std::strcmp(name, server->blockName) != 0) {
        releaseBlock(server);
        if (!standinOpenView(name, &server->view)) {
            if (server->out && server->config.trace) {
                std::fprintf(server->out, "no block %s\n", name);
                std::fflush(server->out);
            }
            return 0;
        }
        std::snprintf(server->blockName, sizeof server->blockName, "%s", name);
    }
    if (server->source.update) {
        server->source.update(server->source.context, &server->state, t);
    }
    return standinServeBatch(&server->state, server->config,
                             static_cast<uint8_t*>(server->view.address), server->view.size,
                             server->out);
}

} // namespace

StandinSource standinConfiguredSource(StandinServer* server) {
    return StandinSource{updateConfigured, server};
}

void startStandinServer(StandinServer* server, StandinSource source) {
    initStandinState(&server->state, server->config);
    server->source = source;
    server->messageId = standinRegisterMessage(SimIpcClient::MessageName);
    server->startTime = standinNow();
    server->view = StandinView{};
    server->blockName[0] = '\0';
}

StandinOutcome standinHandleMessage(StandinServer* server, uint32_t message, uint64_t firstParam) {
    if (message != server->messageId) {
        return StandinOutcome{true, 0, false};
    }
    const bool faulty = standinFaultsActive(server->state, server->config);
    if (server->config.noAnswer && faulty) {
        return StandinOutcome{false, 0, false};
    }
    uint32_t reply = serveBlock(server, firstParam, standinNow() - server->startTime);
    if (server->config.slowMilliseconds && faulty) {
        standinSleep(server->config.slowMilliseconds);
    }
    const bool done = server->config.exitAfter && server->state.batches >= server->config.exitAfter;
    return StandinOutcome{true, reply, done};
}

bool standinTick(StandinServer* server) {
    return tickStandin(&server->state, server->config, standinNow() - server->startTime,
                       server->out);
}

void stopStandinServer(StandinServer* server) {
    releaseBlock(server);
}
