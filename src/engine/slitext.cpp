// Slit extension: each end of a rectangular target slit is a leg whose free length
// is searched with trial copies of the object under the pair test of the conflict
// scan; legs are extended in order of increasing free space, and facing ends share
// the gap between them.
#include "engine/slitext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/intervals.h"
#include "core/lists.h"
#include "engine/conflict.h"
#include "engine/cutcfg.h"
#include "engine/footprint.h"
#include "engine/plate.h"
#include "engine/sortq.h"
#include "optics/classify.h"

namespace {

// The search classes: tolerance (mm), grow and shrink factors, coarsest first.
struct search_class {
    double tol;
    double grow;
    double shrink;
};
constexpr search_class CLASSES[] = {
    {0.004, 3, 0.3}, {0.0015, 2.5, 0.4}, {0.0005, 2, 0.5}, {0.0003, 1.8, 0.5}, {0.0002, 1.8, 0.5},
};
constexpr int NCLASS = sizeof CLASSES / sizeof CLASSES[0];
// A trial shorter than this (0.002 times the finest tolerance, mm) that still
// conflicts leaves no free length.
constexpr double LEAST_TRIAL = 0.0000004;
// The search starts this far (mm) inside the free length already known.
constexpr double START_BACK = 0.001;
// A class-2 result is taken when it is at most this factor of the known free
// length plus the slack (mm).
constexpr double OK_FACTOR = 1.5;
constexpr double OK_SLACK = 0.005;

// The largest footprint extent of the ring, kept while extend_slits runs: trials
// change no ring member, and augment_side drops it when it lengthens one.
struct box_memo {
    objq* ring = nullptr;
    double box = 0;
    bool valid = false;
};
box_memo memo;

double ring_box(objq* ring)
{
    if (!memo.valid || memo.ring != ring) return bigest_bounding_box(ring);
    if (memo.box < 0) memo.box = bigest_bounding_box(ring);
    return memo.box;
}

const char* nm(const objq* q)
{
    return q->dat.name ? q->dat.name : "";
}

int& end_state(const sleg* l)
{
    return l->objec->val->stat[l->side];
}

bool placed(const objq* q)
{
    return q && q->val && q->val->sod;
}

// The end of the leg may still be extended (or take its share of a gap).
bool extendable(const sleg* l)
{
    return l->objec && l->objec->val && (end_state(l) & (SLE_OPEN | SLE_HALF));
}

double& length(slit& s, int side)
{
    return side == 0 ? s.alen : s.blen;
}

// x of the mean-wavelength point of the footprint edge at the slit's given end.
double end_x(const spect* s, int side)
{
    return side == 0 ? s->e1.p.x : s->e2.p.x;
}

// |c1| of the transform of the object's slicer subfield. A subfield without
// transform passes points unchanged, so it scales by 1.
double subfield_scale(const Obs* obs, const objq* o)
{
    const element* f = obs->Frontend;
    if (!f || type_of(f->kw) != Subfield) return 1;
    const sfset* sf = static_cast<const sfset*>(f->data);
    if (!sf || o->sfx < 0 || o->sfx >= sf->n) return 1;
    const cpoly* t = sf->s[o->sfx].trans;
    if (!t) return 1;
    return t->order < 1 ? 0 : std::hypot(t->coef[1].x, t->coef[1].y);
}

void drop_images(objval* v)
{
    while (v->img) v->img = kill_spect(v->img);
}

// The objects met walking from b one way round the ring: the first in conflict
// with the trial, none at the window's edge or back at b.
objq* walk_conflict(Obs* obs, objq* trial, objq* b, bool forward)
{
    for (objq* x = forward ? b->next : b->last; x && x != b; x = forward ? x->next : x->last) {
        int k = find_conflict(trial, x, obs);
        if (k > 0) return x;
        if (k < 0) return nullptr;
    }
    return nullptr;
}

void free_legs(sleg* legs)
{
    while (legs) legs = kill_sleg(legs);
}

// Closes a null-terminated list into a ring for the merge sort, and opens it again.
sleg* close_legs(sleg* legs)
{
    if (!legs) return nullptr;
    sleg* t = tail_sleg(legs);
    t->next = legs;
    legs->last = t;
    return legs;
}

sleg* open_legs(sleg* ring)
{
    if (!ring) return nullptr;
    ring->last->next = nullptr;
    ring->last = nullptr;
    return ring;
}

sleg* new_leg(objq* q, int side)
{
    sleg* l = static_cast<sleg*>(calloc(1, sizeof(sleg)));
    l->objec = q;
    l->side = side;
    return l;
}

// Extends the leg's end by a (none for a of 0 or less: a touching slit stays).
void extend(Obs* obs, sleg* l, double a)
{
    if (a > 0) augment_side(obs, l->objec, l->side, a);
}

void say_done(const Obs* obs, std::clock_t start)
{
    if (obs->dlevel > 0)
        printf("  -- Took %.2f Seconds --\n", double(std::clock() - start) / CLOCKS_PER_SEC);
}

// Why extension cannot run for this observation; null when it can.
const char* cancel_reason(const Obs* obs)
{
    if (obs->dca != 0 || obs->dcb != 0) return " -- Slit extension canceled due to Nod & Shuffle mode.";
    if (obs->Flag & OF_JEX) return " -- Slit extension canceled for JEX disperser.";
    if (obs->IFUmode) return " -- Slit extension canceled due to IFU mode.";
    return nullptr;
}

}  // namespace

