// server_platform_win32.cpp - the server's platform calls as the Win32
// calls they stand for (ANSI forms).
#include "tools/vor-link/server/server_platform.h"

#include <windows.h>

uint32_t serverAtomName(uint16_t atom, char* buffer, uint32_t capacity) {
    return GlobalGetAtomNameA(atom, buffer, static_cast<int>(capacity));
}

bool serverOpenView(const char* name, LinkView* view) {
    *view = LinkView{};
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    view->mapping = reinterpret_cast<uintptr_t>(mapping);
    // Size 0 maps the whole mapping from offset 0; when OpenFileMappingA found no block of this
    // name, nothing is mapped and the view stays empty.
    view->address = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (!view->address) {
        // Closes the handle opened when only the map step failed, and leaves the view all zero.
        serverCloseView(view);
        return false;
    }
    // The view's size bounds every record, whatever the client claims.
    MEMORY_BASIC_INFORMATION info{};
    // A failed VirtualQuery gives size 0, so every record is then bounded by nothing.
    SIZE_T size = VirtualQuery(view->address, &info, sizeof info) ? info.RegionSize : 0;
    // Capped so the size fits uint32_t: a region of 0x50000000 bytes reports 0x40000000.
    view->size = static_cast<uint32_t>(size > 0x40000000 ? 0x40000000 : size);
    return true;
}

void serverCloseView(LinkView* view) {
    if (view->address) {
        UnmapViewOfFile(view->address);
    }
    if (view->mapping) {
        CloseHandle(reinterpret_cast<HANDLE>(view->mapping));
    }
    *view = LinkView{};
}

uint32_t serverRegisterMessage(const char* name) {
    return RegisterWindowMessageA(name);
}

void serverSleep(uint32_t milliseconds) {
    Sleep(milliseconds);
}
