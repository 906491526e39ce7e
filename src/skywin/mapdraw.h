// The drawing of the sky map through a painter: stars, the observation's objects,
// marks, arrows, scale bar and the camera, guider and IFU overlays, on the view of
// sky/skymap.h.
#pragma once

#include "gwx/painter.h"
#include "sky/pmap.h"

// Symbol radius in pixels of a star of magnitude mag under the limit mlim:
// (mlim - mag) * 1.8 + 1, truncated toward zero.
int map_get_radius(float mag, float mlim);
// Arrow of `length` pixels from (x, y) toward position angle vpa (radians) on the
// map: screen angle t = pi/2 + map_pa + vpa, barbs 0.15 length at t +- 150 degrees.
void map_vector(GWX_Painter& p, int x, int y, int length, double vpa);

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
