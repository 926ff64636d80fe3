// sim_ipc_atoms_win32.cpp - GlobalAddAtomA and GlobalDeleteAtom.
#include "simlink/sim_ipc_platform.h"

#include <windows.h>

// GlobalAddAtomA's atom comes back as is; 0 means it failed.
uint16_t ipcAddAtom(const char* name) {
    return GlobalAddAtomA(name);
}

void ipcDeleteAtom(uint16_t atom) {
    GlobalDeleteAtom(atom);
}
