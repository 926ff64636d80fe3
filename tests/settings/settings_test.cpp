// settings_test.cpp - loadSettings()/saveSettings() on real files: each test
// runs in a fresh scratch directory of its own, since "Brivane.ini" is a
// relative name. Covers the written bytes, the load/save round trips, the
// cases where the save must change nothing, the one-step replace with a
// fault injected before the rename, the names of the temporary files and the
// removal of leftovers, and damaged or huge files.
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/temp_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {
// The fault injected before the rename; null lets every save go on.
bool (*replaceFault)(const char* tempName) = nullptr;
} // namespace

// Takes the place of the library's own at link time.
bool beforeFileReplace(const char* tempName) {
    // A null hook lets every save go on; otherwise the hook's answer decides. Returning false
    // here, as in FaultBeforeTheReplaceKeepsTheOldFile, makes the save keep the old file and
    // remove its temporary one.
    return replaceFault == nullptr || replaceFault(tempName);
}

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A relative name, so every load and save resolves it against the scratch directory that SetUp
// makes current.
const char* const FileName = "Brivane.ini";

// Two lowercase hex digits and a space per byte, so a failed comparison shows CR, LF and NUL bytes
// plainly; "\r\n" becomes "0d 0a ".
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// The exact bytes a save is expected to write: a header and three CRLF lines with "key = value".
// For (1, 0, 0) that is "[system]\r\nlight = 1\r\nPosWindowX = 0\r\nPosWindowY = 0\r\n".
std::string gaugeFile(int light, int x, int y) {
    return "[system]\r\nlight = " + std::to_string(light) +
           "\r\nPosWindowX = " + std::to_string(x) + "\r\nPosWindowY = " + std::to_string(y) +
           "\r\n";
}

