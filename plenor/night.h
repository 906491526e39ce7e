// The night of the observation date at the site: where the Sun and the Moon stand,
// when the night and the astronomical darkness begin and end, when the Moon rises,
// culminates and sets, how much of it is lit and how far it is from the field; and
// the hour-angle bar that shows them with the field's visibility and rotator bands.
// Hours of sidereal-time offsets are sidereal hours; angles are degrees unless said.
#pragma once

#include <vector>

#include "core/vqtypes.h"
#include "engine/obs.h"
#include "rotator.h"

// Sidereal hours per solar hour.
constexpr double SIDEREAL_RATE = 1.002737909256;
// rats when there is no date, hence no Sun and Moon data.
constexpr double RATS_NONE = -25;
// Nights up to this modified Julian day (2003 January 1) have no Sun and Moon data.
constexpr int MJD_NO_SUN = 52639;

// The field (R.A. hours, Dec. degrees, equinox, and its unit vector at the date)
// and the night of the date: lmm days from 2000 January 1.5 to the local midnight
// of the evening of the date; the Sun's R.A. (hours, RATS_NONE without a date) and
// Dec.; mean sidereal time at local midnight stlm and at true midnight stm; twit,
// srt and sst the sidereal hours from the end of evening twilight (Sun at -18) to
// midnight, from midnight to sunrise (Sun at 0), and minus those from sunset (Sun
// at -1) to midnight; ltt the Moon's transit less stlm, mrt and mst its rise (at +1
// degree) and set (at 0) from stlm + ltt; pci the lit part of the Moon in percent
// and adm its distance from the field, degrees (both truncated).
struct nightstate {
    double rafc = 0, defc = 0, eqfc = 2000;
    vect3 vfc{0, 0, 1};
    double lmm = 0;
    double rats = RATS_NONE, dets = 0;
    double stlm = 0, stm = 0, twit = 0, srt = 0, sst = 0;
    double ltt = 0, mrt = 0, mst = 0;
    int pci = 0, adm = 0;
};
extern nightstate night;
void reset_night();

// Equatorial unit vector (of the date) of the Sun (b 0) or the Moon (b 1) at t days
// from 2000 January 1.5 (JD 2451545.0): the Sun's low-precision series and the
// Moon's six-term longitude and four-term latitude of the Astronomical Almanac
// (section C, "Low-precision formulas for the Sun"; section D, "Low-precision
// formulae for geocentric coordinates of the Moon"). About 0.01 degree for the
// Sun and 0.3 degree for the Moon over 1950 to 2050.
vect3 smpos(double t, int b);

// Recomputes the night for the modified Julian day mj of the date (0 none) and the
// field of a (null: the field copied before is kept).
void solpos(int mj, const Obs* a);

// Hour angle, in (-12, 12], at which sidereal time x finds the field.
double night_ha(double x);

// The parts of the hour-angle span a..b (running forwards, through 12 hours when
// b < a) that lie within -S..S, each non-empty and in ascending order.
bandlist visible_parts(double a, double b, double S);

// Pixel scale of the bar: hour angle h is drawn at xc + Nint(h * px), with xc half
// the window's width (pixels, truncated), xl the bar's left end and S the field's
// semi-diurnal arc (at least an hour is shown on either side).
struct barscale {
    int xl, xc, xr;
    double px;
    int x(double h) const;
};
barscale bar_scale(int window_width, int xl, double S);
