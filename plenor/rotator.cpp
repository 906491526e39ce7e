// The rotator prediction. Band ends are found by a sweep whose every step is
// short enough that the band function cannot change sign inside it: the step is
// the function's distance from zero over a bound of its rate, so no crossing wider
// than the smallest step is passed over, however fast the rotator turns near the
// zenith.
#include "rotator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/constants.h"
#include "core/vecmath.h"
#include "optics/classify.h"

rotsettings rs;
rotstate rot;

void reset_rotsettings() { rs = rotsettings{}; }
void reset_rotstate() { rot = rotstate{}; }

namespace {

constexpr double STEP_MIN = 1e-4;    // hours: two crossings closer than this may pass unseen
constexpr double ROOT_TOL = 1e-7;    // hours
constexpr double MERGE_GAP = 0.01;   // hours
constexpr double GAP_EDGE = 1e-6;    // hours kept off a gap's ends, where a flip may stand
constexpr int DEBUG_DETAIL = 1;      // dodebug above this lists the bands

// Parts of the astronomical triangle at hour angle h: the cosine of the zenith
// distance, and sin z cos A (A the azimuth), both of the search's field. Hours go to
// radians through degrees here: h * H2R rounds otherwise for some h.
double cos_zenith(const pdata* p, double h)
{
    double d = p->dec * D2R, g = p->lat * D2R;
    return sin(d) * sin(g) + cos(d) * cos(g) * cos(h * DEG_PER_HOUR * D2R);
}
double north_part(const pdata* p, double h)
{
    double d = p->dec * D2R, g = p->lat * D2R;
    return sin(d) * cos(g) - cos(d) * sin(g) * cos(h * DEG_PER_HOUR * D2R);
}

// Bound of the band function's rate over [h0, h1], degrees per hour. The
// parallactic angle turns at cos(lat) sin(z) cos(A) / sin^2(z) radians per radian
// of hour angle and the zenith distance at most at cos(lat) (Smart, Textbook on
// Spherical Astronomy, sec. 14); both parts are monotonic in the distance from
// the meridian, so their extremes lie at the ends of the interval or on the meridian.
double rate_bound(const pdata* p, double h0, double h1)
{
    bool meridian = h0 <= 0 && h1 >= 0;
    double nearest = meridian ? 0 : (fabs(h0) < fabs(h1) ? h0 : h1);
    double c = cos_zenith(p, nearest), sin2z = std::max(0.0, 1 - c * c);
    double n = std::max(fabs(north_part(p, h0)), fabs(north_part(p, h1)));
    if (meridian) n = std::max(n, fabs(north_part(p, 0)));
    double cg = cos(p->lat * D2R);
    double rate = sin2z > 0 ? DEG_PER_HOUR * cg * n / sin2z : HUGE_VAL;
    if (p->side & SIDE_INST) rate += DEG_PER_HOUR * cg;
    return rate;
}

bool inside(const pdata* p, double h) { return dfunc(h, p) >= 0; }

// The crossing between a (inside as given) and b (the other side), by bisection.
double root(const pdata* p, double a, double b, bool in_a)
{
    while (b - a > ROOT_TOL) {
        double m = (a + b) / 2;
        (inside(p, m) == in_a ? a : b) = m;
    }
    return (a + b) / 2;
}

// Where the band function changes sign on [lo, hi]; *in0 tells whether lo lies
// inside the band. Each step advances at least STEP_MIN, so the sweep is bounded.
std::vector<double> crossings(const pdata* p, double lo, double hi, bool* in0)
{
    std::vector<double> xs;
    double h = lo, v = dfunc(h, p);
    bool in = v >= 0;
    *in0 = in;
    while (h < hi) {
        // From the rate at h, shortened (by half at the most, since the bound of a
        // step over the meridian may be far above the rate nearer h) until the bound
        // over the whole step holds.
        double dh = std::min(hi - h, fabs(v) / rate_bound(p, h, h));
        for (int k = 0; k < 64; ++k) {
            double rate = rate_bound(p, h, h + dh);
            if (rate * dh <= fabs(v)) break;
            dh = std::max(dh / 2, fabs(v) / rate);
        }
        dh = std::min(std::max(dh, STEP_MIN), hi - h);
        double h1 = h + dh, v1 = dfunc(h1, p);
        if ((v1 >= 0) != in) {
            xs.push_back(root(p, h, h1, in));
            in = !in;
        }
        h = h1;
        v = v1;
    }
    return xs;
}

}  // namespace

double pazd(double* pa, double* zd, double h, double d, double g)
{
    double H = h * DEG_PER_HOUR * D2R, dr = d * D2R, gr = g * D2R;
    double x = cos(dr) * sin(gr) - sin(dr) * cos(gr) * cos(H);
    double y = sin(H) * cos(gr);
    double z = atan2(sqrt(x * x + y * y), cos(dr) * cos(gr) * cos(H) + sin(gr) * sin(dr));
    double q = atan2(y, x) * R2D;
    if (pa) *pa = q;
    if (zd) *zd = z * R2D;
    return q;
}

double gsda(double a, double d, double g)
{
    double c = (sin(a * D2R) - sin(d * D2R) * sin(g * D2R)) /
               (std::max(cos(d * D2R), 0.001) * cos(g * D2R));
    return acos(std::clamp(c, -1.0, 1.0)) * R2H;
}

