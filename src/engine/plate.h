// The plates masks are cut from: a circle about the mask centre, or a rectangle with
// chamfered or rounded corners and notches on its edge. Korvath bounds BRISA and QUILL
// openings by their plate, not by the mask circle. Mask mm; the cutter cuts BRISA
// masks unmirrored, so its frame is this (the QUILL piece is symmetric in x).
#pragma once

#include "engine/obs.h"

struct plate {
    double radius;      // of the circle; 0 for a rectangle
    double hx, hy;      // half width and half height of the rectangle
    double chamfer;     // each corner cut off at 45 degrees, this far along both sides
    double notch;       // radius of the notches
    int nnotches;       // how many of notches[] there are
    vect2 notches[3];   // their centres, on the edge
    double corner = 0;  // radius of rounded corners of the rectangle
    // The openings of one mask are cut at stack positions, slide apart in y and
    // centred on the plate; they must fit at every one of them.
    int stack = 1;
    double slide = 0;
};

// The BRISA plate: 151.892 by 113.792 mm, corners chamfered by 10.16 mm, notches of
// 1.905 mm in the middle of the +x side and at x = +-50.8 mm on the -y side.
constexpr plate BRISA_PLATE = {0, 75.946, 56.896, 10.16, 1.905, 3,
                               {{75.946, 0}, {50.8, -56.896}, {-50.8, -56.896}}};

// The TELK-2 and TELK3 plate: TELK3's rim is cut at 93.3 mm, and TELK-2 masks are
// blanks of the same size.
constexpr plate TELK_PLATE = {93.3, 0, 0, 0, 0, 0, {}};
// The QUILL plate: 350 by 286.5 mm.
constexpr plate QUILL_PLATE = {0, 175, 143.25, 0, 0, 0, {}};
// The QUILL piece cut out of it, the mask the slicer takes: 102.5 by 144 mm with
// corners of radius 35. Up to five masks share it, 12 mm apart in y, and which
// position a mask gets depends on the cutting run, so its openings fit at all five.
constexpr plate QUILL_PIECE = {0, 51.25, 72, 0, 0, 0, {}, 35, 5, 12};

// Openings closer to an edge than this still fit (mm): the SMDF rounds positions
// and lengths to a micron, so an opening ending on the edge may pass it by that.
constexpr double PLATE_ROUNDING = 0.002;

// The plate of a mask type (Mindx) as korvath bounds it, null for the types bounded
// by their circle.
const plate* plate_of(int mtype);
// The plate the cutter cuts a mask of type mtype (Mindx) on, a VORAN mask's being
// the flange circle of radius flange (mm) of its configuration, into *g; false for
// the types it bounds by none. The cutter knows the one position a QUILL subfield
// takes on the piece.
bool cutter_plate(int mtype, double flange, plate* g);
// How far (mm) stacking position k (0 to stack - 1) moves an opening along y.
double stack_slide(const plate& g, int k);
// True when the disc of radius r (mm, 0 for a point) about p lies within the plate's
// circle or its chamfered or rounded rectangle at each of its stacking positions,
// passing the edge by at most slack (mm); the notches are not looked at. False for a
// position that is not a number.
bool plate_holds(const plate& g, vect2 p, double r, double slack);
// True when the opening of q (its working slit at its mask position) lies wholly on
// the plate, within the rectangle and the chamfers and clear of the notches; a
// corner is judged by the opening's bounding box. False for a position or size that
// is not a number.
bool on_plate(const objq* q, const plate& p);
// The cutter's test: true when the opening of q, as cut with a beam of width beam
// (mm) and moved by slide (mm) along y, lies on the plate g at each of its stacking
// positions, every corner and round end within PLATE_ROUNDING of the outline and
// clear of the notches. False for an opening of no known shape.
bool cut_on_plate(const objq* q, const plate& g, double beam, double slide);
// True when korvath must leave the opening of q off a mask of observation obs for its
// plate: it does not lie on the plate (on_plate), or the cutter, given the opening as
// the file holds it, would not cut it there (cut_on_plate with the beam of the mask
// type in CDhead) at each stacking position; on a VORAN mask, when the cutter would
// not cut it within the flange circle of CDhead. False for the other mask types
// bounded by their circle.
bool off_plate(const Obs* obs, const objq* q);
// Whether the cutter cuts the area q on a mask of type mtype (Mindx): rectangular
// areas on VORAN and QUILL masks only.
bool area_cut(const objq* q, int mtype);