// Binary and truncating, so CR, LF and NUL bytes land unchanged and any earlier content is
// replaced.
void writeFile(const char* name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened, such as a missing one, reads as an empty string.
std::string readFile(const char* name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Sorted, so tests can compare against a fixed vector whatever order the directory lists in. An
// error opening the directory gives an empty list rather than an exception.
std::vector<std::string> entries() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(".", ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// On POSIX this sets the mode bits; on Windows it sets the attribute. TearDown clears it so
// remove_all can delete the file.
void setReadOnly(const char* name, bool readOnly) {
#ifdef _WIN32
    SetFileAttributesA(name, readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
    ::chmod(name, readOnly ? 0444 : 0644);
#endif
}

class SettingsFile : public ::testing::Test {
  protected:
    // The directory name joins the process id and a serial counted across all tests of this
    // process, so each test gets a fresh directory. remove_all first clears any directory left
    // with the same name by an earlier run.
    void SetUp() override {
        home = fs::current_path();
        // Static, so it keeps counting across every test in the process; that keeps scratch
        // directories of one process distinct.
        static int serial = 0;
#ifdef _WIN32
        std::string tag = std::to_string(GetCurrentProcessId());
#else
        std::string tag = std::to_string(::getpid());
#endif
        dir = fs::temp_directory_path() / ("vor-settings-" + tag + "-" + std::to_string(++serial));
        std::error_code ec;
        fs::remove_all(dir, ec);
        ASSERT_TRUE(fs::create_directories(dir, ec)) << ec.message();
        fs::current_path(dir, ec);
        ASSERT_FALSE(ec) << ec.message();
        // The global settings and the fault hook are reset, so no test inherits values or a fault
        // from the one before it.
        settings = Settings{};
        replaceFault = nullptr;
    }
    // The read-only flag and the owner's permissions on the directory are restored before removal.
    // UnwritableDirectoryKeepsTheOldFile leaves the directory at 0555. The error_code overloads
    // keep cleanup from throwing.
    void TearDown() override {
        replaceFault = nullptr;
        std::error_code ec;
        setReadOnly(FileName, false);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::current_path(home, ec);
        fs::remove_all(dir, ec);
    }
    // `what` names the table case in a failure message.
    void expectSettings(int light, int32_t x, int32_t y, const char* what = "") {
        EXPECT_EQ(settings.lightEnabled, light) << what;
        EXPECT_EQ(settings.windowX, x) << what;
        EXPECT_EQ(settings.windowY, y) << what;
    }
    fs::path home;
    fs::path dir;
};

TEST_F(SettingsFile, NoFileGivesDefaultsAndCloseCreatesTheFourLines) {
    // These non-default values show that loading with no file replaces them with the defaults 1,
    // 0, 0 rather than leaving them in place.
    settings = Settings{5, 6, 7};
    loadSettings();
    expectSettings(1, 0, 0);
    saveSettings();
    EXPECT_EQ(hex(readFile(FileName)), hex(gaugeFile(1, 0, 0)));
    EXPECT_EQ(entries(), std::vector<std::string>{FileName}) << "no temporary file left";
}

TEST_F(SettingsFile, WritesExactlyTheFourCrLfLines) {
    // A comment line, another group and an unknown key. The save that follows writes only the four
    // lines, so none of these survive.
    writeFile(FileName, "; by hand\r\n[other]\r\nk=1\r\n[system]\r\nextra=2\r\nlight=0\r\n");
    loadSettings();
    settings = Settings{1, 120, -40};
    saveSettings();
    EXPECT_EQ(hex(readFile(FileName)),
              hex("[system]\r\nlight = 1\r\nPosWindowX = 120\r\nPosWindowY = -40\r\n"));
    // The extremes of the value types: -128 for light, and both int32 bounds. They show every
    // value is written in full, with its sign.
    settings = Settings{-128, INT32_MIN, INT32_MAX};
    saveSettings();
    EXPECT_EQ(readFile(FileName), "[system]\r\nlight = -128\r\nPosWindowX = -2147483648\r\n"
                                  "PosWindowY = 2147483647\r\n");
}

TEST_F(SettingsFile, LoadsByTheRulesAndSavesBack) {
    struct {
        const char* what;
        std::string file;
        int light;
        int32_t x, y;
    } const cases[] = {
        {"light 0", gaugeFile(0, 5, 6), 0, 5, 6},
        {"light 256 is 0", "[system]\nlight=256\n", 0, 0, 0},
        {"light 255 is -1", "[system]\nlight=255\n", -1, 0, 0},
        {"light 300 is 44", "[system]\nlight=300\n", 44, 0, 0},
        {"light abc is 0", "[system]\nlight=abc\n", 0, 0, 0},
        {"light empty is 0", "[system]\nlight=\n", 0, 0, 0},
        {"monitor on the left", "[system]\nPosWindowX=-900\n", 1, -900, 0},
        {"capitals, no spaces", "[SYSTEM]\nLIGHT=0\nPOSWINDOWX=3\nposwindowy=4\n", 0, 3, 4},
        {"spaces inside brackets", "[ system ]\nlight=0\nPosWindowX=3\n", 1, 0, 0},
        {"first light wins", "[system]\nlight=0\nlight=1\n", 0, 0, 0},
        {"second system group unread", "[system]\nlight=0\n[system]\nPosWindowX=8\n", 0, 0, 0},
        {"light above the header", "light=0\n[system]\nPosWindowX=2\n", 1, 2, 0},
        {"LF only", "[system]\nlight = 0\nPosWindowX = 120\nPosWindowY = -40\n", 0, 120, -40},
        {"BOM", "\xEF\xBB\xBF" + gaugeFile(0, 120, -40), 0, 120, -40},
        {"beyond 32 bits saturates",
         "[system]\nlight=99999999999\nPosWindowX=99999999999\n"
         "PosWindowY=-99999999999\n",
         -1, INT32_MAX, INT32_MIN},
    };
    // Each case starts from 9, 9, 9, so a key missing from the file must show its default rather
    // than a stale value. The save then shows that the loaded values are written back in the
    // four-line form.
    for (const auto& c : cases) {
        writeFile(FileName, c.file);
        settings = Settings{9, 9, 9};
        loadSettings();
        expectSettings(c.light, c.x, c.y, c.what);
        saveSettings();
        EXPECT_EQ(readFile(FileName), gaugeFile(c.light, c.x, c.y)) << c.what;
    }
}

TEST_F(SettingsFile, ReadOnlyFileIsReadAndNeverChanged) {
    // A read-only file with a hand-written comment, plus a leftover temporary file of this
    // process. The save must change neither, so leftover removal is skipped too.
    const std::string old = "[system]\nlight=0\nPosWindowX=-900\n; mine\n";
    writeFile(FileName, old);
    setReadOnly(FileName, true);
    const std::string leftover = tempFileName(FileName, {currentProcessId(), 5, 1});
    writeFile(leftover.c_str(), "");
    loadSettings();
    expectSettings(0, -900, 0);
    settings.windowX = 10;
    saveSettings();
    EXPECT_EQ(readFile(FileName), old);
    EXPECT_TRUE(isFileReadOnly(FileName));
    EXPECT_EQ(entries(), (std::vector<std::string>{FileName, leftover})) << "nothing touched";
}

TEST_F(SettingsFile, DirectoryInPlaceOfTheFileIsLeftAlone) {
    // A directory with the file's name: the load gives defaults, and the save must leave the
    // directory and its content as they were, with no temporary file.
    ASSERT_TRUE(fs::create_directory(FileName));
    writeFile("Brivane.ini/inside", "x");
    settings = Settings{0, 3, 3};
    loadSettings();
    expectSettings(1, 0, 0);
    saveSettings();
    EXPECT_TRUE(fs::is_directory(FileName));
    EXPECT_EQ(readFile("Brivane.ini/inside"), "x");
    EXPECT_EQ(entries(), std::vector<std::string>{FileName});
}

TEST_F(SettingsFile, FaultBeforeTheReplaceKeepsTheOldFile) {
    const std::string old = gaugeFile(0, 11, 22);
    writeFile(FileName, old);
    // Static, because only a lambda without captures converts to the plain function pointer that
    // replaceFault holds.
    static std::string seenOld, seenTemp, tempName;
    seenOld.clear();
    seenTemp.clear();
    tempName.clear();
    // At this point the new bytes are complete on disk and the old file has
    // not been touched: dying here loses nothing.
    replaceFault = [](const char* temp) {
        seenOld = readFile(FileName);
        seenTemp = readFile(temp);
        tempName = temp;
        return false;
    };
    settings = Settings{1, 33, 44};
    saveSettings();
    EXPECT_EQ(seenOld, old);
    EXPECT_EQ(seenTemp, gaugeFile(1, 33, 44));
    // An empty parent path means the temporary name has no directory part, so it was made in the
    // working directory beside the target.
    EXPECT_EQ(fs::path(tempName).parent_path(), fs::path()) << "temp file beside the target";
    EXPECT_EQ(readFile(FileName), old);
    EXPECT_EQ(entries(), std::vector<std::string>{FileName}) << "temporary file removed";

    // With the hook now allowing the replace, the same save goes through, so the refused attempt
    // left nothing that blocks later saves.
    replaceFault = [](const char*) { return true; };
    saveSettings();
    EXPECT_EQ(readFile(FileName), gaugeFile(1, 33, 44));
    EXPECT_EQ(entries(), std::vector<std::string>{FileName});
}

// These names have only three fields after the target. parseTempFileName rejects such names (see
// "Brivane.ini.1234.5.tmp" below), so they are kept. Each of two saves has to pick a temporary
// name that none of them already holds.
TEST_F(SettingsFile, StaleTemporaryFileDoesNotBlockTheSave) {
    // Whatever a crashed run left behind, under any name a save might pick.
    for (int n = 1; n <= 40; ++n) {
#ifdef _WIN32
        std::string pid = std::to_string(GetCurrentProcessId());
#else
        std::string pid = std::to_string(::getpid());
#endif
        writeFile(("Brivane.ini." + pid + "." + std::to_string(n) + ".tmp").c_str(), "old");
    }
    size_t before = entries().size();
    settings = Settings{1, 1, 1};
    saveSettings();
    saveSettings();
    EXPECT_EQ(readFile(FileName), gaugeFile(1, 1, 1));
    // The count grows by one, the new Brivane.ini: no stale file is removed and no temporary file
    // is left.
    EXPECT_EQ(entries().size(), before + 1);
}

TEST(TempFileNames, ReadBackExactlyAndNothingElse) {
    const TempFileStamp stamp{1234, 1765500000123456789u, 7};
    // The format is target, process id, clock in nanoseconds, serial and "tmp", each joined by a
    // dot.
    EXPECT_EQ(tempFileName("Brivane.ini", stamp), "Brivane.ini.1234.1765500000123456789.7.tmp");
    struct {
        const char* target;
        const char* name;
        bool ours;
        TempFileStamp stamp;
    } const cases[] = {
        {"Brivane.ini", "Brivane.ini.1234.1765500000123456789.7.tmp", true, stamp},
        {"dir/Brivane.ini", "dir/Brivane.ini.1234.1765500000123456789.7.tmp", true, stamp},
        {"Brivane.ini",
         "Brivane.ini.4294967295.18446744073709551615.1.tmp",
         true,
         {UINT32_MAX, UINT64_MAX, 1}},
        {"Brivane.ini", "Brivane.ini.1234.5.7.tmp.bak", false, {}},
        {"Brivane.ini", "Brivane.ini.1234.5.7.tm", false, {}},
        {"Brivane.ini", "Brivane.ini.1234.5.7.TMP", false, {}},
        {"Brivane.ini", "Brivane.ini.1234.5.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.1234.5.7.8.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini..5.7.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.01234.5.7.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.0.5.7.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.1234.5.0.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.-1.5.7.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.+1.5.7.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.1234. 5.7.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.4294967296.5.7.tmp", false, {}},
        {"Brivane.ini", "Brivane.ini.1234.18446744073709551616.7.tmp", false, {}},
        {"Brivane.ini", "brivane.ini.1234.5.7.tmp", false, {}},
        {"Brivane.ini", "xBrivane.ini.1234.5.7.tmp", false, {}},
        {"Brivane.ini", "dir/Brivane.ini.1234.5.7.tmp", false, {}},
        {"Brivane.ini", "Other.ini.1234.5.7.tmp", false, {}},
    };
    for (const auto& c : cases) {
        // Preset to 9s, so a rejected name can be seen to leave the stamp untouched.
        TempFileStamp read{9, 9, 9};
        EXPECT_EQ(parseTempFileName(c.target, c.name, &read), c.ours) << c.name;
        if (c.ours) {
            EXPECT_EQ(read.processId, c.stamp.processId) << c.name;
            EXPECT_EQ(read.clockNanoseconds, c.stamp.clockNanoseconds) << c.name;
            EXPECT_EQ(read.serial, c.stamp.serial) << c.name;
            // Formatting the parsed stamp gives the same name back, so parsing exactly inverts
            // tempFileName.
            EXPECT_EQ(tempFileName(c.target, read), c.name);
        } else {
            EXPECT_EQ(read.processId, 9u) << c.name << ": left as it was";
        }
    }
}

// This process is not saving while it saves again, so files of its own id
// are leftovers (of a process that had the id before); names that only look
// like ours, and directories, stay.
TEST_F(SettingsFile, SaveRemovesLeftoversOfItsOwnIdAndNothingElse) {
    const uint32_t self = currentProcessId();
    const std::string selfText = std::to_string(self);
    // Two real leftovers of this process's own id, with different clocks; both must be removed.
    writeFile(tempFileName(FileName, {self, 1765500000000000000u, 1}).c_str(), "old");
    writeFile(tempFileName(FileName, {self, 5, 2}).c_str(), "");
    // Each kept name is a near miss: a ".bak" suffix, a leading zero in the clock field, too few
    // fields, or another target. The last is a valid name used by a directory, which removal must
    // skip.
    const std::vector<std::string> kept = {
        "Brivane.ini." + selfText + ".5.3.tmp.bak", "Brivane.ini." + selfText + ".05.3.tmp",
        "Brivane.ini." + selfText + ".5.tmp",       "Other.ini." + selfText + ".5.3.tmp",
        "Brivane.ini." + selfText + ".5.4.tmp", // a directory
    };
    for (size_t i = 0; i + 1 < kept.size(); ++i) {
        writeFile(kept[i].c_str(), "mine");
    }
    // The file inside would make any recursive deletion of the directory visible.
    ASSERT_TRUE(fs::create_directory(kept.back()));
    writeFile((kept.back() + "/inside").c_str(), "x");

    settings = Settings{1, 2, 3};
    saveSettings();
    std::vector<std::string> expected = kept;
    expected.push_back(FileName);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(readFile(FileName), gaugeFile(1, 2, 3));
    for (size_t i = 0; i + 1 < kept.size(); ++i) {
        EXPECT_EQ(readFile(kept[i].c_str()), "mine");
    }
}

// A target in another folder: its leftovers are looked for there, and a
// same-named file in the working directory is not beside it.
TEST_F(SettingsFile, LeftoversAreLookedForBesideTheTarget) {
    // The same stamp names a leftover beside sub/x.ini and one beside a working-directory x.ini.
    // Only the first is beside the target.
    const TempFileStamp old{currentProcessId(), 5, 1};
    ASSERT_TRUE(fs::create_directory("sub"));
    writeFile(tempFileName("sub/x.ini", old).c_str(), "old");
    writeFile(tempFileName("x.ini", old).c_str(), "old");
    // The file layer is called directly with the bytes and their length, bypassing saveSettings.
    ASSERT_TRUE(replaceFileAtomically("sub/x.ini", "new", 3));
    EXPECT_EQ(readFile("sub/x.ini"), "new");
    std::vector<std::string> inSub;
    for (const fs::directory_entry& e : fs::directory_iterator("sub")) {
        inSub.push_back(e.path().filename().string());
    }
    EXPECT_EQ(inSub, std::vector<std::string>{"x.ini"});
    // The working directory's leftover survives, because only the target's own folder is searched.
    EXPECT_EQ(entries(), (std::vector<std::string>{"sub", tempFileName("x.ini", old)}));
}

#ifndef _WIN32
TEST_F(SettingsFile, UnwritableDirectoryKeepsTheOldFile) {
    const std::string old = gaugeFile(0, 5, 5);
    writeFile(FileName, old);
    // Root ignores permission bits, so as root the save runs in a child that
    // has become an unprivileged user first.
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    if (root) {
        // The file itself stays writable for the child: only the directory
        // stands in the way.
        ASSERT_EQ(::chown(FileName, nobody, nobody), 0);
        ASSERT_EQ(::chown(".", nobody, nobody), 0);
    }
    // A read-only directory means no temporary file can be created, so the save has nothing to
    // rename into place.
    ASSERT_EQ(::chmod(".", 0555), 0);
    // As non-root, the "child" branch runs in this same process (child is 0). As root, a real
    // child is forked to drop privileges.
    pid_t child = root ? ::fork() : 0;
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 3 tells the parent that privileges could not be dropped; the test is then
        // skipped.
        if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(3);
        }
        loadSettings();
        bool loaded = settings.lightEnabled == 0 && settings.windowX == 5;
        settings = Settings{1, 77, 77};
        saveSettings();
        if (root) {
            ::_exit(loaded ? 0 : 4);
        }
        EXPECT_TRUE(loaded);
    } else {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // The mode is restored before skipping, so the directory can be cleaned up.
        if (WEXITSTATUS(status) == 3) {
            ::chmod(".", 0755);
            GTEST_SKIP() << "cannot become an unprivileged user here";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the file was not loaded";
    }
    ::chmod(".", 0755);
    EXPECT_EQ(readFile(FileName), old);
    EXPECT_EQ(entries(), std::vector<std::string>{FileName});
}

// A file size limit makes write() fail part-way, as a full disk does.
TEST_F(SettingsFile, FullDiskKeepsTheOldFile) {
    const std::string old = gaugeFile(0, 5, 5);
    writeFile(FileName, old);
    // Forked, so the file size limit and the ignored signal apply only to the child.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The new file cannot fit: "[system]\r\n" is 10 bytes and "light = 1\r\n" another 11,
        // already 21, past the 20-byte limit.
        struct rlimit limit = {20, 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(3);
        }
        settings = Settings{1, 123456, 123456};
        saveSettings();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 0 shows saveSettings returned after the failed write rather than the child being
    // killed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(FileName), old);
    EXPECT_EQ(entries(), std::vector<std::string>{FileName}) << "partial temporary file removed";
}
#endif

#ifdef _WIN32
TEST_F(SettingsFile, FileHeldWithSharingIsRead) {
    writeFile(FileName, gaugeFile(0, -900, 7));
    // The other handle shares reading and writing, so the load can still open the file and read
    // its values.
    HANDLE other =
        CreateFileA(FileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    loadSettings();
    CloseHandle(other);
    expectSettings(0, -900, 7);
}

TEST_F(SettingsFile, FileHeldWithoutSharingKeepsItsBytes) {
    const std::string old = gaugeFile(0, 5, 5);
    writeFile(FileName, old);
    // Zero share mode locks everyone else out. The load falls back to defaults, and the save
    // cannot replace the file, so the old bytes stay and no temporary file is left.
    HANDLE other = CreateFileA(FileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    loadSettings();
    expectSettings(1, 0, 0, "not readable while held without sharing");
    settings = Settings{1, 77, 77};
    saveSettings();
    CloseHandle(other);
    EXPECT_EQ(readFile(FileName), old);
    EXPECT_EQ(entries(), std::vector<std::string>{FileName});
}
#endif

TEST_F(SettingsFile, DamagedFilesGiveDefinedValues) {
    std::string garbage(1 << 20, '\0');
    uint32_t seed = 12345;
    for (char& c : garbage) {
        // A fixed seed in a linear congruential step, taking the top byte of each state, gives the
        // same megabyte of noise on every run.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    std::string noHeader = garbage;
    // With every '[' gone, no group header can appear, so every value stays at its default.
    std::replace(noHeader.begin(), noHeader.end(), '[', ' ');
    struct {
        const char* what;
        std::string file;
        int light;
        int32_t x, y;
    } const cases[] = {
        {"empty", "", 1, 0, 0},
        {"lone BOM", "\xEF\xBB\xBF", 1, 0, 0},
        {"only CRs", std::string(1 << 20, '\r'), 1, 0, 0},
        {"garbage without a header", noHeader, 1, 0, 0},
        {"NUL bytes",
         "[system]\0\nlight=0\0"
         "9\nPos\0WindowY=5\nPosWindowX=\0"
         "3\n"s,
         0, 0, 0},
        {"garbage after the values", gaugeFile(0, 1, 2) + garbage, 0, 1, 2},
        {"10 MB line", "[system]\nlight=" + std::string(10 << 20, '7') + "\nPosWindowY=-3\n", -1, 0,
         -3},
        {"10 MB header", "[" + std::string(10 << 20, 's') + "]\n[system]\nPosWindowX=4\n", 1, 4, 0},
    };
    for (const auto& c : cases) {
        writeFile(FileName, c.file);
        settings = Settings{9, 9, 9};
        loadSettings();
        expectSettings(c.light, c.x, c.y, c.what);
    }
    // Whatever random bytes say, loading them is defined and repeatable.
    writeFile(FileName, garbage);
    loadSettings();
    Settings first = settings;
    loadSettings();
    EXPECT_EQ(settings.lightEnabled, first.lightEnabled);
    EXPECT_EQ(settings.windowX, first.windowX);
    EXPECT_EQ(settings.windowY, first.windowY);
    saveSettings();
    EXPECT_EQ(readFile(FileName), gaugeFile(first.lightEnabled, first.windowX, first.windowY));
}

TEST_F(SettingsFile, FiftyMegabyteFileIsReadWhole) {
    // The values sit at both ends, so the whole file must be scanned.
    std::string file = "[system]\r\nlight = 0\r\n";
    std::string filler = "junk = 12345678901234567890\r\n";
    // Filler lines are appended until the file reaches 50 MiB, with light at the start and
    // PosWindowY only at the end.
    while (file.size() < (size_t{50} << 20)) {
        file += filler;
    }
    file += "PosWindowY = -40\r\n";
    writeFile(FileName, file);
    // The 50 MiB string is released before loading, so the test does not hold two copies in
    // memory.
    file.clear();
    file.shrink_to_fit();
    loadSettings();
    expectSettings(0, 0, -40);
    saveSettings();
    EXPECT_EQ(readFile(FileName), gaugeFile(0, 0, -40));
}

TEST_F(SettingsFile, FileLayerReadsWholeFilesAndRefusesOthers) {
    FileBytes bytes;
    // A missing file reports false and leaves data null.
    EXPECT_FALSE(readWholeFile("missing.ini", &bytes));
    EXPECT_EQ(bytes.data, nullptr);
    writeFile("empty.ini", "");
    // An empty file still reads as a success, with size 0.
    ASSERT_TRUE(readWholeFile("empty.ini", &bytes));
    EXPECT_EQ(bytes.size, 0u);
    releaseFileBytes(&bytes);
    // NUL, CR, LF and 0xFF come back unchanged, so the reader does no text conversion.
    const std::string all = "a\0b\r\n\xFF"s;
    writeFile("bytes.ini", all);
    ASSERT_TRUE(readWholeFile("bytes.ini", &bytes));
    EXPECT_EQ(std::string(bytes.data, bytes.size), all);
    releaseFileBytes(&bytes);
    EXPECT_FALSE(isFileReadOnly("bytes.ini"));
    EXPECT_FALSE(isFileReadOnly("missing.ini"));
    // A target whose directory does not exist cannot be replaced, and a zero-length replace yields
    // an empty file.
    EXPECT_FALSE(replaceFileAtomically("no-such-dir/Brivane.ini", "x", 1));
    EXPECT_TRUE(replaceFileAtomically("sub.ini", "", 0));
    EXPECT_EQ(readFile("sub.ini"), "");
}

} // namespace
