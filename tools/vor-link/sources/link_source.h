// link_source.h - a source of the values vor-link serves: one row of the
// table in link_sources.cpp, as SDL keeps its video drivers. Each source
// lives in a folder of its own under sources/, keeps its state in one record
// of its own, and is chosen by an option of its own name (--demo,
// --flightgear HOST:PORT); with none, the first row, the demo.
//
// The server calls a source only through its row, from one thread:
//   reset   back to the defaults, before the options are read
//   open    once the options are read: false when it cannot run (why on err)
//   tick    about every 50 ms and before every batch: takes what has arrived
//           without waiting, and stores its values into the table (t:
//           seconds since the server started)
//   live    whether the gauge may connect; when not, why not in one line
//           (why may be null: not asked). The server window is offered, and
//           batches are served, while it is live.
//   stats   one line for --stats, once a second (null: none)
//   close   lets go of what open took
//
// Adding a source: a folder sources/NAME/ holding its CMakeLists.txt (one
// line: target_sources(vor_link_core PRIVATE ...); sources/CMakeLists.txt
// adds every folder there), its files, and among them the definition of its
// row (const LinkSource NAMESource = {"NAME", ...}); then that row in the
// table of link_sources.cpp (its extern declaration and its place in
// linkSources). Its options start with --NAME; the parser, --help, the
// window's offer rule and the statistics need nothing else.
#pragma once

#include "tools/vor-link/link_options.h"
#include "tools/vor-link/server/link_server.h"

#include <cstddef>
#include <cstdio>

struct LinkSource {
    const char* name;          // its option is --NAME
    const char* description;   // one line of --help, beside --NAME
    const LinkOption* options; // options[0] is --NAME itself
    size_t optionCount;
    void (*reset)();
    bool (*open)(FILE* out, FILE* err);
    void (*tick)(double t, LinkTable* table);
    bool (*live)(const char** why);
    void (*stats)(FILE* out);
    void (*close)();
};

extern const LinkSource* const linkSources[];
extern const size_t linkSourceCount;
