// bench_floor.cpp - the floor for scripts/bench: a program that only wakes as
// the gauge does, so that the gauge's figures can be read as a ratio to what
// its design costs before it does any work (native, POSIX).
//
//   vor-bench-floor idle
//       A 10 ms loop (the main loop's pass pause) and a 1 s loop on a second
//       thread (the connector's pause), nothing else. Runs until killed.
//   vor-bench-floor connected
//       The same, plus a poller thread: a 1-byte round trip over a Unix
//       socket pair to a second process, then a 1 ms pause, cycle after
//       cycle. The second process echoes the byte and prints
//       "rate N/s batches=M" once a second, as `vor-link --stats` does.
//       Runs until killed; the echo process ends when the pair closes.
//   vor-bench-floor pingpong SECONDS
//       The floor of one round trip: a 1-byte ping-pong over a socket pair
//       between two threads, back to back, as `vor-bench-probe roundtrips`
//       runs the gauge's batch. Prints "roundtrips_per_s N" and
//       "roundtrip_us median M p99 P".
//
// Every pause is the gauge's own pauseMilliseconds, with its timer slack.
// Limits: Linux and other POSIX systems; no X, no IPC directory.
#include "app/pause.h"
#include "tests/support/percentile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__linux__)
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t PassPause = 10;
constexpr uint32_t ConnectorPause = 1000;
constexpr uint32_t PollerPause = 1;

bool sendByte(int fd, char byte) {
    for (;;) {
        ssize_t n = write(fd, &byte, 1);
        if (n == 1) {
            return true;
        }
        if (n < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool receiveByte(int fd, char* byte) {
    for (;;) {
        ssize_t n = read(fd, byte, 1);
        if (n == 1) {
            return true;
        }
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

// The second process: echoes every byte and reports the rate once a second.
[[noreturn]] void echoProcess(int fd) {
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    uint64_t batches = 0;
    uint64_t atLastReport = 0;
    Clock::time_point lastReport = Clock::now();
    char byte = 0;
    while (receiveByte(fd, &byte) && sendByte(fd, byte)) {
        ++batches;
        Clock::time_point now = Clock::now();
        double span = std::chrono::duration<double>(now - lastReport).count();
        if (span >= 1.0) {
            std::printf("rate %.0f/s batches=%llu\n",
                        static_cast<double>(batches - atLastReport) / span,
                        static_cast<unsigned long long>(batches));
            std::fflush(stdout);
            lastReport = now;
            atLastReport = batches;
        }
    }
    _exit(0);
}

void connectorLoop() {
    for (;;) {
        pauseMilliseconds(ConnectorPause);
    }
}

void pollerLoop(int fd) {
    char byte = 1;
    while (sendByte(fd, byte) && receiveByte(fd, &byte)) {
        pauseMilliseconds(PollerPause);
    }
}

int runFloor(bool connected) {
    int pair[2] = {-1, -1};
    if (connected) {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
            std::perror("floor: socketpair");
            return 1;
        }
        std::fflush(stdout);
        pid_t child = fork();
        if (child < 0) {
            std::perror("floor: fork");
            return 1;
        }
        if (child == 0) {
            close(pair[0]);
            echoProcess(pair[1]);
        }
        close(pair[1]);
        std::thread(pollerLoop, pair[0]).detach();
    }
    std::thread(connectorLoop).detach();
    for (;;) {
        pauseMilliseconds(PassPause);
    }
}

int runPingPong(double seconds) {
    int pair[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        std::perror("floor: socketpair");
        return 1;
    }
    std::thread echo([fd = pair[1]] {
        char byte = 0;
        while (receiveByte(fd, &byte) && sendByte(fd, byte)) {
        }
    });
    std::vector<double> trips;
    trips.reserve(1 << 20);
    Clock::time_point start = Clock::now();
    Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    char byte = 1;
    Clock::time_point now = start;
    while (now < end) {
        Clock::time_point t0 = now;
        if (!sendByte(pair[0], byte) || !receiveByte(pair[0], &byte)) {
            break;
        }
        now = Clock::now();
        trips.push_back(std::chrono::duration<double, std::micro>(now - t0).count());
    }
    double elapsed = std::chrono::duration<double>(now - start).count();
    shutdown(pair[0], SHUT_RDWR);
    echo.join();
    close(pair[0]);
    close(pair[1]);
    std::printf("roundtrips_per_s %.0f\n", static_cast<double>(trips.size()) / elapsed);
    std::printf("roundtrip_us median %.1f p99 %.1f\n", percentile(trips, 0.5),
                percentile(trips, 0.99));
    return trips.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "idle") == 0) {
        return runFloor(false);
    }
    if (argc == 2 && std::strcmp(argv[1], "connected") == 0) {
        return runFloor(true);
    }
    if (argc == 3 && std::strcmp(argv[1], "pingpong") == 0) {
        double seconds = std::atof(argv[2]);
        if (seconds > 0) {
            return runPingPong(seconds);
        }
    }
    std::fprintf(stderr, "usage: vor-bench-floor idle | connected | pingpong SECONDS\n");
    return 2;
}
