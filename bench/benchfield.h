// What the engine's bench programs share: the optical data they read, the
// observation of one instrument and disperser, and the targets of their fields.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/getdata.h"
#include "engine/obs.h"
#include "optics/opticdef.h"

// An instrument and disperser with its passband and central wavelength (A; cw 0
// keeps the disperser's own), and the radius (mm) of the field on the mask.
struct setup {
    const char* inst;
    const char* disp;
    double blue, red, cw;
    double radius;
};

// The optical data of the file named as the first argument, else the bundled one;
// null, with a message, when none reads.
inline element* optics(int argc, char** argv)
{
    std::string file = argc > 1 ? argv[1] : std::string(VQ_DATA_DIR) + "/opticdef.dat";
    mdebug = 0;
    element* gs = static_cast<element*>(
        get_data(file.c_str(), optstore, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", ""));
    if (!gs) std::fprintf(stderr, "No optical data in %s\n", file.c_str());
    return gs;
}

// An observation with setup s, made ready to place objects; no reference stars.
inline Obs* observe(element* gs, const setup& s)
{
    Obs* a = defobs(gs);
    a->Instr_mt = find_element(gs, s.inst);
    a->Disperser = find_element(gs, s.disp);
    a->pb = a->pb2 = {s.blue, s.red};
    if (s.cw > 0) a->cw = s.cw;
    a->reflimit = 0;
    normalize_obs(a);
    return a;
}

// A target alone in its ring, with a slit k wide (k mm a second of arc) and arms
// of arm * k; the caller puts it on the sky or the mask.
inline objq* target(const char* name, double k, double arm)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->dat.name = strdup(name);
    q->type = OBJ_OBJECT;
    q->sfx = -1;
    q->slit = q->islit = {0, RECTANGLE, k, arm * k, arm * k, 0};
    return q;
}
