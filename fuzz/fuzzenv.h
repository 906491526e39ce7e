// The surroundings of a fuzz target that reads and writes files: no downloads, no
// signing key, no search path, and a folder of its own that it works in.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "signing/settings.h"

// Makes the folder /tmp/<name>_XXXXXX, enters it and returns its path; it is
// removed at exit when empty.
inline std::string fuzzfolder(const char* name)
{
    setenv("VQ_FTPBASE", "", 1);
    setenv("VQ_SIGNKEY", "", 1);
    setenv("VQ_VERIFYKEY", "", 1);
    unsetenv("VQPATH");
    unsetenv("CUTDEF");
    vq_settings_load();
    static std::string dir;
    dir = std::string("/tmp/") + name + "_XXXXXX";
    if (!mkdtemp(&dir[0]) || chdir(dir.c_str()) != 0) abort();
    atexit([] { rmdir(dir.c_str()); });
    return dir;
}
