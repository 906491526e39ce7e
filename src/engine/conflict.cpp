// Conflict records: their two-way bookkeeping (the store of all records, a chain per
// object), deactivation of an object together with its conflicts, the pair
// test with its rules, and the windowed scan over the sorted ring.
#include "engine/conflict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/intervals.h"
#include "engine/cflstore.h"
#include "engine/cutcfg.h"
#include "engine/footprint.h"

double DeltaX = 2.5;
objq* Tobj = nullptr;
int Noutdet = 0;
int Nduppos = 0;
Mindx Maskx = M_other;

namespace {

// Extra-order images examined per object and pair.
constexpr int MAX_IMAGES = 11;
// Records between the one dropped and those whose partners' counts (and, twice as
// far, entries) are fetched.
constexpr int FETCH_AHEAD = 8;

const char* nm(const objq* q)
{
    return q && q->dat.name ? q->dat.name : "";
}

cfl* held(const objq* q)
{
    return q && q->val ? q->val->cfq : nullptr;
}

// Records in q's chain, as the store counts them.
int chain_count(const objq* q)
{
    const cfl_store::entry* e = cfstore.counted(q);
    return e ? static_cast<int>(e->held) : 0;
}

// Objects of a ring or chain for which pred holds.
template <class P>
int count_objs(objq* ring, P pred)
{
    int n = 0;
    objq* q = ring;
    if (q) do {
            if (pred(q)) ++n;
            q = q->next;
        } while (q && q != ring);
    return n;
}

// The first record of the partner's chain naming c's object, other than c.
cfl* named_back(cfl* c)
{
    objq* o = c->obj();
    for (cfl* x = held(c->other()); x; x = x->fwd())
        if (x != c && x->other() == o) return x;
    return nullptr;
}

// Drops c and, unless inhibit, its mirror, without finding what follows c.
void drop(cfl* c, int inhibit)
{
    if (!inhibit) {
        if (cfl* m = cfstore.mirror(c)) {
            cfstore.drop(m, true, false);
            cfstore.drop(c, true, false);
            return;
        }
        if (cfl* n = named_back(c)) drop(n, 1);
    }
    cfstore.drop(c, true, true);
}

}  // namespace

void reset_conflicts()
{
    cfstore.clear();
}

cfl* push_cfl(cfl* a, cfl* b)
{
    return b ? b : a;
}

cfl* find_cfl(objq* ring)
{
    objq* q = ring;
    if (q) do {
            if (cfl* c = held(q)) return c;
            q = q->next;
        } while (q && q != ring);
    return nullptr;
}

cfl* add_conflict(objq* cur, objq* other, int type, int inhibit)
{
    if (!cur) return nullptr;
    if (cur == Tobj) return held(cur);
    if (!cur->val) return nullptr;
    const bool mirrored = !inhibit && other && other != Tobj && other->val;
    if (cfstore.live == 0) cfstore.forget();
    const uint32_t cn = cfstore.num(cur), on = cfstore.num(other);
    cfl* c = cfstore.enter(cn, on, type, mirrored);
    if (!inhibit && dodebug > 1) {
        printf(" -- Secondary add_conflict");
        printf(" %s - %s type %d\n", other ? nm(other) : "NULL", nm(cur), type);
    }
    return c;
}

int has_mirror(cfl* c)
{
    return c && (cfl_store::mirrored(c) || named_back(c));
}

// The ring of all records is the store in the order of its places.
cfl* pop_cfl(cfl* c)
{
    if (!c) return nullptr;
    cfl* r = cfstore.after(c);
    spop_cfl(c);
    return r;
}

cfl* spop_cfl(cfl* c)
{
    if (!c) return nullptr;
    cfl* r = c->fwd();
    if (!r) r = cfstore.newer(c);
    cfstore.drop(c, false, true);
    return r;
}

cfl* drop_conflict(cfl* c, int inhibit)
{
    if (!c) return nullptr;
    drop(c, inhibit);
    return c->fwd();
}

