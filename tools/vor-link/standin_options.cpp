// standin_options.cpp - vor-link's command line and timeline files (see
// standin.h): one table of options, from which both the parser and the help
// are made. Values are named as vor-snapshot names them (instrument_options.h).
#include "simlink/poll_table.h"
#include "tools/common/instrument_options.h"
#include "tools/vor-link/standin.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// What the options build up, beyond the config itself.
struct ParseContext {
    // The config being filled in; the apply functions write into it.
    StandinConfig* config;
    FILE* err;
    // Kept until all options are read, so the file is loaded once, after the mode conflicts are
    // checked.
    const char* timelinePath;
    bool typeGiven;
    bool wordGiven;
    // --sim-type and --sim-word may come in either order; they are combined only after the loop,
    // using these flags.
    uint32_t simType;
    // Recorded apart from mode because --approach does not replace FlightGear mode, yet the
    // conflict must still be reported.
    bool approachGiven;
    bool navGiven;
};

// An option. One without a metavar takes no value; one with low <= high takes
// a whole number in that range (checked before apply); any other takes text
// and checks it in apply, which then reports its own error.
struct StandinOption {
    const char* group; // starts a group of the help when set
    const char* name;
    const char* metavar;
    int64_t low;
    int64_t high;
    bool (*apply)(ParseContext* p, const char* text, int64_t number);
    const char* help; // '\n' continues on an indented line
};

// NoNumber as low, with high 0, makes low > high, which marks a text value.
constexpr int64_t NoNumber = 1; // low > high: a text value
constexpr int64_t Max32 = 0xFFFFFFFF;

// "NAME=VALUE" or "OFFSET:SIZE=VALUE"; on failure a reason in why.
bool parseAssignment(const char* text, StandinValue* out, char* why, size_t capacity) {
    // The key is the text up to the first '=', so the value itself may contain further '='
    // characters.
    const char* eq = std::strchr(text, '=');
    char key[64];
    size_t keyLength = eq ? static_cast<size_t>(eq - text) : 0;
    // A missing '=', an empty key or a key of 64 characters or more is refused.
    if (!eq || keyLength == 0 || keyLength >= sizeof key) {
        std::snprintf(why, capacity, "expected NAME=VALUE, not '%s'", text);
        return false;
    }
    std::memcpy(key, text, keyLength);
    key[keyLength] = '\0';
    // Names come first: a name that is an instrument option is turned into an offset and size
    // through the poll table.
    if (const InstrumentOption* named = findInstrumentOption(key)) {
        const PollEntry* entry = nullptr;
        // The loop keeps the last matching entry. It stays null for a field the gauge keeps itself
        // and never polls.
        for (const PollEntry& e : pollTable) {
            entry = e.field == named->field ? &e : entry;
        }
        int32_t value = 0;
        if (!entry) {
            std::snprintf(why, capacity, "%s is the gauge's own, not a simulator value", key);
            return false;
        }
        if (!parseInstrumentValue(*named, eq + 1, &value)) {
            std::snprintf(why, capacity, "%s needs a whole number from %d to %d, not '%s'", key,
                          static_cast<int>(named->low), static_cast<int>(named->high), eq + 1);
            return false;
        }
        *out = StandinValue{entry->offset, entry->size, value};
        return true;
    }
    // A raw offset takes a signed or an unsigned value of its width.
    char* colon = std::strchr(key, ':');
    int64_t offset = 0, size = 0, value = 0;
    // Splits the key at its first colon into OFFSET and SIZE.
    if (colon) {
        *colon = '\0';
    }
    // Both parts must be whole numbers, and the value must fit inside the table: 0xFFFF:2 is
    // refused because it ends at 0x10001.
    if (!colon || !parseWholeNumber(key, &offset) || !parseWholeNumber(colon + 1, &size) ||
        offset < 0 || offset >= StandinTableSize ||
        (size != 1 && size != 2 && size != 4 && size != 8) || offset + size > StandinTableSize) {
        std::snprintf(why, capacity,
                      "unknown value '%s': to-from, loc, obs, gs-flag, gs, lights, or "
                      "OFFSET:SIZE with SIZE 1, 2, 4 or 8 inside 0..0xFFFF",
                      text);
        return false;
    }
    if (!parseWholeNumber(eq + 1, &value)) {
        std::snprintf(why, capacity, "%s needs a whole number, not '%s'", text, eq + 1);
        return false;
    }
    // Narrower widths take a signed or an unsigned value of that width. half is 2^(8*size-1), so
    // size 1 allows -128..255 and size 2 allows -32768..65535. Size 8 takes any 64-bit number.
    if (size < 8) {
        int64_t half = int64_t{1} << (8 * size - 1);
        if (value < -half || value > 2 * half - 1) {
            std::snprintf(why, capacity, "%s needs a whole number from %lld to %lld", text,
                          static_cast<long long>(-half), static_cast<long long>(2 * half - 1));
            return false;
        }
    }
    *out = StandinValue{static_cast<uint32_t>(offset), static_cast<uint32_t>(size), value};
    return true;
}

