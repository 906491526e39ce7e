// The observation record: its defaults, the derivations that bring it into a
// consistent state against the optical model, the detector and guide-star tests,
// and the lifetime of the record and of its object ring.
#include "engine/obs.h"
#include "core/constants.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/astro.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "core/vecmath.h"
#include "engine/conflict.h"
#include "optics/classify.h"
#include "optics/transform.h"

double D_maskrad = 309.44;
FILE* dbfile = nullptr;

namespace {

constexpr double CAMANGLE = 3.9269908169872414;   // 225 degrees
constexpr double OLD_FOCLEN = 71089.123;          // mm, no telescope named
constexpr double NODATA_FOCLEN = 71089.373;       // mm, telescope without a value

const char* nonull(const char* s) { return s ? s : ""; }

// The default detector: 125 mm square of 8192 pixels, usable within 100 mm.
detector* default_detector()
{
    detector* d = static_cast<detector*>(calloc(1, sizeof(detector)));
    bbox b = {{-62.5, 62.5}, {-62.5, 62.5}};
    d->bb = d->bbs = d->bbn = d->bbd = b;
    d->pcount = {8192, 8192};
    d->psize = {125.0 / 8192, 125.0 / 8192};
    d->vrad = 100;
    return d;
}

double length(intval i) { return i.hi - i.lo; }

// Disperser angle and current disperser for the ray transforms; a grism also
// fixes the centre wavelength. Every observation clears the previous disperser.
void set_disperser(Obs* a)
{
    element* d = a->Disperser;
    set_curdisp(d);
    a->Flag &= ~OF_UNSOLVED;
    if (!d) return;
    if (d->kw == GRAting) {
        double density = d->data ? *static_cast<double*>(d->data) : 0;
        double t = Gr_Angle(a->cw, density, CAMANGLE, a->order);
        a->D_angle = std::isfinite(t) ? t : 0;  // Gr_Angle has said why
    } else if (isgrism(d)) {
        a->D_angle = 0;
        if (d->kw == EGRIsm && d->data) a->D_angle = static_cast<egrism*>(d->data)->gangle * D2R;
        if (d->kw == GRIsm && d->data) a->D_angle = static_cast<stgrism*>(d->data)->angle * D2R;
        // No solution leaves the given wavelength, and marks the observation: every
        // spectrum then misses the detector.
        double w = grwavc(d, a->temp);
        if (w > 0) a->cw = w;
        else a->Flag |= OF_UNSOLVED;
    } else if (d->kw == ECHelle) {
        a->D_angle = 0;
        a->order = 0;
    }
}

// Refractivity of the air (Edlen, at 575 mmHg, the site's pressure) and the zenith
// distance along the mask axes at the site latitude, from the hour angle.
void set_refraction(Obs* a)
{
    if (a->ha < HA_NONE || a->dref == 0) {
        a->cref = 0;
        return;
    }
    double w = pbmean(a->pb);
    a->cref = ndxref(w < 100 ? 5500 : w, 575, a->temp);
    double az, z, q, da, dz, dq;
    dntri(&az, &z, &q, &da, &dz, &dq, a->ha * DEG_PER_HOUR * D2R, a->dec, SITE_LAT * D2R);
    if (z > 80 * D2R) {
        a->cref = 0;
        a->zenith = {0, 0};
        printf(" ! Zenith distance of %.1f exceeds 80 Deg.\n", z / D2R);
        printf(" ! No differential refraction computed!\n");
        return;
    }
    double p = q - a->angle;
    a->zenith = {-z * sin(p), z * cos(p)};
    if (a->dlevel > 0)
        printf("<DR> %11.4g pa=%.2f p=%.2f z=(%.2g, %.2g)\n", a->cref, q / D2R, p / D2R,
               a->zenith.x, a->zenith.y);
}

// Frees an object that is already out of its ring, with all it owns.
void free_obj(objq* a)
{
    free(a->dat.name);
    free(a->dat.comment);
    kill_name(a->dat.precom);
    kill_name(a->dat.postcom);
    kill_objval(a->val);
    free(a);
}

// Only the main spectrograph's masks with alignment want guide stars.
bool guiders_wanted(const Obs* a)
{
    return InstIndx(a->Instr_mt ? a->Instr_mt->name : nullptr) == I_voran && a->reflimit > 0;
}

// Guide stars are judged from the field centre: with none given (no CENTER line, the
// unset one, or one refused) they stay as read until there is one.
void judge_guiders(Obs* a)
{
    for (int g = 1; g <= 2; ++g) {
        const gpos& s = g == 1 ? a->gp1 : a->gp2;
        if (!centre_unset(a)) good_guider(a, g);
        else if (guiders_wanted(a) && (s.ra != 0 || s.dec != 0) && a->dlevel >= 0)
            printf(" -- GS%d not judged: the field centre is not set.\n", g);
    }
}

}  // namespace

bool wl_unset(double w)
{
    return fmod(w, 1.0) == 0.0625;
}

bool centre_unset(const Obs* a)
{
    return a && a->ra == 2 * M_PI && a->dec == M_PI / 2;
}

