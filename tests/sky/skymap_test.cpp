// The sky map without a display: orientation, pixel mapping, magnitude limit,
// symbols, scale bar, objects, overlays and far stars, drawn through the recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/constants.h"
#include "core/vecmath.h"
#include "engine/obs.h"
#include "gwx/paint.h"
#include "skyfix.h"
#include "sky/catalog.h"
#include "sky/guide.h"
#include "sky/pmap.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "skywin/mapdraw.h"

namespace {

using Map_ = SkyTest;

struct pixel {
    int x, y;
};
pixel pix(const CATstar& s)
{
    pixel p{-1, -1};
    EXPECT_TRUE(map_coords(&p.x, &p.y, s.v));
    return p;
}

// The sky's own directions: 10 arcsec north and east of the centre (6 h, -30 deg).
CATstar sky_star(double dra_arcsec, double ddec_arcsec)
{
    CATstar s{};
    setpos(&s, 6 + dra_arcsec / (54000 * std::cos(30 * D2R)), -30 + ddec_arcsec / 3600);
    return s;
}

TEST_F(Map_, NorthUpEastLeftAndTheSlitAngleTurnsTheMap)
{
    struct {
        double pa;
        pixel north, east;  // offsets from the window centre, 1 pixel per arcsec
    } rows[] = {{0, {0, -10}, {-10, 0}}, {90, {10, 0}, {0, -10}}, {180, {0, 10}, {10, 0}}};
    for (const auto& r : rows) {
        view(6, -30, r.pa, 1, 400, 300, CAT_USNO_AO);
        const pixel n = pix(sky_star(0, 10)), e = pix(sky_star(10, 0));
        EXPECT_EQ(n.x - 200, r.north.x) << "pa " << r.pa;
        EXPECT_EQ(n.y - 150, r.north.y) << "pa " << r.pa;
        EXPECT_EQ(e.x - 200, r.east.x) << "pa " << r.pa;
        EXPECT_EQ(e.y - 150, r.east.y) << "pa " << r.pa;
    }
}

// An arrow toward position angle p points at screen angle 90 + p - pa.
TEST_F(Map_, ArrowsPointAtNinetyPlusTheirAngleLessTheSlitAngle)
{
    struct {
        double pa, vpa;
        int tx, ty;
    } rows[] = {{0, 0, 100, 0}, {0, 90, 0, 100}, {90, 0, 200, 100}, {30, 30, 100, 0}};
    for (const auto& r : rows) {
        Map.map_pa = -r.pa * D2R;
        GWX_Recorder rec;
        map_vector(rec, 100, 100, 100, r.vpa * D2R);
        ASSERT_EQ(rec.marks.size(), 3u);
        EXPECT_NEAR(rec.marks[0].at[2], r.tx, 1) << r.pa << " " << r.vpa;
        EXPECT_NEAR(rec.marks[0].at[3], r.ty, 1) << r.pa << " " << r.vpa;
        // The barbs, 15 pixels long, start at the tip.
        EXPECT_EQ(rec.marks[1].at[0], rec.marks[0].at[2]);
        const int bx = rec.marks[1].at[2] - rec.marks[1].at[0], by = rec.marks[1].at[3] - rec.marks[1].at[1];
        EXPECT_NEAR(std::hypot(bx, by), 15, 1.5);
    }
}

TEST_F(Map_, PixelsRoundHalfToEvenAndMapBack)
{
    view(6, -30, 0, 1, 400, 300, CAT_USNO_AO);
    struct {
        double x, y;
        int px, py;
    } rows[] = {{0.5, 0, 200, 150}, {1.5, 0, 202, 150}, {-0.5, 0.5, 200, 150}, {2.5, -1.5, 202, 152}};
    for (const auto& r : rows) {
        int x, y;
        map_pltxy(&x, &y, vect2{r.x, r.y});
        EXPECT_EQ(x, r.px) << r.x;
        EXPECT_EQ(y, r.py) << r.y;
    }
    Map.map_scale = 2.5;
    Map.map_pcx = 100;
    Map.map_pcy = -40;
    const vect2 p = map_fpxy(37, 211);
    int x, y;
    map_pltxy(&x, &y, p);
    EXPECT_EQ(x, 37);
    EXPECT_EQ(y, 211);
    EXPECT_DOUBLE_EQ(p.x, (37 - 200) * 2.5 + 100);
    // 2 tan(s/2) of one degree.
    EXPECT_NEAR(projd(6, -30, 6, -29), 3600.0914, 1e-4);
}

TEST_F(Map_, MagnitudeLimitByCatalogueAndField)
{
    struct {
        int cat;
        double sqdeg;
        int automatic;
        float want;
    } rows[] = {{CAT_GAIA, 50, 1, 30},        {CAT_SAO, 1, 1, 12},     {CAT_SAO, 8, 1, 10.891f},
                {CAT_GSC, 2, 1, 14.198f},     {CAT_USNO_SA, 1, 1, 17.103f}, {CAT_USNO_AO, 1, 1, 15.451f},
                {CAT_USNO_AO, 0.01, 1, 21},   {CAT_SAO, 1e5, 1, 5},    {CAT_USNO_AO, 1, 0, 16}};
    for (const auto& r : rows) {
        Map.auto_maglim = r.automatic;
        EXPECT_NEAR(get_mlim(r.cat, r.sqdeg * 12960000), r.want, 1e-3) << r.cat << " " << r.sqdeg;
    }
}

TEST_F(Map_, StarColoursByClass)
{
    struct {
        const char* spc;
        gwx_colour want;
    } rows[] = {{"A0", GWX_GREEN},  {"F5", GWX_GREEN}, {"B2", GWX_BLUE},    {"O9", GWX_BLUE},   {"G2", GWX_YELLOW},
                {"K0", GWX_RED},    {"M3", GWX_BROWN}, {"N", GWX_BROWN},    {"R8", GWX_BROWN},  {"C3.5", GWX_BROWN},
                {"C2.0", GWX_RED},  {"C1.2", GWX_YELLOW}, {"C0.5", GWX_GREEN}, {"C-0.2", GWX_BLUE}, {"", GWX_BLACK},
                {"X", GWX_BLACK}};
    for (const auto& r : rows) {
        EXPECT_EQ(star_colour(r.spc, 1), r.want) << r.spc;
        EXPECT_EQ(star_colour(r.spc, 0), GWX_BLACK) << r.spc;
    }
}

TEST_F(Map_, StarSymbolsGrowWithBrightness)
{
    view(6, -30, 0, 1, 400, 300, CAT_USNO_AO);
    Map.map_sc = 1;
    // Radii at limit 15: (15 - mag) * 1.8 + 1 truncated.
    set_list({star_at(-100, 0, 10, "K0"), star_at(0, 0, 15, "A0"), star_at(100, 0, 15.5, "G2"), star_at(50, 50, 16)});
    EXPECT_EQ(map_get_radius(10, 15), 10);
    EXPECT_EQ(map_get_radius(15, 15), 1);
    EXPECT_EQ(map_get_radius(15.5, 15), 0);
    GWX_Recorder rec;
    map_redraw(rec, 15);
    ASSERT_EQ(rec.of(GWX_DISC).size(), 1u);
    EXPECT_EQ(rec.of(GWX_DISC)[0].at, (std::vector<int>{100, 150, 10}));
    EXPECT_EQ(rec.of(GWX_DISC)[0].colour, GWX_RED);
    ASSERT_EQ(rec.of(GWX_FILLRECT).size(), 1u);
    EXPECT_EQ(rec.of(GWX_FILLRECT)[0].at, (std::vector<int>{199, 149, 2, 2}));
    EXPECT_EQ(rec.of(GWX_FILLRECT)[0].colour, GWX_GREEN);
    ASSERT_EQ(rec.of(GWX_POINT).size(), 2u);
    EXPECT_EQ(rec.of(GWX_POINT)[0].at, (std::vector<int>{300, 150}));
    EXPECT_EQ(rec.of(GWX_POINT)[0].colour, GWX_YELLOW);
}

// 1"/px: in a 400-pixel window the 30" bar would be 30 pixels, not above 50: 1' of
// 60; in an 800-pixel window 1' is not above 100 either: 2' of 120.
TEST_F(Map_, ScaleBar)
{
    struct {
        double scale;
        int w;
        int p;
        const char* label;
    } rows[] = {{1, 400, 60, "1'"}, {1, 800, 120, "2'"}, {0.2, 400, 150, "30\""}, {10, 400, 60, "10'"},
                {1000, 400, 18, "5dg"}};
    for (const auto& r : rows) {
        const scalebar b = map_scalebar(r.scale, r.w);
        EXPECT_EQ(b.p, r.p) << r.scale << " " << r.w;
        EXPECT_STREQ(b.label, r.label) << r.scale << " " << r.w;
    }
    view(6, -30, 0, 1, 400, 300, CAT_USNO_AO);
    GWX_Recorder rec;
    map_redraw(rec, 15);
    const auto texts = rec.of(GWX_TEXT, GWX_BLACK);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "1'");
    EXPECT_EQ(texts[0].at, (std::vector<int>{29, 47}));
    EXPECT_EQ(texts[0].font, "-*-courier-medium-r-*-*-12-*-*-*-*-*-*-*");
    bool bar = false;
    for (const GWX_Mark& m : rec.of(GWX_LINE, GWX_BLACK)) bar |= m.at == std::vector<int>{10, 33, 70, 33};
    EXPECT_TRUE(bar);
}

