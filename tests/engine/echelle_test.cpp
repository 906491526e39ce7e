// Echellette orders: the constant against the grating equation, orders and free
// spectral ranges, the failure paths, and echellette footprints on the detector.
// The constant is kept per element and temperature for the whole run, so each test
// asks at a temperature of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/constants.h"
#include "optest.h"
#include "core/intervals.h"
#include "engine/echelle.h"
#include "engine/footprint.h"
#include "engine/skypos.h"
#include "optics/transform.h"
#include "skytest.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const double CAM = 225 * D2R;  // camera angle after the fold

// A plain grating of 100 lines/mm named JEX before the 225 degree fold: every
// order n sends n lambda = k / (100 lines/mm) along the camera, k the grating
// equation's sin(t) + sin(225 - t) for tilt t, so its constant is exact.
element* grating_ring()
{
    return loadlines({
        "Colimator Vcol 1600",
        "Grating JEX 100",
        "Grating Flat 0",
        "Angle VORAN_angle 225",
        "Camera Vcam 585",
        "Detector Vdet 122.88 8192 90",
        "Field D -62.34 62.34 -61.74 61.74",
        "Instrument V Vcol GRATING VORAN_angle Vcam Vdet",
    });
}

// The tilt that makes the constant K (Angstrom) for 100 lines/mm.
double tilt_for(double K)
{
    return Gr_Angle(K, 100, CAM, 1);
}

TEST(Echellette, ConstantFollowsTheGratingEquation)
{
    ring gs(grating_ring());
    scoped_tilt t(30 * D2R);
    const double k = sin(30 * D2R) + sin(CAM - 30 * D2R);
    const double K = k / (1e-7 * 100);  // 24118.6 A
    for (int n = 4; n <= 10; ++n) EXPECT_NEAR(gcwavx(gs.get("JEX"), 1.5, n), K / n, 1e-5) << n;
    EXPECT_NEAR(ewcon(gs.get("JEX"), 1.5), K, 1e-4);
}

// The numbers of a constant of 60000 A.
TEST(Echellette, OrdersOfAConstantOf60000)
{
    ring gs(grating_ring());
    scoped_tilt t(tilt_for(60000));
    element* e = gs.get("JEX");
    const double T = 2.5;
    EXPECT_NEAR(ewcon(e, T), 60000, 1e-4);
    EXPECT_NEAR(jexcw(10, e, T), 6000, 1e-5);
    EXPECT_EQ(jexorder(6000, e, T), 10);
    EXPECT_EQ(jexorder(5714.3, e, T), 10);
    EXPECT_EQ(jexorder(5714.2, e, T), 11);  // 60000 / 5714.2 = 10.50016
    passband p = jexpb(10, e, T);
    EXPECT_NEAR(p.blue, 5714.29, 0.005);
    EXPECT_NEAR(p.red, 6315.79, 0.005);
    // Free spectral ranges: neighbouring orders abut, and each holds the
    // wavelengths whose order it is.
    for (int n = 5; n <= 15; ++n) {
        passband a = jexpb(n, e, T), b = jexpb(n + 1, e, T);
        EXPECT_DOUBLE_EQ(a.blue, b.red);
        EXPECT_NEAR(a.red - a.blue, 60000.0 / (n * n - 0.25), 1e-6);
        EXPECT_EQ(jexorder(a.blue * 1.000001, e, T), n);
        EXPECT_EQ(jexorder(a.red * 0.999999, e, T), n);
        EXPECT_EQ(jexorder(jexcw(n, e, T), e, T), n);
    }
}

TEST(Echellette, ConstantKeptPerElementAndTemperature)
{
    ring gs(grating_ring());
    scoped_tilt t(tilt_for(60000));
    element* e = gs.get("JEX");
    EXPECT_NEAR(ewcon(e, 3.5), 60000, 1e-4);
    *static_cast<double*>(e->data) = 50;  // half the lines: twice the constant
    EXPECT_NEAR(ewcon(e, 3.5), 60000, 1e-4);
    EXPECT_NEAR(ewcon(e, 4.5), 120000, 2e-3);
}

// With a constant of 62000 A order 4 falls at 15500 A, past the search; the
// constant is the mean of the orders that have a solution.
TEST(Echellette, MeanOverTheSolvedOrders)
{
    ring gs(grating_ring());
    scoped_tilt t(tilt_for(62000));
    CaptureStdout();
    double K = ewcon(gs.get("JEX"), 5.5);
    EXPECT_EQ(GetCapturedStdout(), "  **No wavelength solution found for JEX.\n");
    EXPECT_NEAR(K, 62000, 1e-4);
}

