// Guider areas and guide stars without a display: the area tests with widening,
// magnitude limits, the metric, the automatic choice, setting and toggling,
// finding stored stars in one equinox, validation and guider coordinates.
#include <gtest/gtest.h>

#include <cmath>

#include "core/astro.h"
#include "core/constants.h"
#include "core/vecmath.h"
#include "engine/obs.h"
#include "skyfix.h"
#include "sky/catalog.h"
#include "sky/guide.h"
#include "sky/pmap.h"
#include "sky/projection.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

namespace {

// The main instrument's two polar probes as the bundled defaults file has them,
// but widened by half the probe's field (mode 1) unless `mode` says otherwise.
// Probe i with a probe field of 512 pixels of 0.2" and the limits 17 and 11 mag.
guiderdata& probe(int i, int mode)
{
    guiderdata& g = Gcam.gdr[i];
    g = guiderdata{};
    g.mode = mode;
    g.px = 512;
    g.psize = 0.2f;
    g.mag = 17;
    g.bmag = 11;
    return g;
}

void polar(int i, double rlo, double rhi, double alo, double ahi, int mode = 1)
{
    probe(i, mode).position_u.p = {(float)rlo, (float)rhi, (float)alo, (float)ahi, 0, 0};
    set_default_guiders();
}

void rectangle(int i, double xlo, double xhi, double ylo, double yhi)
{
    probe(i, 0).position_u.r = {(float)xlo, (float)xhi, (float)ylo, (float)yhi, 0, 0};
}

vect3 at(double x, double y) { return unproj(vect2{x, y}); }
vect3 polar_at(double r, double a) { return at(r * std::cos(a * D2R), r * std::sin(a * D2R)); }

class Guide : public ShownObs {
protected:
    int changed = 0;
    void SetUp() override
    {
        ShownObs::SetUp();
        obs->Instr_mt = &sky_voran;
        Skyrun.changed = &changed;
        view(12, -30, 0, 1, 800, 650, CAT_USNO_AO);
        Gcam.nguiders = 2;
        polar(0, 875, 975, 63, 110);
        polar(1, 875, 985, 250, 295);
    }
};

TEST_F(Guide, RangeScale)
{
    struct {
        double v, a, b, want;
    } rows[] = {{5, 0, 10, 0},   {0, 0, 10, 0.25}, {10, 0, 10, 0.25}, {15, 0, 10, 1},
                {40, 0, 10, 1},  {-15, 0, 10, 1},  {3, 3, 3, 0},      {3.1, 3, 3, 1},
                {5, 10, 0, 0},   {2.5, 0, 10, 0.0625}};
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(range_scale(r.v, r.a, r.b), r.want) << r.v << " " << r.a << " " << r.b;
}

// Half the probe's field e = 512 x 0.2 / 2 = 51.2"; at the default radius 925"
// it spans atan(51.2 / 925) = 3.168 degrees.
TEST_F(Guide, AreasWithTheirWidening)
{
    struct {
        const char* what;
        double r, a;
        int want;
    } rows[] = {{"middle of area 1", 925, 85, 1},        {"middle of area 2", 930, 270, 2},
                {"inner edge widened", 875 - 51.1, 85, 1}, {"beyond the widening", 875 - 51.3, 85, 0},
                {"outer edge widened", 975 + 51.1, 85, 1}, {"angle widened", 925, 63 - 3.16, 1},
                {"angle beyond", 925, 63 - 3.18, 0},     {"between the areas", 925, 180, 0}};
    for (const auto& r : rows) EXPECT_EQ(find_gpos(polar_at(r.r, r.a)), r.want) << r.what;
    polar(0, 875, 975, 63, 110, 3);  // mode bit 1: as given
    EXPECT_EQ(find_gpos(polar_at(875 + 1e-6, 85)), 1);  // on the edge, to the projection's rounding
    EXPECT_EQ(find_gpos(polar_at(874.9, 85)), 0);
    EXPECT_EQ(find_gpos(polar_at(925, 62.99)), 0);
    // Angles run from 0 to 360: an area from -20 to 20 holds 10, not 350.
    polar(0, 875, 975, -20, 20, 3);
    EXPECT_EQ(find_gpos(polar_at(925, 10)), 1);
    EXPECT_EQ(find_gpos(polar_at(925, 350)), 0);
}

TEST_F(Guide, RectangleEdgesAndTheSingleField)
{
    Gcam.nguiders = 1;
    rectangle(0, -100, 100, 300, 500);
    // Edges count as inside (the corners to the projection's rounding).
    const double in = 1e-6;
    for (auto [x, y, want] : {std::tuple{-100 + in, 300 + in, 1}, {100 - in, 500 - in, 1}, {0.0, 400.0, 1},
                              {100.1, 400.0, 0}, {0.0, 299.9, 0}})
        EXPECT_EQ(find_gpos(at(x, y)), want) << x << " " << y;
    // The single field is tested on -x: an offset of 200 (east) lies left.
    Gcam.nguiders = 0;
    Gcam.g_offaxis_x = 200;
    Gcam.g_offaxis_y = 0;
    Gcam.g_field_w = Gcam.g_field_h = 100;
    EXPECT_EQ(find_gpos(at(-200, 0)), 1);
    EXPECT_EQ(find_gpos(at(-250 + in, 50 - in)), 1);
    EXPECT_EQ(find_gpos(at(200, 0)), 0);
}

// A probe the guider section does not define takes no part, whatever its record
// still holds from an earlier section.
TEST_F(Guide, OnlyDefinedProbesTakePart)
{
    Gcam.nguiders = 1;
    EXPECT_EQ(find_gpos(polar_at(930, 270)), 0);
    EXPECT_EQ(find_gpos(polar_at(925, 85)), 1);
}

TEST_F(Guide, MagnitudeLimitsAreInclusive)
{
    set_list({star_at(0, 925, 17), star_at(0, 925, 11), star_at(0, 925, 17.01f), star_at(0, 925, 10.99f),
              star_at(0, 0, 14)});
    EXPECT_EQ(check_star(0), 1);
    EXPECT_EQ(check_star(1), 1);
    EXPECT_EQ(check_star(2), 0);
    EXPECT_EQ(check_star(3), 0);
    EXPECT_EQ(check_star(4), 0);
    EXPECT_EQ(check_star(-1), 0);
}

// Rectangular probe 0..100 x 0..100, probe field 102.4": centre, middle magnitude
// and no neighbour within 51.2" gives 0; a corner (qx = qy = 0.25) at a magnitude
// limit (qm = 0.25) 0.6 x 0.5; a neighbour 10" away adds 0.4 x (1 - 10 / 51.2).
TEST_F(Guide, MetricNumbers)
{
    Gcam.nguiders = 1;
    rectangle(0, 0, 100, 0, 100);
    set_list({star_at(50, 50, 14), star_at(500, 500, 14)});
    EXPECT_NEAR(guide_metric(0), 0, 1e-9);
    set_list({star_at(0, 0, 17), star_at(500, 500, 14)});
    EXPECT_NEAR(guide_metric(0), 0.3, 1e-9);
    set_list({star_at(0, 0, 17), star_at(10, 0, 20)});
    EXPECT_NEAR(guide_metric(0), 0.621875, 1e-7);
    set_list({star_at(50, 50, 14)});  // alone: sqrt(9e32), capped at 1
    EXPECT_NEAR(guide_metric(0), 0, 1e-9);
    EXPECT_EQ(guide_metric(-1), 0);
}

TEST_F(Guide, AutomaticChoiceFillsTheUnsetSlotsWithTheBest)
{
    // Stars 201 and 202 stand at one place with one magnitude: equal metrics, and
    // the earlier wins. 203 lies in no area, 204 alone in area 2.
    set_list({star_at(0, 930, 14, "", 201), star_at(0, 930, 14, "", 202), star_at(-930, 0, 14, "", 203),
              star_at(0, -930, 14, "", 204), star_at(0, 0, 8, "", 205)});
    EXPECT_DOUBLE_EQ(guide_metric(0), guide_metric(1));
    EXPECT_EQ(get_autogs(obs), 0);
    EXPECT_EQ(obs->gp1.cn, 201u);
    EXPECT_EQ(obs->gp2.cn, 204u);
    EXPECT_DOUBLE_EQ(obs->gp2.ep, 2000);
    EXPECT_EQ(obs->agscan & 1, 1);
    EXPECT_EQ(changed & 1, 1);
    // Nothing more while agscan says it has run; after that only the unset slot.
    obs->gp1.cn = 999;
    obs->gp2 = gpos{};
    EXPECT_EQ(get_autogs(obs), 0);
    EXPECT_EQ(obs->gp2.ep, 0);
    obs->agscan = 0;
    EXPECT_EQ(get_autogs(obs), 0);
    EXPECT_EQ(obs->gp1.cn, 999u);
    EXPECT_EQ(obs->gp2.cn, 204u);
}

TEST_F(Guide, AutomaticChoiceOnlyWhereItApplies)
{
    set_list({star_at(0, 925, 13)});
    obs->autogs = 0;
    EXPECT_EQ(get_autogs(obs), 0);
    EXPECT_EQ(obs->gp1.ep, 0);
    obs->autogs = 1;
    Cat.catalog = CAT_SAO;
    EXPECT_EQ(get_autogs(obs), 0);
    EXPECT_EQ(obs->gp1.ep, 0);
    Cat.catalog = CAT_USNO_AO;
    obs->Instr_mt = nullptr;
    EXPECT_EQ(get_autogs(obs), 0);
    obs->Instr_mt = &sky_voran;
    EXPECT_EQ(get_autogs(nullptr), -1);
    set_list({});
    EXPECT_EQ(get_autogs(obs), -1);
    // No candidate in area 2: said, and agscan set all the same.
    set_list({star_at(0, 925, 13)});
    printed p = capture([&] { EXPECT_EQ(get_autogs(obs), 0); });
    EXPECT_EQ(p.out, " *-* No guidestar could be found for area 2.\n");
    EXPECT_NE(obs->gp1.ep, 0);
    EXPECT_EQ(obs->agscan, 1);
}

TEST_F(Guide, ClickingAGuideStarAgainClearsIt)
{
    set_list({star_at(0, 925, 13, "", 11), star_at(0, -925, 13, "", 12), star_at(0, 0, 13, "", 13)});
    map_guideset(0, 1);
    EXPECT_EQ(obs->gp1.cn, 11u);
    EXPECT_EQ(obs->gp1.ep, 2000);
    EXPECT_EQ(changed, 1);
    changed = 0;
    map_guideset(0, 1);
    EXPECT_EQ(obs->gp1.ep, 0);
    EXPECT_EQ(obs->gp1.ra, 0);
    EXPECT_EQ(obs->gp1.cn, GP_CLEARED);
    EXPECT_EQ(changed, 1);
    map_guideset(0, 1);
    EXPECT_EQ(obs->gp1.cn, 11u);
    // A star of area 2 always goes to the second slot; one outside to none.
    map_guideset(1, 1);
    EXPECT_EQ(obs->gp2.cn, 12u);
    EXPECT_EQ(obs->gp1.cn, 11u);
    map_guideset(2, 1);
    map_guideset(-1, 1);
    EXPECT_EQ(obs->gp1.cn, 11u);
}

// A stored guide star is found within 0.4" only; one stored at another equinox is
// precessed to the map's first.
TEST_F(Guide, StoredGuideStarsAreFoundInOneEquinox)
{
    set_list({star_at(0, 925, 13), star_at(0, -925, 13)});
    const CATstar& s = Stars.maplist[0];
    auto stored = [&](double dy) {
        CATstar o = star_at(0, 925 + dy, 13);
        return gpos{o.alpha, o.delta, 2000, 1};
    };
    gpos g = stored(0.3);
    EXPECT_EQ(check_guidestar(&g), 0);
    g = stored(0.5);
    EXPECT_EQ(check_guidestar(&g), -1);
    g = gpos{};
    EXPECT_EQ(check_guidestar(&g), -1);
    // The same star written in 1950: about 40' away as coordinates, found all the same.
    double a, d;
    hdprec(&a, &d, 1950, s.alpha, s.delta, 2000);
    g = gpos{a, d, 1950, 1};
    EXPECT_EQ(check_guidestar(&g), 0);
    EXPECT_EQ(guider_index(&g), 1);
    // A map in 1950 (SAO) keeps a guide star stored in 2000 that lies in its area.
    obs->gp1 = gpos{s.alpha, s.delta, 2000, 1};
    obs->gp2 = gpos{Stars.maplist[1].alpha, Stars.maplist[1].delta, 2000, 2};
    std::vector<CATstar> list;
    Cat.catalog = CAT_SAO;
    map_frame(12, -30, 2000);
    for (int i = 0; i < 12; ++i) list.push_back(star_at(-300 + 50 * i, 0, 13));
    set_list(list);
    validate_guiders(obs);
    EXPECT_EQ(obs->gp1.cn, 1u);
    EXPECT_EQ(obs->gp2.cn, 2u);
}

// With fewer than 10 stars nothing is cleared; with 10 a guide star outside its
// own area is, and agscan with it.
TEST_F(Guide, ValidationNeedsTenStars)
{
    std::vector<CATstar> list;
    for (int i = 0; i < 9; ++i) list.push_back(star_at(-300 + 50 * i, 0, 13));
    set_list(list);
    const CATstar out = star_at(0, 0, 13);
    const CATstar two = star_at(0, -925, 13);
    obs->gp1 = gpos{out.alpha, out.delta, 2000, 7};
    obs->gp2 = gpos{two.alpha, two.delta, 2000, 8};
    obs->agscan = 1;
    validate_guiders(obs);
    EXPECT_EQ(obs->gp1.cn, 7u);
    EXPECT_EQ(obs->agscan, 1);
    list.push_back(star_at(400, 0, 13));
    set_list(list);
    validate_guiders(obs);
    EXPECT_EQ(obs->gp1.ep, 0);
    EXPECT_EQ(obs->gp1.cn, GP_CLEARED);
    EXPECT_EQ(obs->gp2.cn, 8u);
    EXPECT_EQ(obs->agscan, 0);
    EXPECT_EQ(changed, 1);
}

TEST_F(Guide, GuiderCoordinatesOfTheSelectedStar)
{
    polar(0, 875, 975, 63, 110, 3);
    set_list({star_at(0, 1000, 13), star_at(0, 0, 13)});
    Stars.map_sel = 0;
    vect2 v, d;
    EXPECT_EQ(find_guider(&v, &d), 0);  // 1000" is beyond the area: polar form, no offset
    EXPECT_NEAR(v.x, 1000, 1e-6);
    EXPECT_NEAR(v.y, 90, 1e-6);
    polar(0, 875, 975, 63, 110, 1);  // widened: 1000 is inside now
    EXPECT_EQ(find_guider(&v, &d), 1);
    EXPECT_NEAR(v.x, 975, 1e-6);  // the radius held at rhi
    EXPECT_NEAR(v.y, 90, 1e-6);
    EXPECT_NEAR(d.x, 25, 1e-6);  // cos(0) x 1000 - 975
    EXPECT_NEAR(d.y, 0, 1e-6);
    set_list({star_at(std::cos(112 * D2R) * 930, std::sin(112 * D2R) * 930, 13)});
    Stars.map_sel = 0;
    EXPECT_EQ(find_guider(&v, &d), 1);  // within the 3.17 degrees of widening
    EXPECT_NEAR(v.x, 930, 1e-6);
    EXPECT_NEAR(v.y, 110, 1e-6);  // the angle held at ahi
    EXPECT_NEAR(d.x, std::cos(-2 * D2R) * 930 - 930, 1e-6);
    EXPECT_NEAR(d.y, std::sin(-2 * D2R) * 930, 1e-6);
    Stars.map_sel = -1;
    EXPECT_EQ(find_guider(&v, &d), 0);
}

// The main instrument's section of the bundled defaults file is the generator's
// window for guide stars: a star chosen here passes its check there.
TEST_F(Guide, TheBundledAreasAgreeWithTheGeneratorsGuideStarTest)
{
    polar(0, 875, 975, 63, 110, 3);
    polar(1, 875, 985, 250, 295, 3);
    obs->reflimit = 1;
    struct {
        double r, a;
        int slot;
    } rows[] = {{925, 85, 1}, {880, 64, 1}, {970, 109, 1}, {930, 270, 2}, {980, 294, 2}};
    for (const auto& r : rows) {
        set_list({star_at(r.r * std::cos(r.a * D2R), r.r * std::sin(r.a * D2R), 13)});
        obs->gp1 = obs->gp2 = gpos{};
        map_guideset(0, 0);
        printed p = capture([&] { EXPECT_EQ(good_guider(obs, r.slot), 1) << r.r << " " << r.a; });
        EXPECT_NE(p.out.find("is good"), std::string::npos) << p.out;
    }
}

}  // namespace