int set_inactive(objq* ob, std::vector<objq*>* emptied)
{
    if (!ob || !(ob->flag & OBF_ACTIVE)) return 0;
    ob->flag &= ~OBF_ACTIVE;
    objval* v = ob->val;
    int k = v ? v->ncf : 0;
    if (k == 0) return 0;
    // The object is swept: its records are taken from the head on, each mirror
    // counted out with it as drop_conflict would but left unread (a mirror naming a
    // swept object counts as dropped). The partners' counts lie all over memory:
    // they are fetched some records ahead.
    const uint32_t on = cfstore.counted(ob) ? v->cfnum : 0;
    if (on) cfstore.sweep(on);
    const cfl *far = v->cfq, *near = v->cfq;
    for (int i = 0; i < 2 * FETCH_AHEAD && far; ++i) far = cfstore.fetch_far(far);
    for (int i = 0; i < FETCH_AHEAD && near; ++i) near = cfstore.fetch_near(near);
    int dropped = 0;
    for (cfl* c = on ? v->cfq : nullptr; c; c = cfstore.swept_below(c), ++dropped) {
        if (far) far = cfstore.fetch_far(far);
        if (near) near = cfstore.fetch_near(near);
        objq* gone = nullptr;
        if (cfl_store::mirrored(c)) {
            if (c->other() != ob) gone = cfstore.take_mirror(c);  // a self pair: both halves are here
        } else if (cfl* n = named_back(c)) {
            drop(n, 1);
            gone = c->other()->val->ncf <= 0 ? c->other() : nullptr;
        }
        if (emptied && gone && gone != ob) emptied->push_back(gone);
        cfstore.take(c);
    }
    if (on) cfstore.empty(on);
    if (v->ncf != 0) {
        printf(" *Setting %s inactive, conflict count remains %d!",
               ob->dat.name ? ob->dat.name : "", v->ncf);
        printf(" (was %d, count %d)\n", k, dropped);
    }
    return k;
}

int single_conflicts(const objq* q)
{
    const cfl_store::entry* e = cfstore.counted(q);
    return e ? static_cast<int>(e->single) : 0;
}

int active_objs(objq* ring)
{
    return count_objs(ring, [](const objq* q) { return (q->flag & OBF_ACTIVE) != 0; });
}

int RefCount(objq* ring)
{
    return count_objs(ring, [](const objq* q) {
        return q->type == OBJ_REFERENCE && (q->flag & OBF_ACTIVE);
    });
}

void forget_cfl(objq* a)
{
    if (!a) return;
    for (objq* q = a->next; q && q != a; q = q->next) {
        if (!q->val) continue;
        for (cfl* c = q->val->cfq; c;) c = c->other() == a ? drop_conflict(c, 1) : c->fwd();
    }
}

int count_conobj(objq* ring)
{
    int ncf = 0, nodes = 0;
    objq* q = ring;
    if (q) do {
            if (q->val) ncf += q->val->ncf;
            nodes += chain_count(q);
            q = q->next;
        } while (q && q != ring);
    if (ncf != nodes) printf(" ** %d conf. counts, %d nodes.\n", ncf, nodes);
    return ncf;
}

void check_cfcount(objq* ring, const char* title)
{
    const char* t = title ? title : "";
    int ncf = 0, csq = 0;
    objq* q = ring;
    if (q) do {
            if (q->val) {
                int n = chain_count(q);
                if (n != q->val->ncf)
                    printf(" %s Node %s type %d, ncf=%d, count=%d\n", t, nm(q),
                           q->val->cfq ? q->val->cfq->type() : 0, q->val->ncf, n);
                ncf += q->val->ncf;
                csq += n;
            }
            q = q->next;
        } while (q && q != ring);
    const int all = find_cfl(ring) ? static_cast<int>(cfstore.live) : 0;
    if (all == ncf)
        printf(" %s Total conflicts = %d", t, all);
    else
        printf(" %s Total cfl=%d, total ncf=%d", t, all, ncf);
    if (ncf == csq)
        printf(".\n");
    else
        printf(", total csq=%d.\n", csq);
}

