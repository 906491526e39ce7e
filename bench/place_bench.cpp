// Placement of 10,000 objects spread over the field with the bundled optical data
// (or the file named as the first argument), for a grism on the short camera and a
// grating on the long camera, each plain, with extra orders (EXORDER), with detector
// limits (DLIMIT) and with both; prints objects per second and each variant's time
// over the plain one's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "benchfield.h"
#include "engine/place.h"
#include "engine/skypos.h"

namespace {

struct variant {
    const char* name;
    int exorder;
    bool dlimit;
};

// A ring of n targets at random mask positions, their sky positions those that map
// there; the same seed gives every variant the same field.
objq* field(Obs* a, const setup& s, int n)
{
    const double k = foclen(a) * ARCSEC;
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> u(-s.radius, s.radius);
    objq* ring = nullptr;
    for (int i = 0; i < n; ++i) {
        objq* q = target("t", k, 6);
        unmaskvect(a, {u(rng), u(rng) / 2}, &q->dat.ra, &q->dat.dec);
        ring = push_obj(q, ring);
    }
    return ring;
}

double run(element* gs, const setup& s, const variant& v, int n)
{
    Obs* a = observe(gs, s);
    a->ex_order = v.exorder;
    if (v.dlimit) {
        a->pb2 = {s.blue - 500, s.red + 1000};
        a->pb2act = 1;
    }
    a->ob = field(a, s, n);
    using clk = std::chrono::steady_clock;
    auto t0 = clk::now();
    int active = object_setup(a);
    double sec = std::chrono::duration<double>(clk::now() - t0).count();
    int images = 0;
    objq* q = a->ob;
    do {
        if (q->val)
            for (spect* sp = q->val->img; sp; sp = sp->next) ++images;
        q = q->next;
    } while (q != a->ob);
    std::printf("%-9s %-16s %-16s %d objects in %.3f s: %8.0f objects/s, %d active, %.2f "
                "extra orders each",
                s.inst, s.disp, v.name, n, sec, n / sec, active, active ? double(images) / active : 0);
    kill_obs(a);
    return sec;
}

}  // namespace

int main(int argc, char** argv)
{
    element* gs = optics(argc, argv);
    if (!gs) return 1;
    const setup setups[] = {
        {"VORAN_sc", "VORAN_grism_150", 3400, 10000, 0, 280},
        {"VORAN_lc", "VORAN_300A", 4500, 8500, 6500, 150},
    };
    const variant variants[] = {
        {"plain", 0, false}, {"EXORDER", 2, false}, {"DLIMIT", 0, true}, {"EXORDER+DLIMIT", 2, true},
    };
    for (const setup& s : setups) {
        double plain = 0;
        for (const variant& v : variants) {
            double sec = run(gs, s, v, 10000);
            if (!plain) plain = sec;
            std::printf(", x%.2f\n", sec / plain);
        }
    }
    kill_elementq(gs);
    return 0;
}
