// server_platform_posix.cpp - the server's platform calls on the native
// IPC layer's server side (ipc_posix_server.h).
#include "tools/vor-link/server/posix/ipc_posix_server.h"
#include "tools/vor-link/server/server_platform.h"

#include "simlink/sim_ipc_platform.h"

uint32_t serverAtomName(uint16_t atom, char* buffer, uint32_t capacity) {
    return ipcGetAtomName(atom, buffer, capacity);
}

// Opens and maps in one step. Any failure releases whatever was opened and leaves the view zeroed,
// so the caller gets either a whole view or none.
bool serverOpenView(const char* name, LinkView* view) {
    *view = LinkView{};
    view->mapping = ipcOpenMapping(name);
    view->address = view->mapping ? ipcMapView(view->mapping) : nullptr;
    view->size = view->address ? ipcMappingSize(view->mapping) : 0;
    if (!view->address) {
        serverCloseView(view);
        return false;
    }
    return true;
}

// Each part is released only if it is set, and the view is zeroed afterwards, so a second call
// does nothing.
void serverCloseView(LinkView* view) {
    if (view->address) {
        ipcUnmapView(view->address);
    }
    if (view->mapping) {
        ipcCloseMapping(view->mapping);
    }
    *view = LinkView{};
}

uint32_t serverRegisterMessage(const char* name) {
    return ipcRegisterMessage(name);
}

void serverSleep(uint32_t milliseconds) {
    ipcSleep(milliseconds);
}
