// Helpers of the position, footprint and echellette tests: the bundled optical
// data loaded once per test program, observations set up against it, sky positions
// offset from a centre, and objects placed by hand on the mask.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/getdata.h"
#include "core/vecmath.h"
#include "engine/obs.h"
#include "optics/opticdef.h"

// The bundled ring, loaded on first use and kept for the program's life.
inline element* bundled()
{
    static element* gs = [] {
        mdebug = 0;
        std::string file = std::string(VQ_DATA_DIR) + "/opticdef.dat";
        return static_cast<element*>(
            get_data(file.c_str(), optstore, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", ""));
    }();
    return gs;
}

// One observing set-up: instrument, disperser (null: none), passband, and the
// centre wavelength of a grating (0: the disperser decides).
struct setup {
    const char* inst;
    const char* disp;
    double blue, red;
    double cw;
};

inline std::string label(const setup& s)
{
    return std::string(s.inst) + " " + (s.disp ? s.disp : "-");
}

// An observation of set-up s normalised against ring gs; guide stars off, so
// that normalisation says nothing.
inline Obs* observe(const setup& s, element* gs = bundled())
{
    Obs* a = defobs(gs);
    a->Instr_mt = find_element(gs, s.inst);
    a->Disperser = s.disp ? find_element(gs, s.disp) : nullptr;
    a->pb = a->pb2 = {s.blue, s.red};
    if (s.cw) a->cw = s.cw;
    a->reflimit = 0;
    a->dlevel = 0;
    a->ra = 1.0;
    a->dec = -0.5;
    testing::internal::CaptureStdout();
    normalize_obs(a);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "") << label(s);
    return a;
}

// The sky position dist radians from (ra0, dec0) toward position angle pa (north
// through east), by rotation on the sphere.
inline void offset(double ra0, double dec0, double dist, double pa, double* ra, double* dec)
{
    vect3 c = sph2vec(ra0, dec0);
    vect3 n = {-std::sin(dec0) * std::cos(ra0), -std::sin(dec0) * std::sin(ra0), std::cos(dec0)};
    vect3 e = {-std::sin(ra0), std::cos(ra0), 0};
    vect3 t = sum3vect(mul3vect(n, std::cos(pa)), mul3vect(e, std::sin(pa)));
    vec2sph(ra, dec, sum3vect(mul3vect(c, std::cos(dist)), mul3vect(t, std::sin(dist))));
}

// An active object at mask position (x, y) with a slit in mask mm.
inline objq* slitobj(double x, double y, slit s)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->dat.name = strdup("t");
    q->type = OBJ_OBJECT;
    q->flag = OBF_ACTIVE;
    q->sfx = -1;
    q->smpos = {x, y};
    q->slit = s;
    return q;
}

// The default slit of an observation (1 x (6 + 6) arcseconds) on the mask.
inline slit default_slit_mm(Obs* a)
{
    double k = foclen(a) * ARCSEC;
    return {0, RECTANGLE, 1 * k, 6 * k, 6 * k, 0};
}