namespace {

// An object met by the pair test while active but not placed: reported, skipped.
bool unplaced(const objq* q, const char* role)
{
    const char* what = !q->val ? "objval" : !q->val->sod ? "sod" : nullptr;
    if (!what) return false;
    printf(" *!(FC) %s %s active without %s!\n", role, nm(q), what);
    fflush(stdout);
    return true;
}

// The far corner of box b lies inside the circle of radius r about the origin.
bool in_circle(bbox b, double r)
{
    double x = std::max(b.x.lo * b.x.lo, b.x.hi * b.x.hi);
    double y = std::max(b.y.lo * b.y.lo, b.y.hi * b.y.hi);
    return r * r > x + y;
}

// The slicer subfields of the observation's front end; none when the front end
// is of another kind, whose payload is no subfield table.
const sfset* subfields(const Obs* obs)
{
    const element* f = obs->Frontend;
    return f && type_of(f->kw) == Subfield ? static_cast<const sfset*>(f->data) : nullptr;
}

// The requested slit at its focal-plane position lies wholly inside its own
// subfield. Without a subfield table there is nothing to be outside of.
bool in_subfield(const objq* q, const Obs* obs)
{
    const sfset* sf = subfields(obs);
    if (!sf) return true;
    if (q->sfx < 0 || q->sfx >= sf->n) return false;
    return bbover(bbslit(q->fpos, q->islit), sf->s[q->sfx].field) == OV_INSIDE;
}

// Wholly on the detector (a star by its direct image, anything else by its
// footprint), inside the mask circle and, on a slicer mask, in its subfield.
bool in_bounds(const objq* q, const Obs* obs)
{
    const bool star = q->type == OBJ_REFERENCE;
    const bbox box = star ? q->val->dimg : q->val->sod->bd;
    const detector* d = obs->Detect;
    bool good = !d || bbover(box, d->bb) == OV_INSIDE;
    const int ix = InstNdx(obs);
    if (good && d && ((q->type == OBJ_OBJECT && ix == I_voran) || (star && ix == I_telk3)))
        good = in_circle(box, d->vrad);
    good = good && Xcircle(q, {0, 0}, D_maskrad) == -1;
    if (Maskx == M_quill) good = good && in_subfield(q, obs);
    return good;
}

// The boundary test of an object with itself. A target counts; an alignment star
// is recorded but does not count; gaps and areas are never outside.
int boundary(objq* q, Obs* obs)
{
    const bool target = q->type == OBJ_OBJECT, star = q->type == OBJ_REFERENCE;
    if (!(target || star) || in_bounds(q, obs)) return 0;
    add_conflict(q, nullptr, 1, 1);
    const bool say = obs->dlevel > 0 && !Tobj;
    if (target && say && Noutdet < 6) printf(" Spect. %s outside (detector/mask) boundary.\n", nm(q));
    if (star && say) printf(" Reference %s outside detector/mask.\n", nm(q));
    ++Noutdet;
    return target ? 1 : 0;
}

// Two objects (no gap) on the same mask position within half the wider slit.
// Recorded as type 5 but not counted; returns the records made.
int duplicate(objq* pri, objq* sec, Obs* obs)
{
    if (pri->type == OBJ_GAP || sec->type == OBJ_GAP) return 0;
    const double half = std::max(pri->slit.width, sec->slit.width) / 2;
    if (!(std::fabs(pri->smpos.x - sec->smpos.x) < half &&
          std::fabs(pri->smpos.y - sec->smpos.y) < half))
        return 0;
    add_conflict(pri, sec, 5, 0);
    if (obs->dlevel > 0 && Nduppos < 6) {
        const bool pfirst = pri->order <= sec->order;
        printf(" Duplicate mask position for %s and %s.\n", nm(pfirst ? pri : sec),
               nm(pfirst ? sec : pri));
    }
    ++Nduppos;
    return 1;
}

// Two alignment stars conflict only where stars may be removed by themselves.
int star_images(objq* pri, objq* sec, Obs* obs)
{
    if (!(obs->Flag & OF_AUTOREF) || bbover(pri->val->dimg, sec->val->dimg) == OV_NONE) return 0;
    add_conflict(pri, sec, 5, 0);
    if (obs->dlevel > 0) printf(" Image conflict between %s and %s.\n", nm(pri), nm(sec));
    return 1;
}

int star_in_gap(objq* pri, objq* sec, Obs* obs)
{
    objq* star = pri->type == OBJ_REFERENCE ? pri : sec;
    objq* gap = star == pri ? sec : pri;
    if (bbover(star->val->dimg, gap->val->sod->bb) == OV_NONE) return 0;
    add_conflict(pri, sec, 3, 0);
    if (obs->dlevel > 1) printf(" Alignment %s falls in gap %s.\n", nm(star), nm(gap));
    return 1;
}

// The extra-order images imgs against footprint sod, each overlap a type-4
// conflict of pri with sec; say names pri and sec, cap marks images left untested.
int image_overlaps(spect* imgs, spect* sod, objq* pri, objq* sec, Obs* obs, const char* say,
                   const char* cap)
{
    int k = 0, n = 0;
    for (spect* s = imgs; s; s = s->next) {
        if (n++ == MAX_IMAGES) {
            printf("%s\n", cap);
            break;
        }
        if (!spect_overlap(sod, s, 0)) continue;
        add_conflict(pri, sec, 4, 0);
        if (obs->dlevel > 1) printf(say, nm(pri), nm(sec));
        ++k;
    }
    return k;
}

// Spectra and images of two objects that are not both stars or gaps; made is the
// number of records already made for the pair.
int spectra(objq* pri, objq* sec, Obs* obs, int made)
{
    int k = 0;
    spect* ps = pri->val->sod;
    spect* ss = sec->val->sod;
    if (spect_overlap(ps, ss, 0)) {
        add_conflict(pri, sec, 3, 0);
        if (obs->dlevel > 1) printf(" Spectrum overlap between %s and %s.\n", nm(pri), nm(sec));
        ++k;
    }
    auto plain = [](const objq* q) { return q->type != OBJ_REFERENCE && q->type != OBJ_GAP; };
    if (plain(sec))
        k += image_overlaps(pri->val->img, ss, pri, sec, obs,
                            " Spectrum overlap between image of %s and %s.\n", " *** Debug exit 1!!");
    if (plain(pri))
        k += image_overlaps(sec->val->img, ps, pri, sec, obs,
                            " Spectrum overlap between %s and image of %s.\n", " *** Debug exit 2!!");
    if (obs->dlevel >= 4 && made + k >= 3)
        printf(" %d conflicts between %s and %s.\n", made + k, nm(pri), nm(sec));
    return k;
}

// Everything the pair test compares against a partner: the footprint, the images
// of the extra orders and, for a star, its direct image.
bbox reach(const objq* q)
{
    bbox b = q->val->sod->bb;
    for (spect* s = q->val->img; s; s = s->next) b = boundor(b, s->bb);
    if (q->type == OBJ_REFERENCE) b = boundor(b, q->val->dimg);
    return b;
}

// The active objects with a footprint narrower than 1000 mm; wider ones are
// reported (above 1000) and left out.
template <class F>
void measured(objq* ring, F visit)
{
    objq* q = ring;
    if (q) do {
            if ((q->flag & OBF_ACTIVE) && q->val && q->val->sod) {
                intval x = q->val->sod->bb.x;
                double e = std::fabs(x.hi - x.lo);
                if (e > 1000) printf(" *Node %s bbx = %.4g %.4g\n", nm(q), x.lo, x.hi);
                if (e < 1000) visit(q, e);
            }
            q = q->next;
        } while (q && q != ring);
}

}  // namespace

