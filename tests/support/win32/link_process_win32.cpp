// link_process_win32.cpp - the tests' vor-link as a child process on
// Windows: CreateProcessA in a job object that ends it with this process,
// its output in a file, ended by TerminateProcess on its handle (see
// link_process.h).
#include "tests/support/link_process.h"

#include <windows.h>

#include <string>

std::string useIsolatedIpcDirectory() {
    return ".";
}

namespace {

// The build passes the path as the cross build knows it; under Wine a Unix
// path is reached through drive Z:.
std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
    }
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// One job for every server this process starts: when the process ends, in
// whatever way, its last handle to the job closes and the job's processes
// are killed. Null when jobs are not to be had: the servers then outlive a
// crash.
HANDLE serverJob() {
    static HANDLE job = [] {
        HANDLE j = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (j && !SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits,
                                          sizeof limits)) {
            CloseHandle(j);
            j = nullptr;
        }
        return j;
    }();
    return job;
}

void reap(LinkProcess* process) {
    if (process->handle) {
        WaitForSingleObject(reinterpret_cast<HANDLE>(process->handle), 30000);
        CloseHandle(reinterpret_cast<HANDLE>(process->handle));
    }
    process->handle = 0;
    process->pid = 0;
}

} // namespace

bool startLinkProcess(LinkProcess* process, const std::vector<std::string>& arguments) {
    static int counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    process->outputPath = std::string(temp) + "vor-link-" + std::to_string(GetCurrentProcessId()) +
                          "-" + std::to_string(++counter) + ".out";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(process->outputPath.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string exe = windowsPath(VOR_LINK_PATH);
    std::string commandLine = "\"" + exe + "\"";
    for (const std::string& a : arguments) {
        commandLine += " \"" + a + "\"";
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION info{};
    // Suspended until it is in the job, so that it never runs outside it.
    BOOL made = CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
    CloseHandle(output);
    if (!made) {
        return false;
    }
    if (HANDLE job = serverJob()) {
        AssignProcessToJobObject(job, info.hProcess);
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    process->handle = reinterpret_cast<uintptr_t>(info.hProcess);
    process->pid = info.dwProcessId;
    return waitForLinkOutput(*process, "ready ", 60.0);
}

bool linkProcessRunning(const LinkProcess& process) {
    return process.handle &&
           WaitForSingleObject(reinterpret_cast<HANDLE>(process.handle), 0) == WAIT_TIMEOUT;
}

void killLinkProcess(LinkProcess* process) {
    if (process->handle) {
        TerminateProcess(reinterpret_cast<HANDLE>(process->handle), 1);
    }
    reap(process);
}

void endLinkProcess(LinkProcess* process) {
    killLinkProcess(process);
}

bool linkProcessEnded(LinkProcess* process, double seconds) {
    double deadline = monotonicSeconds() + seconds;
    while (process->handle) {
        if (!linkProcessRunning(*process)) {
            reap(process);
            return true;
        }
        if (monotonicSeconds() > deadline) {
            return false;
        }
        Sleep(5);
    }
    return true;
}

bool processGone(uint32_t pid, double seconds) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) {
        return true;
    }
    bool gone = WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000)) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}
