// The sky map's drawing: stars, objects, marks, arrows, scale bar and overlays.
#include "skywin/mapdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/astro.h"
#include "core/constants.h"
#include "core/guiutil.h"
#include "core/vecmath.h"
#include "engine/obs.h"
#include "optics/classify.h"
#include "sky/catalog.h"
#include "sky/guide.h"
#include "sky/projection.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

// ---- Drawing steps

void map_vector(GWX_Painter& p, int x, int y, int length, double vpa)
{
    // The screen angle t starts at pi/2 (straight up) and turns by the map's and the vector's
    // angles; y is subtracted because screen rows grow downward. With map_pa 0 and vpa 0 the tip
    // is at (x, y - length).
    const double t = HALFPI + Map.map_pa + vpa;
    const int tx = x + (int)(std::cos(t) * length), ty = y - (int)(std::sin(t) * length);
    p.line(x, y, tx, ty);
    const double barb = 0.15 * length;
    // The two barbs point back from the tip at 150 degrees either side of the shaft, so together
    // they form an arrowhead.
    for (double b : {t + 150 * D2R, t - 150 * D2R})
        p.line(tx, ty, tx + (int)(std::cos(b) * barb), ty - (int)(std::sin(b) * barb));
}

// One pixel larger than rs, so the ring stays clear of a filled disc of radius rs.
void draw_circle(GWX_Painter& p, int x, int y, int rs) { p.circle(x, y, rs + 1); }

void DrawArc(GWX_Painter& p, int x, int y, double r, double a1, double a2)
{
    // The radius is rounded to the nearest pixel, and the painter's arc is given the start and the
    // extent (a2 - a1), each multiplied by 64.
    p.arc(x, y, (int)std::floor(r + 0.5), (int)(a1 * 64), (int)((a2 - a1) * 64));
}

void my_rectangle(GWX_Painter& p, int x, int y, int w, int h)
{
    // The fifth point repeats the first to close the outline; coordinates are cut to short for the
    // polyline.
    p.polyline({{(short)x, (short)y}, {(short)(x + w), (short)y}, {(short)(x + w), (short)(y + h)},
                {(short)x, (short)(y + h)}, {(short)x, (short)y}});
}

void map_draw_x(GWX_Painter& p, int x, int y, int s)
{
    p.line(x - s, y - s, x + s, y + s);
    p.line(x - s, y + s, x + s, y - s);
}

void map_draw_sq(GWX_Painter& p, int x, int y, int s) { p.rectangle(x - s, y - s, 2 * s, 2 * s); }

// An 11-pixel plus sign; draw_marks uses it for the centre marks.
static void cross(GWX_Painter& p, int x, int y)
{
    p.line(x - 5, y, x + 5, y);
    p.line(x, y - 5, x, y + 5);
}

// ---- Stars

gwx_colour star_colour(const char* spc, int coloured)
{
    // A missing class text, or a map without star colours, gives black.
    if (!coloured || !spc) return GWX_BLACK;
    switch (spc[0]) {
    case 'A':
    case 'F':
        return GWX_GREEN;
    case 'B':
    case 'O':
        return GWX_BLUE;
    case 'G':
        return GWX_YELLOW;
    case 'K':
        return GWX_RED;
    case 'M':
    case 'N':
    case 'R':
        return GWX_BROWN;
    // "C" is followed by a colour index, read as a float. For "C1.2": 1.2 is above 1 but not above
    // 1.5, so yellow. Text such as "CX" fails the scan and gives black.
    case 'C': {
        float c;
        if (sscanf(spc, "C%f", &c) != 1) return GWX_BLACK;
        return c > 3 ? GWX_BROWN : c > 1.5 ? GWX_RED : c > 1 ? GWX_YELLOW : c > 0 ? GWX_GREEN : GWX_BLUE;
    }
    default:
        return GWX_BLACK;
    }
}

// For mlim 15 and mag 12: 3 * 1.8 + 1 = 6.4, so radius 6. For mag 15.6: -1.08 + 1 = -0.08, which
// truncates to 0.
int map_get_radius(float mag, float mlim) { return (int)((mlim - mag) * 1.8 + 1); }

