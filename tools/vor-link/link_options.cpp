// link_options.cpp - vor-link's command line: the parser and the help over
// the server's option groups and the source table (see link_options.h).
#include "tools/vor-link/link_options.h"

#include "tools/common/instrument_options.h"
#include "tools/vor-link/server/link_server.h"
#include "tools/vor-link/sources/link_source.h"

#include <cstring>

namespace {

// An option found by name: its row, and the source it belongs to (null: the
// server's).
struct Found {
    const LinkOption* option;
    const LinkSource* source;
};

// Matches either the current name or the older spelling; a row with no oldName matches only by
// name.
bool named(const LinkOption& o, const char* name) {
    return std::strcmp(name, o.name) == 0 || (o.oldName && std::strcmp(name, o.oldName) == 0);
}

// Only words starting with "--" are looked up. The server's groups are searched before the
// sources, so a name found in both resolves to the server's row. "-h" or a value such as "5" gives
// a null option.
Found findOption(const char* arg) {
    if (std::strncmp(arg, "--", 2) != 0) {
        return Found{nullptr, nullptr};
    }
    const char* name = arg + 2;
    for (size_t g = 0; g < linkServerOptionGroupCount; ++g) {
        const LinkOptionGroup& group = linkServerOptionGroups[g];
        for (size_t i = 0; i < group.count; ++i) {
            if (named(group.options[i], name)) {
                return Found{&group.options[i], nullptr};
            }
        }
    }
    for (size_t k = 0; k < linkSourceCount; ++k) {
        const LinkSource* source = linkSources[k];
        for (size_t i = 0; i < source->optionCount; ++i) {
            if (named(source->options[i], name)) {
                return Found{&source->options[i], source};
            }
        }
    }
    return Found{nullptr, nullptr};
}

// Takes the option's value, checks its range and acts; false after saying
// why on err.
bool takeOption(const LinkOption& o, const char* arg, int argc, char** argv, int* i, FILE* err) {
    // number stays 0 when no value is given or the value is text, so a row with number32 or
    // number64 but no value stores 0.
    const char* text = nullptr;
    int64_t number = 0;
    if (o.metavar) {
        // The next word is taken only if it is not an option. For an optional row, a missing value
        // leaves text null and *i unchanged; for a required row, "--port --x" is an error.
        const char* next = *i + 1 < argc ? argv[*i + 1] : nullptr;
        if (next && !looksLikeLinkOption(next)) {
            text = next;
            ++*i;
        } else if (!o.optional) {
            std::fprintf(err, "vor-link: %s needs a value: %s %s\n", arg, arg, o.metavar);
            return false;
        }
        // The range is checked only when a value was taken and low <= high. Text rows use low
        // LinkTextValue (1) above high (0), so they skip it. Example: low 1, high 65535, value "0"
        // is refused.
        if (text && o.low <= o.high &&
            (!parseWholeNumber(text, &number) || number < o.low || number > o.high)) {
            std::fprintf(err, "vor-link: %s needs a whole number from %lld to %lld, not '%s'\n",
                         arg, static_cast<long long>(o.low), static_cast<long long>(o.high), text);
            return false;
        }
    }
    // The row acts in a fixed order, flag, then numbers, then apply, so apply runs after the flag
    // and number are stored.
    if (o.flag) {
        *o.flag = true;
    }
    if (o.number32) {
        *o.number32 = static_cast<uint32_t>(number);
    }
    if (o.number64) {
        *o.number64 = static_cast<uint64_t>(number);
    }
    // A row without apply succeeds once its value is taken.
    return !o.apply || o.apply(o, text, number, err);
}

// A source's option that met another source, or the default one.
void refuseOther(const LinkSource* chosen, bool named, const char* option, const LinkSource* owner,
                 FILE* err) {
    // named tells whether the user chose the source with its own option or got the default, which
    // picks the wording.
    if (named) {
        std::fprintf(err, "vor-link: %s goes with --%s, not with --%s\n", option, owner->name,
                     chosen->name);
    } else {
        std::fprintf(err, "vor-link: %s goes with --%s\n", option, owner->name);
    }
}

// Example: indent 2 gives width 21. The left side "--flightgear HOST" (17 chars) is padded to 21,
// and the space after it brings the help to column 24. A left side of 22 chars goes on its own
// line, followed by 24 spaces.
void printHelp(FILE* out, int indent, const char* left, const char* help) {
    // The help starts at one column; a left side too long for it takes a line
    // of its own.
    const int column = 24;
    const int width = column - indent - 1;
    if (static_cast<int>(std::strlen(left)) > width) {
        std::fprintf(out, "%*s%s\n%*s", indent, "", left, column, "");
    } else {
        std::fprintf(out, "%*s%-*s ", indent, "", width, left);
    }
    for (const char* h = help; *h; ++h) {
        std::fputc(*h, out);
        if (*h == '\n') {
            std::fprintf(out, "%*s", column, "");
        }
    }
}

void printOption(FILE* out, int indent, const LinkOption& o, const char* help) {
    if (!help) {
        return;
    }
    // snprintf cuts a left side longer than 47 chars.
    char left[48];
    std::snprintf(left, sizeof left, "--%s%s%s%s%s", o.name, o.metavar ? " " : "",
                  o.optional ? "[" : "", o.metavar ? o.metavar : "", o.optional ? "]" : "");
    printHelp(out, indent, left, help);
    if (o.showRange) {
        std::fprintf(out, " (%lld..%lld)", static_cast<long long>(o.low),
                     static_cast<long long>(o.high));
    }
    std::fputc('\n', out);
}

} // namespace