TEST(Echellette, NoDisperserOrNoSolution)
{
    ring gs(grating_ring());
    int mine = 3;
    GRorder = &mine;
    CaptureStdout();
    EXPECT_EQ(gcwavx(nullptr, 6.5, 5), 0);
    EXPECT_EQ(GetCapturedStdout(), " **No current disperser.\n");
    EXPECT_EQ(GRorder, &mine);
    CaptureStdout();
    EXPECT_EQ(gcwavx(gs.get("Flat"), 6.5, 5), 0);
    EXPECT_EQ(GetCapturedStdout(), "  **No wavelength solution found for Flat.\n");
    EXPECT_EQ(GRorder, &mine);
    EXPECT_EQ(mine, 3);
    GRorder = nullptr;

    // Without any solution there is no constant: no order, no wavelength, and no
    // footprint rather than one of NaN; the messages come once.
    CaptureStdout();
    EXPECT_EQ(ewcon(gs.get("Flat"), 6.5), 0);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find(" ** No echellette order of Flat has a wavelength solution.\n"), std::string::npos);
    CaptureStdout();
    EXPECT_EQ(jexorder(6000, gs.get("Flat"), 6.5), 0);
    EXPECT_EQ(jexcw(0, gs.get("Flat"), 6.5), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(Echellette, NoFootprintWithoutConstant)
{
    ring gs(loadlines({"Colimator Vcol 1600", "Camera Vcam 585", "Instrument V Vcol Vcam"}));
    Obs* a = observe({"V", nullptr, 4000, 9000, 0}, gs.head);
    a->temp = 7.5;
    objq* q = slitobj(0, 0, default_slit_mm(a));
    CaptureStdout();
    EXPECT_EQ(jexspect(a, q), nullptr);  // no element "JEX"
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out.rfind(" **No current disperser.\n", 0), 0u) << out;
    CaptureStdout();
    EXPECT_EQ(jexspect(a, q), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "");
    kill_objq(q);
    kill_obs(a);
}

// An observation of the grating ring with a constant of 60000 A.
struct jexobs {
    ring gs{grating_ring()};
    Obs* a;
    objq* q;
    explicit jexobs(double temp, passband pb)
    {
        a = observe({"V", "JEX", pb.blue, pb.red, 6000}, gs.head);
        a->D_angle = tilt_for(60000);
        a->temp = temp;
        q = slitobj(0, 0, default_slit_mm(a));
    }
    ~jexobs()
    {
        kill_objq(q);
        kill_obs(a);
    }
};

TEST(EchelletteFootprint, ReportsItsOrdersTwice)
{
    jexobs j(8.5, {4000, 9000});
    j.a->dlevel = 1;
    jexcount = 0;
    CaptureStdout();
    for (int k = 0; k < 3; ++k) kill_spect(jexspect(j.a, j.q));
    std::string out = GetCapturedStdout();
    const std::string line = " Orders 7 (red) to 15 (blue); mid=11; rr=";
    ASSERT_EQ(out.size(), 2 * (line.size() + 2)) << out;
    for (size_t at : {size_t(0), line.size() + 2}) {
        EXPECT_EQ(out.substr(at, line.size()), line);
        EXPECT_TRUE(out[at + line.size()] == '0' || out[at + line.size()] == '1');
        EXPECT_EQ(out[at + line.size() + 1], '\n');
    }
    EXPECT_EQ(jexcount, 3);
}

TEST(EchelletteFootprint, PassbandWithinOneOrder)
{
    jexobs j(9.5, {5800, 6100});
    j.a->dlevel = 1;
    jexcount = 0;
    CaptureStdout();
    spect* s = jexspect(j.a, j.q);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out.rfind(" Orders 10 (red) to 10 (blue); mid=10; rr=", 0), 0u) << out;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->order, 0);
    vect2 c = det_pos(j.a, 6000, {0, 0, 0}, 10);
    EXPECT_NEAR(s->center.x, c.x, 1e-9);
    EXPECT_NEAR(s->center.y, c.y, 1e-9);
    kill_spect(s);
}

