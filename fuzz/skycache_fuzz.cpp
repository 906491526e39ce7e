// Arbitrary bytes as a star-cache file: indexed, read as the covering file of its
// own field and listed in the cache report.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzenv.h"
#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/catstar.h"

namespace {
std::string dir;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    dir = fuzzfolder("skycache_fuzz", argc, argv) + "/cache";
    setenv("CATCACHE", dir.c_str(), 1);
    // The reports would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The cache folder lives for one input only.
    mkdir(dir.c_str(), 0700);
    std::string file = dir + "/ERLU_cat0.dat";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    reset_cache();
    std::vector<CATstar> got;
    get_cache(0, 0, 1, got);
    const cacheindx& s = Cache.ndx[0];
    Cat.catalog = s.cat;
    if (s.status == 3) get_cache(s.alpha, s.delta, 0, got);
    Cache.crep = 1;
    get_cache(-1, 0, 0, got);
    unlink(file.c_str());
    rmdir(dir.c_str());
    return 0;
}
