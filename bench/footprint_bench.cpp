// Spectrum footprints of 100,000 slits spread over the mask, for a grism on the
// short camera, a grating on the long camera and the echellette, with the bundled
// optical data (or the file named as the first argument); prints slits per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/getdata.h"
#include "engine/echelle.h"
#include "engine/footprint.h"
#include "engine/obs.h"
#include "optics/opticdef.h"

namespace {

struct setup {
    const char* inst;
    const char* disp;
    double blue, red, cw;
    double radius;  // of the slit positions on the mask, mm
};

void run(element* gs, const setup& s, int n)
{
    Obs* a = defobs(gs);
    a->Instr_mt = find_element(gs, s.inst);
    a->Disperser = find_element(gs, s.disp);
    a->pb = a->pb2 = {s.blue, s.red};
    if (s.cw > 0) a->cw = s.cw;
    a->reflimit = 0;
    normalize_obs(a);
    const bool jex = a->Disperser && a->Disperser->kw == ECHelle;
    const double k = foclen(a) * ARCSEC;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(-s.radius, s.radius);
    std::vector<objq> objs(n);
    for (objq& q : objs) {
        q.flag = OBF_ACTIVE;
        q.smpos = {u(rng), u(rng) / 4};
        q.slit = {0, RECTANGLE, k, 6 * k, 6 * k, 0};
    }
    if (jex) kill_spect(jexspect(a, &objs[0]));  // the constant, once per run
    using clk = std::chrono::steady_clock;
    auto t0 = clk::now();
    long ondet = 0;
    for (objq& q : objs) {
        spect* sp = jex ? jexspect(a, &q) : getspect(a, &q, a->order, a->pb);
        ondet += sp->on_det == 2;
        kill_spect(sp);
    }
    double sec = std::chrono::duration<double>(clk::now() - t0).count();
    std::printf("%-9s %-16s %d slits in %.3f s: %9.0f slits/s  (%ld wholly on the detector)\n",
                s.inst, s.disp, n, sec, n / sec, ondet);
    kill_obs(a);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string file = argc > 1 ? argv[1] : std::string(VQ_DATA_DIR) + "/opticdef.dat";
    mdebug = 0;
    element* gs = static_cast<element*>(
        get_data(file.c_str(), optstore, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", ""));
    if (!gs) {
        std::fprintf(stderr, "No optical data in %s\n", file.c_str());
        return 1;
    }
    const setup setups[] = {
        {"VORAN_sc", "VORAN_grism_300", 5200, 8400, 0, 300},
        {"VORAN_lc", "VORAN_600A", 6000, 7000, 6500, 160},
        {"VORAN_lc", "JEX", 4000, 9000, 0, 60},
    };
    for (const setup& s : setups) run(gs, s, 100000);
    kill_elementq(gs);
    return 0;
}
