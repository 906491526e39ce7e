// Sky to mask to detector positions of an observation.
#include "engine/skypos.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/astro.h"
#include "core/lists.h"
#include "core/vecmath.h"
#include "optics/classify.h"

namespace {

constexpr double OFF_AXIS = 100000;          // mm, the position of an unmappable star
constexpr double DIRECT_TILT = 0.39269908169872414;  // pi/8: the plain mirror
// Refraction corrections converge in two or three rounds for any zenith distance
// the observation allows (below 80 degrees); the cap only stops runaway input.
constexpr int MAX_REFRACTION_ROUNDS = 50;
const char DIRECT_SUFFIX[] = "*Direct*";

// A pointing-frame direction (x toward the field centre, y east, z north) as a ray
// of the instrument frame (z along the optical axis): mask +x is west, +y north.
vect3 to_ray(vect3 v)
{
    return {-v.y, v.z, v.x};
}
vect3 from_ray(vect3 a)
{
    return {a.z, -a.x, a.y};
}

vect3 direction(vect2 a)
{
    double w = 1 - a.x * a.x - a.y * a.y;
    return {a.x, a.y, w > 0 ? std::sqrt(w) : 0};
}

bool is_direct_name(const std::string& n)
{
    const size_t k = sizeof DIRECT_SUFFIX - 1;
    return n.size() > k && n.compare(n.size() - k, k, DIRECT_SUFFIX) == 0;
}

element* direct_copy(element* ex, std::vector<element*>& open);

// The member of a direct copy that stands for member d of ex: dispersers become
// the plain elements, member instruments their own direct copies. False when the
// member is an instrument whose copy is being made (it would contain itself).
bool direct_member(datlist* d, element* ex, std::vector<element*>& open, std::string& name,
                   element*& eg)
{
    name = d->data ? d->data : "";
    eg = nullptr;
    if (strcasecmp(name.c_str(), "GRATING") == 0) {
        name = "VORAN_direct";
        return true;
    }
    if (strcasecmp(name.c_str(), "GRISM") == 0) {
        name = "VORAN_direct_grism";
        return true;
    }
    if (!d->eg) d->eg = find_element(ex, name.c_str());
    element* e = d->eg;
    if (!e) return true;
    if (std::find(open.begin(), open.end(), e) != open.end()) return false;
    if (isgrism(e)) {
        name = "VORAN_direct_grism";
    } else if (e->kw == GRAting) {
        name = "VORAN_direct";
    } else if (e->kw == INSTrument) {
        eg = direct_copy(e, open);
        if (!eg) return false;
        name = eg->name;
    } else {
        eg = e;
    }
    return true;
}

element* direct_copy(element* ex, std::vector<element*>& open)
{
    if (!ex || ex->kw != INSTrument) return ex;
    std::string name = ex->name ? ex->name : "";
    if (is_direct_name(name)) return ex;
    name += DIRECT_SUFFIX;
    if (element* e = find_element(ex, name.c_str())) return e;

    element* ne = newelement(name.c_str());
    ne->kw = INSTrument;
    ne->flag = ex->flag & ~1;
    open.push_back(ex);
    datlist** tail = &ne->head;
    bool ok = true;
    for (datlist* d = ex->head; d && ok; d = d->next) {
        std::string mname;
        element* eg;
        ok = direct_member(d, ex, open, mname, eg);
        if (!ok) break;
        datlist* m = newdat(mname.c_str());
        m->eg = eg ? eg : find_element(ex, mname.c_str());
        *tail = m;
        tail = &m->next;
    }
    open.pop_back();
    if (!ok) {
        printf(" ** Re-entrant directed instrument %s canceled.\n", ex->name ? ex->name : "");
        free_element(ne);
        return nullptr;
    }
    G_push_c(ne, ex->next);
    return ne;
}

}  // namespace

