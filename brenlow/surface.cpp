// The mask surface under the cutting head and the submask transform that places a
// submask on a multi-mask blank.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brenlow/gcode.h"
#include "core/constants.h"

subxform Sub;

void reset_subxform()
{
    Sub = subxform();
}

static vect2 curve()
{
    return CDhead ? CDhead[inst].curve : vect2{0, 0};
}

static bool flat()
{
    vect2 c = curve();
    return c.x == 0 && c.y == 0;
}

// Sagitta (mm) of a circle of curvature c (1/m, radius 1000/c mm) at distance r
// (mm) from its axis: R - sqrt(R^2 - r^2), 0 beyond the circle. Near the axis the
// fixed point of y = r^2 c' + y^2 c' (c' = 1/2R) avoids the cancellation.
double vhigh(double r, double c)
{
    if (c == 0)
        return 0;
    double ch = c / 2000;
    double q = (r * ch) * (r * ch);
    if (q > 0.25)
        return 0;
    if (q > 0.019)
        return (1 - std::sqrt(1 - 4 * q)) / (2 * ch);
    double y0 = r * r * ch, y = y0;
    for (double d = q; d > 1.2e-17; d *= q)
        y = y0 + y * y * ch;
    return y;
}

// Height (mm) of the doubly curved surface at p (mm): the x sagitta, plus the y
// sagitta on the radius shortened by it. Equal curvatures give the sphere.
double dvhi(vect2 p, vect2 c)
{
    double z1 = vhigh(p.x, c.x);
    return z1 + vhigh(p.y, c.y / (1 - c.y * z1 * 0.001));
}

// The point p in output units, the flange radius in millimetres.
int onflange(vect2 p)
{
    return flat() || std::hypot(p.x, p.y) / Cut.SF >= Cut.flange;
}

// Z (output units) of the surface under p, through the submask transform; beyond
// the flange the surface is flat at the flange's height.
double maskz(vect2 p)
{
    if (flat())
        return Cut.Zoff;
    vect2 q = MMloc(p);
    q = {q.x / Cut.SF, q.y / Cut.SF};
    if (std::hypot(q.x, q.y) > Cut.flange)
        q = {Cut.flange, 0};
    return Cut.Zoff + dvhi(q, curve()) * Cut.SF;
}

void setdisp(double disp, double ydisp, double angle, int cfflag, int arotflag)
{
    Sub.qdx = disp;
    Sub.qdy = ydisp;
    Sub.qda = angle * PI / 180;  // not angle * D2R, which rounds otherwise for some angles
    Sub.sqa = std::sin(Sub.qda);
    Sub.cqa = std::cos(Sub.qda);
    Sub.cf = cfflag;
    Sub.arot = arotflag;
    Sub.sqt = curve().x * disp * 0.001;
    Sub.cqt = std::cos(std::asin(Sub.sqt));
}

vect2 qrot(vect2 v)
{
    return {Sub.cqa * v.x - Sub.sqa * v.y, Sub.cqa * v.y + Sub.sqa * v.x};
}

vect2 aqrot(vect2 v)
{
    return {Sub.cqa * v.x + Sub.sqa * v.y, Sub.cqa * v.y - Sub.sqa * v.x};
}

vect2 MMloc(vect2 p)
{
    if (Sub.cf) {
        if (Sub.qda != 0)
            p = qrot(p);
        return vdpx({p.x + Sub.qdx, p.y + Sub.qdy});
    }
    if (Sub.qdx == 0)
        return p;
    vect2 r = vdpx(Sub.arot ? aqrot(p) : p);
    return Sub.qda != 0 ? qrot(r) : r;
}

// Cylinder: x is an arc length (output units) wrapped onto a cylinder of radius
// R = 1000/curve.x mm; beyond a quarter turn there is no such point, so the point
// is clipped to the quarter turn and reported.
static vect2 wrapcyl(vect2 p, double c)
{
    double a = c * p.x / (1000 * Cut.SF);
    if (std::fabs(a) < 2.58096e-8)
        return p;
    if (std::fabs(a) >= HALFPI) {
        std::printf(" ** Point at x = %.3f lies beyond a quarter turn of the cylinder;"
                    " clipped.\n", p.x / Cut.SF);
        a = std::copysign(HALFPI, a);
    }
    return {1000 / c * Cut.SF * std::sin(a), p.y};
}

// Sphere: a point at great-circle distance r from the submask centre, which sits
// at the displacement's angle. sin(t)/t keeps the centre itself finite; a flat
// blank (curve 0) is the limit, a plain shift by the displacement.
static vect2 wrapsphere(vect2 p, double c)
{
    double r = std::hypot(p.x, p.y) / Cut.SF;
    if (!(std::fabs(Sub.qdx) > r))
        return p;
    if (c == 0)
        return {p.x + Cut.SF * Sub.qdx, p.y};
    double R = 1000 / c, t = r / R;
    double k = t == 0 ? 1 : std::sin(t) / t;
    return {R * Cut.SF * Sub.sqt * std::cos(t) + p.x * Sub.cqt * k, p.y * k};
}

vect2 vdpx(vect2 p)
{
    double c = curve().x;
    return Sub.cf ? wrapcyl(p, c) : wrapsphere(p, c);
}

// Chords for an arc of a radians on a circle of radius R whose chords stray at most
// Delt from it (any one length unit). A chord c strays by its sagitta c^2 / 8R, so
// a sqrt(R / 8 Delt) would do; a sqrt(R / Delt) / 2 + 1 leaves a margin, and never
// fewer than (1 + a) / 2 + 2.
int nsides(double R, double Delt, double a)
{
    double b = Delt == 0 ? 30 : std::sqrt(std::fabs(R) / std::fabs(Delt));
    double A = std::fabs(a);
    return std::max(int(b * A / 2 + 1), int((1 + A) / 2) + 2);
}

// Unit normal of b - a on the side of the frame origin as seen from a (zero for
// a = b).
vect2 uvpz(vect2 a, vect2 b)
{
    double dx = b.x - a.x, dy = b.y - a.y, n = std::hypot(dx, dy);
    if (n == 0)
        return {0, 0};
    vect2 u = {-dy / n, dx / n};
    return u.x * a.x + u.y * a.y > 0 ? vect2{-u.x, -u.y} : u;
}
