// Surface heights and the submask transform against closed-form geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "brenlow/gcode.h"
#include "cutfixture.h"

namespace {
// Sagitta of a sphere of radius R at distance r from its axis, in the form without
// cancellation: r^2 / (R + sqrt(R^2 - r^2)).
double sphere(double R, double r)
{
    // Multiplied out, this equals R - sqrt(R^2 - r^2) without subtracting two nearly equal
    // numbers. For example, R = 1000 and r = 600 give 360000 / (1000 + 800) = 200, and 1000 - 800
    // = 200. It needs r <= R, or the root is NaN.
    return r * r / (R + std::sqrt(R * R - r * r));
}
}  // namespace

TEST(GcodeSurface, SagittaOfACircle)
{
    struct row {
        double c, r;
    };
    // q = (r c / 2000)^2 = 0.019 at r = 275.68 for c = 1: the rows straddle the
    // switch from the series to the closed form; c < 0 gives a negative sagitta.
    const row rows[] = {{1, 1e-3}, {1, 100}, {1, 275.6}, {1, 275.8}, {1, 900},
                        {0.6, 313.05}, {0.6, 1600}, {-0.6, 313.05}, {-1, 275.8}, {3, 10}};
    for (const row& t : rows) {
        // The curvature c is per 1000 units of length, so c = 1 gives R = 1000 and c = 0.6 gives
        // about 1666.7.
        double R = 1000 / t.c;
        // A negative curvature is checked as the mirror image: the sagitta of the sphere of radius
        // -R, negated.
        double want = t.c > 0 ? sphere(R, t.r) : -sphere(-R, t.r);
        // The tolerance is relative, so the row at r = 1e-3 (sagitta about 5e-10) is held to the
        // same digits as the large rows.
        EXPECT_NEAR(vhigh(t.r, t.c), want, 1e-12 * std::fabs(want)) << t.c << " " << t.r;
    }
    // Past the radius (1001 > 1000) the result is 0, not NaN.
    EXPECT_EQ(vhigh(1001, 1), 0);   // beyond the sphere
    EXPECT_EQ(vhigh(100, 0), 0);    // flat
    // At r = R the sagitta is the whole radius.
    EXPECT_NEAR(vhigh(1000, 1), 1000, 1e-9);
}

TEST(GcodeSurface, EqualCurvaturesGiveTheSphere)
{
    struct row {
        double c, x, y;
    };
    const row rows[] = {{0.6, 0, 0}, {0.6, 100, 0}, {0.6, 0, 250}, {0.6, 200, 230},
                        {1, -150, 150}, {1, 275.6, 10}, {-0.6, 120, -90}};
    for (const row& t : rows) {
        double R = 1000 / std::fabs(t.c);
        // The sign of the expected height follows the curvature's sign.
        double want = std::copysign(sphere(R, std::hypot(t.x, t.y)), t.c);
        // The added 1e-15 lets the row at the origin, where the expected height is exactly 0,
        // pass.
        EXPECT_NEAR(dvhi({t.x, t.y}, {t.c, t.c}), want, 1e-11 * std::fabs(want) + 1e-15)
            << t.x << " " << t.y;
    }
}

