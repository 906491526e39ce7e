// Rays through the element ring. A ray is a vect3: z = 0 is a position in a focal
// plane (x, y in mm), z != 0 a unit direction along the optical axis. Wavelengths
// are in Angstrom, temperatures in degrees C.
#pragma once

#include <functional>

#include "optics/element.h"

// The order and grating tilt (radians) in force; null means the disperser's default
// (order +1, tilt 0). They point into the current observation.
extern int* GRorder;
extern double* GRangle;
// The elements that the instrument members "GRATING" and "GRISM" stand for.
extern element* Cur_grating;
extern element* Cur_grism;

// Makes d the observation's disperser: both placeholders are cleared, then a
// grating or echelle becomes Cur_grating and a grism Cur_grism. Every observation
// calls this, so none keeps another's disperser.
void set_curdisp(element* d);
// The placeholder member ("GRATING" or "GRISM") of instrument inst, or of an
// instrument among its members, that disperser d is not of the kind to fill (a
// Grating or Echelle for GRATING, a grism for GRISM); null when it fills them all.
const char* unfilled_member(element* inst, element* d);

// The ray after element p (or after every member of an instrument, in order); A
// itself for null p. Instruments nested deeper than 16 levels stop the ray there.
vect3 Op_transform(vect3 A, element* p, double wavl, double temp);
// The input ray whose image through p has the x and y of B (secant-updated Newton,
// at most 51 updates, stopping at 0.00707 mm or 3.428e-7).
vect3 Inv_transform(vect3 B, element* p, double wavl, double temp);

// Direction a refracted at a surface of normal s into a medium of relative index ndx.
vect3 snell(vect3 a, vect3 s, double ndx);
// Direction a diffracted by a grating of normal s and dispersion direction g, with
// v = order x wavelength x groove density; the result leaves along +s.
vect3 diffract(vect3 a, vect3 s, vect3 g, double v);
// Index of the glass named gn at rls = 1/lambda^2 (micrometres): n^2 = P(rls)/rls.
// The element is *ge when cached, else found from gs onward (and cached). A missing
// glass, one without polynomial and a non-positive n^2 give 1.
double indxref(const char* gn, element** ge, element* gs, double rls);
// Grating tilt (radians) that sends lambda (Angstrom) in the given order at density
// lines/mm along a camera at Camangle (radians) from the collimator, solved from
// the grating equation. When no tilt exists it says so and returns NaN.
double Gr_Angle(double lambda, double density, double Camangle, int order);
// Grooves per mm of a disperser's grating (Grating, Grism, EGrism, Echelle); 0 for
// any other element, for a null one and for one without grating.
double grooves(const element* d);
// The highest order |m| into which a grating of density lines/mm sends light of
// lambda (Angstrom): the grating equation m lambda / d = sin a + sin b keeps
// |m| lambda / d at most 2. INT_MAX for a density of 0, where the order is no matter.
int highest_order(double density, double lambda);

// 1 when p takes directions, 0 when it takes positions.
double zval(element* p);
// (v, sqrt(1 - |v|^2)) for z != 0 (0 for a negative radicand), (v, 0) for z = 0.
vect3 zfix(vect2 v, double z);
// 1 for a Grism or EGrism and for an instrument whose members are all grisms.
int isgrism(element* e);

// The wavelength in [300, 15300] Angstrom where y changes sign: a scan in steps of
// 500 and a blended secant and bisection refinement to 1e-6 (plain bisection after
// 200 steps). 0 when no step of the scan brackets a sign change (the caller reports
// it).
double wavsolve(const std::function<double(double)>& y);
// Central wavelength of a grism: its on-axis ray leaves with y = 0. 0 on failure,
// with a message.
double grwavc(element* te, double cur_temp);
