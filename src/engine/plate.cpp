#include "engine/plate.h"

#include <algorithm>
#include <cmath>

#include "core/intervals.h"
#include "core/vecmath.h"
#include "engine/cutcfg.h"
#include "optics/classify.h"

namespace {

// One position: the circle, or the rectangle less its chamfers and outside the arcs
// of its rounded corners.
bool holds_at(const plate& g, vect2 p, double r, double slack)
{
    if (g.radius > 0)
        return vect2norm(p) + r <= g.radius + slack;
    double x = std::fabs(p.x), y = std::fabs(p.y);
    double cx = g.hx - g.corner, cy = g.hy - g.corner;
    return x + r <= g.hx + slack && y + r <= g.hy + slack &&
           (x + y - (g.hx + g.hy - g.chamfer)) / M_SQRT2 + r <= slack &&
           (x <= cx || y <= cy || std::hypot(x - cx, y - cy) + r <= g.corner + slack);
}

}  // namespace

const plate* plate_of(int mtype)
{
    return mtype == M_brisa ? &BRISA_PLATE : mtype == M_quill ? &QUILL_PIECE : nullptr;
}

bool plate_holds(const plate& g, vect2 p, double r, double slack)
{
    for (int k = 0; k < std::max(g.stack, 1); ++k) {
        double dy = (k - (g.stack - 1) / 2.0) * g.slide;
        if (!holds_at(g, {p.x, p.y + dy}, r, slack)) return false;
    }
    return true;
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
