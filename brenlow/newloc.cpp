// The one move of the cutter: descend to the surface, steer around the avoid
// circles of the mask type, split long moves so the head follows the surface, and
// write the absolute words.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brenlow/gcode.h"
#include "core/constants.h"

namespace {

// Detours allowed for one move; overlapping circles can make waypoints alternate.
constexpr int DETOURS = 64;
// Waypoints keep this relative margin outside a circle, so that a tangent piece
// is not found to touch it again by rounding.
constexpr double MARGIN = 1e-9;

struct mover {
    FILE* u;
    int budget;
    bool noted;  // one message on circles per move is enough
    bool stuck;  // the detours ran out
    // A slew above the mask: every piece at the height level but the one that ends
    // at end, which arrives at endz; the surface is not followed.
    bool flat = false;
    double level = 0, endz = 0;
    vect2 end = {0, 0};
};

// The height of the head over p on this move.
double height(const mover& m, vect2 p)
{
    if (!m.flat)
        return maskz(p);
    return p.x == m.end.x && p.y == m.end.y ? m.endz : m.level;
}

void report(mover& m, const char* fmt, vect2 c)
{
    if (!m.noted)
        std::printf(fmt, c.x / Cut.SF, c.y / Cut.SF);
    m.noted = true;
}

double move(mover& m, vect2 a, double h, vect2 b, bool steer);

vect2 lerp(vect2 a, vect2 b, double t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

double dist(vect2 a, vect2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

struct circle {
    vect2 c;    // centre, output units
    double rp;  // reach of the head, output units
};

circle reach(const avoids* v)
{
    return {{Cut.SF * v->x, Cut.SF * v->y}, (Cut.avtool + v->r) * Cut.SF};
}

// Distance from c to the segment a-b.
double segdist(vect2 a, vect2 b, vect2 c)
{
    double dx = b.x - a.x, dy = b.y - a.y, dd = dx * dx + dy * dy;
    double t = dd == 0 ? 0 : ((c.x - a.x) * dx + (c.y - a.y) * dy) / dd;
    return dist(lerp(a, b, std::clamp(t, 0.0, 1.0)), c);
}

// The avoid circle, in ring order, whose reach holds p.
const avoids* holder(vect2 p)
{
    for (const avoids* v = CDhead ? CDhead[inst].av : nullptr; v; v = v->next) {
        circle k = reach(v);
        if (dist(p, k.c) < k.rp)
            return v;
    }
    return nullptr;
}

// The first avoid circle, in ring order, that the segment comes within reach of.
const avoids* firsthit(vect2 a, vect2 b)
{
    for (const avoids* v = CDhead ? CDhead[inst].av : nullptr; v; v = v->next) {
        circle k = reach(v);
        if (segdist(a, b, k.c) < k.rp)
            return v;
    }
    return nullptr;
}

// The point of the circle (with its margin) in the direction of p from the centre;
// a perpendicular of the move to b when p is the centre.
vect2 rim(circle k, vect2 p, vect2 b)
{
    double rq = k.rp * (1 + MARGIN), n = dist(k.c, p);
    vect2 u = n > 0 ? vect2{(p.x - k.c.x) / n, (p.y - k.c.y) / n} : uvpz(p, b);
    if (u.x == 0 && u.y == 0)
        u = {1, 0};
    return {k.c.x + rq * u.x, k.c.y + rq * u.y};
}

// Where the segment a-b enters and leaves the circle with its margin, as points of
// the segment (its ends when it starts or ends inside).
void crossings(vect2 a, vect2 b, circle k, vect2* in, vect2* out)
{
    double rq = k.rp * (1 + MARGIN);
    double dx = b.x - a.x, dy = b.y - a.y, fx = a.x - k.c.x, fy = a.y - k.c.y;
    double A = dx * dx + dy * dy, B = dx * fx + dy * fy, C = fx * fx + fy * fy - rq * rq;
    double root = std::sqrt(std::max(B * B - A * C, 0.0));
    double t1 = A > 0 ? (-B - root) / A : 0, t2 = A > 0 ? (-B + root) / A : 1;
    *in = lerp(a, b, std::clamp(t1, 0.0, 1.0));
    *out = lerp(a, b, std::clamp(t2, 0.0, 1.0));
}

// Whether the head waits on the edge of k (where a path into it stopped).
bool parkedon(circle k)
{
    return Head.Lhold &&
           std::fabs(dist(Head.lastloc, k.c) - k.rp * (1 + MARGIN)) <= k.rp * MARGIN / 2;
}

// From one point of the circle's rim to another the short way round, through
// waypoints whose legs touch the rim at most: the first leg is tangent at the
// start, the last at the end, those between stay outside.
double hug(mover& m, vect2 e1, vect2 e2, circle k)
{
    double rq = k.rp * (1 + MARGIN);
    double t1 = std::atan2(e1.y - k.c.y, e1.x - k.c.x);
    double turn = std::remainder(std::atan2(e2.y - k.c.y, e2.x - k.c.x) - t1, TWOPI);
    int n = std::max(2, int(std::ceil(std::fabs(turn) / (PI / 6))));
    double step = turn / n, R = rq / std::cos(step);
    vect2 at = e1;
    for (int i = 1; i < n; i++) {
        vect2 w = {k.c.x + R * std::cos(t1 + i * step), k.c.y + R * std::sin(t1 + i * step)};
        move(m, at, ZCONT, w, true);
        at = w;
    }
    return move(m, at, ZCONT, e2, true);
}

// A path that starts inside the circle: the head, waiting on its edge (or inside,
// where the path began), goes round the edge with the laser off to where the path
// leaves the circle, and the laser comes back on there if it is wanted. A path that
// ends inside as well leaves the head on the edge.
double leave(mover& m, vect2 a, vect2 b, circle k)
{
    vect2 at = parkedon(k) ? Head.lastloc : a;
    holdlaser(m.u);
    if (dist(at, k.c) < k.rp) {
        report(m, " ** Move starts inside the avoid circle at (%.3f, %.3f);"
                  " leaving it radially.\n", k.c);
        vect2 edge = rim(k, at, b);
        move(m, at, ZCONT, edge, false);
        at = edge;
    }
    if (dist(b, k.c) < k.rp)
        return Head.lastz;
    vect2 in, out;
    crossings(a, b, k, &in, &out);
    hug(m, at, out, k);
    releaselaser(m.u);
    return move(m, out, ZCONT, b, true);
}

// A path that ends inside the circle: cut or moved to its edge, where the head
// stops with the laser off; it goes on when the path leaves the circle.
double enter(mover& m, vect2 a, vect2 b, circle k)
{
    report(m, Head.Laseron ? " ** Cut ends inside the avoid circle at (%.3f, %.3f); the laser stays"
                        " off from its edge.\n"
                      : " ** Move ends inside the avoid circle at (%.3f, %.3f); the head stops"
                        " at its edge.\n",
           k.c);
    vect2 in, out;
    crossings(a, b, k, &in, &out);
    double h = move(m, a, ZCONT, in, true);
    holdlaser(m.u);
    return h;
}

// Both ends outside: round the edge of the circle from where the move meets it to
// where it leaves, with the laser off (a cut leaves that part uncut, and the laser
// comes back on at the cutting feed).
double skirt(mover& m, vect2 a, vect2 b, circle k)
{
    vect2 in, out;
    crossings(a, b, k, &in, &out);
    move(m, a, ZCONT, in, true);
    holdlaser(m.u);
    hug(m, in, out, k);
    releaselaser(m.u);
    return move(m, out, ZCONT, b, true);
}

// Laser off, both ends outside: around the circle through one waypoint on the side
// of the mask centre; when a leg of that way would still pass the circle (the end
// lies behind it), round its edge from where the move meets it to where it leaves.
double detour(mover& m, vect2 a, vect2 b, circle k)
{
    double rq = k.rp * (1 + MARGIN);
    double acd = dist(a, k.c);
    double s = rq / acd;
    double side = s < 1 ? rq / std::cos(std::asin(s)) : 0;
    vect2 w;
    if (s >= 1 || side > 1.5 * rq) {
        vect2 u = uvpz(a, k.c);
        w = {a.x + 1.5 * rq * u.x, a.y + 1.5 * rq * u.y};
    } else {
        vect2 u = uvpz(a, b);
        w = {k.c.x + side * u.x, k.c.y + side * u.y};
    }
    if (segdist(a, w, k.c) < k.rp || segdist(w, b, k.c) < k.rp)
        return skirt(m, a, b, k);
    move(m, a, ZCONT, w, true);
    return move(m, w, ZCONT, b, true);
}

// Laser on, both ends outside: the head may not pass, so the part of the cut
// within reach of the circle is left uncut.
double bridge(mover& m, vect2 a, vect2 b, circle k)
{
    report(m, " ** Cut passes the avoid circle at (%.3f, %.3f); left uncut there.\n", k.c);
    return skirt(m, a, b, k);
}

// Heights at the two ends of a continuation piece that crosses the flange rim:
// both are taken at the flange height, so the head stays clear of the rim.
void rimheights(vect2 a, vect2 b, double* ha, double* hb)
{
    bool fa = onflange(a), fb = onflange(b);
    if (fa && !fb)
        *hb = *ha;
    else if (fb && !fa)
        *ha = *hb;
}

// Brings the head to the surface at a unless it is 9 mm or more above it; after
// a laser-off feature first restores absolute mode and the slew feed. Returns
// the start height.
double descend(FILE* u, double h, double ha)
{
    bool open = false;
    if (!Head.Laseron && Head.SetSlew) {
        Feedrate(u, " G90", Cut.quick);
        open = true;
    }
    double hs = h;
    if (std::fabs(h - ha) / Cut.SF > 0.001 && (h - ha) / Cut.SF < 9) {
        Zout(u, ha);
        hs = ha;
        open = true;
    }
    // The descent is a block of its own: the XY words that follow may carry the
    // height at b, and a block holds one Z word.
    if (open)
        Feol(u);
    if (!Head.Laseron)
        Head.SetSlew = 0;
    return hs;
}

double move(mover& m, vect2 a, double h, vect2 b, bool steer)
{
    double ha = height(m, a), hb = height(m, b);
    double t = Cut.SF * (Head.Laseron ? 0.001 : 0.01);
    bool fresh = h != ZCONT;
    if (fresh && std::fabs(hb - h) < t && dist(a, b) < t) {
        Head.lastz = h;
        return h;
    }
    double hs;
    if (fresh) {
        hs = m.flat ? h : descend(m.u, h, ha);
    } else {
        hs = Head.lastz;
        if (!m.flat)
            rimheights(a, b, &ha, &hb);
    }
    double hpiece = fresh ? h : hs;
    bool framed = false;
    if (m.flat || !(inst == 0 && Cut.flange < 0)) {
        const avoids* in = steer ? holder(a) : nullptr;
        const avoids* v = in ? in : steer ? firsthit(a, b) : nullptr;
        if (v && m.budget > 0) {
            m.budget--;
            Head.lastz = hpiece;
            circle k = reach(v);
            if (in)
                return leave(m, a, b, k);
            if (dist(b, k.c) < k.rp)
                return enter(m, a, b, k);
            return Head.Laseron ? bridge(m, a, b, k) : detour(m, a, b, k);
        }
        // Out of detours: the move is written straight, never with the laser on.
        if (v && !m.stuck) {
            std::printf(" ** Move to (%.3f, %.3f) cannot be steered clear of the avoid"
                        " circles.\n", b.x / Cut.SF, b.y / Cut.SF);
            m.stuck = true;
            holdlaser(m.u);
        }
        // Long moves with autofocus on: pieces of at most dmx, the last two halving
        // the rest, each following the surface.
        double D = CDhead ? Cut.SF * CDhead[inst].dmx : 0;
        for (;;) {
            double d3 = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                  (hb - ha) * (hb - ha));
            // A piece of exactly D, measured again, must not split by rounding.
            if (!(d3 > D * (1 + 1e-9) && (Head.Autofocus & 2) && D > t))
                break;
            if (fresh && Head.Astop && !framed) {
                lasermode(Exact_stop_off, m.u);
                framed = true;
            }
            double step = std::min(D, d3 / 2);
            vect2 w = {a.x + (b.x - a.x) / d3 * step, a.y + (b.y - a.y) / d3 * step};
            Head.lastz = hpiece;
            move(m, a, ZCONT, w, false);
            a = w;
            ha = height(m, a);
            hb = height(m, b);
            if (!m.flat)
                rimheights(a, b, &ha, &hb);
            hs = hpiece = Head.lastz;
        }
        VXYout(m.u, b, 0);
        if ((hs != 0 || hb != 0) && std::fabs(hs - hb) / Cut.SF > 0.001)
            Zout(m.u, hb);
        Feol(m.u);
    }
    Head.lastloc = b;
    Head.lastz = hb;
    if (framed)
        lasermode(Exact_stop_on, m.u);
    return hb;
}

}  // namespace

bool clearofavoid(vect2 p, double r, const char* what)
{
    for (const avoids* v = CDhead ? CDhead[inst].av : nullptr; v; v = v->next) {
        circle k = reach(v);
        if (dist(p, k.c) < k.rp + r) {
            std::printf(" ** %s at (%.3f, %.3f) touches the avoid circle at (%.3f, %.3f); not cut.\n",
                        what, p.x / Cut.SF, p.y / Cut.SF, v->x, v->y);
            Head.skipped++;
            return false;
        }
    }
    return true;
}

double newloc(vect2 a, double h, vect2 b, FILE* u)
{
    mover m{u, DETOURS, false, false};
    // A path held at the edge of a circle that goes on clear of every circle: the
    // laser is as the path wants it again.
    if (Head.Lhold && !holder(a) && !firsthit(a, b))
        releaselaser(u);
    return move(m, a, h, b, true);
}

double newlevel(vect2 a, double h, vect2 b, double hb, FILE* u)
{
    mover m{u, DETOURS, false, false, true, h, hb, b};
    if (Head.Lhold && !holder(a) && !firsthit(a, b))
        releaselaser(u);
    return move(m, a, h, b, true);
}
