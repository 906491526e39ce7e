// The observation-file writer: one row per keyword rule (the line written, or its
// absence), the order of the lines, aperture and IFU files, the refusals, the
// status line, and the file-name helpers.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>

#include "core/constants.h"
#include "core/lists.h"
#include "plentest.h"
#include "signcheck.h"
#include "signing/settings.h"

namespace {

using Writer = Plenor;

bool has(const std::vector<std::string>& v, const std::string& line)
{
    for (const std::string& l : v)
        if (l == line) return true;
    return false;
}

bool begins(const std::vector<std::string>& v, const std::string& key)
{
    for (const std::string& l : v)
        if (l.compare(0, key.size(), key) == 0) return true;
    return false;
}

// An hour-angle band end: "hh:mm" with an optional sign, or "Horizon".
bool band_end(const std::string& e)
{
    if (e == "Horizon") return true;
    std::string t = e[0] == '-' ? e.substr(1) : e;
    return t.size() == 5 && isdigit(t[0]) && isdigit(t[1]) && t[2] == ':' && isdigit(t[3]) && isdigit(t[4]);
}

bool band_line(const std::string& l)
{
    const std::string lead = "#! !> Rotator conflict at Hour Angles:  ";
    size_t to = l.find(" to ");
    return l.compare(0, lead.size(), lead) == 0 && to != std::string::npos && l.back() == '.' &&
           band_end(l.substr(lead.size(), to - lead.size())) && band_end(l.substr(to + 4, l.size() - to - 5));
}

// The rules of the writer, each with the lines it must write and the line starts
// it must leave out. The observation is a TELK3 one unless the row changes it.
struct rule {
    const char* name;
    std::function<void(Obs*)> set;
    std::vector<std::string> written;
    std::vector<std::string> left_out;
};

TEST_F(Writer, EveryKeywordRule)
{
    const rule rules[] = {
        {"observer blanks, 16 characters", [](Obs* o) { snprintf(o->oname, sizeof o->oname, "Ann Lee of Yerba"); },
         {"OBSERVER  Ann_Lee_of_Yerba"}, {}},
        {"file name blanks", [](Obs* o) { snprintf(o->fname, sizeof o->fname, "ab cd"); },
         {"FILENAME  ab_cd"}, {}},
        {"comments", [](Obs* o) { o->comments = pushtxt(" first", pushtxt("second", nullptr)); },
         {"#", "# -- Global comment list follows. --", "!-second", "!- first", "# -- End of comment list. --"}, {}},
        {"no comments", [](Obs*) {}, {}, {"# -- Global"}},
        {"title", [](Obs* o) { o->title = strdup("Cluster 7"); }, {"TITLE   Cluster 7"}, {"#  NULL"}},
        {"no title", [](Obs*) {}, {"#  NULL title "}, {"TITLE"}},
        {"centre", [](Obs* o) { o->ra = 10.5 * H2R; o->dec = -(45 + 30.0 / 3600) * D2R; },
         {"CENTER   10:30:00.000 -45:00:30.00"}, {}},
        {"centre north", [](Obs* o) { o->ra = 1 * H2R; o->dec = 5 * D2R; },
         {"CENTER   01:00:00.000 05:00:00.00"}, {}},
        {"equinox and angle", [](Obs* o) { o->equinox = 1950; o->angle = 30 * D2R; },
         {"EQUINOX  1950.00000", "POSITION 30.00000"}, {}},
        {"refraction", [](Obs* o) { o->dref = 1; }, {"DREF  1", "HANGLE    0"}, {}},
        {"hour angle 0", [](Obs*) {}, {}, {"HANGLE", "DREF"}},
        {"hour angle none", [](Obs* o) { o->ha = -30; }, {"HANGLE  -25"}, {}},
        {"hour angle digits", [](Obs* o) { o->ha = 1.23456; }, {"HANGLE +1.235"}, {}},
        {"rotator limits", [](Obs*) { rs.RotLim1 = -160; rs.RotLim2 = 170; },
         {"#! !> Rotator Low limit set to -160.0 from -151.0", "#! !> Rotator High limit set to 170.0 from 177.0"}, {}},
        {"default limits", [](Obs*) {}, {}, {"#! !> Rotator Low", "#! !> Rotator High"}},
        {"no rotator conflict", [](Obs* o) { o->dec = -27.8 * D2R; o->angle = 0; },
         {"#! No rotator warnings above horizon."}, {"#! !> Rotator conflict"}},
        {"guide stars", [](Obs* o) { o->gp1 = {10.5, -44.75, 2000, 11}; o->gp2 = {9.25, -45.25, 1950.5, 0}; },
         {"GS1 10.500000 -44.75000  2000.000     11", "GS2  9.250000 -45.25000  1950.500      0"}, {}},
        {"guide star without epoch", [](Obs* o) { o->gp1 = {10.5, -44.75, 0, 11}; }, {}, {"GS1", "GS2"}},
        {"temperature", [](Obs* o) { o->temp = 5.5; }, {"TEMPERATURE  5.50"}, {}},
        {"temperature unset", [](Obs*) {}, {}, {"TEMPERATURE"}},
        {"passband markers", [](Obs*) {}, {"WLIMIT  4000.0625 7900.0625"}, {"DLIMIT"}},
        {"passband and detector range", [](Obs* o) { o->pb = {4500, 7000}; o->pb2 = {4600, 6900}; },
         {"WLIMIT  4500.0 7000.0", "DLIMIT 4600.0 6900.0"}, {}},
        {"centre wavelength marker", [](Obs* o) { o->Disperser = nullptr; o->cw = 5800.0625; },
         {"Wavelength  5800.0625"}, {}},
        {"centre wavelength of a grism", [](Obs*) {}, {"Wavelength  6507.63"}, {}},
        {"priorities", [](Obs* o) { o->Pmusthave = -3; o->Pdecide = 1.5; },
         {"MUSTHAVE -3.00", "PDECIDE  1.50"}, {}},
        {"default priorities", [](Obs*) {}, {}, {"MUSTHAVE", "PDECIDE"}},
        {"telescope and instrument", [](Obs*) {},
         {"TELESCOPE  Corvalen2", "INSTRUMENT TELK3_NOR", "DISPERSER  TELK3_Low"}, {"FRONTEND"}},
        {"front end", [](Obs* o) { o->Instr_mt = el("VORAN_sc"); o->Disperser = el("VORAN_grism_300");
                                               o->Frontend = el("QUILL"); o->reflimit = 0; },
         {"FRONTEND QUILL "}, {}},
        {"no disperser", [](Obs* o) { o->Disperser = nullptr; }, {"# NULL disperser"}, {"DISPERSER"}},
        {"gaps of the long camera", [](Obs* o) { o->Instr_mt = el("VORAN_lc"); o->Disperser = el("VORAN_600A");
                                                             o->Dstat = 6; o->reflimit = 0; },
         {"GAPS  1"}, {}},
        {"gaps with the alternative layout", [](Obs* o) { o->Instr_mt = el("VORAN_lc");
                                                                      o->Disperser = el("VORAN_600A"); o->Dstat = 7; o->reflimit = 0; },
         {"GAPS  2"}, {}},
        {"gaps of the short camera", [](Obs* o) { o->Instr_mt = el("VORAN_sc");
                                                              o->Disperser = el("VORAN_grism_300"); o->Dstat = 6; o->reflimit = 0; },
         {"GAPS  1"}, {}},
        {"short camera, layout bit alone", [](Obs* o) { o->Instr_mt = el("VORAN_sc");
                                                                    o->Disperser = el("VORAN_grism_300"); o->Dstat = 1; o->reflimit = 0; },
         {}, {"GAPS"}},
        {"order", [](Obs* o) { o->order = 2; }, {"ORDER 2"}, {}},
        {"first order", [](Obs*) {}, {}, {"ORDER"}},
        // Every order the reader takes back is written (mended: only those above 1).
        {"an order below the first", [](Obs* o) { o->order = -1; }, {"ORDER -1"}, {}},
        {"nod and shuffle with a grism", [](Obs* o) { o->Instr_mt = el("VORAN_sc");
                                                                  o->Disperser = el("VORAN_grism_300"); o->nrbias = HALFPI; o->reflimit = 0; },
         {"NSROT   90.0"}, {}},
        {"nod and shuffle with a grating", [](Obs* o) { o->Instr_mt = el("VORAN_sc");
                                                                    o->Disperser = el("VORAN_600A"); o->nrbias = HALFPI; o->reflimit = 0; },
         {}, {"NSROT"}},
        {"rectangular slit", [](Obs* o) { o->default_slit = {0, RECTANGLE, 1, 5, 4, 10 * D2R}; },
         {"SLITSIZE  1.000 5.000 4.000 10.000"}, {}},
        {"circular slit", [](Obs* o) { o->default_slit = {0, CIRCLE, 1.2, 6, 6, 0}; },
         {"SLITSIZE  1.200 0 0.600 0.600 0.000"}, {}},
        {"reference hole", [](Obs* o) { o->reference_slit = {0, SQUARE, 4, 9, 9, 0}; },
         {"REFHOLE   4.000 1 2.000 2.000 0.000"}, {}},
        {"slit extension", [](Obs* o) { o->slext = 1; }, {"SLEXTEND  1"}, {}},
        {"no slit extension", [](Obs*) {}, {}, {"SLEXTEND"}},
        {"overlap", [](Obs* o) { o->minsep = 3; }, {"OVERLAP    -3.00"}, {}},
        {"default overlap", [](Obs*) {}, {}, {"OVERLAP"}},
        // No overlap, as OVERLAP 0 reads and as a hundredth rounds: the last build
        // wrote "-0.00".
        {"no overlap", [](Obs* o) { o->minsep = 0; }, {"OVERLAP    0.00"}, {"OVERLAP    -0.00"}},
        {"overlap of a thousandth", [](Obs* o) { o->minsep = 0.001; }, {"OVERLAP    0.00"}, {"OVERLAP    -0.00"}},
        {"uncut ends", [](Obs* o) { o->dca = 1.5; o->dcb = 2; }, {"UNCUTLEFT  1.500", "UNCUTRIGHT 2.000"}, {}},
        {"no uncut ends", [](Obs*) {}, {}, {"UNCUT"}},
        {"extra orders", [](Obs* o) { o->ex_order = 1; }, {"EXORDER  1"}, {}},
        {"no extra orders", [](Obs*) {}, {"EXORDER  0"}, {}},
        {"reuse", [](Obs* o) { o->reuseob = 3; o->reuserf = 98; }, {"REPOBJ  3", "REPREF  98"}, {}},
        {"unlimited reuse", [](Obs* o) { o->reuseob = 99; }, {}, {"REPOBJ", "REPREF"}},
        {"reference selection", [](Obs* o) { o->refsel = 2; }, {"REFSEL  2"}, {}},
        {"every reference", [](Obs*) {}, {}, {"REFSEL"}},
        {"reference limit", [](Obs* o) { o->reflimit = 6; }, {"REFLIMIT 6"}, {}},
        {"no reference limit", [](Obs*) {}, {}, {"REFLIMIT"}},
        {"extra priority", [](Obs* o) { o->apri = -0.5; }, {"EXPRI  0.500"}, {}},
        {"date", [](Obs*) { cur.mjd = 60123; }, {"DATE 60123"}, {}},
        {"no date", [](Obs*) {}, {}, {"DATE"}},
        {"object files", [](Obs* o) { o->objfiles = pushtxt("b.cat", pushtxt("a.cat", nullptr)); },
         {"#  Object file list", "OBJFILE  a.cat", "OBJFILE  b.cat"}, {}},
        {"no object files", [](Obs*) {}, {}, {"#  Object", "OBJFILE"}},
        // Without alignment stars the spectroscopic set-up is still saved.
        {"no alignment", [](Obs* o) { o->reflimit = 0; o->gp1 = {10.5, -44.75, 2000, 11}; },
         {"REFLIMIT 0", "DISPERSER  TELK3_Low", "WLIMIT  4000.0625 7900.0625", "EXORDER  0",
          "GS1 10.500000 -44.75000  2000.000     11"}, {}},
    };
    for (const rule& r : rules) {
        make();
        reset_rotsettings();
        cur.mjd = 0;
        r.set(a);
        ASSERT_TRUE(save()) << r.name << out;
        std::vector<std::string> got = lines();
        for (const std::string& l : r.written) EXPECT_TRUE(has(got, l)) << r.name << ": " << l << "\n" << joined(got);
        for (const std::string& k : r.left_out) EXPECT_FALSE(begins(got, k)) << r.name << ": " << k << "\n" << joined(got);
    }
}

// The date eight hours before UT at time t.
std::string edit_date(time_t t)
{
    t -= 8 * 3600;
    struct tm u;
    gmtime_r(&t, &u);
    char date[16];
    strftime(date, sizeof date, "%Y-%m-%d", &u);
    return date;
}

// The fixed head of every file: its path, the producer, the edit stamp with the
// date eight hours before UT, observer and name.
TEST_F(Writer, HeadOfTheFile)
{
    make();
    // The date may turn while the file is written: either side of the turn will do.
    const std::string before = edit_date(time(nullptr));
    ASSERT_TRUE(save());
    const std::string after = edit_date(time(nullptr));
    std::vector<std::string> got = lines();
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0], "# Obs file (" + dir.path("test01.obs") + ")");
    EXPECT_EQ(got[1], "# Written By:  Plenor 4.70 ");
    const std::string stamp = " By Tamberlay version 4.70.32";
    EXPECT_TRUE(got[2] == "! Edited " + before + stamp || got[2] == "! Edited " + after + stamp) << got[2];
    EXPECT_EQ(got[3], "OBSERVER  Annonymous");
    EXPECT_EQ(got[4], "FILENAME  test01");
}

