// demo_timeline.cpp - the demo's assignments and timeline files (see
// demo_source.h). Values are named as the field table names them.
#include "tools/common/instrument_options.h"
#include "tools/vor-link/sources/demo/demo_source.h"

#include <cstring>
#include <sys/stat.h>

bool parseDemoAssignment(const char* text, DemoValue* out, char* why, size_t capacity) {
    // The key runs to the first '='; everything after it is the value, even if it holds another
    // '='.
    const char* eq = std::strchr(text, '=');
    char key[64];
    size_t keyLength = eq ? static_cast<size_t>(eq - text) : 0;
    // Refuses "=5" (empty key), text with no '=', and keys of 64 characters or more, which would
    // not fit key with its NUL.
    if (!eq || keyLength == 0 || keyLength >= sizeof key) {
        std::snprintf(why, capacity, "expected NAME=VALUE, not '%s'", text);
        return false;
    }
    // Copied so that text is left unchanged and the key can be cut at its colon below.
    std::memcpy(key, text, keyLength);
    key[keyLength] = '\0';
    if (const InstrumentFieldRow* field = findInstrumentField(key)) {
        int32_t value = 0;
        if (field->offset == 0) {
            std::snprintf(why, capacity, "%s is the gauge's own, not a simulator value", key);
            return false;
        }
        // parseInstrumentValue holds the value to the field's own low..high range.
        if (!parseInstrumentValue(*field, eq + 1, &value)) {
            std::snprintf(why, capacity, "%s needs a whole number from %d to %d, not '%s'", key,
                          static_cast<int>(field->low), static_cast<int>(field->high), eq + 1);
            return false;
        }
        *out = DemoValue{field->offset, field->size, value};
        return true;
    }
    // A raw offset takes a signed or an unsigned value of its width.
    char* colon = std::strchr(key, ':');
    int64_t offset = 0, size = 0, value = 0;
    if (colon) {
        *colon = '\0';
    }
    // Offset and size must lie wholly inside the table: with size 2, the table's last offset fails
    // because offset + size passes LinkTableSize.
    if (!colon || !parseWholeNumber(key, &offset) || !parseWholeNumber(colon + 1, &size) ||
        offset < 0 || offset >= LinkTableSize ||
        (size != 1 && size != 2 && size != 4 && size != 8) || offset + size > LinkTableSize) {
        std::snprintf(why, capacity,
                      "unknown value '%s': to-from, loc, obs, gs-flag, gs, lights, or "
                      "OFFSET:SIZE with SIZE 1, 2, 4 or 8 inside 0..0xFFFF",
                      text);
        return false;
    }
    if (!parseWholeNumber(eq + 1, &value)) {
        std::snprintf(why, capacity, "%s needs a whole number, not '%s'", text, eq + 1);
        return false;
    }
    // For widths under 8 bytes, both signed and unsigned readings pass: size 1 gives half 128, so
    // -128..255 is taken; size 2 gives -32768..65535. Size 8 takes any int64_t.
    if (size < 8) {
        int64_t half = int64_t{1} << (8 * size - 1);
        if (value < -half || value > 2 * half - 1) {
            std::snprintf(why, capacity, "%s needs a whole number from %lld to %lld", text,
                          static_cast<long long>(-half), static_cast<long long>(2 * half - 1));
            return false;
        }
    }
    *out = DemoValue{static_cast<uint32_t>(offset), static_cast<uint32_t>(size), value};
    return true;
}

namespace {

// One line of a timeline, split into words; false with a message on err.
bool takeTimelineLine(char* line, const char* path, int number, double* lastTime, FILE* err) {
    // A '#' anywhere ends the line's content, even one inside a value.
    if (char* hash = std::strchr(line, '#')) {
        *hash = '\0';
    }
    char* words[64];
    int count = 0;
    // strtok writes NULs into line and keeps hidden state, so the words are all taken before
    // parseDemoAssignment runs.
    for (char* w = std::strtok(line, " \t\r\n"); w && count < 64;
         w = std::strtok(nullptr, " \t\r\n")) {
        words[count++] = w;
    }
    if (count == 0) {
        return true;
    }
    if (std::strcmp(words[0], "repeat") == 0) {
        char* end = nullptr;
        // end must reach the word's end, so "10s" is refused; !(period > 0) also refuses NaN.
        double period = count == 2 ? std::strtod(words[1], &end) : 0;
        // This checks only the changes read so far; loadDemoTimeline checks again once the file is
        // read.
        if (count != 2 || *end != '\0' || !(period > 0) || period < *lastTime) {
            std::fprintf(err, "%s:%d: 'repeat' needs a period not before the last change\n", path,
                         number);
            return false;
        }
        demo.repeatPeriod = period;
        return true;
    }
    char* end = nullptr;
    double time = std::strtod(words[0], &end);
    // !(time >= 0) refuses negatives and NaN; equal times pass, so several lines may share one
    // time.
    if (*end != '\0' || !(time >= 0) || time > 1e7 || time < *lastTime || count < 2) {
        std::fprintf(err, "%s:%d: expected '<seconds> NAME=VALUE ...' in time order\n", path,
                     number);
        return false;
    }
    *lastTime = time;
    // Each assignment becomes a change at the same time, in line order, so a later one for the
    // same offset wins when the tick replays them.
    for (int k = 1; k < count; ++k) {
        DemoValue v;
        char why[200];
        if (!parseDemoAssignment(words[k], &v, why, sizeof why)) {
            std::fprintf(err, "%s:%d: %s\n", path, number, why);
            return false;
        }
        demo.timeline.push_back(DemoChange{time, v});
    }
    return true;
}

} // namespace

bool loadDemoTimeline(const char* path, FILE* err) {
    struct stat st;
    // fopen of a directory can succeed on POSIX, with reads then failing, so a directory is
    // refused first by name.
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fprintf(err, "vor-link: timeline '%s' is a directory, not a file\n", path);
        return false;
    }
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(err, "vor-link: cannot open timeline '%s'\n", path);
        return false;
    }
    // Cleared so that a second --timeline replaces the first rather than adding to it.
    demo.timeline.clear();
    demo.repeatPeriod = 0;
    char line[1024];
    int number = 0;
    bool ok = true;
    // Shared by every line so that times never go back; 0 also keeps the first time at or above 0.
    double lastTime = 0;
    while (ok && std::fgets(line, sizeof line, f)) {
        ++number;
        size_t length = std::strlen(line);
        // A full buffer with no line end means more than 1022 characters, unless the file ends
        // there without a final newline.
        if (length == sizeof line - 1 && line[length - 1] != '\n' && !std::feof(f)) {
            std::fprintf(err, "%s:%d: line too long\n", path, number);
            ok = false;
            break;
        }
        ok = takeTimelineLine(line, path, number, &lastTime, err);
    }
    if (ok && std::ferror(f)) {
        std::fprintf(err, "vor-link: cannot read timeline '%s'\n", path);
        ok = false;
    }
    std::fclose(f);
    if (ok && demo.timeline.empty()) {
        std::fprintf(err, "vor-link: timeline '%s' holds no changes\n", path);
        ok = false;
    }
    // "repeat 10" followed by "12 loc=0" passed its own line's check but is refused here, because
    // the last change (12) comes after the period.
    if (ok && demo.repeatPeriod > 0 && demo.repeatPeriod < lastTime) {
        std::fprintf(err, "%s: 'repeat' period is before the last change\n", path);
        ok = false;
    }
    return ok;
}
