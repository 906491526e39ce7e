#include "engine/plate.h"

#include <algorithm>
#include <cmath>

#include "core/intervals.h"
#include "engine/cutcfg.h"
#include "optics/classify.h"

const plate* plate_of(int mtype)
{
    return mtype == M_brisa ? &BRISA_PLATE : nullptr;
}

bool on_plate(const objq* q, const plate& p)
{
    if (!q) return false;
    const bbox b = bbslit(q->smpos, q->slit);
    const double far_x = std::max(std::fabs(b.x.lo), std::fabs(b.x.hi));
    const double far_y = std::max(std::fabs(b.y.lo), std::fabs(b.y.hi));
    if (!(b.x.lo >= -p.hx && b.x.hi <= p.hx && b.y.lo >= -p.hy && b.y.hi <= p.hy &&
          far_x + far_y <= p.hx + p.hy - p.chamfer))
        return false;
    for (const vect2& c : p.notches)
        if (Xcircle(q, c, p.notch) != 1) return false;
    return true;
}