// Every line in its fixed place.
TEST_F(Writer, LinesInTheirOrder)
{
    make("VORAN_sc", "VORAN_grism_300");
    a->title = strdup("t");
    a->comments = pushtxt("c", nullptr);
    a->dref = 1;
    a->ha = 1;
    a->temp = 3;
    a->pb = {5000, 8000};
    a->pb2 = {5100, 7900};
    a->Pmusthave = -1;
    a->Pdecide = 2;
    a->Frontend = el("QUILL");
    a->Dstat = 6;
    a->order = 2;
    a->nrbias = HALFPI;
    a->slext = 1;
    a->minsep = 3;
    a->dca = a->dcb = 1;
    a->reuseob = a->reuserf = 2;
    a->refsel = 2;
    a->reflimit = 0;
    a->apri = 1;
    a->objfiles = pushtxt("x.cat", nullptr);
    a->gp1 = {1, -1, 2000, 1};
    a->gp2 = {2, -2, 2000, 2};
    rs.RotLim1 = -160;
    rs.RotLim2 = 170;
    cur.mjd = 60000;
    ASSERT_TRUE(save()) << out;
    const char* order[] = {"# Obs file", "# Written By:", "! Edited", "OBSERVER", "FILENAME", "#", "# -- Global",
                           "!-c", "# -- End", "#", "TITLE", "CENTER", "EQUINOX", "POSITION", "DREF", "HANGLE",
                           "#! !> Rotator Low", "#! !> Rotator High", "#! ", "GS1", "GS2", "TEMPERATURE", "WLIMIT",
                           "DLIMIT", "Wavelength", "MUSTHAVE", "PDECIDE", "TELESCOPE", "FRONTEND", "INSTRUMENT",
                           "GAPS", "DISPERSER", "ORDER", "NSROT", "SLITSIZE", "REFHOLE", "SLEXTEND", "OVERLAP",
                           "UNCUTLEFT", "UNCUTRIGHT", "EXORDER", "REPOBJ", "REPREF", "REFSEL", "REFLIMIT", "EXPRI",
                           "DATE", "#  Object file list", "OBJFILE"};
    std::vector<std::string> got = lines();
    size_t i = 0;
    for (const char* k : order) {
        while (i < got.size() && got[i].compare(0, strlen(k), k) != 0) ++i;
        ASSERT_LT(i, got.size()) << k << " missing or out of order\n" << joined(got);
        ++i;
    }
}

