// Arbitrary bytes as an optical definition file: read through the data-file line
// reader into an element ring, checked, every element given rays forward and
// back, and freed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/getdata.h"
#include "fuzzenv.h"
#include "optics/opticdef.h"
#include "optics/transform.h"

namespace {

void exercise(element* gs)
{
    int order = 1;
    double tilt = 0.6;
    GRorder = &order;
    GRangle = &tilt;
    element* e = gs;
    int n = 0;
    if (e) do {
            set_curdisp(e);
            vect3 p = Op_transform(vect3{3, -2, 0}, e, 6000, 5);
            Op_transform(vect3{0.01, 0.02, 0.9997499687}, e, 6000, 5);
            Inv_transform(p, e, 6000, 5);
            if (isgrism(e)) grwavc(e, 5);
            e = e->next;
        } while (e != gs && ++n < 64);
    set_curdisp(nullptr);
    GRorder = nullptr;
    GRangle = nullptr;
}

std::string path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    path = fuzzfolder("opticdef_fuzz", argc, argv) + "/opticdef.dat";
    mdebug = 0;
    // The reader's complaints would only slow the run down.
    if (!freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    element* gs = static_cast<element*>(
        get_data(path.c_str(), optstore, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", ""));
    unlink(path.c_str());
    find_errors(gs);
    exercise(gs);
    kill_elementq(gs);
    return 0;
}
