// The plate each mask type is cut on: an opening, as the cutter cuts it (ascut),
// that does not lie wholly on its plate is not cut, so no path of the cutter
// reaches farther than a plate allows.
#pragma once

#include "engine/cutcfg.h"
#include "engine/obs.h"
#include "engine/plate.h"

// Whether the opening of q, as cut with a beam of width beam (mm) and moved by
// slide (mm) along y, lies wholly on the plate of mask type Minst, in the SMDF's
// millimetres: the flange circle of VORAN (radius flange), the 93.3 mm circle of
// TELK-2 and TELK3, the QUILL piece of 102.5 x 144 mm with rounded corners (slide
// is the subfield's stacking position), and BRISA's chamfered rectangle of
// 151.892 x 113.792 mm less its three notches. Mask types without a layout have no
// plate: true.
bool onplate(const objq* q, int Minst, double flange, double beam, double slide);
