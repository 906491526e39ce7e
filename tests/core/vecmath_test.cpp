/*
 * Tests the 2- and 3-vector and matrix helpers of core/vecmath.h against hand-worked cases. Where
 * a closed form is hard, they are checked against identities on random vectors: a rotated matrix
 * must act like a rotated result, a product like two applications, and a transpose like the
 * adjoint in a dot product. Angle helpers are checked for range at the wrap point and on huge and
 * non-finite inputs, and the integer helpers for floor rounding with negative operands.
 */
#include "core/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr double EPS = 1e-12;

void expect_near3(vect3 a, vect3 b, double tol = EPS)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

vect3 random3(std::mt19937& g)
{
    std::uniform_real_distribution<double> u(-2, 2);
    return {u(g), u(g), u(g)};
}

TEST(Vecmath, ComplexProduct)
{
    // (1 + 2i)(3 + 4i) = 3 + 4i + 6i + 8i² = -5 + 10i.
    vect2 p = cmul({1, 2}, {3, 4});
    EXPECT_DOUBLE_EQ(p.x, -5);
    EXPECT_DOUBLE_EQ(p.y, 10);
}

TEST(Vecmath, Znorm)
{
    // For {0.6, 0, 5}, 0.8 = sqrt(1 - 0.6²); where x² + y² is above 1, as in {1, 1, 5}, the test
    // expects -z.
    struct {
        vect3 a;
        double want;
    } cases[] = {{{0, 0, 5}, 1}, {{0.6, 0, 5}, 0.8}, {{1, 1, 5}, -5}};
    for (auto& c : cases)
        EXPECT_NEAR(znorm(c.a), c.want, EPS) << c.a.x << "," << c.a.y;
}

TEST(Vecmath, ZeroVectorNormalisesToZero)
{
    vect3 z = norm3vect({0, 0, 0});
    EXPECT_EQ(z.x, 0);
    EXPECT_EQ(z.y, 0);
    EXPECT_EQ(z.z, 0);
    vect2 z2 = norm2vect({0, 0});
    EXPECT_EQ(z2.x, 0);
    EXPECT_EQ(z2.y, 0);
}

TEST(Vecmath, SphereAnglesInRange)
{
    // Hours come from the angle in the x-y plane at 15 degrees an hour, and degrees from the tilt
    // toward z: {0, 1, 1} is a quarter turn round, 6 h, and 45 degrees up.
    struct {
        vect3 v;
        double hours, degrees;
    } cases[] = {
        {{-1, 0, 0}, 12, 0},
        {{0, -1, 0}, 18, 0},
        {{0, 1, 1}, 6, 45},
        {{1, -1e-17, 0}, 0, 0},  // a tiny negative angle is 0 h, not 24 h
        {{1, -1e-300, 0}, 0, 0},
    };
    for (auto& c : cases) {
        double h, d;
        vec2had(&h, &d, c.v);
        EXPECT_NEAR(h, c.hours, 1e-12) << c.v.x << "," << c.v.y;
        EXPECT_LT(h, 24);
        EXPECT_GE(h, 0);
        EXPECT_NEAR(d, c.degrees, 1e-12);
    }
    double r, a, lng, lat;
    vec2pol(&r, &a, {1, -1e-17});
    EXPECT_EQ(a, 0);
    vec2sph(&lng, &lat, {1, -1e-17, 0});
    EXPECT_EQ(lng, 0);
    vec2pol(&r, &a, {0, -2});
    EXPECT_DOUBLE_EQ(r, 2);
    // The polar angle lies in [0, 2π), so straight down the y axis is 1.5π rather than -π/2.
    EXPECT_DOUBLE_EQ(a, 1.5 * M_PI);
}

TEST(Vecmath, HoursAndDegreesToVector)
{
    expect_near3(had2vec(6, 0), {0, 1, 0});
    expect_near3(had2vec(3, 90), {0, 0, 1});
    expect_near3(had2vec(12, -60), {-0.5, 0, -std::sqrt(0.75)});
    double h, d;
    vec2had(&h, &d, had2vec(23.5, -33.25));
    EXPECT_NEAR(h, 23.5, 1e-12);
    EXPECT_NEAR(d, -33.25, 1e-12);
}

TEST(Vecmath, Inside)
{
    // 0 means x lies between a and b, ends included, in either order; -1 means beyond a and 1
    // beyond b. With a 3 and b 1, x 5 gives -1 and x 0 gives 1.
    struct {
        double a, x, b;
        int want;
    } cases[] = {{3, 2, 1, 0},  {3, 5, 1, -1}, {3, 0, 1, 1}, {1, 0, 3, -1},
                 {1, 5, 3, 1}, {1, 1, 3, 0},  {1, 3, 3, 0}, {2, 2, 2, 0}};
    for (auto& c : cases)
        EXPECT_EQ(inside(c.a, c.x, c.b), c.want) << c.a << " " << c.x << " " << c.b;
}

