// A saved observation read back with the observation reader: every field comes
// back within the precision of its line, and the few that cannot are named.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "core/constants.h"
#include "core/lists.h"
#include "plentest.h"
#include "ringtest.h"

namespace {

// Deleter for the unique_ptr below: it hands each read-back observation to kill_obs when the
// pointer leaves scope, also when an ASSERT ends a test early.
struct obs_free {
    void operator()(Obs* o) const { kill_obs(o); }
};
using obsptr = std::unique_ptr<Obs, obs_free>;

// Builds on the Plenor fixture, whose make, save, a, dir, out and optics the tests here use; each
// test fills a, then calls again() to compare the read copy with it.
class RoundTrip : public Plenor {
protected:
    // Saves the observation and reads the file back.
    obsptr again()
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from a void
        // function and this one returns the observation; the fixture's out text is printed on
        // failure.
        EXPECT_TRUE(save()) << out;
        // The saved file is read back from the fixture's directory under test01.obs, the same name
        // that EveryFieldComesBack expects in fname.
        FILE* f = fopen(dir.path("test01.obs").c_str(), "r");
        // The reader prints while parsing; the text is captured and dropped so the test output
        // stays quiet, and GetCapturedStdout must run to end the capture before another one
        // starts.
        testing::internal::CaptureStdout();
        Obs* b = read_obsfile(f, optics());
        testing::internal::GetCapturedStdout();
        fclose(f);
        // A null pointer here means the reader failed; callers ASSERT_TRUE on it before reading
        // fields.
        return obsptr(b);
    }
};

// The lengths are compared to half a unit in the fourth decimal; the angle is held in radians, so
// its tolerance of 5e-4 degrees is converted with D2R.
void same_slit(const slit& x, const slit& y, const char* what)
{
    EXPECT_EQ(x.shape, y.shape) << what;
    EXPECT_NEAR(x.width, y.width, 5e-4) << what;
    EXPECT_NEAR(x.alen, y.alen, 5e-4) << what;
    EXPECT_NEAR(x.blen, y.blen, 5e-4) << what;
    EXPECT_NEAR(x.angle, y.angle, 5e-4 * D2R) << what;
}

// The catalogue number cn must come back exactly; position and epoch only within half a unit of
// their last written digit.
void same_star(const gpos& x, const gpos& y, const char* what)
{
    EXPECT_NEAR(x.ra, y.ra, 5e-7) << what;
    EXPECT_NEAR(x.dec, y.dec, 5e-6) << what;
    EXPECT_NEAR(x.ep, y.ep, 5e-4) << what;
    EXPECT_EQ(x.cn, y.cn) << what;
}

