// close_signals.cpp - SIGINT, SIGTERM and SIGHUP set a flag (see
// close_signals.h).
#include "display/sdl/close_signals.h"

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
volatile std::sig_atomic_t closeSignalled = 0;

// Async-signal-safe: one store.
extern "C" void onCloseSignal(int) {
    closeSignalled = 1;
}

} // namespace

void catchCloseSignals() {
    if (state.caught) {
        return;
    }
    closeSignalled = 0;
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
    if (!closeSignalled) {
        return false;
    }
    closeSignalled = 0;
    return true;
}
