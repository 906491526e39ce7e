// Sky to mask to detector positions: axes and scale on the mask, differential
// refraction, round trips, the order and tilt of one call, and direct-imaging
// copies of instruments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/constants.h"
#include "optest.h"
#include "core/vecmath.h"
#include "engine/skypos.h"
#include "optics/classify.h"
#include "skytest.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const double THETA = 300 * ARCSEC;  // 300 arcseconds in radians

// Angle between two sky positions, radians.
double separation(double ra1, double dec1, double ra2, double dec2)
{
    return vect3norm(cross3vect(sph2vec(ra1, dec1), sph2vec(ra2, dec2)));
}

class Sky : public testing::Test {
protected:
    Obs* a = nullptr;
    // A pointing at (1 rad, -0.5 rad) with the bundled Corvalen (no distortion terms).
    void SetUp() override
    {
        a = defobs(bundled());
        a->Tel_scope = find_element(bundled(), "Corvalen");
        a->ra = 1.0;
        a->dec = -0.5;
        a->sw = 5800;
        a->temp = 10;
        get_mpos(a);
    }
    void TearDown() override { a = kill_obs(a); }
    void point(double angle)
    {
        a->angle = angle;
        get_mpos(a);
    }
    vect2 target(double dist, double pa)
    {
        double ra, dec;
        offset(a->ra, a->dec, dist, pa, &ra, &dec);
        return maskvect(a, ra, dec);
    }
};

TEST_F(Sky, FieldCentreIsTheMaskOrigin)
{
    vect2 m = maskvect(a, a->ra, a->dec);  // to the rounding of the pointing matrix
    EXPECT_NEAR(m.x, 0, 1e-9);
    EXPECT_NEAR(m.y, 0, 1e-9);
    // Refraction moves the field relative to its centre, never the centre.
    a->dref = 1;
    a->cref = 2.3e-4;
    a->zenith = {-0.3, 0.7};
    m = maskvect(a, a->ra, a->dec);
    EXPECT_NEAR(m.x, 0, 1e-9);
    EXPECT_NEAR(m.y, 0, 1e-9);
}

// Mask +y points to the position angle of the mask, +x 90 degrees before it (west
// at position angle 0); the telescope maps angle to f times angle.
TEST_F(Sky, AxesAndScaleOnTheMask)
{
    const double F = 71089.373 * THETA;  // mm
    struct row {
        double angle, pa;  // degrees
        double x, y;       // in units of F
    } rows[] = {
        {0, 0, 0, 1},  {0, 90, -1, 0}, {0, 180, 0, -1}, {0, 270, 1, 0},
        {90, 0, 1, 0}, {90, 90, 0, 1}, {-30, 60, -1, 0}, {45, 45, 0, 1},
    };
    for (const row& r : rows) {
        point(r.angle * D2R);
        vect2 m = target(THETA, r.pa * D2R);
        EXPECT_NEAR(m.x, r.x * F, 1e-9) << r.angle << " " << r.pa;
        EXPECT_NEAR(m.y, r.y * F, 1e-9) << r.angle << " " << r.pa;
    }
}

// Without a telescope element the old focal length maps the direction cosine:
// f sin(300") = 103.39490 mm, 36 nm short of f x 300" = 103.39494 mm.
TEST_F(Sky, WithoutTelescopeTheOldFocalLength)
{
    a->Tel_scope = nullptr;
    vect2 m = target(THETA, 0);
    EXPECT_NEAR(m.x, 0, 1e-12);
    EXPECT_NEAR(m.y, 71089.123 * sin(THETA), 1e-9);
    EXPECT_NEAR(m.y, 103.39490, 5e-6);
}

TEST_F(Sky, FarOffAxisIsUnmappable)
{
    for (int dref : {0, 1}) {
        a->dref = dref;
        a->cref = 2.3e-4;
        a->zenith = {0, 1.2};
        for (double pa : {0.0, 100.0, 250.0}) {
            vect2 m = target(50 * D2R, pa * D2R);
            EXPECT_EQ(m.x, 100000);
            EXPECT_EQ(m.y, 0);
        }
    }
    vect2 m = target(40 * D2R, 0);  // still mapped
    EXPECT_LT(m.x, 100000);
}

