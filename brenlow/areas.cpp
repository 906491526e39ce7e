// Open areas: the outline of a rectangular cut-out, cut with short uncut bridges
// so the piece stays in place while the mask is cut, kept inside the largest
// radius and out of the avoid circles.
#include <algorithm>
#include <cmath>

#include "brenlow/gcode.h"
#include "brenlow/shapes.h"

namespace {

vect2 add(vect2 a, vect2 b)
{
    return {a.x + b.x, a.y + b.y};
}

vect2 sub(vect2 a, vect2 b)
{
    return {a.x - b.x, a.y - b.y};
}

vect2 scale(vect2 a, double k)
{
    return {a.x * k, a.y * k};
}

double norm(vect2 a)
{
    return std::hypot(a.x, a.y);
}

// Foot of the perpendicular from c onto the line through p with unit direction u.
vect2 foot(vect2 p, vect2 u, vect2 c)
{
    vect2 d = sub(c, p);
    return add(p, scale(u, d.x * u.x + d.y * u.y));
}

// A cut with the laser on, then a bridge of length g crossed with the laser off at
// the cutting feed.
double bridged(vect2* pos, vect2 cut, vect2 gap, double z, FILE* f)
{
    z = cutabs(pos, cut, z, f);
    lasermode(Laser_off, f);
    SetSlew = 0;
    z = cutabs(pos, gap, z, f);
    lasermode(Laser_on, f);
    return z;
}

// The step of length g from pos towards e.
vect2 toward(vect2 pos, vect2 e, double g)
{
    vect2 d = sub(e, pos);
    double n = norm(d);
    return n > 0 ? scale(d, g / n) : vect2{0, 0};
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
    z = carve_edge(pos, add(m, toward(m, *pos, g)), z, f);
    if (g > 0) {
        lasermode(Laser_off, f);
        SetSlew = 0;
        z = cutabs(pos, sub(m, *pos), z, f);
    }
    return z;
}

// The other half of the bridge: g towards e with the laser off, then carves to e.
double from_bridge(vect2* pos, vect2 e, double g, double z, FILE* f)
{
    if (g > 0) {
        SetSlew = 0;
        z = cutabs(pos, toward(*pos, e, g), z, f);
        lasermode(Laser_on, f);
    }
    return carve_edge(pos, e, z, f);
}

}  // namespace

double carve_edge(vect2* pos, vect2 e, double z, FILE* f)
{
    const double br = 0.2 * SF, unit = 200 * SF;
    vect2 d = sub(e, *pos);
    double L = norm(d);
    if (L < 20 * SF)
        return cutabs(pos, d, z, f);
    vect2 u = scale(d, 1 / L), gap = scale(u, br);
    if (L < 80 * SF) {
        z = bridged(pos, scale(u, (L - br) / 2), gap, z, f);
    } else {
        double a = std::min(unit / 5, L / 5);
        int n = int((L - 2 * a - br) / (unit + br) + 1);
        double mid = (L - 2 * a - (n + 1) * br) / n;
        z = bridged(pos, scale(u, a), gap, z, f);
        for (int i = 0; i < n; i++)
            z = bridged(pos, scale(u, mid), gap, z, f);
    }
    return cutabs(pos, sub(e, *pos), z, f);
}

double limit_end(vect2 p, vect2 e, const avoids* ring, double rt, double rmax)
{
    double L = norm(sub(e, p));
    if (L == 0)
        return -10;
    vect2 u = scale(sub(e, p), 1 / L), q = p;
    if (norm(p) > rmax) {
        vect2 f = foot(p, u, {0, 0});
        if (norm(f) > rmax)
            return -20;
        q = sub(f, scale(u, std::sqrt(rmax * rmax - norm(f) * norm(f)) - 1e-6));
    }
    // Each circle is looked at once, in ring order: leaving a later circle can put
    // the start back into an earlier one.
    for (const avoids* v = ring; v; v = v->next) {
        vect2 c = {SF * v->x, SF * v->y};
        if (norm(sub(q, c)) > (v->r + rt) * SF)
            continue;
        double R = (v->r + rt + 1e-6) * SF;
        vect2 fc = foot(p, u, c);
        double off = norm(sub(c, fc));
        q = add(fc, scale(u, std::sqrt(std::max(R * R - off * off, 0.0))));
    }
    if (norm(q) > rmax)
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
    const double rmax = 309.44 * SF;
    double la = norm(a);
    double x = std::max(la - bwid, 0.0), y = std::max(w - bwid, 0.0);
    vect2 ux = la > 0 ? scale(a, 1 / la) : vect2{1, 0}, uy = {-ux.y, ux.x};
    vect2 c = add(p, a);
    double g = w < 40 * SF ? 0.1 * SF : 0;
    double hb = bwid / 2;

    vect2 P1 = sub(p, scale(uy, y / 2)), E1 = add(P1, a);
    double o = limit_end(P1, E1, ring, rt, rmax);
    if (o < 0) {
        std::printf(" *Area corner 1 BAD %.1f\n", o);
        return hp;
    }
    vect2 A = add(P1, scale(ux, o + hb));
    double s = std::min(5 * bwid, std::min(x, y) / 2);
    vect2 D = scale(add(ux, uy), s);
    vect2 pos = add(A, D);
    double res = newloc(lastloc, hp, pos, f);
    Feedrate(f, " G90", fr);
    lasermode(Laser_on, f);
    double z = cutabs(&pos, scale(D, -1), res, f);

    double d = corner(E1, P1, ring, rt, rmax, "2");
    z = carve_edge(&pos, sub(E1, scale(ux, d + hb)), z, f);
    completed("1");

    double L = corner(c, p, ring, rt, rmax, "2.5");
    vect2 M2 = sub(c, scale(ux, L + hb));
    z = to_bridge(&pos, M2, g, z, f);
    completed("1.5");

    vect2 X = add(P1, scale(uy, y)), Z = add(E1, scale(uy, y));
    double t = corner(Z, X, ring, rt, rmax, "3");
    vect2 B = sub(Z, scale(ux, t + hb));
    z = from_bridge(&pos, B, g, z, f);
    completed("2");

    double t2 = corner(X, Z, ring, rt, rmax, "4");
    z = carve_edge(&pos, add(X, scale(ux, t2 + hb)), z, f);
    completed("3");

    double t3 = corner(p, c, ring, rt, rmax, "4.5");
    vect2 M1 = add(p, scale(ux, t3 + hb));
    z = to_bridge(&pos, M1, g, z, f);
    completed("3.5");

    z = from_bridge(&pos, A, g, z, f);
    cutabs(&pos, D, z, f);
    lasermode(Laser_off, f);
    completed("4");
    return res;
}
