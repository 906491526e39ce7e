#include "signing/start.h"

#include <openssl/evp.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "signing/fetch.h"
#include "signing/keys.h"
#include "signing/settings.h"

int vq_start()
{
    // Without this the signal of the file-size limit ends the program in the middle
    // of a write; ignored, the write fails with EFBIG and is reported and undone.
    std::signal(SIGXFSZ, SIG_IGN);
    ftpbase();
    std::string why;
    EVP_PKEY_free(keyfile(VQ_SIGNKEY, &why));
    if (why.empty())
        return 0;
    std::fprintf(stderr, " ** Signing key \"%s\" (VQ_SIGNKEY) %s.\n", vq_setting(VQ_SIGNKEY),
                 why.c_str());
    return -1;
}
