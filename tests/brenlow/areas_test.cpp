// Bridged edges, the start limits of area edges and open areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brenlow/gcode.h"
#include "brenlow/shapes.h"
#include "cutfixture.h"
#include "optics/classify.h"

namespace {

// Lengths of the laser-on runs and of the laser-off bridges between them.
void runs(const std::vector<gstep>& s, std::vector<double>* on, std::vector<double>* off)
{
    bool was = false;
    for (const gstep& g : s) {
        if (length(g) == 0)
            continue;
        std::vector<double>* v = g.on ? on : off;
        if (g.on != was || v->empty())
            v->push_back(0);
        v->back() += length(g);
        was = g.on;
    }
}

}  // namespace

TEST(CutEdge, BridgesByLength)
{
    struct row {
        double L;
        std::vector<double> pieces;
    };
    const row rows[] = {
        {19, {19}},
        {50, {24.9, 24.9}},
        {79.9, {39.85, 39.85}},
        {80, {16, 47.6, 16}},
        {300, {40, 109.7, 109.7, 40}},
    };
    for (const row& t : rows) {
        cuttable tab;
        Head.Laseron = 1;
        vect2 pos = {0, 0};
        std::string out = capture([&](FILE* f) { carve_edge(&pos, {0, t.L}, 0, f); });
        std::vector<double> on, off;
        runs(simulate(out, {0, 0}, 0, true), &on, &off);
        ASSERT_EQ(on.size(), t.pieces.size()) << t.L;
        for (size_t i = 0; i < on.size(); i++)
            EXPECT_NEAR(on[i], t.pieces[i], 1e-3) << t.L << " piece " << i;
        EXPECT_EQ(off.size(), t.pieces.size() - 1);
        for (double b : off)
            EXPECT_NEAR(b, 0.2, 1e-3);
        EXPECT_EQ(count(out, " M05"), int(off.size()));
        EXPECT_EQ(count(out, " M04"), int(off.size()));
        // The bridges keep the cutting feed: no slew block.
        EXPECT_EQ(count(out, " G90 F"), 0);
        EXPECT_EQ(pos.y, t.L);
        EXPECT_EQ(Head.Laseron, 1);
    }
}

TEST(CutEdge, StartLimits)
{
    cuttable tab;
    avoids pin = {nullptr, nullptr, 95, 0, 5};
    avoids far = {nullptr, nullptr, 0, 50, 5};
    struct row {
        const char* what;
        vect2 p, e;
        const avoids* ring;
        double want;
    };
    const row rows[] = {
        {"same point", {3, 3}, {3, 3}, nullptr, -10},
        {"misses the circle", {0, 150}, {150, 150}, nullptr, -20},
        {"runs outward", {0, 150}, {0, 300}, nullptr, -20},
        {"inside already", {0, 0}, {50, 0}, nullptr, 0},
        {"enters the circle", {-150, 0}, {0, 0}, nullptr, 50 + 1e-6},
        {"pushed out beyond", {80, 0}, {200, 0}, &pin, -30},
        {"past the end", {0, 40}, {0, 60}, &far, -40},
        {"out of a circle", {0, 40}, {0, 90}, &far, 30 + 1e-6},
    };
    for (const row& t : rows)
        EXPECT_NEAR(limit_end(t.p, t.e, t.ring, 15, 100), t.want, 1e-9) << t.what;
}

TEST(CutArea, OutlineWithBridgesAndGaps)
{
    struct row {
        double w;
        int off;
    };
    // Long sides of 99.95: end pieces of 19.99, one middle, two bridges each. A
    // width under 40 mm leaves 0.2 mm uncut in the middle of each short side (its
    // halves are too short for bridges); halves of 24.975 get one bridge each.
    const row rows[] = {{30, 4 + 2}, {50, 4 + 4}};
    for (const row& t : rows) {
        cuttable tab(false, 0);
        Head.lastloc = {0, 0};
        std::string out = capture([&](FILE* f) {
            carea({50, 100}, {-100, 0}, t.w, 0, Cut.slow, f, nullptr, 15);
        });
        std::vector<gstep> s = simulate(out, {0, 0}, 0);
        std::vector<double> on, off;
        runs({s.begin() + 1, s.end()}, &on, &off);   // after the move to the start
        EXPECT_EQ(off.size(), size_t(t.off)) << t.w;
        for (double b : off)
            EXPECT_NEAR(b, 0.2, 1e-3);
        double cut = 0;
        for (double c : on)
            cut += c;
        double y = t.w - 0.05, lead = 0.25 * std::sqrt(2.0);
        EXPECT_NEAR(cut, 2 * (99.95 + y) - 0.2 * t.off + 2 * lead, 5e-3) << t.w;
        // Every cut lies on the rectangle of (length - beam) by (width - beam).
        for (const gstep& g : s) {
            if (!g.on || length(g) < 0.5)
                continue;
            bool side = std::fabs(std::fabs(g.to.y - 100) - y / 2) < 1e-3;
            bool end = std::fabs(std::fabs(g.to.x) - 49.975) < 1e-3;
            EXPECT_TRUE(side || end) << g.to.x << " " << g.to.y;
        }
        EXPECT_EQ(Head.Laseron, 0);
    }
}

