// Detector gaps as pseudo-objects: each gap becomes an active, exempt must-have
// whose footprint is the gap itself, so that the conflict model treats a spectrum
// falling into a gap like one overlapping another spectrum.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/intervals.h"
#include "engine/place.h"
#include "engine/skypos.h"

namespace {

// Which way the spectra run: toright the x of a footprint's second edge less its
// first's, tored the y of its red end less its blue end's.
struct orient {
    double toright;
    double tored;
};

// Taken from the first target that has a footprint; both 0 when none has.
orient orientation(objq* ring)
{
    objq* q = ring;
    if (q) do {
            if (q->type == OBJ_OBJECT && q->val && q->val->sod) {
                const spect* s = q->val->sod;
                return {s->e2.p.x - s->e1.p.x, s->e1.r.y - s->e1.u.y};
            }
            q = q->next;
        } while (q && q != ring);
    return {0, 0};
}

// The straight edge of a gap from x = xu at the top of the detector's rows y to
// x = xb at their bottom, its red end on the side of the spectra's red ends. A
// box of no height gives a flat edge.
sp_edge gap_edge(double xu, double xb, intval y, double tored)
{
    const vect2 hi = {xu, y.hi}, lo = {xb, y.lo};
    sp_edge e = {};
    e.p = {(xu + xb) / 2, 0};
    e.r = tored >= 0 ? hi : lo;
    e.u = tored >= 0 ? lo : hi;
    e.b = e.r.y != e.u.y ? (e.r.x - e.u.x) / (e.r.y - e.u.y) : 0;
    return e;
}

// The gap's footprint, its edges in the order of the spectra's edges.
spect* gap_footprint(const gapdat* g, const Obs* ob, orient o)
{
    spect* s = static_cast<spect*>(calloc(1, sizeof(spect)));
    const intval y = ob->Detect->bb.y;
    const sp_edge a = gap_edge(g->x1u, g->x1b, y, o.tored);
    const sp_edge b = gap_edge(g->x2u, g->x2b, y, o.tored);
    const bool in_order = (b.p.x - a.p.x) * o.toright >= 0;
    s->order = ob->order;
    s->e1 = in_order ? a : b;
    s->e2 = in_order ? b : a;
    s->center = {(a.p.x + b.p.x) / 2, 0};
    s->bb = bbspec(s);
    s->bd = s->bb;
    s->on_det = OV_NONE;
    return s;
}

// A gap object at the mask position whose spectrum centre falls on the gap's centre.
objq* gap_object(const gapdat* g, Obs* ob, orient o)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->dat.name = strdup(g->name ? g->name : "");
    q->dat.priority = GAP_PRIORITY;
    q->slit = {0, RECTANGLE, 0, 0, 0, 0};
    q->type = OBJ_GAP;
    q->flag = OBF_ACTIVE | OBF_EXEMPT;
    q->sfx = -1;
    q->val = static_cast<objval*>(calloc(1, sizeof(objval)));
    q->val->sod = gap_footprint(g, ob, o);
    q->smpos = pos_det(ob, ob->sw, q->val->sod->center, ob->order);
    unmaskvect(ob, q->smpos, &q->dat.ra, &q->dat.dec);
    return q;
}

// Names that agree over the length of the shorter, without regard to case.
bool same_prefix(const char* a, const char* b)
{
    return strncasecmp(a, b, std::min(strlen(a), strlen(b))) == 0;
}

}  // namespace

objq* gap_queue(Obs* ob)
{
    if (!ob || !(ob->Dstat & DS_GAPS) || !ob->Instr_mt || !ob->Detect) return nullptr;
    // A "GapHead" of another kind holds no gap entries.
    element* gh = find_etype(ob->elist, "GapHead", Gap, nullptr);
    if (!gh) return nullptr;
    const char* iname = ob->Instr_mt->name ? ob->Instr_mt->name : "";
    if (ob->dlevel > 1) printf(" *Gaps for instr. = %s\n", iname);
    const orient o = orientation(ob->ob);
    objq* ring = nullptr;
    gapdat* head = static_cast<gapdat*>(gh->data);
    gapdat* g = head;
    if (g) do {
            const char* instr = g->instr ? g->instr : "";
            if (same_prefix(instr, iname)) {
                if (ob->dlevel > 1)
                    printf(" *Candidate gap named %s (%s).\n", instr, g->name ? g->name : "");
                if (g->ns == (ob->Dstat & DS_ALT)) {
                    if (ob->dlevel > 1) printf(" *Matches ns = %d\n", g->ns);
                    ring = push_obj(gap_object(g, ob, o), ring);
                }
            }
            g = g->next;
        } while (g && g != head);
    return ring;
}

void add_gaps(Obs* ob)
{
    if (!ob || !(ob->Dstat & DS_GAPS)) return;
    objq* g = gap_queue(ob);
    if (!g) {
        printf(" -- No GAP data is available. --\n");
        return;
    }
    ob->ob = push_obj(g, ob->ob);
}
