// link_process.cpp - the portable part of the tests' vor-link process: its
// output and the waits for it (see link_process.h).
#include "tests/support/link_process.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The search resumes past the end of each match, so matches never overlap: "aa" is found twice in
// "aaaa", not three times.
int occurrences(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++n;
    }
    return n;
}

} // namespace

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The whole file is read again on each call, and a file not yet there reads as empty. Carriage
// returns are dropped so that a test can match on "\n" alike natively and on Windows.
std::string linkOutput(const LinkProcess& process) {
    std::ifstream in(process.outputPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    std::erase(text, '\r');
    return text;
}

bool waitForLinkOutput(const LinkProcess& process, const std::string& text, double seconds,
                       int count) {
    double deadline = monotonicSeconds() + seconds;
    for (;;) {
        if (occurrences(linkOutput(process), text) >= count) {
            return true;
        }
        // When the process has ended or the time is up, the output is read once more, since the
        // text may have been written just before the end.
        if (monotonicSeconds() > deadline || !linkProcessRunning(process)) {
            return occurrences(linkOutput(process), text) >= count;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