// Every field a file carries, each set away from its default.
TEST_F(RoundTrip, EveryFieldComesBack)
{
    make("VORAN_sc", "VORAN_grism_300");
    // The space in the observer name is replaced on the way through: it reads back as "Ann_Lee".
    snprintf(a->oname, sizeof a->oname, "Ann Lee");
    a->title = strdup("Deep field, second night");
    // The second comment keeps its leading blanks, so the comparison of names shows that
    // indentation survives the file.
    a->comments = pushtxt("  indented", pushtxt("plain", nullptr));
    // 3h 32m 28.123s turned into radians; it is checked below to within 0.0006 seconds of time,
    // that is 0.009 arcseconds.
    a->ra = (3 + 32.0 / 60 + 28.123 / 3600) * H2R;
    a->dec = -(27 + 48.0 / 60 + 30.45 / 3600) * D2R;
    a->equinox = 2000.12345;
    a->angle = 0.33333 * D2R;  // the guide stars stay inside their windows
    a->dref = 1;
    a->ha = 2.5;
    get_mpos(a);
    a->gp1 = {3.5397611, -27.5520833, 2000.5, 17};
    a->gp2 = {3.5404200, -28.0666667, 2000, 0};
    a->temp = 7.25;
    a->pb = {5100, 7800};
    a->pb2 = {5200, 7700};
    a->Pmusthave = -3.5;
    a->Pdecide = 1.25;
    a->Frontend = el("QUILL");
    a->Dstat = 7;  // nod and shuffle with gaps
    a->order = 2;
    a->nrbias = 90 * D2R;
    a->default_slit = {0, CIRCLE, 1.2, 0.6, 0.6, 12.5 * D2R};
    a->reference_slit = {0, RECTANGLE, 4, 3, 2, 5 * D2R};
    a->slext = 1;
    a->minsep = 3.25;
    a->dca = 1.5;
    a->dcb = 0.75;
    a->ex_order = 1;
    a->reuseob = 3;
    a->reuserf = 0;
    a->refsel = 2;
    a->reflimit = 5;
    a->apri = 0.125;
    a->objfiles = pushtxt("b.cat", pushtxt("dir/a.cat", nullptr));
    // The file takes its date from cur.mjd, not from the observation; b->date is checked against
    // it.
    cur.mjd = 60400;
    obsptr b = again();
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->oname, "Ann_Lee");
    EXPECT_STREQ(b->fname, "test01");
    EXPECT_STREQ(b->title, a->title);
    EXPECT_EQ(names(b->comments), names(a->comments));
    EXPECT_NEAR(b->ra, a->ra, 0.0006 * 15 * ARCSEC);
    EXPECT_NEAR(b->dec, a->dec, 0.006 * ARCSEC);
    EXPECT_NEAR(b->equinox, a->equinox, 6e-6);
    EXPECT_NEAR(b->angle, a->angle, 6e-6 * D2R);
    EXPECT_EQ(b->dref, 1);
    EXPECT_EQ(b->ha, 2.5);
    // Both guide stars need a nonzero epoch, or the star comparisons would not test the epoch that
    // is written.
    ASSERT_NE(a->gp1.ep * a->gp2.ep, 0);
    same_star(b->gp1, a->gp1, "GS1");
    same_star(b->gp2, a->gp2, "GS2");
    EXPECT_NEAR(b->temp, a->temp, 0.005);
    EXPECT_EQ(b->pb.blue, 5100);
    EXPECT_EQ(b->pb.red, 7800);
    EXPECT_EQ(b->pb2.blue, 5200);
    EXPECT_EQ(b->pb2.red, 7700);
    // pb2act was never set on a; it comes back as 1 because a second passband was read.
    EXPECT_EQ(b->pb2act, 1);
    // cw was not set above; it is whatever the set-up derived, and must survive to 0.005.
    EXPECT_NEAR(b->cw, a->cw, 0.005);
    EXPECT_EQ(b->Pmusthave, -3.5);
    EXPECT_EQ(b->Pdecide, 1.25);
    EXPECT_EQ(b->Tel_scope, a->Tel_scope);
    EXPECT_EQ(b->Instr_mt, a->Instr_mt);
    EXPECT_EQ(b->Frontend, a->Frontend);
    EXPECT_EQ(b->Disperser, a->Disperser);
    EXPECT_EQ(b->Dstat, 7);
    EXPECT_EQ(b->order, 2);
    // N and S is kept to a twentieth of a degree, coarser than the other angles.
    EXPECT_NEAR(b->nrbias, a->nrbias, 0.05 * D2R);
    same_slit(b->default_slit, a->default_slit, "slit");
    same_slit(b->reference_slit, a->reference_slit, "hole");
    EXPECT_EQ(b->slext, 1);
    EXPECT_NEAR(b->minsep, 3.25, 0.005);
    EXPECT_EQ(b->dca, 1.5);
    EXPECT_EQ(b->dcb, 0.75);
    EXPECT_EQ(b->ex_order, 1);
    EXPECT_EQ(b->reuseob, 3);
    EXPECT_EQ(b->reuserf, 0);
    EXPECT_EQ(b->refsel, 2);
    EXPECT_EQ(b->reflimit, 5);
    EXPECT_EQ(b->apri, 0.125);
    EXPECT_EQ(b->date, 60400);
    EXPECT_EQ(names(b->objfiles), names(a->objfiles));
    ASSERT_TRUE(b->source);
    EXPECT_STREQ(b->source->tag, "Plenor");
    EXPECT_FLOAT_EQ(b->source->v, 4.70f);
}

// The wavelengths not given keep their marker, so the placement wavelength is
// still the centre wavelength, not the middle of the default passband.
TEST_F(RoundTrip, DefaultWavelengthsStayUnset)
{
    make("VORAN_lc", "VORAN_600A");
    a->reflimit = 0;
    obsptr b = again();
    // None of the passband or centre wavelengths was set, so all three must still carry the unset
    // marker after reading.
    EXPECT_TRUE(wl_unset(b->pb.blue) && wl_unset(b->pb.red) && wl_unset(b->cw));
    EXPECT_EQ(b->sw, b->cw);
    EXPECT_EQ(b->sw, a->sw);
}

