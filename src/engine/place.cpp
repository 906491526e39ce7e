// Placement of objects on the mask and the detector: activation by use count,
// thinning of alignment stars, focal-plane and mask positions, early rejections,
// footprints with their extra orders, the direct-image box and the spectrum-length
// verdict of the observation.
#include "engine/place.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/constants.h"
#include "core/intervals.h"
#include "core/vecmath.h"
#include "engine/conflict.h"
#include "engine/echelle.h"
#include "engine/footprint.h"
#include "engine/qwlap.h"
#include "engine/skypos.h"
#include "optics/poly.h"
#include "optics/transform.h"

vect2 grm[2] = {{1, 0}, {0, 1}};
int refcount = 0;
int Nxfield = 0;
int Nfaroff = 0;

namespace {

constexpr double NRB_MIN = 0.00436;     // rad: smaller nod-and-shuffle rotations are noise
constexpr double MASK_REACH = 500;      // mm from the mask centre
constexpr double REF_REACH = 251;       // mm: 12' off axis, the reach without the corrector
constexpr double DET_REACH = 200;       // mm from the detector origin
constexpr double PROBE = 0.005;         // mm: half the probe along a slit through the slicer
constexpr double ANGLE_FLOOR = -3.0543261909900767;  // -175 degrees
constexpr int MSG_LIMIT = 5;            // run-wide messages while the count is at most this
constexpr int AREA_USES = 999;          // areas (and unknown kinds) are never used up
const char NO_ADC_TELESCOPE[] = "QorNoADC";

const char* typeword(int type)
{
    switch (type) {
    case OBJ_OBJECT: return "Object";
    case OBJ_REFERENCE: return "Align.";
    case OBJ_AREA: return "Area.";
    default: return "Unknown";
    }
}

const char* name_of(const objq* ob)
{
    return ob->dat.name ? ob->dat.name : "";
}

void deactivate(objq* ob)
{
    ob->flag &= ~OBF_ACTIVE;
}

// " -<type> <name> <what>." of a rejected object, at debug level 1 and above.
void report(const Obs* obs, const objq* ob, const char* what)
{
    if (obs->dlevel > 0) printf(" -%s %s %s.\n", typeword(ob->type), name_of(ob), what);
}

// A rejection counted over the run; only the first few are reported.
void counted(int& count, const Obs* obs, const objq* ob, const char* what)
{
    if (count <= MSG_LIMIT) report(obs, ob, what);
    ++count;
}

// An inactive object keeps no derived values.
int drop_values(objq* ob)
{
    kill_objval(ob->val);
    ob->val = nullptr;
    return 0;
}

void set_rotation(double nrbias)
{
    const bool turn = std::fabs(nrbias) > NRB_MIN;
    const double c = turn ? std::cos(nrbias) : 1, s = turn ? std::sin(nrbias) : 0;
    grm[0] = {c, -s};
    grm[1] = {s, c};
}

// Objects within their use limit take part; of the active alignment stars only
// every refsel-th (the first, the refsel+1-th, ...) stays.
void activate(objq* ob, const Obs* obs)
{
    const int limit = ob->type == OBJ_OBJECT      ? obs->reuseob
                      : ob->type == OBJ_REFERENCE ? obs->reuserf
                                                  : AREA_USES;
    if (ob->use <= limit) ob->flag |= OBF_ACTIVE;
    if (ob->type != OBJ_REFERENCE || !(ob->flag & OBF_ACTIVE) || obs->refsel <= 1) return;
    if (refcount++ % obs->refsel != 0) deactivate(ob);
}

// The subfield table of the front end; none for a front end of another kind,
// whose payload is no such table (every object then misses the subfields).
const sfset* subfields(const Obs* obs)
{
    const element* f = obs->Frontend;
    return f && type_of(f->kw) == Subfield ? static_cast<const sfset*>(f->data) : nullptr;
}

}  // namespace

vect2 through_slicer(const Obs* obs, vect2 p)
{
    return get2de3v(Op_transform(get3de2v(p, 0), obs->Frontend, obs->sw, obs->temp));
}

