// The rotator prediction: the spherical closed forms, the reductions and the band
// merging, and the flips and conflict bands against a brute-force scan of the
// rotator and instrument angles at 0.001 hour over a table of fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/vecmath.h"
#include "rotator.h"

namespace {

class Rotator : public testing::Test {
protected:
    void SetUp() override
    {
        reset_rotsettings();
        reset_rotstate();
    }
    void TearDown() override { SetUp(); }
};

std::string show(const bandlist& b)
{
    std::string s;
    for (const band& x : b) s += "(" + std::to_string(x.a) + "," + std::to_string(x.b) + ")";
    return s;
}

TEST_F(Rotator, Drange)
{
    struct row {
        double v, want;
    } rows[] = {{540, 180}, {181, -179}, {360, 0}, {-180, 180}, {-181, 179}, {0, 0}, {-720.5, -0.5}};
    for (const row& r : rows) EXPECT_DOUBLE_EQ(drange(r.v, 360, 180), r.want) << r.v;
}

// At the meridian the zenith distance is |dec - lat| and the parallactic angle 0
// south of the zenith, 180 north of it; at the south pole the parallactic angle is
// the hour angle itself and the zenith distance 90 degrees less the latitude's size.
TEST_F(Rotator, ParallacticAngleClosedForms)
{
    double q, z;
    pazd(&q, &z, 0, -40, SITE_LAT);
    EXPECT_NEAR(z, 40 + SITE_LAT, 1e-9);
    EXPECT_NEAR(q, 0, 1e-9);
    pazd(&q, &z, 0, 10, SITE_LAT);
    EXPECT_NEAR(z, 10 - SITE_LAT, 1e-9);
    EXPECT_NEAR(q, 180, 1e-9);
    for (double h : {-5.0, -1.0, 2.0, 7.5}) {
        pazd(&q, &z, h, -90, SITE_LAT);
        EXPECT_NEAR(q, 15 * h, 1e-9) << h;
        EXPECT_NEAR(z, 90 + SITE_LAT, 1e-9) << h;
    }
    // The sine rule of the astronomical triangle: sin q sin z = cos lat sin H.
    for (double d : {-80.0, -29.5, 0.0, 45.0})
        for (double h : {-4.0, -0.3, 1.7, 6.0}) {
            pazd(&q, &z, h, d, SITE_LAT);
            EXPECT_NEAR(sin(q * D2R) * sin(z * D2R), cos(SITE_LAT * D2R) * sin(15 * h * D2R), 1e-12);
        }
}

TEST_F(Rotator, ArcsClosedForms)
{
    EXPECT_NEAR(gsda(0, 0, SITE_LAT), 6, 1e-12);   // the equator is up half the day
    EXPECT_EQ(sda(-70, SITE_LAT), 12);             // circumpolar
    EXPECT_EQ(sda(70, SITE_LAT), 0);               // never rises
    // A zenith field reaches 30 degrees altitude where cos H = (1/2 - sin^2 g) / cos^2 g.
    double g = SITE_LAT * D2R;
    double want = acos((0.5 - sin(g) * sin(g)) / (cos(g) * cos(g))) * R2H;
    EXPECT_NEAR(gsda(30, SITE_LAT, SITE_LAT), want, 1e-9);
    EXPECT_NEAR(want, 4.65, 0.005);
}

// On the meridian south of the zenith the rotator stands at pa - 90 + offset.
TEST_F(Rotator, RotatorOnTheMeridian)
{
    rs.RotOff = -62.5;
    double inst, z;
    EXPECT_DOUBLE_EQ(rotang(&inst, 0, -60, SITE_LAT, 30, 1), drange(30 - 90 - 62.5, 360, 180));
    pazd(nullptr, &z, 0, -60, SITE_LAT);
    EXPECT_NEAR(inst, -(drange(30 - 90 - 62.5, 360, 180) + 62.5 + z), 1e-9);
}

TEST_F(Rotator, MergeBands)
{
    struct row {
        bandlist x, y, want;
    } rows[] = {
        {{{0, 1}}, {{1.005, 2}}, {{0, 2}}},
        {{{0, 1}}, {{1.02, 2}}, {{0, 1}, {1.02, 2}}},
        {{{1.02, 2}}, {{0, 1}}, {{0, 1}, {1.02, 2}}},
        {{{0.5, 0.5}}, {{0, 1}, {3, 4}}, {{0, 1}, {3, 4}}},
        // A band merged once is not merged again with a later one.
        {{{0, 1}, {2.003, 3}}, {{0.5, 2}}, {{0, 2}, {2.003, 3}}},
        {{}, {{1, 2}}, {{1, 2}}},
    };
    for (const row& r : rows) {
        bandlist got = merge_band(r.x, r.y);
        ASSERT_EQ(got.size(), r.want.size()) << show(got);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].a, r.want[i].a) << show(got);
            EXPECT_DOUBLE_EQ(got[i].b, r.want[i].b) << show(got);
        }
    }
}

