// The observation record: defaults, normalisation against the optical model, the
// detector and guide-star tests, the object ring and its release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/constants.h"
#include "scratchdir.h"
#include "core/astro.h"
#include "core/getdata.h"
#include "core/lists.h"
#include "core/vecmath.h"
#include "engine/conflict.h"
#include "obstest.h"
#include "optics/transform.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {


// Fixture giving each test a fresh synthetic optics ring and a default observation built on its
// head. TearDown releases the observation with kill_obs, so a test that adds objects, comments or
// slits to `a` leaves them to be freed there.
class ObsTest : public testing::Test {
protected:
    ring gs{synthetic_ring()};
    Obs* a = nullptr;
    // defobs takes the ring head as the element list the record searches (checked below as
    // `elist`).
    void SetUp() override { a = defobs(gs.head); }
    // kill_obs returns nullptr, so `a` is reset. It also clears the GRangle and GRorder globals
    // while they point into this record.
    void TearDown() override { a = kill_obs(a); }
    void use(const char* inst) { a->Instr_mt = gs.get(inst); }
    // Runs normalize_obs with stdout captured and returns everything it printed, so tests can
    // match messages exactly. The capture is started and ended within the call, so captures never
    // nest.
    std::string normalized()
    {
        CaptureStdout();
        normalize_obs(a);
        return GetCapturedStdout();
    }
};

// Exact comparison of the four bounds with no tolerance. The expected boxes are built from the
// same literal values the code stores.
bool same_box(const bbox& p, const bbox& q)
{
    return p.x.lo == q.x.lo && p.x.hi == q.x.hi && p.y.lo == q.y.lo && p.y.hi == q.y.hi;
}

// A new observation: the documented default of every field, a date one week from
// now, the program's debug level, and the default detector (125 mm square, 8192
// pixels a side, usable within 100 mm).
TEST_F(ObsTest, DefaultsOfANewObservation)
{
    EXPECT_STREQ(a->oname, "Annonymous");
    EXPECT_STREQ(a->fname, "Unnamed");
    EXPECT_EQ(a->title, nullptr);
    EXPECT_EQ(a->source, nullptr);
    // Table of field name, actual value and wanted value. The name is streamed on failure, so a
    // single loop still tells which default is wrong.
    const struct {
        const char* field;
        double value, want;
    } numbers[] = {
        {"ra", a->ra, 2 * M_PI},        {"dec", a->dec, M_PI / 2},
        {"equinox", a->equinox, 2000},   {"angle", a->angle, 0},
        {"temp", a->temp, 12.0390625},   {"ha", a->ha, 0},
        {"gp1.ep", a->gp1.ep, 0},        {"gp2.cn", double(a->gp2.cn), 0},
        {"autogs", double(a->autogs), 1},        {"agscan", double(a->agscan), 0},
        {"pb.blue", a->pb.blue, 4000.0625}, {"pb.red", a->pb.red, 7900.0625},
        {"pb2.blue", a->pb2.blue, 4000.0625}, {"pb2.red", a->pb2.red, 7900.0625},
        {"cw", a->cw, 5800.0625},        {"sw", a->sw, 0},
        {"reuseob", double(a->reuseob), 999},    {"reuserf", double(a->reuserf), 999},
        {"refsel", double(a->refsel), 1},        {"reflimit", double(a->reflimit), 99},
        {"Pmusthave", a->Pmusthave, -2}, {"Pdecide", a->Pdecide, 0},
        {"order", double(a->order), 0},          {"ddir.blue", a->ddir.blue, 0.5},
        {"ddir.red", a->ddir.red, -0.5}, {"minsep", a->minsep, 2.5},
        {"IFUra", a->IFUra, 2 * M_PI},   {"IFUdec", a->IFUdec, M_PI / 2},
    };
    for (const auto& n : numbers) EXPECT_EQ(n.value, n.want) << n.field;
    // The slit entries hold references into the record, so the loop reads the live default and
    // reference slits.
    const struct {
        const char* name;
        const slit& s;
        int shape;
        double width, alen, blen;
    } slits[] = {{"default", a->default_slit, RECTANGLE, 1, 6, 6},
                 {"reference", a->reference_slit, SQUARE, 5, 2.5, 2.5}};
    for (const auto& r : slits) {
        EXPECT_EQ(r.s.shape, r.shape) << r.name;
        EXPECT_EQ(r.s.width, r.width) << r.name;
        EXPECT_EQ(r.s.alen, r.alen) << r.name;
        EXPECT_EQ(r.s.blen, r.blen) << r.name;
        EXPECT_EQ(r.s.angle, 0) << r.name;
    }
    // The Julian year of a week from now, from the system clock: JD 2440587.5 at its
    // start, J2000.0 at JD 2451545.
    const double week = 2000 + (double(time(nullptr)) / 86400 + 2440587.5 + 7 - 2451545) / 365.25;
    // The tolerance of 1e-4 years is about 3156 seconds (1e-4 × 365.25 × 86400). This easily
    // covers the clock moving between defobs and the time() call above.
    EXPECT_NEAR(a->epoch, week, 1e-4);
    ASSERT_NE(a->Detect, nullptr);
    // The default detector is the 125 mm square centred on the axis, so ±62.5 mm. The plain box
    // and the three status boxes all start equal to it.
    const bbox square = {{-62.5, 62.5}, {-62.5, 62.5}};
    for (const bbox* b : {&a->Detect->bb, &a->Detect->bbs, &a->Detect->bbn, &a->Detect->bbd})
        EXPECT_TRUE(same_box(*b, square));
    EXPECT_EQ(a->Detect->pcount.x, 8192);
    // 125/8192 = 0.0152587890625 exactly, since 8192 is a power of two, so EXPECT_EQ on the double
    // is sound.
    EXPECT_EQ(a->Detect->psize.y, 125.0 / 8192);
    EXPECT_EQ(a->Detect->vrad, 100);
    EXPECT_EQ(a->elist, gs.head);
    // The GRangle and GRorder globals point into the most recently created record. ObsRelease
    // checks that killing that record clears them.
    EXPECT_EQ(GRangle, &a->D_angle);
    EXPECT_EQ(GRorder, &a->order);
    EXPECT_EQ(a->dlevel, dodebug);
    // dlevel is copied from the global dodebug when the record is made. The level is changed only
    // around the defobs call and restored before any assertion, so a failure cannot leak level 4
    // into later tests.
    const int was = dodebug;
    dodebug = 4;
    Obs* b = defobs(gs.head);
    dodebug = was;
    EXPECT_EQ(b->dlevel, 4);
    kill_obs(b);
}

