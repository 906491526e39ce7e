// The cutting order of a mask's openings: a short tour through their entry points,
// opened at its longest jump. Positions in mask mm.
#pragma once

#include "engine/obs.h"

// Relinks the ring (a chain is closed first) into a short tour and returns its new
// head, the object after the longest jump; null for null. kn is the reversal window,
// cut to half the number of objects; with 3 objects or fewer, or kn <= 1, the ring
// is returned as it was. Detector gaps take no part: they follow the tour's last
// object in their former order. Progress lines at dblev > 0 (more at dblev > 1).
objq* reorder(objq* ring, int kn, int dblev);

// Entry (smp1) and exit (smp2) point of an object's opening.
void endpoints(objq* a);
// Entry and exit of a straight opening of length vector a and width w from p; the
// entry may be null. Openings longer than 42 mm are cut as two pieces.
void crect_ends(vect2* entry, vect2* exit, vect2 p, vect2 a, double w);

// Jump from a's exit to b's entry, mm.
double smdist(const objq* a, const objq* b);
// Closed tour length of the ring, every jump to the next object included, mm.
double totdist(objq* ring);
// Reverses the order of the k objects that follow node (nothing for k <= 1).
void revert(objq* node, int k);
