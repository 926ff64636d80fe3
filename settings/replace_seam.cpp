// replace_seam.cpp - the program's beforeFileReplace(): the save goes on.
// Alone in its file, so that a test's own definition replaces it at link time.
#include "settings/settings_file.h"

bool beforeFileReplace(const char*) {
    return true;
}