TEST_F(Rotator, NeverRisingFieldFlipsAtTheMeridian)
{
    rot.pdx.dec = 70;
    find_rotator(1, 0);
    ASSERT_EQ(rot.rotcq.size(), 1u);
    EXPECT_EQ(rot.rotcq[0].a, 0);
    EXPECT_EQ(rot.rotcq[0].b, 0);
    EXPECT_EQ(rot.hrf, 0);
}

TEST_F(Rotator, ModeZeroPredictsNothing)
{
    rot.pdx.dec = -29.5;
    find_rotator(0, 0);
    EXPECT_TRUE(rot.rotcq.empty());
    EXPECT_EQ(rot.hrf, HRF_NONE);
}

TEST_F(Rotator, ModeOfEachInstrument)
{
    struct row {
        const char* name;
        int mode;
    } rows[] = {{"VORAN_sc", 1}, {"TELK-2", 2}, {"TELK3_NOR", 2}, {"Centerfield", 0},
                {"BRISA", 0},    {"Other", 1},  {nullptr, 1}};
    for (const row& r : rows) {
        element e{};
        e.name = const_cast<char*>(r.name);
        Obs a{};
        a.Instr_mt = r.name ? &e : nullptr;
        EXPECT_EQ(rotator_mode(&a), r.mode) << (r.name ? r.name : "none");
    }
}

// A band spanning the meridian makes hrf 0; otherwise hrf is the band end nearest
// the meridian, with its sign.
TEST_F(Rotator, NearestConflict)
{
    rot.pdx = pdata{-27.82, SITE_LAT, 60, 0, 0, SIDE_SIGN};  // the long-camera sample
    find_rotator(1, 0);
    ASSERT_FALSE(rot.rotcq.empty());
    double nearest = HRF_NONE;
    for (const band& b : rot.rotcq) {
        EXPECT_FALSE(b.a < 0 && b.b > 0);
        for (double e : {b.a, b.b})
            if (fabs(e) < fabs(nearest)) nearest = e;
    }
    EXPECT_EQ(rot.hrf, nearest);
    // South of the zenith the rotator stands at pa - 136.15 on the meridian: 178.85
    // lies past the high limit.
    rot.pdx = pdata{-60, SITE_LAT, 315, 0, 0, SIDE_SIGN};
    find_rotator(1, 0);
    EXPECT_EQ(rot.hrf, 0);
}

// The default limits leave the instrument angle alone; a smaller instrument-angle
// limit brings its forbidden range in, which fields near the zenith reach.
TEST_F(Rotator, InstrumentAngleOnlyWithWidenedLimits)
{
    int differ[2] = {0, 0};
    for (int widened = 0; widened < 2; ++widened) {
        rs.VORANlimit = widened ? 140 : 151;
        for (double pa = 0; pa < 360; pa += 10) {
            rot.pdx = pdata{-27, SITE_LAT, pa, 0, 0, SIDE_SIGN};
            find_rotator(2, 0);
            std::string two = show(rot.rotcq);
            find_rotator(1, 0);
            differ[widened] += show(rot.rotcq) != two;
        }
    }
    EXPECT_EQ(differ[0], 0);
    EXPECT_GT(differ[1], 0);
}

// The brute-force oracle: the angles sampled every 0.001 hour while the field is up.
struct oracle {
    std::vector<double> h;
    std::vector<bool> conflict;  // rotator past a limit, or instrument angle forbidden
    std::vector<double> flips;   // rotator through 180 between two samples
};

