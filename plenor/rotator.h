// The rotator prediction of the designer: over the hour angles at which a field is
// up, where the instrument rotator of the telescope flips (passes its 180-degree
// point), where it runs past its low or high limit and, for the main instrument
// with widened limits, where the instrument angle enters its forbidden range.
// Angles are degrees, hour angles hours (15 degrees each) unless said otherwise.
#pragma once

#include <vector>

#include "core/constants.h"
#include "engine/obs.h"

// Rotator settings, degrees; the designer's start-up may change them from the
// environment (VORANCHUECO, ROTATORLOW, ROTATORHIGH, VORANLIMIT).
struct rotsettings {
    double VORANrot = -46.15;   // rotator offset of the main instrument
    double RotOff = -46.15;     // rotator offset in force for the current file
    double RotLim1 = -151;      // low rotator limit, -180 to -135
    double RotLim2 = 177;       // high rotator limit, 135 to 180
    double VORANlimit = 151;    // instrument-angle limit of the main instrument, 135 to 178
};
extern rotsettings rs;
void reset_rotsettings();

// One search: the field's declination and the site latitude, the slit position
// angle, and the angle band target +- width that the search looks for. side bit 0
// chooses the rotator's sign convention (always set by the designer), bit 1 makes
// the band one of the instrument angle instead of the rotator angle.
struct pdata {
    double dec;
    double lat;
    double pa;
    double target;
    double width;
    int side;
};
constexpr int SIDE_SIGN = 1;
constexpr int SIDE_INST = 2;

// Hour-angle band a..b, a <= b; a flip is a band of zero width.
struct band {
    double a, b;
};
using bandlist = std::vector<band>;

// hrf when no conflict was found.
constexpr double HRF_NONE = 30;

// The prediction of the current field: pdx its search parameters, rotcq the
// conflict bands in ascending order of their starts (flips included) and hrf the
// hour angle of the conflict nearest the meridian (0 when a band spans it).
struct rotstate {
    pdata pdx{0, SITE_LAT, 0, 0, 0, SIDE_SIGN};
    bandlist rotcq;
    double hrf = HRF_NONE;
};
extern rotstate rot;
void reset_rotstate();

// Parallactic angle (returned and in *pa) and zenith distance *zd, degrees, of
// declination d at hour angle h on latitude g (Smart, Textbook on Spherical
// Astronomy, 6th ed., sections 13 and 14). pa is 0 or 180 on the meridian.
double pazd(double* pa, double* zd, double h, double d, double g);
// Hour angle, 0 to 12 hours, at which declination d reaches altitude a on latitude
// g: 0 for a field that never gets so high, 12 for one always above it.
double gsda(double a, double d, double g);
// The semi-diurnal arc: gsda at the horizon.
double sda(double d, double g);
// v taken into [0, modulus], then less one modulus when above limit; with (360,
// 180) the result lies in (-180, 180].
double drange(double v, double modulus, double limit);
// Rotator angle in (-180, 180] of a field at hour angle h (d, g as pazd) and slit
// position angle pa; *inst receives the instrument angle. s nonzero takes the
// rotator's sign convention -1 (the designer's), else +1.
double rotang(double* inst, double h, double d, double g, double pa, int s);
// The band function of a search at hour angle h: width - |angle - target|, positive
// while the rotator (or instrument) angle lies inside the band; with width 0 the
// rotator's signed angle from the target.
double dfunc(double h, const pdata* p);

// Hour angles, ascending, where the rotator passes 180 degrees while the field is up
// (one at 0 for a field that never rises).
std::vector<double> qflip(const pdata* p);
// Bands, inside range (none: while the field is up), where the angle of the search
// lies within [a, b]. The ends are found to 1e-7 hour wherever the angle crosses
// the band edge over an interval wider than 1e-4 hour.
bandlist qwarn(const pdata* p, const band* range, double a, double b);
// The two ascending lists merged: bands less than 0.01 hour apart become one; a
// band merged once is not merged again with later ones.
bandlist merge_band(bandlist x, bandlist y);
// Recomputes rot.rotcq and rot.hrf from rot.pdx. mode 0: no prediction; 2: flips
// and rotator limits; 1: also the forbidden instrument angles when the low limit
// lies below -VORANlimit. df prints the limits in force.
void find_rotator(int mode, int df);
// The prediction mode of an observation's instrument.
int rotator_mode(const Obs* a);
// rot.pdx taken from the observation (declination and position angle) and the
// prediction run for its instrument.
void predict(const Obs* a);