static void draw_stars(GWX_Painter& p, float mlim)
{
    for (int i = 0; i < Stars.map_nstars; ++i) {
        const CATstar& s = Stars.maplist[i];
        int x, y;
        // Stars that map_coords does not place on the map are skipped.
        if (!map_coords(&x, &y, s.v)) continue;
        p.colour(star_colour(s.spc, Map.map_sc));
        const int r = map_get_radius(s.mag, mlim);
        // A radius of 0 or less gives a single pixel, 1 gives a 2x2 square, and anything larger
        // gives a filled disc.
        if (r <= 0)
            p.point(x, y);
        else if (r == 1)
            p.fill_rectangle(x - 1, y - 1, 2, 2);
        else
            p.disc(x, y, r);
    }
}

void map_circle_star(GWX_Painter& p, gwx_colour c, int star, float mlim)
{
    // Indexes outside the list draw nothing, so a -1 from map_sel or from check_guidestar is
    // quietly ignored.
    if (star < 0 || star >= Stars.map_nstars) return;
    const CATstar& s = Stars.maplist[star];
    int x, y;
    if (!map_coords(&x, &y, s.v)) return;
    p.colour(c);
    // At least radius 1, so the ring around a point-sized faint star can still be seen.
    draw_circle(p, x, y, std::max(map_get_radius(s.mag, mlim), 1));
}

// ---- Objects

static int cross_size(int targets)
{
    // Crosses shrink as the target count grows: 9 or fewer give 5, 120 gives 3, and 1000 or more
    // give 1.
    return targets <= 9 ? 5 : targets < 50 ? 4 : targets < 200 ? 3 : targets < 1000 ? 2 : 1;
}

static void draw_objects(GWX_Painter& p, const Obs* obs)
{
    // Nothing is drawn without an object list, or when both object plotting and alignment plotting
    // are off.
    if (!obs || !obs->ob || !(Map.map_op || Map.map_ap)) return;
    const int cs = cross_size(krobjs(obs));
    vect3 pm[3];
    // pm carries each object's unit vector from the observation's equinox into the map's equinox
    // before it is projected.
    pmatrix(pm, Map.map_eq, obs->equinox);
    // A refsel of 0 or less counts as 1, which makes every usable reference yellow.
    const int every = std::max(obs->refsel, 1);
    int k = 0;
    const objq* q = obs->ob;
    // The list is a ring: q moves on before any continue, and the loop stops on returning to
    // obs->ob or on reaching null.
    do {
        const objq& o = *q;
        q = q->next;
        if (o.flag & OBF_NOSKY) continue;
        if (o.type == OBJ_OBJECT && o.use > obs->reuseob) continue;
        // Types below OBJ_REFERENCE are targets and drawn as crosses; the others are references
        // and drawn as squares.
        const bool target = o.type < OBJ_REFERENCE;
        if (target ? !Map.map_op : !Map.map_ap) continue;
        gwx_colour c = GWX_WHITE;
        // k counts only references within reuserf. With refsel 3, the usable references with k 0,
        // 3, 6 and so on are yellow. References past reuserf stay white but are still drawn.
        if (!target && o.use <= obs->reuserf) c = k++ % every == 0 ? GWX_YELLOW : GWX_WHITE;
        int x, y;
        if (!map_coords(&x, &y, mmult3(pm, sph2vec(o.dat.ra, o.dat.dec)))) continue;
        p.colour(c);
        if (target)
            map_draw_x(p, x, y, cs);
        else
            map_draw_sq(p, x, y, 4);
    } while (q && q != obs->ob);
}

// ---- Marks, arrows, scale bar

