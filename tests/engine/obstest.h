// Helpers of the observation tests: a small synthetic element ring, objects made by
// hand, and conflict records entered one side at a time.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "optest.h"
#include "engine/conflict.h"
#include "engine/obs.h"

// Instruments of each kind the observation code tells apart, with a detector whose
// three layout boxes differ, and the telescopes the reader looks up.
inline element* synthetic_ring()
{
    return loadlines({
        "Telescope Corvalen 71089.373",
        "Telescope Corvalen2 71089.123",
        "Colimator col 1500",
        "Camera cam 300",
        "Detector TD 100 1000 0",
        "Field N -50 50 -40 40",
        "Field S -50 50 -30 30",
        "Field D -50 50 -45 45",
        "Instrument VORAN_sc col GRISM cam TD",
        "Instrument VORAN_lc col GRATING cam TD",
        "Instrument TELK3_NOR col GRISM cam TD",
        "Instrument TELK-2 col GRISM cam TD",
        "Instrument BRISA col GRISM cam",
        "Grating G300 300",
        "Grism GR1 BK7 20 300",
        "Echelle JEX BK7",
        "Subfield QUILL 1",
    });
}

inline objq* mkobj(const char* name, int type, int flag, bool placed)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->dat.name = strdup(name);
    q->type = type;
    q->flag = flag;
    q->sfx = -1;
    if (placed) q->val = static_cast<objval*>(calloc(1, sizeof(objval)));
    return q;
}

// One record of o naming other at the front of o's chain, entered from o's side
// only; *all holds an entry into the ring of all records.
inline cfl* cflrec(objq* o, objq* other, int type, cfl** all)
{
    cfl* c = add_conflict(o, other, type, 1);
    *all = push_cfl(c, *all);
    return c;
}

// A conflict of a with b, entered from both sides.
inline void cflpair(objq* a, objq* b, int type, cfl** all)
{
    cflrec(a, b, type, all);
    cflrec(b, a, type, all);
}

inline int chainlen(const objq* o)
{
    int n = 0;
    for (cfl* c = o->val ? o->val->cfq : nullptr; c; c = c->fwd()) ++n;
    return n;
}

// Footprint with its centre at (x, y).
inline spect* mkspect(double x, double y, spect* next = nullptr)
{
    spect* s = static_cast<spect*>(calloc(1, sizeof(spect)));
    s->center = {x, y};
    s->next = next;
    return s;
}