// Normalising with no instrument prints nothing and sets order 1. It copies the wavelength into
// sw, leaves refraction off (cref 0) and keeps the default detector. It creates an "Unknown"
// source at version 1 and falls back to the Corvalen telescope.
TEST_F(ObsTest, NormalisedWithoutInstrument)
{
    EXPECT_EQ(normalized(), "");
    EXPECT_EQ(a->order, 1);
    EXPECT_EQ(a->sw, 5800.0625);
    EXPECT_EQ(a->cw, 5800.0625);
    EXPECT_EQ(a->cref, 0);
    const detector* d = a->Detect;
    bbox b = {{-62.5, 62.5}, {-62.5, 62.5}};
    EXPECT_TRUE(same_box(d->bb, b) && same_box(d->bbs, b) && same_box(d->bbn, b) &&
                same_box(d->bbd, b));
    EXPECT_EQ(d->pcount.x, 8192);
    EXPECT_EQ(d->pcount.y, 8192);
    EXPECT_EQ(d->psize.x, 0.0152587890625);
    EXPECT_EQ(d->psize.y, 0.0152587890625);
    EXPECT_EQ(d->vrad, 100);
    ASSERT_NE(a->source, nullptr);
    EXPECT_STREQ(a->source->tag, "Unknown");
    EXPECT_EQ(a->source->v, 1.0f);
    EXPECT_EQ(a->source->m, 1.0f);
    EXPECT_EQ(a->Tel_scope, gs.get("Corvalen"));
}

// The expected sw is the band midpoint when both edges differ from the defaults, for example
// (4500+7000)/2 = 5750 and (3000.5+9000.25)/2 = 6000.375. With either edge still at its default,
// the given cw is kept.
TEST_F(ObsTest, PlacementWavelength)
{
    struct {
        passband pb;
        double cw, sw;
    } cases[] = {
        {{4500, 7000}, 5800, 5750},
        {{4500, 7900.0625}, 5800, 5800},
        {{4000.0625, 7000}, 6100, 6100},
        {{3000.5, 9000.25}, 6100, 6000.375},
    };
    for (auto& c : cases) {
        a->pb = c.pb;
        a->cw = c.cw;
        normalized();
        EXPECT_EQ(a->sw, c.sw) << c.pb.blue << " " << c.pb.red;
    }
}

TEST_F(ObsTest, TemperatureIsClamped)
{
    // Values outside -40 to 40 degrees are clamped to the nearest bound (55 → 40, -60 → -40). An
    // in-range value passes unchanged.
    for (auto [in, out] : {std::pair{55.0, 40.0}, {-60.0, -40.0}, {12.0390625, 12.0390625}}) {
        a->temp = in;
        normalized();
        EXPECT_EQ(a->temp, out);
    }
}

TEST_F(ObsTest, RefractionOffWithoutHourAngle)
{
    // Even with refraction requested and debug output on, this hour angle yields no refraction.
    // cref stays 0, and neither the <DR> line nor a zenith message appears.
    a->dref = 1;
    a->ha = -25;
    a->dec = -30 * D2R;
    a->dlevel = 1;
    std::string out = normalized();
    EXPECT_EQ(a->cref, 0);
    EXPECT_EQ(out.find("<DR>"), std::string::npos);
    EXPECT_EQ(out.find("Zenith"), std::string::npos);
}

TEST_F(ObsTest, RefractionRefusedBeyondEightyDegrees)
{
    a->dref = 1;
    a->ha = 0;
    a->dec = 70 * D2R;  // 99 degrees from the zenith at latitude -29
    // The zenith vector is preset to a nonzero value to show that a refused refraction resets it
    // to 0 rather than leaving stale data.
    a->zenith = {0.1, 0.1};
    std::string out = normalized();
    EXPECT_EQ(a->cref, 0);
    EXPECT_EQ(a->zenith.x, 0);
    EXPECT_EQ(a->zenith.y, 0);
    EXPECT_NE(out.find(" ! Zenith distance of 99.0 exceeds 80 Deg.\n"), std::string::npos);
    EXPECT_NE(out.find(" ! No differential refraction computed!\n"), std::string::npos);
}

