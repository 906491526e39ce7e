#include "core/intervals.h"

#include <algorithm>
#include <cmath>

intval interval(double a, double b)
{
    return {std::min(a, b), std::max(a, b)};
}

// 0 below v, 1 inside (ends included), 2 above.
int inintv(double a, intval v)
{
    return a < v.lo ? 0 : a > v.hi ? 2 : 1;
}

// The class of a with respect to b, from where each end of a falls in b; the
// entries that need a.lo > a.hi are classed as the mirrored case.
int ovr_lap(intval a, intval b)
{
    static const int cls[9] = {OV_NONE, OV_PARTIAL, OV_COVERS, OV_PARTIAL, OV_INSIDE,
                               OV_PARTIAL, OV_COVERS, OV_PARTIAL, OV_NONE};
    return cls[inintv(a.lo, b) * 3 + inintv(a.hi, b)];
}

int bbover(bbox a, bbox b)
{
    int cx = ovr_lap(a.x, b.x), cy = ovr_lap(a.y, b.y);
    if (cx == OV_NONE || cy == OV_NONE)
        return OV_NONE;
    return cx == cy ? cx : OV_PARTIAL;
}

bbox boundbox(intval x, intval y)
{
    return {x, y};
}

bbox boundbv2(vect2 a, vect2 b)
{
    return {interval(a.x, b.x), interval(a.y, b.y)};
}

intval intex(intval v, double p)
{
    return {std::min(v.lo, p), std::max(v.hi, p)};
}

bbox boundex(bbox b, vect2 p)
{
    return {intex(b.x, p.x), intex(b.y, p.y)};
}

bbox boundor(bbox a, bbox b)
{
    return {{std::min(a.x.lo, b.x.lo), std::max(a.x.hi, b.x.hi)},
            {std::min(a.y.lo, b.y.lo), std::max(a.y.hi, b.y.hi)}};
}

bbox bbedge(sp_edge e)
{
    return boundex(boundbv2(e.r, e.u), e.p);
}

bbox bbspec(const spect* s)
{
    return boundor(bbedge(s->e1), bbedge(s->e2));
}

// The box of a slit centred at p, millimetres. A rectangle runs alen before and
// blen after p along (cos angle, sin angle), width/2 to each side; a shape not
// known here gives the box [0,0] x [0,0].
bbox bbslit(vect2 p, slit t)
{
    double w = t.width / 2;
    switch (t.shape) {
    case CIRCLE:
        return {{p.x - w, p.x + w}, {p.y - w, p.y + w}};
    case SQUARE:
    case RECTANGLE: {
        double c = std::cos(t.angle), s = std::sin(t.angle);
        bbox b = boundbv2({p.x - t.alen * c - w * s, p.y - t.alen * s + w * c},
                          {p.x + t.blen * c + w * s, p.y + t.blen * s - w * c});
        b = boundex(b, {p.x - t.alen * c + w * s, p.y - t.alen * s - w * c});
        return boundex(b, {p.x + t.blen * c - w * s, p.y + t.blen * s + w * c});
    }
    case SPACED_CROSS: {
        double r = t.alen + w + t.blen;
        return {{p.x - r, p.x + r}, {p.y - r, p.y + r}};
    }
    default:
        return {{0, 0}, {0, 0}};
    }
}

double intlen(intval x)
{
    return std::fabs(x.hi - x.lo);
}

double intmean(intval x)
{
    return (x.lo + x.hi) / 2;
}

// With the bounds in either order: 0 beyond a, 2 beyond b, 1 between (ends included).
int within(double a, double x, double b)
{
    if (a <= b)
        return x < a ? 0 : x > b ? 2 : 1;
    return x > a ? 0 : x < b ? 2 : 1;
}

bool overlap(double x, double y, double a, double b)
{
    return std::max(std::min(x, y), std::min(a, b)) <= std::min(std::max(x, y), std::max(a, b));
}