void extend_slits(Obs* obs)
{
    if (!obs) return;
    const int m = MaskIndx(obs);
    Maskx = m < 0 ? M_other : static_cast<Mindx>(m);
    if (obs->slext == 0) return;
    if (const char* why = cancel_reason(obs)) {
        puts(why);
        return;
    }
    if (obs->dlevel > 0) puts("\n  -- (Extending slits... ) --");
    const std::clock_t start = std::clock();
    obs->slext |= 0x2;
    obs->ob = sort_obj(obs->ob, sort_decide);
    memo = {obs->ob, -1, true};
    for (sleg* legs = scan_free(obs); legs;) {
        legs = scan_sle(legs, obs);
        legs = sort_sle(legs);
        legs = fix_sle(legs, obs);
    }
    memo = {};
    say_done(obs, start);
}

sleg* scan_free(Obs* obs)
{
    sleg* legs = nullptr;
    objq* q = obs ? obs->ob : nullptr;
    if (q) do {
            if ((q->flag & OBF_ACTIVE) && q->type == OBJ_OBJECT && q->slit.shape == RECTANGLE &&
                placed(q))
                for (int side = 0; side < 2; ++side) {
                    sleg* l = new_leg(q, side);
                    q->val->stat[side] |= SLE_OPEN;
                    l->free = free_space(obs, l, 0);
                    legs = push_sleg(l, legs);
                }
            q = q->next;
        } while (q && q != obs->ob);
    return legs;
}

sleg* scan_sle(sleg* legs, Obs* obs)
{
    for (sleg* l = legs; l; l = l->next) {
        if (!l->objec || !l->objec->val || !(end_state(l) & SLE_AGAIN)) continue;
        l->free = free_space(obs, l, 1);
        end_state(l) &= ~SLE_AGAIN;
    }
    return legs;
}

sleg* sort_sle(sleg* legs)
{
    return sort_sleg(legs, sleg_decide);
}

// A share stops the walk so that the partner's end is searched again before any
// other leg is extended.
sleg* fix_sle(sleg* legs, Obs* obs)
{
    sleg* head = legs;
    for (sleg* l = head; l;) {
        if (!extendable(l)) {
            sleg* following = l->next;
            if (l == head) head = following;
            kill_sleg(l);
            l = following;
            continue;
        }
        const double fl = free_space(obs, l, 2);
        int& f = end_state(l);
        objq* c = l->confl;
        const int s = c && c != l->objec && c->val ? c->val->stat[1 - l->side] : 0;
        const bool ok = fl <= OK_FACTOR * (l->free + OK_SLACK);
        if (!(s & (SLE_OPEN | SLE_HALF))) {
            if (ok) {
                extend(obs, l, fl);
                f = 0;
                l->free = 0;
            }
        } else if ((s & SLE_OPEN) && !(s & SLE_HALF) && (f & SLE_OPEN)) {
            extend(obs, l, fl / 2);
            l->free -= fl / 2;
            f = (f & ~SLE_OPEN) | SLE_HALF;
            c->val->stat[1 - l->side] |= SLE_AGAIN;
            return head;
        } else if (s & SLE_HALF) {
            if (ok) {
                extend(obs, l, fl);
                l->free = 0;
            }
            if (f & SLE_OPEN)
                f = (f & ~SLE_OPEN) | SLE_HALF;
            else if (f & SLE_HALF)
                f &= ~(SLE_OPEN | SLE_HALF);
        }
        l = l->next;
    }
    free_legs(head);
    return nullptr;
}

// Shrink while the trial conflicts, else grow until it does; then bisect. The
// result is never below 0, so a slit that already touches is left as it is.
double free_space(Obs* obs, sleg* leg, int cc)
{
    if (!leg || !extendable(leg)) return 0;
    const search_class& k = CLASSES[std::clamp(cc, 0, NCLASS - 1)];
    objq* o = leg->objec;
    const int e = leg->side;
    double lo = leg->free - START_BACK, hi = 0;
    objq* partner = nullptr;
    bool bounded = false;
    auto met = [&](objq* c, double at) {
        leg->confl = partner = c;
        hi = at;
        bounded = true;
    };
    while (objq* c = conflict_x(obs, o, e, partner, lo)) {
        if (lo < LEAST_TRIAL) {
            if (!leg->confl) leg->confl = c;
            return 0;
        }
        met(c, lo);
        lo *= k.shrink;
    }
    for (double step = 0.5 * k.grow; !bounded; step *= k.grow) {
        const double t = lo + step;
        if (objq* c = conflict_x(obs, o, e, partner, t)) {
            met(c, t);
            break;
        }
        if (std::fabs(step) > 2 * D_maskrad) {
            printf(" **Panic: No conflict extending %s (%d)", nm(o), e);
            printf(" by %11.3e.\n", t);
            return 0;
        }
        lo = t;
    }
    while (hi - lo > k.tol) {
        const double mid = (lo + hi) / 2;
        if (objq* c = conflict_x(obs, o, e, partner, mid))
            met(c, mid);
        else
            lo = mid;
    }
    return std::max(lo, 0.0);
}