static void draw_marks(GWX_Painter& p, const Obs* obs)
{
    int fx, fy;
    // fx, fy is the pixel of plane point (0, 0). With panning on, it is marked in black and the
    // window centre in blue.
    map_pltxy(&fx, &fy, vect2{0, 0});
    const int cx = Map.map_w / 2, cy = Map.map_h / 2;
    if (Map.map_pn) {
        p.colour(GWX_BLACK);
        cross(p, fx, fy);
        p.colour(GWX_BLUE);
        cross(p, cx, cy);
    } else {
        p.colour(GWX_BLACK);
        cross(p, cx, cy);
    }
    if (Map.map_nv) {
        p.colour(GWX_GREEN);
        // On a 600x600 map the first arrow is 120 pixels long and the second, turned by pi/2, is
        // 48.
        map_vector(p, fx, fy, (Map.map_w + Map.map_h) / 10, 0);
        map_vector(p, fx, fy, (Map.map_w + Map.map_h) / 25, HALFPI);
    }
    // The up-vector needs the flag, an observation and an hour angle above -24.
    if (Map.map_uv && obs && obs->ha > -24) {
        double za, zd;
        // The hour angle is added to the RA in hours, and that point at the telescope latitude is
        // precessed into the map's equinox. par_angle against the map centre then gives the
        // arrow's angle in degrees, converted to radians.
        precess(obs->ra * R2H + obs->ha, Skyrun.tellat, Map.cur_epoch, &za, &zd, Map.map_eq);
        p.colour(GWX_YELLOW);
        map_vector(p, fx, fy, (Map.map_w + Map.map_h) / 9, par_angle(za - Map.map_ca, Map.map_cd, zd) * D2R);
    }
}

// The bar is the first length that is longer than the least width. For example, with scale 2
// arcsec/pixel and w 800, the least width is 100: 3' gives 90 pixels and 5' gives 150, so 5' is
// chosen.
scalebar map_scalebar(double scale, int w)
{
    static const struct {
        double len;
        const char* label;
    } bars[] = {{30, "30\""}, {60, "1'"},    {120, "2'"},   {180, "3'"},   {300, "5'"},  {600, "10'"},
                {1200, "20'"}, {1800, "30'"}, {3600, "1dg"}, {7200, "2dg"}, {18000, "5dg"}};
    const int least = std::max(w / 8, 50);
    for (const auto& b : bars) {
        const int p = (int)std::floor(b.len / scale + 0.5);
        if (p > least) return scalebar{p, b.label};
    }
    // When no entry is long enough, 5dg is used even though it is shorter than the least width.
    const auto& last = bars[sizeof bars / sizeof bars[0] - 1];
    return scalebar{(int)std::floor(last.len / scale + 0.5), last.label};
}

static void draw_scalebar(GWX_Painter& p)
{
    const scalebar b = map_scalebar(Map.map_scale, Map.map_w);
    p.colour(GWX_BLACK);
    // End ticks from y 30 to 36 at x 10 and at x p + 10, joined at y 33. The label is centred by
    // taking 3 pixels per character off the midpoint.
    p.line(10, 30, 10, 36);
    p.line(b.p + 10, 30, b.p + 10, 36);
    p.line(10, 33, b.p + 10, 33);
    p.text((b.p + 10) / 2 - (int)(3 * strlen(b.label)), 47, b.label);
}

void map_redraw(GWX_Painter& p, float mlim)
{
    Obs* obs = Skyrun.obs;
    // Later steps paint over earlier ones, so the selection and guide-star rings come after the
    // stars, objects and marks.
    p.clear();
    p.font("courier", "medium", 12);
    draw_stars(p, mlim);
    draw_objects(p, obs);
    draw_marks(p, obs);
    draw_scalebar(p);
    map_circle_star(p, GWX_WHITE, Stars.map_sel, mlim);
    if (obs) {
        // The guiders are checked and the automatic guide stars are chosen before gp1 and gp2 are
        // read, so the red rings show the current choice.
        validate_guiders(obs);
        get_autogs(obs);
        map_circle_star(p, GWX_RED, check_guidestar(&obs->gp1), mlim);
        map_circle_star(p, GWX_RED, check_guidestar(&obs->gp2), mlim);
    }
    p.colour(GWX_BLACK);
}

// ---- Overlays