// On the meridian the zenith distance is |dec - latitude| and lies along the
// mask's y axis at position angle 0.
TEST_F(ObsTest, RefractionOnTheMeridian)
{
    a->dref = 1;
    a->ha = 0;
    // The declination is set 30 degrees above the model's latitude of -29.01418, so the zenith
    // distance on the meridian is exactly 30 degrees.
    a->dec = (-29.01418 + 30) * D2R;
    a->pb = {5000, 7000};
    a->temp = 10;
    a->dlevel = 1;
    std::string out = normalized();
    // cref is the refractive index at the band centre, (5000+7000)/2 = 6000 A, for 575 mmHg and
    // the 10 C set above.
    EXPECT_DOUBLE_EQ(a->cref, ndxref(6000, 575, 10));
    // Standard air at 6000 A is 2.77e-4 (Edlen 1966); scaled to 575 mmHg and 10 C.
    EXPECT_NEAR(a->cref, 2.77e-4 * 575 / 760 * 288.15 / 283.15, 2e-6);
    // The zenith vector's length is the zenith distance in radians. Its x component of 0 puts it
    // along the mask's y axis.
    EXPECT_NEAR(std::hypot(a->zenith.x, a->zenith.y), 30 * D2R, 1e-9);
    EXPECT_NEAR(a->zenith.x, 0, 1e-9);
    // rfind with position 0 checks that the output starts with the <DR> line.
    EXPECT_EQ(out.rfind("<DR> ", 0), 0u);
}

// For VORAN_sc the active box follows Dstat: 7 picks bbs, 6 picks bbn, and 0 or 3 pick bbd.
// TELK3_NOR uses bbd even at status 7.
TEST_F(ObsTest, ActiveDetectorBoxFollowsTheStatus)
{
    const detector* td = static_cast<detector*>(gs.get("TD")->data);
    struct {
        const char* inst;
        int dstat;
        const bbox* box;
    } cases[] = {
        {"VORAN_sc", 7, &td->bbs}, {"VORAN_sc", 6, &td->bbn}, {"VORAN_sc", 0, &td->bbd},
        {"VORAN_sc", 3, &td->bbd}, {"TELK3_NOR", 7, &td->bbd},
    };
    for (auto& c : cases) {
        use(c.inst);
        a->Dstat = c.dstat;
        normalized();
        EXPECT_TRUE(same_box(a->Detect->bb, *c.box)) << c.inst << " " << c.dstat;
    }
}

TEST_F(ObsTest, DetectorOfAnInstrument)
{
    CaptureStdout();
    // get_detector reads the TD detector named by VORAN_sc and reports the lookup at debug level
    // 1. The returned block is released with free below.
    detector* d = get_detector(gs.get("VORAN_sc"), gs.head, 1);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out, " --Detector TD found in instrument VORAN_sc.\n");
    EXPECT_EQ(d->psize.x, 0.1);  // 100 mm over 1000 pixels
    EXPECT_EQ(d->psize.y, 0.1);
    // The usable radius expected here is hypot(100, 100) ≈ 141.42 mm. This differs from the
    // default detector's 100.
    EXPECT_DOUBLE_EQ(d->vrad, std::hypot(100.0, 100.0));
    free(d);

    CaptureStdout();
    // BRISA names no detector, so the default values are used and announced.
    d = get_detector(gs.get("BRISA"), gs.head, 1);
    out = GetCapturedStdout();
    EXPECT_EQ(out, " ** Default detector information used for BRISA.\n");
    EXPECT_EQ(d->vrad, 100);
    free(d);
}

// The nod rotation bias is kept for VORAN_sc, for an instrument named "vorAN_SC" (the name test
// ignores case) and for no instrument. It is zeroed for VORAN_lc and TELK3_NOR.
TEST_F(ObsTest, NodRotationKeptOnlyForTheShortCamera)
{
    element* mixed = newelement("vorAN_SC");
    mixed->kw = INSTrument;
    struct {
        element* inst;
        double kept;
    } cases[] = {{gs.get("VORAN_sc"), 0.1}, {mixed, 0.1}, {nullptr, 0.1},
                 {gs.get("VORAN_lc"), 0}, {gs.get("TELK3_NOR"), 0}};
    for (auto& c : cases) {
        a->Instr_mt = c.inst;
        a->nrbias = 0.1;
        normalized();
        EXPECT_EQ(a->nrbias, c.kept) << (c.inst ? c.inst->name : "none");
    }
    // Detaches the hand-made element before freeing it, so the record no longer points at freed
    // memory when TearDown runs.
    a->Instr_mt = nullptr;
    free_element(mixed);
}

TEST_F(ObsTest, MaskRadiusAndTelescopeByInstrument)
{
    struct {
        const char* inst;
        double rad;
        const char* tel;
    } cases[] = {{"TELK3_NOR", 88, "Corvalen2"}, {"TELK-2", 88, "Corvalen"},
                 {"VORAN_sc", 309.44, "Corvalen"}, {"BRISA", 309.44, "Corvalen"}};
    for (auto& c : cases) {
        use(c.inst);
        a->Tel_scope = nullptr;
        normalized();
        EXPECT_EQ(D_maskrad, c.rad) << c.inst;
        EXPECT_EQ(a->Tel_scope, gs.get(c.tel)) << c.inst;
    }
}

