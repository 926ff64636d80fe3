// fg_line_reader.cpp - bounded line splitting (see fg_line_reader.h).
#include "tools/vor-link/sources/flightgear/fg_line_reader.h"

#include <cstring>

// Clears only the open line; overLong is left as it is, so the count carries across reconnections.
void resetFgLineReader(FgLineReader* reader) {
    reader->length = 0;
    reader->discarding = false;
}

void feedFgLines(FgLineReader* reader, const char* bytes, size_t n, FgLineSink sink,
                 void* context) {
    size_t at = 0;
    while (at < n) {
        // Finds the next newline in the rest of the chunk; end is its index, or n when the chunk
        // ends inside a line.
        const void* found = std::memchr(bytes + at, '\n', n - at);
        size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - bytes) : n;
        size_t piece = end - at;
        if (!reader->discarding) {
            // The buffer holds FgLineMax + 1 bytes, so a 4096-byte line plus its CR fits. Once a
            // piece would overflow, the line is dropped up to its newline.
            if (piece <= sizeof reader->line - reader->length) {
                std::memcpy(reader->line + reader->length, bytes + at, piece);
                reader->length += piece;
            } else {
                reader->discarding = true;
            }
        }
        // No newline: what was kept stays open for the next chunk, still in discarding if it
        // overflowed.
        if (!found) {
            return;
        }
        size_t length = reader->length;
        if (length > 0 && reader->line[length - 1] == '\r') {
            --length;
        }
        // A 4097-byte line without a CR fits in the buffer but is still over FgLineMax, so it is
        // counted here and not delivered.
        if (reader->discarding || length > FgLineMax) {
            ++reader->overLong;
        } else {
            sink(context, reader->line, length);
        }
        // Both are reset before the next line, so an over-long line never affects the one after
        // it.
        reader->length = 0;
        reader->discarding = false;
        at = end + 1;
    }
}
