// The slicer-aperture areas and their marker holes.
#include "engine/qwlap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/constants.h"
#include "core/intervals.h"
#include "core/vecmath.h"
#include "engine/skypos.h"
#include "optics/poly.h"

int dbordx = 100;

namespace {

// Width of a marker hole, and the largest alignment-hole width taken as the
// margin around a subfield (the arcsecond number used as mm).
constexpr double MARKER_WIDTH = 0.3;
constexpr double MARGIN_MAX = 2.5;

// Below this (-175 degrees) a slit angle is turned by a full circle.
constexpr double ANGLE_WRAP = -3.0543261909900767;

// base followed by i in two digits ("%02d").
std::string numbered(const char* base, int i)
{
    char num[16];
    snprintf(num, sizeof num, "%02d", i);
    return std::string(base ? base : "") + num;
}

// A new active object without sky coordinates at focal-plane point f, placed on
// the mask by t, with the priority of the slicer's own holes.
objq* slicer_obj(Obs* ob, const char* name, vect2 f, cpoly* t, int type, int order)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->dat.name = strdup(name);
    q->dat.priority = q->dat.basepri = ob->Pmusthave - 20;
    q->fpos = f;
    q->smpos = FE_sft(f, t);
    unmaskvect(ob, f, &q->dat.ra, &q->dat.dec);
    q->type = type;
    q->flag = OBF_ACTIVE | OBF_NOSKY;
    q->order = order;
    q->sfx = -1;
    return q;
}

// The working slit of an area: the images A and B of the requested slit's ends
// give its length and direction; the width scales as the length does.
slit area_slit(const objq* q, cpoly* t)
{
    const slit& s = q->islit;
    vect2 a = FE_sft(sub2vect(q->fpos, {s.alen, 0}), t);
    vect2 b = FE_sft(sum2vect(q->fpos, {s.blen, 0}), t);
    pvec2 d = polar2(sub2vect(b, a));
    slit w = {0, RECTANGLE, 0, 0, 0, d.t};
    double length = s.alen + s.blen;
    w.width = length > 0 ? d.r * s.width / length : s.width;
    if (w.angle < ANGLE_WRAP) w.angle += TWOPI;
    w.alen = dist2(a, q->smpos);
    w.blen = dist2(b, q->smpos);
    return w;
}

// The cut-out area of subfield j, the subfield's box grown by the margin w.
objq* area(Obs* ob, const sbfld& f, int j, double w)
{
    vect2 c = {intmean(f.field.x), intmean(f.field.y)};
    objq* q = slicer_obj(ob, numbered("subfld", j).c_str(), c, f.trans, OBJ_AREA, j + 1);
    q->sfx = j;
    double half = intlen(f.field.x) / 2 + w / 2;
    q->islit = {0, RECTANGLE, intlen(f.field.y) + w, half, half, 0};
    q->slit = area_slit(q, f.trans);
    return q;
}

// The subfield table of the front end; none when the front end is of another
// kind, whose payload is no such table.
sfset* subfields(const Obs* ob)
{
    const element* f = ob->Frontend;
    return f && type_of(f->kw) == Subfield ? static_cast<sfset*>(f->data) : nullptr;
}

}  // namespace

vect2 FE_sft(vect2 h, cpoly* trans)
{
    return trans ? deval(trans, h) : h;
}

objq* qwlapdbsub(Obs* ob, cpoly* t, const char* nx, vect2 a, vect2 b)
{
    if (!ob || !t) return ob ? ob->ob : nullptr;
    vect2 d = sub2vect(b, a);
    double len = vect2norm(d);
    int k = std::max(1, static_cast<int>(std::floor(len / 3 + 0.5)));
    vect2 step = mul2vect(d, 1.0 / k);
    for (int i = 0; i < k; ++i) {
        objq* q = slicer_obj(ob, numbered(nx, i).c_str(), sum2vect(a, mul2vect(step, i)), t,
                             OBJ_OBJECT, dbordx++);
        q->slit = {0, CIRCLE, MARKER_WIDTH, 0, 0, 0};
        ob->ob = push_obj(q, ob->ob);
    }
    return ob->ob;
}

objq* qwlapdbobs(Obs* ob, sbfld* f, const char* nn)
{
    if (!ob || !f) return nullptr;
    const intval x = f->field.x, y = f->field.y;
    const char* sides[] = {"left", "top", "right", "botm"};
    const vect2 corner[] = {{x.lo, y.lo}, {x.lo, y.hi}, {x.hi, y.hi}, {x.hi, y.lo}};
    for (int i = 0; i < 4; ++i)
        qwlapdbsub(ob, f->trans, (std::string(nn ? nn : "") + sides[i]).c_str(), corner[i],
                   corner[(i + 1) % 4]);
    return ob->ob;
}

objq* qwlapobjs(Obs* ob)
{
    if (!ob || !ob->Instr_mt || !ob->Frontend) return nullptr;
    sfset* sf = subfields(ob);
    if (!sf) return nullptr;
    const double w = std::min(ob->reference_slit.width, MARGIN_MAX);
    ob->ob = nullptr;
    for (int j = 0; j < sf->n; ++j) {
        ob->ob = push_obj(area(ob, sf->s[j], j, w), ob->ob);
        if (ob->dlevel > 1) qwlapdbobs(ob, &sf->s[j], numbered("sf", j).c_str());
    }
    return ob->ob;
}
