// fg_resolver.cpp - host names resolved off the tick (see fg_resolver.h).
#include "tools/vor-link/sources/flightgear/fg_resolver.h"

#include <atomic>
#include <cstring>

// Shared by the caller and the resolving thread; owners counts how many of them still hold it.
struct FgResolver {
    std::atomic<int> owners; // the caller and the thread
    std::atomic<FgResolved> state;
    FgResolveFunction resolve;
    char host[256];
    uint16_t port;
    FgAddress address; // written by the thread before state turns Found
};

namespace {

void release(FgResolver* r) {
    // fetch_sub returns the count before the decrement, so 1 means this was the last owner.
    // acq_rel makes the other side's writes visible before the delete.
    if (r->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete r;
    }
}

void resolveOnThread(void* argument) {
    auto* r = static_cast<FgResolver*>(argument);
    FgAddress address{};
    // numericOnly is false, so this call may wait on the system's resolver; it runs only on this
    // thread.
    bool found = r->resolve(r->host, r->port, false, &address);
    r->address = address;
    // The release store publishes the address written just above to the acquire load in
    // checkFgResolver.
    r->state.store(found ? FgResolved::Found : FgResolved::Failed, std::memory_order_release);
    release(r);
}

} // namespace

FgResolver* startFgResolver(const char* host, uint16_t port, FgResolveFunction resolve) {
    size_t n = std::strlen(host);
    auto* r = new FgResolver{};
    // The host must fit with its NUL, so 255 characters at most.
    if (n >= sizeof r->host) {
        delete r;
        return nullptr;
    }
    std::memcpy(r->host, host, n + 1);
    r->port = port;
    r->resolve = resolve;
    r->state.store(FgResolved::Pending);
    // Two owners from the start. If the thread cannot start, it never took its share, so the
    // record is deleted directly.
    r->owners.store(2);
    if (!startFgThread(resolveOnThread, r)) {
        delete r;
        return nullptr;
    }
    return r;
}

FgResolved checkFgResolver(FgResolver* resolver, FgAddress* out) {
    // out is written only on Found, so a Pending or Failed answer leaves the caller's address
    // untouched.
    FgResolved state = resolver->state.load(std::memory_order_acquire);
    if (state == FgResolved::Found) {
        *out = resolver->address;
    }
    return state;
}

void dropFgResolver(FgResolver* resolver) {
    if (resolver) {
        release(resolver);
    }
}
