// The move: tolerance, slew restore, descent, splitting and detours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "brenlow/gcode.h"
#include "brenlow/shapes.h"
#include "cutfixture.h"

namespace {

struct segment {
    vect2 a, b;
    bool on;
};

// Replays the absolute X/Y words and laser switches of newloc output from start.
std::vector<segment> replay(const std::string& out, vect2 start, bool on)
{
    std::vector<segment> segs;
    vect2 at = start;
    for (const std::string& line : crlf_lines(out)) {
        if (line.find("M04") != std::string::npos)
            on = true;
        if (line.find("M05") != std::string::npos)
            on = false;
        size_t x = line.find(" X"), y = line.find(" Y");
        if (x == std::string::npos || y == std::string::npos)
            continue;
        vect2 to = {std::atof(line.c_str() + x + 2), std::atof(line.c_str() + y + 2)};
        segs.push_back({at, to, on});
        at = to;
    }
    return segs;
}

double segdist(const segment& s, vect2 c)
{
    double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, dd = dx * dx + dy * dy;
    double t = dd == 0 ? 0 : ((c.x - s.a.x) * dx + (c.y - s.a.y) * dy) / dd;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(s.a.x + t * dx - c.x, s.a.y + t * dy - c.y);
}

}  // namespace

TEST(GcodeMove, ShorterThanTheToleranceWritesNothing)
{
    cuttable tab;
    double h = 0;
    // Laser off: 0.01 mm in position and height.
    std::string out = capture([&](FILE* f) { h = newloc({10, 10}, 0.004, {10.005, 10}, f); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(h, 0.004);   // the caller's height, not the surface's
    EXPECT_EQ(Head.lastz, 0.004);
    Head.Laseron = 1;   // laser on: 0.001 mm
    out = capture([&](FILE* f) { h = newloc({10, 10}, 0, {10.005, 10}, f); });
    EXPECT_EQ(out, " X 10.005  Y 10.000\r\n");
}

TEST(GcodeMove, SlewRestoredAfterLaserOffOnly)
{
    cuttable tab;
    std::string out = capture([](FILE* f) {
        lasermode(Laser_off, f);
        newloc({0, 0}, 0, {10, 5}, f);
        newloc({10, 5}, 0, {20, 5}, f);
        lasermode(Laser_on, f);
        newloc({20, 5}, 0, {30, 5}, f);
    });
    EXPECT_EQ(out,
              " M05 ( Laser Off )\r\n"
              " G90 F2032.0\r\n"
              " X 10.000  Y  5.000\r\n"
              " X 20.000  Y  5.000\r\n"
              " M04 ( Laser On )\r\n"
              " X 30.000  Y  5.000\r\n");
    EXPECT_EQ(Head.lastloc.x, 30);
}

TEST(GcodeMove, DescentIsABlockOfItsOwn)
{
    cuttable tab;
    Cut.Zoff = 1.27;
    // After a bridge the laser is off with SetSlew clear: the head comes down in a
    // block of its own, so that it is at the surface before it moves across.
    std::string out = capture([](FILE* f) { newloc({0, 0}, 0, {10, 0}, f); });
    EXPECT_EQ(out, "  Z  1.270\r\n X 10.000  Y  0.000\r\n");
    Head.SetSlew = 1;
    out = capture([](FILE* f) { newloc({10, 0}, 0, {20, 0}, f); });
    EXPECT_EQ(out, " G90 F2032.0  Z  1.270\r\n X 20.000  Y  0.000\r\n");
    // 9 mm or more above the surface: no descent.
    out = capture([](FILE* f) { newloc({20, 0}, 11, {30, 0}, f); });
    EXPECT_EQ(out, " X 30.000  Y  0.000  Z  1.270\r\n");
}

TEST(GcodeMove, LongMovesSplitWithAutofocusOn)
{
    cuttable tab;
    tab.rec[1].dmx = 10;
    Head.Autofocus = 2;
    struct row {
        double length;
        std::vector<double> ends;
    };
    const row rows[] = {
        {100, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {25, {10, 17.5, 25}},
        {10, {10}},
    };
    for (const row& t : rows) {
        std::string out = capture([&](FILE* f) { newloc({0, 0}, 0, {t.length, 0}, f); });
        std::vector<segment> s = replay(out, {0, 0}, false);
        ASSERT_EQ(s.size(), t.ends.size()) << t.length;
        for (size_t i = 0; i < s.size(); i++)
            EXPECT_NEAR(s[i].b.x, t.ends[i], 1e-9);
    }
    Head.Autofocus = 1;   // held but not on: whole
    EXPECT_EQ(replay(capture([](FILE* f) { newloc({0, 0}, 0, {100, 0}, f); }), {0, 0}, false).size(),
              1u);
}

TEST(GcodeMove, ExactStopFramesTheChain)
{
    cuttable tab;
    tab.rec[1].dmx = 10;
    Head.Autofocus = 2;
    Head.Astop = 1;
    std::vector<std::string> l = crlf_lines(capture([](FILE* f) { newloc({0, 0}, 0, {30, 0}, f); }));
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l.front(), " G64 ( Not exact stop )");
    EXPECT_EQ(l.back(), " G61  ( Exact Stop Mode )");
    Head.Autofocus = 0;
    EXPECT_EQ(capture([](FILE* f) { newloc({30, 0}, 0, {0, 0}, f); }), " X  0.000  Y  0.000\r\n");
}

TEST(GcodeMove, ZeroStepLimitDoesNotRecurse)
{
    cuttable tab;
    tab.rec[1].dmx = 0;   // Afoc 0 in the configuration
    Head.Autofocus = 2;
    EXPECT_EQ(capture([](FILE* f) { newloc({0, 0}, 0, {300, 0}, f); }), " X300.000  Y  0.000\r\n");
}

TEST(GcodeDetour, AroundACircleOnTheCentreSide)
{
    cuttable tab;
    tab.avoid({{nullptr, nullptr, 0, 100, 5}});
    std::string out = capture([](FILE* f) { newloc({-50, 90}, 0, {50, 90}, f); });
    std::vector<segment> s = replay(out, {-50, 90}, false);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_LT(s[0].b.y, 90);   // the waypoint lies towards the mask centre
    for (const segment& g : s)
        EXPECT_GE(segdist(g, {0, 100}), 20 - 1e-3);
    EXPECT_EQ(s[1].b.x, 50);
}

TEST(GcodeDetour, HardCasesEnd)
{
    struct row {
        const char* what;
        vect2 a, b;
        bool stops;  // the end lies inside: the head stops on the edge
    };
    // Through the centre (the waypoint is exactly tangent), a start at the centre,
    // a start and an end inside the reach.
    const row rows[] = {
        {"through the centre", {-50, 100}, {50, 100}, false},
        {"start at the centre", {0, 100}, {50, 100}, false},
        {"start inside", {5, 95}, {50, 90}, false},
        {"end inside", {50, 90}, {-4, 92}, true},
    };
    for (const row& t : rows) {
        cuttable tab;
        tab.avoid({{nullptr, nullptr, 0, 100, 5}});
        std::string out = capture([&](FILE* f) { newloc(t.a, 0, t.b, f); });
        std::vector<segment> s = replay(out, t.a, false);
        ASSERT_FALSE(s.empty()) << t.what;
        EXPECT_LE(s.size(), 8u) << t.what;
        EXPECT_EQ(out.find("nan"), std::string::npos) << t.what;
        if (t.stops) {
            EXPECT_NEAR(std::hypot(s.back().b.x, s.back().b.y - 100), 20, 1e-3) << t.what;
        } else {
            EXPECT_NEAR(s.back().b.x, t.b.x, 1e-3) << t.what;
            EXPECT_NEAR(s.back().b.y, t.b.y, 1e-3) << t.what;
        }
        // Apart from the radial way out of a start inside, no piece passes within reach.
        for (const segment& g : s) {
            if (std::hypot(g.a.x, g.a.y - 100) >= 20 - 1e-3) {
                EXPECT_GE(segdist(g, {0, 100}), 20 - 1e-3) << t.what;
            }
        }
    }
}

TEST(GcodeDetour, OverlappingCirclesAreBounded)
{
    cuttable tab;
    // A wall of circles across the path: no way round on the centre side.
    tab.avoid({{nullptr, nullptr, 0, 100, 5}, {nullptr, nullptr, 0, 70, 5},
               {nullptr, nullptr, 0, 40, 5}, {nullptr, nullptr, 0, 10, 5},
               {nullptr, nullptr, 0, -20, 5}, {nullptr, nullptr, 0, -50, 5}});
    std::string out = capture([](FILE* f) { newloc({-60, 90}, 0, {60, 90}, f); });
    std::vector<segment> s = replay(out, {-60, 90}, false);
    EXPECT_LT(s.size(), 200u);
    EXPECT_NEAR(s.back().b.x, 60, 1e-3);
}

TEST(GcodeDetour, LaserIsNeverOnAcrossACircle)
{
    cuttable tab;
    tab.avoid({{nullptr, nullptr, 0, 100, 5}});
    Head.Laseron = 1;
    std::string out = capture([](FILE* f) { newloc({-50, 100}, 0, {50, 100}, f); });
    std::vector<segment> s = replay(out, {-50, 100}, true);
    EXPECT_EQ(count(out, "M05"), 1);
    EXPECT_EQ(count(out, "M04"), 1);
    EXPECT_EQ(count(out, " G90 F"), 0);   // the crossing keeps the cutting feed
    EXPECT_EQ(Head.Laseron, 1);
    double cut = 0;
    for (const segment& g : s) {
        if (g.on) {
            EXPECT_GE(segdist(g, {0, 100}), 20 - 1e-3);
            cut += std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
        }
    }
    EXPECT_NEAR(cut, 60, 1e-3);   // 100 less the 40 within reach
    EXPECT_NEAR(s.back().b.x, 50, 1e-9);
}

TEST(GcodeDetour, CutEndingInsideLeavesTheLaserOff)
{
    cuttable tab;
    tab.avoid({{nullptr, nullptr, 0, 100, 5}});
    Head.Laseron = 1;
    std::string out = capture([](FILE* f) { newloc({-50, 100}, 0, {0, 105}, f); });
    // Within the printed precision of the end points.
    for (const segment& g : replay(out, {-50, 100}, true)) {
        if (g.on) {
            EXPECT_GE(segdist(g, {0, 100}), 20 - 1e-3);
        }
    }
    EXPECT_EQ(Head.Lhold, 1) << "the laser is held off";
    EXPECT_EQ(count(out, "M05"), 1);
    EXPECT_EQ(count(out, "M04"), 0);
    Head.Lhold = 0;
}

// A cut that ends inside a circle waits on its edge; the next piece of the path,
// from inside to beyond the circle, goes round the edge with the laser off and the
// laser comes on again where the path leaves the circle. Switching the laser while
// the head waits writes nothing.
TEST(GcodeDetour, CutGoesOnWhereItLeavesTheCircle)
{
    cuttable tab;
    tab.avoid({{nullptr, nullptr, 0, 100, 5}});
    Head.Laseron = 1;
    std::string out = capture([](FILE* f) {
        vect2 at = {-50, 100};
        double z = cutabs(&at, {50, 5}, 0, f);      // ends at (0, 105), inside
        lasermode(Laser_off, f);                    // a bridge of the caller's
        z = cutabs(&at, {1, 0}, z, f);              // still inside
        lasermode(Laser_on, f);
        cutabs(&at, {0, -55}, z, f);                // leaves at (1, 80)
    });
    EXPECT_EQ(count(out, "M05"), 1) << out;
    EXPECT_EQ(count(out, "M04"), 1) << out;
    EXPECT_EQ(Head.Lhold, 0);
    EXPECT_EQ(Head.Laseron, 1);
    std::vector<segment> s = replay(out, {-50, 100}, true);
    ASSERT_FALSE(s.empty());
    EXPECT_NEAR(s.back().b.x, 1, 1e-3);
    EXPECT_NEAR(s.back().b.y, 50, 1e-3);
    double cut = 0;
    for (const segment& g : s) {
        EXPECT_GE(segdist(g, {0, 100}), 20 - 1e-3) << "no piece within reach";
        if (g.on)
            cut += std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
    }
    // Up to the edge on the way in (30.381 mm), and from where the path leaves it
    // at y = 100 - sqrt(399) down to y = 50.
    EXPECT_NEAR(cut, 30.381 + 50 - std::sqrt(399.0), 2e-3);
}

TEST(GcodeMove, NegativeVoranFlangeWritesNoMoves)
{
    cuttable tab(false, 0);
    Cut.flange = -1;
    double h = 0;
    EXPECT_EQ(capture([&](FILE* f) { h = newloc({0, 0}, 0, {50, 0}, f); }), "");
    EXPECT_EQ(Head.lastloc.x, 50);
}

TEST(GcodeMove, SplitPiecesAreNotSplitAgainByRounding)
{
    // In inches a piece of exactly dmx measured again came out a little longer and
    // was halved: 328 mm gave 4 pieces instead of 125, 101.5, 101.5.
    for (bool in : {false, true}) {
        cuttable tab(in, 0);
        Head.Autofocus = 2;
        vect2 b = {-166.361 * Cut.SF, 282.676 * Cut.SF};
        std::vector<segment> s = replay(capture([&](FILE* f) { newloc({0, 0}, 0, b, f); }),
                                        {0, 0}, false);
        ASSERT_EQ(s.size(), 3u) << (in ? "inch" : "mm");
        EXPECT_NEAR(std::hypot(s[0].b.x, s[0].b.y) / Cut.SF, 125, 1e-3);
    }
}
