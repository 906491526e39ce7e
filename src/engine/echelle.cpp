// Echellette orders and the echellette footprint of a slit.
#include "engine/echelle.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/intervals.h"
#include "core/vecmath.h"
#include "engine/footprint.h"
#include "engine/skypos.h"
#include "optics/transform.h"

int jexcount = 0;

namespace {

// The orders whose central wavelengths define the constant.
constexpr int FIRST_ORDER = 4;
constexpr int LAST_ORDER = 10;

struct {
    bool set;
    element* te;
    double temp;
    double K;
} kcache = {false, nullptr, 0, 0};

// Mean of n lambda_n over the orders that have a wavelength; 0 when none has.
double mean_constant(element* te, double temp)
{
    double sum = 0;
    int solved = 0;
    for (int n = FIRST_ORDER; n <= LAST_ORDER; ++n) {
        double w = gcwavx(te, temp, n);
        if (w <= 0) continue;
        sum += n * w;
        ++solved;
    }
    if (solved == 0) {
        printf(" ** No echellette order of %s has a wavelength solution.\n",
               te && te->name ? te->name : "JEX");
        return 0;
    }
    return sum / solved;
}

// Second edge's end moved to the first edge's y, along its own curve.
vect2 squared(const sp_edge& e, double y)
{
    return {edge_x(e, y), y};
}

}  // namespace

double yctran(double wav, double temp, element* es, element* an)
{
    vect3 v = Op_transform({0, 0, 1}, es, wav, temp);
    if (an) v = Op_transform(v, an, wav, temp);
    return v.y;
}

// The root of y(lambda) by the scan and refinement of the grism search (Angstrom);
// for a plain grating it is the grating equation's n lambda = const.
double gcwavx(element* te, double temp, int ord)
{
    if (!te) {
        printf(" **No current disperser.\n");
        return 0;
    }
    element* an = te->kw == GRAting || te->kw == ECHelle ? find_element(te, "VORAN_angle") : nullptr;
    scoped_order o(ord);
    double w = wavsolve([&](double w) { return yctran(w, temp, te, an); });
    if (w == 0) printf("  **No wavelength solution found for %s.\n", te->name ? te->name : "");
    return w;
}

// A failed computation is kept too, so that its messages come once and not with
// every slit.
double ewcon(element* te, double temp)
{
    if (kcache.set && kcache.te == te && kcache.temp == temp) return kcache.K;
    kcache = {true, te, temp, mean_constant(te, temp)};
    return kcache.K;
}

double jexcw(int n, element* e, double t)
{
    return n != 0 ? ewcon(e, t) / n : 0;
}

int jexorder(double wavl, element* e, double t)
{
    double q = std::floor(ewcon(e, t) / wavl + 0.5);
    return std::isfinite(q) && std::fabs(q) < INT_MAX ? static_cast<int>(q) : 0;
}

passband jexpb(int n, element* e, double t)
{
    double K = ewcon(e, t);
    return {K / (n + 0.5), K / (n - 0.5)};
}

spect* jexspect(Obs* obs, objq* ob)
{
    if (!ob || !(ob->flag & OBF_ACTIVE)) return nullptr;
    element* e = find_element(obs->elist, "JEX");
    const double T = obs->temp;
    if (!(ewcon(e, T) > 0)) return nullptr;
    const int low = jexorder(obs->pb.red, e, T), high = jexorder(obs->pb.blue, e, T);
    const int mid = (low + high + 1) / 2;
    const int c = mid > low ? mid : low + 1;

    spect* s = static_cast<spect*>(calloc(1, sizeof(spect)));
    const vect3 P0 = get3de2v(ob->smpos, 0);
    s->center = det_pos(obs, jexcw(mid, e, T), P0, mid);
    const vect2 q = det_pos(obs, jexcw(c, e, T), P0, c);
    const vect2 L = lslit(ob->slit), R = rslit(ob->slit);
    const double wlow = jexcw(low, e, T);
    const vect2 pL = det_pos(obs, wlow, get3de2v(sum2vect(ob->smpos, L), 0), low);
    const vect2 pR = det_pos(obs, wlow, get3de2v(sum2vect(ob->smpos, R), 0), low);
    const bool rr = std::fabs(pR.x - q.x) > std::fabs(pL.x - q.x);
    if (jexcount++ < 2 && obs->dlevel > 0)
        printf(" Orders %d (red) to %d (blue); mid=%d; rr=%d\n", low, high, mid, rr ? 1 : 0);

    s->e1 = getedge(obs, ob, rr ? R : L, 0, q.x, low, jexpb(low, e, T));
    s->e2 = getedge(obs, ob, rr ? L : R, 0, s->center.x, high, jexpb(high, e, T));
    s->e2.r = squared(s->e2, s->e1.r.y);
    s->e2.u = squared(s->e2, s->e1.u.y);
    s->bb = bbspec(s);
    const detector* d = obs->Detect;
    s->on_det = d ? bbover(s->bb, d->bb) & 3 : OV_NONE;
    s->bd = s->bb;
    if (obs->pb2act) {
        const vect3 X = get3de2v(sum2vect(ob->smpos, rr ? R : L), 0);
        vect2 d1 = det_pos(obs, obs->pb2.red, X, jexorder(obs->pb2.red, e, T));
        vect2 d2 = det_pos(obs, obs->pb2.blue, X, jexorder(obs->pb2.blue, e, T));
        s->bd.y = interval(d1.y, d2.y);
    } else if (d) {
        // Without detector limits the box keeps a third of the detector's height
        // about its middle.
        const double h = intlen(d->bb.y) / 3, t = (intlen(s->bd.y) - h) / 2;
        if (t > 0) s->bd.y = {s->bd.y.lo + t, s->bd.y.hi - t};
    }
    return s;
}
