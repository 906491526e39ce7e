// The plot window's arithmetic without a display: world to pixel, the view actions,
// the window's grid columns, the first views per mask type and the scale bar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "optics/classify.h"
#include "plotview.h"

namespace {

// A VORAN mask view in a fresh 550 x 600 window.
struct fresh_window : testing::Test {
    // Each fixture test starts from the same state: a 550 x 600 window centred at (275, 325), with
    // MASK active at 550/660 pixels per unit, MASK drawn in colour 1 and DETECTOR in colour 2.
    void SetUp() override
    {
        Hunit = Vunit = 3;
        reset_plotstate();
        place_sizes(550, 600);
        init_views(M_voran, MASK, 1, 2);
    }
};

// The rows fit centre + slope*(value - zero) + 0.5, truncated, with the offset held to ±30000
// pixels: 275 + 2*(12.3 - 10) + 0.5 = 280.1 gives 280, and -1e9 gives 275 - 30000 + 0.5 =
// -29724.5, which becomes -29724.
TEST(PlotScale, WorldToPixel)
{
    struct row {
        double slope, zero, value;
        int centre, pixel;
    } rows[] = {
        {2, 10, 12.3, 275, 280},
        {2, 10, -1e9, 275, -29724},  // -29724.5, truncated toward zero
        {2, 10, 1e9, 275, 30275},
        {-2, 0, 10, 325, 305},       // world y grows upwards
        {2, 10, NAN, 275, 275},      // no undefined conversion
    };
    for (const row& r : rows)
        EXPECT_EQ(scale(r.slope, r.zero, r.value, r.centre), r.pixel) << r.value;
}

// Buttons 1, 2 and 3 scale by 1.25, 2 and 4, inward for direction 1 and outward for 0. Button 4
// changes nothing and returns 0, and bpressed follows the result.
TEST_F(fresh_window, ZoomFactorPerButton)
{
    struct row {
        int direction, button;
        double factor;
        int result;
    } rows[] = {
        {1, 1, 1.25, 1}, {1, 2, 2, 1}, {1, 3, 4, 1}, {0, 1, 1 / 1.25, 1},
        {0, 3, 0.25, 1}, {1, 4, 1, 0}, {0, 4, 1, 0},
    };
    for (const row& r : rows) {
        Plot.V = Plot.vp[MASK];
        Plot.bpressed = 0;
        // bx is read after the reset, so each row's factor is checked against its own start and
        // not compounded with earlier rows.
        const double bx = Plot.V.BX;
        EXPECT_EQ(handle_scale(r.direction, r.button), r.result) << r.button;
        EXPECT_DOUBLE_EQ(Plot.V.BX, bx * r.factor) << r.button;
        EXPECT_DOUBLE_EQ(Plot.V.BY, -Plot.V.BX);
        EXPECT_EQ(Plot.bpressed, r.result);
    }
}

// A hundred clicks either way stay within the bounds where locate still gives
// finite world values.
TEST_F(fresh_window, ZoomIsBounded)
{
    for (int i = 0; i < 100; i++) handle_scale(0, 3);
    // 550/660 quartered a hundred times would fall far below 1e-3, so 1e-3 acts as the floor.
    EXPECT_DOUBLE_EQ(Plot.V.BX, 1e-3);
    // Button 3 at the window's corner must still report a location (2) at the lowest zoom.
    EXPECT_EQ(handle_location(0, 0, 3), 2);
    EXPECT_EQ(strstr(Plot.locbuf, "inf"), nullptr) << Plot.locbuf;
    EXPECT_EQ(strstr(Plot.locbuf, "nan"), nullptr) << Plot.locbuf;
    for (int i = 0; i < 100; i++) handle_scale(1, 3);
    EXPECT_DOUBLE_EQ(Plot.V.BX, 1e6);
}

// recenter zeroes ZX and ZY. It returns 1, asking for a redraw, only when the centre moved, and
// otherwise just marks the button handled.
TEST_F(fresh_window, RecentreAsksForRedrawOnlyWhenMoved)
{
    EXPECT_EQ(recenter(), 0);
    EXPECT_EQ(Plot.bpressed, 1);
    Plot.V.ZX = 5;
    EXPECT_EQ(recenter(), 1);
    EXPECT_EQ(Plot.V.ZX, 0);
    EXPECT_EQ(Plot.V.ZY, 0);
}

TEST_F(fresh_window, LocateAtTheCentreGivesTheViewCentre)
{
    Plot.V.ZX = 12.5;
    Plot.V.ZY = -3.25;
    EXPECT_EQ(handle_location(Plot.cwx, Plot.cwy, 3), 2);
    // Each axis prints as the world value in ten columns with three decimals, followed by the
    // pixel in parentheses.
    EXPECT_STREQ(Plot.locbuf, "    12.500 (275)     -3.250 (325)");
    EXPECT_EQ(handle_location(Plot.cwx, Plot.cwy, 1), 0);
    EXPECT_EQ(Plot.bpressed, 1);
}

TEST_F(fresh_window, MiddleButtonMovesTheCentre)
{
    Plot.V.BX = 2;
    Plot.V.BY = -2;
    // With 2 pixels per unit, 20 pixels right adds 20/2 = 10 to ZX, and 10 pixels down gives
    // 10/(-2) = -5 for ZY.
    EXPECT_EQ(handle_location(Plot.cwx + 20, Plot.cwy + 10, 2), 1);
    EXPECT_DOUBLE_EQ(Plot.V.ZX, 10);
    EXPECT_DOUBLE_EQ(Plot.V.ZY, -5);  // below the centre is lower in the world
}

// A centre beyond any real view still leaves a terminated text of the buffer.
TEST_F(fresh_window, LocatedTextIsBounded)
{
    Plot.V.ZX = 1e300;
    EXPECT_EQ(handle_location(Plot.cwx, Plot.cwy, 3), 2);
    // The printed value overflows the buffer, so the text is cut to exactly one below its size and
    // keeps its terminator.
    EXPECT_EQ(strlen(Plot.locbuf), sizeof Plot.locbuf - 1);
    EXPECT_EQ(strncmp(Plot.locbuf, "1000000000", 10), 0);
    EXPECT_LT(centre_text(1e300, -1e300, false).size(), 96u);
}

TEST_F(fresh_window, PanSteps)
{
    Plot.V.BX = 2;
    Plot.V.BY = -2;
    // At 2 pixels per unit, button 1 steps 10 pixels (5 units) and button 3 steps 100 pixels (50
    // units). Button 4 returns 0 and leaves the centre.
    EXPECT_EQ(handle_translate(LEFT, 1), 1);
    EXPECT_DOUBLE_EQ(Plot.V.ZX, 5);
    EXPECT_EQ(handle_translate(UP, 3), 1);
    EXPECT_DOUBLE_EQ(Plot.V.ZY, -50);
    EXPECT_EQ(handle_translate(RIGHT, 4), 0);
    EXPECT_DOUBLE_EQ(Plot.V.ZX, 5);
}

TEST_F(fresh_window, SwitchingViewsKeepsEachViewsZoomAndCentre)
{
    handle_scale(1, 3);
    handle_location(Plot.cwx + 100, Plot.cwy, 2);
    const viewprop mask = Plot.V;
    pick_view(DETECTOR);
    EXPECT_EQ(Plot.w_active, DETECTOR);
    // DETECTOR opens at its own first zoom, 550/140 for a VORAN mask, and not at the mask's zoomed
    // one.
    EXPECT_DOUBLE_EQ(Plot.V.BX, 550.0 / 140);
    EXPECT_EQ(Plot.V.color, 2u);
    handle_scale(0, 2);
    pick_view(MASK);
    EXPECT_DOUBLE_EQ(Plot.V.BX, mask.BX);
    EXPECT_DOUBLE_EQ(Plot.V.ZX, mask.ZX);
    EXPECT_EQ(Plot.V.color, 1u);
    pick_view(-1);  // the menu closed without a choice
    EXPECT_EQ(Plot.w_active, MASK);
    pick_view(DETECTOR);
    // The halving made before switching back survives a second switch, so each view stores its own
    // zoom.
    EXPECT_DOUBLE_EQ(Plot.V.BX, 550.0 / 140 / 2);
}

TEST(PlotWindow, ShiftMakesTheMiddleButton)
{
    // Shift turns any button into the middle one, while Control alone leaves the button as it is.
    EXPECT_EQ(mouse_button(1, ShiftMask), 2);
    EXPECT_EQ(mouse_button(3, ShiftMask | ControlMask), 2);
    EXPECT_EQ(mouse_button(3, ControlMask), 3);
}

TEST(PlotWindow, SizesAndColumns)
{
    Hunit = 3;
    struct row {
        int w, h, cx, cy, done, rezero;
    } rows[] = {
        {550, 600, 275, 325, 178, 90},
        {400, 450, 200, 250, 128, 65},
        {1101, 1050, 550, 550, 362, 182},
    };
    // cwx is half the width, truncated (1101 gives 550), and cwy lies 25 pixels below half the
    // height (600 gives 325).
    for (const row& r : rows) {
        place_sizes(r.w, r.h);
        EXPECT_EQ(Plot.cwx, r.cx);
        EXPECT_EQ(Plot.cwy, r.cy);
        EXPECT_EQ(Plot.dbfield.xloc, r.done) << r.w;
        EXPECT_EQ(Plot.rzfield.xloc, r.rezero) << r.w;
    }
    EXPECT_EQ(xloci(4), 0);
    EXPECT_EQ(xloci(6), 0);
    EXPECT_EQ(xloci(7), 1);
    // Puts the 550 x 600 sizes back, since Plot is shared with the tests that follow.
    place_sizes(550, 600);
}

TEST(PlotWindow, FirstViewsPerMaskType)
{
    place_sizes(550, 600);
    struct row {
        int mtype;
        double mask, detector;
    } rows[] = {
        {M_voran, 660, 140}, {M_telk2, 200, 70}, {M_telk3, 200, 70}, {M_quill, 360, 140},
        {M_brisa, 180, 170}, {M_cfg, 500, 170},  {M_other, 500, 170},
    };
    for (const row& r : rows) {
        init_views(r.mtype, DETECTOR, 1, 2);
        EXPECT_EQ(Plot.w_active, DETECTOR);
        // Each view's first zoom is the 550-pixel width over the span listed for its mask type,
        // with BY the negative of BX and both centres at zero.
        EXPECT_DOUBLE_EQ(Plot.V.BX, 550 / r.detector) << r.mtype;
        EXPECT_DOUBLE_EQ(Plot.vp[MASK].BX, 550 / r.mask) << r.mtype;
        EXPECT_DOUBLE_EQ(Plot.vp[MASK].BY, -550 / r.mask);
        EXPECT_EQ(Plot.vp[MASK].ZX, 0);
        EXPECT_EQ(Plot.vp[DETECTOR].ZY, 0);
    }
}

TEST(PlotWindow, MaskOutlines)
{
    EXPECT_EQ(mask_outline(M_voran).kind, outline::CIRCLE);
    EXPECT_DOUBLE_EQ(mask_outline(M_voran).r, 313.0);
    EXPECT_DOUBLE_EQ(mask_outline(M_telk2).r, 93.3);
    EXPECT_DOUBLE_EQ(mask_outline(M_telk3).r, 93.3);
    EXPECT_EQ(mask_outline(M_quill).kind, outline::BOX);
    EXPECT_DOUBLE_EQ(mask_outline(M_quill).hy, 143.25);
    EXPECT_DOUBLE_EQ(mask_outline(M_brisa).hx, 75.946);
    EXPECT_EQ(mask_outline(M_other).kind, outline::NONE);
}

TEST(PlotWindow, ScaleBarOfAVoranMask)
{
    // At 0.833 pixels per mm the bar is 200 mm, 166.7 pixels, rounded to 167. It ends at x = 540
    // and sits 20 pixels above the bottom.
    const scalebar b = scale_bar(550.0 / 660, 550, 600, false);
    EXPECT_DOUBLE_EQ(b.L, 200);
    EXPECT_EQ(b.n, 167);
    EXPECT_EQ(b.x0, 373);
    EXPECT_EQ(b.y0, 580);
    EXPECT_EQ(b.label, "200.00 mm.");
    EXPECT_EQ(b.lx, 416);
    EXPECT_EQ(b.ly, 596);
    // After In with the right button: 3.33 px/mm.
    EXPECT_EQ(scale_bar(4 * 550.0 / 660, 550, 600, false).label, "50.00 mm.");
}

TEST(PlotWindow, ScaleBarLabels)
{
    struct row {
        double BX;
        bool inches;
        const char* label;
    } rows[] = {
        {550.0 / 660, true, "5.00 inch."},      // 21.2 px/inch: u 8.66 inches
        {1e-3, false, " 1.0e+02 m."},           // u 183333 mm
        {1e6, false, " 1.0e-07 m."},            // u 1.8e-4 mm
        {1e-3, true, " 4.2e+02 feet."},         // L 5000 inches
        {1e5, true, " 1.3e-06 m."},             // L 5e-5 inches
        {2.0, false, "50.00 mm."},              // u 91.7 mm
    };
    // L in the comments is the bar length before the label converts it. In the rows with inches,
    // 5000 inches shows as 417 feet and 5e-5 inches as 1.27e-6 m.
    for (const row& r : rows) EXPECT_EQ(scale_bar(r.BX, 550, 600, r.inches).label, r.label) << r.BX;
    // A zero scale gives a bar of no pixels rather than dividing by zero.
    EXPECT_EQ(scale_bar(0, 550, 600, false).n, 0);
}

TEST(PlotWindow, CentreText)
{
    EXPECT_EQ(centre_text(0, 0, false), "     0.000      0.000  mm.");
    // Inch text divides by 25.4 and shows four decimals where millimetres show three.
    EXPECT_EQ(centre_text(25.4, -50.8, true), "    1.0000    -2.0000  in.");
}

// A circle far off the window keeps its box in the protocol's 16-bit range.
TEST(PlotWindow, ArcBoxStaysIn16Bits)
{
    // The left edge -29724 - 30000 and the bottom 30275 + 30000 are clamped to -32768 and 32767,
    // and the width and height are measured between the clamped edges.
    const arcbox a = arc_box(-29724, 30275, 30000);
    EXPECT_EQ(a.x, -32768);
    EXPECT_EQ(a.y, 275);
    EXPECT_EQ(a.w, 276u + 32768u);
    EXPECT_EQ(a.h, 32767u - 275u);
    const arcbox b = arc_box(275, 325, 3);
    EXPECT_EQ(b.x, 272);
    EXPECT_EQ(b.y, 322);
    EXPECT_EQ(b.w, 6u);
    EXPECT_EQ(b.h, 6u);
}

TEST(PlotWindow, RedrawThrottle)
{
    // The rows show that a short first value is skipped unless the second argument is set, a
    // middling one is noted, and a long one is drawn plainly.
    EXPECT_EQ(throttle(0.05, 0), REDRAW_SKIP);
    EXPECT_EQ(throttle(0.05, 1), REDRAW_PLAIN);
    EXPECT_EQ(throttle(0.5, 0), REDRAW_NOTED);
    EXPECT_EQ(throttle(9, 0), REDRAW_PLAIN);
}

}  // namespace
