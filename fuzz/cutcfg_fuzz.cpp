// Arbitrary bytes as a cutting configuration, read through the data-file reader
// and turned into the record of every mask type.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/getdata.h"
#include "fuzzenv.h"
#include "engine/cutcfg.h"
#include "optics/classify.h"

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    path = fuzzfolder("cutcfg_fuzz", argc, argv) + "/input.cfg";
    // The reader's complaints would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    BNODE* tree = static_cast<BNODE*>(
        get_data(path.c_str(), bconfsto, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", ""));
    for (int j = 0; j <= M_other; ++j)
        kill_avoids(fill_cdat(&tree, MaskCase(j)).av);
    btree_kill(tree, kill_kvm);
    unlink(path.c_str());
    return 0;
}