// A grating sets D_angle from Gr_Angle for the wavelength and 300 lines/mm. It records itself as
// Cur_grating and clears Cur_grism.
TEST_F(ObsTest, DisperserSetsAngleAndCurrentDisperser)
{
    use("VORAN_lc");
    a->Disperser = gs.get("G300");
    a->cw = 6500;
    normalized();
    EXPECT_DOUBLE_EQ(a->D_angle, Gr_Angle(6500, 300, 3.9269908169872414, 1));
    EXPECT_EQ(Cur_grating, gs.get("G300"));
    EXPECT_EQ(Cur_grism, nullptr);

    // No tilt sends 70000 A into the camera: the angle is 0, never NaN.
    a->cw = 70000;
    // The warning for an unreachable wavelength goes to stderr, so stderr is captured to check
    // that a message was written.
    testing::internal::CaptureStderr();
    normalized();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(a->D_angle, 0);

    // The echellette JEX forces both the angle and the order to 0 regardless of the order set
    // before. It is still recorded as the current grating.
    a->Disperser = gs.get("JEX");
    a->order = 3;
    normalized();
    EXPECT_EQ(a->D_angle, 0);
    EXPECT_EQ(a->order, 0);
    EXPECT_EQ(Cur_grating, gs.get("JEX"));
}

// A new observation never sees the disperser of the one before.
TEST_F(ObsTest, NoDisperserCarriesOver)
{
    a->Disperser = gs.get("G300");
    normalized();
    ASSERT_EQ(Cur_grating, gs.get("G300"));
    // Creating a record clears Cur_grating, so a later normalisation starts with no disperser left
    // over.
    Obs* b = defobs(gs.head);
    EXPECT_EQ(Cur_grating, nullptr);
    // GR1 is a grism, so normalising `b` sets no grating. Its output is captured only to keep the
    // test run quiet.
    b->Disperser = gs.get("GR1");
    CaptureStdout();
    normalize_obs(b);
    GetCapturedStdout();
    EXPECT_EQ(Cur_grating, nullptr);
    kill_obs(b);
}

// A grism without a solution keeps the wavelength given, which 0 would replace,
// and marks the observation for the generator, until another disperser is set.
TEST_F(ObsTest, GrismWithoutSolutionKeepsTheWavelength)
{
    a->Disperser = gs.get("GR1");
    a->cw = 6000;
    EXPECT_EQ(normalized(), "  **No grism solution found for GR1.\n");
    EXPECT_EQ(a->cw, 6000);
    EXPECT_EQ(Cur_grism, gs.get("GR1"));
    // OF_UNSOLVED is set while the grism has no solution. The next normalisation with a grating
    // clears it.
    EXPECT_TRUE(a->Flag & OF_UNSOLVED);
    a->Disperser = gs.get("G300");
    normalized();
    EXPECT_FALSE(a->Flag & OF_UNSOLVED);
}

// With OF_JEX set, normalisation drops OF_EXORDER and OF_NOJEX and keeps OF_JEXALSO and
// OF_AUTOREF. It zeroes ex_order and slext and reduces Dstat from 7 to 5.
TEST_F(ObsTest, EchelletteModeClearsExtras)
{
    a->Flag = OF_JEX | OF_JEXALSO | OF_EXORDER | OF_NOJEX | OF_AUTOREF;
    a->ex_order = 3;
    a->slext = 1;
    a->Dstat = 7;
    normalized();
    EXPECT_EQ(a->Flag, OF_JEX | OF_JEXALSO | OF_AUTOREF);
    EXPECT_EQ(a->ex_order, 0);
    EXPECT_EQ(a->slext, 0);
    EXPECT_EQ(a->Dstat, 5);
}

// The position of a star at (r arcsec, t degrees) in the focal plane of the
// observation: the stereographic offset taken back to the sky.
gpos star_at(const Obs* a, double r, double t)
{
    // rho is the radius in radians and th = 2·atan(rho/2) is the sky angle of that stereographic
    // radius. x and y split rho along position angle t.
    double rho = r * ARCSEC, th = 2 * atan(rho / 2), x = rho * cos(t * D2R), y = rho * sin(t * D2R);
    // A unit vector in the field frame whose first axis points at the field centre. Its sideways
    // part has length sin(th), split in the ratio of x and y.
    vect3 w = {cos(th), -x / rho * sin(th), y / rho * sin(th)};
    // The transpose of the field rotation mxpos undoes it, turning the field-frame vector back
    // into sky coordinates. get_mpos must therefore have run first.
    vect3 v = mmul3v(mtr3(a->mxpos), w);
    // Epoch 2000 and catalogue number 4711 are nonzero, so the test can see whether good_guider
    // clears them.
    gpos g = {0, 0, 2000, 4711};
    vec2had(&g.ra, &g.dec, v);
    return g;
}

