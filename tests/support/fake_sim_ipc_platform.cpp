// fake_sim_ipc_platform.cpp - the fake platform calls and their scripted
// server. The server's walk over the block is bounded by the block, so that
// a fault found by a test is the client's, never the fake's.
#include "tests/support/fake_sim_ipc_platform.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Left in lastError when an atom, mapping or view call is scripted to fail.
constexpr uint32_t NotEnoughMemoryError = 8;

// Never freed: link threads may still call in while the process ends.
std::mutex* fakeMutex = new std::mutex;
FakeServer* server = new FakeServer{};
// Thread-local, so each thread reads only the error of its own last call.
thread_local uint32_t lastError = 0;

using namespace SimIpc;

FakeMappingObject* objectNamed(const std::string& name) {
    for (FakeMappingObject* o : server->mappingObjects) {
        if (o->name == name) {
            return o;
        }
    }
    return nullptr;
}

// Freed only when no handle and no view remain; it is unlinked from the list before its memory
// goes.
void dropIfUnused(FakeMappingObject* o) {
    if (o->handles > 0 || o->views > 0) {
        return;
    }
    for (auto it = server->mappingObjects.begin(); it != server->mappingObjects.end(); ++it) {
        if (*it == o) {
            server->mappingObjects.erase(it);
            break;
        }
    }
    std::free(o->memory);
    delete o;
}

// Handles count up from nextMapping and are not reused until a reset. Each one adds to the
// object's handle count.
IpcMapping newHandle(FakeMappingObject* o) {
    IpcMapping h = server->nextMapping++;
    server->mappingHandles[h] = o;
    ++o->handles;
    return h;
}

// Performs the records up to the end marker, as a well-behaved server does.
void serve(uint8_t* block, uint32_t size) {
    std::vector<FakeServedRecord> batch;
    uint32_t pos = 0;
    // Needs four bytes for a command word. It stops at a word that is neither read nor write, such
    // as a zero end marker, or at a header that runs past the block.
    while (pos + 4 <= size) {
        uint32_t command = load32(block + pos);
        if ((command != CommandRead && command != CommandWrite) ||
            pos + headerSize(command) > size) {
            break;
        }
        RecordHeader h = loadRecordHeader(block + pos);
        uint32_t data = pos + headerSize(command);
        // Written as a subtraction so that a huge size cannot wrap around; data is not past size
        // here, by the check above.
        if (h.size > size - data) {
            break;
        }
        FakeServedRecord r{pos, command, h.offset, h.size, 0, {}};
        if (command == CommandRead) {
            for (uint32_t i = 0; i < h.size; ++i) {
                // Widened to 64 bits so offset plus i cannot wrap. Bytes past the offsets array
                // read as zero.
                uint64_t at = uint64_t{h.offset} + i;
                block[data + i] = at < sizeof server->offsets ? server->offsets[at] : 0;
            }
            r.destinationField = load32(block + pos + RecordDestination);
        } else {
            r.data.assign(block + data, block + data + h.size);
            // The client's version is taken, not stored over the simulator's
            // value that shares those bytes.
            uint32_t n = h.size;
            if (h.offset == OffsetClientVersion && n == 2) {
                server->clientVersionWritten =
                    static_cast<uint16_t>(loadLittleEndian(block + data, 2));
                n = 0;
            }
            for (uint32_t i = 0; i < n; ++i) {
                uint64_t at = uint64_t{h.offset} + i;
                // Bytes that would land past the offsets array are dropped.
                if (at < sizeof server->offsets) {
                    server->offsets[at] = block[data + i];
                }
            }
        }
        if (server->keepHistory) {
            batch.push_back(r);
        }
        pos = data + h.size;
    }
    // One batch is kept per serve even when it holds no records, so the batch count equals the
    // served round trips while history is on.
    if (server->keepHistory) {
        server->batches.push_back(std::move(batch));
    }
}

} // namespace

// Callers must hold fakeLock while touching fakeServer, as script() does in the threads test.
std::mutex& fakeLock() {
    return *fakeMutex;
}
FakeServer& fakeServer() {
    return *server;
}

