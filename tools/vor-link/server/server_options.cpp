// server_options.cpp - the server's options: what it prints, how it presents
// itself to the gauge, and the faults with which tests play a bad server
// (rows of link_options.h, into linkServer.config).
#include "tools/vor-link/link_options.h"
#include "tools/vor-link/server/link_server.h"

#include <cstring>

namespace {

using namespace SimIpc;

LinkServerConfig& c = linkServer.config;

constexpr int64_t Max32 = 0xFFFFFFFF;

bool applyClass(const LinkOption&, const char* text, int64_t, FILE* err) {
    if (!*text || std::strlen(text) >= sizeof c.className) {
        std::fprintf(err, "vor-link: --class needs a name of 1 to %zu characters\n",
                     sizeof c.className - 1);
        return false;
    }
    std::snprintf(c.className, sizeof c.className, "%s", text);
    return true;
}

bool applyFallbackClass(const LinkOption&, const char*, int64_t, FILE*) {
    std::snprintf(c.className, sizeof c.className, "%s", FallbackClass);
    return true;
}

bool applyRejectVersion(const LinkOption&, const char*, int64_t, FILE*) {
    c.serverVersion = LowestServerVersion - 1;
    return true;
}

bool applyWrongType(const LinkOption&, const char*, int64_t, FILE*) {
    // The mark with its lowest bit turned: any other high half is refused.
    c.simulatorWord = (SimulatorMark ^ 0x00010000) | (c.simulatorWord & SimulatorTypeMask);
    c.wordGiven = true;
    return true;
}

bool applyRewriteSizes(const LinkOption&, const char*, int64_t n, FILE*) {
    c.rewriteSizes = true;
    c.rewrittenSize = static_cast<uint32_t>(n);
    return true;
}

const LinkOption outputOptions[] = {
    {.name = "stats", .flag = &c.stats,
     .help = "print round trips per second, and what the source\n"
             "took, once a second"},
    {.name = "trace", .flag = &c.trace,
     .help = "print what the gauge asks for: each new block name,\n"
             "every write, each batch laid out unlike the last"},
    {.name = "seconds", .metavar = "S", .low = 1, .high = 0x7FFFFFFF, .number64 = &c.seconds,
     .help = "exit after S whole seconds"},
};

const LinkOption serverOptions[] = {
    {.name = "class", .metavar = "NAME", .low = LinkTextValue, .apply = applyClass,
     .help = "the window class to own (default: the primary one)"},
    {.name = "fs98", .apply = applyFallbackClass, .help = "own the fallback class instead"},
    {.name = "server-version", .metavar = "X", .low = 0, .high = Max32,
     .number32 = &c.serverVersion,
     .help = "the server's version (default: the lowest the gauge takes)"},
    {.name = "sim-type", .metavar = "N", .low = 0, .high = 0xFFFF, .flag = &c.typeGiven,
     .number32 = &c.simType, .help = "the simulator type, the low half of the word (default 1)"},
    {.name = "sim-word", .metavar = "X", .low = 0, .high = Max32, .flag = &c.wordGiven,
     .number32 = &c.simulatorWord, .help = "the whole simulator word"},
};

const LinkOption faultOptions[] = {
    {.name = "reject-version", .apply = applyRejectVersion,
     .help = "serve a version one below the lowest the gauge takes"},
    {.name = "wrong-type", .apply = applyWrongType,
     .help = "serve a simulator word without the protocol's mark"},
    {.name = "reply", .metavar = "N", .low = 0, .high = Max32, .number32 = &c.replyValue,
     .help = "answer N instead of 1 (0 or 2: a refused batch)"},
    {.name = "no-answer", .flag = &c.noAnswer, .help = "take every message and never answer it"},
    {.name = "slow", .metavar = "MS", .low = 0, .high = 3600000, .number32 = &c.slowMilliseconds,
     .help = "answer each message MS milliseconds late"},
    {.name = "exit-after", .metavar = "N", .low = 1, .high = INT64_MAX, .number64 = &c.exitAfter,
     .help = "exit after serving N batches"},
    {.name = "rewrite-sizes", .metavar = "N", .low = 0, .high = Max32, .apply = applyRewriteSizes,
     .help = "after serving, overwrite each read record's size with N"},
    {.name = "faults-after", .metavar = "N", .low = 0, .high = INT64_MAX,
     .number64 = &c.faultsAfter,
     .help = "serve N batches normally before --reply, --no-answer,\n"
             "--slow and --rewrite-sizes take effect"},
};

// The protocol's facts the server options change, from the one header.
void printServerFacts(FILE* out) {
    std::fprintf(out,
                 "  The gauge looks for the window class %s, else %s (the fallback),\n"
                 "  and reads the server's version at 0x%04X (at least 0x%08X, the default)\n"
                 "  and the simulator word at 0x%04X (0x%04X in its high half: the mark).\n",
                 PrimaryClass, FallbackClass, OffsetServerVersion, LowestServerVersion,
                 OffsetSimulatorWord, SimulatorMark >> 16);
}

template <size_t N>
constexpr LinkOptionGroup group(const char* title, const LinkOption (&o)[N],
                                void (*notes)(FILE*) = nullptr) {
    return LinkOptionGroup{title, o, N, notes};
}

} // namespace

const LinkOptionGroup linkServerOptionGroups[] = {
    group("Output", outputOptions),
    group("Server (as the gauge finds it)", serverOptions, printServerFacts),
    group("Faults (for testing the gauge)", faultOptions),
};
const size_t linkServerOptionGroupCount =
    sizeof linkServerOptionGroups / sizeof linkServerOptionGroups[0];