void drawCircleRectangleIntersect(GWX_Painter& p, int xr, int yr, int w, int h, int xc, int yc, double r)
{
    // Each of the four corners is handled as its own quadrant around the circle centre; ww and hh
    // are the corner's offset from that centre.
    for (int fi : {-1, 1})
        for (int fj : {-1, 1}) {
            const int ww = fi * w / 2 + (xr - xc), hh = fj * h / 2 + (yr - yc);
            // The quadrant's arc when the circle meets no edge near this corner.
            const double d1 = fi < 0 ? (fj < 0 ? 180 : -180) : 0;
            const double d2 = fj < 0 ? 90 : -90;
            // With the corner inside the circle, the two rectangle edges from the centre's axes to
            // the corner bound this quadrant.
            if (std::hypot(ww, hh) < r) {
                p.polyline({{(short)(xc + ww), (short)yc}, {(short)(xc + ww), (short)(yc + hh)},
                            {(short)xc, (short)(yc + hh)}});
                continue;
            }
            // vert is true when the corner's vertical edge line crosses the circle, and horiz when
            // its horizontal edge line does.
            const bool vert = std::fabs(ww) < r, horiz = std::fabs(hh) < r;
            if (!vert && !horiz) {
                DrawArc(p, xc, yc, r, d1, d2);
                continue;
            }
            double a1 = d1, a2 = d2;
            if (vert) {
                // The arc starts where the vertical edge meets the circle. It is negated for the
                // lower corners because angles grow upward on screen. For example, r 100 and ww 60
                // give 53.13 degrees, and the edge is drawn up to yc - 80.
                a1 = std::acos(ww / r) * R2D;
                if (fj == 1) a1 = -a1;
                p.line(xc + ww, yc, xc + ww, yc - (int)(std::sin(a1 * D2R) * r));
            }
            if (horiz) {
                // Screen y grows downward, so hh is negated; left corners mirror the angle through
                // 180 or -180.
                const double a = std::asin(-hh / r) * R2D;
                a2 = fi == 1 ? a : a >= 0 ? 180 - a : -180 - a;
            }
            DrawArc(p, xc, yc, r, a1, a2);
            // The horizontal edge runs from its meeting point with the circle back to the vertical
            // axis x = xc.
            if (horiz) p.line(xc + (int)(std::cos(a2 * D2R) * r), yc + hh, xc, yc + hh);
        }
}

// The pixel of a patrol area's centre.
static void area_centre(const guiderdata& g, int* x, int* y) { map_pltxy(x, y, vect2{-g.xc, g.yc}); }

// Rounds half away from zero, whereas scaled below rounds half up.
static int plane_px(double arcsec) { return (int)std::lround(arcsec / Map.map_scale); }

void PlotGuider(GWX_Painter& p, const guiderdata& g)
{
    int cx, cy;
    area_centre(g, &cx, &cy);
    p.colour(GWX_BLUE);
    // Mode bit 1 clear: the area is a rectangle from xlo..xhi by ylo..yhi about its centre, with y
    // flipped for the screen. An area of zero size is not drawn.
    if (!(g.mode & 1)) {
        const auto& a = g.position_u.r;
        const int x1 = cx + plane_px(a.xlo), y1 = cy - plane_px(a.ylo);
        const int x2 = cx + plane_px(a.xhi), y2 = cy - plane_px(a.yhi);
        if (x1 != x2 || y1 != y2) my_rectangle(p, x1, y1, x2 - x1, y2 - y1);
        return;
    }
    const auto& a = g.position_u.p;
    const bool widen = !(g.mode & 2);
    // e widens the radii by half the probe's field, and dl widens the angles by the angle e
    // subtends at rp. For example, px 100, psize 0.5 and rp 1000 give e 25 and dl about 1.43
    // degrees. An rp of 0 leaves the angles as they are.
    const double e = widen ? g.px * g.psize / 2.0 : 0;
    const double dl = widen && a.rp != 0 ? std::atan(e / a.rp) * R2D : 0;
    const double r1 = a.rlo - e, r2 = a.rhi + e, a1 = a.alo - dl, a2 = a.ahi + dl;
    DrawArc(p, cx, cy, r1 / Map.map_scale, a1, a2);
    DrawArc(p, cx, cy, r2 / Map.map_scale, a1, a2);
    // The radial edges join the inner and outer arcs at both end angles.
    for (double t : {a1 * D2R, a2 * D2R})
        p.line(cx + plane_px(std::cos(t) * r1), cy - plane_px(std::sin(t) * r1), cx + plane_px(std::cos(t) * r2),
               cy - plane_px(std::sin(t) * r2));
}

