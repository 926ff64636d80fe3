// standin_core.cpp - offset table, value modes and batch serving of
// vor-link (see standin.h).
#include "tools/vor-link/standin.h"

#include "simlink/poll_table.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using SimIpcClient::CommandEnd;
using SimIpcClient::CommandRead;
using SimIpcClient::CommandWrite;

// Reads four bytes as a little-endian 32-bit word, whatever the host's byte order: bytes 78 56 34
// 12 give 0x12345678.
uint32_t load32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Writes v little-endian, byte i taking bits 8i to 8i+7, so 0x12345678 is stored as 78 56 34 12.
void store32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Stores the low v.size bytes of the value little-endian from v.offset. Bytes that would land at
// or past StandinTableSize are dropped, so offset 0xFFFF with size 2 writes only 0xFFFF. A
// negative value goes in as two's complement: -1 in two bytes is FF FF.
void storeValue(StandinState* state, const StandinValue& v) {
    for (uint32_t i = 0; i < v.size; ++i) {
        uint64_t at = static_cast<uint64_t>(v.offset) + i;
        if (at < StandinTableSize) {
            state->values[at] = static_cast<uint8_t>(static_cast<uint64_t>(v.value) >> (8 * i));
        }
    }
}

} // namespace

// Each poll table entry gives an offset, a width and a field, and instrumentValue picks that field
// from values. The served layout therefore follows the poll table and nothing else.
void storeInstrumentValues(StandinState* state, const InstrumentValues& values) {
    for (const PollEntry& e : pollTable) {
        storeValue(state, StandinValue{e.offset, e.size, instrumentValue(values, e.field)});
    }
}

namespace {

// Cosine ease from `from` to `to` over [t0, t1]. Clamping x to 0..1 holds `from` before t0 and
// `to` after t1. Half way, x is 0.5 and the result is the mid-point: smooth(0, 127, 3.5, 3, 4) is
// 63.5.
double smooth(double from, double to, double t, double t0, double t1) {
    double x = (t - t0) / (t1 - t0);
    x = x < 0 ? 0 : (x > 1 ? 1 : x);
    return from + (to - from) * (1 - std::cos(3.14159265358979 * x)) / 2;
}

// Rounds to the nearest whole number and clamps to -127..127, so 130.4 gives 127 and -3.6 gives
// -4.
int8_t clampSigned8(double v) {
    long r = std::lround(v);
    return static_cast<int8_t>(r < -127 ? -127 : (r > 127 ? 127 : r));
}

} // namespace

InstrumentValues standinDefaultValues() {
    // A live-looking instrument: on course, on the glide slope, TO, course 084.
    InstrumentValues values{};
    values.toFrom = 1;
    values.obsDegrees = 84;
    values.gsFlag = 1;
    return values;
}

// The memset also clears handshakeWritten, the counters and the trace strings. The default values
// are stored before the --set values, so a --set on the same offset wins. The copy to
// initialValues comes last, so a repeating timeline starts over from this table, fixed values
// included.
void initStandinState(StandinState* state, const StandinConfig& config) {
    std::memset(state, 0, sizeof *state);
    store32(state->values + 0x3304, config.serverVersion);
    store32(state->values + 0x3308, config.simulatorWord);
    storeInstrumentValues(state, standinDefaultValues());
    for (const StandinValue& v : config.fixed) {
        storeValue(state, v);
    }
    std::memcpy(state->initialValues, state->values, sizeof state->values);
}

