// Open areas: the outline of a rectangular cut-out, cut with short uncut bridges
// so the piece stays in place while the mask is cut, kept inside the largest
// radius and out of the avoid circles.
#include <algorithm>
#include <cmath>

#include "brenlow/gcode.h"
#include "brenlow/plate.h"
#include "brenlow/shapes.h"
#include "core/vecmath.h"

namespace {

// Foot of the perpendicular from c onto the line through p with unit direction u.
vect2 foot(vect2 p, vect2 u, vect2 c)
{
    vect2 d = sub2vect(c, p);
    return sum2vect(p, mul2vect(u, d.x * u.x + d.y * u.y));
}

// A cut with the laser on, then a bridge of length g crossed with the laser off at
// the cutting feed.
double bridged(vect2* pos, vect2 cut, vect2 gap, double z, FILE* f)
{
    z = cutabs(pos, cut, z, f);
    lasermode(Laser_off, f);
    Head.SetSlew = 0;
    z = cutabs(pos, gap, z, f);
    lasermode(Laser_on, f);
    return z;
}

// The step of length g from pos towards e.
vect2 toward(vect2 pos, vect2 e, double g)
{
    vect2 d = sub2vect(e, pos);
    double n = vect2norm(d);
    return n > 0 ? mul2vect(d, g / n) : vect2{0, 0};
}

void completed(const char* line)
{
    if (dodebug > 1)
        std::printf(" Completed line %s\n", line);
}

// Carves to g short of m, then crosses g to m with the laser off: the bridge a
// narrow piece keeps at the middle of each end.
double to_bridge(vect2* pos, vect2 m, double g, double z, FILE* f)
{
    z = carve_edge(pos, sum2vect(m, toward(m, *pos, g)), z, f);
    if (g > 0) {
        lasermode(Laser_off, f);
        Head.SetSlew = 0;
        z = cutabs(pos, sub2vect(m, *pos), z, f);
    }
    return z;
}

// The other half of the bridge: g towards e with the laser off, then carves to e.
double from_bridge(vect2* pos, vect2 e, double g, double z, FILE* f)
{
    if (g > 0) {
        Head.SetSlew = 0;
        z = cutabs(pos, toward(*pos, e, g), z, f);
        lasermode(Laser_on, f);
    }
    return carve_edge(pos, e, z, f);
}

}  // namespace

double carve_edge(vect2* pos, vect2 e, double z, FILE* f)
{
    const double br = 0.2 * Cut.SF, unit = 200 * Cut.SF;
    vect2 d = sub2vect(e, *pos);
    double L = vect2norm(d);
    if (L < 20 * Cut.SF)
        return cutabs(pos, d, z, f);
    vect2 u = mul2vect(d, 1 / L), gap = mul2vect(u, br);
    if (L < 80 * Cut.SF) {
        z = bridged(pos, mul2vect(u, (L - br) / 2), gap, z, f);
    } else {
        double a = std::min(unit / 5, L / 5);
        int n = int((L - 2 * a - br) / (unit + br) + 1);
        double mid = (L - 2 * a - (n + 1) * br) / n;
        z = bridged(pos, mul2vect(u, a), gap, z, f);
        for (int i = 0; i < n; i++)
            z = bridged(pos, mul2vect(u, mid), gap, z, f);
    }
    return cutabs(pos, sub2vect(e, *pos), z, f);
}

