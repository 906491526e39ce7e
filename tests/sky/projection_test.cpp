#include <gtest/gtest.h>

#include <cmath>

#include "core/constants.h"
#include "core/vecmath.h"
#include "skyfix.h"
#include "sky/projection.h"

namespace {

class Projection : public SkyTest {
protected:
    // The map frame about (a0 hours, d0 degrees) with north up.
    static void centre(double a0, double d0)
    {
        vect3 x = had2vec(a0, d0);
        vect3 z = norm3vect(had2vec(a0, d0 + 90));
        Map.map_xf = {x, norm3vect(cross3vect(z, x)), z};
    }
};

// Meeus, Astronomical Algorithms (1998), example 17.a: Arcturus and Spica are
// 32.7930 degrees apart.
TEST_F(Projection, DistanceOfArcturusAndSpica)
{
    double s = 32.7930 * D2R;
    EXPECT_NEAR(projd(213.9154 / 15, 19.1825, 201.2983 / 15, -11.1614), 2 * std::tan(s / 2) / ARCSEC, 0.5);
    EXPECT_NEAR(projd(5, 10, 5, 11), 2 * std::tan(0.5 * D2R) / ARCSEC, 1e-6);
    EXPECT_DOUBLE_EQ(projd(5, 10, 5, 10), 0);
    EXPECT_NEAR(projd(23.99, 89.9, 11.99, 89.9), 2 * std::tan(0.2 * D2R / 2) / ARCSEC, 1e-6);
}

TEST_F(Projection, NorthIsUpAndEastLeft)
{
    centre(6, -30);
    vect2 n = xyproj(had2vec(6, -30 + 10.0 / 3600));
    EXPECT_NEAR(n.x, 0, 1e-9);
    EXPECT_NEAR(n.y, 10, 1e-6);
    vect2 e = xyproj(had2vec(6 + 10.0 / (54000 * std::cos(30 * D2R)), -30));
    EXPECT_NEAR(e.x, -10, 1e-4);
    EXPECT_NEAR(e.y, 0, 1e-3);  // the parallel bends away from the tangent plane
    // The projected distance from the centre is projd.
    vect2 p = xyproj(had2vec(6.2, -28));
    EXPECT_NEAR(std::hypot(p.x, p.y), projd(6, -30, 6.2, -28), 1e-6);
}

TEST_F(Projection, UnprojectionInvertsProjection)
{
    centre(17.5, 63);
    for (vect2 p : {vect2{0, 0}, vect2{1000, -300}, vect2{-36000, 7200}, vect2{5, 1e5}}) {
        vect2 q = xyproj(unproj(p));
        EXPECT_NEAR(q.x, p.x, 1e-6 * (1 + std::fabs(p.x)));
        EXPECT_NEAR(q.y, p.y, 1e-6 * (1 + std::fabs(p.y)));
    }
    vect3 c = unproj({0, 0});
    double a, d;
    vec2had(&a, &d, c);
    EXPECT_NEAR(a, 17.5, 1e-12);
    EXPECT_NEAR(d, 63, 1e-12);
}

}  // namespace