// An observation whose objects lie on the map.
class Objects : public ShownObs {
protected:
    void SetUp() override
    {
        ShownObs::SetUp();
        view(6, -30, 0, 1, 400, 300, CAT_USNO_AO);
        Map.map_op = Map.map_ap = 1;
    }
    // An object at the plane point (x, y).
    void add(int type, double x, double y, int use = 0)
    {
        objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
        q->next = q->last = q;
        q->type = type;
        q->use = use;
        vec2sph(&q->dat.ra, &q->dat.dec, unproj(vect2{x, y}));
        obs->ob = obs->ob ? push_obj(q, obs->ob) : q;
    }
};

TEST_F(Objects, TargetCrossesShrinkWithTheirNumber)
{
    for (int i = 0; i < 9; ++i) add(OBJ_OBJECT, 10 * i, 0);
    add(OBJ_OBJECT, 0, 50, 5);  // used more often than reuseob allows: not counted, not drawn
    obs->reuseob = 2;
    EXPECT_EQ(krobjs(obs), 9);
    GWX_Recorder rec;
    map_redraw(rec, 15);
    auto crosses = rec.of(GWX_LINE, GWX_WHITE);
    ASSERT_EQ(crosses.size(), 18u);
    EXPECT_EQ(crosses[0].at, (std::vector<int>{195, 145, 205, 155}));  // half-size 5
    add(OBJ_OBJECT, 0, -50);
    EXPECT_EQ(krobjs(obs), 10);
    GWX_Recorder rec10;
    map_redraw(rec10, 15);
    EXPECT_EQ(rec10.of(GWX_LINE, GWX_WHITE)[0].at, (std::vector<int>{196, 146, 204, 154}));
}