// The number argument is unused: --set has no range, so its text is checked in parseAssignment.
bool applySet(ParseContext* p, const char* text, int64_t) {
    StandinValue v;
    char why[200];
    if (!parseAssignment(text, &v, why, sizeof why)) {
        std::fprintf(p->err, "vor-link: --set: %s\n", why);
        return false;
    }
    p->config->fixed.push_back(v);
    return true;
}

bool applyClass(ParseContext* p, const char* text, int64_t) {
    // The name must have 1 to 63 characters, so it fits className with its terminator.
    if (!*text || std::strlen(text) >= sizeof p->config->className) {
        std::fprintf(p->err, "vor-link: --class needs a name of 1 to %zu characters\n",
                     sizeof p->config->className - 1);
        return false;
    }
    std::snprintf(p->config->className, sizeof p->config->className, "%s", text);
    return true;
}

// --fs98 takes no value and passes a fixed name through the same check as --class.
bool applyFs98(ParseContext* p, const char*, int64_t) {
    return applyClass(p, "FS98MAIN", 0);
}

// "HOST:PORT", the port after the last colon; an IPv6 address in brackets
// ("[::1]:5401").
bool applyFlightGear(ParseContext* p, const char* text, int64_t) {
    // strrchr finds the last colon, so "[::1]:5401" splits before 5401.
    const char* colon = std::strrchr(text, ':');
    int64_t port = 0;
    size_t hostLength = colon ? static_cast<size_t>(colon - text) : 0;
    const char* host = text;
    // For a bracketed host the brackets are dropped: "[::1]:5401" gives host "::1" of length 3.
    bool bracketed = hostLength >= 2 && text[0] == '[' && text[hostLength - 1] == ']';
    if (bracketed) {
        host = text + 1;
        hostLength -= 2;
    }
    // Unbracketed, a second colon leaves it unclear where the port starts.
    bool unclear = !bracketed && colon && std::memchr(text, ':', hostLength);
    // hostLength must stay below the buffer size to leave room for the terminator added below.
    if (!colon || unclear || hostLength == 0 || hostLength >= sizeof p->config->flightgearHost ||
        !parseWholeNumber(colon + 1, &port) || port < 1 || port > 65535) {
        std::fprintf(p->err,
                     "vor-link: --flightgear needs HOST:PORT, a host and a port from 1 to "
                     "65535 (e.g. 127.0.0.1:5401), not '%s'\n",
                     text);
        return false;
    }
    std::memcpy(p->config->flightgearHost, host, hostLength);
    p->config->flightgearHost[hostLength] = '\0';
    p->config->flightgearPort = static_cast<uint16_t>(port);
    // Mode is set here; whether --approach or --timeline was also given is checked after all
    // options.
    p->config->mode = StandinMode::FlightGear;
    return true;
}