bool no_field(const Obs* a)
{
    return a && a->reflimit == 0 && a->ra >= TWOPI && a->dec >= HALFPI && a->equinox < 1800;
}

Obs* defobs(element* gs)
{
    Obs* a = static_cast<Obs*>(calloc(1, sizeof(Obs)));
    snprintf(a->oname, sizeof a->oname, "%s", "Annonymous");
    snprintf(a->fname, sizeof a->fname, "%s", "Unnamed");
    a->ra = TWOPI;
    a->dec = HALFPI;
    a->equinox = 2000;
    a->epoch = Jyear(jdnow() + 7);
    a->temp = TEMP_UNSET;
    a->autogs = 1;
    a->pb = a->pb2 = {4000.0625, 7900.0625};
    a->cw = 5800.0625;
    a->reuseob = a->reuserf = 999;
    a->refsel = 1;
    a->reflimit = 99;
    a->Pmusthave = -2;
    a->default_slit = {0, RECTANGLE, 1, 6, 6, 0};
    a->reference_slit = {0, SQUARE, 5, 2.5, 2.5, 0};
    a->ddir = {0.5, -0.5};
    a->Detect = get_detector(nullptr, gs, 0);
    a->elist = gs;
    a->dlevel = dodebug;
    a->minsep = 2.5;
    a->IFUra = a->ra;
    a->IFUdec = a->dec;
    GRangle = &a->D_angle;
    GRorder = &a->order;
    set_curdisp(nullptr);
    return a;
}

void normalize_obs(Obs* a)
{
    if (!a) return;
    const char* iname = a->Instr_mt ? a->Instr_mt->name : nullptr;
    int imx = InstIndx(iname);
    if (!a->source) a->source = addvers("Unknown", 1.0f, 1.0f, nullptr);
    element* ring = a->elist;
    for (element* e : {a->Tel_scope, a->Instr_mt, a->Disperser})
        if (!ring) ring = valid_epointer(e);

    free(a->Detect);
    a->Detect = get_detector(a->Instr_mt, ring, a->dlevel);
    detector* d = a->Detect;
    if ((a->Dstat & DS_LAYOUT) && imx == I_voran) d->bb = (a->Dstat & DS_ALT) ? d->bbs : d->bbn;
    else d->bb = d->bbd;

    if (!a->Tel_scope && ring)
        a->Tel_scope = find_etype(ring, imx == I_telk3 ? "Corvalen2" : "Corvalen", Focuser, nullptr);
    if (a->order == 0) a->order = 1;
    set_disperser(a);
    a->sw = wl_unset(a->pb.blue) || wl_unset(a->pb.red) ? a->cw : pbmean(a->pb);
    if (a->Flag & OF_JEX) {
        a->Flag &= ~(OF_EXORDER | OF_NOJEX);
        a->ex_order = 0;
        a->slext = 0;
        a->Dstat &= ~DS_GAPS;
    }
    D_maskrad = imx == I_telk2 || imx == I_telk3 ? 88 : 309.44;
    a->temp = std::min(40.0, std::max(-40.0, a->temp));
    set_refraction(a);
    if (a->slext && a->dlevel > 0) printf(" --Slit extension requested.\n");
    if (iname && strcasecmp(iname, "VORAN_sc") != 0) a->nrbias = 0;
    a->apri = fabs(a->apri);
    get_mpos(a);
    a->actref = RefCount(a->ob);
    a->consub = ConIndex(a->ra * 12 / PI, a->dec / D2R, a->equinox);
    judge_guiders(a);
}

detector* get_detector(element* inst, element* gs, int dl)
{
    element* de = detector_of(inst, gs);
    if (!de || !de->data) {
        if (inst && dl > 0)
            printf(" ** Default detector information used for %s.\n", nonull(inst->name));
        return default_detector();
    }
    detector* d = static_cast<detector*>(malloc(sizeof(detector)));
    *d = *static_cast<detector*>(de->data);
    if (d->pcount.x > 0) d->psize.x = length(d->bb.x) / d->pcount.x;
    if (d->pcount.y > 0) d->psize.y = length(d->bb.y) / d->pcount.y;
    if (d->vrad == 0) d->vrad = hypot(length(d->bb.x), length(d->bb.y));
    if (dl > 0)
        printf(" --Detector %s found in instrument %s.\n", nonull(de->name), nonull(inst->name));
    return d;
}

void get_mpos(Obs* a)
{
    vect3 m[3];
    smatrix(m, sph2vec(a->ra, a->dec));
    mrotate(m, a->angle, 1);
    a->mxpos = {m[0], m[1], m[2]};
}

element* valid_epointer(element* e)
{
    if (!e || !e->next || !e->last || e->next == e || e->last == e) return nullptr;
    return e;
}

// Gnomonic-like offset of a guide star from the field centre: the star's
// direction at the observation's equinox in the pointing frame (x toward the
// centre), scaled by 2 / (1 + x); r in arcseconds, t in degrees.
pvec2 xplane(Obs* a, gpos* g)
{
    vect3 w = mmul3v(a->mxpos, prec(a->equinox, had2vec(g->ra, g->dec), g->ep));
    double f = (1 + w.x) / 2;
    pvec2 p = polar2({-w.y / f / ARCSEC, w.z / f / ARCSEC});
    p.t /= D2R;
    return p;
}