// The local magnification is that of two points 2 PROBE apart along the slit.
void slicer_slit(objq* ob, const Obs* obs)
{
    const slit& s = ob->islit;
    const vect2 d = rect2({PROBE, s.angle});
    const pvec2 m = polar2(sub2vect(through_slicer(obs, sum2vect(ob->fpos, d)),
                                    through_slicer(obs, sub2vect(ob->fpos, d))));
    const double k = m.r / (2 * PROBE);
    ob->slit.width = s.width * k;
    ob->slit.alen = s.alen * k;
    ob->slit.blen = s.blen * k;
    double t = (obs->Flag & OF_EXACTROT) ? m.t
                                         : s.angle + PI * std::floor(0.5 + (m.t - s.angle) / PI);
    if (t < ANGLE_FLOOR) t += TWOPI;
    ob->slit.angle = t;
}

namespace {

// Mask position through the slicer; the requested slit must lie wholly in the
// subfield that holds the object.
void slicer_place(objq* ob, const Obs* obs)
{
    ob->smpos = through_slicer(obs, ob->fpos);
    const sfset* sf = subfields(obs);
    ob->sfx = sfloc(ob->fpos, sf);
    if (ob->sfx < 0) {
        deactivate(ob);
        counted(Nxfield, obs, ob, "OUT of sub-field");
        return;
    }
    slicer_slit(ob, obs);
    if (bbover(bbslit(ob->fpos, ob->islit), sf->s[ob->sfx].field) != OV_INSIDE) {
        deactivate(ob);
        counted(Nxfield, obs, ob, "slit OUT of sub-field");
    }
}

bool without_adc(const element* tel)
{
    return tel && tel->name && strcasecmp(tel->name, NO_ADC_TELESCOPE) == 0;
}

// Rejections on the mask: a slit size of its record beyond any mask, far off it
// (also a position that is not a number), alignment stars beyond 12' without the
// corrector, and sky-angle slits of ordinary targets tilted more than 60 degrees
// from the mask's x axis.
void mask_limits(objq* ob, const Obs* obs)
{
    // Its record was kept for its use count. Said at the default level too: no
    // object check tells a size beyond the mask.
    if (ob->cflag & CF_BEYOND) {
        deactivate(ob);
        if (obs->dlevel >= 0)
            printf(" -%s %s slit size beyond the mask.\n", typeword(ob->type), name_of(ob));
        return;
    }
    const double r = vect2norm(ob->smpos);
    if (!(r <= MASK_REACH)) {
        deactivate(ob);
        counted(Nfaroff, obs, ob, "FAR off mask");
    }
    if (ob->type == OBJ_REFERENCE && r > REF_REACH && without_adc(obs->Tel_scope)) {
        deactivate(ob);
        report(obs, ob, "is past 12'");
    }
    if (ob->type == OBJ_OBJECT && ob->dat.priority > obs->Pmusthave &&
        ob->slit.shape == RECTANGLE && (ob->flag & OBF_SKYPA) &&
        std::fabs(std::cos(ob->slit.angle)) < 0.5) {
        deactivate(ob);
        if (obs->dlevel > 0) printf(" ** Object %s removed for excess slit tilt.\n", name_of(ob));
    }
}

// The spectrum-length verdict: the first footprint centred on the detector decides
// whether spectra are longer than it (Flag 0x20, 0x40); until then long spectra
// near the middle are counted in nsexx.
void length_test(Obs* obs, const objq* ob, const spect* s)
{
    const detector* d = obs->Detect;
    if ((obs->Flag & OF_SLTESTED) || !s || !d) return;
    if (!(std::fabs(s->center.x - intmean(d->bb.x)) <= 0.35 * intlen(d->bb.x))) return;
    const double sl = intlen(s->bd.y), cy = intmean(s->bd.y);
    const double ds = intlen(d->bb.y), dc = intmean(d->bb.y);
    const bool few = obs->nsexx < 6;
    if (sl > 1.2 * ds && obs->dlevel > 0 && few) {
        printf(" Object %s Spect. %.3f Detect %.2f\n", name_of(ob), sl, ds);
        printf("   Cy = %.3f, Dc = %.3f\n", cy, dc);
        printf("   Y loc: %.3f %.3f.\n", s->bd.y.lo, s->bd.y.hi);
    }
    if (std::fabs(cy - dc) < 0.05 * ds) {
        obs->Flag |= OF_SLTESTED;
        if (obs->dlevel > 1 && few) printf(" L-test1: Sl = %.3f, Ds = %.2f\n", sl, ds);
        if (sl > ds) {
            obs->Flag |= OF_SLLONG;
            ++obs->nsexx;
        } else {
            obs->Flag &= ~OF_SLLONG;
        }
    } else if (std::fabs(cy - dc) < 0.4 * ds && sl > ds) {
        if (obs->dlevel > 1 && few) printf(" L-test2: Sl = %.3f, Ds = %.2f\n", sl, ds);
        ++obs->nsexx;
    }
}

// Extra-order images as EXORDER asks (bit 2 targets, bit 1 alignment stars);
// the echellette's orders are its footprint already.
void extra_orders(Obs* obs, objq* ob)
{
    const int want = ob->type == OBJ_OBJECT ? 2 : ob->type == OBJ_REFERENCE ? 1 : 0;
    if (!(obs->ex_order & want) || (obs->Flag & OF_JEX) || ob->val->img) return;
    order_images(obs, ob);
}

}  // namespace

