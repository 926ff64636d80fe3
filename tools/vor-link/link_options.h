// link_options.h - vor-link's command line: options as rows, grouped, from
// which both the parser and --help are made. The server's groups (Output,
// Server, Faults: server/server_options.cpp) and each source's own options
// (sources/*/) are rows of the same kind.
//
// A row without a metavar takes no value; one with a metavar takes the next
// argument (or, when optional, takes it only if it is not an option; apply
// then gets a null text when it was left out, as in "--relay" alone). With
// low <= high the value must be a whole number in that range, checked before
// the row acts; otherwise it is text, which apply checks. A row acts by
// setting *flag, storing the number in *number32 or *number64, and/or
// calling apply, which reports its own error on err.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct LinkOption {
    // Each member has its default, so that a row names only what it uses.
    const char* name = nullptr;    // without the leading "--"
    const char* oldName = nullptr; // an older spelling also taken, or null
    const char* metavar = nullptr; // null: no value
    bool optional = false;         // the value may be left out
    int64_t low = 0;
    int64_t high = 0;
    bool* flag = nullptr;
    uint32_t* number32 = nullptr;
    uint64_t* number64 = nullptr;
    bool (*apply)(const LinkOption& option, const char* text, int64_t number, FILE* err) = nullptr;
    const char* help = nullptr; // '\n' continues on an indented line; null: not listed
    bool showRange = false;     // --help adds "(low..high)"
};

// low > high: the value is text.
constexpr int64_t LinkTextValue = 1;

using LinkApply = bool (*)(const LinkOption& option, const char* text, int64_t number, FILE* err);

// Row makers, so that a table of options reads as what each one does.
// --NAME: sets *flag.
constexpr LinkOption flagOption(const char* name, bool* flag, const char* help) {
    return LinkOption{.name = name, .flag = flag, .help = help};
}
// --NAME: calls apply.
constexpr LinkOption actionOption(const char* name, LinkApply apply, const char* help) {
    return LinkOption{.name = name, .apply = apply, .help = help};
}
// --NAME METAVAR: text that apply checks and takes.
constexpr LinkOption textOption(const char* name, const char* metavar, LinkApply apply,
                                const char* help) {
    return LinkOption{
        .name = name, .metavar = metavar, .low = LinkTextValue, .apply = apply, .help = help};
}
// --NAME METAVAR: a whole number from low to high into *number (32 or 64
// bits).
template <class Number>
constexpr LinkOption numberOption(const char* name, const char* metavar, int64_t low, int64_t high,
                                  Number* number, const char* help) {
    LinkOption o{.name = name, .metavar = metavar, .low = low, .high = high, .help = help};
    if constexpr (sizeof(Number) == 4) {
        o.number32 = number;
    } else {
        o.number64 = number;
    }
    return o;
}
// The same row, also setting *given when the option is met.
constexpr LinkOption alsoFlag(LinkOption option, bool* given) {
    option.flag = given;
    return option;
}
// The same row, also calling apply.
constexpr LinkOption alsoApply(LinkOption option, LinkApply apply) {
    option.apply = apply;
    return option;
}

struct LinkOptionGroup {
    const char* title;
    const LinkOption* options;
    size_t count;
    void (*notes)(FILE* out); // lines of --help after the group's options; may be null
};

enum class LinkParse { Run, Help, Error };

// Reads the command line into linkServer.config, the chosen source
// (linkServer.source) and that source's own state. Error: one line on err.
LinkParse parseLinkArgs(int argc, char** argv, FILE* err);
// The whole --help text.
void printLinkUsage(FILE* out);

// The server's groups (server/server_options.cpp), in the order of --help.
extern const LinkOptionGroup linkServerOptionGroups[];
extern const size_t linkServerOptionGroupCount;
// A value must not be the next option: "--set --seconds 1" names a missing
// value, it does not set "--seconds". A negative number is a value.
bool looksLikeLinkOption(const char* text);