int find_conflict(objq* pri, objq* sec, Obs* obs)
{
    if (!pri || !sec || !obs || !(pri->flag & OBF_ACTIVE)) return 0;
    if (unplaced(pri, "Pri")) return 0;
    if (pri == sec) return boundary(pri, obs);
    if (!(sec->flag & OBF_ACTIVE) || unplaced(sec, "Sec")) return 0;
    if (std::fabs(sec->val->sod->center.x - pri->val->sod->center.x) > DeltaX) return -1;
    const int made = duplicate(pri, sec, obs);
    const int tp = pri->type, ts = sec->type;
    if (tp == OBJ_REFERENCE && ts == OBJ_REFERENCE) return star_images(pri, sec, obs);
    if (tp == OBJ_GAP && ts == OBJ_GAP) return 0;
    if ((tp == OBJ_REFERENCE && ts == OBJ_GAP) || (tp == OBJ_GAP && ts == OBJ_REFERENCE))
        return star_in_gap(pri, sec, obs);
    return spectra(pri, sec, obs, made);
}

namespace {

// Objects between the one tested and the ones fetched ahead of it (objval at half
// the distance, footprint at a quarter): the ring lies all over memory.
constexpr size_t WALK_AHEAD = 8;

void fetch(const objq* q)
{
    __builtin_prefetch(&q->smpos);
    __builtin_prefetch(&q->slit);
    __builtin_prefetch(&q->val);
}

void fetch_sod(const spect* s)
{
    for (size_t b = 0; b < sizeof(spect); b += CACHE_LINE)
        __builtin_prefetch(reinterpret_cast<const char*>(s) + b);
}

// The objects of the ring from q on, to the ring's tail (or back at q).
std::vector<objq*> from(objq* q, const objq* head)
{
    std::vector<objq*> v;
    for (objq* s = q; s; s = s->next) {
        v.push_back(s);
        if (s->next == q || s->next == head) break;
    }
    return v;
}

// seek_conflict of v[i] over v[i] and those after it.
int walk(const std::vector<objq*>& v, size_t i, Obs* obs)
{
    Tobj = nullptr;
    objq* pri = v[i];
    if (!obs || !(pri->flag & OBF_ACTIVE) || !pri->val) return 0;
    int count = 0;
    const size_t n = v.size();
    for (size_t j = i; j < n; ++j) {
        if (j + WALK_AHEAD < n) fetch(v[j + WALK_AHEAD]);
        if (j + WALK_AHEAD / 2 < n && v[j + WALK_AHEAD / 2]->val)
            __builtin_prefetch(v[j + WALK_AHEAD / 2]->val);
        if (j + WALK_AHEAD / 4 < n && v[j + WALK_AHEAD / 4]->val && v[j + WALK_AHEAD / 4]->val->sod)
            fetch_sod(v[j + WALK_AHEAD / 4]->val->sod);
        int k = find_conflict(pri, v[j], obs);
        if (k < 0 || !pri->val->sod) break;
        count += k;
    }
    return count;
}

}  // namespace

