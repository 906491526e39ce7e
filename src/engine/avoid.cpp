// Circles against the openings of objects on the mask: the mask boundary, the
// flange circle and the avoid zones of the cutting table. All lengths mm.
#include <algorithm>
#include <cmath>

#include "core/constants.h"
#include "core/vecmath.h"
#include "engine/cutcfg.h"
#include "engine/obs.h"
#include "engine/plate.h"
#include "engine/smdf.h"
#include "optics/classify.h"

namespace {

// Circle centre p, radius r, against the disc of radius h about c. A position
// that is not a number is never clear nor inside: it overlaps.
int xdisc(vect2 c, double h, vect2 p, double r)
{
    double d = dist2(c, p);
    if (d > r + h)
        return 1;
    return d < r - h ? -1 : 0;
}

// Circle centre p, radius r, against the rectangle that runs len along the unit
// direction u from s, the middle of its short side, and is w wide. A length or
// width of 0 leaves a segment or a point, tested all the same.
int xrect(vect2 s, vect2 u, double len, double w, vect2 p, double r)
{
    vect2 a = mul2vect(u, len);
    vect2 b = mul2vect(make2vect(-u.y, u.x), w);
    vect2 c0 = sub2vect(s, mul2vect(b, 0.5));
    double d = dparel(a, b, sub2vect(p, c0));
    if (d > r)
        return 1;
    if (d < 0 && -d > r)
        return 0;
    const vect2 corners[] = {c0, sum2vect(c0, b), sum2vect(c0, a), sum2vect(sum2vect(c0, a), b)};
    for (vect2 k : corners)
        if (!(dist2(k, p) <= r))
            return 0;
    return -1;
}

// Four arms of a spaced cross, each of length alen and width 2h, starting blen + h
// from the centre and turned by quarter turns.
int xcross(vect2 c, vect2 u, const slit& s, vect2 p, double r)
{
    double h = s.width / 2;
    int first = 0;
    for (int i = 0; i < 4; ++i) {
        vect2 ui = rot2(u, i * PI / 2);
        int k = xrect(sum2vect(c, mul2vect(ui, s.blen + h)), ui, s.alen, s.width, p, r);
        if (i == 0)
            first = k;
        if (k == 0 || k != first)
            return 0;
    }
    int disc = xdisc(c, h, p, r);
    return disc == first ? first : 0;
}

}  // namespace

// A rectangle of no length has no direction to lay its width along: the disc that
// holds every direction stands for it.
int Xcrecd(vect2 s, vect2 a, double w, vect2 p, double r)
{
    double n = vect2norm(a);
    if (!(n > 0))
        return xdisc(s, w / 2, p, r);
    return xrect(s, mul2vect(a, 1 / n), n, w, p, r);
}

int Xcircle(const objq* q, vect2 p, double r)
{
    if (!q)
        return 0;
    const slit& s = q->slit;
    vect2 c = q->smpos;
    vect2 u = make2vect(std::cos(s.angle), std::sin(s.angle));
    double h = s.width / 2;
    switch (s.shape) {
    case CIRCLE:
        return xdisc(c, h, p, r);
    case SQUARE:
        return xrect(sub2vect(c, mul2vect(u, h)), u, 2 * h, 2 * h, p, r);
    case RECTANGLE:
        return xrect(sub2vect(c, mul2vect(u, s.alen)), u, s.alen + s.blen, 2 * h, p, r);
    case SPACED_CROSS:
        return xcross(c, u, s, p, r);
    default:
        return 0;
    }
}

namespace {

// The circles' x times xs against the opening: the frame of a mask cut with that
// x sign.
int touches(const objq* ob, const avoids* chain, double tool, double xs)
{
    if (!ob || ob->type == OBJ_GAP || (ob->flag & OBF_EXEMPT))
        return 0;
    for (const avoids* a = chain; a; a = a->next)
        if (Xcircle(ob, make2vect(xs * a->x, a->y), a->r + tool) <= 0)
            return 1;
    return 0;
}

// Whether the opening of q, moved by slide along y and reaching no farther than
// reach from its position, stays off every circle (the configuration's x times xs)
// by more than the tool radius: then no rounding or beam brings it to one.
bool far_from(const objq* q, double reach, double slide, const avoids* chain, double tool, double xs)
{
    if (!std::isfinite(reach)) return false;
    for (const avoids* a = chain; a; a = a->next) {
        double d = std::hypot(q->smpos.x - xs * a->x, q->smpos.y + slide - a->y);
        if (!(d > reach + a->r + tool)) return false;
    }
    return true;
}

}  // namespace

// The file's x is mirrored: zones are given in the cutter's view of the mask.
int avoidanc(const objq* ob, const avoids* chain, double tool)
{
    return touches(ob, chain, tool, -1);
}

objq ascut(const objq* q, double beam)
{
    objq c = *q;
    slit& s = c.slit;
    double t = beam / 2;
    double w = std::max(s.width, 0.0);
    s.width = std::max(w, beam);
    if (s.shape == RECTANGLE) {
        double la = s.alen - t, lb = s.blen - t;
        if (la + lb <= 0) {
            la = std::max(la, 0.0);
            lb = std::max(lb, 0.0);
        }
        s.alen = la + t;
        s.blen = lb + t;
    } else if (s.shape == SPACED_CROSS) {
        // Each arm starts half the width (0 when negative) beyond blen and runs alen
        // on, back towards the centre when alen is negative, at least a beam long.
        double arm = std::max(std::fabs(s.alen), beam);
        s.blen += w / 2 - s.width / 2 - (s.alen < 0 ? arm : 0);
        s.alen = arm;
    }
    return c;
}

// The written line moves each value by half its last decimal at most, lengths and
// width taken whole cover every shape and every angle, and the beam widens the
// opening and lengthens short lengths and arms by two beams at most.
double cut_reach(const objq* q, const Obs* obs, double beam)
{
    return written_reach(q, obs) + 2 * std::fabs(beam);
}

bool known_shape(int shape)
{
    return shape == CIRCLE || shape == SQUARE || shape == RECTANGLE || shape == SPACED_CROSS;
}

int xsign(int type)
{
    return type == M_telk2 || type == M_brisa ? 1 : -1;
}

int cut_avoids(const objq* q, int mtype, double beam, double slide)
{
    if (!CDhead || mtype < 0 || mtype > M_other) return 0;
    objq c = ascut(q, beam);
    c.smpos.y += slide;
    return touches(&c, CDhead[mtype].av, CDhead[mtype].tool, xsign(mtype));
}

// The cutter judges the file's decimals, not the generator's exact values: an
// opening grown up to a circle may reach into it once its line is rounded. Reading
// the line back is dear, so an opening far from every circle is clear at once.
int avoided(const Obs* obs, const objq* q)
{
    const int mtype = MaskIndx(obs);
    if (!CDhead || mtype < 0 || mtype > M_other || !CDhead[mtype].av) return 0;
    const cdata& cd = CDhead[mtype];
    const plate* g = plate_of(mtype);
    const int places = g ? std::max(g->stack, 1) : 1;
    const double reach = cut_reach(q, obs, cd.beam), xs = xsign(mtype);
    bool far = known_shape(q->slit.shape);
    for (int k = 0; k < places && far; ++k)
        far = far_from(q, reach, g ? stack_slide(*g, k) : 0, cd.av, cd.tool, xs);
    if (far) return 0;
    const objq w = as_written(q, obs);
    for (int k = 0; k < places; ++k)
        if (cut_avoids(&w, mtype, cd.beam, g ? stack_slide(*g, k) : 0)) return 1;
    return 0;
}
