#include "engine/plate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/constants.h"
#include "core/intervals.h"
#include "core/vecmath.h"
#include "engine/cutcfg.h"
#include "engine/smdf.h"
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

// One part of an opening: a rectangle about c, hl along the unit vector u and hw
// across it each way, or a disc of radius hw about c.
struct part {
    vect2 c, u;
    double hl, hw;
    bool disc;
};

// The parts an opening (already as cut) is made of.
std::vector<part> parts(const objq& q)
{
    const slit& s = q.slit;
    vect2 c = q.smpos, u = make2vect(std::cos(s.angle), std::sin(s.angle));
    double h = s.width / 2;
    switch (s.shape) {
    case CIRCLE:
        return {{c, u, 0, h, true}};
    case SQUARE:
        return {{c, u, h, h, false}};
    case RECTANGLE:
        return {{sum2vect(c, mul2vect(u, (s.blen - s.alen) / 2)), u, (s.alen + s.blen) / 2, h, false}};
    case SPACED_CROSS: {
        std::vector<part> v = {{c, u, 0, h, true}};
        for (int i = 0; i < 4; ++i) {
            vect2 ui = rot2(u, i * PI / 2);
            v.push_back({sum2vect(c, mul2vect(ui, s.blen + h + s.alen / 2)), ui, s.alen / 2, h, false});
        }
        return v;
    }
    default:
        return {};
    }
}

vect2 across(vect2 u)
{
    return make2vect(-u.y, u.x);
}

// Distance from p to the part (0 inside it).
double distance(const part& k, vect2 p)
{
    vect2 d = sub2vect(p, k.c);
    if (k.disc)
        return std::max(vect2norm(d) - k.hw, 0.0);
    double a = std::fabs(dot2vect(d, k.u)) - k.hl, b = std::fabs(dot2vect(d, across(k.u))) - k.hw;
    return std::hypot(std::max(a, 0.0), std::max(b, 0.0));
}

bool fits(const plate& g, const part& k)
{
    for (int i = 0; i < g.nnotches; ++i)
        if (distance(k, g.notches[i]) < g.notch - PLATE_ROUNDING)
            return false;
    if (k.disc)
        return plate_holds(g, k.c, k.hw, PLATE_ROUNDING);
    vect2 a = mul2vect(k.u, k.hl), b = mul2vect(across(k.u), k.hw);
    for (vect2 corner : {sum2vect(a, b), sub2vect(a, b), neg2vect(sum2vect(a, b)), sub2vect(b, a)})
        if (!plate_holds(g, sum2vect(k.c, corner), 0, PLATE_ROUNDING))
            return false;
    return true;
}

// Whether the disc of radius r about p lies on the plate and off its notches at
// every stacking position: an opening within it is on the plate however cut.
bool well_inside(const plate& g, vect2 p, double r)
{
    for (int i = 0; i < g.nnotches; ++i)
        if (!(vect2norm(sub2vect(p, g.notches[i])) > g.notch + r)) return false;
    return plate_holds(g, p, r, 0);
}

}  // namespace

const plate* plate_of(int mtype)
{
    return mtype == M_brisa ? &BRISA_PLATE : mtype == M_quill ? &QUILL_PIECE : nullptr;
}

bool cutter_plate(int mtype, double flange, plate* g)
{
    switch (mtype) {
    case M_voran: *g = {flange, 0, 0, 0, 0, 0, {}}; return true;
    case M_telk2:
    case M_telk3: *g = TELK_PLATE; return true;
    case M_quill: *g = QUILL_PIECE; g->stack = 1; return true;
    case M_brisa: *g = BRISA_PLATE; return true;
    default: return false;
    }
}

double stack_slide(const plate& g, int k)
{
    return (k - (g.stack - 1) / 2.0) * g.slide;
}

bool plate_holds(const plate& g, vect2 p, double r, double slack)
{
    for (int k = 0; k < std::max(g.stack, 1); ++k)
        if (!holds_at(g, {p.x, p.y + stack_slide(g, k)}, r, slack)) return false;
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

bool cut_on_plate(const objq* q, const plate& g, double beam, double slide)
{
    objq c = ascut(q, beam);
    c.smpos.y += slide;
    std::vector<part> v = parts(c);
    return !v.empty() && std::all_of(v.begin(), v.end(), [&](const part& k) { return fits(g, k); });
}

// The exact opening must lie on the plate, and the cutter judges the written one
// with its beam; reading the line back is dear, so only near the outline. A VORAN
// mask is bounded by its own circle, and the cutter by the configured flange.
bool off_plate(const Obs* obs, const objq* q)
{
    const int mtype = MaskIndx(obs);
    const plate* g = plate_of(mtype);
    plate flange;
    if (g) {
        if (!on_plate(q, *g)) return true;
    } else if (mtype == M_voran && CDhead && cutter_plate(mtype, CDhead[mtype].flange, &flange)) {
        g = &flange;
    } else {
        return false;
    }
    const double beam = CDhead ? CDhead[mtype].beam : 0;
    if (known_shape(q->slit.shape) && well_inside(*g, q->smpos, cut_reach(q, obs, beam)))
        return false;
    const objq w = as_written(q, obs);
    return !cut_on_plate(&w, *g, beam, 0);
}

bool area_cut(const objq* q, int mtype)
{
    return q->slit.shape == RECTANGLE && (mtype == M_voran || mtype == M_quill);
}
