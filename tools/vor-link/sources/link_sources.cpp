// link_sources.cpp - the table of vor-link's sources (see link_source.h):
// the first is chosen when the options name none.
#include "tools/vor-link/sources/link_source.h"

extern const LinkSource demoSource;       // sources/demo/
extern const LinkSource flightgearSource; // sources/flightgear/

const LinkSource* const linkSources[] = {
    &demoSource,
    &flightgearSource,
};
const size_t linkSourceCount = sizeof linkSources / sizeof linkSources[0];