// The slicer aperture mode writes no field, rotator, guide-star, passband,
// disperser, slit or extra-order lines, and the position becomes 0.
TEST_F(Writer, ApertureMode)
{
    make_aperture();
    a->dref = 1;
    a->gp1 = {1, -1, 2000, 1};
    ASSERT_TRUE(save()) << out;
    std::vector<std::string> got = lines();
    for (const char* k : {"CENTER", "EQUINOX", "POSITION", "DREF", "HANGLE", "#!", "GS1", "WLIMIT", "Wavelength",
                          "DISPERSER", "# NULL disperser", "SLITSIZE", "EXORDER", "REPOBJ"})
        EXPECT_FALSE(begins(got, k)) << k << "\n" << joined(got);
    for (const char* l : {"INSTRUMENT VORAN_gdl", "FRONTEND QUILL ", "REFHOLE   5.000 1 2.500 2.500 0.000", "REFLIMIT 0"})
        EXPECT_TRUE(has(got, l)) << l << "\n" << joined(got);
    EXPECT_EQ(a->ra, 0);
    EXPECT_EQ(a->dec, 0);
    EXPECT_EQ(a->angle, 0);
}

// In IFU mode the IFU lines come with every other line, which the generator reads
// as in any mode (mended: the file ended after the telescope and front end).
TEST_F(Writer, IfuMode)
{
    make();
    a->IFUmode = 1;
    a->IFUra = 1 * H2R;
    a->IFUdec = -30 * D2R;
    a->temp = 3;
    a->Pmusthave = -4;
    a->reflimit = 4;
    a->objfiles = pushtxt("x.cat", nullptr);
    cur.mjd = 61000;
    ASSERT_TRUE(save()) << out;
    std::vector<std::string> got = lines();
    EXPECT_TRUE(has(got, "IFU  1"));
    EXPECT_TRUE(has(got, "OFFCENTER 01:00:00.000 -30:00:00.00"));
    for (const char* k : {"TEMPERATURE", "WLIMIT", "Wavelength", "MUSTHAVE", "TELESCOPE", "INSTRUMENT", "DISPERSER",
                          "SLITSIZE", "REFHOLE", "REFLIMIT", "DATE", "OBJFILE  x.cat"})
        EXPECT_TRUE(begins(got, k)) << k << "\n" << joined(got);
}

