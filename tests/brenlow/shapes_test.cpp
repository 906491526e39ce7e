// Holes, slots, rectangles, slits and the segment and arc primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brenlow/gcode.h"
#include "brenlow/shapes.h"
#include "cutfixture.h"
#include "optics/classify.h"

TEST(CutHole, SmallAndZeroHoles)
{
    cuttable tab;
    Head.Autofocus = 2;
    // Radius 0.2 is under five beam widths: the lead-in is the radius, from the
    // centre, and there is no laser-off offset.
    std::string out = capture([](FILE* f) { chole({0, 0}, 0.4, 0, Cut.vslow, 1, f); });
    EXPECT_EQ(out,
              " M04 ( Laser On )\r\n"
              " G91 F254.00 X -0.200\r\n"
              " G2  F127.00 X0 Y0 I  0.200 J0\r\n"
              " G1  F254.00 X  0.200\r\n"
              " M05 ( Laser Off )\r\n");
    out = capture([](FILE* f) { chole({0, 0}, 0, 0, Cut.vslow, 2, f); });
    EXPECT_EQ(out, " M04 ( Laser On )\r\n G4 X0.5\r\n M05 ( Laser Off )\r\n");
}

TEST(CutHole, CircleHasTheRadiusAndCentre)
{
    for (bool in : {false, true}) {
        cuttable tab(in);
        Head.Autofocus = 2;
        Head.lastloc = {5 * Cut.SF, 5 * Cut.SF};
        vect2 c = {20 * Cut.SF, -7 * Cut.SF};
        double d = 3 * Cut.SF - Cut.bwid;
        std::vector<gstep> s =
            simulate(capture([&](FILE* f) { chole(c, d, 0, Cut.vslow, 2, f); }), Head.lastloc, 0);
        int circles = 0;
        for (const gstep& g : s) {
            if (!g.arc)
                continue;
            circles++;
            EXPECT_TRUE(g.on);
            EXPECT_NEAR(g.centre.x, c.x, 1e-5);
            EXPECT_NEAR(g.centre.y, c.y, 1e-5);
            EXPECT_NEAR(std::hypot(g.from.x - c.x, g.from.y - c.y), d / 2, 1e-5);
        }
        EXPECT_EQ(circles, 2);
        // The head stops five beam widths inside the leftmost point.
        EXPECT_NEAR(s.back().to.x, c.x - d / 2 + 5 * Cut.bwid, 1e-5);
        EXPECT_NEAR(Head.lastloc.x, c.x - d / 2 + 5 * Cut.bwid, 1e-12);
        EXPECT_NEAR(Head.lastloc.y, c.y, 1e-12);
    }
}

TEST(CutSlit, LongSlitsAreSplitWithBridges)
{
    cuttable tab;
    struct row {
        int type;
        double len;
        int pieces;
    };
    // 100 mm: 99.95 mm of path, halves of 49.7 are split again: 4 pieces, 3 bridges.
    const row rows[] = {{M_telk2, 100, 4}, {M_quill, 100, 1}, {M_telk2, 40, 1}, {M_telk2, 60, 2}};
    for (const row& t : rows) {
        inst = t.type;
        Head.lastloc = {0, 0};
        std::string out = capture([&](FILE* f) {
            crect({0, 0}, {t.len, 0}, 1, 0, Cut.slow, 1, f);
        });
        EXPECT_EQ(count(out, " M04"), t.pieces) << t.len;
        // x extent of the path of each piece, in cutting order (left to right).
        std::vector<std::pair<double, double>> span;
        bool was = false;
        for (const gstep& g : simulate(out, {0, 0}, 0)) {
            if (g.on && !was)
                span.push_back({1e9, -1e9});
            if (g.on) {
                span.back().first = std::min({span.back().first, g.from.x, g.to.x});
                span.back().second = std::max({span.back().second, g.from.x, g.to.x});
            }
            was = g.on;
        }
        ASSERT_EQ(span.size(), size_t(t.pieces));
        EXPECT_NEAR(span.front().first, 0.025, 1e-3);
        EXPECT_NEAR(span.back().second, t.len - 0.025, 1e-3);
        // Material left between pieces: the gap, stretched by (x + beam) / x.
        for (size_t i = 1; i < span.size(); i++)
            EXPECT_NEAR(span[i].first - span[i - 1].second - 0.05, 0.5, 2e-3) << t.len;
    }
}

TEST(CutSlit, AbsoluteOrRelativeCutting)
{
    cuttable tab;
    tab.rec[1].dmx = 20;
    struct row {
        double len;
        int focus;
        const char* mode;
    };
    const row rows[] = {{30, 2, " G90 F254.0 M04"}, {30, 0, " G91 F254.0 M04"},
                        {10, 2, " G91 F254.0 M04"}};
    for (const row& t : rows) {
        Head.Autofocus = t.focus;
        std::string out = capture([&](FILE* f) {
            crect({0, 0}, {t.len, 0}, 2, 0, Cut.slow, 1, f);
        });
        EXPECT_NE(out.find(t.mode), std::string::npos) << t.len << " " << t.focus;
        // Either way the cut is the rectangle less the beam: 29.95 or 9.95 by 1.95.
        double cut = 0;
        for (const gstep& g : simulate(out, {0, 0}, 0))
            if (g.on)
                cut += length(g);
        double x = t.len - 0.05, y = 1.95, lead = (2 + std::sqrt(2.0)) * 0.25;
        EXPECT_NEAR(cut, 2 * (x + y) + lead, 1e-2) << t.len << " " << t.focus;
    }
}

