// The sky map: its view and recalculation, the mapping between the projection
// plane and the window's pixels, the automatic magnitude limit, and the drawing of
// stars, the observation's objects, marks, arrows, scale bar and the camera, guider
// and IFU overlays, all through a painter. The state is the record Map.
#pragma once

#include "gwx/paint.h"
#include "sky/pmap.h"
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

// Symbol radius in pixels of a star of magnitude mag under the limit mlim:
// (mlim - mag) * 1.8 + 1, truncated toward zero.
int map_get_radius(float mag, float mlim);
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

// Arrow of `length` pixels from (x, y) toward position angle vpa (radians) on the
// map: screen angle t = pi/2 + map_pa + vpa, barbs 0.15 length at t +- 150 degrees.
void map_vector(GWX_Painter& p, int x, int y, int length, double vpa);

// Targets of the observation whose use count is at most its reuseob.
int krobjs(const Obs* obs);

// Colour of a star symbol from its class text: A, F green; B, O blue; G yellow;
// K red; M, N, R brown; C with a colour index c (above 3 brown, 1.5 red, 1 yellow,
// 0 green, else blue); anything else, and every star without `coloured`, black.
gwx_colour star_colour(const char* spc, int coloured);

// The scale bar: the first of 30", 1', 2', 3', 5', 10', 20', 30', 1dg, 2dg, 5dg
// whose length in pixels p exceeds both w/8 and 50 pixels, else 5dg.
struct scalebar {
    int p;
    const char* label;
};
scalebar map_scalebar(double scale, int w);

// Clears the window and draws the stars (limit mlim), the observation's objects,
// the centre marks, arrows, scale bar, the selected star and the guide stars (after
// dropping those that left their areas and the automatic choice).
void map_redraw(GWX_Painter& p, float mlim);
// The dashed overlays: camera chips, guider areas or the single guider field, and
// the IFU apertures; the painter is left solid and black.
void map_overlays(GWX_Painter& p);
// A circle of radius max(map_get_radius, 1) + 1 round list star `star` (nothing for
// an index below 0 or off the map).
void map_circle_star(GWX_Painter& p, gwx_colour c, int star, float mlim);

// Drawing steps, in pixels and degrees.
void draw_circle(GWX_Painter& p, int x, int y, int rs);  // radius rs + 1
// Arc of radius floor(r + 0.5) about (x, y) from a1 through a2 - a1 degrees.
void DrawArc(GWX_Painter& p, int x, int y, double r, double a1, double a2);
// Closed outline through (x, y), (x + w, y), (x + w, y + h), (x, y + h).
void my_rectangle(GWX_Painter& p, int x, int y, int w, int h);
void map_draw_x(GWX_Painter& p, int x, int y, int s);   // diagonals of half-size s
void map_draw_sq(GWX_Painter& p, int x, int y, int s);  // square of half-size s
// Outline of the part of the rectangle (centre xr, yr; w by h) inside the circle
// (centre xc, yc; radius r), corner by corner.
void drawCircleRectangleIntersect(GWX_Painter& p, int xr, int yr, int w, int h, int xc, int yc,
                                  double r);
// A probe's patrol area, widened by half the probe's field unless mode bit 1 is set.
void PlotGuider(GWX_Painter& p, const guiderdata& g);
