// vor_link_posix.cpp - vor-link's native front end: owns the window class
// through the native IPC layer's server side while the server says to offer
// it, and hands each message to the server. Ends on SIGINT or SIGTERM
// (removing its class) or as the options say. Names no source.
#include "tools/vor-link/link_options.h"
#include "tools/vor-link/server/link_server.h"
#include "tools/vor-link/server/posix/ipc_posix_server.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Set by the handler, read by the loop: lock-free, so the handler may store it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onStopSignal(int) {
    stopRequested.store(true, std::memory_order_relaxed);
}

bool announce(IpcPosixServer* ipc) {
    if (ipcServerAnnounce(ipc, linkServer.config.className)) {
        return true;
    }
    std::fprintf(stderr, "vor-link: cannot own window class %s (another server has it?)\n",
                 linkServer.config.className);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    LinkParse parsed = parseLinkArgs(argc, argv, stderr);
    if (parsed == LinkParse::Help) {
        printLinkUsage(stdout);
        std::fputs("\nServer and gauge meet in $XDG_RUNTIME_DIR/vor-tavrin-ipc, else\n"
                   "/tmp/vor-tavrin-ipc-<uid>; tests give each run its own with VOR_IPC_DIR.\n",
                   stdout);
        return 0;
    }
    if (parsed == LinkParse::Error) {
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // Refused at once when another server owns the class; offered below
    // while the source is live.
    IpcPosixServer ipc{};
    if (!announce(&ipc)) {
        return 1;
    }
    ipcServerClose(&ipc);
    linkServer.out = stdout;
    if (!startLinkServer(stderr)) {
        return 1;
    }
    int status = 0;
    bool ready = false;
    while (!stopRequested.load(std::memory_order_relaxed)) {
        LinkTick tick = tickLinkServer();
        if (tick.end) {
            break;
        }
        if (tick.offer && !ipc.announced && !announce(&ipc)) {
            status = 1;
            break;
        }
        if (!tick.offer && ipc.announced) {
            ipcServerClose(&ipc); // the gauge sees the link go
        }
        if (!ready) {
            std::printf("ready class=%s pid=%d\n", linkServer.config.className,
                        static_cast<int>(getpid()));
            std::fflush(stdout);
            ready = true;
        }
        if (!ipc.announced) {
            serverSleep(50);
            continue;
        }
        IpcPosixMessage message;
        if (!ipcServerReceive(&ipc, 50, &message)) {
            continue;
        }
        LinkOutcome o = handleLinkMessage(message.message, message.firstParam);
        if (o.answer) {
            ipcServerReply(&ipc, message, o.reply);
        }
        if (o.done) {
            break;
        }
    }
    stopLinkServer();
    ipcServerClose(&ipc);
    return status;
}
