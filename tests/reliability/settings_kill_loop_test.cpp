// settings_kill_loop_test.cpp - saveSettings() killed at random moments, a
// thousand times, never leaves "Brivane.ini" empty or damaged.
//
// Each round starts a child that saves in a loop in a scratch directory, the
// window x taking a new value at every save; once the child has finished its
// first save the parent waits a random 0-3 ms and kills it (POSIX: fork and
// SIGKILL; Windows: the test executable started again as the child, ended
// with TerminateProcess). The file must then be one of this round's saves,
// byte for byte the four lines the gauge writes. Each save removes the
// temporary files that the killed children left, so the folder ends with the
// file and at most the one temporary file of the save the last kill cut short.
//
// A second test puts leftover names of a running child and of an ended one
// beside the file and checks that a save removes only the ended one's.
//
// The executable has its own main(): started with "--save-forever FIRSTX
// HANDLE" or "--idle 0 HANDLE" it is the Windows child, otherwise it runs
// the tests.
#include "settings/settings.h"
#include "settings/temp_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int Kills = 1000;
constexpr int32_t RoundStride = 1000000; // round r saves x = r * stride + n
constexpr int8_t Light = 1;
constexpr int32_t WindowY = -40;

std::string gaugeFile(int32_t x) {
    return "[system]\r\nlight = " + std::to_string(Light) +
           "\r\nPosWindowX = " + std::to_string(x) + "\r\nPosWindowY = " + std::to_string(WindowY) +
           "\r\n";
}

std::string readFile(const fs::path& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The x value of a complete gauge file, or false when the bytes are anything
// else (empty, cut short, mixed).
bool parseGaugeFile(const std::string& bytes, int32_t* x) {
    const std::string head = "[system]\r\nlight = 1\r\nPosWindowX = ";
    if (bytes.compare(0, head.size(), head) != 0) {
        return false;
    }
    size_t end = bytes.find('\r', head.size());
    if (end == std::string::npos || end == head.size() || end - head.size() > 11) {
        return false;
    }
    long long value = std::strtoll(bytes.c_str() + head.size(), nullptr, 10);
    if (value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *x = static_cast<int32_t>(value);
    return bytes == gaugeFile(*x);
}

// The child's work: a first save, the signal that it is done, then saves
// until it is killed. `signalReady` returns false when the parent is gone.
template <typename Ready> [[noreturn]] void saveForever(int32_t firstX, Ready signalReady) {
    settings = Settings{Light, firstX, WindowY};
    saveSettings();
    if (!signalReady()) {
        std::_Exit(3);
    }
    for (int32_t n = 1;; ++n) {
        settings.windowX = firstX + n;
        saveSettings();
    }
}

// What a child does: save in a loop, or only run (and never save).
enum class Child { Saver, Idle };

#ifdef _WIN32
std::string selfPath;

struct Saver {
    PROCESS_INFORMATION process;
};

// Under Wine on a busy machine, about one CreateProcessA in several thousand
// fails with ERROR_INTERNAL_ERROR: the new process died while Wine was still
// starting it, before any code of ours ran. Such a start is made again (at
// most twice more) and counted; any other failure fails the round.
int restartedStarts = 0;

// Starts the child in the current directory; true once its first save is
// done (a saver) or it runs (an idle one).
bool startChild(Child kind, int32_t firstX, Saver* saver) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
            return false;
        }
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        std::string command =
            "\"" + selfPath + "\" " + (kind == Child::Saver ? "--save-forever " : "--idle ") +
            std::to_string(firstX) + " " + std::to_string(reinterpret_cast<uintptr_t>(writeEnd));
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        saver->process = PROCESS_INFORMATION{};
        const BOOL started = CreateProcessA(selfPath.c_str(), command.data(), nullptr, nullptr,
                                            TRUE, 0, nullptr, nullptr, &startup, &saver->process);
        const DWORD error = started ? 0 : GetLastError();
        CloseHandle(writeEnd);
        if (!started) {
            CloseHandle(readEnd);
            std::printf("CreateProcessA failed, error %lu\n", static_cast<unsigned long>(error));
            if (error != ERROR_INTERNAL_ERROR) {
                return false;
            }
            ++restartedStarts;
            continue;
        }
        char byte = 0;
        DWORD got = 0;
        const bool ready = ReadFile(readEnd, &byte, 1, &got, nullptr) && got == 1;
        CloseHandle(readEnd);
        if (!ready) {
            DWORD code = 0;
            WaitForSingleObject(saver->process.hProcess, 10000);
            GetExitCodeProcess(saver->process.hProcess, &code);
            std::printf("child ended before it was ready, exit code 0x%lx\n",
                        static_cast<unsigned long>(code));
        }
        return ready;
    }
    return false;
}

bool killSaver(Saver* saver) {
    bool ok = TerminateProcess(saver->process.hProcess, 9) != 0 &&
              WaitForSingleObject(saver->process.hProcess, 30000) == WAIT_OBJECT_0;
    CloseHandle(saver->process.hThread);
    CloseHandle(saver->process.hProcess);
    return ok;
}

void pause(int microseconds) {
    Sleep(static_cast<DWORD>(microseconds / 1000));
}
#else
int restartedStarts = 0; // a failed fork fails the round: nothing is started again

struct Saver {
    pid_t pid;
};

