// Spectrum footprints of slits, direct-image boxes and the footprint overlap test.
#include "engine/footprint.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/constants.h"
#include "core/intervals.h"
#include "core/vecmath.h"
#include "engine/skypos.h"

namespace {

// The classes of an end segment against an edge settle in two or three rounds for
// real spectra; the cap only stops input that never settles.
constexpr int MAX_CLASS_ROUNDS = 20;
// Extra orders are made up to this far from order 0.
constexpr int MAX_EXORDER = 19;

// The straight edge through r and u (x as a function of y), flat when they share y.
void straight(sp_edge& e)
{
    e.a = 0;
    e.b = e.r.y != e.u.y ? (e.r.x - e.u.x) / (e.r.y - e.u.y) : 0;
}

// Where the edge meets the line through the segment: the classes of the crossing
// along the segment (kx) and along the edge's wavelength range (ky), 0 beyond the
// first end, 1 between, 2 beyond the second. A vertical segment runs along the
// edges and meets one only where it lies on it.
void crossing(vect2 e1, vect2 e2, const sp_edge& p, int& kx, int& ky)
{
    if (e2.x == e1.x) {
        double x = edge_x(p, e1.y);
        kx = within(e1.x, x, e2.x);
        ky = x == e1.x ? within(p.r.y, e1.y, p.u.y) : 0;
        return;
    }
    const double s = (e2.y - e1.y) / (e2.x - e1.x);
    double y = e1.y;
    kx = ky = -1;
    for (int round = 0; round < MAX_CLASS_ROUNDS; ++round) {
        double x = edge_x(p, y);
        int nkx = within(e1.x, x, e2.x);
        y = e1.y + s * (x - e1.x);
        int nky = within(p.r.y, y, p.u.y);
        bool settled = nkx == kx && nky == ky;
        kx = nkx;
        ky = nky;
        if (settled) break;
    }
}

}  // namespace

vect2 lslit(slit s)
{
    return {-s.alen * std::cos(s.angle), -s.alen * std::sin(s.angle)};
}

vect2 rslit(slit s)
{
    return {s.blen * std::cos(s.angle), s.blen * std::sin(s.angle)};
}

vect2 wslit(slit s)
{
    return {-s.width / 2 * std::sin(s.angle), s.width / 2 * std::cos(s.angle)};
}

double edge_x(sp_edge e, double y)
{
    double d = y - e.p.y;
    return e.p.x + (e.a * d + e.b) * d;
}

// The parabola x(y) through the mean (p), red (r) and blue (u) images; when two of
// them share a y (no dispersion, or a passband of no width) the straight edge of
// order 0 stands in for it.
sp_edge getedge(Obs* obs, objq* ob, vect2 slend, double ovl, double xcent, int order,
                passband wl)
{
    vect3 P = get3de2v(sum2vect(ob->smpos, slend), 0);
    sp_edge e;
    e.p = det_pos(obs, pbmean(wl), P, order);
    if (xcent > e.p.x) ovl = -ovl;
    e.p.x += ovl;
    e.r = det_pos(obs, wl.red, P, order);
    e.r.x += ovl;
    e.u = det_pos(obs, wl.blue, P, order);
    e.u.x += ovl;
    double dx1 = e.r.x - e.p.x, dy1 = e.r.y - e.p.y;
    double dx2 = e.u.x - e.p.x, dy2 = e.u.y - e.p.y;
    double D = (dy1 - dy2) * dy1 * dy2;
    if (order == 0 || D == 0) {
        straight(e);
    } else {
        e.a = (dx1 * dy2 - dx2 * dy1) / D;
        e.b = (dx2 * dy1 * dy1 - dx1 * dy2 * dy2) / D;
    }
    return e;
}

spect* getspect(Obs* obs, objq* ob, int order, passband wl)
{
    if (!ob || !(ob->flag & OBF_ACTIVE)) return nullptr;
    spect* s = static_cast<spect*>(calloc(1, sizeof(spect)));
    s->order = order;
    s->center = det_pos(obs, pbmean(wl), get3de2v(ob->smpos, 0), order);
    const detector* d = obs->Detect;
    const double ovl = d ? 0.5 * d->psize.x * obs->minsep : 0;
    s->e1 = getedge(obs, ob, lslit(ob->slit), ovl, s->center.x, order, wl);
    s->e2 = getedge(obs, ob, rslit(ob->slit), ovl, s->center.x, order, wl);
    s->bb = bbspec(s);
    s->on_det = d ? bbover(s->bb, d->bb) & 7 : OV_NONE;
    s->bd = s->bb;
    if (obs->pb2act) {
        sp_edge f1 = getedge(obs, ob, lslit(ob->slit), ovl, s->center.x, order, obs->pb2);
        sp_edge f2 = getedge(obs, ob, rslit(ob->slit), ovl, s->center.x, order, obs->pb2);
        s->bd = boundor(bbedge(f1), bbedge(f2));
    }
    return s;
}