void approachValues(double t, InstrumentValues* values) {
    // fmod keeps the sign of t, so a negative t gives a negative remainder. Adding 60 brings it
    // into 0..60: t = -5 gives 55.
    double s = std::fmod(t, 60.0);
    if (s < 0) {
        s += 60.0;
    }
    // Course: set from 040 to the localiser's 084, turned to the missed
    // approach course 264 and back to 040 before the loop starts again.
    double obs = s < 48 ? smooth(40, 84, s, 0, 4)
                        : (s < 54 ? smooth(84, 264, s, 48, 53) : smooth(264, 400, s, 54, 60));
    // The last leg eases from 264 up to 400, past 360, and the modulo wraps it. 400 becomes 040,
    // so the loop restarts on the course it began with; at s = 57 the eased value is 332.
    long course = std::lround(obs) % 360;
    values->obsDegrees = static_cast<uint16_t>(course);
    // TO/FROM is 0 before capture at 3 s, 1 until 40 s, 2 until 52 s, then 0 again.
    values->toFrom = static_cast<int8_t>(s < 3 ? 0 : (s < 40 ? 1 : (s < 52 ? 2 : 0)));
    // Localiser: captured at 3 s from full right, settles with a slight
    // weave, drifts left after the station, centres again as the signal goes.
    double loc;
    if (s < 3) {
        loc = 0;
    } else if (s < 4) {
        loc = smooth(0, 127, s, 3, 4);
    } else if (s < 14) {
        loc = smooth(127, 0, s, 4, 14);
    } else if (s < 40) {
        loc = 9 * std::sin(2 * 3.14159265358979 * (s - 14) / 6.5);
    } else if (s < 52) {
        // Two eases are added: one down to -45 over 40..46 s and one up by 45 over 46..52 s. The
        // needle reaches -45 at 46 s and is back at 0 by 52 s.
        loc = smooth(0, -45, s, 40, 46) + smooth(0, 45, s, 46, 52);
    } else {
        loc = 0;
    }
    values->locNeedle = clampSigned8(loc);
    // Glide slope: valid from 8 s, lost between 26 and 28 s, gone at 40 s.
    values->gsFlag = static_cast<uint8_t>((s >= 8 && s < 26) || (s >= 28 && s < 40) ? 1 : 0);
    double gs;
    if (s < 8) {
        gs = 0;
    } else if (s < 9) {
        gs = smooth(0, -100, s, 8, 9);
    } else if (s < 20) {
        gs = smooth(-100, 0, s, 9, 20);
    } else if (s < 40) {
        gs = 6 * std::sin(2 * 3.14159265358979 * (s - 20) / 5);
    } else if (s < 44) {
        gs = smooth(0, 127, s, 40, 44);
    } else {
        // From 44 s, smooth returns its start value before t0, so the needle holds 127 until 52 s
        // and then eases to 0 by 57 s.
        gs = smooth(127, 0, s, 52, 57);
    }
    values->gsNeedle = clampSigned8(gs);
    // Navigation lights always, panel lights (0x20) from 15 s to 45 s.
    values->lights = static_cast<uint16_t>(0x0001 | (s >= 15 && s < 45 ? 0x0020 : 0));
}

// Only Approach and a non-empty Timeline change the table here. Fixed and FlightGear modes leave
// it as it is.
void updateStandinValues(StandinState* state, const StandinConfig& config, double t) {
    if (config.mode == StandinMode::Approach) {
        InstrumentValues values{};
        approachValues(t, &values);
        storeInstrumentValues(state, values);
    } else if (config.mode == StandinMode::Timeline && !config.timeline.empty()) {
        // With a period, timeline time wraps: period 10 and t = 23 give at = 3. Without one, at
        // keeps growing and the last changes hold.
        double at = config.repeatPeriod > 0 ? std::fmod(t, config.repeatPeriod) : t;
        // From the initial values each time, so that a repetition starts over.
        for (const StandinTimelineEvent& e : config.timeline) {
            uint32_t end = e.value.offset + e.value.size;
            std::memcpy(state->values + e.value.offset, state->initialValues + e.value.offset,
                        (end > StandinTableSize ? StandinTableSize : end) - e.value.offset);
        }
        // Events are in time order, so the walk stops at the first one after `at`. Earlier events
        // are applied in order, so a later change to the same offset wins. With events at 0 s and
        // 5 s and at = 3, only the first applies.
        for (const StandinTimelineEvent& e : config.timeline) {
            if (e.time > at) {
                break;
            }
            storeValue(state, e.value);
        }
    }
}

