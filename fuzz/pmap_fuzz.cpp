// Arbitrary bytes as a defaults file: read into sections, every group's sections
// matched against an instrument name and loaded as guider and camera geometry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzzenv.h"
#include "sky/pmap.h"

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    path = fuzzfolder("pmap_fuzz", argc, argv) + "/pmap.dat";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    reset_guidecam();
    Gcam.GDAT = read_gdata(path.c_str());
    get_camera_defaults();
    if (Gcam.GDAT && Gcam.GDAT->guider) {
        section* ring = Gcam.GDAT->guider;
        section* g = ring;
        do {
            Gcam.GDAT->guider = g;
            if (astrcmp(g->name, "VORAN_sc") == 0) get_camera_defaults();
            char v[GVALUE_MAX + 1];
            get_gstring(g, "name", v, "Guider?");
            g = g->next;
        } while (g != ring);
        Gcam.GDAT->guider = ring;
    }
    unlink(path.c_str());
    return 0;
}