double sda(double d, double g) { return gsda(0, d, g); }

double drange(double v, double modulus, double limit)
{
    double r = fmod(v, modulus);
    if (r < 0) r += modulus;
    return r > limit ? r - modulus : r;
}

double rotang(double* inst, double h, double d, double g, double pa, int s)
{
    double sp = s ? -1 : 1, q, z;
    pazd(&q, &z, h, d, g);
    double r = drange(90 * sp - q + rs.RotOff + pa, 360, 180);
    if (inst) *inst = -(r - rs.RotOff - z * sp);
    return r;
}

double dfunc(double h, const pdata* p)
{
    double inst, r = rotang(&inst, h, p->dec, p->lat, p->pa, p->side & SIDE_SIGN);
    double x = p->side & SIDE_INST ? inst - p->target : fdifmod(r, p->target, 360);
    return p->width - fabs(x);
}

std::vector<double> qflip(const pdata* p)
{
    double S = sda(p->dec, p->lat);
    if (S == 0) return {0.0};
    // The rotator leaves the half turn [0, 180] at 0 or at 180; the flips are the latter.
    pdata half = *p;
    half.side &= ~SIDE_INST;
    half.target = 90;
    half.width = 90;
    bool in;
    std::vector<double> flips;
    for (double x : crossings(&half, -S, S, &in)) {
        double r = rotang(nullptr, x, p->dec, p->lat, p->pa, p->side & SIDE_SIGN);
        if (fabs(fdifmod(r, 180, 360)) < 90) flips.push_back(x);
    }
    return flips;
}

bandlist qwarn(const pdata* p, const band* range, double a, double b)
{
    pdata q = *p;
    q.target = (a + b) / 2;
    q.width = fabs(b - a) / 2;
    double S = sda(p->dec, p->lat);
    double lo = range ? range->a : -S, hi = range ? range->b : S;
    bandlist out;
    // An angle band of no width holds single angles only: the flips stand for 180.
    if (q.width == 0 || !(lo < hi)) return out;
    bool in;
    double start = lo;
    for (double x : crossings(&q, lo, hi, &in)) {
        if (in) out.push_back({start, x});
        else start = x;
        in = !in;
    }
    if (in) out.push_back({start, hi});
    return out;
}

bandlist merge_band(bandlist x, bandlist y)
{
    bandlist out;
    size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        const band &A = x[i], &B = y[j];
        if (B.a - A.b > MERGE_GAP) {
            out.push_back(x[i++]);
        } else if (A.a - B.b > MERGE_GAP) {
            out.push_back(y[j++]);
        } else {
            out.push_back({std::min(A.a, B.a), std::max(A.b, B.b)});
            ++i;
            ++j;
        }
    }
    out.insert(out.end(), x.begin() + i, x.end());
    out.insert(out.end(), y.begin() + j, y.end());
    return out;
}

void find_rotator(int mode, int df)
{
    const pdata& p = rot.pdx;
    bandlist q;
    rot.hrf = HRF_NONE;
    if (mode) {
        std::vector<double> flips = qflip(&p);
        bandlist low = qwarn(&p, nullptr, -180, rs.RotLim1);
        bandlist high = qwarn(&p, nullptr, rs.RotLim2, 180);
        if (df) printf(" Warn rotator %.2f %.2f\n", rs.RotLim2, rs.RotLim1);
        for (double f : flips) {
            if (fabs(f) < fabs(rot.hrf)) rot.hrf = f;
            q.push_back({f, f});
        }
        q = merge_band(q, merge_band(low, high));
    }
    if (mode == 1 && rs.RotLim1 < -rs.VORANlimit) {
        double a = rs.VORANrot + rs.VORANlimit, S = sda(p.dec, p.lat);
        if (df) printf(" Warn VORAN angle > %.2f\n", a);
        pdata ip = p;
        ip.side |= SIDE_INST;
        bandlist found;
        double from = -S;
        auto gap = [&](double to) {
            band r{from + GAP_EDGE, to - GAP_EDGE};
            if (r.a < r.b) found = merge_band(found, qwarn(&ip, &r, a, rs.VORANrot + 180));
        };
        for (const band& b : q) {
            gap(b.a);
            from = std::max(from, b.b);
        }
        gap(S);
        q = merge_band(q, found);
    }
    if (dodebug > DEBUG_DETAIL && !q.empty()) {
        printf(" Rotator:");
        for (const band& b : q) printf(" (%.3f,%.3f)", b.a, b.b);
        printf("\n");
    }
    for (const band& b : q) {
        if (b.a < 0 && 0 < b.b) rot.hrf = 0;
        for (double e : {b.a, b.b})
            if (fabs(e) < fabs(rot.hrf)) rot.hrf = e;
    }
    rot.rotcq = q;
}

int rotator_mode(const Obs* a)
{
    switch (InstNdx(a)) {
    case I_cfg:
    case I_brisa: return 0;
    case I_telk2:
    case I_telk3: return 2;
    default: return 1;
    }
}

void predict(const Obs* a)
{
    rot.pdx = pdata{a->dec * R2D, SITE_LAT, a->angle * R2D, 0, 0, SIDE_SIGN};
    find_rotator(rotator_mode(a), 0);
}
