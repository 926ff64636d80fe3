// standin_posix.cpp - vor-link's native front end: owns the window class
// through the native IPC layer's server side and hands each message to the
// serving core. Ends on SIGINT or SIGTERM (removing its class) or as the
// options say. With --flightgear the class is owned only while FlightGear's
// feed is live.
#include "tools/vor-link/posix/ipc_posix_server.h"
#include "tools/vor-link/standin_flightgear.h"
#include "tools/vor-link/standin_serve.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int) {
    stopRequested = 1;
}

StandinServer server;
StandinFlightGear flightGear;

bool announce(IpcPosixServer* ipc) {
    if (ipcServerAnnounce(ipc, server.config.className)) {
        return true;
    }
    std::fprintf(stderr, "vor-link: cannot own window class %s (another server has it?)\n",
                 server.config.className);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    StandinParse parsed = parseStandinArgs(argc, argv, &server.config, stderr);
    if (parsed == StandinParse::Help) {
        printStandinUsage(stdout);
        std::fputs("\nServer and gauge meet in $XDG_RUNTIME_DIR/vor-tavrin-ipc, else\n"
                   "/tmp/vor-tavrin-ipc-<uid>; tests give each run its own with VOR_IPC_DIR.\n",
                   stdout);
        return 0;
    }
    if (parsed == StandinParse::Error) {
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const bool bridge = server.config.mode == StandinMode::FlightGear;
    IpcPosixServer ipc{};
    if (!announce(&ipc)) {
        return 1;
    }
    server.out = stdout;
    if (bridge) {
        ipcServerClose(&ipc); // offered once FlightGear's feed is live
        if (!startStandinFlightGear(&flightGear, server.config, stdout)) {
            std::fprintf(stderr, "vor-link: cannot use sockets to reach FlightGear\n");
            return 1;
        }
    }
    startStandinServer(&server, bridge ? standinFlightGearSource(&flightGear)
                                       : standinConfiguredSource(&server));
    std::printf("ready class=%s pid=%d\n", server.config.className, static_cast<int>(getpid()));
    std::fflush(stdout);

    int status = 0;
    while (!stopRequested && standinTick(&server)) {
        if (bridge) {
            bool offer = tickStandinFlightGear(&flightGear);
            if (offer && !ipc.announced && !announce(&ipc)) {
                status = 1;
                break;
            }
            if (!offer && ipc.announced) {
                ipcServerClose(&ipc); // the gauge sees the link go
            }
            if (!ipc.announced) {
                standinSleep(50);
                continue;
            }
        }
        IpcPosixMessage message;
        if (!ipcServerReceive(&ipc, bridge ? 50 : 100, &message)) {
            continue;
        }
        StandinOutcome o = standinHandleMessage(&server, message.message, message.firstParam);
        if (o.answer) {
            ipcServerReply(&ipc, message, o.reply);
        }
        if (o.done) {
            break;
        }
    }
    stopStandinServer(&server);
    ipcServerClose(&ipc);
    if (bridge) {
        stopStandinFlightGear(&flightGear);
    }
    return status;
}