oracle scan(const pdata& p, bool inst_angle)
{
    oracle o;
    double S = sda(p.dec, p.lat);
    double lo = rs.VORANrot + rs.VORANlimit, hi = rs.VORANrot + 180;
    double last = 0;
    for (long i = 0;; ++i) {
        double h = -S + 0.001 * i;
        if (h > S) break;
        double inst, r = rotang(&inst, h, p.dec, p.lat, p.pa, 1);
        bool c = r <= rs.RotLim1 || r == 180 || r >= rs.RotLim2 || (inst_angle && inst >= lo && inst <= hi);
        double f = fdifmod(r, 180, 360);
        if (i > 0 && (f >= 0) != (last >= 0) && fabs(f) < 90 && fabs(last) < 90) o.flips.push_back(h - 0.0005);
        last = f;
        o.h.push_back(h);
        o.conflict.push_back(c);
    }
    return o;
}

double distance(double h, const bandlist& u)
{
    double d = HUGE_VAL;
    for (const band& b : u) d = std::min(d, h < b.a ? b.a - h : h > b.b ? h - b.b : 0.0);
    return d;
}

// How deep h lies inside the union of the bands (0 outside).
double depth(double h, const bandlist& u)
{
    double d = 0;
    for (const band& b : u)
        if (h > b.a && h < b.b) d = std::max(d, std::min(h - b.a, b.b - h));
    return d;
}

constexpr double TOL = 0.01;  // hours

void expect_agrees(const pdata& p, bool inst_angle, bool flips, const std::string& what)
{
    oracle o = scan(p, inst_angle);
    rot.pdx = p;
    find_rotator(1, 0);
    const bandlist& u = rot.rotcq;
    for (size_t i = 0; i < o.h.size(); ++i) {
        if (o.conflict[i]) ASSERT_LE(distance(o.h[i], u), TOL) << what << " missed at " << o.h[i] << show(u);
        else ASSERT_LE(depth(o.h[i], u), TOL) << what << " spurious at " << o.h[i] << show(u);
    }
    if (!flips) return;
    std::vector<double> got = qflip(&p);
    for (double f : o.flips) {
        double best = HUGE_VAL;
        for (double g : got) best = std::min(best, fabs(g - f));
        EXPECT_LE(best, TOL) << what << " flip missed at " << f;
    }
    for (double g : got) {
        double best = HUGE_VAL;
        for (double f : o.flips) best = std::min(best, fabs(g - f));
        EXPECT_LE(best, TOL) << what << " spurious flip at " << g;
    }
}

TEST_F(Rotator, AgreesWithBruteForce)
{
    const double decs[] = {-89, -70, -50, -35, -29.6, -28.4, -15, 0, 30, 60};
    const double pas[] = {0, 70, 135, 260};
    const double offsets[] = {-46.15, -62.5};
    for (double off : offsets)
        for (double d : decs)
            for (double pa : pas) {
                rs.RotOff = off;
                expect_agrees(pdata{d, SITE_LAT, pa, 0, 0, SIDE_SIGN}, false, true,
                              "dec " + std::to_string(d) + " pa " + std::to_string(pa) + " off " +
                                  std::to_string(off));
            }
}

// Widened limits bring the forbidden instrument angles in; a field passing within
// a hundredth of a degree of the zenith turns its rotator fastest.
TEST_F(Rotator, AgreesWithBruteForceWithWidenedLimits)
{
    rs.RotLim1 = -160;
    rs.RotLim2 = 170;
    for (double d : {-60.0, -29.02, -27.0, -20.0, 10.0})
        for (double pa : {0.0, 45.0, 160.0, 300.0})
            expect_agrees(pdata{d, SITE_LAT, pa, 0, 0, SIDE_SIGN}, true, false,
                          "dec " + std::to_string(d) + " pa " + std::to_string(pa));
}

// Limits at the very end of their ranges hold only the angle 180, where the flips
// already stand: they add no band of their own.
TEST_F(Rotator, LimitsAtHalfATurnAddNothing)
{
    rs.RotLim1 = -180;
    rs.RotLim2 = 180;
    pdata p{-27.82, SITE_LAT, 60, 0, 0, SIDE_SIGN};
    EXPECT_TRUE(qwarn(&p, nullptr, 180, 180).empty());
    rot.pdx = p;
    find_rotator(2, 0);
    std::vector<double> flips = qflip(&p);
    ASSERT_EQ(rot.rotcq.size(), flips.size());
    for (size_t i = 0; i < flips.size(); ++i) EXPECT_EQ(rot.rotcq[i].a, rot.rotcq[i].b);
}

}  // namespace
