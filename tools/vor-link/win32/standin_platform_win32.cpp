// standin_platform_win32.cpp - the stand-in's platform calls as the Win32
// calls they stand for (ANSI forms).
#include "tools/vor-link/standin_platform.h"

#include <windows.h>

uint32_t standinAtomName(uint16_t atom, char* buffer, uint32_t capacity) {
    return GlobalGetAtomNameA(atom, buffer, static_cast<int>(capacity));
}

bool standinOpenView(const char* name, StandinView* view) {
    *view = StandinView{};
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    view->mapping = reinterpret_cast<uintptr_t>(mapping);
    view->address = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (!view->address) {
        standinCloseView(view);
        return false;
    }
    // The view's size bounds every record, whatever the client claims.
    MEMORY_BASIC_INFORMATION info{};
    SIZE_T size = VirtualQuery(view->address, &info, sizeof info) ? info.RegionSize : 0;
    view->size = static_cast<uint32_t>(size > 0x40000000 ? 0x40000000 : size);
    return true;
}

void standinCloseView(StandinView* view) {
    if (view->address) {
        UnmapViewOfFile(view->address);
    }
    if (view->mapping) {
        CloseHandle(reinterpret_cast<HANDLE>(view->mapping));
    }
    *view = StandinView{};
}

uint32_t standinRegisterMessage(const char* name) {
    return RegisterWindowMessageA(name);
}

void standinSleep(uint32_t milliseconds) {
    Sleep(milliseconds);
}