uint32_t standinServeBatch(StandinState* state, const StandinConfig& config, uint8_t* block,
                           uint32_t blockSize, FILE* out) {
    // The buffer is the same size as lastLayout, so the whole buffer can be copied there when the
    // layout changes.
    char layout[sizeof state->lastLayout];
    size_t layoutLength = 0;
    layout[0] = '\0';
    uint64_t at = 0;
    // Faults are decided once per batch, before the batch counter is raised at the end. With
    // --faults-after 2, batches 0 and 1 answer 1 and the third gets the configured reply.
    const bool faulty = standinFaultsActive(*state, config);
    uint32_t reply = faulty ? config.replyValue : 1;
    bool ended = false;
    while (!ended) {
        // Each header is copied once and only the copy is used: the client
        // shares the block and could change it while we look.
        if (at + 4 > blockSize) {
            if (out && config.trace) {
                std::fprintf(out, "bad record at %llu: no end marker in the block\n",
                             static_cast<unsigned long long>(at));
            }
            reply = 0;
            break;
        }
        uint8_t header[12];
        // Reading the command needs only the four bytes checked just above. The header size is
        // chosen before the command is validated; an unknown command is refused below before that
        // size is used.
        uint32_t command = load32(block + at);
        uint32_t headerSize =
            command == CommandRead ? SimIpcClient::ReadHeaderSize : SimIpcClient::WriteHeaderSize;
        // The end marker ends the batch and keeps the reply, so the records before it count as
        // served.
        if (command == CommandEnd) {
            break;
        }
        if (command != CommandRead && command != CommandWrite) {
            if (out && config.trace) {
                std::fprintf(out, "bad record at %llu: command %u\n",
                             static_cast<unsigned long long>(at), command);
            }
            reply = 0;
            break;
        }
        if (at + headerSize > blockSize) {
            if (out && config.trace) {
                std::fprintf(out, "bad record at %llu: header passes the block\n",
                             static_cast<unsigned long long>(at));
            }
            reply = 0;
            break;
        }
        // From here on, offset and size come only from this copy. A client that changes the block
        // during the batch cannot move them past the checks.
        std::memcpy(header, block + at, sizeof header);
        uint32_t offset = load32(header + 4);
        uint32_t size = load32(header + 8);
        // data is 64-bit, so data + size cannot wrap even when size is 0xFFFFFFFF.
        uint64_t data = at + headerSize;
        if (data + size > blockSize) {
            if (out && config.trace) {
                std::fprintf(out, "bad record at %llu: %u data bytes pass the block\n",
                             static_cast<unsigned long long>(at), size);
            }
            reply = 0;
            break;
        }
        if (command == CommandRead) {
            for (uint32_t i = 0; i < size; ++i) {
                uint64_t from = static_cast<uint64_t>(offset) + i;
                // Bytes asked for past the end of the table are served as zero.
                block[data + i] = from < StandinTableSize ? state->values[from] : 0;
            }
        } else {
            for (uint32_t i = 0; i < size; ++i) {
                uint64_t to = static_cast<uint64_t>(offset) + i;
                uint8_t byte = block[data + i];
                // Writes into the handshake range go to handshakeWritten and never to values, so
                // the served words at 0x3304..0x330B stay as initStandinState set them.
                if (to >= StandinHandshakeFirst && to < StandinHandshakeEnd) {
                    state->handshakeWritten[to - StandinHandshakeFirst] = byte;
                } else if (to < StandinTableSize) {
                    state->values[to] = byte;
                }
            }
            if (out && config.trace) {
                std::fprintf(out, "write 0x%04X %u:", offset, size);
                // At most 16 data bytes are shown; " ..." marks that there were more.
                for (uint32_t i = 0; i < size && i < 16; ++i) {
                    std::fprintf(out, " %02X", block[data + i]);
                }
                std::fprintf(out, size > 16 ? " ...\n" : "\n");
            }
        }
        // One entry such as " R0C48:1" takes at most 21 characters plus the terminator, so 24
        // spare bytes always fit it. Once the buffer is full, " ..." is appended a single time;
        // the check on the last '.' stops it being added again.
        if (layoutLength + 24 < sizeof layout) {
            int n = std::snprintf(layout + layoutLength, sizeof layout - layoutLength,
                                  "%s%c%04X:%u", layoutLength ? " " : "",
                                  command == CommandRead ? 'R' : 'W', offset, size);
            layoutLength += n > 0 ? static_cast<size_t>(n) : 0;
        } else if (layoutLength + 4 < sizeof layout && layout[layoutLength - 1] != '.') {
            std::memcpy(layout + layoutLength, " ...", 5);
            layoutLength += 4;
        }
        // The size is rewritten in the client's block only for reads and only while faults are
        // active; at + 8 is the size field. The loop advances by the size already copied, so this
        // batch is not affected.
        if (command == CommandRead && config.rewriteSizes && faulty) {
            store32(block + at + 8, config.rewrittenSize);
        }
        at = data + size;
    }
    // A batch counts even when it ended on a bad record.
    ++state->batches;
    if (out && config.trace && std::strcmp(layout, state->lastLayout) != 0) {
        std::fprintf(out, "batch %s\n", layout);
        std::memcpy(state->lastLayout, layout, sizeof layout);
    }
    if (out) {
        std::fflush(out);
    }
    return reply;
}

bool standinFaultsActive(const StandinState& state, const StandinConfig& config) {
    return state.batches >= config.faultsAfter;
}

void noteStandinBlock(StandinState* state, const StandinConfig& config, const char* name,
                      FILE* out) {
    // The same name as before returns early, so the layout trace is not reset while the link stays
    // on one block.
    if (std::strncmp(name, state->lastBlockName, sizeof state->lastBlockName) == 0) {
        return;
    }
    std::snprintf(state->lastBlockName, sizeof state->lastBlockName, "%s", name);
    // A new block is a new link: its first batch is traced whatever it holds.
    state->lastLayout[0] = '\0';
    if (out && config.trace) {
        std::fprintf(out, "block %s\n", name);
        std::fflush(out);
    }
}

bool tickStandin(StandinState* state, const StandinConfig& config, double t, FILE* out) {
    // lastReport starts at 0, so the first report comes once t reaches 1. span is the real time
    // since the last report, so a tick 0.2 s late divides by 1.2.
    if (t - state->lastReport >= 1.0) {
        if (out && config.stats) {
            double span = t - state->lastReport;
            std::fprintf(out, "rate %.0f/s batches=%llu\n",
                         static_cast<double>(state->batches - state->batchesAtLastReport) / span,
                         static_cast<unsigned long long>(state->batches));
            std::fflush(out);
        }
        state->lastReport = t;
        state->batchesAtLastReport = state->batches;
    }
    // A limit of 0 means none; otherwise this turns false once t reaches the limit.
    return !(config.seconds > 0 && t >= config.seconds);
}

double standinNow() {
    using namespace std::chrono;
    // steady_clock's epoch is unspecified, so only differences between these values mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
