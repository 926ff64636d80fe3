// close_signals.cpp - SIGINT, SIGTERM and SIGHUP set a flag (see
// close_signals.h).
#include "display/sdl/close_signals.h"

#include <atomic>
#include <csignal>

namespace {

constexpr int CloseSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CloseSignalCount = sizeof CloseSignals / sizeof CloseSignals[0];

struct CloseSignalState {
    bool caught;
    bool installed[CloseSignalCount];
    struct sigaction former[CloseSignalCount];
};

CloseSignalState state;
// The handler may run on any thread of the process (a link thread among
// them), the event poll reads it on the main thread: a lock-free atomic is
// both safe in a handler and seen across threads, which volatile
// sig_atomic_t promises only within one thread.
std::atomic<bool> closeSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: one lock-free store.
extern "C" void onCloseSignal(int) {
    closeSignalled.store(true, std::memory_order_relaxed);
}

} // namespace

void catchCloseSignals() {
    if (state.caught) {
        return;
    }
    closeSignalled.store(false, std::memory_order_relaxed);
    for (int i = 0; i < CloseSignalCount; ++i) {
        state.installed[i] = false;
        if (sigaction(CloseSignals[i], nullptr, &state.former[i]) != 0 ||
            state.former[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction act {};
        act.sa_handler = onCloseSignal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART;
        state.installed[i] = sigaction(CloseSignals[i], &act, nullptr) == 0;
    }
    state.caught = true;
}

void releaseCloseSignals() {
    if (!state.caught) {
        return;
    }
    for (int i = 0; i < CloseSignalCount; ++i) {
        if (state.installed[i]) {
            sigaction(CloseSignals[i], &state.former[i], nullptr);
        }
    }
    state.caught = false;
}

bool takeCloseSignal() {
    return closeSignalled.exchange(false, std::memory_order_relaxed);
}