namespace {

// The start of the edge from p towards e as limit_end places it: the point q and
// the distance d it moved along the edge, or d the negative code and q unplaced.
// The point itself is kept: far from the centre, p + d u would lose it.
struct edgestart {
    vect2 q;
    double d;
};

edgestart place_start(vect2 p, vect2 e, const avoids* ring, double rt, double rmax)
{
    double L = vect2norm(sub2vect(e, p));
    if (L == 0)
        return {p, -10};
    vect2 u = mul2vect(sub2vect(e, p), 1 / L), q = p;
    if (vect2norm(p) > rmax) {
        vect2 f = foot(p, u, {0, 0});
        if (vect2norm(f) > rmax)
            return {p, -20};
        q = sub2vect(f, mul2vect(u, std::sqrt(rmax * rmax - vect2norm(f) * vect2norm(f)) - 1e-6));
    }
    // Each circle is looked at once, in ring order: leaving a later circle can put
    // the start back into an earlier one.
    for (const avoids* v = ring; v; v = v->next) {
        vect2 c = {Cut.SF * v->x, Cut.SF * v->y};
        if (vect2norm(sub2vect(q, c)) > (v->r + rt) * Cut.SF)
            continue;
        double R = (v->r + rt + 1e-6) * Cut.SF;
        vect2 fc = foot(p, u, c);
        double off = vect2norm(sub2vect(c, fc));
        q = sum2vect(fc, mul2vect(u, std::sqrt(std::max(R * R - off * off, 0.0))));
    }
    if (vect2norm(q) > rmax)
        return {p, -30};
    double d = (q.x - p.x) * u.x + (q.y - p.y) * u.y;
    // The circle is entered only behind a start outside it: the edge runs outward.
    if (d < 0)
        return {p, -20};
    return d > L ? edgestart{p, -40} : edgestart{q, d};
}

// The outline of an area as carea lays it out: its two sides P1-E1 and X-Z, its
// axis p-c, and where limit_end places each of their six ends.
struct outline {
    vect2 ux, uy, P1, E1, X, Z, p, c;
    double x, y;
    edgestart o, d, L, t, t2, t3;
};

outline layout(vect2 p, vect2 a, double w, const avoids* ring, double rt)
{
    const double rmax = AREA_RADIUS * Cut.SF;
    outline k;
    double la = vect2norm(a);
    k.x = std::max(la - Cut.bwid, 0.0);
    k.y = std::max(w - Cut.bwid, 0.0);
    k.ux = la > 0 ? mul2vect(a, 1 / la) : vect2{1, 0};
    k.uy = {-k.ux.y, k.ux.x};
    k.p = p;
    k.c = sum2vect(p, a);
    k.P1 = sub2vect(p, mul2vect(k.uy, k.y / 2));
    k.E1 = sum2vect(k.P1, a);
    k.X = sum2vect(k.P1, mul2vect(k.uy, k.y));
    k.Z = sum2vect(k.E1, mul2vect(k.uy, k.y));
    k.o = place_start(k.P1, k.E1, ring, rt, rmax);
    k.d = place_start(k.E1, k.P1, ring, rt, rmax);
    k.L = place_start(k.c, k.p, ring, rt, rmax);
    k.t = place_start(k.Z, k.X, ring, rt, rmax);
    k.t2 = place_start(k.X, k.Z, ring, rt, rmax);
    k.t3 = place_start(k.p, k.c, ring, rt, rmax);
    return k;
}

// An end where limit_end placed it, or where it is when it could not be placed,
// and half a beam on along dir.
vect2 endpoint(const edgestart& s, vect2 dir)
{
    return sum2vect(s.q, mul2vect(dir, Cut.bwid / 2));
}

// carea's ends, with the message of one that cannot be placed.
vect2 corner(const edgestart& s, vect2 dir, const char* name)
{
    if (s.d < 0)
        std::printf(" *Area corner %s BAD %.1f\n", name, s.d);
    return endpoint(s, dir);
}

}  // namespace

double limit_end(vect2 p, vect2 e, const avoids* ring, double rt, double rmax)
{
    return place_start(p, e, ring, rt, rmax).d;
}

int area_fits(vect2 p, vect2 a, double w, const avoids* ring, double rt)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(a.x) || !std::isfinite(a.y) ||
        !std::isfinite(w))
        return AREA_OFF;
    outline k = layout(p, a, w, ring, rt);
    const double reach = (AREA_RADIUS + PLATE_ROUNDING) * Cut.SF + Cut.bwid / 2;
    // An area of no length (no beam, no lengths) on the plate is carea's to refuse;
    // one so far away that its length is lost in its position is off the plate.
    if (k.o.d == -10)
        return vect2norm(a) == 0 && vect2norm(p) <= reach ? AREA_FITS : AREA_OFF;
    if (k.o.d < 0)
        return k.o.d == -20 ? AREA_OFF : AREA_AVOIDED;
    // Every corner and middle the head goes to, placed or taken where it is, lies
    // within the largest radius, as far as the beam's half width.
    vect2 ux = k.ux, back = mul2vect(ux, -1);
    const vect2 ends[] = {endpoint(k.o, ux), endpoint(k.d, back), endpoint(k.L, back),
                          endpoint(k.t, back), endpoint(k.t2, ux), endpoint(k.t3, ux)};
    for (vect2 e : ends)
        if (!(vect2norm(e) <= reach))
            return AREA_OFF;
    return AREA_FITS;
}

double carea(vect2 p, vect2 a, double w, double hp, double fr, FILE* f,
             const avoids* ring, double rt)
{
    outline k = layout(p, a, w, ring, rt);
    double g = w < 40 * Cut.SF ? 0.1 * Cut.SF : 0;
    vect2 ux = k.ux, uy = k.uy, back = mul2vect(ux, -1);

    if (k.o.d < 0) {
        std::printf(" *Area corner 1 BAD %.1f\n", k.o.d);
        return hp;
    }
    vect2 A = endpoint(k.o, ux);
    double s = std::min(5 * Cut.bwid, std::min(k.x, k.y) / 2);
    vect2 D = mul2vect(sum2vect(ux, uy), s);
    vect2 pos = sum2vect(A, D);
    double res = newloc(Head.lastloc, hp, pos, f);
    Feedrate(f, " G90", fr);
    lasermode(Laser_on, f);
    double z = cutabs(&pos, mul2vect(D, -1), res, f);

    z = carve_edge(&pos, corner(k.d, back, "2"), z, f);
    completed("1");

    z = to_bridge(&pos, corner(k.L, back, "2.5"), g, z, f);
    completed("1.5");

    z = from_bridge(&pos, corner(k.t, back, "3"), g, z, f);
    completed("2");

    z = carve_edge(&pos, corner(k.t2, ux, "4"), z, f);
    completed("3");

    z = to_bridge(&pos, corner(k.t3, ux, "4.5"), g, z, f);
    completed("3.5");

    z = from_bridge(&pos, A, g, z, f);
    cutabs(&pos, D, z, f);
    lasermode(Laser_off, f);
    completed("4");
    return res;
}