// Frees every mapping object whatever its counts, so handles and views taken before a reset must
// not be used after it. The defaults are a present primary window, history kept and reply 1.
void fakeReset() {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    for (FakeMappingObject* o : server->mappingObjects) {
        std::free(o->memory);
        delete o;
    }
    FakeServer& s = *server;
    s.mappingObjects.clear();
    s.mappingHandles.clear();
    s.atoms.clear();
    s.batches.clear();
    s.lastBlockBeforeServe.clear();
    s.lastAtomName.clear();
    s.afterServe = nullptr;
    s.primaryWindow = true;
    s.fallbackWindow = false;
    s.processId = 0x1A2B;
    s.registerFails = false;
    s.atomFails = false;
    s.mappingFails = false;
    s.viewFails = false;
    s.sendFailures = 0;
    s.sendAlwaysFails = false;
    s.sendErrorValue = 0;
    s.replyValue = 1;
    s.sleepForReal = false;
    s.keepHistory = true;
    std::memset(s.offsets, 0, sizeof s.offsets);
    s.sends = 0;
    s.roundTrips = 0;
    s.sleeps = 0;
    s.sleptMilliseconds = 0;
    s.openAttempts = 0;
    s.mapsMade = 0;
    s.unmapsMade = 0;
    s.lastSendWindow = 0;
    s.lastSendMessage = 0;
    s.lastSendFirstParam = 0;
    s.lastSendSecondParam = 0;
    s.lastSendTimeout = 0;
    s.clientVersionWritten = 0;
    s.nextAtom = 0xC001;
    s.nextMapping = 0x500;
    fakePut32(OffsetServerVersion, LowestServerVersion);
    fakePut32(OffsetSimulatorWord, SimulatorMark | 1);
}

// These take no lock and write low byte first. fakePut16(0x0C4E, 0x0120) puts 0x20 at 0x0C4E and
// 0x01 at 0x0C4F.
void fakePut16(uint32_t offset, uint16_t value) {
    storeLittleEndian(server->offsets + offset, value, 2);
}

void fakePut32(uint32_t offset, uint32_t value) {
    storeLittleEndian(server->offsets + offset, value, 4);
}

uint16_t fakeGet16(uint32_t offset) {
    return static_cast<uint16_t>(loadLittleEndian(server->offsets + offset, 2));
}

// Holds one handle that no caller receives, so dropIfUnused never frees the object before a reset.
void fakePlantMapping(const std::string& name) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    FakeMappingObject* o =
        new FakeMappingObject{name, static_cast<uint8_t*>(std::calloc(1, 0x8000)), 0x8000, 0, 0};
    server->mappingObjects.push_back(o);
    newHandle(o);
}

int fakeLiveMappings() {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    return static_cast<int>(server->mappingObjects.size());
}

// The pointer stays valid only while the object lives.
uint8_t* fakeBlockOf(const std::string& name) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    FakeMappingObject* o = objectNamed(name);
    return o ? o->memory : nullptr;
}

// Only lookups of the primary class count as open attempts.
IpcWindow ipcFindWindow(const char* className) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    if (std::strcmp(className, PrimaryClass) == 0) {
        ++server->openAttempts;
        return server->primaryWindow ? FakePrimaryWindow : 0;
    }
    if (std::strcmp(className, FallbackClass) == 0) {
        return server->fallbackWindow ? FakeFallbackWindow : 0;
    }
    return 0;
}

uint32_t ipcRegisterMessage(const char* name) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    return !server->registerFails && std::strcmp(name, MessageName) == 0 ? FakeMessageId : 0;
}

uint32_t ipcProcessId() {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    return server->processId;
}

// Each call gives a new atom, even for a repeated name.
uint16_t ipcAddAtom(const char* name) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    if (server->atomFails) {
        lastError = NotEnoughMemoryError;
        return 0;
    }
    uint16_t atom = server->nextAtom++;
    server->atoms[atom] = name;
    server->lastAtomName = name;
    return atom;
}

void ipcDeleteAtom(uint16_t atom) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    server->atoms.erase(atom);
}

