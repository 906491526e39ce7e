// Arbitrary bytes as the XML of a star server's reply, decoded as GetStars and as
// PullStars.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sky/starserver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (starmethod m : {GETSTARS, PULLSTARS}) {
        xmlrpc_env env;
        xmlrpc_env_init(&env);
        std::vector<CATstar> stars;
        decode_reply(&env, reinterpret_cast<const char*>(data), size, m, stars);
        xmlrpc_env_clean(&env);
    }
    return 0;
}