// Hand-worked refraction: R = c tan z toward the zenith, so relative to the field
// centre a point d closer to the zenith moves by c (tan(z - d) - tan z), and with
// the zenith at the centre a point at d moves in by c tan d; adifref adds 1.2 d.
TEST_F(Sky, DifferentialRefractionByHand)
{
    const double d = 1e-3;
    struct row {
        vect2 fp, zp;
        vect2 want;
    } rows[] = {
        {{d, 0}, {0, 0}, {1.2 * d - tan(d), 0}},
        {{0, -d}, {0, 0}, {0, -(1.2 * d - tan(d))}},
        {{0, d}, {0, 45 * D2R}, {0, tan(45 * D2R - d) - 1 + 1.2 * d}},
        {{0, -d}, {0, 45 * D2R}, {0, tan(45 * D2R + d) - 1 - 1.2 * d}},
        {{d, 0}, {60 * D2R, 0}, {tan(60 * D2R - d) - tan(60 * D2R) + 1.2 * d, 0}},
        {{-2 * d, 0}, {-70 * D2R, 0}, {-(tan(70 * D2R - 2 * d) - tan(70 * D2R)) - 2.4 * d, 0}},
    };
    for (const row& r : rows) {
        vect2 v = adifref(r.fp, r.zp);
        EXPECT_NEAR(v.x, r.want.x, 1e-12) << r.fp.x << " " << r.fp.y;
        EXPECT_NEAR(v.y, r.want.y, 1e-12) << r.fp.x << " " << r.fp.y;
    }
}

// A target 300" toward a zenith 45 degrees away moves on the mask by
// f c (tan(45 - 300") - 1 + 1.2 x 300") relative to its place without refraction.
TEST_F(Sky, RefractionShiftOnTheMask)
{
    const double c = 2.3e-4, z = 45 * D2R, f = 71089.373;
    vect2 plain = target(THETA, 0);
    a->dref = 1;
    a->cref = c;
    a->zenith = {0, z};
    vect2 m = target(THETA, 0);
    EXPECT_NEAR(m.x, 0, 1e-12);
    EXPECT_NEAR(m.y - plain.y, f * c * (tan(z - THETA) - 1 + 1.2 * THETA), 1e-6);
    EXPECT_LT(m.y - plain.y, -0.016);  // about 0.017 mm toward the centre
}

TEST_F(Sky, NoRefractionWithoutConstantOrRequest)
{
    vect3 ray = {0.001, -0.002, sqrt(1 - 5e-6)};
    vect3 same = drefractn(ray, {0.3, 0.4}, 0);
    EXPECT_EQ(same.x, ray.x);
    EXPECT_EQ(same.y, ray.y);
    same = urefractn(ray, {0.3, 0.4}, 0);
    EXPECT_EQ(same.x, ray.x);
    EXPECT_EQ(same.y, ray.y);
    vect2 plain = target(THETA, 33 * D2R);
    a->cref = 2.3e-4;
    a->zenith = {0.3, 0.4};
    a->dref = 0;
    vect2 m = target(THETA, 33 * D2R);
    EXPECT_EQ(m.x, plain.x);
    EXPECT_EQ(m.y, plain.y);
    a->dref = 1;
    a->cref = 0;
    m = target(THETA, 33 * D2R);
    EXPECT_EQ(m.x, plain.x);
    EXPECT_EQ(m.y, plain.y);
}

TEST_F(Sky, RefractionUndoneUpTo79Degrees)
{
    for (double z : {10.0, 45.0, 70.0, 79.0})
        for (double k : {0.0, 1.0, 2.0, 3.0}) {
            vect2 zp = pol2vec(z * D2R, k * 1.7);
            vect3 ray = {0.004 * cos(k), -0.003 * sin(k), 0};
            ray.z = sqrt(1 - ray.x * ray.x - ray.y * ray.y);
            vect3 back = urefractn(drefractn(ray, zp, 2.6e-4), zp, 2.6e-4);
            EXPECT_NEAR(back.x, ray.x, 1e-10) << z;
            EXPECT_NEAR(back.y, ray.y, 1e-10) << z;
        }
}

