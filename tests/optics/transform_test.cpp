// Ray transforms checked against hand-worked optics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/constants.h"
#include "optest.h"
#include "optics/poly.h"
#include "optics/transform.h"

namespace {

void expect_near(vect3 v, vect3 w, double tol)
{
    EXPECT_NEAR(v.x, w.x, tol);
    EXPECT_NEAR(v.y, w.y, tol);
    EXPECT_NEAR(v.z, w.z, tol);
}

}  // namespace

TEST(Transform, Focusers)
{
    ring r(loadlines({"Camera K 250", "Collimator C 1000"}));
    expect_near(Op_transform(vect3{0, sin(0.01), cos(0.01)}, r.get("K"), 5000, 10), vect3{0, 2.5, 0},
                1e-12);
    expect_near(Op_transform(vect3{10, 0, 0}, r.get("C"), 5000, 10),
                vect3{-sin(0.01), 0, cos(0.01)}, 1e-15);
    vect3 a{1, 2, 3};
    expect_near(Op_transform(a, nullptr, 5000, 0), a, 0);
    EXPECT_EQ(zval(r.get("K")), 1);
    EXPECT_EQ(zval(r.get("C")), 0);
}

// Refraction at a glass face, worked by hand: 30 degrees incidence into n = 1.5
// gives sin(t) = 1/3; 45 degrees from glass to air is totally reflected.
TEST(Transform, Snell)
{
    vect3 s{0, 0, 1};
    expect_near(snell(vect3{0.5, 0, sqrt(0.75)}, s, 1.5), vect3{1.0 / 3, 0, sqrt(8.0) / 3}, 1e-15);
    expect_near(snell(vect3{3, 0, 4}, s, 1), vect3{0.6, 0, 0.8}, 1e-15);
    expect_near(snell(vect3{0, 0, 2}, s, 1.5), vect3{0, 0, 1}, 1e-15);
    double h = sqrt(0.5);
    expect_near(snell(vect3{h, 0, h}, s, 1 / 1.5), vect3{h, 0, -h}, 1e-15);
}

// The grating equation sin(b) = sin(a) + m lambda / d: 600 lines/mm at 5000 A in
// order 1 adds 0.3; at 20 degrees incidence sin(b) = 0.342020 + 0.3.
TEST(Transform, GratingEquation)
{
    double a = 20 * D2R, sb = sin(a) + 0.3;
    expect_near(diffract(vect3{0, sin(a), -cos(a)}, vect3{0, 0, 1}, vect3{0, 1, 0}, 0.3),
                vect3{0, sb, sqrt(1 - sb * sb)}, 1e-15);
    ring r(loadlines({"Grating R 600"}));
    // Null order and tilt: order +1, no tilt, and the beam comes back (z < 0).
    vect3 b = Op_transform(vect3{0, 0, 1}, r.get("R"), 5000, 0);
    expect_near(b, vect3{0, 0.3, -sqrt(0.91)}, 1e-15);
}

TEST(Transform, GratingAngle)
{
    struct row {
        double lambda, density;
        int order;
        double degrees;
    } rows[] = {
        {6500, 600, 1, 34.68486}, {5800, 300, 1, 27.90344}, {5000, 1200, 1, 41.44847},
        {5000, 0, 1, 22.5},
    };
    for (const row& r : rows)
        EXPECT_NEAR(Gr_Angle(r.lambda, r.density, CAM, r.order) / D2R, r.degrees, 5e-6)
            << r.density;
    EXPECT_NEAR(Gr_Angle(6500, 600, CAM, 1), 0.6053650, 5e-8);
    CaptureStderr();
    EXPECT_TRUE(std::isnan(Gr_Angle(8000, 1200, CAM, 2)));
    EXPECT_NE(GetCapturedStderr().find(" ** No grating angle sends 8000.00 A in order 2"),
              std::string::npos);
}

