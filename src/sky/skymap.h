// The sky map: its view and recalculation, the mapping between the projection
// plane and the window's pixels, the automatic magnitude limit and the nearest
// stars on the plane. The state is the record Map (sky/projection.h); the drawing
// is skywin/mapdraw.h's.
#pragma once

#include "sky/projection.h"

struct Obs;

// Starts a view: empties the star list, no selected star, scale arcsec per pixel,
// window size 0 and the pan centre at the field centre.
void map_init(double scale);

// Rebuilds the frame for the field centre alpha (hours), delta (degrees) of the
// given equinox (years) and a window of w by h pixels, copies the frame into the
// shown observation's mxpos (in the catalogue's equinox: only the observation
// writer's normalisation may read it), sets the magnitude limit and fetches the
// star list; the number of stars, as map_getlist gives it.
int recalc_map(double alpha, double delta, double equinox, int w, int h);
// Its first steps: the map's equinox (the catalogue's) and date, the centre in
// that equinox, the frame (north up and east left at map_pa 0; the slit's
// position angle up otherwise) and its copy into mxpos.
void map_frame(double alpha, double delta, double equinox);

// Pixel of projection-plane point v (arcsec), rounded half to even; points
// beyond a billion pixels are held there.
void map_pltxy(int* x, int* y, vect2 v);
// Projection-plane point (arcsec) of pixel (x, y), without rounding.
vect2 map_fpxy(int x, int y);
// Pixel of the unit vector v: 0 (x, y untouched) when v lies on the far side of
// the sphere or its pixel more than MAP_MARGIN pixels off the window, so that no
// far star reaches X with a wrapped or huge coordinate; else 1.
constexpr int MAP_MARGIN = 4096;
int map_coords(int* x, int* y, vect3 v);

// The list star nearest to pixel (x, y) on the projection plane (the earlier on a
// tie); -1 for an empty list.
int map_get_closest_star(int x, int y);
// Distance (arcsec, projection plane) from list star `star` to its nearest other
// list star; 0 for an empty list, sqrt(9e32) when it is alone.
double map_dns(int star);
constexpr double DNS_NONE = 3e16;  // sqrt(9e32)

// The automatic faint limit (mag) for a field of fov square arcsec of catalogue
// cat, or the manual limit when the automatic one is off. Nominal limit m of the
// catalogue, f the field in square degrees: SAO, PPM above 2: max(5, m - 0.8
// ln(f/2)); GSC, GSC+ above 0.5: max(6.5, m - 1.3 ln(f/0.5)); USNO-SA above 0.15:
// max(14, m - ln(f/0.15)); USNO-A above 0.014: max(14, m - 1.3 ln(f/0.014));
// below these m; Gaia 30.
float get_mlim(int cat, double fov);

// Parallactic angle (degrees) at hour angle h (hours) of declination d seen from
// latitude g (degrees): atan2(cos g sin H, sin g cos d - sin d cos g cos H), the
// angle at the object from north to the zenith (Meeus, Astronomical Algorithms,
// 1998, eq. 14.1); 0 on the meridian south of the zenith, 180 north of it.
double par_angle(double h, double d, double g);

// Targets of the observation whose use count is at most its reuseob.
int krobjs(const Obs* obs);
