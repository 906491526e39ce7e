// The plot window's views and their arithmetic: world millimetres to pixels, the
// zoom, re-centre, locate and pan actions, the window's grid columns, the first
// views of each mask type, the scale bar and the centre text. Nothing here needs
// a display; plotwin.cpp draws with it.
#pragma once

#include <cstddef>
#include <string>

#include "gwx/layout.h"

enum views { MASK = 0, DETECTOR = 1 };
enum directions { UP = 0, DOWN, LEFT, RIGHT };

// One view: BX, BY pixels per world mm (BY = -BX: world y grows upwards), ZX, ZY
// the world point at the plot centre (mm), color the window background.
struct viewprop {
    double BX, BY;
    double ZX, ZY;
    unsigned long color;
};

// The plot window's views, size and controls' layout; there is one window per
// process.
struct plotstate {
    viewprop V{}, vp[2]{};  // the current view, and both views (MASK, DETECTOR)
    int w_active = MASK;    // which view V is
    // Window size and plot centre, pixels.
    int wx = 550, wy = 600, cwx = 275, cwy = 325;
    int bpressed = 0;      // a button action was taken: the next redraw is not throttled
    char locbuf[64] = "";  // text of the last located point
    // Layout blocks of the controls.
    butblock zifield = {33, 2, 0, 6, "In", nullptr, nullptr, nullptr, Leftside, 0, nullptr};
    butblock zofield = {46, 2, 0, 6, "Out", nullptr, nullptr, nullptr, Leftside, 0, nullptr};
    butblock rzfield = {100, 2, 1, 6, "ReZero", nullptr, nullptr, nullptr, Leftside, 0, nullptr};
    butblock dbfield = {150, 2, 1, 6, "Done", nullptr, nullptr, nullptr, Rightside, 0, nullptr};
    mnublock vfield = {2, 2, 6, 6, "View", nullptr, M_POP, nullptr, nullptr, Leftside, 0,
                       nullptr, 0};
};
extern plotstate Plot;
// Back to the state at program start.
void reset_plotstate();

// Pixel of a world coordinate: slope pixels per mm, zero the world value at the
// pixel centre; the offset is limited to +-30000 pixels.
int scale(double slope, double zero, double value, int centre);
// Grid column of pixel x.
int xloci(int x);
// Takes a window size: the plot centre and the columns of Done and ReZero.
void place_sizes(int w, int h);

// The view actions; each result is a redraw request (0 none).
int handle_scale(int direction, int button);
int recenter();
int handle_location(int x, int y, int button);
int handle_translate(int direction, int button);
// Keeps the current view and makes view `choice` (0 or 1; else the same) current.
void pick_view(int choice);
// Mouse button of a press: the middle one when Shift is held.
int mouse_button(unsigned int button, unsigned int state);

// Both views for a mask type (Mindx) in a window wx pixels wide, centred on the
// origin; view `view` becomes current.
void init_views(int mtype, int view, unsigned long mask_bg, unsigned long det_bg);
// Window widths (pixels) across which a view of a mask type starts.
double view_span(int mtype, int view);

// The red outline of a mask type: a circle of radius r about the origin, or the
// box x +-hx, y +-hy, or nothing; all in mm.
struct outline {
    enum { NONE, CIRCLE, BOX } kind;
    double r, hx, hy;
};
outline mask_outline(int mtype);

// The scale bar: length L in mm or inches, n pixels long from x0 at height y0,
// its label centred below.
struct scalebar {
    double L;
    int n, x0, y0;
    std::string label;
    int lx, ly;
};
scalebar scale_bar(double BX, int wx, int wy, bool inches);
// "ZX ZY  mm." (or inches) of the view centre.
std::string centre_text(double ZX, double ZY, bool inches);

// Box of a circle of radius r pixels at (x, y), kept in the 16-bit coordinates
// of the X protocol.
struct arcbox {
    int x, y;
    unsigned w, h;
};
arcbox arc_box(int x, int y, int r);

// Redraw throttle: what a redraw after `since` seconds does.
enum redraw_kind { REDRAW_SKIP, REDRAW_NOTED, REDRAW_PLAIN };
redraw_kind throttle(double since, int pressed);
