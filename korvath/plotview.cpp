// The plot window's views and their arithmetic, kept apart from the drawing so
// that every rule of zoom, centre and scale bar runs without a display.
#include "plotview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/plate.h"
#include "optics/classify.h"

// The single window's state, read and changed by every function here and by the drawing in
// plotwin.cpp.
plotstate Plot;

void reset_plotstate()
{
    // Assigning a value-initialised plotstate restores every default member initialiser: the 550
    // by 600 window, centre (275, 325), the MASK view and the button layouts.
    Plot = plotstate();
}

namespace {

constexpr double LIMIT = 30000;               // pixels a mapped offset may reach
constexpr double BX_MIN = 1e-3, BX_MAX = 1e6;  // pixels per mm a zoom may reach
constexpr double MM_PER_INCH = 25.4;
// With it, place_sizes puts the plot centre in the middle of the area below the strip: a 600-pixel
// height gives cwy = 600 - 550/2 = 325.
constexpr int STRIP = 50;  // pixels of the button strip above the plot

// Zoom factor of a mouse button, 0 for none.
double zoom_factor(int button)
{
    switch (button) {
    case 1: return 1.25;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

// Pan step in pixels of a mouse button, 0 for none.
double pan_step(int button)
{
    switch (button) {
    case 1: return 10;
    case 2: return 40;
    case 3: return 100;
    default: return 0;
    }
}

// Beyond these scales locate would divide by almost nothing and the mapped
// offsets would all sit on the clamp.
void set_zoom(double bx)
{
    // Keeping BY the negative of BX after every zoom keeps world y growing upwards on screen.
    Plot.V.BX = std::clamp(bx, BX_MIN, BX_MAX);
    Plot.V.BY = -Plot.V.BX;
}

int span_column(int mtype)
{
    switch (mtype) {
    case M_voran: return 0;
    case M_telk2:
    case M_telk3: return 1;
    case M_quill: return 2;
    case M_brisa: return 3;
    default: return 4;
    }
}

// Bar length: the largest of 10, 5, 3, 2, 1, 0.5 times the power of ten below u
// that is not above u.
double bar_length(double u)
{
    // Worked case: u = 73.3 gives p = 10; 100 is above u and 50 is not, so the bar is 50. For u =
    // 1.2, p = 1 and the bar is 1.
    const double p = std::pow(10.0, std::floor(std::log10(u)));
    for (double m : {10.0, 5.0, 3.0, 2.0, 1.0})
        if (m * p <= u) return m * p;
    return 0.5 * p;
}

std::string bar_label(double L, bool inches)
{
    char t[32];
    if (!inches) {
        // In millimetres, 50 is shown as "50.00 mm." and 2000 as "2.0e+00 m." in an 8-wide field.
        if (L < 0.01 || L >= 1000)
            snprintf(t, sizeof t, "%8.1e m.", L / 1000);
        else
            snprintf(t, sizeof t, "%4.2f mm.", L);
    } else if (L < 0.01) {
        snprintf(t, sizeof t, "%8.1e m.", L * MM_PER_INCH / 1000);
    } else if (L >= 100) {
        // From 100 inches up the length is given in feet: 100 becomes "8.3e+00 feet.".
        snprintf(t, sizeof t, "%8.1e feet.", L / 12);
    } else {
        snprintf(t, sizeof t, "%4.2f inch.", L);
    }
    return t;
}

// An X coordinate is a signed 16-bit number.
int x16(int v) { return std::clamp(v, -32768, 32767); }

}  // namespace

int scale(double slope, double zero, double value, int centre)
{
    double d = (value - zero) * slope;
    // A NaN offset, which a zero slope times an infinite distance can produce, lands on the centre
    // instead of reaching the int cast.
    if (std::isnan(d)) d = 0;
    d = std::clamp(d, -LIMIT, LIMIT);
    // Adding 0.5 before the cast rounds to nearest while the sum is positive; the cast truncates
    // toward zero, so -3.7 gives -3.
    return (int)(centre + d + 0.5);
}

// Hunit is the pixel width of a grid column after a 4-pixel margin: with Hunit 3, pixel 540 falls
// in column 178.
int xloci(int x) { return (int)((x - 4) / Hunit); }

void place_sizes(int w, int h)
{
    Plot.wx = w;
    Plot.wy = h;
    Plot.cwx = Plot.wx / 2;
    // Done is placed 10 pixels from the right edge and ReZero in the middle of the width, so both
    // follow a resize.
    Plot.cwy = Plot.wy - (Plot.wy - STRIP) / 2;
    Plot.dbfield.xloc = xloci(Plot.wx - 10);
    Plot.rzfield.xloc = xloci((int)std::lround(Plot.wx / 2.0));
}

int handle_scale(int direction, int button)
{
    // Buttons without a factor return 0 and leave bpressed alone. Direction 1 zooms in: BX 1 with
    // button 3 becomes 4, any other direction makes it 0.25.
    const double f = zoom_factor(button);
    if (f == 0) return 0;
    set_zoom(direction == 1 ? Plot.V.BX * f : Plot.V.BX / f);
    Plot.bpressed = 1;
    return 1;
}

int recenter()
{
    // The result is 1 only when the centre actually moved, yet bpressed is set either way.
    const int moved = Plot.V.ZX != 0 || Plot.V.ZY != 0;
    Plot.V.ZX = Plot.V.ZY = 0;
    Plot.bpressed = 1;
    return moved;
}

int handle_location(int x, int y, int button)
{
    // a and b are the clicked pixel's offset from the plot centre in mm; dividing by the negative
    // BY turns downward pixels into negative world y. Button 1 still sets bpressed and returns 0.
    const double a = (x - Plot.cwx) / Plot.V.BX, b = (y - Plot.cwy) / Plot.V.BY;
    Plot.bpressed = 1;
    if (button == 2) {
        Plot.V.ZX += a;
        Plot.V.ZY += b;
        return 1;
    }
    if (button == 3) {
        // Result 2 is the bit that draw_window tests to print this text at the bottom of the
        // window.
        snprintf(Plot.locbuf, sizeof Plot.locbuf, "%10.3f (%d) %10.3f (%d)", Plot.V.ZX + a, x,
                 Plot.V.ZY + b, y);
        return 2;
    }
    return 0;
}

int handle_translate(int direction, int button)
{
    const double step = pan_step(button);
    if (step == 0) return 0;
    switch (direction) {
    // Because BY is negative, UP lowers ZY by step pixels' worth of mm; LEFT and RIGHT move ZX
    // through the positive BX.
    case UP: Plot.V.ZY += step / Plot.V.BY; break;
    case DOWN: Plot.V.ZY -= step / Plot.V.BY; break;
    case LEFT: Plot.V.ZX += step / Plot.V.BX; break;
    case RIGHT: Plot.V.ZX -= step / Plot.V.BX; break;
    default: return 0;
    }
    Plot.bpressed = 1;
    return 1;
}

void pick_view(int choice)
{
    // Saving V before the switch lets each view keep its own zoom and centre; a choice other than
    // MASK or DETECTOR reloads the active view unchanged.
    Plot.vp[Plot.w_active] = Plot.V;
    if (choice == MASK || choice == DETECTOR) Plot.w_active = choice;
    Plot.V = Plot.vp[Plot.w_active];
}

// With Shift held the press counts as button 2 whatever button was pressed, so Shift-click
// recentres on a location and doubles or halves the zoom on the zoom buttons.
int mouse_button(unsigned int button, unsigned int state) { return (state & ShiftMask) ? 2 : (int)button; }

double view_span(int mtype, int view)
{
    // Row 0 is MASK, row 1 DETECTOR; the column comes from span_column. A QUILL detector view in a
    // 550-pixel window starts at 550 / 140, about 3.93 pixels per mm.
    static const double k[2][5] = {{660, 200, 360, 180, 500}, {140, 70, 140, 170, 170}};
    return k[view == DETECTOR][span_column(mtype)];
}

void init_views(int mtype, int view, unsigned long mask_bg, unsigned long det_bg)
{
    for (int v : {MASK, DETECTOR}) {
        const double bx = Plot.wx / view_span(mtype, v);
        Plot.vp[v] = viewprop{bx, -bx, 0, 0, v == MASK ? mask_bg : det_bg};
    }
    Plot.w_active = view == DETECTOR ? DETECTOR : MASK;
    Plot.V = Plot.vp[Plot.w_active];
}

outline mask_outline(int mtype)
{
    switch (mtype) {
    case M_voran: return {outline::CIRCLE, 313.0, 0, 0};
    case M_telk2:
    case M_telk3: return {outline::CIRCLE, TELK_PLATE.radius, 0, 0};
    case M_quill: return {outline::BOX, 0, QUILL_PLATE.hx, QUILL_PLATE.hy};
    case M_brisa: return {outline::BOX, 0, BRISA_PLATE.hx, BRISA_PLATE.hy};
    default: return {outline::NONE, 0, 0, 0};
    }
}

scalebar scale_bar(double BX, int wx, int wy, bool inches)
{
    scalebar b{};
    // For inches the scale becomes pixels per inch, and the bar is chosen from a third of the
    // window width: wx 550 at 1 pixel per mm gives u = 183.3, L = 100, n = 100 and x0 = 440.
    const double s = std::fabs(BX) * (inches ? MM_PER_INCH : 1);
    // This test also catches NaN; the empty bar it returns (n 0, no label) is the one
    // draw_scale_bar skips.
    if (!(s > 0)) return b;
    b.L = bar_length(wx / 3.0 / s);
    b.n = (int)(s * b.L + 0.5);
    b.x0 = wx - 10 - b.n;
    b.y0 = wy - 20;
    b.label = bar_label(b.L, inches);
    // The label is centred under the bar as if each character were 8 pixels wide.
    b.lx = b.x0 + b.n / 2 - 4 * (int)b.label.size();
    b.ly = b.y0 + 16;
    return b;
}

std::string centre_text(double ZX, double ZY, bool inches)
{
    char t[96];
    if (inches)
        snprintf(t, sizeof t, "%10.4f %10.4f  in.", ZX / MM_PER_INCH, ZY / MM_PER_INCH);
    else
        snprintf(t, sizeof t, "%10.3f %10.3f  mm.", ZX, ZY);
    return t;
}

arcbox arc_box(int x, int y, int r)
{
    // Both the radius and each edge are clamped, and the width and height come from the clamped
    // edges, so a circle far off screen still gives a box within 16 bits.
    r = std::clamp(r, 0, (int)LIMIT);
    const int left = x16(x - r), top = x16(y - r);
    return {left, top, (unsigned)(x16(x + r) - left), (unsigned)(x16(y + r) - top)};
}

redraw_kind throttle(double since, int pressed)
{
    // Right after a button action the redraw is always plain; otherwise one within 80 ms of the
    // last is skipped and one under 1 s is printed as noted.
    if (pressed) return REDRAW_PLAIN;
    if (since < 0.08) return REDRAW_SKIP;
    return since < 1 ? REDRAW_NOTED : REDRAW_PLAIN;
}