// Without an element ring nothing is linked: the NULL lines stand in, and the
// missing instrument is only warned about.
TEST_F(Writer, NothingLinked)
{
    kill_obs(a);
    a = defobs(nullptr);
    snprintf(a->fname, sizeof a->fname, "test01");
    ASSERT_TRUE(save());
    std::vector<std::string> got = lines();
    for (const char* l : {"# NULL telescope", "# NULL instrument", "# NULL disperser"}) EXPECT_TRUE(has(got, l)) << l;
    EXPECT_NE(out.find(" WARNING!  No Instrument selected!\n"), std::string::npos) << out;
}

// The warnings, on the console without the window; after normalisation, so a guide
// star that normalisation clears counts as missing.
TEST_F(Writer, WarningsAfterNormalisation)
{
    make("VORAN_sc", nullptr);
    a->ra = 10 * H2R;
    a->dec = -45 * D2R;
    get_mpos(a);
    a->gp1 = {10, -44.75, 2000, 11};  // 900" at 90 degrees: inside its window
    a->gp2 = {10, -44.75, 2000, 12};  // the same place: outside the second window
    a->ex_order = 2;
    a->pb = {4000, 9000};
    ASSERT_TRUE(save());
    EXPECT_NE(out.find(" WARNING!  No Disperser selected!\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" WARNING!  Order 1 red overlaps order 2 blue!\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" WARNING!  Fewer than 2 guide stars selected!\n"), std::string::npos) << out;
    EXPECT_TRUE(begins(lines(), "GS1"));
    EXPECT_FALSE(begins(lines(), "GS2"));
}