bool looksLikeLinkOption(const char* text) {
    return text[0] == '-' && text[1] == '-';
}

void printLinkUsage(FILE* out) {
    std::fputs("Usage: vor-link [SOURCE] [options]\n"
               "Connects VOR Tavrin to a simulator: serves the simulator's IPC protocol to the\n"
               "gauge on this computer with the values of one source. Start it, then the\n"
               "gauge: the gauge connects within a second while the source is live, and\n"
               "lights its lamp while it is not.\n"
               "\n"
               "Sources (one; without any, the demo):\n",
               out);
    for (size_t k = 0; k < linkSourceCount; ++k) {
        const LinkSource* source = linkSources[k];
        // A source's first option is the one that selects it; it is listed at indent 2 with the
        // source's description, and its other options at indent 4.
        printOption(out, 2, source->options[0], source->description);
        for (size_t i = 1; i < source->optionCount; ++i) {
            printOption(out, 4, source->options[i], source->options[i].help);
        }
    }
    for (size_t g = 0; g < linkServerOptionGroupCount; ++g) {
        const LinkOptionGroup& group = linkServerOptionGroups[g];
        std::fprintf(out, "%s:\n", group.title);
        for (size_t i = 0; i < group.count; ++i) {
            printOption(out, 2, group.options[i], group.options[i].help);
        }
        if (group.notes) {
            group.notes(out);
        }
    }
    std::fputs("  --help                this text\n"
               "\n"
               "Numbers are whole, decimal or 0x hexadecimal. Output lines: 'ready class=C\n"
               "pid=P', 'SOURCE live', 'SOURCE down: WHY', and as the options ask 'block\n"
               "NAME', 'write 0xOFFSET SIZE: BYTES', 'batch R0C4B:1 R0C48:1 ...' (R read,\n"
               "W write, offset:size), 'rate N/s batches=M', 'bad record at BYTE: ...'.\n"
               "Ends on Ctrl+C or when killed.\n",
               out);
}

LinkParse parseLinkArgs(int argc, char** argv, FILE* err) {
    resetLinkServerConfig();
    for (size_t k = 0; k < linkSourceCount; ++k) {
        linkSources[k]->reset();
    }
    // First the source: the one its own option names, else the first, and
    // no other source's option beside it, before any option acts. (No value
    // starts with "--": every such word is an option.)
    const LinkSource* chosen = nullptr;
    // First pass: only a source's first option chooses that source. Naming the same source twice
    // is fine, but two different sources is an error.
    for (int i = 1; i < argc; ++i) {
        Found f = findOption(argv[i]);
        if (f.source && f.option == &f.source->options[0]) {
            if (chosen && chosen != f.source) {
                std::fprintf(err, "vor-link: --%s and --%s exclude each other\n", chosen->name,
                             f.source->name);
                return LinkParse::Error;
            }
            chosen = f.source;
        }
    }
    // With no source named, the first entry of linkSources is used.
    linkServer.source = chosen ? chosen : linkSources[0];
    // Second pass, before any option acts: an option of a source other than the one in use is
    // refused, so no option is applied when the command line is refused.
    for (int i = 1; i < argc; ++i) {
        Found f = findOption(argv[i]);
        if (f.source && f.source != linkServer.source) {
            refuseOther(linkServer.source, chosen != nullptr, argv[i], f.source, err);
            return LinkParse::Error;
        }
    }
    // Then every option, in its order.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Checked in argument order, so an unknown or bad option before --help returns Error, not
        // Help.
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return LinkParse::Help;
        }
        Found f = findOption(arg);
        if (!f.option) {
            std::fprintf(err, "vor-link: unknown option '%s' (try --help)\n", arg);
            return LinkParse::Error;
        }
        // takeOption may move i past the value it took.
        if (!takeOption(*f.option, arg, argc, argv, &i, err)) {
            return LinkParse::Error;
        }
    }
    LinkServerConfig& c = linkServer.config;
    // When a type is given, it is ORed into the high part: the given word with its type bits
    // cleared, or SimulatorMark when no word was given.
    if (c.typeGiven) {
        uint32_t high =
            c.wordGiven ? c.simulatorWord & ~SimIpc::SimulatorTypeMask : SimIpc::SimulatorMark;
        c.simulatorWord = high | c.simType;
    }
    return LinkParse::Run;
}