// unmaskvect(maskvect(p)) = p for every instrument's telescope (and none), with
// refraction off and on (zenith distances up to 79 degrees).
TEST(SkyRoundTrip, EveryInstrument)
{
    const char* insts[] = {"VORAN_sc", "VORAN_lc", "VORAN_gdl", "TELK3_NOR", "TELK-2", "BRISA", nullptr};
    for (const char* inst : insts) {
        Obs* a = observe({inst ? inst : "VORAN_sc", nullptr, 4000, 9000, 6500});
        if (!inst) a->Tel_scope = nullptr;
        a->angle = 0.7;
        get_mpos(a);
        for (double z : {0.0, 30.0, 60.0, 79.0}) {
            a->dref = z > 0;
            a->cref = 2.4e-4;
            a->zenith = pol2vec(z * D2R, 2.0);
            double worst = 0;
            for (double r = 0; r <= 900; r += 150)
                for (double pa = 0; pa < 360; pa += 45) {
                    double ra, dec, ra2, dec2;
                    offset(a->ra, a->dec, r * ARCSEC, pa * D2R, &ra, &dec);
                    vect2 m = maskvect(a, ra, dec);
                    unmaskvect(a, m, &ra2, &dec2);
                    EXPECT_GE(ra2, 0);
                    EXPECT_LT(ra2, 2 * M_PI);
                    worst = fmax(worst, separation(ra, dec, ra2, dec2));
                }
            EXPECT_LT(worst, 1e-9) << (inst ? inst : "no telescope") << " z " << z;
        }
        kill_obs(a);
    }
}

// pos_det(det_pos(m)) = m within the inverse transform's 0.00707 mm, over the
// field of each instrument with its dispersers (the echellette in several of its
// orders), where the image is on the detector.
TEST(DetectorRoundTrip, EveryInstrument)
{
    const setup setups[] = {
        {"VORAN_sc", "VORAN_grism_150", 3400, 10000, 0},
        {"VORAN_sc", "VORAN_grism_600", 3900, 7900, 0},
        {"VORAN_sc", "LDP_Prism", 3400, 10000, 0},
        {"VORAN_sd", nullptr, 4000, 9000, 0},
        {"VORAN_lc", "VORAN_150A", 3500, 9500, 6500},
        {"VORAN_lc", "VORAN_1200A", 6100, 6900, 6500},
        {"VORAN_lc", "JEX", 4000, 9000, 0},
        {"VORAN_xlc", "VORAN_300A", 4500, 8500, 6500},
        {"VORAN_gdl", "VORAN_600A", 5500, 7500, 6500},
        {"VORAN_ld", "VORAN_direct", 4000, 9000, 6500},
        {"TELK3_NOR", "TELK3_Low", 3800, 9500, 0},
        {"TELK3_MIC", "TELK3_Med_red", 6000, 8000, 0},
        {"TELK3_MAC", "TELK3_VPHred", 6700, 8700, 0},
        {"TELK3_D", nullptr, 4000, 9000, 0},
        {"TELK-2", "TELK2_Med", 4500, 6700, 0},
        {"BRISA", "BRISA_G1", 3400, 10000, 0},
    };
    for (const setup& s : setups) {
        Obs* a = observe(s);
        const bool jex = s.disp && std::string(s.disp) == "JEX";
        const double R = s.inst[0] == 'V' ? (s.inst[6] == 's' ? 300 : 160) : 75;
        const bbox& d = a->Detect->bb;
        int tried = 0;
        for (int order : jex ? std::vector<int>{6, 10, 13} : std::vector<int>{a->order}) {
            const double blue = jex ? 54000 / (order + 0.5) : s.blue;
            const double red = jex ? 54000 / (order - 0.5) : s.red;
            for (double w : {blue, (blue + red) / 2, red})
                for (double x = -R; x <= R; x += R / 4)
                    for (double y = -R / 4; y <= R / 4; y += R / 8) {
                        vect2 p = det_pos(a, w, {x, y, 0}, order);
                        if (p.x < d.x.lo || p.x > d.x.hi || p.y < d.y.lo || p.y > d.y.hi) continue;
                        vect2 m = pos_det(a, w, p, order);
                        EXPECT_LT(hypot(m.x - x, m.y - y), 0.00707)
                            << label(s) << " order " << order << " " << w << " A at " << x << " " << y;
                        ++tried;
                    }
        }
        EXPECT_GT(tried, 30) << label(s);
        kill_obs(a);
    }
}