TEST_F(ObsTest, GuideStarWindows)
{
    // The instrument, centre and angle must be set before get_mpos, which builds the rotation that
    // both star_at and xplane use.
    use("VORAN_sc");
    a->ra = 150 * D2R;
    a->dec = -45 * D2R;
    a->angle = 30 * D2R;
    get_mpos(a);
    struct {
        int g;
        double r, t;
        int good;
    } cases[] = {
        {1, 900, 100, 1}, {1, 900, -80, 0}, {1, 875.01, 63.01, 1}, {1, 975.5, 80, 0},
        {1, 900, 62.5, 0}, {2, 984.9, 294.9, 1}, {2, 900, 249.5, 0}, {2, 900, 100, 0},
    };
    for (auto& c : cases) {
        gpos* s = c.g == 1 ? &a->gp1 : &a->gp2;
        *s = star_at(a, c.r, c.t);
        gpos before = *s;
        // xplane is expected to recover the radius given to star_at within 1e-6 arcsec, which
        // checks the round trip.
        pvec2 p = xplane(a, s);
        EXPECT_NEAR(p.r, c.r, 1e-6);
        CaptureStdout();
        EXPECT_EQ(good_guider(a, c.g), c.good) << c.r << " " << c.t;
        std::string out = GetCapturedStdout();
        char want[64];
        // A negative position angle is reported in the 0 to 360 range, so -80 prints as 280.0.
        double t = c.t < 0 ? c.t + 360 : c.t;
        snprintf(want, sizeof want, " GS%d at %5.1f %5.1f is %s\n", c.g, c.r, t,
                 c.good ? "good" : "bad");
        EXPECT_EQ(out, want);
        // good_guider never moves the star, but a bad star loses its epoch and catalogue number,
        // which marks it as dropped.
        EXPECT_EQ(s->ra, before.ra);
        EXPECT_EQ(s->ep, c.good ? 2000 : 0);
        EXPECT_EQ(s->cn, c.good ? 4711u : 0u);
    }
}

// Outside VORAN_sc any guide star passes without a message. With VORAN_sc and reflimit 0 the star
// also passes and keeps its number. Guider 3 and a null record both give 0.
TEST_F(ObsTest, GuideStarsUntestedOutsideTheMainSpectrograph)
{
    a->ra = a->dec = 0.5;
    get_mpos(a);
    a->gp1 = {1, 1, 2000, 5};
    use("TELK3_NOR");
    CaptureStdout();
    EXPECT_EQ(good_guider(a, 1), 1);
    EXPECT_EQ(good_guider(a, 2), 1);
    use("VORAN_sc");
    a->reflimit = 0;
    EXPECT_EQ(good_guider(a, 1), 1);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(a->gp1.cn, 5u);
    EXPECT_EQ(good_guider(a, 3), 0);
    EXPECT_EQ(good_guider(nullptr, 1), 0);

    // With reflimit 4, the unset second guide star (epoch 0) is reported as missing and fails.
    a->reflimit = 4;
    CaptureStdout();
    EXPECT_EQ(good_guider(a, 2), 0);
    EXPECT_EQ(GetCapturedStdout(), " GS2 missing.\n");
}

TEST_F(ObsTest, FocalLength)
{
    // Without a record or a telescope the result is 71089.123. The Corvalen element gives
    // 71089.373 and Corvalen2 gives 71089.123.
    EXPECT_EQ(foclen(nullptr), 71089.123);
    EXPECT_EQ(foclen(a), 71089.123);
    a->Tel_scope = gs.get("Corvalen");
    EXPECT_EQ(foclen(a), 71089.373);
    a->Tel_scope = gs.get("Corvalen2");
    EXPECT_EQ(foclen(a), 71089.123);
    // A telescope element with no data gets 71089.373 and, at debug level 2, a message saying so.
    element* bare = newelement("Bare");
    bare->kw = Telescope;
    a->Tel_scope = bare;
    a->dlevel = 2;
    CaptureStdout();
    EXPECT_EQ(foclen(a), 71089.373);
    EXPECT_EQ(GetCapturedStdout(), "  No data, focal length is 71089.373\n");
    a->dlevel = 0;
    // An element of another kind has no focal length to read.
    a->Tel_scope = gs.get("TD");
    EXPECT_EQ(foclen(a), 71089.373);
    a->Tel_scope = nullptr;
    free_element(bare);
}

// push_obj appends the second argument's ring after the first argument's and returns the head of
// the joined ring. Rings are circular both ways, so the check on `last` also covers the wrap from
// the fifth entry back to the first.
TEST(ObsRing, PushAndPop)
{
    objq* o[5];
    for (int i = 0; i < 5; ++i) o[i] = mkobj(std::to_string(i).c_str(), OBJ_OBJECT, 0, false);
    objq* two = push_obj(o[1], o[0]);
    objq* three = push_obj(o[4], push_obj(o[3], o[2]));
    objq* all = push_obj(three, two);
    EXPECT_EQ(all, o[0]);
    EXPECT_EQ(listcount(all), 5);
    objq* q = all;
    for (int i = 0; i < 5; ++i, q = q->next) {
        EXPECT_EQ(q, o[i]);
        EXPECT_EQ(q->next->last, q);
    }
    // Pushing onto or from a null ring returns the other ring unchanged.
    EXPECT_EQ(push_obj(nullptr, o[0]), o[0]);
    EXPECT_EQ(push_obj(o[0], nullptr), o[0]);

    // pop_obj unlinks an entry and returns its successor. The popped entry is left as a ring of
    // one, so popping it again returns nullptr.
    EXPECT_EQ(pop_obj(o[2]), o[3]);
    EXPECT_EQ(o[2]->next, o[2]);
    EXPECT_EQ(o[1]->next, o[3]);
    EXPECT_EQ(pop_obj(o[2]), nullptr);
    // The popped entry is no longer in `all`, so each ring is released separately.
    kill_objq(o[2]);
    kill_objq(all);
}