// The trial lives on the stack: it shares b's strings and comments, owns only its
// footprint copy and the images augment_side may build, and leaves no Tobj behind.
objq* conflict_x(Obs* obs, objq* b, int e, objq* f, double a)
{
    if (!obs || !placed(b) || a == 0) return nullptr;
    objq trial = *b;
    objval tv = *b->val;
    spect ts = *b->val->sod;
    trial.next = trial.last = &trial;
    trial.val = &tv;
    tv.cfq = nullptr;
    tv.ncf = 0;
    tv.img = nullptr;
    tv.sod = &ts;
    ts.next = nullptr;
    const int outside = Noutdet, dups = Nduppos;
    Tobj = &trial;
    augment_side(obs, &trial, e, a);
    DeltaX = 1.1 * (ring_box(obs->ob) + length(b->slit, e) + a);
    objq* hit = nullptr;
    if (f && find_conflict(&trial, f == b ? &trial : f, obs) > 0) hit = f;
    // The cutter skips a slit that touches an avoid circle or leaves its plate as its
    // file gives it, so a slit grown there would be lost: such a trial meets a boundary.
    if (!hit && (find_conflict(&trial, &trial, obs) > 0 || avoided(obs, &trial) ||
                 off_plate(obs, &trial)))
        hit = b;
    if (!hit) hit = walk_conflict(obs, &trial, b, end_x(&ts, e) > ts.center.x);
    drop_images(&tv);
    Tobj = nullptr;
    Noutdet = outside;
    Nduppos = dups;
    return hit;
}

void augment_side(Obs* obs, objq* o, int e, double a)
{
    if (!obs || !placed(o) || a == 0) return;
    if (o != Tobj) memo.box = -1;
    if (Maskx == M_quill) {
        length(o->islit, e) += a;
        length(o->slit, e) = length(o->islit, e) * subfield_scale(obs, o);
    } else {
        length(o->slit, e) += a;
        length(o->islit, e) = length(o->slit, e);
    }
    spect* s = o->val->sod;
    const detector* d = obs->Detect;
    const double ovl = d ? 0.5 * d->psize.x * obs->minsep : 0;
    const vect2 end = e == 0 ? lslit(o->slit) : rslit(o->slit);
    (e == 0 ? s->e1 : s->e2) = getedge(obs, o, end, ovl, s->center.x, obs->order, obs->pb);
    s->bb = bbspec(s);
    s->on_det = d ? bbover(s->bb, d->bb) & 7 : OV_NONE;
    s->bd = s->bb;
    if (obs->pb2act) {
        sp_edge f1 = getedge(obs, o, lslit(o->slit), ovl, s->center.x, obs->order, obs->pb2);
        sp_edge f2 = getedge(obs, o, rslit(o->slit), ovl, s->center.x, obs->order, obs->pb2);
        s->bd = boundor(bbedge(f1), bbedge(f2));
    }
    const int kind = o->type == OBJ_OBJECT ? 0x2 : o->type == OBJ_REFERENCE ? 0x1 : 0;
    if (obs->ex_order & kind) {
        drop_images(o->val);
        order_images(obs, o);
    }
}

sleg* push_sleg(sleg* a, sleg* b)
{
    if (!a) return b;
    if (!b) return a;
    sleg* t = tail_sleg(b);
    sleg* h = head_sleg(a);
    t->next = h;
    h->last = t;
    return head_sleg(b);
}

sleg* pop_sleg(sleg* a)
{
    return static_cast<sleg*>(G_pop_l(a));
}

sleg* kill_sleg(sleg* a)
{
    sleg* r = pop_sleg(a);
    free(a);
    return r;
}

sleg* head_sleg(sleg* a)
{
    while (a && a->last) a = a->last;
    return a;
}

sleg* tail_sleg(sleg* a)
{
    while (a && a->next) a = a->next;
    return a;
}

int sleg_decide(sleg* a, sleg* b)
{
    if (!a || !b || !placed(a->objec) || !placed(b->objec)) return 0;
    auto order = [](double x, double y) { return x < y ? 1 : x > y ? -1 : 0; };
    if (int k = order(end_state(a) & 3, end_state(b) & 3)) return k;
    if (int k = order(a->free, b->free)) return k;
    const spect* sa = a->objec->val->sod;
    const spect* sb = b->objec->val->sod;
    if (int k = order(end_x(sb, b->side), end_x(sa, a->side))) return k;
    return order(sb->center.x, sa->center.x);
}

sleg* sort_sleg(sleg* legs, int (*decision)(sleg*, sleg*))
{
    return open_legs(sort_ring(close_legs(legs), decision));
}
