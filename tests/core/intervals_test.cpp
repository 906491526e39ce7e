/*
 * Tests the interval and bounding-box helpers: how one interval overlaps another, how a box merges
 * the classes of its two axes, how intervals and boxes are built and extended, and the boxes of
 * spectra and slit shapes. The rotated-rectangle cases compare bbslit with a box built directly
 * from the rectangle's four corners, so any angle is checked against exact geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/intervals.h"

namespace {

TEST(Intervals, OverlapClasses)
{
    const struct {
        intval a, b;
        int cls;
    } cases[] = {
        {{1, 2}, {0, 3}, OV_INSIDE},  {{0, 3}, {1, 2}, OV_COVERS},
        {{0, 1.5}, {1, 2}, OV_PARTIAL}, {{1.5, 3}, {1, 2}, OV_PARTIAL},
        {{3, 4}, {1, 2}, OV_NONE},    {{-1, 0}, {1, 2}, OV_NONE},
        {{0, 1}, {1, 2}, OV_PARTIAL},  // touching ends meet
        {{1, 2}, {1, 2}, OV_INSIDE},
        // a.lo > a.hi: the combinations a proper interval cannot give
        {{1.5, 0}, {1, 2}, OV_PARTIAL}, {{3, 0}, {1, 2}, OV_COVERS}, {{3, 1.5}, {1, 2}, OV_PARTIAL},
    };
    // The class describes a relative to b. INSIDE means a lies within b, COVERS means a holds b,
    // PARTIAL means they share only part, and NONE means they are apart. Equal intervals count as
    // INSIDE, and ends that merely touch count as PARTIAL. The reversed cases show that a is not
    // put in order first.
    for (const auto& c : cases)
        EXPECT_EQ(ovr_lap(c.a, c.b), c.cls) << c.a.lo << ".." << c.a.hi;
}

TEST(Intervals, BoxOverlap)
{
    bbox b{{0, 10}, {0, 10}};
    // A box merges its axes. PARTIAL on either axis gives PARTIAL. Both inside gives INSIDE, and
    // both covering gives COVERS. Apart on one axis gives NONE whatever the other axis does.
    EXPECT_EQ(bbover({{5, 15}, {-1, 11}}, b), OV_PARTIAL);  // partial on x, covers on y
    EXPECT_EQ(bbover({{1, 2}, {3, 4}}, b), OV_INSIDE);
    EXPECT_EQ(bbover({{-1, 11}, {-1, 11}}, b), OV_COVERS);
    EXPECT_EQ(bbover({{-5, -1}, {3, 4}}, b), OV_NONE);
    EXPECT_EQ(bbover({{1, 2}, {20, 30}}, b), OV_NONE);
}

TEST(Intervals, Construction)
{
    // interval puts its bounds in order, so interval(3, -1) is [-1, 3]. inintv gives 1 inside with
    // the ends included, 2 above and 0 below. intex moves hi to 7, so the length is 8 and the mean
    // is 3. intlen of the reversed {5, 1} is still 4.
    intval v = interval(3, -1);
    EXPECT_EQ(v.lo, -1);
    EXPECT_EQ(v.hi, 3);
    EXPECT_EQ(inintv(-1, v), 1);
    EXPECT_EQ(inintv(3.5, v), 2);
    EXPECT_EQ(inintv(-2, v), 0);
    v = intex(v, 7);
    EXPECT_EQ(v.hi, 7);
    EXPECT_DOUBLE_EQ(intlen(v), 8);
    EXPECT_DOUBLE_EQ(intmean(v), 3);
    EXPECT_DOUBLE_EQ(intlen({5, 1}), 4);

    // boundbv2 takes the min and max of two points on each axis, boundex stretches a box to take
    // in a point, and boundor joins two boxes. The unchanged y.lo of -2 shows that the join only
    // widens.
    bbox b = boundbv2({4, -2}, {1, 6});
    EXPECT_EQ(b.x.lo, 1);
    EXPECT_EQ(b.x.hi, 4);
    EXPECT_EQ(b.y.lo, -2);
    EXPECT_EQ(b.y.hi, 6);
    b = boundex(b, {10, 0});
    EXPECT_EQ(b.x.hi, 10);
    b = boundor(b, boundbox({-3, 0}, {7, 8}));
    EXPECT_EQ(b.x.lo, -3);
    EXPECT_EQ(b.y.hi, 8);
    EXPECT_EQ(b.y.lo, -2);
}

TEST(Intervals, SpectrumBoxes)
{
    spect s{};
    s.e1.r = {1, 5};
    s.e1.u = {2, -5};
    s.e1.p = {0.5, 0};
    s.e2.r = {3, 6};
    s.e2.u = {4, -4};
    s.e2.p = {4.5, 1};
    // An edge's box spans its r, u and p points. For e1, x runs from p.x 0.5 to u.x 2. bbspec
    // joins both edges, so y runs from e1's u.y of -5 to e2's r.y of 6.
    bbox e = bbedge(s.e1);
    EXPECT_EQ(e.x.lo, 0.5);
    EXPECT_EQ(e.x.hi, 2);
    bbox b = bbspec(&s);
    EXPECT_EQ(b.x.lo, 0.5);
    EXPECT_EQ(b.x.hi, 4.5);
    EXPECT_EQ(b.y.lo, -5);
    EXPECT_EQ(b.y.hi, 6);
}

// The box of a rotated rectangle must hold exactly its four corners.
bbox corners(vect2 p, const slit& t)
{
    double c = std::cos(t.angle), s = std::sin(t.angle), w = t.width / 2;
    // Reversed huge bounds make the box empty, so the first corner sets both ends of each axis.
    bbox b{{1e300, -1e300}, {1e300, -1e300}};
    // The rectangle reaches alen behind p and blen ahead of it along the angle, and half the width
    // to each side. Each corner is rotated by the angle and shifted by p.
    for (double along : {-t.alen, t.blen})
        for (double side : {-w, w}) {
            double x = p.x + along * c - side * s, y = p.y + along * s + side * c;
            b = {{std::min(b.x.lo, x), std::max(b.x.hi, x)},
                 {std::min(b.y.lo, y), std::max(b.y.hi, y)}};
        }
    return b;
}

TEST(Intervals, SlitBoxes)
{
    const double deg = M_PI / 180;
    const struct {
        vect2 p;
        slit t;
        bbox box;
    } cases[] = {
        {{5, 5}, {0, CIRCLE, 2, 0, 0, 0}, {{4, 6}, {4, 6}}},
        {{0, 0}, {0, RECTANGLE, 2, 3, 4, 0}, {{-3, 4}, {-1, 1}}},
        {{0, 0}, {0, RECTANGLE, 2, 3, 4, 90 * deg}, {{-1, 1}, {-3, 4}}},
        {{1, 1}, {0, SQUARE, 2, 1, 1, 0}, {{0, 2}, {0, 2}}},
        {{0, 0}, {0, SPACED_CROSS, 2, 3, 4, 0.3}, {{-8, 8}, {-8, 8}}},
        {{2, 3}, {0, 7, 2, 3, 4, 0}, {{0, 0}, {0, 0}}},  // unknown shape
    };
    for (const auto& c : cases) {
        bbox b = bbslit(c.p, c.t);
        EXPECT_NEAR(b.x.lo, c.box.x.lo, 1e-12) << c.t.shape;
        EXPECT_NEAR(b.x.hi, c.box.x.hi, 1e-12) << c.t.shape;
        EXPECT_NEAR(b.y.lo, c.box.y.lo, 1e-12) << c.t.shape;
        EXPECT_NEAR(b.y.hi, c.box.y.hi, 1e-12) << c.t.shape;
    }
    // Angles in several quadrants, negative and past 180 degrees included, must match the exact
    // corner box to 1e-12.
    for (double a : {30.0, -30.0, 120.0, 210.0}) {
        slit t{0, RECTANGLE, 1.5, 3, 7, a * deg};
        vect2 p{2, -1};
        bbox b = bbslit(p, t), k = corners(p, t);
        EXPECT_NEAR(b.x.lo, k.x.lo, 1e-12) << a;
        EXPECT_NEAR(b.x.hi, k.x.hi, 1e-12) << a;
        EXPECT_NEAR(b.y.lo, k.y.lo, 1e-12) << a;
        EXPECT_NEAR(b.y.hi, k.y.hi, 1e-12) << a;
    }
}

TEST(Intervals, WithinAndOverlap)
{
    const struct {
        double a, x, b;
        int r;
    } w[] = {{5, 6, 1, 0}, {5, 0, 1, 2}, {5, 3, 1, 1}, {1, 1, 5, 1},
             {1, 0, 5, 0}, {1, 6, 5, 2}, {5, 5, 1, 1}};
    // The bounds may come in either order. within gives 1 for x between them, ends included. It
    // gives 0 for x past a and 2 for x past b: with a = 5 and b = 1, x = 6 gives 0 and x = 0 gives
    // 2.
    for (const auto& c : w)
        EXPECT_EQ(within(c.a, c.x, c.b), c.r) << c.a << " " << c.x << " " << c.b;

    const struct {
        double x, y, a, b;
        bool r;
    } o[] = {{3, 0, 1, 2, true},  {0, 0.5, 1, 2, false}, {2, 3, 2, 1, true},
             {1.5, 1.6, 2, 1, true}, {3, 4, 1, 2, false}, {-1, -2, 0, 5, false}};
    // overlap takes both pairs in either order and counts touching ends as overlap: (2, 3) against
    // (2, 1) is true.
    for (const auto& c : o)
        EXPECT_EQ(overlap(c.x, c.y, c.a, c.b), c.r) << c.x << " " << c.y;
}

}  // namespace
