// The plate a mask is cut from, where it and not the mask circle bounds the
// openings: the BRISA sub-mask, a rectangle with chamfered corners and notches on
// its edge. Mask mm; the cutter cuts BRISA masks unmirrored, so its frame is this.
#pragma once

#include "engine/obs.h"

struct plate {
    double hx, hy;      // half width and half height
    double chamfer;     // each corner cut off at 45 degrees, this far along both sides
    double notch;       // radius of the notches
    vect2 notches[3];   // their centres, on the edge
};

// The BRISA plate: 151.892 by 113.792 mm, corners chamfered by 10.16 mm, notches of
// 1.905 mm in the middle of the +x side and at x = +-50.8 mm on the -y side.
constexpr plate BRISA_PLATE = {75.946, 56.896, 10.16, 1.905,
                               {{75.946, 0}, {50.8, -56.896}, {-50.8, -56.896}}};

// The plate of a mask type (Mindx), null for the types bounded by their circle.
const plate* plate_of(int mtype);
// True when the opening of q (its working slit at its mask position) lies wholly on
// the plate, within the rectangle and the chamfers and clear of the notches; a
// corner is judged by the opening's bounding box. False for a position or size that
// is not a number.
bool on_plate(const objq* q, const plate& p);
