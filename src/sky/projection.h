// The sky map's stereographic projection about the field centre, in arcsec on the
// projection plane, and the projected distance between two sky positions.
#pragma once

#include "core/vqtypes.h"

// The sky map's state: its frame, view and magnitude limit, and what it shows.
struct skymap {
    // The map frame: row x points at the field centre, row z is "up" on the map and
    // row y completes the frame.
    matrix3 map_xf;
    double map_scale;         // arcsec per pixel, 0.2 up to the catalogue's maximum
    int map_w, map_h;         // window size, pixels
    double map_pcx, map_pcy;  // projection-plane point at the window centre, arcsec
    double map_ca, map_cd;    // field centre in the map's equinox: hours, degrees
    double map_eq;            // equinox of the map (the catalogue's), years
    double cur_epoch;         // date of the last recalculation, decimal year
    double map_pa;            // minus the slit position angle, radians
    float maglim;             // faintest magnitude of the drawn stars
    int auto_maglim;          // the limit follows the field's size
    float man_maglim;         // the limit when it does not
    // What is shown: north and east arrows, zenith arrow, pan marker, spectral
    // colours, camera chips, guider areas 1 and 2, targets, alignment stars.
    int map_nv, map_uv, map_pn, map_sc, map_cf, map_pg, map_sg, map_op, map_ap;
};

extern skymap Map;

// Back to program start: the frame is the identity (centre at 0 h, 0 degrees), no
// view, the automatic magnitude limit on and the manual one 16.
void reset_skymap();

// Projection-plane position (arcsec; x grows to the west, y up) of the unit vector
// v: x = -2 w.y / (1 + w.x), y = 2 w.z / (1 + w.x) with w = map_xf v.
vect2 xyproj(vect3 v);
// The unit vector that projects to p (arcsec); the inverse of xyproj.
vect3 unproj(vect2 p);
// Projected distance 2 tan(s/2) of point 1 from point 0, arcsec, where s is their
// angular separation; right ascensions in hours, declinations in degrees.
double projd(double a0, double d0, double a1, double d1);
