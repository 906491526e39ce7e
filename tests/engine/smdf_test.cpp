// The slit-mask definition file: the writer's exact lines for a hand-built mask,
// the signed file, the reader's handling of every kind of line, write-read-write
// round trips, and the refusals that name file and line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "scratchdir.h"
#include "core/astro.h"
#include "core/lists.h"
#include "engine/smdf.h"
#include "engine/textline.h"
#include "obstest.h"
#include "ringtest.h"
#include "signing/settings.h"
#include "signing/status.h"
#include "standin.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// 2024-11-06 03:00 UT (JD of 2024-11-06 0h UT is 2460620.5).
constexpr double JD_NOV6_3H = 2460620.625;

// The content before the status line (which starts with a NUL byte).
std::string body(const std::string& bytes)
{
    // Searches from the end for the two bytes NUL and '!', which open the status line. The length
    // argument is needed because a plain literal would stop at the NUL. When no status line is
    // present, the whole text is returned unchanged.
    size_t at = bytes.rfind(std::string("\0!", 2));
    return at == std::string::npos ? bytes : bytes.substr(0, at);
}

bool has_line(const std::string& text, const std::string& line)
{
    // The leading "\n" lets the first line match. The trailing "\n" makes only a whole line count,
    // so "HANGLE +1.5" does not match inside a longer line. A wanted last line must end in a
    // newline.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

objq* add(Obs* a, const char* name, int type, int flag, double ra_h, double dec_d, vect2 xy,
          slit s)
{
    // Builds a bare object with no val. The writer works from smpos and slit as set here, with RA
    // in hours turned to radians through H2R and Dec in degrees through D2R. The object joins the
    // observation's ring, which the observation then frees.
    objq* q = mkobj(name, type, flag, false);
    q->dat.ra = ra_h * H2R;
    q->dat.dec = dec_d * D2R;
    q->smpos = xy;
    q->slit = s;
    a->ob = push_obj(q, a->ob);
    return q;
}

// A signing key for the run in a folder of its own, so that written files carry a
// signature.
struct signkey {
    // dir is declared before path so that it is built first. path's initialiser calls dir.path(),
    // and members are initialised in declaration order.
    scratchdir dir;
    std::string path = keypair(dir.path(), "sign", 1024).priv;
};

class Smdf : public testing::Test {
protected:
    // Made once in SetUpTestSuite, before any fixture object exists. The env member below reads
    // key->path as each fixture is built, so the key has to exist by then.
    static signkey* key;
    // A fresh element ring for each fixture. gs.get looks up elements by name so that read-back
    // pointers can be compared against them.
    ring gs{synthetic_ring()};
    scratchdir dir;
    std::string out, err;
    // The fixture owns both observations and frees them in TearDown. a usually holds the written
    // mask and b the one read back.
    Obs* a = nullptr;
    Obs* b = nullptr;

    static void SetUpTestSuite() { key = new signkey; }
    static void TearDownTestSuite() { delete key; }
    // No downloads, the run's key, no search path; the environment comes back after.
    envvars env{{"VQ_FTPBASE", ""}, {"VQ_VERIFYKEY", ""}, {"VQ_SIGNKEY", key->path}};
    // Optional so that the change into the scratch folder happens in SetUp and is undone in
    // TearDown, before the environment is restored.
    std::optional<indir> here;

    void SetUp() override
    {
        // With no search path set, a bare name is looked up only in the current folder. The
        // settings are reloaded after the environment changes so that they pick up the run's key.
        env.unset("VQPATH");
        vq_settings_load();
        here.emplace(dir.path());
    }
    void TearDown() override
    {
        // Teardown runs in reverse order: free the masks, leave the folder, restore the variables,
        // then reload settings so the next fixture starts from the saved environment.
        a = kill_obs(a);
        b = kill_obs(b);
        here.reset();
        env.restore();
        vq_settings_load();
    }

    // The mask of the golden file: a field at RA 5.5 h, Dec 0 in Orion, a grating,
    // one object of each kind written and two that are not.
    Obs* sample()
    {
        // Field values here are the source of every GOLDEN line. Changing one means changing the
        // matching expected line, and the rows that rebuild the sample per case.
        Obs* o = defobs(gs.head);
        snprintf(o->fname, sizeof o->fname, "mask01");
        snprintf(o->oname, sizeof o->oname, "J_Doe");
        o->title = strdup("Test field");
        o->Tel_scope = gs.get("Corvalen");
        o->Instr_mt = gs.get("VORAN_sc");
        o->Disperser = gs.get("G300");
        o->order = 1;
        o->D_angle = 30 * D2R;
        o->ra = 5.5 * H2R;
        o->dec = 0;
        o->equinox = 2000;
        o->angle = 0;
        o->consub = ConIndex(5.5, 0, 2000);
        o->pcom = pushtxt("proc note", nullptr);
        o->gp1 = {5.6, -1.5, 2000, 3};
        o->cw = 5800;
        o->temp = 10.5;
        o->epoch = 2024.5;
        o->pb = {4000, 7900};
        o->dref = 1;
        o->ha = 1.5;
        o->comments = pushtxt("field comment", nullptr);
        // slext of 3 makes the writer add the "# Slits have been extended." line, and the reader
        // sets 3 again from that line.
        o->slext = 3;
        // Uncut lengths worth 4 mm and 1 mm on the mask.
        double s = foclen(o) * ARCSEC;
        o->dca = 4 / s;
        o->dcb = 1 / s;
        // obj1 has alen 3 and blen 3. Less the uncut 4 mm and 1 mm it is written as 0.000 and
        // 2.000, as its GOLDEN SLIT line shows.
        objq* q = add(o, "obj1", OBJ_OBJECT, OBF_ACTIVE, 5.51, -0.25, {10.5, -20.25},
                      {0, RECTANGLE, 1, 3, 3, 0});
        q->dat.precom = pushtxt("before obj1", nullptr);
        q->dat.comment = strdup("!bright");
        // A circular reference object is written as a HOLE line with shape field 0.
        add(o, "star1", OBJ_REFERENCE, OBF_ACTIVE, 5 + 29 / 60.0, 1 + 2 / 60.0 + 3 / 3600.0,
            {-5, 30}, {0, CIRCLE, 0.5, 0.25, 0.25, 0});
        add(o, "area1", OBJ_AREA, OBF_ACTIVE, 5 + 31 / 60.0, 0.5, {0, 0},
            {0, RECTANGLE, 5, 2, 2, 10 * D2R});
        // An exempt object is written with the mixed-case keyword "Slit". A square gives shape
        // field 1 and lengths of 0.000.
        add(o, "vslit", OBJ_OBJECT, OBF_ACTIVE | OBF_EXEMPT, 5 + 32 / 60.0, 0, {1, 2},
            {0, SQUARE, 0.8, 0.4, 0.4, -5 * D2R});
        // RA and Dec of 0 come out as "---". Its 5 mm lengths less 4 and 1 give the 1.000 and
        // 4.000 of its line. Its post-comment follows as "!-after nosky".
        q = add(o, "nosky", OBJ_OBJECT, OBF_ACTIVE | OBF_NOSKY, 0, 0, {0, 50},
                {0, RECTANGLE, 1, 5, 5, 0});
        q->dat.postcom = pushtxt("after nosky", nullptr);
        // Neither of these reaches the file: "gone" is not active and "gap1" is a gap, so GOLDEN
        // has five object lines.
        add(o, "gone", OBJ_OBJECT, 0, 5.5, 0, {3, 3}, {0, RECTANGLE, 1, 3, 3, 0});
        add(o, "gap1", OBJ_GAP, OBF_ACTIVE | OBF_EXEMPT, 0, 0, {0, 0}, {0, RECTANGLE, 0, 0, 0, 0});
        return o;
    }

    // The fixed Julian date keeps the MADE line the same on every run. stdout and stderr are kept
    // for rows that check messages.
    int write(Obs* o, double jd = JD_NOV6_3H)
    {
        CaptureStdout();
        CaptureStderr();
        int r = write_smdf_at(o, jd);
        out = GetCapturedStdout();
        err = GetCapturedStderr();
        return r;
    }
    // Only stdout is captured; the reader's refusals and notes go there.
    Obs* read(const char* name, element* ring)
    {
        CaptureStdout();
        Obs* o = read_smdf(name, ring);
        out = GetCapturedStdout();
        return o;
    }
    // Reads text as the file t.SMF.
    Obs* read_text(const std::string& text, element* ring)
    {
        // Frees the previous read first, so table rows can call this again and again. The file is
        // named by its bare name "t", so the reader has to add the suffix itself.
        b = kill_obs(b);
        dir.write("t.SMF", text);
        return b = read("t", ring);
    }
    // The trailer the reader prints after a refused or ignored line, naming the file and the line
    // number.
    std::string at(int line) { return "   -- t.SMF line " + std::to_string(line) + ".\n"; }
};

signkey* Smdf::key = nullptr;

// The expected file up to the status line. The nosky line shows the uncut lengths taken off (5
// less 4 and 5 less 1). The "!." line comes before its object and the "!-" line after its object.
const char GOLDEN[] =
    "NAME mask01\n"
    "OBSERVER J_Doe\n"
    "TITLE Test field\n"
    "MADE 2024-11-05  Korvath  2.28.93 \n"
    "TELESCOPE 71089.4 0.00000 3 Corvalen\n"
    "INSTRUMENT VORAN_sc \n"
    "DISPERSER  G300  1  30.00000\n"
    "# Grating Angle = 7.5000 Degrees.\n"
    "POSITION 0 05:30:00.000 00:00:00.00 2000.0  0.0 0.0 0.0\n"
    "!Constellation (Ori) Orion\n"
    "!#proc note\n"
    "!.OC mask01 05:30:00.000 +00:00:00.00 2000.0 0.0 0.0 -136.15 OFF  05:36:00.0 -01:30:00 2000.0"
    " 0.0 0.0 0.0 \n"
    "WAVELENGTH 5800.0\n"
    "TEMPERATURE 10.5\n"
    "EPOCH 2024.50000\n"
    "WLIMIT 4000.0 7900.0\n"
    "DREF  1\n"
    "HANGLE +1.5\n"
    "!=field comment\n"
    "# Slits have been extended.\n"
    "!.before obj1\n"
    "SLIT obj1      05:30:36.000 -00:15:00.00   10.500  -20.250  1.000  0.000  2.000    0.00 !bright\n"
    "HOLE star1     05:29:00.000  01:02:03.00   -5.000   30.000  0.500 0  0.250  0.250    0.00\n"
    "AREA area1     05:31:00.000  00:30:00.00    0.000    0.000  5.000  2.000  2.000   10.00\n"
    "Slit vslit     05:32:00.000  00:00:00.00    1.000    2.000  0.800 1  0.000  0.000   -5.00\n"
    "SLIT nosky      ---   ---     0.000   50.000  1.000  1.000  4.000    0.00\n"
    "!-after nosky\n";

TEST_F(Smdf, GoldenFileOfAHandBuiltMask)
{
    a = sample();
    // A return of 0 is success. Nothing may be printed on stdout at the default debug level.
    ASSERT_EQ(write(a), 0);
    EXPECT_EQ(out, "");
    std::string bytes = slurp("mask01.SMF");
    EXPECT_EQ(body(bytes), GOLDEN);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(Smdf, WrittenFileCarriesAStatusLineThatVerifies)
{
    a = sample();
    ASSERT_EQ(write(a), 0);
    std::string bytes = slurp("mask01.SMF");
    // The status line starts right where the body ends, with NUL, '!' and a space.
    EXPECT_EQ(bytes.substr(body(bytes).size(), 3), std::string("\0! ", 3));
    FILE* f = fopen("mask01.SMF", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(verifile(f, nullptr, 0, nullptr) & SL_INTACT, SL_INTACT);
    fclose(f);
    // One altered byte is found.
    bytes[bytes.find("10.500")] = '9';
    dir.write("mask01.SMF", bytes);
    f = fopen("mask01.SMF", "r");
    EXPECT_FALSE(verifile(f, nullptr, 0, nullptr) & SL_CSOK);
    fclose(f);
}

TEST_F(Smdf, MadeDateIsTheClockLessAThirdOfADay)
{
    // The MADE day is the civil day of the JD less 1/3, and a JD day starts at .5. For example,
    // .625 less .333 is .292, before the start, so the day before; .875 less .333 is .542, the
    // same day.
    struct row {
        double jd;
        const char* date;
    } rows[] = {
        {JD_NOV6_3H, "MADE 2024-11-05  Korvath  2.28.93 "},
        {JD_NOV6_3H + 0.25, "MADE 2024-11-06  Korvath  2.28.93 "},  // 09:00 UT
        {2451545.0, "MADE 2000-01-01  Korvath  2.28.93 "},        // J2000.0, noon
    };
    // The mask is rebuilt for each row, so each write starts from the same sample.
    for (const row& r : rows) {
        a = kill_obs(a);
        a = sample();
        ASSERT_EQ(write(a, r.jd), 0);
        EXPECT_TRUE(has_line(slurp("mask01.SMF"), r.date)) << r.date;
    }
}

TEST_F(Smdf, ConstellationOfTheFieldCentre)
{
    // Orion's belt lies at RA 5.5 h on the equator.
    a = sample();
    ASSERT_EQ(write(a), 0);
    EXPECT_TRUE(has_line(slurp("mask01.SMF"), "!Constellation (Ori) Orion"));
}

// Write, read, write: the second generation is stable byte for byte.
TEST_F(Smdf, WriteReadWriteIsStableFromTheSecondGeneration)
{
    a = sample();
    ASSERT_EQ(write(a), 0);
    std::string s1 = slurp("mask01.SMF");
    b = read("mask01", gs.head);
    ASSERT_NE(b, nullptr);
    // A signed file that verifies prints only the Processing line; any other note would show up
    // here.
    EXPECT_EQ(out, " Processing \"mask01.SMF\".\n");  // signed and verified: nothing more

    EXPECT_STREQ(b->fname, "mask01");
    EXPECT_STREQ(b->oname, "J_Doe");
    EXPECT_STREQ(b->title, "Test field");
    ASSERT_NE(b->source, nullptr);
    EXPECT_STREQ(b->source->tag, "Korvath");
    EXPECT_FLOAT_EQ(b->source->v, 2.28f);
    EXPECT_EQ(b->Tel_scope, gs.get("Corvalen"));
    EXPECT_EQ(b->Instr_mt, gs.get("VORAN_sc"));
    EXPECT_EQ(b->Disperser, gs.get("G300"));
    EXPECT_NEAR(b->D_angle, 30 * D2R, 1e-9);
    EXPECT_NEAR(b->ra, 5.5 * H2R, 1e-9);
    EXPECT_EQ(b->equinox, 2000);
    EXPECT_EQ(b->temp, 10.5);
    EXPECT_EQ(b->cw, 5800);
    // The WAVELENGTH line fills sw as well as cw.
    EXPECT_EQ(b->sw, 5800);
    EXPECT_EQ(b->epoch, 2024.5);
    EXPECT_EQ(b->ha, 1.5);
    EXPECT_EQ(b->dref, 1);
    EXPECT_EQ(b->slext, 3);
    EXPECT_EQ(b->gp1.ra, 5.6);
    EXPECT_EQ(b->gp1.dec, -1.5);
    EXPECT_EQ(b->gp1.cn, 3u);
    EXPECT_EQ(b->gp2.cn, 0u);
    EXPECT_EQ(names(b->pcom), (std::vector<std::string>{"proc note"}));
    // The constellation line written by the writer comes back as an ordinary field comment, ahead
    // of the written one.
    EXPECT_EQ(names(b->comments),
              (std::vector<std::string>{"Constellation (Ori) Orion", "field comment"}));
    // One active reference (star1) was read, and the reader then sets reflimit to 99.
    EXPECT_EQ(b->actref, 1);
    EXPECT_EQ(b->reflimit, 99);

    std::vector<objq*> v = members(b->ob);
    // Five objects, not seven: the inactive object and the gap were never written.
    ASSERT_EQ(v.size(), 5u);
    const char* want[] = {"obj1", "star1", "area1", "vslit", "nosky"};
    const int types[] = {OBJ_OBJECT, OBJ_REFERENCE, OBJ_AREA, OBJ_OBJECT, OBJ_OBJECT};
    const int flags[] = {OBF_ACTIVE, OBF_ACTIVE, OBF_ACTIVE, OBF_ACTIVE | OBF_EXEMPT,
                         OBF_ACTIVE | OBF_NOSKY};
    const int shapes[] = {RECTANGLE, CIRCLE, RECTANGLE, SQUARE, RECTANGLE};
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_STREQ(v[i]->dat.name, want[i]);
        EXPECT_EQ(v[i]->type, types[i]) << want[i];
        EXPECT_EQ(v[i]->flag, flags[i]) << want[i];
        EXPECT_EQ(v[i]->slit.shape, shapes[i]) << want[i];
        // The reader builds no footprints or order numbers; those come later.
        EXPECT_EQ(v[i]->order, 0);
        EXPECT_EQ(v[i]->val, nullptr);
    }
    EXPECT_EQ(v[0]->smpos.x, 10.5);
    EXPECT_EQ(v[0]->smpos.y, -20.25);
    // 0 is what the file holds (3 less 4, written as 0.000), not the value before writing.
    EXPECT_EQ(v[0]->slit.alen, 0);
    EXPECT_EQ(v[0]->slit.blen, 2);
    EXPECT_NEAR(v[0]->dat.ra, 5.51 * H2R, 1e-9);
    EXPECT_NEAR(v[0]->dat.dec, -0.25 * D2R, 1e-9);
    EXPECT_STREQ(v[0]->dat.comment, "!bright");
    EXPECT_EQ(names(v[0]->dat.precom), (std::vector<std::string>{"before obj1"}));
    EXPECT_NEAR(v[2]->slit.angle, 10 * D2R, 1e-12);
    EXPECT_EQ(v[4]->smpos.y, 50);
    EXPECT_EQ(names(v[4]->dat.postcom), (std::vector<std::string>{"after nosky"}));

    // The constellation line came back as a comment; from here on nothing moves.
    ASSERT_EQ(write(b), 0);
    std::string s2 = slurp("mask01.SMF");
    std::string s1b = body(s1);
    // 27 is the length of the constellation line with its newline. The second generation expects
    // that line moved down as a "!=" comment before the field comment.
    s1b.erase(s1b.find("!Constellation (Ori) Orion\n"), 27);
    s1b.insert(s1b.find("!=field comment"), "!=Constellation (Ori) Orion\n");
    EXPECT_EQ(body(s2), s1b);
    // A third generation must match the second exactly.
    Obs* c = read("mask01", gs.head);
    ASSERT_EQ(write(c), 0);
    kill_obs(c);
    EXPECT_EQ(body(slurp("mask01.SMF")), body(s2));
}

// as_written gives each opening as the reader gets it back from the file: mask
// position, width, lengths (a slit's less its uncut lengths), angle at the line's
// decimals and shape, whatever the exact values were: areas of every shape, whose
// lines give none, come back as rectangles.
TEST_F(Smdf, AsWrittenIsWhatTheReaderGets)
{
    a = sample();
    // Areas of circle, square and cross shape; their AREA lines give no shape, so each reads back
    // as a rectangle.
    add(a, "round", OBJ_AREA, OBF_ACTIVE, 5.5, 0.1, {20, 20}, {0, CIRCLE, 3, 1.5, 1.5, 0});
    add(a, "square", OBJ_AREA, OBF_ACTIVE, 5.5, 0.2, {-20, 20}, {0, SQUARE, 2, 1, 1, 0.3});
    add(a, "cross", OBJ_AREA, OBF_ACTIVE, 5.5, 0.3, {20, -20}, {0, SPACED_CROSS, 1, 2, 1, 0});
    std::vector<objq*> v = members(a->ob);
    for (size_t i = 0; i < v.size(); ++i) {
        // Offsets in the fourth decimal, growing with i, push the values across the rounding
        // points of the writer's three decimals. Angles get the same treatment at two decimals of
        // a degree.
        v[i]->smpos.x += 0.00049 + 0.00123 * i;
        v[i]->smpos.y -= 0.00051 * i;
        v[i]->slit.width += 0.00037 * i;
        v[i]->slit.alen += 5.00055 + 0.0007 * i;
        v[i]->slit.blen += 0.00048;
        v[i]->slit.angle += 0.004999 * D2R * i;
    }
    ASSERT_EQ(write(a), 0);
    b = read("mask01", gs.head);
    ASSERT_NE(b, nullptr);
    int compared = 0;
    for (objq* r : members(b->ob))
        for (objq* q : v)
            if (strcmp(q->dat.name, r->dat.name) == 0) {
                // Exact equality: as_written has to land on the same double the reader parses from
                // the text, not merely a close one.
                const objq w = as_written(q, a);
                EXPECT_EQ(w.smpos.x, r->smpos.x) << r->dat.name;
                EXPECT_EQ(w.smpos.y, r->smpos.y) << r->dat.name;
                EXPECT_EQ(w.slit.width, r->slit.width) << r->dat.name;
                EXPECT_EQ(w.slit.alen, r->slit.alen) << r->dat.name;
                EXPECT_EQ(w.slit.blen, r->slit.blen) << r->dat.name;
                EXPECT_EQ(w.slit.angle, r->slit.angle) << r->dat.name;
                EXPECT_EQ(w.slit.shape, r->slit.shape) << r->dat.name;
                EXPECT_STREQ(w.dat.name, q->dat.name);
                ++compared;
            }
    // Eight is the five written sample objects plus the three areas.
    EXPECT_EQ(compared, 8);
    // The first slit's lengths less the uncut 4 mm and 1 mm: 3 + 5.00055 - 4 and 3.00048 - 1.
    EXPECT_EQ(as_written(v[0], a).slit.alen, 4.001);
    EXPECT_EQ(as_written(v[0], a).slit.blen, 2.0);
}

TEST_F(Smdf, PositionIndependentMasks)
{
    struct row {
        const char* inst;
        const char* front;
        bool nofield;
        const char* says;
        bool field_lines;
    } rows[] = {
        {"VORAN_sc", nullptr, true, " Position Independent mask, type 01.\n", false},
        {"VORAN_gdx", "QUILL", false, " Position Independent mask, type 02.\n", false},
        {"VORAN_gdx", "QUILL", true, " Position Independent mask, type 03.\n", false},
        {"VORAN_sc", nullptr, false, "", true},
    };
    for (const row& r : rows) {
        a = kill_obs(a);
        a = sample();
        // The instrument is a new element carrying only the name, not the ring's element. It is
        // freed right after writing so TearDown never sees it.
        element* own = newelement(r.inst);
        a->Instr_mt = own;
        if (r.front) a->Frontend = gs.get(r.front);
        // The position-independent type follows the rows: no frontend with no field gives 01, a
        // frontend with a field gives 02, and both gives 03. The last row has neither and keeps
        // its field lines.
        if (r.nofield) {
            a->reflimit = 0;
            a->ra = 2 * M_PI;
            a->dec = M_PI / 2;
            a->equinox = 1000;
        }
        // These make the NSROT, DATE and DLIMIT lines possible, so the loop below can check which
        // lines each mask type keeps.
        a->nrbias = 2 * D2R;
        a->date = 60000;
        a->pb2act = 1;
        ASSERT_EQ(write(a), 0);
        free_element(own);
        a->Instr_mt = nullptr;
        EXPECT_EQ(out, r.says);
        std::string f = slurp("mask01.SMF");
        // Each listed field line must be present exactly when the row expects field lines. The
        // lines in the next list appear in every type.
        for (const char* k : {"DISPERSER ", "POSITION ", "!Constellation", "!#", "!.OC ",
                              "WAVELENGTH ", "EPOCH ", "WLIMIT ", "DLIMIT ", "DREF ", "HANGLE "})
            EXPECT_EQ(f.find(std::string("\n") + k) != std::string::npos, r.field_lines) << k;
        for (const char* l : {"TEMPERATURE 10.5", "NSROT    2.0", "DATE  60000", "!=field comment",
                              "# Grating Angle = 7.5000 Degrees."})
            EXPECT_TRUE(has_line(f, l)) << l;
        EXPECT_NE(f.find("\nSLIT obj1 "), std::string::npos);
    }
}

TEST_F(Smdf, HourAngleRows)
{
    struct row {
        double ha;
        const char* line;
    } rows[] = {
        {0, "HANGLE    0"}, {1.5, "HANGLE +1.5"}, {-30, "HANGLE  -25"}, {-2.123456, "HANGLE -2.123"},
    };
    // From the rows: 0 is written as "0" padded, a fraction keeps at most three decimals, and -30
    // is written as -25.
    for (const row& r : rows) {
        a = kill_obs(a);
        a = sample();
        a->ha = r.ha;
        ASSERT_EQ(write(a), 0);
        EXPECT_TRUE(has_line(slurp("mask01.SMF"), r.line)) << r.line;
    }
}

// The rotator angle of the telescope-control line: (PA + 90 + offset) taken round
// one turn, less 180; a negative sum stays in [-180, 180).
TEST_F(Smdf, RotatorAngleOfTheControlLine)
{
    struct row {
        const char* inst;
        double pa;
        const char* value;
    } rows[] = {
        {"VORAN_sc", 0, " -136.15 OFF "},
        {"TELK3_NOR", 0, " -152.50 OFF "},
        {"VORAN_sc", 30, " -106.15 OFF "},
        {"VORAN_sc", -60, "  163.85 OFF "},
        {"VORAN_sc", 400, "  -96.15 OFF "},
    };
    // The first instrument gives -136.15 at PA 0. PA 30 adds 30, giving -106.15. PA -60 gives
    // -196.15, which is taken round to 163.85. PA 400 is one turn plus 40, giving -96.15.
    for (const row& r : rows) {
        a = kill_obs(a);
        a = sample();
        a->Instr_mt = gs.get(r.inst);
        a->angle = r.pa * D2R;
        ASSERT_EQ(write(a), 0);
        EXPECT_NE(slurp("mask01.SMF").find(r.value), std::string::npos) << r.value;
    }
}

// Missing telescope and instrument are written under the name "Unknown". A missing disperser is
// reported on stdout and drops both the DISPERSER and the grating-angle lines.
TEST_F(Smdf, HeaderRowsWithoutTheirElements)
{
    a = sample();
    a->Tel_scope = nullptr;
    a->Instr_mt = nullptr;
    a->Disperser = nullptr;
    a->Frontend = gs.get("QUILL");
    ASSERT_EQ(write(a), 0);
    EXPECT_EQ(out, " ** NULL disperser field in obs!\n");
    std::string f = slurp("mask01.SMF");
    EXPECT_TRUE(has_line(f, "TELESCOPE 71089.1 0.00000 3 Unknown"));
    EXPECT_TRUE(has_line(f, "FRONTEND QUILL "));
    EXPECT_TRUE(has_line(f, "INSTRUMENT Unknown "));
    EXPECT_EQ(f.find("DISPERSER"), std::string::npos);
    EXPECT_EQ(f.find("# Grating"), std::string::npos);
}

TEST_F(Smdf, UntitledMaskAndDebugEcho)
{
    a = sample();
    free(a->title);
    a->title = nullptr;
    a->nrbias = -3 * D2R;
    // Level 2 announces the write on stdout and echoes the header on stderr.
    a->dlevel = 2;
    ASSERT_EQ(write(a), 0);
    EXPECT_EQ(out, " Writing SMDF file to mask01.SMF\n");
    std::string f = slurp("mask01.SMF");
    EXPECT_TRUE(has_line(f, "# Untitled"));
    EXPECT_TRUE(has_line(f, "NSROT   -3.0"));
    // The header less the disperser, grating-angle and NSROT rows, with the
    // temperature in two decimals; no object line.
    std::string head = body(f).substr(0, body(f).find("!.before"));
    std::string echo;
    // Rebuilds the expected echo from the file's own header: lines starting with DISPERSER, "#
    // Grating" or NSROT are dropped, and the temperature gets two decimals. head ends just before
    // a line start, so every find meets a newline.
    for (size_t i = 0; i < head.size();) {
        size_t e = head.find('\n', i) + 1;
        std::string l = head.substr(i, e - i);
        if (l.rfind("DISPERSER", 0) != 0 && l.rfind("# Grating", 0) != 0 &&
            l.rfind("NSROT", 0) != 0)
            echo += l == "TEMPERATURE 10.5\n" ? "TEMPERATURE 10.50\n" : l;
        i = e;
    }
    EXPECT_EQ(err, "\n - - - SMDF file - - -\n\n" + echo);
}

// Names from files keep the output in the current directory and the object lines
// one token long.
TEST_F(Smdf, NamesThatWouldMisleadReaders)
{
    a = sample();
    // The slash, dots and space are dropped from the file name, giving "mx". The object name's
    // '#', '!' and space become '_', so a reader cannot take them as a comment or a field break.
    snprintf(a->fname, sizeof a->fname, "../m x");
    free(a->ob->dat.name);
    a->ob->dat.name = strdup("a#b!c d");
    ASSERT_EQ(write(a), 0);
    // Nothing may land in the parent folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path("../m x.SMF")));
    std::string f = slurp("mx.SMF");
    EXPECT_TRUE(has_line(f, "NAME mx"));
    EXPECT_NE(f.find("!.OC mx 05:30:00.000"), std::string::npos);
    b = read("mx", gs.head);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->ob->dat.name, "a_b_c_d");
    EXPECT_EQ(b->ob->smpos.x, 10.5);
    EXPECT_STREQ(b->ob->dat.comment, "!bright");
}

TEST_F(Smdf, UnwritableFolderWritesNothing)
{
    a = sample();
    std::string gone = dir.mkdir("gone");
    // The working folder is removed while the process stands in it, so opening the output fails.
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    EXPECT_EQ(write(a), -1);
    EXPECT_NE(err.find("Opening output file \"mask01.SMF\": "), std::string::npos);
    // Going back to the scratch folder lets the check below and the fixture's cleanup find real
    // paths.
    std::filesystem::current_path(dir.path());
    EXPECT_FALSE(std::filesystem::exists(dir.path("mask01.SMF")));
}

TEST_F(Smdf, FileNotFound)
{
    EXPECT_EQ(read("nosuch", gs.head), nullptr);
    EXPECT_EQ(out, " *Can't open file nosuch\n  (Maybe need to set VQPATH).\n");
}

TEST_F(Smdf, NameIsFoundWithEitherSuffixAlongVqpath)
{
    std::string d = dir.mkdir("masks");
    // Read with no ring, so only the file lookup is exercised. Each name must be found as
    // name.SMF, name.smf or the bare name inside the path folder.
    setenv("VQPATH", d.c_str(), 1);
    struct row {
        const char *name, *file;
    } rows[] = {{"m1", "m1.SMF"}, {"m2", "m2.smf"}, {"m3", "m3"}};
    for (const row& r : rows) {
        dir.write(std::string("masks/") + r.file, "NAME x\n");
        b = kill_obs(b);
        b = read(r.name, nullptr);
        ASSERT_NE(b, nullptr) << r.file;
        // The Processing line must begin the output and carry the full path found.
        EXPECT_EQ(out.rfind(" Processing \"" + d + "/" + r.file + "\".\n", 0), 0u) << out;
    }
}

TEST_F(Smdf, ReaderKeywordLines)
{
    struct row {
        const char* text;
        std::function<void(const Obs*)> check;
    } rows[] = {
        {"OBSERVER  abcdefghijklmnopqrstuvwxyz more",
         [](const Obs* o) { EXPECT_STREQ(o->oname, "abcdefghijklmnop"); }},
        {"NAME  mask01longer", [](const Obs* o) { EXPECT_STREQ(o->fname, "mask01lo"); }},
        {"TITLE  A  title \t", [](const Obs* o) { EXPECT_STREQ(o->title, "A  title"); }},
        {"TEMPERATURE 45", [](const Obs* o) { EXPECT_EQ(o->temp, TEMP_UNSET); }},
        {"TEMPERATURE -12.5", [](const Obs* o) { EXPECT_EQ(o->temp, -12.5); }},
        {"HANGLE x", [](const Obs* o) { EXPECT_EQ(o->ha, 0); }},
        {"NSROT 2", [](const Obs* o) { EXPECT_DOUBLE_EQ(o->nrbias, 2 * D2R); }},
        {"WLIMIT 5000 4000\nDLIMIT 4500 6000",
         [](const Obs* o) {
             EXPECT_EQ(o->pb.blue, 5000);
             EXPECT_EQ(o->pb.red, 4000);
             EXPECT_EQ(o->pb2.blue, 4500);
             EXPECT_EQ(o->pb2act, 1);
         }},
        {"WAVELENGTH 6500", [](const Obs* o) { EXPECT_EQ(o->sw, 6500); }},
        {"POSITION 0 10:20:30.000 -45:30:00.00 1950.0 30.0 0.0 0.0",
         [](const Obs* o) {
             // 10:20:30 is 10 + 20/60 + 30/3600 = 10.3416667 hours.
             EXPECT_NEAR(o->ra, 10.341666666666667 * H2R, 1e-12);
             EXPECT_DOUBLE_EQ(o->dec, -45.5 * D2R);
             EXPECT_EQ(o->equinox, 1950);
             EXPECT_DOUBLE_EQ(o->angle, 30 * D2R);
             EXPECT_NEAR(o->mxpos.x.z, sin(-45.5 * D2R), 1e-12);
         }},
        // J2000.0 is JD 2451545.0, day 51543.30327 of DATE.
        {"DATE 51543",
         [](const Obs* o) {
             EXPECT_EQ(o->date, 51543);
             EXPECT_NEAR(o->epoch, 2000 - 0.30327 / 365.25, 1e-9);
         }},
        {"DATEOBS 2000-01-01", [](const Obs* o) { EXPECT_NEAR(o->epoch, 2000, 1 / 365.25); }},
        {"DATEOBS 1950 1 1", [](const Obs* o) { EXPECT_NEAR(o->epoch, 1950, 1 / 365.25); }},
        {"EPOCH 2010.25\nDREF 1",
         [](const Obs* o) {
             EXPECT_EQ(o->epoch, 2010.25);
             EXPECT_EQ(o->dref, 1);
         }},
        {"GUIDER x\nFILTER y", [](const Obs* o) { EXPECT_EQ(o->ob, nullptr); }},
        {"DISPERSER G300 2 12.5",
         [this](const Obs* o) {
             EXPECT_EQ(o->Disperser, gs.get("G300"));
             EXPECT_EQ(o->order, 2);
             EXPECT_DOUBLE_EQ(o->D_angle, 12.5 * D2R);
         }},
        {"DISPERSER G300 2", [](const Obs* o) { EXPECT_EQ(o->D_angle, 0); }},
        {"FRONTEND QUILL\nINSTRUMENT TELK3_NOR",
         [this](const Obs* o) {
             EXPECT_EQ(o->Frontend, gs.get("QUILL"));
             EXPECT_EQ(o->Instr_mt, gs.get("TELK3_NOR"));
         }},
        {"TELESCOPE 71000.0 0.0 3 Corvalen",
         [this](const Obs* o) {
             EXPECT_EQ(o->Tel_scope, gs.get("Corvalen"));
             EXPECT_EQ(foclen(const_cast<Obs*>(o)), 71000);
         }},
        {"TELESCOPE 50000.0 0.0 3 Corvalen",
         [](const Obs* o) { EXPECT_EQ(foclen(const_cast<Obs*>(o)), 71089.373); }},
        {"TELESCOPE 71089.1 0.0 3 Qor2NoADC",
         [this](const Obs* o) { EXPECT_EQ(o->Tel_scope, gs.get("Corvalen2")); }},
        {"MADE 2024-11-05  Korvath  2.28.93 ",
         [](const Obs* o) {
             ASSERT_NE(o->source, nullptr);
             EXPECT_STREQ(o->source->tag, "Korvath");
         }},
        {"# Slits have been extended.", [](const Obs* o) { EXPECT_EQ(o->slext, 3); }},
        {"#  Slits have been extended.", [](const Obs* o) { EXPECT_EQ(o->slext, 0); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        // A new ring for each row, so nothing one row's read does to the elements carries into the
        // next row.
        gs.head = kill_elementq(gs.head);
        gs.head = synthetic_ring();
        ASSERT_NE(read_text(std::string(r.text) + "\n", gs.head), nullptr);
        r.check(b);
    }
}

TEST_F(Smdf, ReaderObjectLines)
{
    struct row {
        const char* text;
        std::function<void(const std::vector<objq*>&)> check;
    } rows[] = {
        {"SLIT a --- --- 1.5 2.5 1.0 3.0 4.0 10",
         [](const std::vector<objq*>& v) {
             EXPECT_EQ(v[0]->flag, OBF_ACTIVE | OBF_NOSKY);
             EXPECT_EQ(v[0]->smpos.x, 1.5);
             EXPECT_EQ(v[0]->smpos.y, 2.5);
             EXPECT_EQ(v[0]->slit.width, 1);
             EXPECT_EQ(v[0]->slit.shape, RECTANGLE);
             EXPECT_EQ(v[0]->slit.alen, 3);
             EXPECT_EQ(v[0]->slit.blen, 4);
             EXPECT_DOUBLE_EQ(v[0]->slit.angle, 10 * D2R);
         }},
        {"SLIT a 1.5 2.5 1.0 3.0 4.0 10",
         [](const std::vector<objq*>& v) {
             EXPECT_EQ(v[0]->flag, OBF_ACTIVE | OBF_NOSKY);
             EXPECT_EQ(v[0]->smpos.x, 1.5);
             EXPECT_EQ(v[0]->slit.blen, 4);
         }},
        {"SLIT a 1:00:00 -2:30:00 1 2 1 3 3 0",
         [](const std::vector<objq*>& v) {
             EXPECT_EQ(v[0]->flag, OBF_ACTIVE);
             EXPECT_DOUBLE_EQ(v[0]->dat.ra, 15 * D2R);
             EXPECT_DOUBLE_EQ(v[0]->dat.dec, -2.5 * D2R);
             EXPECT_EQ(v[0]->smpos.x, 1);
         }},
        {"Slit v 0 0 1 2 2 0\nSLIT w 0 0 1 2 2 0\nHole h 0 0 1 0 2 2 0\nArea z 0 0 1 2 2 0\n"
         "slit l 0 0 1 2 2 0",
         [](const std::vector<objq*>& v) {
             ASSERT_EQ(v.size(), 5u);
             EXPECT_EQ(v[0]->flag, OBF_ACTIVE | OBF_NOSKY | OBF_EXEMPT);
             EXPECT_EQ(v[1]->flag, OBF_ACTIVE | OBF_NOSKY);
             EXPECT_EQ(v[2]->flag, OBF_ACTIVE | OBF_NOSKY | OBF_EXEMPT);
             EXPECT_EQ(v[3]->flag, OBF_ACTIVE | OBF_NOSKY);
             EXPECT_EQ(v[4]->flag, OBF_ACTIVE | OBF_NOSKY);
             EXPECT_EQ(v[2]->type, OBJ_REFERENCE);
             EXPECT_EQ(v[3]->type, OBJ_AREA);
         }},
        {"HOLE h --- --- 1 2 0.5 0 0.25 0.25 0\nSLIT s --- --- 1 2 0.5 1 0.25 0.25 0\n"
         "SLIT r --- --- 1 2 0.5 0.250 0.25 0\nAREA z --- --- 1 2 0.5 0.250 0.25 0",
         [](const std::vector<objq*>& v) {
             EXPECT_EQ(v[0]->slit.shape, CIRCLE);
             EXPECT_EQ(v[0]->slit.alen, 0.25);
             EXPECT_EQ(v[1]->slit.shape, SQUARE);
             EXPECT_EQ(v[1]->slit.alen, 0.25);
             EXPECT_EQ(v[2]->slit.shape, RECTANGLE);
             EXPECT_EQ(v[2]->slit.alen, 0.25);
             EXPECT_EQ(v[3]->slit.shape, RECTANGLE);
             EXPECT_EQ(v[3]->slit.alen, 0.25);
         }},
        {"!.pre\nSLIT a 0 0 1 2 2 0 !note\n!-post1\n#-post2\nSLIT b 0 0 1 2 2 0 #x\n!-last",
         [](const std::vector<objq*>& v) {
             EXPECT_EQ(names(v[0]->dat.precom), (std::vector<std::string>{"pre"}));
             EXPECT_STREQ(v[0]->dat.comment, "!note");
             EXPECT_EQ(names(v[0]->dat.postcom), (std::vector<std::string>{"post1", "post2"}));
             EXPECT_EQ(v[1]->dat.precom, nullptr);
             EXPECT_STREQ(v[1]->dat.comment, "#x");
             EXPECT_EQ(names(v[1]->dat.postcom), (std::vector<std::string>{"last"}));
         }},
        {"SLIT a 0 0 1 2 2 0 !\nNAME m !x\nSLIT b 0 0 1 2 2 0",
         [](const std::vector<objq*>& v) {
             EXPECT_EQ(v[0]->dat.comment, nullptr);  // a lone '!' is no comment
             EXPECT_EQ(v[1]->dat.comment, nullptr);  // NAME's comment is its own
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        ASSERT_NE(read_text(std::string(r.text) + "\n", gs.head), nullptr);
        std::vector<objq*> v = members(b->ob);
        ASSERT_FALSE(v.empty());
        r.check(v);
        // reflimit is 99 when an active reference was read, 0 otherwise.
        EXPECT_EQ(b->reflimit, b->actref ? 99 : 0);
    }
}

TEST_F(Smdf, CommentLinesByTheirPlaceInTheHeader)
{
    // The rules depend on place in the header. Before DISPERSER, "!=" is stripped; after it, "=c2"
    // and ".c3" keep their mark. "!#" counts as processing only after DISPERSER and before
    // WAVELENGTH. The repeated constellation line is kept once.
    ASSERT_NE(read_text("!-early\n!=c1\n#.pre of a\n!Constellation (Ori) Orion\n"
                        "DISPERSER G300 1\n!Constellation (Ori) Orion\n!#p1\n!=c2\n!.c3\n"
                        "WAVELENGTH 5000\n!#not a processing comment\nSLIT a 0 0 1 2 2 0\n",
                        gs.head),
              nullptr);
    EXPECT_EQ(names(b->pcom), (std::vector<std::string>{"p1"}));
    // The comment list, then the post-comments met before the first object.
    EXPECT_EQ(names(b->comments),
              (std::vector<std::string>{"c1", "Constellation (Ori) Orion", "=c2", ".c3", "early"}));
    EXPECT_EQ(names(b->ob->dat.precom), (std::vector<std::string>{"pre of a"}));
}

TEST_F(Smdf, GuideStarsOfTheControlLine)
{
    struct row {
        const char* line;
        gpos g1, g2;
    } rows[] = {
        {"!.OC m 05:30:00.000 +00:00:00.00 2000.0 0.0 0.0 -136.15 OFF  05:36:00.0 -01:30:00 "
         "2000.0 0.0 0.0 0.0 ",
         {5.6, -1.5, 2000, 3}, {0, 0, 0, 0}},
        {"!.OC my mask 1 2 3 4 5 6 7 8 OFF 1:00 2:00 1950 3:00 -4:00 2000",
         {1, 2, 1950, 3}, {3, -4, 2000, 3}},
        // OFF beyond the tenth token after the name: no guide stars.
        {"!.OC m 1 2 3 4 5 6 7 8 9 10 OFF 1:00 2:00 1950", {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        ASSERT_NE(read_text(std::string("POSITION 0 1 2 2000 0\n") + r.line + "\n", gs.head),
                  nullptr);
        EXPECT_EQ(b->gp1.ra, r.g1.ra);
        EXPECT_EQ(b->gp1.dec, r.g1.dec);
        EXPECT_EQ(b->gp1.ep, r.g1.ep);
        EXPECT_EQ(b->gp1.cn, r.g1.cn);
        EXPECT_EQ(b->gp2.ra, r.g2.ra);
        EXPECT_EQ(b->gp2.dec, r.g2.dec);
        EXPECT_EQ(b->gp2.cn, r.g2.cn);
        // The control line is consumed, never kept as a comment.
        EXPECT_EQ(b->comments, nullptr);
    }
}

// Lines refused or ignored name the file and line, and the rest is still read.
TEST_F(Smdf, RefusedLinesNameFileAndLine)
{
    struct row {
        const char* text;
        std::string says;
        size_t objects;
    } rows[] = {
        {"NAME m\nFOO 1\nSLIT a 0 0 1 2 2 0",
         " ** Unknown keyword \"FOO\" ignored.\n" + at(2), 1},
        {"TELESCOPE 1 0 3 Nowhere\nSLIT a 0 0 1 2 2 0",
         " **Telescope \"Nowhere\" not found.\n" + at(1), 1},
        {"TELESCOPE 71089 0 3 VORAN_sc", " **Telescope \"VORAN_sc\" not found.\n" + at(1), 0},
        {"WAVELENGTH -inf", " ** WAVELENGTH value \"-inf\" is not a finite number; line ignored.\n" + at(1), 0},
        {"GRATING G300 10 2", " **Obsolete GRATING item in SMDF input.\n", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        ASSERT_NE(read_text(std::string(r.text) + "\n", gs.head), nullptr);
        EXPECT_NE(out.find(r.says), std::string::npos) << out;
        EXPECT_EQ(members(b->ob).size(), r.objects);
    }
}

// An object line the cutter could not place or size refuses the whole mask, with
// the file, the line and the value: a coordinate that is not a number was once read
// as 0 and cut on top of another opening.
TEST_F(Smdf, ObjectLinesThatCannotBeCutRefuseTheMask)
{
    // The trailing "! " makes the long row one valid line padded with a comment to one character
    // past the cap.
    const std::string slit = "SLIT a --- --- 5 5 0.3 3.0 3.0 0 ! ";
    struct row {
        std::string line;
        std::string says;
    } rows[] = {
        {"SLIT a --- --- 1O.5 2 1 3 3 0", "SLIT x \"1O.5\" is not a number"},
        {"SLIT a --- --- nan 0 1 1 1 0", "SLIT x \"nan\" is not a number"},
        {"SLIT a --- --- 5 --- 1 3 3 0", "SLIT y \"---\" is not a number"},
        {"HOLE a 1:00:00 -2:00:00 5", "HOLE y is missing"},
        {"HOLE a 1:00:00 inf 0 0 1 0 1 1 0", "HOLE value \"inf\" is not a finite number"},
        {"SLIT a --- --- 5 5 -1000.5 3 3 0", "SLIT width \"-1000.5\" is out of range (-1000 to 1000 mm)"},
        {"AREA a --- --- 5 5 1e8 3 3 0", "AREA width \"1e8\" is out of range (-1000 to 1000 mm)"},
        {"SLIT a --- --- 5 5 0.3 1.0e300 3.0 0", "SLIT length \"1.0e300\" is out of range (-1000 to 1000 mm)"},
        {"HOLE a --- --- 5 5 1 2 3.0 -1e4 0", "HOLE length \"-1e4\" is out of range (-1000 to 1000 mm)"},
        {"AREA a --- --- 5 5 3 3.0 x 0", "AREA length \"x\" is not a number"},
        {"HOLE a --- --- 5 5 1 x 0 0 0", "HOLE shape \"x\" is not a whole number"},
        {"SLIT a --- --- 5 5 0.3 3.0 3.0 -inf", "SLIT angle \"-inf\" is not a number"},
        {slit + std::string(SMDF_LINE_CAP + 1 - slit.size(), 'x'), "Line longer than 8192 characters"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line.substr(0, 80));
        EXPECT_EQ(read_text("NAME m\nSLIT b 0 0 1 1 1 0\n" + r.line + "\nSLIT c 0 0 1 1 1 0\n", gs.head),
                  nullptr);
        EXPECT_NE(out.find(" ** " + r.says + "; the mask is refused.\n" + at(3)), std::string::npos) << out;
    }
    // Lengths and angle may be left out; they are 0.
    ASSERT_NE(read_text("SLIT a --- --- 5 5 1\n", gs.head), nullptr);
    EXPECT_EQ(b->ob->slit.alen, 0);
    // Negative sizes the generator writes for flagged objects are read as written:
    // the cutter gives them their meaning.
    ASSERT_NE(read_text("SLIT s --- --- 5 5 -0.345 2.149 2.546 0\nAREA a --- --- 5 5 3.447 -1.723 10 0\n"
                        "HOLE h --- --- 5 5 1.723 2 -0.862 -0.862 0\n",
                        gs.head),
              nullptr);
    std::vector<objq*> v = members(b->ob);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]->slit.width, -0.345);
    EXPECT_EQ(v[1]->slit.alen, -1.723);
    // Both lengths are -0.862, so their sum is -1.724.
    EXPECT_EQ(v[2]->slit.alen + v[2]->slit.blen, -2 * 0.862);
    EXPECT_EQ(v[2]->slit.shape, RECTANGLE);
    // What the writer gives is read as given: a hole of no size, an angle past a
    // full turn (the position angle added to the object's own).
    for (const char* angle : {"-385.00", "1e9"}) {
        SCOPED_TRACE(angle);
        ASSERT_NE(read_text("HOLE h --- --- 5 5 0.000 0 0.000 0.000 0.00\nSLIT a --- --- 5 5 0.3 3.0 3.0 " +
                                std::string(angle) + "\n", gs.head),
                  nullptr);
        EXPECT_EQ(b->ob->slit.width, 0);
        EXPECT_DOUBLE_EQ(b->ob->next->slit.angle, std::atof(angle) * D2R);
    }
}

TEST_F(Smdf, WithoutARingTheObservationOwnsItsElements)
{
    // With no ring, each named element is made by the reader and held in owned. The second
    // TELESCOPE replaces the first and its 70000 is taken. No disperser comes out of the DISPERSER
    // line.
    ASSERT_NE(read_text("TELESCOPE 71089.1 0.00000 3 Corvalen\nINSTRUMENT TELK3\n"
                        "FRONTEND QUILL\nDISPERSER G300 1 10\nTELESCOPE 70000 0 3 Other\n"
                        "HOLE h 0 0 1 0 2 2 0\n",
                        nullptr),
              nullptr);
    ASSERT_NE(b->Tel_scope, nullptr);
    EXPECT_STREQ(b->Tel_scope->name, "Other");
    EXPECT_EQ(foclen(b), 70000);
    EXPECT_STREQ(b->Instr_mt->name, "TELK3");
    EXPECT_STREQ(b->Frontend->name, "QUILL");
    EXPECT_EQ(b->Disperser, nullptr);
    EXPECT_EQ(b->reflimit, 99);
    // Four owned elements: two telescopes, the instrument and the frontend.
    EXPECT_EQ(count_elements(b->owned), 4);
    EXPECT_EQ(out.find("not found"), std::string::npos);
}

// A comment longer than any line piece is one comment.
TEST_F(Smdf, LongLinesAreReadWhole)
{
    // 600 characters is longer than a line piece but far under the cap.
    std::string longtext(600, 'c');
    ASSERT_NE(read_text("!=" + longtext + "\nSLIT a 0 0 1 2 2 0 !" + longtext + "\n", gs.head),
              nullptr);
    EXPECT_EQ(names(b->comments), (std::vector<std::string>{longtext}));
    EXPECT_EQ(std::string(b->ob->dat.comment), "!" + longtext);
    EXPECT_EQ(out.find("Unknown"), std::string::npos);
    // An object line written for a full object-list line (its name and comment after
    // the SMDF's own fields) is longer than that line; a line of the cap is read whole.
    const std::string slit = "SLIT a 0 0 1 2 2 0 !";
    // A line of exactly SMDF_LINE_CAP characters before the newline is accepted, one fewer than
    // the refused row above.
    ASSERT_NE(read_text(slit + std::string(SMDF_LINE_CAP - slit.size(), 'c') + "\n", gs.head), nullptr);
    // The comment keeps the prefix's last character, '!', plus the padding, hence the added 1.
    EXPECT_EQ(std::string(b->ob->dat.comment).size(), SMDF_LINE_CAP - slit.size() + 1);
}

}  // namespace