// The tilt sends the wavelength along the camera: through the grating and the
// 225 degree fold the on-axis ray leaves along the axis again. Mended: tilts past
// 67.5 degrees (1200 lines/mm above about 10900 A) are the true tilts too.
TEST(Transform, GratingAngleCentresTheCamera)
{
    ring r(loadlines({"Grating R 600", "Grating S 1200", "Angle F 225"}));
    disperser d(1, 0);
    for (double lambda : {4000.0, 6500.0, 9000.0, 11000.0, 14000.0}) {
        for (const char* g : {"R", "S"}) {
            double L = *static_cast<double*>(r.get(g)->data);
            d.angle = Gr_Angle(lambda, L, CAM, 1);
            vect3 v = Op_transform(Op_transform(vect3{0, 0, 1}, r.get(g), lambda, 0), r.get("F"),
                                   lambda, 0);
            expect_near(v, vect3{0, 0, 1}, 1e-12);
        }
    }
}

TEST(Transform, GlassIndex)
{
    ring r(loadlines({"Glass BK7 5 -1.0108077e-2 2.2718929 1.0592509e-2 2.0816965e-4 "
                      "-7.6472538e-6 4.9240991e-7",
                      "Glass Z 0 0", "Camera K 1"}));
    double l = 0.5875618;  // helium d line
    element* cache = nullptr;
    EXPECT_NEAR(indxref("BK7", &cache, r.head, 1 / (l * l)), 1.51680, 5e-6);
    EXPECT_EQ(cache, r.get("BK7"));
    EXPECT_EQ(indxref("nothing", nullptr, r.head, 3), 1);
    EXPECT_EQ(indxref(nullptr, nullptr, r.head, 3), 1);
    EXPECT_EQ(indxref("BK7", nullptr, r.head, 0), 1);
    // Mended: a glass without polynomial, and a name of another kind, give 1, not 0.
    EXPECT_EQ(indxref("Z", nullptr, r.head, 3), 1);
    EXPECT_EQ(indxref("K", nullptr, r.head, 3), 1);
}

TEST(Transform, Grisms)
{
    // n = 1.5 at every wavelength; undeviated where lambda L = (n - 1) sin(phi).
    char line[80];
    snprintf(line, sizeof line, "Grism A G %.12f 300", asin(0.36) / D2R);
    ring r(loadlines({"Glass G 1 0 2.25", line, "Grism Zero G 20 0", "Grism Neg G -20 300",
                      "Camera K 10", "Instrument GG A Zero", "Instrument GP A GRISM"}));
    EXPECT_NEAR(grwavc(r.get("A"), 0), 6000, 1e-6);
    EXPECT_EQ(grwavc(r.get("Zero"), 0), 5150);
    vect3 a{0.1, 0.2, sqrt(0.95)};
    expect_near(Op_transform(a, r.get("Zero"), 5000, 0), a, 0);
    // Without GRorder a negative prism angle diffracts in order -1: undeviated
    // where -lambda L = (n - 1) sin(-20 degrees).
    double lneg = 0.5 * sin(20 * D2R) / 300 / 1e-7;
    expect_near(Op_transform(vect3{0, 0, 1}, r.get("Neg"), lneg, 0), vect3{0, 0, 1}, 1e-12);
    CaptureStdout();
    EXPECT_EQ(grwavc(r.get("K"), 0), 0);
    EXPECT_EQ(grwavc(nullptr, 0), 0);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find(" **Element K is not a grism.\n"), std::string::npos);
    EXPECT_NE(out.find(" **No current grism.\n"), std::string::npos);
    EXPECT_EQ(isgrism(r.get("A")), 1);
    EXPECT_EQ(isgrism(r.get("GG")), 1);
    EXPECT_EQ(isgrism(r.get("GP")), 0);
    EXPECT_EQ(isgrism(r.get("K")), 0);
    EXPECT_EQ(isgrism(nullptr), 0);
}

TEST(Transform, EchellettePathOfThePrismAndGrating)
{
    // A prism of index 1 (no glass) leaves only the grating: with the normal
    // against the beam the ray comes back with sin(b) = m lambda / d.
    ring r(loadlines({"Echelle X", "Prism1 0 0 1", "Prism2 0 0 1", "Gnormal 0 0 -1",
                      "Gdispv 0 1 0", "Lines 100", "Gtilt 10"}));
    vect3 v = Op_transform(vect3{0, 0, 1}, r.get("X"), 5000, 0);
    // Tilted by 10 degrees the grating's own frame turns: sin(b') = sin(a') + 0.05.
    double t = 10 * D2R;
    vect3 n{0, sin(t), -cos(t)}, g{0, cos(t), sin(t)};
    double sa = 0 * n.x + 0 * g.y + 1 * g.z;  // tangential part of (0, 0, 1) along g
    double sb = sa + 0.05;
    vect3 want{0, sb * g.y + sqrt(1 - sb * sb) * n.y, sb * g.z + sqrt(1 - sb * sb) * n.z};
    expect_near(v, want, 1e-14);
}

