// Spectrum footprints of slits on the detector, the box of a slit's direct image,
// and the test whether two footprints overlap. Detector and mask positions are mm,
// wavelengths Angstrom.
#pragma once

#include "engine/obs.h"

// Offsets from the slit centre (mask mm): the left end, the right end, and half
// the width across the slit.
vect2 lslit(slit s);
vect2 rslit(slit s);
vect2 wslit(slit s);

// The edge traced by slit end smpos + slend over passband wl, moved by the margin
// ovl away from xcent, the footprint's centre x.
sp_edge getedge(Obs* obs, objq* ob, vect2 slend, double ovl, double xcent, int order,
                passband wl);
// A new footprint of the object in the given order (freed by the caller with
// kill_spect); null for an inactive object.
spect* getspect(Obs* obs, objq* ob, int order, passband wl);
// The footprints of the orders beyond the observation's, each way in turn (higher
// orders first) up to 19 from order 0 and until the first that misses the detector,
// pushed onto the head of the object's image chain.
void order_images(Obs* obs, objq* ob);
// x of edge e at detector y.
double edge_x(sp_edge e, double y);
// Detector box of the slit's direct image.
bbox direct_loc(Obs* obs, objq* ob);

// Whether two footprints overlap (either null: no). flag non-zero flushes standard
// output during the test.
bool spect_overlap(spect* a, spect* b, int flag);
// Whether the end segment e1-e2 (en: the far end of its footprint's first edge)
// meets footprint b.
bool spect_intersect(vect2 e1, vect2 e2, vect2 en, spect* b, int flag);
// How segment e1-e2 lies against edge p of a footprint whose other edge is at
// x = xd: 4 when they cross, less the farther apart (0 to 4).
int spect_edge_intersect(vect2 e1, vect2 e2, double ed, sp_edge p, double xd, int flag);
