// link_process.h - vor-link in a process of its own, for the tests: started
// with arguments, its output collected in a file, waited on for a line, and
// ended by its process id.
//
// The server never outlives the test process that started it, however that
// process ends (a crash, an abort, ctest's time-out): natively the child asks
// the kernel for SIGKILL when its parent dies (PR_SET_PDEATHSIG, set between
// fork and exec), on Windows it runs in a job object that kills its
// processes when the test's last handle to it closes. Start it from the
// thread that lives as long as the test (gtest's main thread): natively the
// signal follows the thread that forked.
//
// Natively each test gets its own IPC directory (VOR_IPC_DIR, set by
// useIsolatedIpcDirectory before anything else), so tests that run in
// parallel never find each other's servers. Under Windows window classes are
// global to the desktop: those tests hold a ctest resource lock instead.
//   link_process.cpp                 the output, portable
//   posix/link_process_posix.cpp     fork and exec, signals
//   win32/link_process_win32.cpp     CreateProcessA in a job, TerminateProcess
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LinkProcess {
    uint32_t pid;     // 0: not running
    uintptr_t handle; // the process handle on Windows
    std::string outputPath;
};

// Natively: a fresh private directory for this process's IPC objects,
// exported as VOR_IPC_DIR; its path. Under Windows: ".".
std::string useIsolatedIpcDirectory();
// Starts the vor-link built beside the tests with these arguments and waits
// for its "ready" line.
bool startLinkProcess(LinkProcess* process, const std::vector<std::string>& arguments);
// All it printed so far, without carriage returns.
std::string linkOutput(const LinkProcess& process);
// Waits until the output holds text at least count times; false at the
// deadline or when the process has ended.
bool waitForLinkOutput(const LinkProcess& process, const std::string& text, double seconds,
                       int count = 1);
// Ends the process at once (SIGKILL, TerminateProcess) and reaps it.
void killLinkProcess(LinkProcess* process);
// Asks it to end (SIGTERM; TerminateProcess on Windows) and reaps it.
void endLinkProcess(LinkProcess* process);
// True once the process has ended by itself (reaped then).
bool linkProcessEnded(LinkProcess* process, double seconds);
// True while it runs.
bool linkProcessRunning(const LinkProcess& process);
// True once no process of this id runs (one not our child: a grandchild).
bool processGone(uint32_t pid, double seconds);
// Seconds on a monotonic clock.
double monotonicSeconds();