int good_guider(Obs* a, int g)
{
    if (!a || g < 1 || g > 2) return 0;
    if (!guiders_wanted(a)) return 1;
    gpos* s = g == 1 ? &a->gp1 : &a->gp2;
    pvec2 rt = xplane(a, s);
    if (rt.t < 0) rt.t += 360;
    const double rhi = g == 1 ? 975 : 985, tlo = g == 1 ? 63 : 250, thi = g == 1 ? 110 : 295;
    int good = rt.r >= 875 && rt.r <= rhi && rt.t >= tlo && rt.t <= thi && s->ep != 0;
    if (a->dlevel >= 0) {
        if (s->ra != 0 || s->dec != 0)
            printf(" GS%d at %5.1f %5.1f is %s\n", g, rt.r, rt.t, good ? "good" : "bad");
        else
            printf(" GS%d missing.\n", g);
    }
    if (!good) s->cn = 0, s->ep = 0;
    return good;
}

// A telescope's value is its focal length; an element of another kind, or one
// whose value is missing or not positive, counts as a telescope without data.
double foclen(const Obs* ob)
{
    if (!ob) return OLD_FOCLEN;
    element* t = ob->Tel_scope;
    if (!t) {
        if (ob->dlevel > 1) printf("  Using old Focal Length of %.3f\n", OLD_FOCLEN);
        return OLD_FOCLEN;
    }
    const focdat* f = type_of(t->kw) == Focuser ? static_cast<focdat*>(t->data) : nullptr;
    if (f && std::isfinite(f->scale) && f->scale > 0) return f->scale;
    if (ob->dlevel > 1) printf("  No data, focal length is %.3f\n", NODATA_FOCLEN);
    return NODATA_FOCLEN;
}

double pbmean(passband p)
{
    return (p.blue + p.red) / 2;
}

void get_type(char* t, objq* ob, Obs* obs)
{
    const char* name = "Unknown";
    switch (ob ? ob->type : OBJ_UNKNOWN) {
    case OBJ_REFERENCE: name = "Alignment"; break;
    case OBJ_GAP: name = "Gap"; break;
    case OBJ_AREA: name = "Area"; break;
    case OBJ_OBJECT:
        name = obs && ob->dat.priority < obs->Pmusthave ? "Must-Have" : "Object";
        break;
    }
    snprintf(t, 10, "%s", name);
}

objq* pop_obj(objq* a)
{
    return ring_pop(a);
}

objq* push_obj(objq* b, objq* a)
{
    return static_cast<objq*>(G_push_cl(b, a));
}

objq* kill_obj(objq* a)
{
    if (!a) return nullptr;
    set_inactive(a);
    forget_cfl(a);
    objq* r = pop_obj(a);
    free_obj(a);
    return r;
}

// Conflicts between members go first, so that no record outlives its partner.
objq* kill_objq(objq* a)
{
    objq* q = a;
    if (q) do {
            if (q->val) while (q->val->cfq) drop_conflict(q->val->cfq, 0);
            q = q->next;
        } while (q && q != a);
    q = a;
    while (q) {
        objq* n = q->next != a ? q->next : nullptr;
        free_obj(q);
        q = n;
    }
    return nullptr;
}

// An object's derived values; conflicts still listed go with their mirrors.
void kill_objval(objval* v)
{
    if (!v) return;
    for (spect* s = v->sod; s;) s = kill_spect(s);
    for (spect* s = v->img; s;) s = kill_spect(s);
    while (v->cfq) drop_conflict(v->cfq, 0);
    free(v);
}

spect* kill_spect(spect* s)
{
    if (!s) return nullptr;
    spect* n = s->next;
    free(s);
    return n;
}

void kill_ptr(void** p)
{
    if (!p) return;
    free(*p);
    *p = nullptr;
}

void forget_objfile_at(Obs* a)
{
    delete a->objfile_at;
    a->objfile_at = nullptr;
}

void clean_obs(Obs* a)
{
    if (!a) return;
    free(a->title);
    a->title = nullptr;
    a->elist = a->Tel_scope = a->Disperser = a->Instr_mt = a->Direct_inst = a->Frontend = nullptr;
    a->owned = kill_elementq(a->owned);
    free(a->Detect);
    a->Detect = nullptr;
    if (a->filter) free(a->filter->name);
    free(a->filter);
    a->filter = nullptr;
    a->source = kill_vers(a->source);
    a->comments = kill_name(a->comments);
    a->objfiles = kill_name(a->objfiles);
    forget_objfile_at(a);
    a->pcom = kill_name(a->pcom);
    a->ob = kill_objq(a->ob);
    if (GRangle == &a->D_angle) GRangle = nullptr;
    if (GRorder == &a->order) GRorder = nullptr;
}

Obs* kill_obs(Obs* a)
{
    clean_obs(a);
    free(a);
    return nullptr;
}