bbox direct_loc(Obs* obs, objq* ob)
{
    const vect2 c = dir_pos(obs, get3de2v(ob->smpos, 0));
    bbox b = boundbv2(c, c);
    const slit& t = ob->slit;
    const vect2 m = ob->smpos, v = wslit(t);
    vect2 pts[4];
    int n = 0;
    switch (t.shape) {
    case CIRCLE: {
        const vect2 q = {v.y, -v.x};
        pts[n++] = sum2vect(m, v);
        pts[n++] = sub2vect(m, v);
        pts[n++] = sum2vect(m, q);
        pts[n++] = sub2vect(m, q);
        break;
    }
    case SQUARE:
    case RECTANGLE:
        for (vect2 end : {lslit(t), rslit(t)}) {
            vect2 e = sum2vect(m, end);
            pts[n++] = sum2vect(e, v);
            pts[n++] = sub2vect(e, v);
        }
        break;
    case SPACED_CROSS: {
        const vect2 w = pol2vec(t.width / 2 + t.alen + t.blen, t.angle);
        for (int k = 0; k < 4; ++k) pts[n++] = sum2vect(m, rot2(w, k * PI / 2));
        break;
    }
    default: break;
    }
    for (int k = 0; k < n; ++k) b = boundex(b, dir_pos(obs, get3de2v(pts[k], 0)));
    return b;
}

// Only the red and blue ends of each footprint are tested against the other: two
// footprints whose boxes overlap but whose ends stay outside each other pass.
bool spect_overlap(spect* a, spect* b, int flag)
{
    if (!a || !b) return false;
    if (ovr_lap(a->bb.x, b->bb.x) == OV_NONE || ovr_lap(a->bb.y, b->bb.y) == OV_NONE)
        return false;
    auto end_meets = [flag](vect2 e1, vect2 e2, vect2 en, spect* o) {
        return overlap(e1.y, e2.y, o->bb.y.lo, o->bb.y.hi) && spect_intersect(e1, e2, en, o, flag);
    };
    return end_meets(a->e1.r, a->e2.r, a->e1.u, b) || end_meets(a->e1.u, a->e2.u, a->e1.r, b) ||
           end_meets(b->e1.r, b->e2.r, b->e1.u, a) || end_meets(b->e1.u, b->e2.u, b->e1.r, a);
}

void order_images(Obs* obs, objq* ob)
{
    for (int dir : {1, -1})
        for (int o = obs->order + dir; o >= -MAX_EXORDER && o <= MAX_EXORDER; o += dir) {
            spect* s = getspect(obs, ob, o, obs->pb);
            if (!s || s->on_det == OV_NONE) {
                kill_spect(s);
                break;
            }
            s->next = ob->val->img;
            ob->val->img = s;
        }
}

// A crossing of either edge counts; so does a segment lying on the inner side of
// both edges (scores 3 and 3).
bool spect_intersect(vect2 e1, vect2 e2, vect2 en, spect* b, int flag)
{
    int k1 = spect_edge_intersect(e1, e2, en.y, b->e1, b->e2.p.x, flag);
    if (k1 > 3) return true;
    int k2 = spect_edge_intersect(e1, e2, en.y, b->e2, b->e1.p.x, flag);
    if (k2 > 3) return true;
    return k1 + k2 > 5;
}

// Each class scores 2 for a crossing within range; outside it 1 when the segment
// lies on the side of the edge that faces the other edge (kx), or when its own
// footprint runs back toward the edge's wavelength range (ky), else 0.
int spect_edge_intersect(vect2 e1, vect2 e2, double ed, sp_edge p, double xd, int flag)
{
    int kx, ky;
    crossing(e1, e2, p, kx, ky);
    if ((e1.x - e2.x) * (p.p.x - xd) < 0) kx = 2 - kx;
    if ((p.r.y - p.u.y) * (e1.y - ed) < 0) ky = 2 - ky;
    kx = (kx + 1) % 3;
    ky = (ky + 1) % 3;
    if (flag) fflush(stdout);
    return kx + ky;
}