// The walk ends at the ring's tail: a pair is tested from its earlier member only,
// so no conflict is entered twice however wide the window.
int seek_conflict(objq* pri, int, Obs* obs)
{
    Tobj = nullptr;
    if (!pri || !obs) return 0;
    return walk(from(pri, obs->ob), 0, obs);
}

int scan_conflicts(Obs* obs)
{
    if (!obs) return 0;
    const int m = MaskIndx(obs);
    Maskx = m < 0 ? M_other : static_cast<Mindx>(m);
    DeltaX = 1.1 * scan_window(obs->ob);
    if (obs->dlevel > 1) printf("  Scan delta = %.2f vs. old 2.5 mm.\n", DeltaX);
    if (!obs->ob) return 0;
    int total = 0;
    const std::vector<objq*> ring = from(obs->ob, obs->ob);
    for (size_t i = 0; i < ring.size(); ++i) {
        int n = walk(ring, i, obs);
        if (obs->dlevel >= 2 && n > 0) printf(" Got %d conflicts for \"%s\".\n", n, nm(ring[i]));
        total += n;
    }
    return total;
}

double bigest_bounding_box(objq* ring)
{
    double big = 0;
    measured(ring, [&](const objq*, double e) { big = std::max(big, e); });
    return big;
}

double scan_window(objq* ring)
{
    double left = 0, right = 0;
    measured(ring, [&](const objq* q, double) {
        const bbox b = reach(q);
        const double c = q->val->sod->center.x;
        left = std::max(left, c - b.x.lo);
        right = std::max(right, b.x.hi - c);
    });
    return left + right;
}