TEST_F(Objects, EveryRefselthAlignmentStarIsYellow)
{
    for (int i = 0; i < 7; ++i) add(OBJ_REFERENCE, 20 * i - 60, 30);
    add(OBJ_REFERENCE, 0, -60, 9);  // beyond reuserf: white and not counted
    obs->refsel = 3;
    obs->reuserf = 1;
    GWX_Recorder rec;
    map_redraw(rec, 15);
    const auto squares = rec.of(GWX_RECTANGLE);
    ASSERT_EQ(squares.size(), 8u);
    const gwx_colour want[] = {GWX_YELLOW, GWX_WHITE, GWX_WHITE, GWX_YELLOW, GWX_WHITE, GWX_WHITE, GWX_YELLOW, GWX_WHITE};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(squares[i].colour, want[i]) << i;
    EXPECT_EQ(squares[0].at, (std::vector<int>{136, 116, 8, 8}));
    Map.map_ap = 0;
    GWX_Recorder none;
    map_redraw(none, 15);
    EXPECT_TRUE(none.of(GWX_RECTANGLE).empty());
}

// The server applies no radius: a star at the far side of the sky, or one far
// outside the window, reaches no drawing call.
TEST_F(Map_, FarStarsAreSkippedBeforePixels)
{
    view(6, -30, 0, 0.2, 400, 300, CAT_USNO_AO);
    CATstar antipode{}, side{}, near = star_at(5, 5, 12);
    setpos(&antipode, 18, 30);
    setpos(&side, 12, -30);
    set_list({antipode, side, near});
    int x = 7, y = 7;
    EXPECT_EQ(map_coords(&x, &y, antipode.v), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(map_coords(&x, &y, side.v), 0);
    GWX_Recorder rec;
    map_redraw(rec, 15);
    EXPECT_EQ(rec.of(GWX_DISC).size() + rec.of(GWX_FILLRECT).size() + rec.of(GWX_POINT).size(), 1u);
    for (const GWX_Mark& m : rec.marks)
        for (int v : m.at) EXPECT_LT(std::abs(v), 32768);
}

TEST_F(Map_, ClosestStarAndNearestNeighbour)
{
    view(6, -30, 0, 1, 400, 300, CAT_USNO_AO);
    EXPECT_EQ(map_get_closest_star(200, 150), -1);
    EXPECT_EQ(map_dns(0), 0);
    set_list({star_at(0, 0, 12)});
    EXPECT_DOUBLE_EQ(map_dns(0), std::sqrt(9e32));
    set_list({star_at(-10, 0, 12), star_at(10, 0, 13), star_at(10, 30, 11)});
    EXPECT_EQ(map_get_closest_star(200, 150), 0);  // a tie keeps the brighter
    EXPECT_EQ(map_get_closest_star(211, 150), 1);
    EXPECT_NEAR(map_dns(0), 20, 1e-6);
    EXPECT_NEAR(map_dns(2), 30, 1e-6);
}

// Quadrants, corner by corner: (-1,-1) 180..90, (-1,1) -180..-90, (1,-1) 0..90,
// (1,1) 0..-90, in 64ths as X takes them.
TEST_F(Map_, CircleRectangleIntersectionCases)
{
    struct {
        const char* name;
        int w, h;
        double r;
        int lines, arcs, polylines;
    } rows[] = {
        {"inside", 40, 40, 100, 0, 0, 4},            // every corner inside: its two edges
        {"both edges beyond", 400, 400, 100, 0, 4, 0},  // the circle alone
        {"both edges cross", 120, 120, 80, 8, 4, 0},   // corners outside, edges inside
        {"only vertical", 100, 400, 80, 4, 4, 0},
        {"only horizontal", 400, 100, 80, 4, 4, 0},
    };
    for (const auto& r : rows) {
        GWX_Recorder rec;
        drawCircleRectangleIntersect(rec, 200, 200, r.w, r.h, 200, 200, r.r);
        EXPECT_EQ((int)rec.of(GWX_LINE).size(), r.lines) << r.name;
        EXPECT_EQ((int)rec.of(GWX_ARC).size(), r.arcs) << r.name;
        EXPECT_EQ((int)rec.of(GWX_POLYLINE).size(), r.polylines) << r.name;
    }
    GWX_Recorder whole;
    drawCircleRectangleIntersect(whole, 200, 200, 400, 400, 200, 200, 100);
    const std::vector<std::vector<int>> arcs = {
        {200, 200, 100, 180 * 64, -90 * 64}, {200, 200, 100, -180 * 64, 90 * 64}, {200, 200, 100, 0, 90 * 64},
        {200, 200, 100, 0, -90 * 64}};
    for (size_t i = 0; i < arcs.size(); ++i) EXPECT_EQ(whole.of(GWX_ARC)[i].at, arcs[i]) << i;
    // Both edges of the (1, 1) corner cross: vertical edge at x 260 down to the circle
    // (acos(60/80) = 41.41 deg, negated), the arc on to asin(-60/80) = -48.59 deg
    // (-7.18 deg, -459 64ths), and the horizontal edge back to x 200.
    GWX_Recorder both;
    drawCircleRectangleIntersect(both, 200, 200, 120, 120, 200, 200, 80);
    const auto lines = both.of(GWX_LINE);
    EXPECT_EQ(lines[6].at, (std::vector<int>{260, 200, 260, 252}));
    EXPECT_EQ(both.of(GWX_ARC)[3].at, (std::vector<int>{200, 200, 80, -2650, -459}));
    EXPECT_EQ(lines[7].at, (std::vector<int>{252, 260, 200, 260}));
}

// A chip of 1 pixel or less, or as wide as the window, is not drawn; zooming
// brings it back.
TEST_F(Map_, CameraChipsWithinTheWindowOnly)
{
    Gcam.nchips = 1;
    Gcam.dimx = Gcam.dimy = 100;
    Gcam.pixscale = 1;  // 100 arcsec square
    Gcam.nguiders = 0;
    Map.map_cf = 1;
    struct {
        double scale;
        size_t drawn;
    } rows[] = {{100, 0}, {70, 0}, {60, 1}, {1, 1}, {0.25, 0}, {0.5, 1}};
    for (const auto& r : rows) {
        view(6, -30, 0, r.scale, 400, 300, CAT_USNO_AO);
        GWX_Recorder rec;
        map_overlays(rec);
        EXPECT_EQ(rec.of(GWX_RECTANGLE, GWX_RED).size(), r.drawn) << r.scale;
        for (const GWX_Mark& m : rec.marks) EXPECT_TRUE(m.dashed);
    }
    view(6, -30, 0, 1, 400, 300, CAT_USNO_AO);
    Gcam.choffx[0] = 50;
    Gcam.choffy[0] = 20;
    GWX_Recorder rec;
    map_overlays(rec);
    // Chip offsets count east and north: 50" east is 50 pixels left.
    EXPECT_EQ(rec.of(GWX_RECTANGLE, GWX_RED)[0].at, (std::vector<int>{100, 80, 100, 100}));
}

// The single guider field turns with the map, as its test does.
TEST_F(Map_, SingleGuiderFieldIsDrawnWhereItIsTested)
{
    Gcam.nguiders = 0;
    Gcam.g_offaxis_x = 0;
    Gcam.g_offaxis_y = 100;
    Gcam.g_field_w = Gcam.g_field_h = 60;
    Map.map_pg = 1;
    for (double pa : {0.0, 90.0}) {
        view(6, -30, pa, 1, 400, 300, CAT_USNO_AO);
        GWX_Recorder rec;
        map_overlays(rec);
        const auto r = rec.of(GWX_RECTANGLE, GWX_BLUE);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].at, (std::vector<int>{170, 20, 60, 60})) << pa;
        // The field's centre on the sky, wherever the map turns it, is in the field.
        int x, y;
        map_pltxy(&x, &y, vect2{0, 100});
        EXPECT_EQ(find_gpos(unproj(map_fpxy(x, y))), 1) << pa;
    }
}

