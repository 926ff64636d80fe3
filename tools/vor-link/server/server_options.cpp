// server_options.cpp - the server's options: what it prints, how it presents
// itself to the gauge, and the faults with which tests play a bad server
// (rows of link_options.h, into linkServer.config).
#include "tools/vor-link/link_options.h"
#include "tools/vor-link/server/link_server.h"

#include <cstring>

namespace {

using namespace SimIpc;

// Every option below writes straight into the server's config, so parsing has to come after
// resetLinkServerConfig has stored the defaults.
LinkServerConfig& c = linkServer.config;

// This is the upper bound for options that fill 32-bit fields.
constexpr int64_t Max32 = 0xFFFFFFFF;

bool applyClass(const LinkOption&, const char* text, int64_t, FILE* err) {
    // An empty name is refused, and so is one that leaves no room for the NUL: 64 bytes hold at
    // most 63 characters.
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

bool applyRewriteSizes(const LinkOption&, const char*, int64_t, FILE*) {
    // The number itself goes into rewrittenSize. This action also turns the rewriting on, because
    // 0 is a valid size and cannot serve as the switch.
    c.rewriteSizes = true;
    return true;
}

// --seconds starts at 1 because a seconds value of 0 means no limit.
const LinkOption outputOptions[] = {
    flagOption("stats", &c.stats,
               "print round trips per second, and what the source\n"
               "took, once a second"),
    flagOption("trace", &c.trace,
               "print what the gauge asks for: each new block name,\n"
               "every write, each batch laid out unlike the last"),
    numberOption("seconds", "S", 1, 0x7FFFFFFF, &c.seconds, "exit after S whole seconds"),
};

// alsoFlag records that --sim-type or --sim-word was given, so that an explicit value can be told
// apart from the defaults that resetLinkServerConfig stores.
const LinkOption serverOptions[] = {
    textOption("class", "NAME", applyClass, "the window class to own (default: the primary one)"),
    actionOption("fs98", applyFallbackClass, "own the fallback class instead"),
    numberOption("server-version", "X", 0, Max32, &c.serverVersion,
                 "the server's version (default: the lowest the gauge takes)"),
    alsoFlag(numberOption("sim-type", "N", 0, 0xFFFF, &c.simType,
                          "the simulator type, the low half of the word (default 1)"),
             &c.typeGiven),
    alsoFlag(numberOption("sim-word", "X", 0, Max32, &c.simulatorWord, "the whole simulator word"),
             &c.wordGiven),
};

// --exit-after starts at 1 because an exitAfter of 0 means never. --faults-after defaults to 0,
// and faultsActive compares batches >= faultsAfter, so without it the faults apply from the first
// batch.
const LinkOption faultOptions[] = {
    actionOption("reject-version", applyRejectVersion,
                 "serve a version one below the lowest the gauge takes"),
    actionOption("wrong-type", applyWrongType,
                 "serve a simulator word without the protocol's mark"),
    numberOption("reply", "N", 0, Max32, &c.replyValue,
                 "answer N instead of 1 (0 or 2: a refused batch)"),
    flagOption("no-answer", &c.noAnswer, "take every message and never answer it"),
    numberOption("slow", "MS", 0, 3600000, &c.slowMilliseconds,
                 "answer each message MS milliseconds late"),
    numberOption("exit-after", "N", 1, INT64_MAX, &c.exitAfter, "exit after serving N batches"),
    alsoApply(numberOption("rewrite-sizes", "N", 0, Max32, &c.rewrittenSize,
                           "after serving, overwrite each read record's size with N"),
              applyRewriteSizes),
    numberOption("faults-after", "N", 0, INT64_MAX, &c.faultsAfter,
                 "serve N batches normally before --reply, --no-answer,\n"
                 "--slow and --rewrite-sizes take effect"),
};

// The protocol's facts the server options change, from the one header.
void printServerFacts(FILE* out) {
    // SimulatorMark >> 16 is the mark's high half, printed as the four hex digits the gauge looks
    // for.
    std::fprintf(out,
                 "  The gauge looks for the window class %s, else %s (the fallback),\n"
                 "  and reads the server's version at 0x%04X (at least 0x%08X, the default)\n"
                 "  and the simulator word at 0x%04X (0x%04X in its high half: the mark).\n",
                 PrimaryClass, FallbackClass, OffsetServerVersion, LowestServerVersion,
                 OffsetSimulatorWord, SimulatorMark >> 16);
}

// N is deduced from the array, so a row added to a table is counted with no separate length to
// keep in step.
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
// The count is derived from the array, so adding a group needs no other change.
const size_t linkServerOptionGroupCount =
    sizeof linkServerOptionGroups / sizeof linkServerOptionGroups[0];
