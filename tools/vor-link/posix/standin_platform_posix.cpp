// standin_platform_posix.cpp - the stand-in's platform calls on the native
// IPC layer's server side (ipc_posix_server.h).
#include "tools/vor-link/posix/ipc_posix_server.h"
#include "tools/vor-link/standin_platform.h"

#include "simlink/sim_ipc_platform.h"

uint32_t standinAtomName(uint16_t atom, char* buffer, uint32_t capacity) {
    return ipcGetAtomName(atom, buffer, capacity);
}

// The view is zeroed first so that on failure standinCloseView releases only what was opened. The
// size is read only once the view is mapped, and the view is left zeroed on failure.
bool standinOpenView(const char* name, StandinView* view) {
    *view = StandinView{};
    view->mapping = ipcOpenMapping(name);
    view->address = view->mapping ? ipcMapView(view->mapping) : nullptr;
    view->size = view->address ? ipcMappingSize(view->mapping) : 0;
    if (!view->address) {
        standinCloseView(view);
        return false;
    }
    return true;
}

// Each part is released only when set, unmapping before closing the mapping, so this also works on
// a half-opened or already closed view.
void standinCloseView(StandinView* view) {
    if (view->address) {
        ipcUnmapView(view->address);
    }
    if (view->mapping) {
        ipcCloseMapping(view->mapping);
    }
    *view = StandinView{};
}

uint32_t standinRegisterMessage(const char* name) {
    return ipcRegisterMessage(name);
}

void standinSleep(uint32_t milliseconds) {
    ipcSleep(milliseconds);
}
