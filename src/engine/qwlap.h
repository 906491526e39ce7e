// Objects of the slicer-aperture mode: one rectangular cut-out area per subfield
// of the slicer front end and, for debugging, rows of marker holes along each
// subfield's edges. Focal-plane and mask positions are mm.
#pragma once

#include "engine/obs.h"

// Order of the next marker hole; counts on over the whole run from 100.
extern int dbordx;

// The subfield areas (with their marker holes when dlevel > 1), stored as the
// observation's object ring and returned; null without observation, instrument,
// or a front end holding subfields.
objq* qwlapobjs(Obs* ob);
// Marker holes along the four edges of subfield f, named from nn; returns the
// observation's ring, null without observation or subfield.
objq* qwlapdbobs(Obs* ob, sbfld* f, const char* nn);
// Marker holes about 3 mm apart from a towards b (b itself gets none; an edge of
// no length one at a), taken to the mask by t and named nx with their index
// along the edge; returns the observation's ring. None without observation or t.
objq* qwlapdbsub(Obs* ob, cpoly* t, const char* nx, vect2 a, vect2 b);
// Point h through a subfield transform; h itself without one.
vect2 FE_sft(vect2 h, cpoly* trans);
