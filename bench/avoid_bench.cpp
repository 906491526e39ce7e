// The generator's avoid test on 200,000 slits spread over a VORAN mask with the
// bundled cutting configuration (its two pins and latch): the test as korvath runs
// it, which reads an opening's line back only near a circle, against reading every
// line back. Prints the time per test of each and whether both gave the same answer
// for every slit. The arguments may name another optical definition and another
// brenlow.cfg.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "benchfield.h"
#include "engine/cutcfg.h"
#include "engine/smdf.h"
#include "optics/classify.h"

namespace {

constexpr int SLITS = 200000;

template <class F>
double seconds(F f)
{
    using clk = std::chrono::steady_clock;
    auto t0 = clk::now();
    f();
    return std::chrono::duration<double>(clk::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv)
{
    element* gs = optics(argc, argv);
    if (!gs) return 1;
    std::string cfg = argc > 2 ? argv[2] : std::string(VQ_DATA_DIR) + "/brenlow.cfg";
    CDhead = get_cut_data(cfg.c_str(), -1);
    if (!CDhead) {
        std::fprintf(stderr, "No cutting configuration in %s\n", cfg.c_str());
        return 1;
    }
    Obs* a = observe(gs, {"VORAN_sc", "VORAN_grism_300", 5000, 8000, 0, 300});
    const double k = foclen(a) * ARCSEC;
    const int mtype = MaskIndx(a);
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> u(-300, 300), len(2, 40);
    std::vector<objq*> slits;
    for (int i = 0; i < SLITS; ++i) {
        objq* q = target("s", k, 0);
        q->smpos = {u(rng), u(rng)};
        q->slit.alen = len(rng) * k;
        q->slit.blen = len(rng) * k;
        slits.push_back(q);
    }
    std::vector<char> quick(SLITS), exact(SLITS);
    double tq = seconds([&] {
        for (int i = 0; i < SLITS; ++i) quick[i] = avoided(a, slits[i]);
    });
    double te = seconds([&] {
        for (int i = 0; i < SLITS; ++i) {
            objq w = as_written(slits[i], a);
            exact[i] = cut_avoids(&w, mtype, CDhead[mtype].beam, 0);
        }
    });
    int same = 0, hit = 0;
    for (int i = 0; i < SLITS; ++i) {
        same += quick[i] == exact[i];
        hit += exact[i];
    }
    std::printf("avoid test of %d slits on a VORAN mask, %d in an avoid circle:\n", SLITS, hit);
    std::printf("  as korvath runs it   %8.3f us a slit\n", 1e6 * tq / SLITS);
    std::printf("  every line read back %8.3f us a slit\n", 1e6 * te / SLITS);
    std::printf("  the same answer for %d of %d slits\n", same, SLITS);
    for (objq* q : slits) kill_objq(q);
    kill_obs(a);
    CDhead = kill_cdat(CDhead);
    return same == SLITS ? 0 : 1;
}