// Without alignment stars the disperser, limits and guide stars still come back.
TEST_F(RoundTrip, NoAlignmentKeepsTheSetUp)
{
    make("VORAN_sc", "VORAN_grism_300");
    // reflimit 0 writes no alignment stars; the rest of the set-up must still be read.
    a->reflimit = 0;
    a->pb = {5000, 8000};
    a->ex_order = 2;
    a->reuseob = 4;
    a->gp1 = {3.5, -27.5, 2000, 9};
    obsptr b = again();
    EXPECT_EQ(b->Disperser, a->Disperser);
    EXPECT_EQ(b->pb.red, 8000);
    EXPECT_EQ(b->ex_order, 2);
    EXPECT_EQ(b->reuseob, 4);
    same_star(b->gp1, a->gp1, "GS1");
}

TEST_F(RoundTrip, IfuPosition)
{
    make();
    a->IFUmode = 2;
    a->IFUra = 5.25 * H2R;
    a->IFUdec = -60.5 * D2R;
    obsptr b = again();
    EXPECT_EQ(b->IFUmode, 2);
    EXPECT_NEAR(b->IFUra, a->IFUra, 0.0006 * 15 * ARCSEC);
    EXPECT_NEAR(b->IFUdec, a->IFUdec, 0.006 * ARCSEC);
    EXPECT_EQ(b->Tel_scope, a->Tel_scope);
}

// What a file cannot hold, and how it comes back.
TEST_F(RoundTrip, LossyCases)
{
    // Each row changes one field on a fresh observation, and back checks what the reader makes of
    // it; name labels failures through SCOPED_TRACE.
    struct row {
        const char* name;
        std::function<void(Obs*)> set;
        std::function<void(const Obs*)> back;
    } rows[] = {
        {"REFLIMIT 1 to 3 reads as 4", [](Obs* o) { o->reflimit = 2; }, [](const Obs* b) { EXPECT_EQ(b->reflimit, 4); }},
        {"reuse 99 is not written: unlimited", [](Obs* o) { o->reuseob = 99; },
         [](const Obs* b) { EXPECT_EQ(b->reuseob, 999); }},
        {"an observer of one letter is padded", [](Obs* o) { snprintf(o->oname, sizeof o->oname, "J"); },
         [](const Obs* b) { EXPECT_STREQ(b->oname, "J-"); }},
        {"the hour angle keeps four digits", [](Obs* o) { o->ha = 10.5678; },
         [](const Obs* b) { EXPECT_EQ(b->ha, 10.57); }},
        {"a title's outer blanks go", [](Obs* o) { o->title = strdup("  padded  "); },
         [](const Obs* b) { EXPECT_STREQ(b->title, "padded"); }},
        {"an empty comment goes", [](Obs* o) { o->comments = new_nam(strdup("")); },
         [](const Obs* b) { EXPECT_EQ(b->comments, nullptr); }},
        {"a passband given red first comes back in order", [](Obs* o) { o->pb = {8000, 5000}; o->pb2 = o->pb; },
         [](const Obs* b) { EXPECT_EQ(b->pb.blue, 5000); EXPECT_EQ(b->pb.red, 8000); }},
        {"nod and shuffle is kept with a grism only", [](Obs* o) { o->Instr_mt = el("VORAN_sc");
                                                              // VORAN_600A on the short camera is not a grism, so
                                                              // the N and S bias set here is written or read as 0.
                                                              o->Disperser = el("VORAN_600A"); o->nrbias = HALFPI; o->reflimit = 0; },
         [](const Obs* b) { EXPECT_EQ(b->nrbias, 0); }},
    };
    // make() runs for every row so no setting of one row leaks into the next.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        make();
        r.set(a);
        obsptr b = again();
        ASSERT_TRUE(b);
        r.back(b.get());
    }
}

// The slicer aperture mode writes no position: it comes back as "not set".
TEST_F(RoundTrip, ApertureModeHasNoPosition)
{
    make_aperture();
    obsptr b = again();
    // With no position written, ra and dec come back as the not-set values TWOPI and HALFPI, and
    // the angle as 0.
    EXPECT_EQ(b->ra, TWOPI);
    EXPECT_EQ(b->dec, HALFPI);
    EXPECT_EQ(b->angle, 0);
    EXPECT_EQ(b->Frontend, a->Frontend);
    EXPECT_EQ(b->reflimit, 0);
}

}  // namespace
