#include "engine/plate.h"

#include <cmath>

#include "core/intervals.h"
#include "core/vecmath.h"
#include "engine/cutcfg.h"
#include "optics/classify.h"

const plate* plate_of(int mtype)
{
    return mtype == M_brisa ? &BRISA_PLATE : nullptr;
}

bool plate_holds(const plate& g, vect2 p, double r, double slack)
{
    if (g.radius > 0)
        return vect2norm(p) + r <= g.radius + slack;
    double x = std::fabs(p.x), y = std::fabs(p.y);
    return x + r <= g.hx + slack && y + r <= g.hy + slack &&
           (x + y - (g.hx + g.hy - g.chamfer)) / M_SQRT2 + r <= slack;
}

bool on_plate(const objq* q, const plate& p)
{
    if (!q) return false;
    const bbox b = bbslit(q->smpos, q->slit);
    const vect2 corners[] = {{b.x.lo, b.y.lo}, {b.x.lo, b.y.hi}, {b.x.hi, b.y.lo}, {b.x.hi, b.y.hi}};
    for (vect2 c : corners)
        if (!plate_holds(p, c, 0, 0)) return false;
    for (int i = 0; i < p.nnotches; ++i)
        if (Xcircle(q, p.notches[i], p.notch) != 1) return false;
    return true;
}