TEST(Vecmath, SegmentDistance)
{
    // The segment runs from the origin to a.
    struct {
        vect2 a, p;
        double want;
    } cases[] = {
        {{4, 0}, {2, 3}, 3},   // foot inside the segment
        {{4, 0}, {-3, 4}, 5},  // before the start
        {{4, 0}, {7, 4}, 5},   // past the end
        {{0, 0}, {3, 4}, 5},   // zero segment: distance to the origin
    };
    for (auto& c : cases)
        EXPECT_NEAR(dseg2(c.a, c.p), c.want, EPS) << c.p.x << "," << c.p.y;
}

TEST(Vecmath, ParallelogramDistance)
{
    // Inside the parallelogram spanned by a and b, the result is minus the distance to the nearest
    // edge, so (1, 0.5) in the 2 by 1 box gives -0.5; outside, it is the distance to the nearest
    // point, as 5 from corner (2, 1) for (5, 5).
    struct {
        vect2 a, b, p;
        double want;
    } cases[] = {
        {{2, 0}, {0, 1}, {1, 0.5}, -0.5},
        {{2, 0}, {0, 1}, {1, 2}, 1},
        {{2, 0}, {0, 1}, {1.9, 0.5}, -0.1},
        {{2, 0}, {0, 1}, {5, 5}, 5},           // off the far corner (2, 1)
        {{2, 0}, {1, 1}, {1.2, 0.9}, -0.1},    // slanted: inside near the top edge
        {{2, 0}, {0, 0}, {1, 3}, 3},           // zero b: the segment along a
        {{0, 0}, {0, 2}, {4, 1}, 4},           // zero a: the segment along b
    };
    for (auto& c : cases)
        EXPECT_NEAR(dparel(c.a, c.b, c.p), c.want, 1e-12) << c.p.x << "," << c.p.y;
}

TEST(Vecmath, QuarterTurns)
{
    // Axes 1, 2 and 3 are x, y and z, and a positive angle turns by the right-hand rule: about z,
    // x goes to y; about y, x goes to -z.
    struct {
        vect3 v;
        int axis;
        vect3 want;
    } cases[] = {
        {{1, 0, 0}, 3, {0, 1, 0}},
        {{1, 0, 0}, 2, {0, 0, -1}},
        {{0, 1, 0}, 1, {0, 0, 1}},
        {{0, 0, 1}, 2, {1, 0, 0}},
        {{1, 2, 3}, 4, {1, 2, 3}},  // no such axis
        {{1, 2, 3}, 0, {1, 2, 3}},
    };
    for (auto& c : cases)
        expect_near3(rotate(c.v, M_PI / 2, c.axis), c.want);
    vect2 r = rot2({1, 0}, M_PI / 2);
    EXPECT_NEAR(r.x, 0, EPS);
    EXPECT_NEAR(r.y, 1, EPS);
}

TEST(Vecmath, RotatedMatrixActsLikeRotatedVector)
{
    std::mt19937 g(12345);
    std::uniform_real_distribution<double> ang(-M_PI, M_PI);
    for (int n = 0; n < 300; ++n) {
        vect3 a[3] = {random3(g), random3(g), random3(g)};
        vect3 v = random3(g);
        double th = ang(g);
        int axis = 1 + n % 3;
        // mrotate on the matrix must equal rotating what the matrix produced, about each axis in
        // turn.
        vect3 before = mmult3(a, v);
        mrotate(a, th, axis);
        expect_near3(mmult3(a, v), rotate(before, th, axis), 1e-12);
        expect_near3(mmul3v(rot3m(th, axis), v), rotate(v, th, axis), 1e-12);
    }
}

TEST(Vecmath, MatrixProductAndTranspose)
{
    std::mt19937 g(777);
    for (int n = 0; n < 50; ++n) {
        matrix3 a = {random3(g), random3(g), random3(g)};
        matrix3 b = {random3(g), random3(g), random3(g)};
        vect3 u = random3(g), v = random3(g);
        expect_near3(mmul3v(mul3m(a, b), v), mmul3v(a, mmul3v(b, v)), 1e-12);
        // (a u) . v == u . (aT v), for the record and for the rows in place
        EXPECT_NEAR(dot3vect(mmul3v(a, u), v), dot3vect(u, mmul3v(mtr3(a), v)), 1e-12);
        vect3 rows[3] = {a.x, a.y, a.z};
        trpose3(rows);
        // trpose3 only moves entries, so the match must be exact, tolerance 0.
        expect_near3(mmult3(rows, v), mmul3v(mtr3(a), v), 0);
    }
}

