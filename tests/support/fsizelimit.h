// A small file-size limit stands for a full disk: a write beyond it fails with
// EFBIG (the programs ignore SIGXFSZ), as a write to a full file system fails.
#pragma once

#include <sys/resource.h>

// The file-size limit of this process, and of the programs it starts, for the
// lifetime of the record.
struct fsizelimit {
    rlimit was{};
    explicit fsizelimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &was);
        rlimit now = was;
        now.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &now);
    }
    ~fsizelimit() { setrlimit(RLIMIT_FSIZE, &was); }
    fsizelimit(const fsizelimit&) = delete;
    fsizelimit& operator=(const fsizelimit&) = delete;
};
