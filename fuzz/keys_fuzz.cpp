// Arbitrary bytes as a key file: the signing key a setting names (private) and the
// public key of a release as downloaded. No key may ask for a passphrase, and a key
// is either returned or refused with a reason.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "signing/keys.h"

// OpenSSL sets up its key decoders on first use; done here, it counts for no input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string why;
    EVP_PKEY_free(readkey("", 0, true, &why));
    EVP_PKEY_free(readkey("", 0, false, &why));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool priv : {true, false}) {
        std::string why;
        EVP_PKEY* k = readkey(reinterpret_cast<const char*>(data), size, priv, &why);
        if ((k == nullptr) == why.empty())
            __builtin_trap();
        EVP_PKEY_free(k);
    }
    return 0;
}
