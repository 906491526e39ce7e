// Arbitrary bytes as an observation file, read against a small element ring that
// holds one element of each kind the reader links; the record must come back whole
// with its names terminated within their limits, and free cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/obs.h"
#include "fuzzring.h"

namespace {

element* synthetic()
{
    static const char* const lines[] = {
        "Telescope Corvalen 71089.373", "Telescope Corvalen2 71089.123",
        "Colimator col 1500",           "Camera cam 300",
        "Detector TD 100 1000 0",       "Field N -50 50 -40 40",
        "Instrument VORAN_sc col GRISM cam TD",
        "Instrument VORAN_lc col GRATING cam TD",
        "Instrument TELK3_NOR col GRISM cam TD",
        "Grating G300 300",             "Echelle JEX BK7",
        "Subfield QUILL 1",
    };
    return ring_of(lines);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static element* gs = synthetic();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size == 0 || names_a_file(bytes)) return 0;
    FILE* f = fmemopen(&bytes[0], size, "rb");
    if (!f) return 0;
    Obs* a = read_obsfile(f, gs);
    fclose(f);
    if (strnlen(a->oname, sizeof a->oname) > ONAME_LEN ||
        strnlen(a->fname, sizeof a->fname) > FNAME_LEN)
        abort();
    kill_obs(a);
    return 0;
}