// On a null-terminated chain, popping the last entry returns its predecessor and ends that
// predecessor's chain with nullptr.
TEST(ObsRing, PopFromTheEndOfAChain)
{
    objq* a = mkobj("a", 1, 0, false);
    objq* b = mkobj("b", 1, 0, false);
    a->next = b;
    a->last = nullptr;
    b->last = a;
    b->next = nullptr;
    EXPECT_EQ(pop_obj(b), a);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(b->next, b);
    kill_obj(a);
    kill_obj(b);
}

TEST(ObsRing, KillingAnActiveObjectDropsItsConflictsAndMirrors)
{
    objq* a = mkobj("a", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* b = mkobj("b", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* c = mkobj("c", OBJ_OBJECT, OBF_ACTIVE, true);
    // Builds the ring a, b, c. cflpair writes a record on each side of a pair, and the last
    // argument of each call is the conflict kind.
    push_obj(c, push_obj(b, a));
    cfl* all = nullptr;
    cflpair(a, b, 3, &all);
    cflpair(a, c, 5, &all);
    cflpair(b, c, 3, &all);
    cfl* keep = c->val->cfq;  // c's record of b
    // Killing `a` drops its records and their mirrors in b and c. It returns the next entry,
    // leaving b and c one conflict each, with each other.
    EXPECT_EQ(kill_obj(a), b);
    EXPECT_EQ(b->val->ncf, 1);
    EXPECT_EQ(c->val->ncf, 1);
    EXPECT_EQ(chainlen(b), 1);
    EXPECT_EQ(chainlen(c), 1);
    EXPECT_EQ(count_conobj(b), 2);
    EXPECT_EQ(keep->other(), b);
    kill_objq(b);
}

// An inactive object may still hold records; they go with their mirrors, and so
// do records that name it from one side only.
TEST(ObsRing, KillingAnInactiveObjectLeavesNothingPointingAtIt)
{
    objq* a = mkobj("a", OBJ_OBJECT, 0, true);
    objq* b = mkobj("b", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* c = mkobj("c", OBJ_REFERENCE, OBF_ACTIVE, true);
    push_obj(c, push_obj(b, a));
    cfl* all = nullptr;
    cflpair(a, b, 3, &all);
    // cflrec writes a record on `c` that names `a`, with no mirror on a.
    cflrec(c, a, 3, &all);
    EXPECT_EQ(kill_obj(a), b);
    EXPECT_EQ(b->val->cfq, nullptr);
    EXPECT_EQ(c->val->cfq, nullptr);
    EXPECT_EQ(b->val->ncf, 0);
    EXPECT_EQ(c->val->ncf, 0);
    kill_objq(b);
}

// Objects made with no placement data are freed, including their comment and the pre- and
// post-comment lists. Null input returns nullptr.
TEST(ObsRing, ObjectsNeverPlacedAreFreed)
{
    objq* a = mkobj("a", OBJ_OBJECT, OBF_ACTIVE, false);
    a->dat.comment = strdup("c");
    a->dat.precom = pushtxt("pre", nullptr);
    a->dat.postcom = pushtxt("post", nullptr);
    EXPECT_EQ(kill_obj(a), nullptr);
    EXPECT_EQ(kill_obj(nullptr), nullptr);
    EXPECT_EQ(kill_objq(nullptr), nullptr);
}

TEST(ObsConflicts, SetInactiveDropsEveryRecord)
{
    objq* a = mkobj("a", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* b = mkobj("b", OBJ_OBJECT, OBF_ACTIVE, true);
    push_obj(b, a);
    cfl* all = nullptr;
    cflpair(a, b, 3, &all);
    cflpair(a, b, 4, &all);
    cflrec(a, nullptr, 1, &all);
    // The return value counts the records dropped: two pairs and one one-sided record make 3. The
    // mirrors held by b go too.
    EXPECT_EQ(set_inactive(a), 3);
    EXPECT_EQ(a->flag & OBF_ACTIVE, 0);
    EXPECT_EQ(a->val->cfq, nullptr);
    EXPECT_EQ(b->val->cfq, nullptr);
    EXPECT_EQ(b->val->ncf, 0);
    EXPECT_EQ(set_inactive(a), 0);

    // A count that disagrees with the chain is reported.
    b->val->ncf = 0;
    // When ncf disagrees with the chain (2 against one record), set_inactive prints the mismatch
    // and returns 2.
    EXPECT_EQ(set_inactive(b), 0);
    all = nullptr;
    cflrec(b, nullptr, 1, &all);
    b->flag |= OBF_ACTIVE;
    b->val->ncf = 2;
    CaptureStdout();
    EXPECT_EQ(set_inactive(b), 2);
    EXPECT_EQ(GetCapturedStdout(),
              " *Setting b inactive, conflict count remains 1! (was 2, count 1)\n");
    kill_objq(a);
}

TEST(ObsConflicts, PopReturnsANeighbour)
{
    // Conflict state is reset first, so this test's record ring does not depend on earlier tests.
    reset_conflicts();
    objq* a = mkobj("a", OBJ_OBJECT, OBF_ACTIVE, true);
    cfl* all = nullptr;
    cfl* c1 = cflrec(a, nullptr, 1, &all);
    cfl* c2 = cflrec(a, nullptr, 1, &all);
    // cflrec pushes onto the front of the object's chain, so the chain reads c3 c2 c1.
    cfl* c3 = cflrec(a, nullptr, 1, &all);  // chain c3 c2 c1, ring c1 c2 c3
    // spop_cfl returns the next record in the chain. For the last record it returns the one before
    // it instead, and the object's chain head is kept valid.
    EXPECT_EQ(spop_cfl(c2), c1);
    EXPECT_EQ(c3->fwd(), c1);
    EXPECT_EQ(spop_cfl(c1), c3);  // the last of the chain: the one before it
    EXPECT_EQ(a->val->cfq, c3);
    // pop_cfl also moves a->val->cfq to the remaining record, and to nullptr when it removes the
    // last one.
    c1 = cflrec(a, nullptr, 1, &all);  // chain c1 c3
    EXPECT_EQ(pop_cfl(c3), c1);
    EXPECT_EQ(a->val->cfq, c1);
    EXPECT_EQ(pop_cfl(c1), nullptr);
    EXPECT_EQ(a->val->cfq, nullptr);
    // ncf is set to 0 to match the emptied chain before the object is released.
    a->val->ncf = 0;
    kill_obj(a);
}

TEST(ObsConflicts, CountOfActiveAlignmentStars)
{
    objq* r = mkobj("r1", OBJ_REFERENCE, OBF_ACTIVE, false);
    push_obj(mkobj("r2", OBJ_REFERENCE, 0, false), r);
    push_obj(mkobj("t", OBJ_OBJECT, OBF_ACTIVE, false), r);
    push_obj(mkobj("r3", OBJ_REFERENCE, OBF_ACTIVE | OBF_EXEMPT, false), r);
    // Only active references count: r1 and the exempt but active r3 give 2, while the inactive r2
    // and the object t are skipped. A null ring gives 0.
    EXPECT_EQ(RefCount(r), 2);
    EXPECT_EQ(RefCount(nullptr), 0);
    Obs* a = defobs(nullptr);
    a->ob = r;
    normalize_obs(a);
    EXPECT_EQ(a->actref, 2);
    kill_obs(a);
}

TEST(ObsType, Names)
{
    Obs* obs = defobs(nullptr);
    objq* q = mkobj("q", OBJ_OBJECT, 0, false);
    struct {
        int type;
        double pri;
        const char* name;
    } cases[] = {{OBJ_REFERENCE, 0, "Alignment"}, {OBJ_GAP, 0, "Gap"},
                 {OBJ_OBJECT, -2.5, "Must-Have"}, {OBJ_OBJECT, -2, "Object"},
                 {OBJ_AREA, 0, "Area"},           {OBJ_UNKNOWN, 0, "Unknown"},
                 {7, 0, "Unknown"}};
    for (auto& c : cases) {
        // Ten characters fit the longest name, "Alignment": 9 letters and the terminating NUL.
        char t[10];
        q->type = c.type;
        // A priority of -2.5, below Pmusthave of -2, names the object Must-Have. Exactly -2 stays
        // Object.
        q->dat.priority = c.pri;
        get_type(t, q, obs);
        EXPECT_STREQ(t, c.name);
    }
    kill_obj(q);
    kill_obs(obs);
}

// The release frees everything the record owns; the leak check of the test run
// would report anything left.
TEST(ObsRelease, KillObsFreesEverything)
{
    Obs* a = defobs(nullptr);
    a->title = strdup("title");
    a->comments = pushtxt("c1", pushtxt("c0", nullptr));
    a->objfiles = pushtxt("f.cat", nullptr);
    a->pcom = pushtxt("p", nullptr);
    // The filter and its name are allocated with calloc and strdup, the same allocators whose
    // blocks kill_obs must free.
    a->filter = static_cast<filter*>(calloc(1, sizeof(filter)));
    a->filter->name = strdup("N.B.");
    normalize_obs(a);
    objq* p = mkobj("p", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* q = mkobj("q", OBJ_REFERENCE, OBF_ACTIVE, true);
    objq* r = mkobj("r", OBJ_OBJECT, 0, false);
    p->val->sod = mkspect(1, 2, mkspect(3, 4));
    p->val->img = mkspect(5, 6);
    a->ob = push_obj(r, push_obj(q, p));
    cfl* all = nullptr;
    cflpair(p, q, 3, &all);
    cflrec(p, nullptr, 1, &all);
    EXPECT_EQ(kill_obs(a), nullptr);
    // Releasing the newest record also clears the global pointers that pointed into it.
    EXPECT_EQ(GRangle, nullptr);
    EXPECT_EQ(GRorder, nullptr);
    EXPECT_EQ(kill_obs(nullptr), nullptr);
}

TEST(ObsRelease, PointersOfAnotherRecordStay)
{
    Obs* a = defobs(nullptr);
    Obs* b = defobs(nullptr);
    // Killing an older record leaves the globals pointing at the newer `b`. Only killing `b`
    // clears them.
    kill_obs(a);
    EXPECT_EQ(GRorder, &b->order);
    kill_obs(b);
    EXPECT_EQ(GRorder, nullptr);
}

TEST(ObsDumps, ObjectQueueWithInactiveObjects)
{
    objq* p = mkobj("placed", OBJ_OBJECT, OBF_ACTIVE, true);
    p->smpos = {1.5, -2.25};
    p->val->sod = mkspect(10.125, -3.5);
    objq* q = mkobj("inactive", OBJ_OBJECT, 0, false);
    q->smpos = {-100, 20};
    push_obj(q, p);
    CaptureStdout();
    // Entries print X and Y with three decimals. Sx and Sy are added only for the entry that has a
    // spectrum.
    show_objqd(p);
    EXPECT_EQ(GetCapturedStdout(),
              "\n Object Queue      X        Y       Sx       Sy\n"
              " placed         1.500   -2.250   10.125   -3.500\n"
              " inactive    -100.000   20.000\n"
              "\n");
    kill_objq(p);
}

TEST(ObsDumps, Slits)
{
    CaptureStdout();
    // The fields are filled by position: a leading 0, then shape, width, the two lengths and the
    // angle in radians. Shape 0 prints "Undefined" with no size line, and shape 9 prints
    // "Unknown".
    showslit({0, RECTANGLE, 1, 6, 6, 0}, "default");
    showslit({0, SQUARE, 0, 0, 0, 0}, "reference");
    showslit({0, 9, 1, 0.5, 0.5, M_PI / 2}, "odd");
    EXPECT_EQ(GetCapturedStdout(),
              " Standard default slit is Rectangle;\n"
              "  width 1.000  lengths 6.000 6.000, angle  0.00.\n"
              " Standard reference slit is Undefined.\n"
              " Standard odd slit is Unknown;\n"
              "  width 1.000  lengths 0.500 0.500, angle 90.00.\n");
}

TEST(ObsDumps, Observation)
{
    Obs* a = defobs(nullptr);
    // snprintf with the array's own size keeps the name within the fixed field.
    snprintf(a->oname, sizeof a->oname, "%s", "J_Doe");
    snprintf(a->fname, sizeof a->fname, "%s", "mask01");
    a->title = strdup("Test field one");
    // The right ascension is 10h20m30s in radians (hours × π/12) and is printed back as
    // 10:20:30.00.
    a->ra = (10 + 20.0 / 60 + 30.0 / 3600) * M_PI / 12;
    a->dec = -45.5 * D2R;
    a->angle = 30 * D2R;
    a->objfiles = pushtxt("mask01.cat", nullptr);
    a->comments = pushtxt(" A global comment", nullptr);
    a->epoch = 2024.5;
    CaptureStdout();
    dumpobs(a);
    EXPECT_EQ(GetCapturedStdout(),
              "\n  --- Observation structure dump --\n"
              " Observer: J_Doe   Filename: mask01\n"
              " Title: Test field one \n"
              " Field center:  10:20:30.00 -45:30:00.0 (2000.0)\n"
              " Date 2024.500, Position angle  30.0, temperature 12.0\n"
              " Wavelength 5800.1, limits 4000.1 - 7900.1\n"
              " Standard default slit is Rectangle;\n"
              "  width 1.000  lengths 6.000 6.000, angle  0.00.\n"
              " Standard reference slit is Square;\n"
              "  width 5.000  lengths 2.500 2.500, angle  0.00.\n"
              " Object list files:\n"
              "  -- mask01.cat\n"
              " Comments:\n"
              "  ! A global comment\n"
              "\n"
              "\n");
    kill_obs(a);
}

TEST(ObsDumps, ObjectCountsToTheDebugFile)
{
    scratchdir dir;
    std::string path = dir.path("debug.log");
    // dbroq writes to the global dbfile. It is opened in the scratch folder and must be set back
    // to nullptr after closing, so no later code writes to a closed stream.
    dbfile = fopen(path.c_str(), "w+");
    ASSERT_NE(dbfile, nullptr);
    Obs* a = defobs(nullptr);
    a->dlevel = 2;
    objq* p = mkobj("p", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* q = mkobj("q", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* r = mkobj("r", OBJ_OBJECT, 0, true);
    objq* s = mkobj("s", OBJ_OBJECT, 0, false);
    p->val->sod = mkspect(0, 0);
    a->ob = push_obj(s, push_obj(r, push_obj(q, p)));
    cfl* all = nullptr;
    cflpair(p, q, 3, &all);
    r->val->ncf = 1;  // an inactive member still counting a conflict
    // The line expected below shows four entries, two active, one with a spectrum, and one
    // inactive member still counting a conflict.
    dbroq("after scan", a);
    r->val->ncf = 0;
    // At debug level 1 dbroq writes nothing, so the file holds just the one line.
    a->dlevel = 1;
    dbroq("not shown", a);
    kill_obs(a);
    fclose(dbfile);
    dbfile = nullptr;
    EXPECT_EQ(slurp(path), " #@        after scan, ob=4, a=2, s=1, c=3 tc=3, -ac=1\n");
}

}  // namespace
