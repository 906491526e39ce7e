// Times deconfliction and slit extension of fields of 1,000 and 10,000 targets
// placed at random on a VORAN long-camera mask with the bundled optical data, and
// the ratio of each time at 10,000 to that at 1,000.
//
// Two passbands: a narrow one (6450-6550 A), whose short spectra leave room for
// thousands of slits, and a wide one (4500-8500 A), whose spectra cover most of
// the detector so that few of many overlapping targets stay. Priorities: a tenth
// must-haves, four tenths ordinary, half low priority (the queue of conflict
// counts). Extension runs on the objects left active, as the generator does;
// processor time, as the engine's own lines report it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "benchfield.h"
#include "engine/conflict.h"
#include "engine/deconflict.h"
#include "engine/footprint.h"
#include "engine/objlist.h"
#include "engine/slitext.h"
#include "engine/sortq.h"

namespace {

struct figures {
    int found, removed, left;
    double scan, deconf, extend;  // processor seconds
};

double since(std::clock_t t)
{
    return double(std::clock() - t) / CLOCKS_PER_SEC;
}

Obs* observation(element* gs, double blue, double red)
{
    Obs* a = observe(gs, {"VORAN_lc", "VORAN_300A", blue, red, 6500, 150});
    a->Pmusthave = 1;
    a->Pdecide = 5;
    a->slext = 1;
    a->dlevel = -1;
    return a;
}

void populate(Obs* a, int n)
{
    const double k = foclen(a) * ARCSEC;
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> x(-150, 150), y(-150, 150);
    const double pri[10] = {0, 3, 3, 3, 3, 8, 8, 8, 8, 8};
    for (int i = 0; i < n; ++i) {
        char name[16];
        snprintf(name, sizeof name, "t%05d", i);
        objq* q = target(name, k, 3);
        q->dat.priority = pri[i % 10];
        q->flag = OBF_ACTIVE;
        q->order = i + 1;
        q->smpos = q->fpos = {x(rng), y(rng)};
        q->val = static_cast<objval*>(calloc(1, sizeof(objval)));
        q->val->sod = getspect(a, q, a->order, a->pb);
        a->ob = push_obj(q, a->ob);
    }
}

figures run(element* gs, double blue, double red, int n)
{
    figures f{};
    Obs* a = observation(gs, blue, red);
    populate(a, n);
    a->ob = sort_obj(a->ob, sort_decide);
    std::clock_t t = std::clock();
    f.found = scan_conflicts(a);
    f.scan = since(t);
    t = std::clock();
    f.removed = drop_single_confs(a);
    f.removed += deconflict(a);
    f.deconf = since(t);
    kill_objq(inact_obj(a));
    f.left = active_objs(a->ob);
    t = std::clock();
    extend_slits(a);
    f.extend = since(t);
    kill_obs(a);
    return f;
}

void report(const char* band, int n, const figures& f)
{
    printf("%-7s %6d targets: %7d conflicts, %5d removed, %5d left;"
           " scan %7.3f s, deconflict %7.3f s, extend %7.3f s\n",
           band, n, f.found, f.removed, f.left, f.scan, f.deconf, f.extend);
}

double ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    element* gs = optics(argc, argv);
    if (!gs) return 1;
    struct band {
        const char* name;
        double blue, red;
    } bands[] = {{"narrow", 6450, 6550}, {"wide", 4500, 8500}};
    for (const band& b : bands) {
        figures small = run(gs, b.blue, b.red, 1000);
        report(b.name, 1000, small);
        figures large = run(gs, b.blue, b.red, 10000);
        report(b.name, 10000, large);
        printf("%-7s ratio 10,000 / 1,000: deconflict %.1f, extend %.1f (left %.1f)\n", b.name,
               ratio(large.deconf, small.deconf), ratio(large.extend, small.extend),
               ratio(large.left, small.left));
    }
    kill_elementq(gs);
    return 0;
}
