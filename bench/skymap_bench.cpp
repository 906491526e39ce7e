// The sky map's costs: a full redraw of 3,072 stars and 1,000 objects through the
// recorder (the guide-star checks and the automatic choice included), and the
// automatic guide-star choice over 3,072 stars that all lie in one guider area.
// Prints the time of each, the best of several runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "core/constants.h"
#include "core/vecmath.h"
#include "engine/obs.h"
#include "gwx/paint.h"
#include "sky/catalog.h"
#include "sky/guide.h"
#include "sky/pmap.h"
#include "sky/projection.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "skywin/mapdraw.h"

namespace {

using clk = std::chrono::steady_clock;

constexpr int STARS = 3072, OBJECTS = 1000, RUNS = 5;

element voran{nullptr, nullptr, const_cast<char*>("VORAN"), 0, 0, nullptr, nullptr};

// The main instrument's two polar probes, widened by half the probe field.
void probes()
{
    Gcam.nguiders = 2;
    for (int i = 0; i < 2; ++i) {
        guiderdata& g = Gcam.gdr[i];
        g.mode = 1;
        g.position_u.p = {875, i ? 985.0f : 975.0f, i ? 250.0f : 63.0f, i ? 295.0f : 110.0f, 925, 0};
        g.px = 512;
        g.psize = 0.2f;
        g.mag = 17;
        g.bmag = 11;
    }
    set_default_guiders();
}

// n stars at plane points drawn by `where`, brightest first.
void stars(int n, const std::function<vect2(std::mt19937&)>& where)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> mag(11, 17);
    std::vector<CATstar> list(n);
    for (CATstar& s : list) {
        const vect2 p = where(rng);
        double a, d;
        vec2had(&a, &d, unproj(p));
        setpos(&s, a, d);
        s.mag = mag(rng);
    }
    std::sort(list.begin(), list.end(), [](const CATstar& x, const CATstar& y) { return x.mag < y.mag; });
    Stars.map_nstars = take_list(list);
}

template <typename F>
double best_ms(F f)
{
    double best = 1e30;
    for (int i = 0; i < RUNS; ++i) {
        const auto t0 = clk::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(clk::now() - t0).count());
    }
    return best;
}

}  // namespace

int main()
{
    Cat.catalog = CAT_USNO_AO;
    Map.map_scale = 3.6;
    Map.map_w = 800;
    Map.map_h = 650;
    Map.map_nv = Map.map_uv = Map.map_op = Map.map_ap = Map.map_pg = Map.map_sg = Map.map_cf = 1;
    map_frame(12, -30, 2000);
    probes();
    Obs* obs = defobs(nullptr);
    obs->Instr_mt = &voran;
    obs->ha = 1;
    Skyrun.obs = obs;

    std::uniform_real_distribution<double> over(-1400, 1400);
    auto anywhere = [&](std::mt19937& rng) { return vect2{over(rng), over(rng) * 0.8}; };
    stars(STARS, anywhere);
    std::mt19937 rng(11);
    for (int i = 0; i < OBJECTS; ++i) {
        objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
        q->next = q->last = q;
        q->type = i % 10 ? OBJ_OBJECT : OBJ_REFERENCE;
        vec2sph(&q->dat.ra, &q->dat.dec, unproj(anywhere(rng)));
        obs->ob = obs->ob ? push_obj(q, obs->ob) : q;
    }
    size_t marks = 0;
    // The choice runs once per redraw while an area stays empty: each run starts
    // with both guide stars unset.
    const double redraw = best_ms([&] {
        obs->gp1 = obs->gp2 = gpos{};
        obs->agscan = 0;
        GWX_Recorder rec;
        map_redraw(rec, 17);
        map_overlays(rec);
        marks = rec.marks.size();
    });
    std::printf("full redraw, %d stars and %d objects (recorder, %zu primitives): %.2f ms\n", STARS, OBJECTS,
                marks, redraw);

    // Every star in area 1 (radius 830 to 1020", angles 62 to 111 degrees).
    std::uniform_real_distribution<double> r(830, 1020), t(62 * D2R, 111 * D2R);
    stars(STARS, [&](std::mt19937& g) {
        const double rr = r(g), tt = t(g);
        return vect2{rr * std::cos(tt), rr * std::sin(tt)};
    });
    int ok = 0;
    const double choice = best_ms([&] {
        obs->gp1 = obs->gp2 = gpos{};
        obs->agscan = 0;
        std::fflush(stdout);
        const int keep = dup(1);
        if (!std::freopen("/dev/null", "w", stdout)) return;
        get_autogs(obs);
        std::fflush(stdout);
        dup2(keep, 1);
        close(keep);
        ok = obs->gp1.ep != 0;
    });
    std::printf("automatic guide-star choice, %d stars in one area: %.2f ms%s\n", STARS, choice,
                ok ? "" : " (no star chosen!)");
    Skyrun.obs = nullptr;
    obs->Instr_mt = nullptr;
    kill_obs(obs);
    return ok ? 0 : 1;
}
