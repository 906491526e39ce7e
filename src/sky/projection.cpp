/*
 * Holds the sky map's state and converts between unit vectors and the stereographic plane through
 * the frame map_xf. projd gives the same plane distance straight from two sky positions.
 */
#include "sky/projection.h"

#include <cmath>

#include "core/constants.h"
#include "core/vecmath.h"

skymap Map;

void reset_skymap()
{
    Map = skymap{};
    Map.map_xf = matrix3{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Map.auto_maglim = 1;
    Map.man_maglim = 16;
}

namespace {
struct mapstart {
    mapstart() { reset_skymap(); }
} mapstart_now;
}  // namespace

vect2 xyproj(vect3 v)
{
    vect3 w = mmul3v(Map.map_xf, v);
    // At the field centre w.x = 1 and the point maps to 0,0. A point 90 degrees away has w.x = 0
    // and lies at two radians' worth of arcsec.
    double k = 2 / ((1 + w.x) * ARCSEC);
    return vect2{-w.y * k, w.z * k};
}

vect3 unproj(vect2 p)
{
    double x = p.x * ARCSEC, y = p.y * ARCSEC;
    double r = std::hypot(x, y);
    // w is the wanted vector in map coordinates, scaled by (4 + r²)/4; norm3vect removes the
    // scale. The transpose undoes map_xf because its rows are orthonormal.
    vect3 w{1 - (r / 2) * (r / 2), -x, y};
    return norm3vect(mmul3v(mtr3(Map.map_xf), w));
}

double projd(double a0, double d0, double a1, double d1)
{
    double da = (a1 - a0) * H2R;
    double s0 = std::sin(d0 * D2R), c0 = std::cos(d0 * D2R);
    double s1 = std::sin(d1 * D2R), c1 = std::cos(d1 * D2R);
    double sins = std::hypot(s1 * c0 - std::cos(da) * c1 * s0, std::sin(da) * c1);
    double coss = s1 * s0 + std::cos(da) * c1 * c0;
    return sins / ((1 + coss) * (ARCSEC / 2));
}