TEST(GcodeSurface, MaskHeightIsFlatBeyondTheFlange)
{
    cuttable tab(false, 0);
    tab.rec[0].curve = {0.6, 0.6};
    Cut.Zoff = 2;
    // The rim height is Zoff plus the sagitta at the flange radius. Every point at or past the
    // flange is expected to report this same value.
    double rim = Cut.Zoff + sphere(1000 / 0.6, Cut.flange);
    EXPECT_NEAR(maskz({Cut.flange + 10, 0}), rim, 1e-12);
    EXPECT_NEAR(maskz({0, -400}), rim, 1e-12);
    EXPECT_NEAR(maskz({0, 0}), Cut.Zoff, 1e-12);
    EXPECT_EQ(onflange({0, 0}), 0);
    EXPECT_EQ(onflange({Cut.flange, 0}), 1);
    // Output units: in inches the point and the height are scaled.
    cuttable inch(true, 0);
    inch.rec[0].curve = {0.6, 0.6};
    // With inch output the point is given in inches and the height comes back in inches. The
    // expected value has no Zoff term.
    EXPECT_NEAR(maskz({100 / 25.4, 0}), sphere(1000 / 0.6, 100) / 25.4, 1e-12);
    EXPECT_EQ(onflange({Cut.flange / 25.4, 0}), 1);
    EXPECT_EQ(onflange({Cut.flange / 25.4 - 0.01, 0}), 0);
    inch.rec[0].curve = {0, 0};
    // With zero curvature even the centre counts as on the flange.
    EXPECT_EQ(onflange({0, 0}), 1);
}

TEST(GcodeTransform, IdentityAfterReset)
{
    cuttable tab(false, 3);
    tab.rec[3].curve = {1, 1};
    // A displaced, rotated setting is applied first, so the reset to all zeros is what restores
    // identity.
    setdisp(200, 0, 60, 0, 0);
    setdisp(0, 0, 0, 0, 0);
    vect2 p = MMloc({12.5, -7});
    EXPECT_EQ(p.x, 12.5);
    EXPECT_EQ(p.y, -7);
}

TEST(GcodeTransform, CylinderWrapsArcLength)
{
    for (bool in : {false, true}) {
        cuttable tab(in, 5);
        tab.rec[5].curve = {2, 0};
        // The offset is added before wrapping. Arc length 40 + 10 = 50 on R = 1000 / 2 = 500 maps
        // to 500 sin(0.1), about 49.917. The second axis only shifts, 3 - 5 = -2. Both values are
        // scaled by SF in inches.
        setdisp(10 * Cut.SF, -5 * Cut.SF, 0, 1, 0);
        double R = 500;
        vect2 p = MMloc({40 * Cut.SF, 3 * Cut.SF});
        EXPECT_NEAR(p.x, R * Cut.SF * std::sin(2 * 50 * Cut.SF / (1000 * Cut.SF)), 1e-12);
        EXPECT_NEAR(p.y, -2 * Cut.SF, 1e-12);
    }
}

TEST(GcodeTransform, CylinderBeyondAQuarterTurnIsClipped)
{
    cuttable tab(false, 5);
    tab.rec[5].curve = {2, 0};
    setdisp(0, 0, 0, 1, 0);
    // A quarter turn on radius 500 is about 785.4 of arc. 900 lies past it and is held at the full
    // radius instead of wrapping back.
    vect2 p = MMloc({900, 0});   // 900 mm of arc on a 500 mm radius
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_NEAR(p.x, 500, 1e-9);
    EXPECT_NEAR(MMloc({-900, 0}).x, -500, 1e-9);
}

TEST(GcodeTransform, SphereKeepsGreatCircleDistances)
{
    cuttable tab(false, 3);
    tab.rec[3].curve = {1, 1};   // R = 1000 mm
    const double R = 1000;
    setdisp(200, 0, 0, 0, 0);
    vect2 c = MMloc({0, 0});
    // The point at the submask centre itself is mapped with a finite result.
    EXPECT_NEAR(c.x, 200, 1e-9);   // the submask centre itself is finite
    EXPECT_EQ(c.y, 0);
    auto onsphere = [&](vect2 q) {
        vect3 v = {q.x, q.y, std::sqrt(R * R - q.x * q.x - q.y * q.y)};
        return v;
    };
    vect3 vc = onsphere(c);
    // The 1e-9 point checks the mapping right next to the centre.
    for (vect2 p : {vect2{30, 40}, vect2{-60, 10}, vect2{0, -93}, vect2{1e-9, 0}}) {
        vect3 vp = onsphere(MMloc(p));
        double cosang = (vc.x * vp.x + vc.y * vp.y + vc.z * vp.z) / (R * R);
        // The min guards acos against a cosine that rounds above 1.
        EXPECT_NEAR(R * std::acos(std::min(1.0, cosang)), std::hypot(p.x, p.y), 1e-6);
    }
}

