// ipc_protocol.h - the facts of the simulator's IPC protocol, in one place:
// the client (sim_ipc_client.cpp), the server that vor-link plays, the bench
// and the tests all take them from here.
//
//   the window     a top-level window of class PrimaryClass, else FallbackClass
//   the message    registered under MessageName; its first parameter is a
//                  global atom whose text names the block
//   the block      BlockSize bytes, named BlockNameFormat (process id, open
//                  count), records packed from its first byte, each directly
//                  after the last, up to an end marker (a 32-bit CommandEnd);
//                  the records of a batch stay below QueueLimit
//   a read         command, offset, size, destination (ReadHeaderSize bytes),
//                  then size data bytes that the server fills
//   a write        command, offset, size (WriteHeaderSize bytes), then size
//                  data bytes that the server takes
//   the handshake  the server's version at OffsetServerVersion (at least
//                  LowestServerVersion), the simulator word at
//                  OffsetSimulatorWord (SimulatorMark in its high half, the
//                  simulator type in its low half); the client writes its
//                  version at OffsetClientVersion
//
// Every multi-byte field is little-endian whatever the host: loadLittleEndian
// and storeLittleEndian are the one codec, and they never assume alignment.
#pragma once

#include <cstdint>

namespace SimIpc {

constexpr const char* PrimaryClass = "UIPCMAIN";
constexpr const char* FallbackClass = "FS98MAIN";
constexpr const char* MessageName = "FsasmLib:IPC";
// The block's name: the client's process id, then its open count, in
// upper-case hexadecimal without leading zeros.
constexpr const char* BlockNameFormat = "FsasmLib:IPC:%X:%X";

constexpr uint32_t BlockSize = 0x8000;
constexpr uint32_t QueueLimit = 0x7F00;

constexpr uint32_t CommandEnd = 0;
constexpr uint32_t CommandRead = 1;
constexpr uint32_t CommandWrite = 2;

// Where a record's fields stand, in bytes from its start.
constexpr uint32_t RecordCommand = 0;
constexpr uint32_t RecordOffset = 4;
constexpr uint32_t RecordSize = 8;
constexpr uint32_t RecordDestination = 12; // reads only
constexpr uint32_t ReadHeaderSize = 16;
constexpr uint32_t WriteHeaderSize = 12;

constexpr uint32_t OffsetServerVersion = 0x3304; // 4 bytes
constexpr uint32_t OffsetSimulatorWord = 0x3308; // 4 bytes
constexpr uint32_t OffsetClientVersion = 0x330A; // 2 bytes, written by the client
constexpr uint32_t HandshakeEnd = 0x330C;        // past the last handshake byte
constexpr uint32_t LowestServerVersion = 0x19980005;
constexpr uint32_t SimulatorMarkMask = 0xFFFF0000;
constexpr uint32_t SimulatorMark = 0xFADE0000;
constexpr uint32_t SimulatorTypeMask = 0x0000FFFF;

// The size bytes at p as an unsigned little-endian number (size 0 to 8).
inline uint64_t loadLittleEndian(const uint8_t* p, uint32_t size) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < size && i < 8; ++i) {
        v |= uint64_t{p[i]} << (8 * i);
    }
    return v;
}

// The low size bytes of v at p, little-endian (size 0 to 8).
inline void storeLittleEndian(uint8_t* p, uint64_t v, uint32_t size) {
    for (uint32_t i = 0; i < size && i < 8; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

inline uint32_t load32(const uint8_t* p) {
    return static_cast<uint32_t>(loadLittleEndian(p, 4));
}

inline void store32(uint8_t* p, uint32_t v) {
    storeLittleEndian(p, v, 4);
}

// A record's header as found at p (the destination only of a read).
struct RecordHeader {
    uint32_t command;
    uint32_t offset;
    uint32_t size;
};

inline RecordHeader loadRecordHeader(const uint8_t* p) {
    return RecordHeader{load32(p + RecordCommand), load32(p + RecordOffset),
                        load32(p + RecordSize)};
}

// Writes a record's header at p; destination is written for reads only.
inline void storeRecordHeader(uint8_t* p, uint32_t command, uint32_t offset, uint32_t size,
                              uint32_t destination) {
    store32(p + RecordCommand, command);
    store32(p + RecordOffset, offset);
    store32(p + RecordSize, size);
    if (command == CommandRead) {
        store32(p + RecordDestination, destination);
    }
}

// The bytes a record's header takes, by its command.
constexpr uint32_t headerSize(uint32_t command) {
    return command == CommandRead ? ReadHeaderSize : WriteHeaderSize;
}

} // namespace SimIpc
