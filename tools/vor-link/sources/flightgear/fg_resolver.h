// fg_resolver.h - a host name resolved on a thread of its own, so that the
// source's tick, and with it the serving of the gauge, never waits for the
// network's resolver (which can take seconds, or tens of them).
//
//   FgResolver* r = startFgResolver("fg.example", 5401, resolveFgAddress);
//   each tick: switch (checkFgResolver(r, &address)) ...   // Pending, Found, Failed
//   dropFgResolver(r);   // when done with it, whatever its state
//
// The record is shared by the caller and the thread: whichever lets go last
// frees it, so a caller may drop a resolver whose thread still waits; the
// thread then ends on its own. At most one thread per resolver.
#pragma once

#include "tools/vor-link/sources/flightgear/fg_telnet.h"

#include <cstdint>

using FgResolveFunction = bool (*)(const char* host, uint16_t port, bool numericOnly,
                                   FgAddress* out);

struct FgResolver;

enum class FgResolved { Pending, Found, Failed };

// Starts resolving host:port with resolve (blocking, on the new thread);
// null when the thread could not be started or host is too long.
FgResolver* startFgResolver(const char* host, uint16_t port, FgResolveFunction resolve);
// Never waits; the address once Found.
FgResolved checkFgResolver(FgResolver* resolver, FgAddress* out);
// The caller's part given up; harmless on null.
void dropFgResolver(FgResolver* resolver);