TEST(OneCall, OrderAndTiltArePutBack)
{
    Obs* a = observe({"VORAN_lc", "VORAN_600A", 5500, 7500, 6500});
    int mine = 7;
    double tilt = 0.25;
    for (int* order : {&mine, static_cast<int*>(nullptr)})
        for (double* angle : {&tilt, static_cast<double*>(nullptr)}) {
            GRorder = order;
            GRangle = angle;
            det_pos(a, 6000, {10, 5, 0}, 2);
            pos_det(a, 6000, {1, 2}, 2);
            EXPECT_EQ(GRorder, order);
            dir_pos(a, {10, 5, 0});
            EXPECT_EQ(GRorder, order);
            EXPECT_EQ(GRangle, angle);
        }
    EXPECT_EQ(mine, 7);
    EXPECT_EQ(tilt, 0.25);
    // The order given is the one used: order 2 of 600 lines/mm at 3250 A goes where
    // order 1 sends 6500 A.
    GRorder = &a->order;
    GRangle = &a->D_angle;
    vect2 p1 = det_pos(a, 6500, {10, 5, 0}, 1), p2 = det_pos(a, 3250, {10, 5, 0}, 2);
    EXPECT_NEAR(p1.x, p2.x, 1e-9);
    EXPECT_NEAR(p1.y, p2.y, 1e-9);
    kill_obs(a);
}