TEST(GcodeTransform, SmallCurvatureApproachesAShift)
{
    cuttable tab(true, 3);
    // A curvature of 1e-7 makes the mapping nearly a rotation followed by a shift of 200 mm at 120
    // degrees, expressed in inches as 200 / 25.4.
    tab.rec[3].curve = {1e-7, 1e-7};
    setdisp(200, 0, 120, 0, 0);
    vect2 p = {1.0, -0.5};
    vect2 r = qrot(p);
    vect2 m = MMloc(p);
    double a = 120 * M_PI / 180;
    EXPECT_NEAR(m.x, r.x + 200 / 25.4 * std::cos(a), 1e-9);
    EXPECT_NEAR(m.y, r.y + 200 / 25.4 * std::sin(a), 1e-9);
}

TEST(GcodeTransform, FlatBlankShiftsTheSubmasks)
{
    cuttable tab(false, 3);   // curvature 0, the configuration's default
    vect2 seen[7];
    for (int i = 1; i < 7; i++) {
        setdisp(200, 0, (i - 1) * 60.0, 0, 0);
        seen[i] = MMloc({0, 0});
        EXPECT_NEAR(std::hypot(seen[i].x, seen[i].y), 200, 1e-9) << i;
        vect2 q = MMloc({5, 5});
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    }
    // Neighbouring submasks 60 degrees apart on radius 200 are a chord of exactly 200 apart.
    EXPECT_GT(std::hypot(seen[1].x - seen[2].x, seen[1].y - seen[2].y), 199);
}

TEST(GcodeTransform, RotationsAreInverse)
{
    cuttable tab;
    setdisp(0, 0, 35, 0, 0);
    vect2 v = aqrot(qrot({3, 4}));
    EXPECT_NEAR(v.x, 3, 1e-12);
    EXPECT_NEAR(v.y, 4, 1e-12);
    vect2 q = qrot({1, 0});
    // qrot turns counter-clockwise by setdisp's third argument, in degrees.
    EXPECT_NEAR(q.x, std::cos(35 * M_PI / 180), 1e-12);
    EXPECT_NEAR(q.y, std::sin(35 * M_PI / 180), 1e-12);
}

TEST(GcodeChords, CountForAnArc)
{
    double a = M_PI / 3 - 0.2 / 93.325;
    EXPECT_EQ(nsides(93.325, 0.015, a), 42);
    // Scaling both the radius and the tolerance by 1 / 25.4 leaves the count unchanged.
    EXPECT_EQ(nsides(93.325 / 25.4, 0.015 / 25.4, a), 42);   // the same in inches
    EXPECT_EQ(nsides(35, 0.015, M_PI / 2), 38);
    EXPECT_EQ(nsides(10, 0, 2.0), 31);    // Delt 0: b = 30
    EXPECT_EQ(nsides(1, 1, 0.1), 2);      // the floor int((1 + A) / 2) + 2
}

TEST(GcodeChords, PerpendicularTowardsTheCentre)
{
    // A segment along +x gives (0, -1), and one along +y gives (1, 0), so the result is the
    // right-hand unit normal.
    vect2 u = uvpz({10, 10}, {20, 10});
    EXPECT_NEAR(u.x, 0, 1e-15);
    EXPECT_NEAR(u.y, -1, 1e-15);
    u = uvpz({-10, -5}, {-10, 5});
    EXPECT_NEAR(u.x, 1, 1e-15);
    // Coincident points have no direction and give the zero vector.
    vect2 z = uvpz({1, 1}, {1, 1});
    EXPECT_EQ(z.x, 0);
    EXPECT_EQ(z.y, 0);
}
