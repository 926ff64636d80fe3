// sim_ipc_mappings_win32.cpp - CreateFileMappingA, MapViewOfFile and their
// releases (ANSI forms, no backing file).
#include "simlink/sim_ipc_platform.h"

#include <windows.h>

IpcMapping ipcCreateMapping(const char* name, uint32_t size) {
    // Nothing may run between this call and the caller's ipcLastError(): the
    // last-error value is what tells a new mapping from an existing one.
    return reinterpret_cast<IpcMapping>(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name));
}

void* ipcMapView(IpcMapping mapping) {
    return MapViewOfFile(reinterpret_cast<HANDLE>(mapping), FILE_MAP_WRITE, 0, 0, 0);
}

void ipcUnmapView(void* view) {
    UnmapViewOfFile(view);
}

void ipcCloseMapping(IpcMapping mapping) {
    CloseHandle(reinterpret_cast<HANDLE>(mapping));
}