TEST(OneCall, NoInstrumentGivesTheOrigin)
{
    Obs* a = defobs(bundled());
    for (vect2 p : {det_pos(a, 6000, {10, 5, 0}, 1), pos_det(a, 6000, {10, 5}, 1),
                    dir_pos(a, {10, 5, 0}), dir_pos(nullptr, {10, 5, 0})}) {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
    kill_obs(a);
}

// The direct image goes through a plain mirror in order 0 at pi/8, whatever the
// observation's disperser, order and tilt: the centre lands on the camera axis and
// the mask is scaled by camera over collimator.
TEST(DirectImage, ThroughThePlainMirror)
{
    Obs* a = observe({"VORAN_lc", "VORAN_1200A", 6100, 6900, 6500});
    vect2 c = dir_pos(a, {0, 0, 0});
    EXPECT_NEAR(c.x, 0, 1e-9);
    EXPECT_NEAR(c.y, 0, 1e-9);
    vect2 p = dir_pos(a, {100, 0, 0});
    EXPECT_NEAR(fabs(p.x), 100 * 585.0 / 1600, 0.05);
    EXPECT_NEAR(p.y, 0, 1e-9);
    ASSERT_NE(a->Direct_inst, nullptr);
    EXPECT_STREQ(a->Direct_inst->name, "VORAN_lc*Direct*");
    kill_obs(a);
}

TEST(DirectImage, OneCopyPerInstrument)
{
    Obs* a = observe({"VORAN_sc", "VORAN_grism_300", 3600, 10000, 0});
    Obs* b = observe({"VORAN_sc", "VORAN_grism_150", 3400, 10000, 0});
    element* da = Dinstr(a);
    ASSERT_NE(da, nullptr);
    EXPECT_EQ(Dinstr(b), da);
    EXPECT_EQ(Dir_Inst(da), da);
    EXPECT_EQ(a->Instr_mt->next, da);
    kill_obs(a);
    kill_obs(b);
}

std::vector<std::string> members(element* e)
{
    std::vector<std::string> v;
    for (datlist* d = e->head; d; d = d->next) v.emplace_back(d->data);
    return v;
}

class Copies : public testing::Test {
protected:
    ring gs{loadlines({
        "Glass BK7 5 -1.0108077e-2 2.2718929 1.0592509e-2 2.0816965e-4 -7.6472538e-6 4.9240991e-7",
        "Colimator C1 1000",
        "Camera C2 300",
        "Grism GR1 BK7 20 300",
        "Grating G300 300",
        "Grating VORAN_direct 0",
        "Grism VORAN_direct_grism BK7 0 0",
        "Instrument I C1 GRATING C2",
        "Instrument G C1 GR1 C2",
        "Instrument H C1 g300 C2 Nope",
        "Instrument N C1 I GRISM C2",
        "Instrument S C1 S C2",
        "Instrument A C1 B",
        "Instrument B C2 A",
        "Instrument X*Direct* C1",
    })};
    std::string said;
    element* copy(const char* name)
    {
        CaptureStdout();
        element* e = Dir_Inst(gs.get(name));
        said = GetCapturedStdout();
        return e;
    }
};

TEST_F(Copies, DispersersReplacedByPlainElements)
{
    struct row {
        const char* inst;
        std::vector<std::string> want;
    } rows[] = {
        {"I", {"C1", "VORAN_direct", "C2"}},
        {"G", {"C1", "VORAN_direct_grism", "C2"}},
        {"H", {"C1", "VORAN_direct", "C2", "Nope"}},
        {"N", {"C1", "I*Direct*", "VORAN_direct_grism", "C2"}},
    };
    for (const row& r : rows) {
        int before = count_elements(gs.head);
        element* ex = gs.get(r.inst);
        ex->flag = 3;
        element* d = copy(r.inst);
        ASSERT_NE(d, nullptr) << r.inst;
        EXPECT_EQ(said, "");
        EXPECT_EQ(d->name, std::string(r.inst) + "*Direct*");
        EXPECT_EQ(d->kw, INSTrument);
        EXPECT_EQ(d->flag, 2);
        EXPECT_EQ(members(d), r.want);
        EXPECT_EQ(ex->next, d);  // right after the instrument it copies
        EXPECT_GE(count_elements(gs.head), before + 1);
        // Members are resolved at once; a name that names nothing stays empty.
        for (datlist* m = d->head; m; m = m->next)
            EXPECT_EQ(m->eg, strcmp(m->data, "Nope") ? find_element(gs.head, m->data) : nullptr);
        EXPECT_EQ(copy(r.inst), d);  // found again by name
    }
    EXPECT_EQ(copy("X*Direct*"), gs.get("X*Direct*"));
    EXPECT_EQ(copy("C1"), gs.get("C1"));
    EXPECT_EQ(Dir_Inst(nullptr), nullptr);
}

// An instrument that contains itself, directly or through another instrument,
// gets no copy and leaves the ring as it was.
TEST_F(Copies, ReentrantInstrumentsRefused)
{
    int before = count_elements(gs.head);
    EXPECT_EQ(copy("S"), nullptr);
    EXPECT_EQ(said, " ** Re-entrant directed instrument S canceled.\n");
    EXPECT_EQ(copy("A"), nullptr);
    EXPECT_EQ(said, " ** Re-entrant directed instrument B canceled.\n"
                    " ** Re-entrant directed instrument A canceled.\n");
    EXPECT_EQ(count_elements(gs.head), before);
    EXPECT_EQ(gs.get("A*Direct*"), nullptr);
    EXPECT_EQ(gs.get("B*Direct*"), nullptr);
}

TEST(Unmask, DebugLines)
{
    Obs* a = observe({"VORAN_lc", "VORAN_600A", 5500, 7500, 6500});
    a->temp = 10;
    double ra, dec;
    a->dlevel = 3;
    CaptureStdout();
    unmaskvect(a, {1, 2}, &ra, &dec);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out.rfind(" @unmaskvect r: 1.00000 2.00000 0.00000\n"
                        "  sw = 6500.000   temp = 10.00\n"
                        " Inverse Tel, a: ",
                        0),
              0u)
        << out;
    // The slicer aperture mode reports only above level 5.
    a->Frontend = find_element(bundled(), "QUILL");
    a->Instr_mt = find_element(bundled(), "VORAN_gdl");
    ASSERT_EQ(FeatIndx(a), F_qwlap);
    CaptureStdout();
    unmaskvect(a, {1, 2}, &ra, &dec);
    EXPECT_EQ(GetCapturedStdout(), "");
    a->Tel_scope = nullptr;
    a->dlevel = 2;
    CaptureStdout();
    unmaskvect(a, {1, 2}, &ra, &dec);
    EXPECT_NE(GetCapturedStdout().find(" NULL Tel_scope, a: 0.00001 0.00003 1.00000\n"), std::string::npos);
    kill_obs(a);
}

TEST(Passband, Normal)
{
    passband p = {7000, 5000};
    pbnormal(&p);
    EXPECT_EQ(p.blue, 5000);
    EXPECT_EQ(p.red, 7000);
    pbnormal(&p);
    EXPECT_EQ(p.blue, 5000);
}

}  // namespace