// Help is printed in this order; an entry with a group starts a new heading.
const StandinOption standinOptions[] = {
    {"Values", "--approach", nullptr, 0, 0,
     [](ParseContext* p, const char*, int64_t) {
         p->approachGiven = true;
         // --approach never replaces FlightGear mode, whatever order the options come in.
         // approachGiven lets the conflict be reported after parsing.
         p->config->mode =
             p->config->mode == StandinMode::FlightGear ? p->config->mode : StandinMode::Approach;
         return true;
     },
     "a scripted ILS approach that loops every 60 s: both\n"
     "needles, the OBS, TO/FROM, the GS flag and the lights"},
    {nullptr, "--timeline", "FILE", NoNumber, 0,
     [](ParseContext* p, const char* text, int64_t) {
         p->timelinePath = text;
         return true;
     },
     "value changes from FILE (see below)"},
    {nullptr, "--set", "NAME=VALUE", NoNumber, 0, applySet,
     "a fixed value (the default values are TO, on course\n"
     "and glide slope, course 084); NAME is one of the\n"
     "values below, or OFFSET:SIZE (e.g. 0x0C48:1)"},
    {"FlightGear", "--flightgear", "HOST:PORT", NoNumber, 0, applyFlightGear,
     "the values live from FlightGear's property server\n"
     "(fgfs --telnet=PORT); no server window while\n"
     "FlightGear is not there, tried again once a second"},
    {nullptr, "--nav", "N", 1, 2,
     [](ParseContext* p, const char*, int64_t n) {
         // --nav 1 or 2 becomes receiver 0 or 1; navGiven refuses it without --flightgear.
         p->config->flightgearReceiver = static_cast<int>(n) - 1;
         p->navGiven = true;
         return true;
     },
     "FlightGear's receiver: 1 (default) or 2"},
    {"Server", "--class", "NAME", NoNumber, 0, applyClass,
     "the window class to own (default UIPCMAIN)"},
    {nullptr, "--fs98", nullptr, 0, 0, applyFs98, "own the class FS98MAIN instead"},
    {nullptr, "--server-version", "X", 0, Max32,
     [](ParseContext* p, const char*, int64_t n) {
         p->config->serverVersion = static_cast<uint32_t>(n);
         return true;
     },
     "served at 0x3304 (default 0x19980005)"},
    {nullptr, "--sim-type", "N", 0, 0xFFFF,
     [](ParseContext* p, const char*, int64_t n) {
         p->simType = static_cast<uint32_t>(n);
         p->typeGiven = true;
         return true;
     },
     "simulator type in the low half of 0x3308 (default 1)"},
    {nullptr, "--sim-word", "X", 0, Max32,
     [](ParseContext* p, const char*, int64_t n) {
         p->config->simulatorWord = static_cast<uint32_t>(n);
         p->wordGiven = true;
         return true;
     },
     "the whole 32-bit value at 0x3308 (default 0xFADE0001)"},
    {"Faults", "--reject-version", nullptr, 0, 0,
     [](ParseContext* p, const char*, int64_t) {
         // This overwrites the version outright, so --server-version and --reject-version take the
         // later one's value.
         p->config->serverVersion = 0x19980004;
         return true;
     },
     "serve 0x19980004 at 0x3304, one below the minimum"},
    {nullptr, "--wrong-type", nullptr, 0, 0,
     [](ParseContext* p, const char*, int64_t) {
         // Keeps the low half of the word and replaces the high half. Setting wordGiven makes a
         // later or earlier --sim-type replace only the low half.
         p->config->simulatorWord = 0xFADF0000 | (p->config->simulatorWord & 0xFFFF);
         p->wordGiven = true;
         return true;
     },
     "serve 0xFADF in the high half of 0x3308"},
    {nullptr, "--reply", "N", 0, Max32,
     [](ParseContext* p, const char*, int64_t n) {
         p->config->replyValue = static_cast<uint32_t>(n);
         return true;
     },
     "answer N instead of 1 (0 or 2: a refused batch)"},
    {nullptr, "--no-answer", nullptr, 0, 0,
     [](ParseContext* p, const char*, int64_t) {
         p->config->noAnswer = true;
         return true;
     },
     "take every message and never answer it"},
    {nullptr, "--slow", "MS", 0, 3600000,
     [](ParseContext* p, const char*, int64_t n) {
         p->config->slowMilliseconds = static_cast<uint32_t>(n);
         return true;
     },
     "answer each message MS milliseconds late"},
    {nullptr, "--exit-after", "N", 1, INT64_MAX,
     [](ParseContext* p, const char*, int64_t n) {
         p->config->exitAfter = static_cast<uint64_t>(n);
         return true;
     },
     "exit after serving N batches"},
    {nullptr, "--rewrite-sizes", "N", 0, Max32,
     [](ParseContext* p, const char*, int64_t n) {
         p->config->rewriteSizes = true;
         p->config->rewrittenSize = static_cast<uint32_t>(n);
         return true;
     },
     "after serving, overwrite each read record's size with N"},
    {nullptr, "--faults-after", "N", 0, INT64_MAX,
     [](ParseContext* p, const char*, int64_t n) {
         p->config->faultsAfter = static_cast<uint64_t>(n);
         return true;
     },
     "serve N batches normally before --reply, --no-answer,\n"
     "--slow and --rewrite-sizes take effect"},
    {"Output", "--stats", nullptr, 0, 0,
     [](ParseContext* p, const char*, int64_t) {
         p->config->stats = true;
         return true;
     },
     "print round trips per second, once a second (with\n"
     "--flightgear also what came from FlightGear)"},
    {nullptr, "--trace", nullptr, 0, 0,
     [](ParseContext* p, const char*, int64_t) {
         p->config->trace = true;
         return true;
     },
     "print what it sees: each new block name, every write,\n"
     "and each batch whose layout differs from the last"},
    {nullptr, "--seconds", "S", 1, 0x7FFFFFFF,
     [](ParseContext* p, const char*, int64_t n) {
         p->config->seconds = static_cast<double>(n);
         return true;
     },
     "exit after S whole seconds"},
};

