// fake_peer.cpp - the fake FlightGear's answers (see fake_peer.h).
#include "tests/support/fake_peer.h"

FakeProperties fakeIlsProperties() {
    const std::string nav = "/instrumentation/nav[0]/";
    return FakeProperties{
        {nav + "in-range", "true"},
        {nav + "serviceable", "true"},
        {nav + "operable", "true"},
        {nav + "to-flag", "true"},
        {nav + "from-flag", "false"},
        {nav + "heading-needle-deflection-norm", "0.9713018411"},
        {nav + "gs-needle-deflection-norm", "0.07775019713"},
        {nav + "has-gs", "true"},
        {nav + "gs-in-range", "true"},
        {nav + "radials/selected-deg", "298"},
        {"/controls/lighting/instruments-norm", "0.6"},
    };
}

// The type is "bool" only for the exact texts true and false, and "double" otherwise. "298"
// answers "...selected-deg = '298' (double)" followed by CR LF and the prompt.
std::string fakeAnswer(const FakeProperties& properties, const std::string& path) {
    auto found = properties.find(path);
    if (found == properties.end()) {
        return path + " = '' (unknown)\r\n/> ";
    }
    const std::string& v = found->second;
    const char* type = v == "true" || v == "false" ? "bool" : "double";
    return path + " = '" + v + "' (" + type + ")\r\n/> ";
}

std::string fakeAnswersTo(const FakeProperties& properties, std::string* heard) {
    std::string answers;
    // Each pass cuts the first CR LF line, with its two bytes, out of heard and searches again
    // from the start. Lines beginning "subscribe " are echoed back with the prompt; any other line
    // gets nothing.
    for (size_t end = heard->find("\r\n"); end != std::string::npos; end = heard->find("\r\n")) {
        std::string line = heard->substr(0, end);
        heard->erase(0, end + 2);
        if (line.rfind("get ", 0) == 0) {
            answers += fakeAnswer(properties, line.substr(4));
        } else if (line.rfind("subscribe ", 0) == 0) {
            answers += line + "\r\n/> ";
        }
    }
    return answers;
}