// The rotator warning comes from the file's own prediction: a conflict nearer the
// meridian than the field's hour angle at 30 degrees altitude.
TEST_F(Writer, RotatorWarningAndBands)
{
    make();
    a->dec = -60 * D2R;
    a->angle = 315 * D2R;  // the rotator at 178.85, past its high limit, on the meridian
    ASSERT_TRUE(save());
    EXPECT_NE(out.find(" WARNING!  Rotator limit at 0.00 hours!\n"), std::string::npos) << out;
    std::vector<std::string> got = lines();
    size_t n = 0;
    for (const std::string& l : got) n += band_line(l);
    EXPECT_EQ(n, rot.rotcq.size());
    EXPECT_GT(n, 0u);
    EXPECT_FALSE(begins(got, "#! No rotator"));
}

// A band that reaches the horizon names it; a field that never sets has none.
TEST_F(Writer, BandEndsAtTheHorizon)
{
    make();
    // Far north the parallactic angle turns by 20 degrees from rising to setting: a
    // rotator at -165.5 on the meridian stays past its low limit all the while.
    a->dec = 60.5 * D2R;
    a->angle = 150.65 * D2R;
    ASSERT_TRUE(save());
    EXPECT_TRUE(has(lines(), "#! !> Rotator conflict at Hour Angles:  Horizon to Horizon.")) << joined(lines());
}