// Without detector limits the box is cut to a third of the detector's height when
// the footprint is taller; with them it spans their images.
TEST(EchelletteFootprint, DetectorBox)
{
    jexobs j(10.5, {4000, 9000});
    detector* d = j.a->Detect;
    spect* s = jexspect(j.a, j.q);
    const double h = intlen(s->bb.y), mid = intmean(s->bb.y);
    kill_spect(s);
    d->bb.y = {-1.5 * h, 1.5 * h};  // a third is h: kept
    s = jexspect(j.a, j.q);
    EXPECT_DOUBLE_EQ(intlen(s->bd.y), h);
    kill_spect(s);
    d->bb.y = {-0.9 * h, 0.9 * h};
    s = jexspect(j.a, j.q);
    EXPECT_NEAR(intlen(s->bd.y), 0.6 * h, 1e-12);
    EXPECT_NEAR(intmean(s->bd.y), mid, 1e-12);
    EXPECT_EQ(s->bd.x.lo, s->bb.x.lo);
    kill_spect(s);

    j.a->pb2act = 1;
    j.a->pb2 = {5100, 7900};
    s = jexspect(j.a, j.q);
    EXPECT_EQ(s->bd.x.hi, s->bb.x.hi);
    // 7900 A in order 8 and 5100 A in order 12 of a constant of 60000 A, at the
    // slit end that the first edge starts from.
    const double y8 = det_pos(j.a, 7900, {j.q->slit.blen, 0, 0}, 8).y;
    const double y8l = det_pos(j.a, 7900, {-j.q->slit.alen, 0, 0}, 8).y;
    const double y12 = det_pos(j.a, 5100, {j.q->slit.blen, 0, 0}, 12).y;
    const double y12l = det_pos(j.a, 5100, {-j.q->slit.alen, 0, 0}, 12).y;
    EXPECT_TRUE((s->bd.y.lo == fmin(y8, y12) && s->bd.y.hi == fmax(y8, y12)) ||
                (s->bd.y.lo == fmin(y8l, y12l) && s->bd.y.hi == fmax(y8l, y12l)));
    kill_spect(s);
}

// The bundled echellette on the f/4 camera: its constant is the design's 54000 A
// (within 1 %), and a slit's orders 6 to 13 or 14 for 4000-9000 A lie side by side on
// the detector, their ends squared to the reddest order's.
TEST(EchelletteFootprint, BundledJexLandsOnTheDetector)
{
    Obs* a = observe({"VORAN_lc", "JEX", 4000, 9000, 0});
    a->temp = 11.5;
    element* e = find_element(bundled(), "JEX");
    double K = ewcon(e, a->temp);
    EXPECT_NEAR(K, 54000, 540);
    EXPECT_EQ(jexorder(9000, e, a->temp), 6);
    EXPECT_EQ(jexorder(4100, e, a->temp), 13);
    for (double x : {-60.0, 0.0, 60.0})
        for (double y : {-10.0, 0.0, 10.0}) {
            objq* q = slitobj(x, y, default_slit_mm(a));
            spect* s = jexspect(a, q);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->on_det, OV_INSIDE) << x << " " << y;
            EXPECT_GT(intlen(s->bb.x), 10) << x << " " << y;  // nine orders across
            EXPECT_EQ(s->e2.r.y, s->e1.r.y);
            EXPECT_EQ(s->e2.u.y, s->e1.u.y);
            EXPECT_NEAR(s->e2.r.x, edge_x(s->e2, s->e1.r.y), 1e-12);
            vect2 c = det_pos(a, jexcw(10, e, a->temp), {x, y, 0}, 10);
            EXPECT_NEAR(s->center.x, c.x, 1e-9);
            kill_spect(s);
            q->flag = 0;
            EXPECT_EQ(jexspect(a, q), nullptr);
            kill_objq(q);
        }
    // A footprint that covers the detector both ways counts as off it.
    objq* q = slitobj(0, 0, default_slit_mm(a));
    spect* s = jexspect(a, q);
    a->Detect->bb = {{intmean(s->bb.x) - 0.1, intmean(s->bb.x) + 0.1},
                     {intmean(s->bb.y) - 0.1, intmean(s->bb.y) + 0.1}};
    kill_spect(s);
    s = jexspect(a, q);
    EXPECT_EQ(s->on_det, OV_NONE);
    kill_spect(s);
    kill_objq(q);
    kill_obs(a);
}

}  // namespace
