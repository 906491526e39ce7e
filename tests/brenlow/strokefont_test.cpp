// The stroke font: glyph measures of the Hershey simplex Roman font, layout along
// straight and circular baselines, and the engraving pen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brenlow/gcode.h"
#include "brenlow/strokefont.h"
#include "cutfixture.h"

namespace {

struct stroke {
    vect2 p;
    int pen;
};

void record(vect2 p, int pen, void* par)
{
    static_cast<std::vector<stroke>*>(par)->push_back({p, pen});
}

}  // namespace

TEST(StrokeFont, HersheySimplexMeasures)
{
    // Hershey simplex Roman: blank 16 wide, "W" 24, "A" 18, "I" 8; capitals 21
    // high, descenders to -7, at most 55 points.
    EXPECT_EQ(chwid(' '), 16);
    EXPECT_EQ(chwid('W'), 24);
    EXPECT_EQ(chwid('A'), 18);
    EXPECT_EQ(chwid('I'), 8);
    EXPECT_EQ(chwid(127), 0);
    EXPECT_EQ(chwid(31), 0);
    EXPECT_EQ(chwid(-3), 0);
    EXPECT_DOUBLE_EQ(strwid("WW"), 48.0 / 21);
    EXPECT_EQ(strwid(""), 0);
    EXPECT_EQ(strwid(nullptr), 0);
    int lo = 0, hi = 0;
    for (int c = 32; c <= 126; c++) {
        const int* g = simplex[c - 32];
        EXPECT_LE(g[0], 55);
        for (int i = 0; i < g[0]; i++) {
            if (g[2 + 2 * i] == -1 && g[3 + 2 * i] == -1)
                continue;
            EXPECT_GE(g[2 + 2 * i], 0);
            EXPECT_LE(g[2 + 2 * i], 26);
            lo = std::min(lo, g[3 + 2 * i]);
            hi = std::max(hi, g[3 + 2 * i]);
        }
    }
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(hi, 25);
    const int I[] = {2, 8, 4, 21, 4, 0};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(simplex['I' - 32][i], I[i]);
}

TEST(StrokeFont, GlyphStrokes)
{
    std::vector<stroke> s;
    double h = 4.2;
    double adv = chrplot({10, 20}, {h, 0}, 0, 'I', record, &s);
    EXPECT_DOUBLE_EQ(adv, 8 * h / 21);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].pen, -1);
    EXPECT_EQ(s[0].p.x, 10);
    EXPECT_EQ(s[1].pen, 0);
    EXPECT_NEAR(s[1].p.x, 4 * h / 21, 1e-15);
    EXPECT_NEAR(s[1].p.y, h, 1e-15);
    EXPECT_EQ(s[2].pen, 1);
    EXPECT_NEAR(s[2].p.y, 0, 1e-15);
    EXPECT_EQ(s[3].pen, 0);   // the pen is lifted at the end
    // A base along +y turns the glyph by 90 degrees.
    s.clear();
    chrplot({0, 0}, {0, h}, 0, 'I', record, &s);
    EXPECT_NEAR(s[1].p.x, -h, 1e-15);
    EXPECT_NEAR(s[1].p.y, 4 * h / 21, 1e-15);
    // Outside 32 to 126 nothing is drawn.
    s.clear();
    EXPECT_EQ(chrplot({0, 0}, {h, 0}, 0, 7, record, &s), 0);
    EXPECT_TRUE(s.empty());
}

TEST(StrokeFont, SlantIsClamped)
{
    struct row {
        double asked, drawn;
    };
    const row rows[] = {{45, 30}, {-20, -15}, {10, 10}};
    for (const row& t : rows) {
        std::vector<stroke> s;
        strplot({0, 0}, {21, 0}, 0, t.asked, "I", record, &s);
        // The top of the stem (4, 21) moves by 21 tan(slant).
        EXPECT_NEAR(s[1].p.x - 4, 21 * std::tan(t.drawn * M_PI / 180), 1e-12) << t.asked;
    }
}