TEST_F(Writer, Refusals)
{
    make();
    std::string kept = dir.write("keep.obs", "OBSERVER kept\n");
    struct row {
        const char* path;  // null: no path; "-": no observation
        const char* say;
    } rows[] = {
        {nullptr, " ** Can't save to NULL file name.\n"},
        {"", " ** Can't save to blank file name.\n"},
        {"-", " ** Can't save NULL obs structure.\n"},
        {"/d/Unnamed.obs", " ** We don't write \"Unnamed\" as a file.\n"},
        {"Unnamed", " ** We don't write \"Unnamed\" as a file.\n"},
        {"/d/.obs", " ** Can't save to a null named file.\n"},
        {"/d/x/", " ** Can't save to a null named file.\n"},
    };
    for (const row& r : rows) {
        bool dash = r.path && std::string(r.path) == "-";
        testing::internal::CaptureStdout();
        bool ok = writeobs(dash ? kept.c_str() : r.path, dash ? nullptr : a);
        std::string said = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(ok) << (r.path ? r.path : "null");
        EXPECT_EQ(said, r.say);
    }
    EXPECT_EQ(slurp(kept), "OBSERVER kept\n");
    // Unnamed2 is a name of its own.
    EXPECT_TRUE(save("Unnamed2.obs")) << out;
}

// Texts the reader would cut at '!' or '#' are refused, and the file is left.
TEST_F(Writer, TextsThatWouldNotReadBack)
{
    struct row {
        std::function<void(Obs*)> set;
        const char* say;
    } rows[] = {
        {[](Obs* o) { o->title = strdup("Field #3"); },
         " ** Can't save: the title \"Field #3\" holds '!' or '#', which would cut it when read.\n"},
        {[](Obs* o) { snprintf(o->oname, sizeof o->oname, "Ann!"); },
         " ** Can't save: the observer \"Ann!\" holds '!' or '#', which would cut it when read.\n"},
        {[](Obs* o) { o->objfiles = pushtxt("a#b.cat", pushtxt("ok.cat", nullptr)); },
         " ** Can't save: the object file \"a#b.cat\" holds '!' or '#', which would cut it when read.\n"},
    };
    std::string kept = dir.write("test01.obs", "OBSERVER kept\n");
    for (const row& r : rows) {
        make();
        r.set(a);
        EXPECT_FALSE(save());
        EXPECT_EQ(out, r.say);
        EXPECT_EQ(slurp(kept), "OBSERVER kept\n");
    }
}

// A file that cannot be written is said so; nothing is left behind.
TEST_F(Writer, NotWritable)
{
    make();
    std::string sub = dir.mkdir("ro");
    chmod(sub.c_str(), 0500);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool ok = writeobs((sub + "/test01.obs").c_str(), a);
    std::string said = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    chmod(sub.c_str(), 0700);
    if (geteuid() != 0) {
        EXPECT_FALSE(ok);
        EXPECT_NE(said.find(" ** No save possible to \"" + sub + "/test01.obs\".\n"), std::string::npos) << said;
    }
    EXPECT_TRUE(std::filesystem::is_empty(sub) || ok);
}

// The written file carries a status line that verifies with the signing key; a
// second save leaves exactly one.
TEST_F(Writer, SignedStatusLine)
{
    kvdir keydir;
    keys k(keydir);
    setenv("VQ_SIGNKEY", k.priv.c_str(), 1);
    vq_settings_load();
    make();
    bool ok = save() && save();
    unsetenv("VQ_SIGNKEY");
    vq_settings_load();
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(status_flags(dir.path("test01.obs"), k.pub) & SL_INTACT, SL_INTACT);
    std::string text = slurp(dir.path("test01.obs"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 1);
    EXPECT_EQ(text.find('\0'), text.rfind("\n", text.size() - 2) + 1);
}

TEST(FileNames, Stems)
{
    struct row {
        const char* path;
        const char* stem;
        const char* loc;
    } rows[] = {
        {"/a/b.c/name.tar.gz", "name", "name.tar.gz"},
        {"abcdefghijklmnopq.obs", "abcdefghijklmno", "abcdefghijklmnopq.obs"},
        {"noext", "noext", "noext"},
        {"/tmp/.obs", "", ".obs"},
        {"mask.v2.obs", "mask", "mask.v2.obs"},
        {"/w/proj.v2/mask", "mask", "mask"},
        {"../x", "x", "x"},
        {"dir/", "", ""},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(getfilenam(r.path), r.stem) << r.path;
        EXPECT_STREQ(filenamloc(r.path), r.loc) << r.path;
    }
    EXPECT_EQ(filenamloc(nullptr), nullptr);
}

}  // namespace