TEST(Vecmath, Inverse2)
{
    matrix2 a = {{2, 1}, {7, 4}};
    matrix2 i = minv2(a);
    vect2 v = {0.3, -1.7};
    vect2 back = mmul2v(i, mmul2v(a, v));
    EXPECT_NEAR(back.x, v.x, EPS);
    EXPECT_NEAR(back.y, v.y, EPS);
    // {{1, 2}, {2, 4}} has determinant 1 × 4 - 2 × 2 = 0, and for it the test expects the
    // identity.
    matrix2 s = minv2({{1, 2}, {2, 4}});
    EXPECT_EQ(s.x.x, 1);
    EXPECT_EQ(s.x.y, 0);
    EXPECT_EQ(s.y.x, 0);
    EXPECT_EQ(s.y.y, 1);
}

TEST(Vecmath, FrameIsOrthonormal)
{
    vect3 dirs[] = {{1, 2, 3}, {0, 0, 1}, {0, 0, -2}, {-1, 0.5, 0}};
    for (vect3 v : dirs) {
        vect3 f[3];
        smatrix(f, v);
        expect_near3(f[0], norm3vect(v));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(dot3vect(f[i], f[j]), i == j ? 1 : 0, 1e-12) << i << j;
    }
    vect3 f[3];
    smatrix(f, {0, 0, 1});  // at the pole the second row falls back to +y
    expect_near3(f[1], {0, 1, 0});
}

TEST(Vecmath, AngleDifferencesAndSums)
{
    // fdifmod brings a - b within half a turn of zero, and fmodsum brings a + b into [0, c): -725
    // is -5 after two turns, and its sum with 0 is 355.
    struct {
        double a, b, c, dif, sum;
    } cases[] = {
        {350, 10, 360, -20, 0},
        {350, 20, 360, -30, 10},
        {10, 350, 360, 20, 0},
        {-725, 0, 360, -5, 355},
        {1e17, 0, 360, -80, 280},      // 1e17 = 280 (mod 360), far too many turns for a loop
        {-1e-17, 0, 360, -1e-17, 0},  // a tiny negative sum is 0, not 360
    };
    for (auto& c : cases) {
        EXPECT_NEAR(fdifmod(c.a, c.b, c.c), c.dif, 1e-9) << c.a << " " << c.b;
        EXPECT_NEAR(fabsdif(c.a, c.b, c.c), std::fabs(c.dif), 1e-9);
        double s = fmodsum(c.a, c.b, c.c);
        EXPECT_NEAR(s, c.sum, 1e-9) << c.a << " " << c.b;
        EXPECT_GE(s, 0);
        EXPECT_LT(s, c.c);
    }
    const double inf = std::numeric_limits<double>::infinity();
    // Infinities come back unchanged and NaN stays NaN.
    EXPECT_EQ(fdifmod(inf, 0, 360), inf);
    EXPECT_EQ(fmodsum(-inf, 0, 360), -inf);
    EXPECT_TRUE(std::isnan(fdifmod(std::nan(""), 0, 360)));
    EXPECT_TRUE(std::isnan(fmodsum(std::nan(""), 0, 360)));
}

TEST(Vecmath, NearestIntegerTiesToEven)
{
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2.
    struct {
        double a;
        int want;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-2.6, -3}, {0.49, 0}};
    for (auto& c : cases)
        EXPECT_EQ(Nint(c.a), c.want) << c.a;
}

TEST(Vecmath, FloorDivision)
{
    // The quotient is floored and the remainder takes the divisor's sign, so -7 / 2 is -4
    // remainder 1, since -4 × 2 + 1 = -7; a zero divisor gives the dividend as quotient and a
    // remainder of 0, and mod matches the remainder.
    struct {
        long n, d, q, r;
    } cases[] = {{-7, 2, -4, 1}, {7, -2, -4, -1}, {7, 2, 3, 1},
                 {-7, -2, 3, -1}, {-8, 2, -4, 0}, {5, 0, 5, 0}};
    for (auto& c : cases) {
        long q, r;
        qrem(&q, &r, c.n, c.d);
        EXPECT_EQ(q, c.q) << c.n << "/" << c.d;
        EXPECT_EQ(r, c.r) << c.n << "/" << c.d;
        EXPECT_EQ(mod(c.n, c.d), c.r);
    }
}

}  // namespace
