// link_server.cpp - vor-link's server: the table, the batches, the messages,
// the source's liveness and the statistics (see link_server.h).
#include "tools/vor-link/server/link_server.h"

#include "app/instrument_fields.h"
#include "simlink/poll_table.h"
#include "tools/vor-link/sources/link_source.h"

#include <chrono>
#include <cstring>

LinkServer linkServer;

namespace {

using namespace SimIpc;

LinkServer& s = linkServer;

constexpr double TickSeconds = 0.04;

bool tracing() {
    return s.out && s.config.trace;
}

bool faultsActive() {
    return s.batches >= s.config.faultsAfter;
}

// "R0C48:1" for a read, "W330A:2" for a write, appended to the batch's layout
// while it fits; " ..." once it no longer does.
void noteLayout(char* layout, size_t capacity, size_t* length, uint32_t command, uint32_t offset,
                uint32_t size) {
    if (*length + 24 < capacity) {
        int n = std::snprintf(layout + *length, capacity - *length, "%s%c%04X:%u",
                              *length ? " " : "", command == CommandRead ? 'R' : 'W', offset, size);
        *length += n > 0 ? static_cast<size_t>(n) : 0;
    } else if (*length + 4 < capacity && layout[*length - 1] != '.') {
        std::memcpy(layout + *length, " ...", 5);
        *length += 4;
    }
}

// Serves one checked record whose data stands at data.
void serveRecord(uint8_t* block, uint64_t data, const RecordHeader& r) {
    if (r.command == CommandRead) {
        for (uint32_t i = 0; i < r.size; ++i) {
            uint64_t from = uint64_t{r.offset} + i;
            block[data + i] = from < LinkTableSize ? s.table.bytes[from] : 0;
        }
        return;
    }
    for (uint32_t i = 0; i < r.size; ++i) {
        uint64_t to = uint64_t{r.offset} + i;
        uint8_t byte = block[data + i];
        if (to >= OffsetServerVersion && to < HandshakeEnd) {
            s.handshakeWritten[to - OffsetServerVersion] = byte;
        } else if (to < LinkTableSize) {
            s.table.bytes[to] = byte;
        }
    }
    if (tracing()) {
        std::fprintf(s.out, "write 0x%04X %u:", r.offset, r.size);
        for (uint32_t i = 0; i < r.size && i < 16; ++i) {
            std::fprintf(s.out, " %02X", block[data + i]);
        }
        std::fprintf(s.out, r.size > 16 ? " ...\n" : "\n");
    }
}

// Traces why the batch ends at the record at byte at.
void badRecord(uint64_t at, const char* what, uint32_t number) {
    if (tracing()) {
        std::fprintf(s.out, "bad record at %llu: ", static_cast<unsigned long long>(at));
        std::fprintf(s.out, what, number);
        std::fputc('\n', s.out);
    }
}

// Traces a block name when it differs from the previous one.
void noteBlock(const char* name) {
    if (std::strncmp(name, s.lastBlockName, sizeof s.lastBlockName) == 0) {
        return;
    }
    std::snprintf(s.lastBlockName, sizeof s.lastBlockName, "%s", name);
    // A new block is a new link: its first batch is traced whatever it holds.
    s.lastLayout[0] = '\0';
    if (tracing()) {
        std::fprintf(s.out, "block %s\n", name);
        std::fflush(s.out);
    }
}

void releaseBlock() {
    serverCloseView(&s.view);
    s.blockName[0] = '\0';
}

double elapsed() {
    return linkNow() - s.startTime;
}

void tickSource() {
    if (s.source) {
        s.source->tick(elapsed(), &s.table);
    }
}

// Finds the message's block by the atom's text and serves it; the reply. The
// atom's text is read every time, so that a block a new name replaces is
// never served by mistake; the mapping is kept while the name stays.
uint32_t serveBlock(uint64_t firstParam) {
    char name[sizeof s.blockName];
    if (firstParam > 0xFFFF ||
        serverAtomName(static_cast<uint16_t>(firstParam), name, sizeof name) == 0) {
        if (tracing()) {
            std::fprintf(s.out, "no atom 0x%llX\n", static_cast<unsigned long long>(firstParam));
            std::fflush(s.out);
        }
        return 0;
    }
    noteBlock(name);
    if (!s.view.address || std::strcmp(name, s.blockName) != 0) {
        releaseBlock();
        if (!serverOpenView(name, &s.view)) {
            if (tracing()) {
                std::fprintf(s.out, "no block %s\n", name);
                std::fflush(s.out);
            }
            return 0;
        }
        std::snprintf(s.blockName, sizeof s.blockName, "%s", name);
    }
    tickSource();
    // A source's values only while it is live: a batch that comes between
    // the source going down and the next tick, which withdraws the window,
    // is refused, so that the gauge never draws what a source that is not
    // live holds (a FlightGear reconnecting knows no value yet).
    if (s.source && !s.source->live(nullptr)) {
        if (tracing()) {
            std::fprintf(s.out, "refused: %s is not live\n", s.source->name);
            std::fflush(s.out);
        }
        return 0;
    }
    return serveLinkBatch(static_cast<uint8_t*>(s.view.address), s.view.size);
}

// Says on out when the source goes live or down, and why it is not live
// whenever that changes.
void noteLiveness(bool live, const char* why) {
    if (live == s.live && (live || std::strncmp(why, s.why, sizeof s.why) == 0)) {
        return;
    }
    s.live = live;
    std::snprintf(s.why, sizeof s.why, "%s", live ? "" : why);
    if (s.out && s.source) {
        if (live) {
            std::fprintf(s.out, "%s live\n", s.source->name);
        } else {
            std::fprintf(s.out, "%s down: %s\n", s.source->name, why);
        }
        std::fflush(s.out);
    }
}

} // namespace

