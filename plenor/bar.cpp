// The field's constellation, the rotator warning and the hour-angle bar: over the
// hours the field is up, when it is high, where the rotator conflicts, and, with a
// date, the Sun's and the Moon's rows of the night.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/astro.h"
#include "core/constants.h"
#include "core/strutil.h"
#include "designer.h"
#include "night.h"
#include "rotator.h"

namespace {

constexpr double ALT_HIGH = 30;          // degrees: the field is high above this
constexpr double ZENITH_NEAR = 0.6666666;  // degrees of Dec. from the latitude
constexpr double ROTATOR_NONE = 24;      // hrf beyond this: no conflict

// A row of the bar: its middle y and line width.
struct barrow {
    GWX_Painter& p;
    const barscale& sc;
    int y, w;

    // A line of width w from hour angle a to b, flat ends; round ends make a band
    // narrower than half the width a dot.
    void span(gwx_colour c, double a, double b, bool round_ends = false) const
    {
        int x1 = sc.x(a), x2 = sc.x(b);
        p.colour(c);
        if (x2 > x1) p.fill_rectangle(x1, y - w / 2, x2 - x1, w);
        if (round_ends) {
            p.disc(x1, y, w / 2);
            p.disc(x2, y, w / 2);
        }
    }
    // The parts of the span a..b (through 12 hours when b < a) inside -S..S.
    void visible(gwx_colour c, double a, double b, double S) const
    {
        for (const band& v : visible_parts(a, b, S)) span(c, v.a, v.b);
    }
    // A mark `width` pixels wide at hour angle h, when strictly within -S..S.
    void mark(gwx_colour c, double h, int width, double S) const
    {
        if (fabs(h) >= S) return;
        p.colour(c);
        p.fill_rectangle(sc.x(h) - width / 2, y - w / 2, width, w);
    }
};

void axis(GWX_Painter& p, const barscale& sc, int y, int w, double Sp)
{
    p.colour(GWX_BLACK);
    p.line(sc.xl, y, sc.xr, y);
    int n = static_cast<int>(Sp);
    for (int k = -n; k <= n; ++k) {
        int len = k % 5 == 0 ? 4 : 2;
        p.line(sc.x(k), y - len, sc.x(k), y + len);
    }
    for (int x : {sc.xl, sc.xc, sc.xr}) p.line(x, y - w / 2, x, y + w / 2);
}

}  // namespace

void redraw_warnings(GWX_Painter& p)
{
    const nightstate& n = night;
    char con[CONSTELL_NAMES_SIZE];
    ConstellNames(con, n.rafc, n.defc, n.eqfc);
    p.colour(GWX_BLACK);
    p.text(Xloc(9), Yloc(206), strfmt("Position in: %s", con).c_str());
    double S = sda(n.defc, SITE_LAT), H30 = gsda(ALT_HIGH, n.defc, SITE_LAT);
    bool conflict = rot.hrf <= ROTATOR_NONE;
    p.colour(conflict && fabs(rot.hrf) < H30 ? GWX_RED : GWX_BLACK);
    p.text(Xloc(187), Yloc(59), conflict ? "!ROTATOR!" : "(OK)");

    barscale sc = bar_scale(dw.mwin.w, Xloc(21), S);
    bool sun = n.rats > RATS_NONE + 1;
    int w = static_cast<int>((sun ? 6 : 9) * Vunit);
    barrow vis{p, sc, Yloc(sun ? 67 : 73), w};
    vis.span(GWX_LGREY, -S, S);
    vis.span(GWX_GREEN, -H30, H30);
    for (const band& b : rot.rotcq) vis.span(GWX_RED, b.a, b.b, sc.x(b.b) - sc.x(b.a) < w / 2);
    if (fabs(n.defc - SITE_LAT) < ZENITH_NEAR) vis.span(GWX_BLUE, 0, 0, true);
    axis(p, sc, vis.y, w, std::max(S, 1.0));
    if (sun) {
        barrow day{p, sc, vis.y + w, w};
        day.span(GWX_YELLOW, -S, S);
        day.visible(GWX_BLUE, night_ha(n.stm + n.sst), night_ha(n.stm + n.srt), S);
        day.visible(GWX_BLACK, night_ha(n.stm - n.twit), night_ha(n.stm + n.twit), S);
        day.mark(GWX_GREEN, night_ha(n.rats + 12), 4, S);
        barrow moon{p, sc, vis.y + 2 * w, w};
        moon.span(GWX_BLUE, -S, S);
        double transit = n.stlm + n.ltt;
        moon.visible(GWX_OFFWHITE, night_ha(transit + n.mrt), night_ha(transit + n.mst), S);
        moon.mark(GWX_BROWN, night_ha(transit), 2, S);
        p.colour(GWX_BLACK);
        int ty = moon.y + static_cast<int>(2 * Vunit);
        std::string lit = strfmt("%02d%%", n.pci), far = strfmt("%3d", n.adm);
        p.text(sc.xr + static_cast<int>(3 * Hunit), ty, lit.c_str());
        p.text(sc.xl - static_cast<int>((2 * static_cast<int>(far.size()) - 1) * 3 * Hunit), ty, far.c_str());
    }
    p.colour(GWX_BLACK);
}
