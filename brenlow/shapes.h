// Feature paths of the cutter: circular holes, flange holes and rounded slots on a
// radius, rectangles and slits with the long-slit bridge, the segment and arc
// primitives of outlines, and open areas with bridges. Lengths are output units
// (millimetres times SF) unless stated, positions in the cutter frame before the
// submask transform. Each path moves to its start, cuts with the laser on,
// switches it off and returns the head height for the next feature.
#pragma once

#include <cstdio>

#include "core/vqtypes.h"
#include "engine/cutcfg.h"

// How flange holes and slots are sized (millimetres, degrees).
struct adjustment {
    double angle_adjust;  // added to the nominal angle
    double beam_diam;     // beam diameter
    double clearance;     // added to the nominal size
};

// Hole of path diameter d about c, feed fr, rc passes (1 or 2); returns the
// height at the centre.
double chole(vect2 c, double d, double h, double fr, int rc, FILE* f);
// Flange hole of diameter d (mm) at radius r (mm) and angle a (degrees); returns
// the height at the lead-in point.
double pvhole(double r, double a, double d, double h, adjustment w, FILE* f);
// Rounded slot d wide and b long (mm) at radius r (mm) along angle a (degrees).
void a_slot(double r, double a, double d, double b, adjustment w, FILE* f);
// Rectangle or slit from p along a, full width w.
double crect(vect2 p, vect2 a, double w, double hp, double fr, int rc, FILE* f);

// Segment and arc primitives; each advances the tracked position *last.
double cutdif(vect2* last, vect2 v, double h, FILE* f);  // relative words
double cutabs(vect2* last, vect2 v, double h, FILE* f);  // an absolute move
// f turns about *last + cd, counter-clockwise for positive f, in equal chords.
double cutarc(vect2* last, vect2 cd, double f, FILE* u);

// Radius (mm) within which the outline of a VORAN area is kept.
constexpr double AREA_RADIUS = 309.44;

// Open area: the rectangle whose axis runs from p along a, full width w, cut as a
// bridged outline inside radius AREA_RADIUS and outside the avoid circles (tool
// radius rt, mm). Returns the height at the start of the outline.
double carea(vect2 p, vect2 a, double w, double hp, double fr, FILE* f,
             const avoids* ring, double rt);
// Whether carea keeps the outline of that area on the plate, wherever its centre
// lies: AREA_FITS when every end it goes to lies within AREA_RADIUS (and for an area
// of no length there, which carea refuses itself); AREA_OFF when a side or the axis
// does not reach inside it; AREA_AVOIDED when the avoid circles keep its start off.
enum { AREA_FITS, AREA_OFF, AREA_AVOIDED };
int area_fits(vect2 p, vect2 a, double w, const avoids* ring, double rt);
// Straight cut from *pos to e with 0.2 mm bridges; returns the height.
double carve_edge(vect2* pos, vect2 e, double z, FILE* f);
// How far the start of the edge p-e must move forward to lie within rmax of the
// centre and outside the avoid circles it starts in. Negative codes: -10 p and e
// coincide; -20 the edge does not reach inside rmax; -30 the moved start lies
// beyond rmax; -40 the moved start lies past e.
double limit_end(vect2 p, vect2 e, const avoids* ring, double rt, double rmax);
