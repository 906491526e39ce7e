// Wing-chip alignment holes: a fixed pattern of small holes near the mask's edge in
// the configurations whose detectors carry wing chips. Positions and sizes are mask mm.
#include "engine/slitext.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/cutcfg.h"
#include "engine/plate.h"
#include "engine/skypos.h"
#include "optics/classify.h"

namespace {

// One row of a configuration's pattern: mirror flags of wing_holes and position.
struct wing {
    int flags;
    double x, y;
};

const wing JEX_HOLES[] = {{1, 176, 8}};
const wing SHORT_HOLES[] = {{1, 310, 0},    {3, 308.2, 15}, {3, 306.4, 30},
                            {3, 304.6, 45}, {3, 302.8, 60}, {3, 301, 75}};
const wing LONG_HOLES[] = {{1, 176, 0},  {3, 175, 8.5}, {3, 174, 17},
                           {3, 173, 25.5}, {3, 172, 34}, {3, 171, 42.5}};

struct pattern {
    const wing* rows;
    int n;
    double d;  // hole diameter, mm
};

template <int N>
pattern rows_of(const wing (&r)[N], double d)
{
    return {r, N, d};
}

// Running number of the holes; each mask numbers its own from 0, so a mask does not
// depend on the observations before it in the run.
int wing_number = 0;

objq* hole(char letter, int number, double x, double y, double d)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    char name[16];
    snprintf(name, sizeof name, "wc%c%02d", letter, number);
    q->dat.name = strdup(name);
    q->type = OBJ_REFERENCE;
    q->flag = OBF_ACTIVE | OBF_WING;
    q->sfx = -1;
    q->smpos = q->fpos = {x, y};
    q->slit = {0, CIRCLE, d, d / 2, d / 2, 0};
    q->islit = q->slit;
    return q;
}

// The hole at (x, y) and its twin at (-x, y) under the next number.
objq* row(bool twin, double x, double y, double d)
{
    objq* r = hole(twin ? 'r' : 'x', wing_number, x, y, d);
    if (twin) r = push_obj(hole('l', wing_number, -x, y, d), r);
    ++wing_number;
    return r;
}

bool no_wings(const Obs* obs)
{
    const element* inst = obs->Instr_mt;
    return obs->dca != 0 || obs->dcb != 0 || obs->IFUmode ||
           (inst && inst->name && strncmp(inst->name, "TELK", 4) == 0) ||
           MaskIndx(obs) == M_quill;
}

pattern pattern_of(const Obs* obs)
{
    const element* inst = obs->Instr_mt;
    const char* name = inst && inst->name ? inst->name : "";
    if (obs->Flag & OF_JEX) return rows_of(JEX_HOLES, 0.345);
    if (strncasecmp(name, "VORAN_s", 7) == 0) return rows_of(SHORT_HOLES, 0.5175);
    if (strncasecmp(name, "VORAN_l", 7) == 0) return rows_of(LONG_HOLES, 0.345);
    return {nullptr, 0, 0};
}

// The holes of the pattern the cutter would cut: one that touches an avoid circle or
// leaves the plate, as the file gives it, would be skipped and fail the mask, so it
// is left out with a line that names it.
objq* cuttable(const Obs* obs, objq* ring)
{
    objq* kept = nullptr;
    while (objq* q = ring) {
        ring = pop_obj(q);
        const char* why = avoided(obs, q)     ? "touches an avoid circle"
                          : off_plate(obs, q) ? "leaves the plate"
                                              : nullptr;
        if (!why) {
            kept = push_obj(q, kept);
            continue;
        }
        printf(" * Wing chip hole %s at (%.3f, %.3f) %s; left out.\n", q->dat.name, q->smpos.x, q->smpos.y, why);
        kill_obj(q);
    }
    return kept;
}

}  // namespace

objq* wing_holes(int flags, double x, double y, double d)
{
    const bool twin = (flags & 0x1) && x != 0;
    objq* ring = row(twin, x, y, d);
    if (y != 0 && (flags & 0x2)) ring = push_obj(row(twin, x, -y, d), ring);
    return ring;
}

objq* wing_set(Obs* obs)
{
    if (!obs || no_wings(obs)) return nullptr;
    wing_number = 0;
    const pattern p = pattern_of(obs);
    objq* ring = nullptr;
    for (int i = 0; i < p.n; ++i)
        ring = push_obj(wing_holes(p.rows[i].flags, p.rows[i].x, p.rows[i].y, p.d), ring);
    int n = 0;
    objq* q = ring;
    if (q) do {
            unmaskvect(obs, q->smpos, &q->dat.ra, &q->dat.dec);
            ++n;
            q = q->next;
        } while (q != ring);
    if (obs->dlevel > 0) printf(" Added %d wing chip holes.\n", n);
    return ring;
}

void add_wings(Obs* obs)
{
    if (obs) obs->ob = push_obj(cuttable(obs, wing_set(obs)), obs->ob);
}