static int scaled(double arcsec) { return (int)std::floor(arcsec / Map.map_scale + 0.5); }

static void draw_camera(GWX_Painter& p, const Obs* obs)
{
    // The chip size in pixels; it is skipped when it is 1 pixel or less, or not smaller than the
    // map.
    const int w = scaled(Gcam.dimx * Gcam.pixscale), h = scaled(Gcam.dimy * Gcam.pixscale);
    if (!(w > 1 && w < Map.map_w && h > 1 && h < Map.map_h)) return;
    // The centre is the first guider's area when guiders exist, else the off-axis point; x is
    // negated as in area_centre.
    const vect2 c = Gcam.nguiders > 0 ? vect2{-Gcam.gdr[0].xc, Gcam.gdr[0].yc}
                                      : vect2{-Gcam.g_offaxis_x, Gcam.g_offaxis_y};
    p.colour(GWX_RED);
    int cx, cy;
    map_pltxy(&cx, &cy, c);
    // For I_telk3 the field is a rectangle shifted by 8% of w and 0.8% of h, outlined only where
    // it lies inside a circle of diameter 480/map_scale pixels.
    if (InstNdx(obs) == I_telk3) {
        drawCircleRectangleIntersect(p, cx + (int)(0.08 * w), cy - (int)(0.008 * h), w, h, cx, cy,
                                     480 / Map.map_scale / 2);
        return;
    }
    // One rectangle per chip, at its offset from the centre; x offsets are subtracted like the
    // other x values.
    for (int i = 0; i < Gcam.nchips; ++i) {
        int x, y;
        map_pltxy(&x, &y, vect2{c.x - Gcam.choffx[i], c.y + Gcam.choffy[i]});
        p.rectangle(x - w / 2, y - h / 2, w, h);
    }
}

static void draw_guiders(GWX_Painter& p)
{
    if (Gcam.nguiders > 0) {
        // Guider areas are drawn only while 900 arcsec spans more than 1 pixel and less than five
        // map widths.
        const int r = scaled(900);
        if (!(r > 1 && r < 5 * Map.map_w)) return;
        if (Map.map_pg) PlotGuider(p, Gcam.gdr[0]);
        if (Map.map_sg && Gcam.nguiders > 1) PlotGuider(p, Gcam.gdr[1]);
        return;
    }
    if (!Map.map_pg) return;
    // Drawn in the projected frame in which find_gpos tests it: it turns with the map.
    const int w = scaled(Gcam.g_field_w), h = scaled(Gcam.g_field_h);
    // The single guider field is drawn only while it is larger than 1 pixel and smaller than twice
    // the map in each direction.
    if (!(w > 1 && w < 2 * Map.map_w && h > 1 && h < 2 * Map.map_h)) return;
    int x, y;
    map_pltxy(&x, &y, vect2{-Gcam.g_offaxis_x, Gcam.g_offaxis_y});
    p.colour(GWX_BLUE);
    p.rectangle(x - w / 2, y - h / 2, w, h);
}

static void draw_ifu(GWX_Painter& p, const Obs* obs)
{
    // Two 5-arcsec squares; the one whose number equals IFUmode is orange and the other yellow.
    const int s = scaled(5);
    for (int i = 0; i < 2; ++i) {
        int x, y;
        map_pltxy(&x, &y, vect2{Skyrun.ifudx[i], Skyrun.ifudy[i]});
        p.colour(obs->IFUmode == i + 1 ? GWX_ORANGE : GWX_YELLOW);
        p.rectangle(x - s / 2, y - s / 2, s, s);
    }
}

void map_overlays(GWX_Painter& p)
{
    const Obs* obs = Skyrun.obs;
    p.dashed(1);
    // The camera is drawn only outside IFU mode and with Camera FOV on; the guiders are drawn in
    // either mode.
    if (!(obs && obs->IFUmode) && Map.map_cf) draw_camera(p, obs);
    draw_guiders(p);
    if (obs && obs->IFUmode) draw_ifu(p, obs);
    p.dashed(0);
    p.colour(GWX_BLACK);
}