void storeLinkValue(LinkTable* table, uint32_t offset, uint32_t size, int64_t value) {
    uint8_t bytes[8];
    storeLittleEndian(bytes, static_cast<uint64_t>(value), 8);
    for (uint32_t i = 0; i < size && i < 8 && uint64_t{offset} + i < LinkTableSize; ++i) {
        table->bytes[offset + i] = bytes[i];
    }
}

void storeInstrumentValues(LinkTable* table, const InstrumentValues& values) {
    for (const PollEntry& e : pollTable) {
        storeLinkValue(table, e.offset, e.size, instrumentField(e.field).access.get(values));
    }
}

void resetLinkServerConfig() {
    LinkServerConfig& c = s.config;
    c = LinkServerConfig{};
    std::snprintf(c.className, sizeof c.className, "%s", PrimaryClass);
    c.serverVersion = LowestServerVersion;
    c.simType = 1;
    c.simulatorWord = SimulatorMark | c.simType;
    c.replyValue = 1;
}

bool startLinkServer(FILE* err) {
    std::memset(&s.table, 0, sizeof s.table);
    std::memset(s.handshakeWritten, 0, sizeof s.handshakeWritten);
    storeLinkValue(&s.table, OffsetServerVersion, 4, s.config.serverVersion);
    storeLinkValue(&s.table, OffsetSimulatorWord, 4, s.config.simulatorWord);
    s.batches = 0;
    s.batchesAtLastReport = 0;
    s.lastReport = 0;
    s.live = false;
    s.why[0] = '\0';
    s.lastTickAt = -1;
    s.lastTick = LinkTick{};
    s.lastLayout[0] = '\0';
    s.lastBlockName[0] = '\0';
    s.blockName[0] = '\0';
    s.view = LinkView{};
    s.messageId = serverRegisterMessage(MessageName);
    s.startTime = linkNow();
    return !s.source || s.source->open(s.out, err);
}

LinkTick tickLinkServer() {
    double t = elapsed();
    // A front end may call on every pass of its loop; the source and the
    // statistics go at their own pace.
    if (s.lastTickAt >= 0 && t - s.lastTickAt < TickSeconds) {
        return s.lastTick;
    }
    s.lastTickAt = t;
    tickSource();
    const char* why = "";
    bool live = !s.source || s.source->live(&why);
    noteLiveness(live, why);
    if (t - s.lastReport >= 1.0) {
        if (s.out && s.config.stats) {
            double span = t - s.lastReport;
            std::fprintf(s.out, "rate %.0f/s batches=%llu\n",
                         static_cast<double>(s.batches - s.batchesAtLastReport) / span,
                         static_cast<unsigned long long>(s.batches));
            if (s.source && s.source->stats) {
                s.source->stats(s.out);
            }
            std::fflush(s.out);
        }
        s.lastReport = t;
        s.batchesAtLastReport = s.batches;
    }
    s.lastTick = LinkTick{live, s.config.seconds > 0 && t >= static_cast<double>(s.config.seconds)};
    return s.lastTick;
}

LinkOutcome handleLinkMessage(uint32_t message, uint64_t firstParam) {
    if (message != s.messageId) {
        return LinkOutcome{true, 0, false};
    }
    const bool faulty = faultsActive();
    if (s.config.noAnswer && faulty) {
        return LinkOutcome{false, 0, false};
    }
    uint32_t reply = serveBlock(firstParam);
    if (s.config.slowMilliseconds && faulty) {
        serverSleep(s.config.slowMilliseconds);
    }
    const bool done = s.config.exitAfter && s.batches >= s.config.exitAfter;
    return LinkOutcome{true, reply, done};
}

void stopLinkServer() {
    releaseBlock();
    if (s.source) {
        s.source->close();
    }
}

uint32_t serveLinkBatch(uint8_t* block, uint32_t blockSize) {
    char layout[sizeof s.lastLayout];
    size_t layoutLength = 0;
    layout[0] = '\0';
    uint64_t at = 0;
    const bool faulty = faultsActive();
    uint32_t reply = faulty ? s.config.replyValue : 1;
    for (;;) {
        // Each header is read once and only that copy is used: the client
        // shares the block and could change it while we look.
        if (at + 4 > blockSize) {
            badRecord(at, "no end marker in the block", 0);
            reply = 0;
            break;
        }
        const uint32_t command = load32(block + at);
        if (command == CommandEnd) {
            break;
        }
        if (command != CommandRead && command != CommandWrite) {
            badRecord(at, "command %u", command);
            reply = 0;
            break;
        }
        if (at + headerSize(command) > blockSize) {
            badRecord(at, "header passes the block", 0);
            reply = 0;
            break;
        }
        RecordHeader r = loadRecordHeader(block + at);
        r.command = command;
        const uint64_t data = at + headerSize(command);
        if (data + r.size > blockSize) {
            badRecord(at, "%u data bytes pass the block", r.size);
            reply = 0;
            break;
        }
        serveRecord(block, data, r);
        noteLayout(layout, sizeof layout, &layoutLength, command, r.offset, r.size);
        if (command == CommandRead && s.config.rewriteSizes && faulty) {
            store32(block + at + RecordSize, s.config.rewrittenSize);
        }
        at = data + r.size;
    }
    ++s.batches;
    if (tracing() && std::strcmp(layout, s.lastLayout) != 0) {
        std::fprintf(s.out, "batch %s\n", layout);
        std::memcpy(s.lastLayout, layout, sizeof layout);
    }
    if (s.out) {
        std::fflush(s.out);
    }
    return reply;
}

double linkNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