// The main instrument's polar areas widened by e = 51.2" in radius and 3.168
// degrees in angle; drawn only while 900" spans more than 1 and less than 5
// window widths of pixels.
TEST_F(Map_, GuiderAreasAreDrawnWidenedAboutTheirCentre)
{
    Gcam.nguiders = 2;
    for (int i : {0, 1}) {
        guiderdata& g = Gcam.gdr[i];
        g = guiderdata{};
        g.mode = 1;
        g.position_u.p = {875, 975, i ? 250.0f : 63.0f, i ? 295.0f : 110.0f, 925, 0};
        g.px = 512;
        g.psize = 0.2f;
    }
    Map.map_pg = Map.map_sg = 1;
    view(6, -30, 0, 1, 800, 650, CAT_USNO_AO);
    GWX_Recorder rec;
    map_overlays(rec);
    const auto arcs = rec.of(GWX_ARC, GWX_BLUE);
    ASSERT_EQ(arcs.size(), 4u);
    EXPECT_EQ(arcs[0].at, (std::vector<int>{400, 325, 824, 3829, 3413}));
    EXPECT_EQ(arcs[1].at, (std::vector<int>{400, 325, 1026, 3829, 3413}));
    EXPECT_EQ(rec.of(GWX_LINE, GWX_BLUE).size(), 4u);
    Map.map_sg = 0;
    GWX_Recorder one;
    map_overlays(one);
    EXPECT_EQ(one.of(GWX_ARC, GWX_BLUE).size(), 2u);
    view(6, -30, 0, 0.25, 800, 650, CAT_USNO_AO);  // 3600 pixels: still drawn
    GWX_Recorder near;
    map_overlays(near);
    EXPECT_EQ(near.of(GWX_ARC, GWX_BLUE).size(), 2u);
    view(6, -30, 0, 0.2, 400, 300, CAT_USNO_AO);  // beyond 5 widths of 400
    GWX_Recorder off;
    map_overlays(off);
    EXPECT_TRUE(off.of(GWX_ARC).empty());
}

