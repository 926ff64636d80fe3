// fg_line_reader.h - splits the byte stream of FlightGear's telnet property
// server into lines, in a fixed buffer.
//
// Usage: zero-initialise an FgLineReader (or call resetFgLineReader), then
// hand each received chunk to feedFgLines with a sink; the sink sees every
// complete line without its CR LF or LF, once, in order, however the stream
// was cut into chunks. A line may end in CR LF or LF alone; only a CR just
// before the LF is taken off.
//
// Limits: a line longer than FgLineMax bytes is never buffered: its bytes
// are dropped up to its newline and the line is counted in overLong. Nothing
// is allocated. A line still open at the end of the stream is not delivered
// (a reconnection starts with resetFgLineReader).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t FgLineMax = 4096;

struct FgLineReader {
    char line[FgLineMax + 1]; // room for the CR of a full-length CR LF line
    size_t length;            // bytes of the open line held in line
    bool discarding;          // the open line passed FgLineMax: drop up to its newline
    uint64_t overLong;
};

// Called once per complete line; text is not NUL-terminated and is valid only
// during the call.
using FgLineSink = void (*)(void* context, const char* text, size_t length);

void resetFgLineReader(FgLineReader* reader);
// Feeds n bytes; calls sink for each line they complete.
void feedFgLines(FgLineReader* reader, const char* bytes, size_t n, FgLineSink sink, void* context);
