// Spectrum footprints of 100,000 slits spread over the mask, for a grism on the
// short camera, a grating on the long camera and the echellette, with the bundled
// optical data (or the file named as the first argument); prints slits per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "benchfield.h"
#include "engine/echelle.h"
#include "engine/footprint.h"

namespace {

void run(element* gs, const setup& s, int n)
{
    Obs* a = observe(gs, s);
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
    element* gs = optics(argc, argv);
    if (!gs) return 1;
    const setup setups[] = {
        {"VORAN_sc", "VORAN_grism_300", 5200, 8400, 0, 300},
        {"VORAN_lc", "VORAN_600A", 6000, 7000, 6500, 160},
        {"VORAN_lc", "JEX", 4000, 9000, 0, 60},
    };
    for (const setup& s : setups) run(gs, s, 100000);
    kill_elementq(gs);
    return 0;
}