// Exact-name linear search. The instrument shorthands such as --loc are not in the table and are
// handled in the parser.
const StandinOption* findOption(const char* name) {
    for (const StandinOption& o : standinOptions) {
        if (std::strcmp(name, o.name) == 0) {
            return &o;
        }
    }
    return nullptr;
}

// A value must not be the next option: "--set --seconds 1" names a missing
// value, it does not set "--seconds". A negative number is a value.
bool looksLikeOption(const char* text) {
    return text[0] == '-' && text[1] == '-';
}

} // namespace

void printStandinUsage(FILE* out) {
    std::fputs("Usage: vor-link [options]\n"
               "Plays the simulator's IPC server, so that VOR Tavrin can be tried and tested\n"
               "without a simulator. Start it, then the gauge: it connects within a second.\n"
               "Without --approach, --timeline or --flightgear it serves fixed values.\n",
               out);
    for (const StandinOption& o : standinOptions) {
        if (o.group) {
            std::fprintf(out, "%s:\n", o.group);
        }
        char left[40];
        // left holds "NAME METAVAR", or just NAME when there is no value.
        std::snprintf(left, sizeof left, "%s%s%s", o.name, o.metavar ? " " : "",
                      o.metavar ? o.metavar : "");
        // A long option takes a line of its own, its help starts below it.
        std::fprintf(out, std::strlen(left) > 21 ? "  %s\n%24s" : "  %-21s %s", left, "");
        // Each '\n' in the help is followed by 24 spaces, so continuation lines line up with the
        // first.
        for (const char* h = o.help; *h; ++h) {
            std::fputc(*h, out);
            if (*h == '\n') {
                std::fprintf(out, "%24s", "");
            }
        }
        std::fputc('\n', out);
    }
    std::fputs("  --help                this text\n"
               "\n"
               "Values, as vor-snapshot names them: '--loc -40' is '--set loc=-40', and\n"
               "timelines say 'loc=-40'; whole numbers, decimal or 0x hexadecimal (the\n"
               "names tofrom and gsflag are accepted too):\n",
               out);
    printInstrumentOptions(out, "--", " N", false);
    std::fputs("\n"
               "Timeline file: one change a line, '#' starts a comment:\n"
               "  <seconds> NAME=VALUE [NAME=VALUE ...]   from that time on\n"
               "  repeat <seconds>                        loop the timeline with that period\n"
               "\n"
               "Output lines: 'ready class=C pid=P', 'block NAME', 'write 0xOFFSET SIZE: BYTES',\n"
               "'batch R0C4B:1 R0C48:1 ...' (R read, W write, offset:size), 'rate N/s batches=M',\n"
               "'bad record at BYTE: ...'. Ends on Ctrl+C or when killed.\n",
               out);
}