int fillobject(objq* ob, Obs* obs)
{
    if (!ob || !obs) return 0;
    activate(ob, obs);
    ob->fpos = maskvect(obs, ob->dat.ra, ob->dat.dec);
    if (obs->Frontend) {
        slicer_place(ob, obs);
    } else {
        ob->smpos = mmult2(grm, ob->fpos);
        ob->sfx = -1;
    }
    mask_limits(ob, obs);
    if (!(ob->flag & OBF_ACTIVE)) return drop_values(ob);

    if (!ob->val) ob->val = static_cast<objval*>(calloc(1, sizeof(objval)));
    objval* v = ob->val;
    // Without an echellette constant there is no footprint: the object stays.
    if (!v->sod)
        v->sod = (obs->Flag & OF_JEX) ? jexspect(obs, ob) : getspect(obs, ob, obs->order, obs->pb);
    if (v->sod && !(vect2norm(v->sod->center) <= DET_REACH)) {
        deactivate(ob);
        report(obs, ob, "FAR off detector");
        return drop_values(ob);
    }
    length_test(obs, ob, v->sod);
    extra_orders(obs, ob);
    v->dimg = direct_loc(obs, ob);
    return 1;
}

void fresh_state()
{
    Nfaroff = Noutdet = Nduppos = Nxfield = 0;
    refcount = 0;
    dbordx = 100;
    jexcount = 0;
    Tobj = nullptr;
    Maskx = M_voran;
}

int object_setup(Obs* b)
{
    if (!b) {
        printf(" ** Observation data missing.\n");
        return 0;
    }
    if (!b->ob) {
        printf(" ** Object queue missing.\n");
        return 0;
    }
    if (!b->Detect) {
        printf(" ** Observation data missing Detector data.\n");
        return 0;
    }
    set_rotation(b->nrbias);
    // Each observation thins its own alignment stars, whatever came before it.
    refcount = 0;
    int n = 0;
    objq* q = b->ob;
    do {
        n += fillobject(q, b);
        q = q->next;
    } while (q && q != b->ob);
    if (!(b->Flag & OF_SLTESTED)) {
        if (n < 2 * b->nsexx) b->Flag |= OF_SLLONG;
        if (b->dlevel > 1) printf(" Spect. length %d of %d.\n", b->nsexx, n);
    }
    if (b->Frontend && b->dlevel > 1) printf(" ** Rejected %d objects out of subfield.\n", Nxfield);
    return n;
}
