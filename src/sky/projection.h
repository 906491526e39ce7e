// The sky map's stereographic projection about the field centre, in arcsec on the
// projection plane, and the projected distance between two sky positions.
#pragma once

#include "core/vqtypes.h"

// The map frame: row x points at the field centre, row z is "up" on the map and
// row y completes the frame.
struct skymap {
    matrix3 map_xf;
};

extern skymap Map;

// Back to program start: the frame is the identity (centre at 0 h, 0 degrees).
void reset_skymap();

// Projection-plane position (arcsec; x grows to the west, y up) of the unit vector
// v: x = -2 w.y / (1 + w.x), y = 2 w.z / (1 + w.x) with w = map_xf v.
vect2 xyproj(vect3 v);
// The unit vector that projects to p (arcsec); the inverse of xyproj.
vect3 unproj(vect2 p);
// Projected distance 2 tan(s/2) of point 1 from point 0, arcsec, where s is their
// angular separation; right ascensions in hours, declinations in degrees.
double projd(double a0, double d0, double a1, double d1);