vect2 maskvect(Obs* obs, double ra, double dec)
{
    if (!obs) return {OFF_AXIS, 0};
    vect3 v = mmul3v(obs->mxpos, sph2vec(ra, dec));
    if (!(v.x >= 0.7)) return {OFF_AXIS, 0};
    vect3 t = to_ray(v);
    if (obs->dref) t = drefractn(t, obs->zenith, obs->cref);
    if (obs->Tel_scope) return get2de3v(Op_transform(t, obs->Tel_scope, obs->sw, obs->temp));
    double f = foclen(obs);
    return {f * t.x, f * t.y};
}

void unmaskvect(Obs* ob, vect2 p, double* ra, double* dec)
{
    vect3 r = {p.x, p.y, 0};
    const int L = FeatIndx(ob) == F_qwlap ? 5 : 2;
    if (ob->dlevel > L) {
        printf(" @unmaskvect r: %.5f %.5f %.5f\n", r.x, r.y, r.z);
        printf("  sw = %.3f   temp = %.2f\n", ob->sw, ob->temp);
    }
    vect3 a;
    if (!ob->Tel_scope) {
        a = direction(mul2vect(p, 1 / foclen(ob)));
        if (ob->dlevel > 1) printf(" NULL Tel_scope, a: %.5f %.5f %.5f\n", a.x, a.y, a.z);
    } else {
        a = Inv_transform(r, ob->Tel_scope, ob->sw, ob->temp);
        if (ob->dlevel > L) printf(" Inverse Tel, a: %.5f %.5f %.5f\n", a.x, a.y, a.z);
    }
    if (ob->dref) a = urefractn(a, ob->zenith, ob->cref);
    vec2sph(ra, dec, mmul3v(mtr3(ob->mxpos), from_ray(a)));
}

// Refraction of the field point relative to the centre under the plane-parallel law
// R = (n - 1) tan z (Smart, Spherical Astronomy, ch. III), plus 1.2 fp, the change
// of scale that the plate scale absorbs. Radians per unit refractivity.
vect2 adifref(vect2 fp, vect2 zp)
{
    return sum2vect(difref(fp, zp), mul2vect(fp, 1.2));
}

vect3 drefractn(vect3 pos, vect2 zp, double rc)
{
    if (rc == 0) return pos;
    vect2 a = {pos.x, pos.y};
    return direction(sum2vect(a, mul2vect(adifref(a, zp), rc)));
}

// Fixed-point inversion of drefractn: the correction at the corrected point.
vect3 urefractn(vect3 pos, vect2 zp, double rc)
{
    if (rc == 0) return pos;
    vect2 a = {pos.x, pos.y}, x = a;
    vect2 prev = {0, 0}, c = {rc, rc};
    for (int k = 0; k < MAX_REFRACTION_ROUNDS && dist2(prev, c) > 1.4e-8; ++k) {
        vect2 cn = mul2vect(adifref(x, zp), rc);
        x = sub2vect(a, cn);
        prev = c;
        c = cn;
    }
    return direction(x);
}

vect2 det_pos(Obs* obs, double lambda, vect3 sm, int order)
{
    if (!obs || !obs->Instr_mt) return {0, 0};
    scoped_order o(order);
    return get2de3v(Op_transform(sm, obs->Instr_mt, lambda, obs->temp));
}

vect2 pos_det(Obs* obs, double lambda, vect2 dp, int order)
{
    if (!obs || !obs->Instr_mt) return {0, 0};
    scoped_order o(order);
    return get2de3v(Inv_transform({dp.x, dp.y, 0}, obs->Instr_mt, lambda, obs->temp));
}

vect2 dir_pos(Obs* obs, vect3 sm)
{
    if (!obs || !Dinstr(obs)) return {0, 0};
    scoped_order o(0);
    scoped_tilt t(DIRECT_TILT);
    return get2de3v(Op_transform(sm, obs->Direct_inst, obs->sw, obs->temp));
}

element* Dir_Inst(element* ex)
{
    std::vector<element*> open;
    return direct_copy(ex, open);
}

element* Dinstr(Obs* obs)
{
    if (!obs->Direct_inst) obs->Direct_inst = Dir_Inst(obs->Instr_mt);
    return obs->Direct_inst;
}

void pbnormal(passband* pb)
{
    if (pb->red < pb->blue) std::swap(pb->red, pb->blue);
}
