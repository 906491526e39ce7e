// Arbitrary bytes as a slit-mask definition file, cut by the layout of a mask type
// into G-code in memory. The first byte picks the layout (its value modulo 5:
// VORAN, TELK-2, TELK3, QUILL, BRISA), millimetre output when it is a small letter
// and two passes when its bit 0x80 is set; the rest is the SMDF. The cutting table
// has pins on every mask type. The G-code written may not exceed a bound set by
// the number of objects: no opening, however large or far, makes the cutter write
// without end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "brenlow/layouts.h"
#include "core/lists.h"
#include "engine/smdf.h"
#include "fuzzenv.h"
#include "optics/classify.h"

namespace {

std::string dir;

// Every written byte counted; past the bound the run is a failure.
size_t written = 0, bound = 0;

ssize_t counting(void*, const char*, size_t n)
{
    written += n;
    if (written > bound)
        abort();
    return static_cast<ssize_t>(n);
}

// Bytes of G-code allowed for one mask: the opening, labels, outline and trailer,
// and for every object its paths and the moves round the pins.
constexpr size_t MASK_BYTES = 1 << 20;
constexpr size_t OBJECT_BYTES = 64 << 10;

const char CONFIG[] =
    "! ( Version 1.51 )\n"
    "Beam 0.05\nSlew 2032\nCut 254\nFine 127\nAfoc 0.5\nFlange 313.05\nLongSlit 42\n"
    "SlitGap 0.45\nRtool 15\nCTE 17.3e-6\nTcut 20\nAcon 1\n"
    "CASE VORAN\nCurve 0.6\nOFFSET 0 0 1.27\nPin 295 0 3\nPin 0 -295 3\nLatch -295 0 5\n"
    "Pin 0 100 2\n"
    "CASE TELK2\nCurve 0\nOFFSET 0 0 0.635\nPin 40 10 1\n"
    "CASE TELK3\nCurve 1.0\nOFFSET 0 0 2.54\nPin 0 -93.3 2\nPin 91 0 0.5\n"
    "CASE QUILL\nCurve 0\nPin 51.25 0 1\nPin -172 0 1\n"
    "CASE BRISA\nCurve 0.8 0\nOFFSET 0 0 1.905\nPin 65.786 56.896 1\nPin 0 56.896 1\n";

const int LAYOUTS[] = {M_voran, M_telk2, M_telk3, M_quill, M_brisa};

void cut(Obs* a, int type, FILE* f, opts o)
{
    switch (type) {
    case M_voran: cutvoran(a, f, o); break;
    case M_telk2: cuttelk(a, f, o); break;
    case M_telk3: telkplace(3, o); cuttelk3(a, f, o); break;
    case M_quill: cutquill(a, f, o); break;
    default: brisaplace(1, o); cutbrisa(a, f, o); break;
    }
    setdisp(0, 0, 0, 0, 0);
    end_mask(f, maskz({999, 999}) + 60 * Cut.SF);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    dir = fuzzfolder("cutgeometry_fuzz", argc, argv);
    FILE* c = std::fopen("brenlow.cfg", "w");
    if (!c)
        abort();
    std::fputs(CONFIG, c);
    std::fclose(c);
    if (!std::freopen("/dev/null", "w", stdout))
        abort();
    CDhead = get_cut_data("brenlow.cfg", -1);
    unlink("brenlow.cfg");
    if (!CDhead)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string in = dir + "/input.SMF";
    FILE* s = std::fopen(in.c_str(), "wb");
    if (!s)
        return 0;
    std::fwrite(data + 1, 1, size - 1, s);
    std::fclose(s);
    Obs* a = read_smdf(in.c_str(), nullptr);
    unlink(in.c_str());
    if (!a)
        return 0;
    int type = LAYOUTS[data[0] % 5];
    opts o;
    o.repc = data[0] & 0x80 ? 2 : 1;
    o.subm = type == M_brisa ? 2 : 3;
    Cutrun.serno = -1;
    Cut.inchout = (data[0] & 0x20) ? 0 : 1;
    Cut.SF = Cut.inchout ? 1 / 25.4 : 1;
    freshfile();
    inst = type;
    cutparams(type);
    Cut.SF *= thermal(a, o);
    cutparams(type);
    setzoff(type, 0);
    written = 0;
    bound = MASK_BYTES + OBJECT_BYTES * listcount(a->ob);
    cookie_io_functions_t io = {nullptr, counting, nullptr, nullptr};
    FILE* f = fopencookie(nullptr, "w", io);
    if (f) {
        cut(a, type, f, o);
        std::fclose(f);
    }
    kill_obs(a);
    return 0;
}