TEST(Transform, Instruments)
{
    ring r(loadlines({"Collimator C 1000", "Camera K 250", "Grating R 300", "Angle F 225",
                      "Instrument IG GRATING F K", "Instrument IC C GRATING F K",
                      "Instrument Loop C Loop", "Instrument E"}));
    EXPECT_EQ(zval(r.get("IG")), 1);
    EXPECT_EQ(zval(r.get("IC")), 0);
    EXPECT_EQ(zval(r.get("E")), 1);
    disperser d(1, 0);
    set_curdisp(r.get("R"));
    EXPECT_EQ(Cur_grating, r.get("R"));
    d.angle = Gr_Angle(6000, 300, CAM, 1);
    vect3 p{12.5, -30, 0};
    vect3 img = Op_transform(p, r.get("IC"), 6500, 5);
    vect3 back = Inv_transform(img, r.get("IC"), 6500, 5);
    EXPECT_NEAR(back.x, p.x, 0.00707);
    EXPECT_NEAR(back.y, p.y, 0.00707);
    EXPECT_EQ(back.z, 0);
    // A cycle of instruments stops instead of overflowing the stack.
    CaptureStderr();
    vect3 q = Op_transform(p, r.get("Loop"), 6500, 5);
    EXPECT_NE(GetCapturedStderr().find("nests deeper than 16"), std::string::npos);
    EXPECT_TRUE(std::isfinite(q.x));
    // A new observation's disperser replaces both placeholders.
    set_curdisp(nullptr);
    EXPECT_EQ(Cur_grating, nullptr);
    EXPECT_EQ(Cur_grism, nullptr);
}

TEST(Transform, InverseWithSingularJacobian)
{
    // A camera of scale 0 maps everything to the origin: the iteration still ends.
    ring r(loadlines({"Camera K 250", "Scale 0"}));
    vect3 v = Inv_transform(vect3{1, 1, 0}, r.get("K"), 5000, 0);
    EXPECT_TRUE(std::isfinite(v.x));
    EXPECT_TRUE(std::isfinite(v.y));
}

TEST(Transform, SubfieldFrontEnd)
{
    ring r(loadlines({"Subfield Q 2", "limit 0 -10 10 -3 0", "tran 0 2 5 1 1 0 0 0",
                      "limit 1 -10 10 0 3"}));
    expect_near(Op_transform(vect3{2, -1, 0}, r.get("Q"), 5000, 0), vect3{7, 0, 0}, 0);
    // Mended: a subfield without transform passes positions unchanged.
    expect_near(Op_transform(vect3{2, 1, 0}, r.get("Q"), 5000, 0), vect3{2, 1, 0}, 0);
    expect_near(Op_transform(vect3{20, 1, 0}, r.get("Q"), 5000, 0), vect3{20, 1, 0}, 0);
    vect3 dirn{0, 0, 1};
    expect_near(Op_transform(dirn, r.get("Q"), 5000, 0), dirn, 0);
}

// The wavelength solver finds a sign change to 1e-6 in a bounded number of steps;
// a residual that stays tiny on one side of a step (as a disperser made of nested
// copies of itself can give) held the secant at that end for thousands of steps.
TEST(Transform, WavelengthSolverEnds)
{
    const struct {
        const char* what;
        std::function<double(double)> y;
        double root;  // 0: no solution
    } rows[] = {
        {"straight line", [](double w) { return w - 6543.21; }, 6543.21},
        {"step with a tiny side", [](double w) { return w < 14000 ? -1e-300 : 1; }, 14000},
        {"no sign change", [](double w) { return w; }, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        int calls = 0;
        double w = wavsolve([&](double x) {
            ++calls;
            return r.y(x);
        });
        EXPECT_NEAR(w, r.root, 1e-5);
        EXPECT_LE(calls, 32 + 200 + 30);
    }
}