TEST_F(Map_, IfuAperturesInIfuModeOnly)
{
    Obs* obs = defobs(nullptr);
    Skyrun.obs = obs;
    Skyrun.ifudx[0] = -13.1, Skyrun.ifudy[0] = -45.7;
    Skyrun.ifudx[1] = 13.9, Skyrun.ifudy[1] = 16.8;
    Map.map_cf = 1;
    Gcam.nchips = 1, Gcam.dimx = Gcam.dimy = 100, Gcam.pixscale = 1;
    view(6, -30, 0, 0.5, 400, 300, CAT_USNO_AO);
    obs->IFUmode = 2;
    GWX_Recorder rec;
    map_overlays(rec);
    EXPECT_TRUE(rec.of(GWX_RECTANGLE, GWX_RED).empty());  // no camera in IFU mode
    ASSERT_EQ(rec.of(GWX_RECTANGLE, GWX_ORANGE).size(), 1u);
    EXPECT_EQ(rec.of(GWX_RECTANGLE, GWX_ORANGE)[0].at, (std::vector<int>{223, 111, 10, 10}));
    EXPECT_EQ(rec.of(GWX_RECTANGLE, GWX_YELLOW)[0].at, (std::vector<int>{169, 236, 10, 10}));
    obs->IFUmode = 0;
    GWX_Recorder off;
    map_overlays(off);
    EXPECT_TRUE(off.of(GWX_RECTANGLE, GWX_ORANGE).empty());
    EXPECT_EQ(off.of(GWX_RECTANGLE, GWX_RED).size(), 1u);
    Skyrun.obs = nullptr;
    kill_obs(obs);
}

TEST_F(Map_, ParallacticAngle)
{
    // On the meridian: 0 for an object south of the zenith, 180 north of it; east
    // and west mirror each other.
    EXPECT_NEAR(par_angle(0, -60, -29), 0, 1e-9);
    EXPECT_NEAR(std::fabs(par_angle(0, 10, -29)), 180, 1e-9);
    EXPECT_NEAR(par_angle(2, -40, -29), -par_angle(-2, -40, -29), 1e-9);
    // At the pole's declination seen from the equator the zenith lies at 90 degrees
    // off the meridian direction six hours out.
    EXPECT_NEAR(par_angle(6, 0, 0), 90, 1e-9);
}

}  // namespace