StandinParse parseStandinArgs(int argc, char** argv, StandinConfig* config, FILE* err) {
    *config = StandinConfig{};
    std::snprintf(config->className, sizeof config->className, "%s", "UIPCMAIN");
    config->mode = StandinMode::Fixed;
    config->serverVersion = 0x19980005;
    config->simulatorWord = 0xFADE0001;
    config->replyValue = 1;
    // simType defaults to 1 and only matters when typeGiven is set.
    ParseContext p{config, err, nullptr, false, false, 1, false, false};
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // --help returns at once. Options before it have already been applied, and any error among
        // them has already returned.
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            return StandinParse::Help;
        }
        const StandinOption* o = findOption(a);
        // The shorthand applies only to names that are not table options but are instrument option
        // names.
        if (!o && std::strncmp(a, "--", 2) == 0 && findInstrumentOption(a + 2)) {
            // "--loc -40", as vor-snapshot takes it: the same as "--set loc=-40".
            const char* text = i + 1 < argc ? argv[++i] : nullptr;
            char assignment[300];
            StandinValue v;
            char why[400];
            if (!text || looksLikeOption(text)) {
                std::fprintf(err, "vor-link: %s needs a value: %s N\n", a, a);
                return StandinParse::Error;
            }
            // Builds "loc=-40" and reuses parseAssignment, so the shorthand is checked exactly as
            // --set is.
            int n = std::snprintf(assignment, sizeof assignment, "%s=%s", a + 2, text);
            if (n < 0 || static_cast<size_t>(n) >= sizeof assignment) {
                std::fprintf(err, "vor-link: %s: the value is too long\n", a);
                return StandinParse::Error;
            }
            if (!parseAssignment(assignment, &v, why, sizeof why)) {
                // The reason begins with the key, so the "--" prefix gives, for example, "--loc
                // needs a whole number ...".
                std::fprintf(err, "vor-link: --%s\n", why);
                return StandinParse::Error;
            }
            config->fixed.push_back(v);
            continue;
        }
        if (!o) {
            std::fprintf(err, "vor-link: unknown option '%s' (try --help)\n", a);
            return StandinParse::Error;
        }
        const char* text = nullptr;
        int64_t number = 0;
        if (o->metavar) {
            // The next argument is only peeked at here; it is consumed after the looksLikeOption
            // check passes.
            text = i + 1 < argc ? argv[i + 1] : nullptr;
            if (!text || looksLikeOption(text)) {
                std::fprintf(err, "vor-link: %s needs a value: %s %s\n", a, a, o->metavar);
                return StandinParse::Error;
            }
            ++i;
            // Only options with low <= high are parsed as numbers here; text options check their
            // value in apply.
            if (o->low <= o->high &&
                (!parseWholeNumber(text, &number) || number < o->low || number > o->high)) {
                std::fprintf(
                    err, "vor-link: %s needs a whole number from %lld to %lld, not '%s'\n", a,
                    static_cast<long long>(o->low), static_cast<long long>(o->high), text);
                return StandinParse::Error;
            }
        }
        if (!o->apply(&p, text, number)) {
            return StandinParse::Error;
        }
    }
    // --sim-type alone builds the word from 0xFADE0000. Together with --sim-word or --wrong-type,
    // it replaces only the low half: --sim-word 0x12340000 --sim-type 5 gives 0x12340005.
    if (p.typeGiven && !p.wordGiven) {
        config->simulatorWord = 0xFADE0000 | p.simType;
    } else if (p.typeGiven) {
        config->simulatorWord = (config->simulatorWord & 0xFFFF0000) | p.simType;
    }
    // The conflicts are checked after all options, so the order in which they were given does not
    // matter.
    if (p.navGiven && config->mode != StandinMode::FlightGear) {
        std::fprintf(err,
                     "vor-link: --nav chooses FlightGear's receiver: it needs --flightgear\n");
        return StandinParse::Error;
    }
    if (config->mode == StandinMode::FlightGear && (p.timelinePath || p.approachGiven)) {
        std::fprintf(err, "vor-link: --flightgear excludes --approach and --timeline\n");
        return StandinParse::Error;
    }
    // The timeline is loaded last, only once its conflicts with other modes are ruled out.
    if (p.timelinePath) {
        if (config->mode == StandinMode::Approach) {
            std::fprintf(err, "vor-link: --approach and --timeline exclude each other\n");
            return StandinParse::Error;
        }
        config->mode = StandinMode::Timeline;
        if (!loadStandinTimeline(p.timelinePath, config, err)) {
            return StandinParse::Error;
        }
    }
    return StandinParse::Run;
}

