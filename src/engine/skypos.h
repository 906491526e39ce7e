// Sky, mask and detector positions of an observation: sky to mask through the
// telescope with differential refraction, mask to detector through the instrument
// at a wavelength and order, and mask to detector in direct imaging. Mask and
// detector positions are mm, sky positions radians, wavelengths Angstrom.
#pragma once

#include "engine/obs.h"
#include "optics/transform.h"

// Mask position of a sky position; (100000, 0) for one more than about 45.6
// degrees off the field centre.
vect2 maskvect(Obs* obs, double ra, double dec);
// Sky position of a mask position, ra in [0, 2 pi).
void unmaskvect(Obs* ob, vect2 p, double* ra, double* dec);

// Differential refraction offset of field point fp per unit refraction constant,
// with zp the zenith's offset from the field centre (angle vectors, radians).
vect2 adifref(vect2 fp, vect2 zp);
// Apply and remove differential refraction on a ray direction; rc 0 leaves it.
vect3 drefractn(vect3 pos, vect2 zp, double rc);
vect3 urefractn(vect3 pos, vect2 zp, double rc);

// Detector position of mask ray sm (z = 0) at lambda in the given order, and the
// mask position whose image is dp; (0, 0) without instrument.
vect2 det_pos(Obs* obs, double lambda, vect3 sm, int order);
vect2 pos_det(Obs* obs, double lambda, vect2 dp, int order);
// Detector position of mask ray sm in direct imaging; (0, 0) without instrument.
vect2 dir_pos(Obs* obs, vect3 sm);

// The direct-imaging copy "<name>*Direct*" of instrument ex, made on first use and
// added to the element ring after ex: ex itself when null or not an instrument,
// null when ex contains itself (directly or through member instruments).
element* Dir_Inst(element* ex);
// The observation's direct-imaging instrument, made and remembered on first use.
element* Dinstr(Obs* obs);

// Puts red >= blue.
void pbnormal(passband* pb);

// Points GRorder (and GRangle) elsewhere for the life of the guard, for one call
// of the transforms, and puts back what the caller had.
struct scoped_order {
    int order;
    int* saved;
    explicit scoped_order(int o) : order(o), saved(GRorder) { GRorder = &order; }
    ~scoped_order() { GRorder = saved; }
    scoped_order(const scoped_order&) = delete;
    scoped_order& operator=(const scoped_order&) = delete;
};
struct scoped_tilt {
    double angle;
    double* saved;
    explicit scoped_tilt(double a) : angle(a), saved(GRangle) { GRangle = &angle; }
    ~scoped_tilt() { GRangle = saved; }
    scoped_tilt(const scoped_tilt&) = delete;
    scoped_tilt& operator=(const scoped_tilt&) = delete;
};