TEST(StrokeFont, TextAlongACircle)
{
    for (double sign : {1.0, -1.0}) {
        const double rho = 50, h = 4;
        std::vector<stroke> s;
        // Start at the bottom of a circle about (0, rho) (or (0, -rho)); letters
        // turn counter-clockwise for positive curvature.
        vect2 centre = {0, sign * rho};
        double total = strplot({0, 0}, {h, 0}, sign / rho, 0, "HELLO W", record, &s);
        std::vector<vect2> origins;
        for (const stroke& k : s)
            if (k.pen == -1)
                origins.push_back(k.p);
        ASSERT_EQ(origins.size(), 7u);
        const char* text = "HELLO W";
        double sum = 0;
        for (size_t i = 0; i < origins.size(); i++) {
            EXPECT_NEAR(std::hypot(origins[i].x - centre.x, origins[i].y - centre.y), rho, 1e-9);
            if (i > 0) {
                double chord = std::hypot(origins[i].x - origins[i - 1].x,
                                          origins[i].y - origins[i - 1].y);
                EXPECT_NEAR(chord, chwid(text[i - 1]) * h / 21, 1e-9);
                // The turn from the centre: sign of the cross product.
                double cross = (origins[i - 1].x - centre.x) * (origins[i].y - centre.y) -
                               (origins[i - 1].y - centre.y) * (origins[i].x - centre.x);
                EXPECT_GT(cross * sign, 0);
            }
            sum += chwid(text[i]) * h / 21;
        }
        EXPECT_NEAR(total, sum, 1e-12);
    }
}

TEST(StrokeFont, EngravingPenWords)
{
    cuttable tab;
    Head.SetSlew = 1;   // after a laser-off feature
    std::string out = capture([](FILE* f) {
        strplot({10, 20}, {4, 0}, 0, 0, "I", pltvoran, f);
    });
    // 'I' at 4/21 scale: the stem from (0.762, 4) to (0.762, 0) relative.
    EXPECT_EQ(out,
              " G90 F2032.0\r\n"
              " X 10.000  Y 20.000\r\n"
              " G91 F2032.0\r\n"
              " X  0.762  Y  4.000\r\n"
              " F304.8 M04 ( Laser On )\r\n"
              " X  0.000  Y -4.000\r\n"
              " F2032.0 M05 ( Laser Off )\r\n");
    EXPECT_NEAR(Head.lastloc.x, 10 + 16.0 / 21, 1e-12);
    EXPECT_NEAR(Head.lastloc.y, 20, 1e-12);
}

TEST(StrokeFont, BlankWritesOnlyTheOriginMove)
{
    cuttable tab;
    Head.SetSlew = 1;
    EXPECT_EQ(capture([](FILE* f) { strplot({5, 5}, {4, 0}, 0, 0, " ", pltvoran, f); }),
              " G90 F2032.0\r\n X  5.000  Y  5.000\r\n");
}

TEST(StrokeFont, EngravingZFollowsTheSurface)
{
    cuttable tab(false, 0);
    tab.rec[0].curve = {0.6, 0.6};
    Head.SetSlew = 1;
    Head.lastloc = {200, 0};
    Head.lastz = maskz(Head.lastloc);
    // A tall letter along the radius: the stem rises by more than 0.1 mm.
    std::string out = capture([](FILE* f) {
        strplot({200, 0}, {0, 40}, 0, 0, "I", pltvoran, f);
    });
    std::vector<gstep> s = simulate(out, Head.lastloc, maskz({200, 0}));
    ASSERT_FALSE(s.empty());
    // Relative Z words appear only for climbs over 0.1 mm and keep the head within
    // 0.1 mm of the surface.
    for (const gstep& g : s)
        EXPECT_NEAR(g.z, maskz(g.to), 0.1 + 1e-3);
    EXPECT_NE(out.find("  Z"), std::string::npos);
}

TEST(StrokeFont, AbsoluteModeIsRestoredAfterARelativeGlyph)
{
    cuttable tab;
    // A one-point glyph leaves G91 in force without switching the laser; the next
    // origin move is within the tolerance and writes nothing of its own.
    Head.SetSlew = 1;
    std::string out = capture([](FILE* f) {
        pltvoran({5, 5}, -1, f);
        pltvoran({1, 1}, 0, f);
        pltvoran({6, 6}, -1, f);
    });
    EXPECT_EQ(out, " G90 F2032.0\r\n X  5.000  Y  5.000\r\n"
                   " G91 F2032.0\r\n X  1.000  Y  1.000\r\n G90\r\n");
    // Between two labels the layout's own move restores absolute mode: the second
    // label's origin, reached already, needs no block of its own.
    out = capture([](FILE* f) {
        strplot({30, 6}, {4, 0}, 0, 0, "I", pltvoran, f);
        newloc(Head.lastloc, Head.lastz, {40, 6}, f);
        strplot({40, 6}, {4, 0}, 0, 0, "I", pltvoran, f);
    });
    EXPECT_EQ(out.find(" G90\r\n"), std::string::npos);
}
