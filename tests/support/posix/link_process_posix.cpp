// link_process_posix.cpp - the tests' vor-link as a child process: fork and
// exec with its output in a file and a death signal tied to this process,
// ended by signals to its PID (see link_process.h).
#include "simlink/posix/ipc_posix_shared.h"
#include "tests/support/link_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> isolatedDirectories;

// At exit: the directories this process made, with what is in them, and the
// shared memory named after them (a link still open at exit is never closed).
void removeIsolatedDirectories() {
    for (const std::string& dir : isolatedDirectories) {
        setenv("VOR_IPC_DIR", dir.c_str(), 1);
        char prefix[300];
        if (ipcPosixMappingName("x", prefix, sizeof prefix)) {
            size_t length = std::strlen(prefix) - 2; // without "/" and "x"
            if (DIR* d = opendir("/dev/shm")) {
                while (dirent* e = readdir(d)) {
                    if (std::strncmp(e->d_name, prefix + 1, length) == 0) {
                        shm_unlink((std::string("/") + e->d_name).c_str());
                    }
                }
                closedir(d);
            }
        }
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                    unlink((dir + "/" + e->d_name).c_str());
                }
            }
            closedir(d);
        }
        rmdir(dir.c_str());
    }
}

void signalAndReap(LinkProcess* process, int signalNumber) {
    if (process->pid == 0) {
        return;
    }
    pid_t pid = static_cast<pid_t>(process->pid);
    kill(pid, signalNumber);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    process->pid = 0;
}

} // namespace

std::string useIsolatedIpcDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vor-ipc-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        return {};
    }
    setenv("VOR_IPC_DIR", buffer.data(), 1);
    if (isolatedDirectories.empty()) {
        std::atexit(removeIsolatedDirectories);
    }
    isolatedDirectories.push_back(buffer.data());
    return buffer.data();
}

bool startLinkProcess(LinkProcess* process, const std::vector<std::string>& arguments) {
    static int counter = 0;
    const char* dir = std::getenv("VOR_IPC_DIR");
    process->outputPath = std::string(dir ? dir : "/tmp") + "/vor-link-" +
                          std::to_string(getpid()) + "-" + std::to_string(++counter) + ".out";
    // Everything the child needs is made before the fork: between fork and
    // exec it makes only async-signal-safe calls.
    std::vector<std::string> all{VOR_LINK_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const char* output = process->outputPath.c_str();
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Killed when this test process dies, however it dies; the check
        // after closes the window in which the parent died before the call.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(126);
        }
        int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) {
            _exit(126);
        }
        // None of the test's descriptors (a death test's pipe, sockets):
        // the server holds nothing of the test open.
        if (close_range(3, ~0U, 0) != 0) {
            for (int other = 3; other < 1024; ++other) {
                close(other);
            }
        }
        execve(VOR_LINK_PATH, argv.data(), environ);
        _exit(127);
    }
    process->pid = pid > 0 ? static_cast<uint32_t>(pid) : 0;
    return pid > 0 && waitForLinkOutput(*process, "ready ", 20.0);
}

bool linkProcessRunning(const LinkProcess& process) {
    return process.pid != 0 && kill(static_cast<pid_t>(process.pid), 0) == 0;
}

void killLinkProcess(LinkProcess* process) {
    signalAndReap(process, SIGKILL);
}

void endLinkProcess(LinkProcess* process) {
    signalAndReap(process, SIGTERM);
}

bool linkProcessEnded(LinkProcess* process, double seconds) {
    double deadline = monotonicSeconds() + seconds;
    while (process->pid != 0) {
        int status = 0;
        pid_t pid = static_cast<pid_t>(process->pid);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            process->pid = 0;
            return true;
        }
        if (monotonicSeconds() > deadline) {
            return false;
        }
        usleep(5000);
    }
    return true;
}

bool processGone(uint32_t pid, double seconds) {
    // Not our child: once ended it is a zombie until its new parent reaps it,
    // which kill(pid, 0) does not tell from a live one.
    std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    double deadline = monotonicSeconds() + seconds;
    for (;;) {
        char text[512] = {};
        FILE* f = std::fopen(stat.c_str(), "r");
        size_t n = f ? std::fread(text, 1, sizeof text - 1, f) : 0;
        if (f) {
            std::fclose(f);
        }
        const char* close = n ? std::strrchr(text, ')') : nullptr;
        if (!close || close[1] == '\0' || close[2] == 'Z' || close[2] == 'X') {
            return true;
        }
        if (monotonicSeconds() > deadline) {
            return false;
        }
        usleep(5000);
    }
}
