// Echellette orders: the echellette constant K (order times central wavelength,
// Angstrom), the central wavelength, order and free spectral range derived from it,
// and the footprint of a slit over all orders of the passband.
#pragma once

#include "engine/obs.h"

// y of the on-axis ray after element es (and an when given) at wav and temp.
double yctran(double wav, double temp, element* es, element* an);
// Wavelength that leaves disperser te (with the fold "VORAN_angle" after a grating
// or echelle) on axis in order ord; 0 with a message when there is none.
double gcwavx(element* te, double temp, int ord);
// The echellette constant of te at temp: the mean of n times the central
// wavelength over the orders 4 to 10 that have one (0 when none has). Kept for the
// last element and temperature asked for.
double ewcon(element* te, double temp);

// Central wavelength of order n, the order of wavelength wavl (0 when there is no
// constant), and the free spectral range of order n.
double jexcw(int n, element* e, double t);
int jexorder(double wavl, element* e, double t);
passband jexpb(int n, element* e, double t);

// The echellette footprint of an active object from the order of the passband's
// red limit to that of its blue limit (freed by the caller with kill_spect); null
// for an inactive object or when the echellette has no constant.
spect* jexspect(Obs* obs, objq* ob);
// Echellette footprints made in this run; the first two are reported in debug.
extern int jexcount;
