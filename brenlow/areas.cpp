// Open areas: the outline of a rectangular cut-out, cut with short uncut bridges
// so the piece stays in place while the mask is cut, kept inside the largest
// radius and out of the avoid circles.
#include <algorithm>
#include <cmath>

#include "brenlow/gcode.h"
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

// limit_end with its message: a corner that cannot be placed is taken unmoved.
double corner(vect2 p, vect2 e, const avoids* ring, double rt, double rmax, const char* name)
{
    double d = limit_end(p, e, ring, rt, rmax);
    if (d < 0) {
        std::printf(" *Area corner %s BAD %.1f\n", name, d);
        return 0;
    }
    return d;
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

double limit_end(vect2 p, vect2 e, const avoids* ring, double rt, double rmax)
{
    double L = vect2norm(sub2vect(e, p));
    if (L == 0)
        return -10;
    vect2 u = mul2vect(sub2vect(e, p), 1 / L), q = p;
    if (vect2norm(p) > rmax) {
        vect2 f = foot(p, u, {0, 0});
        if (vect2norm(f) > rmax)
            return -20;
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
        return -30;
    double d = (q.x - p.x) * u.x + (q.y - p.y) * u.y;
    // The circle is entered only behind a start outside it: the edge runs outward.
    if (d < 0)
        return -20;
    return d > L ? -40 : d;
}

double carea(vect2 p, vect2 a, double w, double hp, double fr, FILE* f,
             const avoids* ring, double rt)
{
    const double rmax = AREA_RADIUS * Cut.SF;
    double la = vect2norm(a);
    double x = std::max(la - Cut.bwid, 0.0), y = std::max(w - Cut.bwid, 0.0);
    vect2 ux = la > 0 ? mul2vect(a, 1 / la) : vect2{1, 0}, uy = {-ux.y, ux.x};
    vect2 c = sum2vect(p, a);
    double g = w < 40 * Cut.SF ? 0.1 * Cut.SF : 0;
    double hb = Cut.bwid / 2;

    vect2 P1 = sub2vect(p, mul2vect(uy, y / 2)), E1 = sum2vect(P1, a);
    double o = limit_end(P1, E1, ring, rt, rmax);
    if (o < 0) {
        std::printf(" *Area corner 1 BAD %.1f\n", o);
        return hp;
    }
    vect2 A = sum2vect(P1, mul2vect(ux, o + hb));
    double s = std::min(5 * Cut.bwid, std::min(x, y) / 2);
    vect2 D = mul2vect(sum2vect(ux, uy), s);
    vect2 pos = sum2vect(A, D);
    double res = newloc(Head.lastloc, hp, pos, f);
    Feedrate(f, " G90", fr);
    lasermode(Laser_on, f);
    double z = cutabs(&pos, mul2vect(D, -1), res, f);

    double d = corner(E1, P1, ring, rt, rmax, "2");
    z = carve_edge(&pos, sub2vect(E1, mul2vect(ux, d + hb)), z, f);
    completed("1");

    double L = corner(c, p, ring, rt, rmax, "2.5");
    vect2 M2 = sub2vect(c, mul2vect(ux, L + hb));
    z = to_bridge(&pos, M2, g, z, f);
    completed("1.5");

    vect2 X = sum2vect(P1, mul2vect(uy, y)), Z = sum2vect(E1, mul2vect(uy, y));
    double t = corner(Z, X, ring, rt, rmax, "3");
    vect2 B = sub2vect(Z, mul2vect(ux, t + hb));
    z = from_bridge(&pos, B, g, z, f);
    completed("2");

    double t2 = corner(X, Z, ring, rt, rmax, "4");
    z = carve_edge(&pos, sum2vect(X, mul2vect(ux, t2 + hb)), z, f);
    completed("3");

    double t3 = corner(p, c, ring, rt, rmax, "4.5");
    vect2 M1 = sum2vect(p, mul2vect(ux, t3 + hb));
    z = to_bridge(&pos, M1, g, z, f);
    completed("3.5");

    z = from_bridge(&pos, A, g, z, f);
    cutabs(&pos, D, z, f);
    lasermode(Laser_off, f);
    completed("4");
    return res;
}