// A repeated name returns a new handle to the same object and sets IpcErrorAlreadyExists. A new
// object's memory starts zeroed, and success clears lastError.
IpcMapping ipcCreateMapping(const char* name, uint32_t size) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    if (server->mappingFails) {
        lastError = NotEnoughMemoryError;
        return 0;
    }
    if (FakeMappingObject* existing = objectNamed(name)) {
        lastError = IpcErrorAlreadyExists;
        return newHandle(existing);
    }
    FakeMappingObject* o =
        new FakeMappingObject{name, static_cast<uint8_t*>(std::calloc(1, size)), size, 0, 0};
    server->mappingObjects.push_back(o);
    lastError = 0;
    return newHandle(o);
}

// Every view of one object is the same memory, so the views share their bytes.
void* ipcMapView(IpcMapping mapping) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    auto it = server->mappingHandles.find(mapping);
    if (server->viewFails || it == server->mappingHandles.end()) {
        lastError = NotEnoughMemoryError;
        return nullptr;
    }
    ++it->second->views;
    ++server->mapsMade;
    return it->second->memory;
}

// The view is found by its pointer; an unknown pointer, or one with no views left, changes
// nothing.
void ipcUnmapView(void* view) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    for (FakeMappingObject* o : server->mappingObjects) {
        if (o->memory == view && o->views > 0) {
            --o->views;
            ++server->unmapsMade;
            dropIfUnused(o);
            return;
        }
    }
}

void ipcCloseMapping(IpcMapping mapping) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    auto it = server->mappingHandles.find(mapping);
    if (it == server->mappingHandles.end()) {
        return;
    }
    FakeMappingObject* o = it->second;
    server->mappingHandles.erase(it);
    --o->handles;
    dropIfUnused(o);
}

// Every parameter is recorded even when the send fails. With sendFailures at 9, the next nine
// sends to a present window fail with sendErrorValue and the tenth succeeds. Only sends past these
// checks count as round trips.
bool ipcSendMessageTimeout(IpcWindow window, uint32_t message, uintptr_t firstParam,
                           intptr_t secondParam, uint32_t timeoutMilliseconds, uint32_t* reply) {
    std::lock_guard<std::mutex> hold(*fakeMutex);
    FakeServer& s = *server;
    ++s.sends;
    s.lastSendWindow = window;
    s.lastSendMessage = message;
    s.lastSendFirstParam = firstParam;
    s.lastSendSecondParam = secondParam;
    s.lastSendTimeout = timeoutMilliseconds;
    bool present = (window == FakePrimaryWindow && s.primaryWindow) ||
                   (window == FakeFallbackWindow && s.fallbackWindow);
    if (!present) {
        lastError = FakeInvalidWindowError;
        return false;
    }
    if (s.sendAlwaysFails || s.sendFailures > 0) {
        if (s.sendFailures > 0) {
            --s.sendFailures;
        }
        lastError = s.sendErrorValue;
        return false;
    }
    ++s.roundTrips;
    // A window procedure that does not know the message, or cannot open the
    // block, answers 0.
    *reply = 0;
    auto atom = s.atoms.find(static_cast<uint16_t>(firstParam));
    // firstParam must fit in 16 bits and name a live object; otherwise the send succeeds with
    // reply 0.
    FakeMappingObject* o =
        atom == s.atoms.end() || firstParam > 0xFFFF ? nullptr : objectNamed(atom->second);
    if (message != FakeMessageId || !o) {
        return true;
    }
    if (s.keepHistory) {
        s.lastBlockBeforeServe.assign(o->memory, o->memory + o->size);
    }
    serve(o->memory, o->size);
    // Runs under the lock, after serving, so it may call fakePut16 and fakeGet16 directly.
    if (s.afterServe) {
        s.afterServe(o->memory, o->size);
    }
    *reply = s.replyValue;
    return true;
}

uint32_t ipcLastError() {
    return lastError;
}

// The count is kept under the lock, but the real sleep happens outside it so other threads are not
// held up. Without sleepForReal, it returns at once.
void ipcSleep(uint32_t milliseconds) {
    bool real = false;
    {
        std::lock_guard<std::mutex> hold(*fakeMutex);
        ++server->sleeps;
        server->sleptMilliseconds += milliseconds;
        real = server->sleepForReal;
    }
    if (real) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