TEST(CutSlit, DegenerateSlitsAreSingleLines)
{
    cuttable tab;
    struct row {
        double len, width;
        vect2 along;   // the one cut, from D
    };
    // Length at most a beam width: one line across; width at most a beam: along.
    const row rows[] = {{0.04, 2, {0, 1.95}}, {10, 0.05, {9.95, 0}}};
    for (const row& t : rows) {
        for (int passes : {1, 2}) {
            std::string out = capture([&](FILE* f) {
                crect({0, 0}, {t.len, 0}, t.width, 0, Cut.slow, passes, f);
            });
            std::vector<gstep> s = simulate(out, Head.lastloc, 0);
            std::vector<gstep> on;
            for (const gstep& g : s)
                if (g.on)
                    on.push_back(g);
            ASSERT_EQ(on.size(), size_t(passes)) << t.len;
            for (const gstep& g : on) {
                EXPECT_NEAR(g.to.x - g.from.x, t.along.x, 1e-3);
                EXPECT_NEAR(g.to.y - g.from.y, t.along.y, 1e-3);
            }
            // The second pass starts where the first did.
            EXPECT_NEAR(on.back().from.x, on.front().from.x, 1e-3);
            EXPECT_NEAR(on.back().from.y, on.front().from.y, 1e-3);
        }
    }
}

TEST(CutSlot, StadiumCloses)
{
    for (bool in : {false, true}) {
        cuttable tab(in, 0);
        adjustment w = {0, Cut.bwid / Cut.SF, 0.02};
        std::vector<gstep> s =
            simulate(capture([&](FILE* f) { a_slot(323, 120, 6, 10, w, f); }), Head.lastloc, 0);
        double th = 120 * M_PI / 180;
        vect2 q = {323 * Cut.SF * std::cos(th), 323 * Cut.SF * std::sin(th)};
        double e = Cut.SF * (10 - 0.05 + 0.02), k = Cut.SF * (6 - 0.05 + 0.02) / 2;
        double tol = 3e-3 * Cut.SF;   // end points are written to 0.001 mm or 0.00001 inch
        int arcs = 0;
        for (const gstep& g : s) {
            if (!g.arc)
                continue;
            arcs++;
            // Each half circle has radius k about an end centre e/2 from Q.
            EXPECT_NEAR(std::hypot(g.from.x - g.centre.x, g.from.y - g.centre.y), k, tol);
            EXPECT_NEAR(std::hypot(g.to.x - g.centre.x, g.to.y - g.centre.y), k, tol);
            EXPECT_NEAR(std::hypot(g.centre.x - q.x, g.centre.y - q.y), e / 2, tol);
        }
        EXPECT_EQ(arcs, 4);
        EXPECT_NEAR(s.back().to.x, s[1].from.x, tol);   // back at the start
        EXPECT_NEAR(s.back().to.y, s[1].from.y, tol);
    }
}

TEST(CutArc, QuarterTurnInChords)
{
    cuttable tab;
    vect2 last = {35, 0};
    std::string out = capture([&](FILE* f) { cutarc(&last, {-35, 0}, 0.25, f); });
    std::vector<gstep> s = simulate(out, {35, 0}, 0);
    ASSERT_EQ(s.size(), 39u);   // nsides 38, one more chord
    for (const gstep& g : s)   // within the printed precision of 0.001 mm
        EXPECT_NEAR(std::hypot(g.to.x, g.to.y), 35, 7.1e-4);
    EXPECT_NEAR(s.back().to.x, 0, 1e-12);
    EXPECT_NEAR(s.back().to.y, 35, 1e-12);
    EXPECT_NEAR(last.x, 0, 1e-12);
    EXPECT_NEAR(last.y, 35, 1e-12);
    // Negative turns run clockwise.
    last = {35, 0};
    s = simulate(capture([&](FILE* f) { cutarc(&last, {-35, 0}, -0.25, f); }), {35, 0}, 0);
    EXPECT_NEAR(s.back().to.y, -35, 1e-12);
}

TEST(CutSegment, RelativeHeightsAddUp)
{
    cuttable tab(false, 0);
    tab.rec[0].curve = {0.6, 0.6};
    // Steps along a radius, each raising the surface by less than 0.1 mm: the
    // height handed back stays at the last one written, so the climb is written
    // once it has added up, and the written heights sum to the real climb.
    vect2 last = {200, 0};
    double h = maskz(last), written = 0;
    std::string out = capture([&](FILE* f) {
        for (int i = 0; i < 40; i++)
            h = cutdif(&last, {0.5, 0}, h, f);
    });
    for (const gstep& g : simulate(" G91\r\n" + out, {0, 0}, 0))
        written = g.z;
    EXPECT_GT(count(out, "Z"), 0);
    EXPECT_LT(count(out, "Z"), 40);
    EXPECT_NEAR(maskz({200, 0}) + written, maskz(last), 0.1 + 1e-3);
    EXPECT_NEAR(h, maskz({200, 0}) + written, 1e-3);
}
