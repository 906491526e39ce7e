// Sun, Moon and the night of the observation date; the hour-angle bar's spans and
// pixel scale. Every time is a fraction of a day from J2000.0; the site is the
// Corvalen one, its longitude fixed by the offset of local midnight in lmm.
#include "night.h"

#include <algorithm>
#include <cmath>

#include "core/astro.h"
#include "core/constants.h"
#include "core/vecmath.h"

nightstate night;

void reset_night() { night = nightstate{}; }

namespace {

constexpr double MJD_J2000 = 51545;          // the modified Julian day after J2000.0's
constexpr double MIDNIGHT = 1.69673;         // days from J2000.0 to local midnight of MJD 51545
constexpr double DAYS_PER_CENTURY = 36525;
constexpr double DAYS_PER_YEAR = 365.25;
constexpr int PASSES = 3;                    // iterations of the Moon's transit, rise and set

double sind(double d) { return sin(d * D2R); }

// Ecliptic longitude and latitude (degrees) to the equator of the date.
vect3 equatorial(double lng, double lat, double t)
{
    double e = 23.439 - 0.0000004 * t;
    return rotate(sph2vec(lng * D2R, lat * D2R), e * D2R, 1);
}

vect3 sun(double t)
{
    double L = fmod(0.9856474 * t + 280.46, 360);
    double g = 0.9856003 * t + 357.528;
    return equatorial(L + 1.915 * sind(g) + 0.02 * sind(2 * g), 0, t);
}

vect3 moon(double t)
{
    double T = t / DAYS_PER_CENTURY;
    double lng = 218.32 + 481267.883 * T + 6.29 * sind(134.9 + 477198.85 * T) -
                 1.27 * sind(259.2 - 413335.38 * T) + 0.66 * sind(235.7 + 890534.23 * T) +
                 0.21 * sind(269.9 + 954397.7 * T) - 0.19 * sind(357.5 + 35999.05 * T) -
                 0.11 * sind(186.6 + 966404.05 * T);
    double lat = 5.13 * sind(93.3 + 483202.03 * T) + 0.28 * sind(228.2 + 960400.87 * T) -
                 0.28 * sind(318.3 + 6003.18 * T) - 0.17 * sind(217.6 - 407332.2 * T);
    return equatorial(lng, lat, t);
}

// R.A. (hours) and Dec. (degrees) of a unit vector.
void radec(vect3 v, double* ra, double* dec)
{
    double a, d;
    vec2sph(&a, &d, v);
    *ra = a * R2H;
    *dec = d * R2D;
}

// The time (days from J2000.0) at a sidereal-hour offset from local midnight.
double at_offset(double offset) { return offset / SIDEREAL_RATE / 24 + night.lmm; }

// Moonrise (side -1, at +1 degree) or moonset (side +1, at 0 degrees), from stlm + ltt.
double moon_edge(double start, int side)
{
    double x = start;
    for (int i = 0; i < PASSES; ++i) {
        double r, d;
        radec(smpos(at_offset(x + night.ltt), 1), &r, &d);
        double H = gsda(side < 0 ? 1 : 0, d, SITE_LAT);
        x = fdifmod(r, night.stlm + night.ltt, 24) + side * H;
    }
    return x;
}

}  // namespace

vect3 smpos(double t, int b) { return b ? moon(t) : sun(t); }

void solpos(int mj, const Obs* a)
{
    nightstate& n = night;
    if (a) {
        n.rafc = a->ra * R2H;
        n.defc = a->dec * R2D;
        n.eqfc = a->equinox;
    }
    if (mj <= MJD_NO_SUN) {
        n.rats = RATS_NONE;
        n.dets = 0;
        return;
    }
    n.lmm = mj - MJD_J2000 + MIDNIGHT;
    double L = 0.9856474 * n.lmm + 280.46;
    if (a) {
        n.vfc = prec(2000 + n.lmm / DAYS_PER_YEAR, sph2vec(a->ra, a->dec), a->equinox);
        radec(n.vfc, &n.rafc, &n.defc);
        n.eqfc = a->equinox;
    }
    vect3 s = smpos(n.lmm, 0);
    radec(s, &n.rats, &n.dets);
    n.stlm = fmod(fmod(L / DEG_PER_HOUR + 12, 24) + 24, 24);
    n.stm = n.stlm + SIDEREAL_RATE * fdifmod(n.rats + 12, n.stlm, 24);
    auto H = [&](double alt) { return gsda(alt, n.dets, SITE_LAT); };
    n.twit = (12 - H(-18)) * SIDEREAL_RATE;
    n.srt = (12 - H(0)) * SIDEREAL_RATE;
    n.sst = (H(-1) - 12) * SIDEREAL_RATE;

    n.ltt = 0;
    vect3 m{};
    double t = n.lmm;
    for (int i = 0; i < PASSES; ++i) {
        t = at_offset(n.ltt);
        m = smpos(t, 1);
        double r, d;
        radec(m, &r, &d);
        n.ltt = fdifmod(r, n.stlm, 24);
    }
    // Phase and distance from the Moon as last taken and the Sun at that time.
    s = smpos(t, 0);
    n.pci = static_cast<int>((1 - dot3vect(s, m)) * 50);
    n.adm = static_cast<int>(acos(std::clamp(dot3vect(n.vfc, m), -1.0, 1.0)) * R2D);
    n.mrt = moon_edge(-6, -1);
    n.mst = moon_edge(6, 1);
}

double night_ha(double x) { return fdifmod(x, night.rafc, 24); }

bandlist visible_parts(double a, double b, double S)
{
    bandlist out;
    auto keep = [&](double lo, double hi) {
        if (lo < hi) out.push_back({lo, hi});
    };
    if (a <= b) {
        keep(std::max(a, -S), std::min(b, S));
    } else {
        keep(-S, std::min(b, S));
        keep(std::max(a, -S), S);
    }
    return out;
}

int barscale::x(double h) const { return xc + Nint(h * px); }

barscale bar_scale(int window_width, int xl, double S)
{
    barscale b;
    b.xl = xl;
    b.xc = window_width / 2;
    b.xr = 2 * b.xc - xl;
    b.px = (b.xc - xl) / std::max(S, 1.0);
    return b;
}