bool startChild(Child kind, int32_t firstX, Saver* saver) {
    int ready[2];
    if (::pipe(ready) != 0) {
        return false;
    }
    saver->pid = ::fork();
    if (saver->pid == 0) {
        ::close(ready[0]);
        auto signalReady = [&] {
            char byte = 1;
            return ::write(ready[1], &byte, 1) == 1;
        };
        if (kind == Child::Idle) {
            signalReady();
            for (;;) {
                ::pause();
            }
        }
        saveForever(firstX, signalReady);
    }
    ::close(ready[1]);
    char byte = 0;
    bool ok = saver->pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return ok;
}

bool killSaver(Saver* saver) {
    int status = 0;
    return ::kill(saver->pid, SIGKILL) == 0 && ::waitpid(saver->pid, &status, 0) == saver->pid &&
           WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void pause(int microseconds) {
    ::usleep(static_cast<useconds_t>(microseconds));
}
#endif

class SettingsKillLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        oldCwd = fs::current_path();
        dir =
            fs::temp_directory_path() / ("vor-kill-loop-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(fs::create_directory(dir));
        fs::current_path(dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::current_path(oldCwd, ignored);
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    fs::path oldCwd;
};

TEST_F(SettingsKillLoop, FileIsAlwaysOneCompleteSave) {
    const fs::path file = dir / "Brivane.ini";
    std::mt19937 random(20261211);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);

    int32_t previous = 0;
    int pastFirstSave = 0; // rounds whose file is a later save than the first
    for (int round = 1; round <= Kills; ++round) {
        const int32_t firstX = round * RoundStride;
        Saver saver;
        ASSERT_TRUE(startChild(Child::Saver, firstX, &saver))
            << "round " << round << ": child did not save";
        pause(delayMicroseconds(random));
        ASSERT_TRUE(killSaver(&saver)) << "round " << round;

        const std::string bytes = readFile(file);
        int32_t x = 0;
        ASSERT_TRUE(parseGaugeFile(bytes, &x))
            << "round " << round << ": damaged file of " << bytes.size() << " bytes: " << bytes;
        // The first save of the round had finished before the kill, so the
        // file is one of this round's saves (the last one put in place).
        ASSERT_GE(x, firstX) << "round " << round << ": older than the round's first save";
        ASSERT_LT(x, firstX + RoundStride) << "round " << round;
        ASSERT_GT(x, previous);
        pastFirstSave += x > firstX ? 1 : 0;
        previous = x;
    }

    int leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        TempFileStamp stamp;
        if (name != "Brivane.ini") {
            EXPECT_TRUE(parseTempFileName("Brivane.ini", name.c_str(), &stamp)) << name;
            ++leftovers;
        }
    }
    std::printf("%d kills; %d rounds got past their first save; temporary files left: %d; "
                "child starts made again: %d\n",
                Kills, pastFirstSave, leftovers, restartedStarts);
    EXPECT_LE(leftovers, 1) << "at most the one of the save the last kill cut short";
}

#ifdef _WIN32
uint32_t processIdOf(const Saver& saver) {
    return saver.process.dwProcessId;
}
#else
uint32_t processIdOf(const Saver& saver) {
    return static_cast<uint32_t>(saver.pid);
}
#endif

TEST_F(SettingsKillLoop, SaveRemovesOnlyLeftoversOfEndedProcesses) {
    Saver running;
    Saver ended;
    ASSERT_TRUE(startChild(Child::Idle, 0, &running));
    ASSERT_TRUE(startChild(Child::Idle, 0, &ended));
    const uint32_t endedId = processIdOf(ended);
    ASSERT_TRUE(killSaver(&ended));

    const uint64_t now =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
    const uint64_t hourAgo = now - uint64_t{3600} * 1000 * 1000 * 1000;
    const std::string endedFile = tempFileName("Brivane.ini", {endedId, now, 1});
    const std::string runningFile = tempFileName("Brivane.ini", {processIdOf(running), now, 1});
    // Made an hour before the running child started: a process that had its
    // id before. Only Windows can tell; POSIX keeps it while the id runs.
    const std::string reusedIdFile =
        tempFileName("Brivane.ini", {processIdOf(running), hourAgo, 2});
    const std::string lookAlike = endedFile + ".bak";
    for (const std::string& name : {endedFile, runningFile, reusedIdFile, lookAlike}) {
        std::ofstream(name, std::ios::binary) << "x";
    }

    settings = Settings{Light, 5, WindowY};
    saveSettings();
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    ASSERT_TRUE(killSaver(&running));

    std::set<std::string> expected = {"Brivane.ini", runningFile, lookAlike};
#ifndef _WIN32
    expected.insert(reusedIdFile);
#endif
    EXPECT_EQ(names, expected);
    EXPECT_EQ(readFile(dir / "Brivane.ini"), gaugeFile(5));
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    if (argc == 4 && std::strcmp(argv[1], "--idle") == 0) {
        HANDLE ready = reinterpret_cast<HANDLE>(std::strtoull(argv[3], nullptr, 10));
        char byte = 1;
        DWORD written = 0;
        WriteFile(ready, &byte, 1, &written, nullptr);
        CloseHandle(ready);
        Sleep(INFINITE);
    }
    if (argc == 4 && std::strcmp(argv[1], "--save-forever") == 0) {
        HANDLE ready = reinterpret_cast<HANDLE>(std::strtoull(argv[3], nullptr, 10));
        saveForever(static_cast<int32_t>(std::strtol(argv[2], nullptr, 10)), [&] {
            char byte = 1;
            DWORD written = 0;
            return WriteFile(ready, &byte, 1, &written, nullptr) && written == 1;
        });
    }
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    selfPath.assign(path, length);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