TEST(CutArea, StartsOutsideAnAvoidCircleAndInsideTheLimit)
{
    cuttable tab(false, 0);
    tab.avoid({{nullptr, nullptr, 100, 0, 5}});
    // The lower side starts at (100, -15), inside the pin's reach of 20: the cut
    // starts where that side leaves the reach; the far end lies beyond 309.44 mm
    // and is pulled inside it.
    std::string out = capture([&](FILE* f) {
        carea({100, -10}, {250, 0}, 10, 0, Cut.slow, f, tab.rec[0].av, 15);
    });
    std::vector<gstep> s = simulate(out, {0, 0}, 0);
    double minx = 1e9, maxr = 0;
    for (const gstep& g : s) {
        if (!g.on)
            continue;
        minx = std::min({minx, g.from.x, g.to.x});
        maxr = std::max(maxr, std::hypot(g.to.x, g.to.y));
        EXPECT_GE(std::hypot(g.to.x - 100, g.to.y), 20 - 1e-3);
    }
    // The side runs at y = -10 - 9.95 / 2; its start moves to the reach's edge.
    EXPECT_NEAR(minx, 100 + std::sqrt(400 - 14.975 * 14.975) + 0.025, 2e-3);
    EXPECT_LT(maxr, 309.44);
    EXPECT_GT(maxr, 309.3);
}

TEST(CutArea, SideThroughACircleIsNotCutThere)
{
    cuttable tab(false, 0);
    tab.avoid({{nullptr, nullptr, 0, 110, 3}});
    std::string out = capture([&](FILE* f) {
        carea({50, 100}, {-100, 0}, 30, 0, Cut.slow, f, tab.rec[0].av, 15);
    });
    for (const gstep& g : simulate(out, {0, 0}, 0)) {
        if (!g.on)
            continue;
        double dx = g.to.x - g.from.x, dy = g.to.y - g.from.y, dd = dx * dx + dy * dy;
        double t = dd == 0 ? 0 : std::clamp((-g.from.x * dx + (110 - g.from.y) * dy) / dd, 0.0, 1.0);
        EXPECT_GE(std::hypot(g.from.x + t * dx, g.from.y + t * dy - 110), 18 - 1e-3);
    }
}

TEST(CutArea, FirstCornerOutOfReachCutsNothing)
{
    cuttable tab(false, 0);
    testing::internal::CaptureStdout();
    double h = 0;
    std::string out = capture([&](FILE* f) {
        h = carea({0, 320}, {50, 0}, 10, 0.7, Cut.slow, f, nullptr, 15);
    });
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_EQ(h, 0.7);
    EXPECT_EQ(said, " *Area corner 1 BAD -20.0\n");
}

// Whether an area's outline, cut short as carea cuts it, stays within the largest
// radius: the object loop cuts the area, leaves it off the plate, or in an avoid
// circle, by this, wherever the area's centre lies.
TEST(CutArea, WhetherTheOutlineStaysOnThePlate)
{
    cuttable tab(false, 0);
    tab.avoid({{nullptr, nullptr, 0, 50, 5}});
    struct row {
        const char* what;
        vect2 p, a;
        double w;
        int want;
    };
    const row rows[] = {
        {"inside", {50, 100}, {-100, 0}, 30, AREA_FITS},
        {"centred past the flange, through the middle", {0, 340}, {0, -60}, 10, AREA_FITS},
        {"starting 1e6 mm away, through the middle", {1e6, 0}, {-2e6, 0}, 10, AREA_FITS},
        {"starting 1e300 mm away, through the middle", {1e300, 0}, {-2e300, 0}, 10, AREA_FITS},
        {"far away, side-on", {1e300, 1e300}, {3, 0}, 10, AREA_OFF},
        {"its far side never inside", {-15, 300}, {30, 0}, 40, AREA_OFF},
        {"past the end of a number", {1e308, 0}, {-1e308, 0}, 10, AREA_OFF},
        {"its start side inside an avoid circle", {0, 40}, {0, 20}, 0.05, AREA_AVOIDED},
        // carea says itself that it cuts an area of no length.
        {"of no length, on the plate", {10, 10}, {0, 0}, 5, AREA_FITS},
        {"of no length, off it", {400, 0}, {0, 0}, 5, AREA_OFF},
    };
    for (const row& t : rows)
        EXPECT_EQ(area_fits(t.p, t.a, t.w, tab.rec[0].av, 15), t.want) << t.what;
}