bool loadStandinTimeline(const char* path, StandinConfig* config, FILE* err) {
    struct stat st;
    // Checked before fopen, so a directory gets a message of its own.
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fprintf(err, "vor-link: timeline '%s' is a directory, not a file\n", path);
        return false;
    }
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(err, "vor-link: cannot open timeline '%s'\n", path);
        return false;
    }
    char line[1024];
    int number = 0;
    bool ok = true;
    double lastTime = 0;
    while (ok && std::fgets(line, sizeof line, f)) {
        ++number;
        size_t length = std::strlen(line);
        // A full buffer with no newline, and more still to read, means the line is longer than the
        // buffer holds.
        if (length == sizeof line - 1 && line[length - 1] != '\n' && !std::feof(f)) {
            std::fprintf(err, "%s:%d: line too long\n", path, number);
            ok = false;
            break;
        }
        // Comments are cut off before the line is split into words.
        if (char* hash = std::strchr(line, '#')) {
            *hash = '\0';
        }
        char* words[64];
        int count = 0;
        for (char* w = std::strtok(line, " \t\r\n"); w && count < 64;
             w = std::strtok(nullptr, " \t\r\n")) {
            words[count++] = w;
        }
        if (count == 0) {
            continue;
        }
        if (std::strcmp(words[0], "repeat") == 0) {
            char* end = nullptr;
            // strtod must use the whole word, and the period must be positive and not before the
            // last change so far.
            double period = count == 2 ? std::strtod(words[1], &end) : 0;
            if (count != 2 || *end != '\0' || !(period > 0) || period < lastTime) {
                std::fprintf(err, "%s:%d: 'repeat' needs a period not before the last change\n",
                             path, number);
                ok = false;
            }
            config->repeatPeriod = period;
            continue;
        }
        char* end = nullptr;
        // The time must be a whole word from 0 to 1e7 and not earlier than the previous line.
        // !(time >= 0) also refuses NaN. A line needs at least one assignment after the time.
        double time = std::strtod(words[0], &end);
        if (*end != '\0' || !(time >= 0) || time > 1e7 || time < lastTime || count < 2) {
            std::fprintf(err, "%s:%d: expected '<seconds> NAME=VALUE ...' in time order\n", path,
                         number);
            ok = false;
            // With ok false, the loop's condition ends reading at the next turn.
            continue;
        }
        lastTime = time;
        // Each assignment becomes its own event with the line's time, so one line can change
        // several values at once.
        for (int k = 1; k < count && ok; ++k) {
            StandinValue v;
            char why[200];
            if (!parseAssignment(words[k], &v, why, sizeof why)) {
                std::fprintf(err, "%s:%d: %s\n", path, number, why);
                ok = false;
            } else {
                config->timeline.push_back(StandinTimelineEvent{time, v});
            }
        }
    }
    // ferror tells a read failure apart from the normal end of the file.
    if (ok && std::ferror(f)) {
        std::fprintf(err, "vor-link: cannot read timeline '%s'\n", path);
        ok = false;
    }
    std::fclose(f);
    if (ok && config->timeline.empty()) {
        std::fprintf(err, "vor-link: timeline '%s' holds no changes\n", path);
        ok = false;
    }
    // A 'repeat' line given before later changes is checked again against the final last time:
    // "repeat 10" followed by a change at 12 is refused here.
    if (ok && config->repeatPeriod > 0 && config->repeatPeriod < lastTime) {
        std::fprintf(err, "%s: 'repeat' period is before the last change\n", path);
        ok = false;
    }
    return ok;
}
