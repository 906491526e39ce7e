// The cutting configuration: keys, inheritance and defaults, avoid circles, the
// table per mask type, the circle tests and the bundled brenlow.cfg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/btree.h"
#include "engine/cutcfg.h"
#include "engine/obs.h"
#include "optics/classify.h"
#include "scratchdir.h"
#include "signing/settings.h"

namespace {

// Feeds lines to the reader's line handler as the data-file reader does.
struct cfgtree {
    BNODE* tree = nullptr;
    explicit cfgtree(const std::vector<std::string>& lines)
    {
        for (std::string l : lines)
            tree = static_cast<BNODE*>(bconfsto(&l[0], tree));
        tree = static_cast<BNODE*>(bconfsto(nullptr, tree));
    }
    ~cfgtree() { btree_kill(tree, kill_kvm); }
    const char* val(const char* cas, const char* key) { return getval(&tree, cas, key); }
};

// Sets dodebug for one scope.
struct debuglevel {
    int saved = dodebug;
    explicit debuglevel(int level) { dodebug = level; }
    ~debuglevel() { dodebug = saved; }
};

// Downloads off, so that the version check uses the program's own record.
void offline()
{
    setenv("VQ_FTPBASE", "", 1);
    vq_settings_load();
}

const char* const fixture[] = {
    "CASE VORAN",
    "Curve 0.6",
    "Acon 0.5",
    "Mmode Allowed",
    "OFFSET 1.5 -2 3.0",
    "dmx 5",
    "Avoid 100 0 5",
    "CASE TELK3",
    "Reference VORAN",
    "CASE TELK2",
    "Reference VORAN",
    "OFFSET 0 0 2.0",
    "CASE QUILL",
    "curve 1500.0 20",
    "MyKey hello world",
    "CASE BRISA",
    "Mmode allowed",
    "CASE Centerfield",
    "MMODE Allowed",
};

std::vector<std::string> fixturelines() { return {std::begin(fixture), std::end(fixture)}; }

TEST(CutConfig, LookupFollowsCaseReferenceAndDefault)
{
    testing::internal::CaptureStdout();
    cfgtree c(fixturelines());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    struct row {
        const char* cas;
        const char* key;
        const char* want;  // null: missing
    } rows[] = {
        {"VORAN", "Curve", "0.6"},
        {"TELK3", "Curve", "0.6"},       // through its Reference
        {"telk3", "CURVE", "0.6"},       // names compare without case
        {"TELK3", "Flange", "313.05"},   // VORAN does not set it: Default
        {"TELK3", "mma", "1"},
        {"TELK3", "Reference", "VORAN"},
        {"TELK2", "dz", "2.0"},          // OFFSET 0 0 2.0 sets dz only
        {"TELK2", "dx", "1.5"},          // dx and dy stay inherited
        {"TELK2", "dy", "-2"},
        {"Default", "dx", nullptr},
        {"Default", "OFFSET", "0.0 0.0 1.270"},
        {"QUILL", "MyKey", "hello world"},  // unknown keys are stored
        {"Nowhere", "Slew", "2032.0"},   // a missing case takes Default
        {nullptr, "CTE", "17.0e-6"},
        {"BRISA", "mma", "0"},           // only "Allowed" itself allows
        {"Centerfield", "mma", nullptr}, // Mmode is the one case-exact keyword
        {"Centerfield", "MMODE", "Allowed"},
        {"VORAN", "nokey", nullptr},
        {"VORAN", "List Avoid", nullptr},  // list entries are not texts
    };
    for (const row& r : rows) {
        const char* v = c.val(r.cas, r.key);
        if (!r.want)
            EXPECT_EQ(v, nullptr) << r.cas << " " << r.key;
        else
            EXPECT_STREQ(v, r.want) << (r.cas ? r.cas : "null") << " " << r.key;
    }
}

// The reader refuses a file with a Reference loop; a tree entered by hand may still
// hold one, and a lookup there ends with "Default".
TEST(CutConfig, LookupOnAReferenceLoopEndsWithDefault)
{
    BNODE* tree = nullptr;
    kventer(&tree, nullptr, "Beam", "0.05");
    kventer(&tree, "A", "Reference", "B");
    kventer(&tree, "B", "Reference", "A");
    kventer(&tree, "B", "Curve", "0.6");
    EXPECT_STREQ(getval(&tree, "A", "Beam"), "0.05");
    EXPECT_STREQ(getval(&tree, "A", "Curve"), "0.6");
    EXPECT_EQ(getval(&tree, "B", "Slew"), nullptr);
    btree_kill(tree, kill_kvm);
}

TEST(CutConfig, LookupTraceOnStderr)
{
    cfgtree c({"CASE X", "Reference Nope"});
    debuglevel d(2);
    testing::internal::CaptureStderr();
    EXPECT_STREQ(c.val("X", "Beam"), "0.05");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  *-* For Case \"X\" and key \"Beam\":\n"
              "   Doing a slookup on Nope subtree,\n"
              "    sub-root pointer is 0000.\n");
}

// dmx = 0.75 sqrt(|8000 Afoc / Curve.x|), Afoc 7.5 by default.
TEST(CutConfig, MaxStepComputedForEveryCase)
{
    testing::internal::CaptureStdout();
    cfgtree c(fixturelines());
    testing::internal::GetCapturedStdout();
    struct row {
        const char* cas;
        double want;
    } rows[] = {
        {"VORAN", 0.75 * std::sqrt(8000 * 7.5 / 0.6)},  // the file's dmx 5 is replaced
        {"TELK3", 0.75 * std::sqrt(8000 * 7.5 / 0.6)},  // an inherited Curve counts
        {"QUILL", 0.75 * std::sqrt(40.0)},
        {"Default", 1000000},
        {"Centerfield", 1000000},
    };
    for (const row& r : rows) {
        BNODE* keys = slookup(&c.tree, r.cas);
        const char* own = kvfind(&keys, "dmx");
        ASSERT_NE(own, nullptr) << r.cas;
        EXPECT_NEAR(std::atof(own), r.want, 5e-5 * r.want) << r.cas;
        EXPECT_EQ(std::strlen(own), 12u) << "'" << own << "'";
    }
}

TEST(CutConfig, AvoidLinesMakeCirclesInFileOrder)
{
    cfgtree c({"CASE VORAN", "Avoid 1 2 3", "pin -4 5 6", "LATCH 7 8 9", "Avoid 10 11 12"});
    const double want[][3] = {{1, 2, 3}, {-4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const avoids* a = getlsq(&c.tree, "VORAN", "Avoid");
    for (const auto& w : want) {
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->x, w[0]);
        EXPECT_EQ(a->y, w[1]);
        EXPECT_EQ(a->r, w[2]);
        a = a->next;
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_STREQ(c.val("VORAN", "Avoid"), "List");
    listval* l = getlist(&c.tree, "VORAN", "Avoid");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->text, nullptr);
    EXPECT_STREQ(l->text->name, "1 2 3");
    EXPECT_STREQ(l->text->last->name, "10 11 12");
    EXPECT_EQ(getlsq(&c.tree, "TELK2", "Avoid"), nullptr);
}

TEST(CutConfig, EnteringValues)
{
    BNODE* tree = nullptr;
    kventer(&tree, nullptr, "Slew", "100");   // null case: Default
    kventer(&tree, "X", "Empty", "");         // stored as missing
    kventer(&tree, "X", nullptr, "ignored");
    kventer(&tree, "X", "Tag", "abc");
    kventer(&tree, "x", "TAG", "ABC");        // same value: unchanged
    kventer(&tree, "X", "Other", "1");
    kventer(&tree, "X", "Other", "2");        // replaced
    kventer(&tree, "X", "Other", nullptr);    // no value: unchanged
    kventer(&tree, "X", "Seq", "List");
    kventer(&tree, "X", "Seq", "one");
    kventer(&tree, "X", "Seq", "two");
    kventer(&tree, "X", "List Seq", "forged");  // list entries are made by the store alone
    EXPECT_STREQ(getval(&tree, "Default", "Slew"), "100");
    EXPECT_EQ(getval(&tree, "X", "Empty"), nullptr);
    EXPECT_STREQ(getval(&tree, "X", "Tag"), "abc");
    EXPECT_STREQ(getval(&tree, "X", "Other"), "2");
    listval* l = getlist(&tree, "X", "Seq");
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->text, nullptr);
    EXPECT_STREQ(l->text->name, "one");
    EXPECT_STREQ(l->text->next->name, "two");
    EXPECT_EQ(l->text->next->next, l->text);
    EXPECT_EQ(getlist(&tree, "X", "Tag"), nullptr);
    EXPECT_EQ(getval(&tree, "X", "List Seq"), nullptr);
    btree_kill(tree, kill_kvm);
}

TEST(CutConfig, ReaderMessages)
{
    const std::string longkw(32, 'k');
    struct row {
        std::vector<std::string> lines;
        int level;
        const char* want;  // in stdout; null: nothing printed
    } rows[] = {
        {{longkw + " 1"}, 0, " ** Check for possibly corrupt brenlow.cfg file.\n"},
        {{"Unknown 1"}, 1, " ** Other line: Unknown 1\n"},
        {{"Unknown 1", "Beam 0.05"}, 0, nullptr},
        {{"MAX_BUFFER 10 20"}, 2, " **Config maximum line 20, data 10, keyword 10.\n"},
        {{"LongSlit 42.0", "MAX_BUFFER 10 20"}, 1, nullptr},
        {{"CASE A", "Reference A"}, 0,
         ": Reference \"A\" of case \"A\" leads back to it; its lookups go on with \"Default\".\n"},
    };
    for (const row& r : rows) {
        debuglevel d(r.level);
        testing::internal::CaptureStdout();
        cfgtree c(r.lines);
        std::string out = testing::internal::GetCapturedStdout();
        if (r.want)
            EXPECT_NE(out.find(r.want), std::string::npos) << out;
        else
            EXPECT_EQ(out, "") << r.lines[0];
    }
    testing::internal::CaptureStdout();
    cfgtree c({"Beam 0.05", std::string(31, 'k') + " kept", longkw + " dropped"});
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(c.val("Default", std::string(31, 'k').c_str()), "kept");
    EXPECT_EQ(c.val("Default", longkw.c_str()), nullptr);
}

// Loads text as brenlow.cfg in s: the table (null when refused), and what was
// printed in *out.
cdata* load_cfg(const scratchdir& s, const std::string& text, std::string* out)
{
    std::string path = s.write("brenlow.cfg", text);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    cdata* t = get_cut_data(path.c_str(), 0);
    *out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return t;
}

// Loads text as brenlow.cfg in s, expects it refused, and gives what was printed.
std::string refused_cfg(const scratchdir& s, const std::string& text)
{
    std::string out;
    cdata* t = load_cfg(s, text, &out);
    EXPECT_EQ(t, nullptr);
    kill_cdat(t);
    return out;
}

// A value the cutter cannot work with refuses the whole file, with the file, the
// line and the value: a negative Beam once crashed brenlow, a feed of 0 made it cut
// at no speed, a beam of a nanometre would cut arcs of endless chords.
TEST(CutConfig, ValuesOutOfRangeRefuseTheFile)
{
    offline();
    struct row {
        const char* line;
        const char* why;
    } rows[] = {
        {"Beam -0.05", "Beam value \"-0.05\" is out of range (0, or 0.001 to 5 mm)"},
        {"Beam 1e-9", "Beam value \"1e-9\" is out of range (0, or 0.001 to 5 mm)"},
        {"Beam nan", "Beam value \"nan\" is not a number"},
        {"Beam inf", "Beam value \"inf\" is not a number"},
        {"Beam 0.05mm", "Beam value \"0.05mm\" is not a number"},
        {"Cut 0", "Cut value \"0\" is out of range (2.54 to 100000 mm per minute)"},
        {"Slew -2032", "Slew value \"-2032\" is out of range (2.54 to 100000 mm per minute)"},
        {"Fine 1e400", "Fine value \"1e400\" is not a number"},
        {"Curve inf", "Curve value \"inf\" is not a number"},
        // A surface smaller than a micron, which the last build took silently.
        {"Curve 1e308", "Curve value \"1e308\" is out of range (-1e+06 to 1e+06 per metre)"},
        {"Curve 0.6 -2e6", "Curve value \"-2e6\" is out of range (-1e+06 to 1e+06 per metre)"},
        {"Avoid 1 nan 3", "Avoid value \"nan\" is not a number"},
        {"Pin 0 295 -3", "Pin radius \"-3\" is out of range (0 to 1000 mm)"},
        {"LongSlit 0", "LongSlit value \"0\" is out of range (1 to 1000 mm)"},
        {"CTE 1", "CTE value \"1\" is out of range (-0.001 to 0.001 per kelvin)"},
        {"OFFSET 0 0 x", "OFFSET value \"x\" is not a number"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        scratchdir s;
        std::string path = s.path("brenlow.cfg");
        std::string out = refused_cfg(s, std::string("! ( Version 1.51 )\nCASE VORAN\n") + r.line + "\nCut 254\n");
        EXPECT_NE(out.find(" ** " + path + " line 3: " + r.why + ".\n"), std::string::npos) << out;
        EXPECT_NE(out.find(" ** " + path + " refused: 1 line cannot be used.\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("Could not read"), std::string::npos) << out;
    }
}

// A file that sets no key of any case would cut every mask with the built-in
// settings alone (flat, without pins or latches): it is refused. Keys no program
// reads, and keys without a value, set nothing: a file of garbage once passed. A
// program's bytes are no text: the line reader names the line that shows it.
TEST(CutConfig, AFileWithoutKeysIsRefused)
{
    offline();
    const char elf[] = "\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0\x01\0\xe0\x10\n\xff\xfe\x90\x90\n";
    {
        scratchdir s;
        std::string out = refused_cfg(s, std::string(elf, sizeof elf - 1));
        EXPECT_NE(out.find(" ** " + s.path("brenlow.cfg") + " refused: 1 line cannot be used.\n"), std::string::npos)
            << out;
    }
    for (const std::string& text :
         {std::string(), std::string("! ( Version 1.51 )\n! comments only\n\n"), std::string("CASE VORAN\nCASE TELK2\n"),
          std::string("x\n"), std::string("CASE VORAN\nUnknown 1\nBeam\nCut\nReference\n"),
          std::string("CASE VORAN\ndmx 40\n")}) {
        SCOPED_TRACE(text);
        scratchdir s;
        std::string path = s.path("brenlow.cfg");
        std::string out = refused_cfg(s, text);
        EXPECT_NE(out.find(" ** " + path + " sets no key of any case; it is refused.\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("Could not read"), std::string::npos) << out;
    }
}

// A keyword without a value reads as 0: the key is missing and the case takes
// what it inherits, an avoid circle's numbers left out are 0, which is said with the
// file, line and keyword (a latch of no size at the mask centre avoids nothing). A
// Beam of 0 cuts along the path itself. None of them refuses the file.
TEST(CutConfig, KeywordsWithoutValuesAreTaken)
{
    offline();
    scratchdir s;
    std::string out;
    cdata* t = load_cfg(s, "! ( Version 1.51 )\nCASE VORAN\nBeam\nPin 10 11\nOFFSET\nCASE TELK2\nBeam 0\nCurve\nLatch\n",
                        &out);
    ASSERT_NE(t, nullptr) << out;
    const std::string path = s.path("brenlow.cfg");
    EXPECT_EQ(out, " ** " + path + " line 4: Pin without its r; read as 0.\n ** " + path +
                       " line 9: Latch without its x, y and r; read as 0.\n");
    EXPECT_DOUBLE_EQ(t[M_voran].beam, 0.05);
    EXPECT_DOUBLE_EQ(t[M_voran].dz, 1.27);
    ASSERT_NE(t[M_voran].av, nullptr);
    EXPECT_EQ(t[M_voran].av->x, 10);
    EXPECT_EQ(t[M_voran].av->y, 11);
    EXPECT_EQ(t[M_voran].av->r, 0);
    EXPECT_EQ(t[M_telk2].beam, 0);
    EXPECT_EQ(t[M_telk2].curve.x, 0);
    ASSERT_NE(t[M_telk2].av, nullptr);
    EXPECT_EQ(t[M_telk2].av->r, 0);
    EXPECT_EQ(t[M_telk2].av->next, nullptr);
    kill_cdat(t);
}

// A Reference chain that turns on itself ends there, and the lookup goes on with
// "Default"; each loop is told once, by the Reference line of its first case, and
// the file is read.
TEST(CutConfig, AReferenceLoopFallsBackOnDefault)
{
    offline();
    struct row {
        std::vector<std::string> lines;
        std::string said;  // from line 2 on
    } rows[] = {
        {{"CASE VORAN", "Reference voran"}, "line 3: Reference \"voran\" of case \"VORAN\""},
        {{"Reference TELK3", "CASE TELK3", "Beam 0.06", "Reference Default"},
         "line 2: Reference \"TELK3\" of case \"Default\""},
        // C leads into the loop of A and B without being part of it; the later of
        // A's two Reference lines holds.
        {{"CASE C", "Reference A", "CASE A", "Reference C", "CASE B", "Reference A", "CASE A", "Reference B",
          "CASE VORAN", "Reference C"},
         "line 9: Reference \"B\" of case \"A\""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.lines.back());
        scratchdir s;
        std::string text = "! ( Version 1.51 )\n";
        for (const std::string& l : r.lines)
            text += l + "\n";
        std::string out;
        cdata* t = load_cfg(s, text, &out);
        ASSERT_NE(t, nullptr) << out;
        EXPECT_EQ(out, " ** " + s.path("brenlow.cfg") + " " + r.said + " leads back to it; its lookups go on with \"Default\".\n");
        EXPECT_DOUBLE_EQ(t[M_voran].beam, 0.05);
        EXPECT_DOUBLE_EQ(t[M_voran].flange, 313.05);
        kill_cdat(t);
    }
}

// A line longer than the reader's buffer: a setting cut short is refused; the tail
// of a long comment is never read as a setting.
TEST(CutConfig, LongLinesAreNeverReadInPieces)
{
    offline();
    const std::string head = "! ( Version 1.51 )\nBeam 0.05\n";
    struct row {
        std::string line;
        bool loads;
    } rows[] = {
        {"!" + std::string(758, 'x') + "Beam 4.5", true},
        {"Beam 0.06 " + std::string(800, ' ') + "Cut 3", false},
        {"Avoid" + std::string(760, ' ') + "1 2 3", false},
    };
    for (const row& r : rows) {
        scratchdir s;
        std::string path = s.write("brenlow.cfg", head + r.line + "\nFine 127\n");
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        cdata* t = get_cut_data(path.c_str(), 0);
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t != nullptr, r.loads) << out;
        bool told = err.find(" ** " + path + " line 3: longer than 759 characters; line ignored.\n") !=
                    std::string::npos;
        EXPECT_EQ(told, !r.loads) << err;
        if (t) {
            EXPECT_DOUBLE_EQ(t[M_voran].beam, 0.05);
            EXPECT_DOUBLE_EQ(t[M_voran].fine, 127);
        } else {
            EXPECT_NE(out.find(" ** " + path + " refused: 1 line cannot be used.\n"), std::string::npos) << out;
        }
        kill_cdat(t);
    }
}

// Every field of the seven records from the built-in defaults, when the one key of
// the file lies in a case no mask type takes.
TEST(CutConfig, TableOfASpareCaseHoldsDefaults)
{
    offline();
    scratchdir s;
    std::string path = s.write("brenlow.cfg", "! ( Version 1.51 )\nCASE Spare\nBeam 0.1\n");
    testing::internal::CaptureStderr();
    cdata* t = get_cut_data(path.c_str(), -1);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(t, nullptr);
    for (int j = 0; j <= M_other; ++j) {
        const cdata& d = t[j];
        const double got[] = {d.curve.x, d.curve.y, d.beam,   d.slew,     d.cut,     d.fine, d.afoc,
                              d.dx,      d.dy,      d.dz,     d.flange,   d.aangle,  d.aclear,
                              d.LongSlit, d.SlitGap, d.tool,  d.cte,      d.dmx,     d.tcut, d.acon};
        const double want[] = {0,   0,   0.05,  2032, 254, 127, 7.5, 0,      0,    1.27,
                               313.05, 0, 0.02, 42,   0.45, 15, 17e-6, 1e6, 20,   0};
        for (size_t i = 0; i < std::size(want); ++i)
            EXPECT_DOUBLE_EQ(got[i], want[i]) << "type " << j << " field " << i;
        EXPECT_EQ(d.av, nullptr);
        EXPECT_EQ(d.mma, 0);
    }
    kill_cdat(t);
}

TEST(CutConfig, TableByMaskType)
{
    offline();
    scratchdir s;
    std::string text = "! ( Version 1.51 )\n";
    for (const char* l : fixture)
        text += std::string(l) + "\n";
    text += "CASE TELK3\nAvoid -3 4 1.5   # a pin\nPin 0 50 2\n";
    std::string path = s.write("brenlow.cfg", text);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    cdata* t = get_cut_data(path.c_str(), -1);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[M_voran].mma, 1);
    EXPECT_DOUBLE_EQ(t[M_voran].acon, 0.5);
    EXPECT_DOUBLE_EQ(t[M_voran].dz, 3.0);
    EXPECT_DOUBLE_EQ(t[M_telk3].curve.y, 0.6);
    EXPECT_DOUBLE_EQ(t[M_telk2].dz, 2.0);
    EXPECT_DOUBLE_EQ(t[M_telk2].dx, 1.5);
    EXPECT_DOUBLE_EQ(t[M_quill].curve.x, 1500);
    EXPECT_DOUBLE_EQ(t[M_quill].curve.y, 20);
    EXPECT_NEAR(t[M_quill].dmx, 4.7434, 1e-4);
    EXPECT_EQ(t[M_brisa].mma, 0);
    EXPECT_EQ(t[M_cfg].mma, 0);
    ASSERT_NE(t[M_telk3].av, nullptr);  // its own circles, not VORAN's
    EXPECT_DOUBLE_EQ(t[M_telk3].av->x, -3);
    ASSERT_NE(t[M_telk3].av->next, nullptr);
    EXPECT_DOUBLE_EQ(t[M_telk3].av->next->r, 2);
    EXPECT_EQ(t[M_telk3].av->next->next, nullptr);
    ASSERT_NE(t[M_telk2].av, nullptr);  // VORAN's through the Reference
    EXPECT_DOUBLE_EQ(t[M_telk2].av->x, 100);
    EXPECT_EQ(t[M_other].av, nullptr);
    kill_cdat(t);
}

TEST(CutConfig, MissingFileGivesNoTable)
{
    testing::internal::CaptureStdout();
    cdata* t = get_cut_data("/nonexistent-dir/brenlow.cfg", 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(t, nullptr);
    EXPECT_NE(out.find(" ** Could not find \"/nonexistent-dir/brenlow.cfg\" anywhere."), std::string::npos);
}

TEST(CutConfig, DebugLevelNamesTheFile)
{
    offline();
    scratchdir s;
    std::string path = s.write("brenlow.cfg", "! ( Version 1.51 )\n");
    int before = dodebug;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    cdata* t = get_cut_data(path.c_str(), 1);
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find(" Getting Mask cutting data from \"" + path + "\".\n"), std::string::npos) << out;
    EXPECT_EQ(dodebug, before);
    kill_cdat(t);
}

objq opening(int shape, double x, double y, double width, double alen, double blen, double angle)
{
    objq q{};
    q.smpos = {x, y};
    q.slit.shape = shape;
    q.slit.width = width;
    q.slit.alen = alen;
    q.slit.blen = blen;
    q.slit.angle = angle;
    q.type = OBJ_OBJECT;
    q.flag = OBF_ACTIVE;
    return q;
}

// Expected classes worked out by hand from the shapes' corners and edges.
TEST(CutConfig, CircleAgainstOpenings)
{
    const objq hole = opening(CIRCLE, 0, 0, 2, 1, 1, 0);
    const objq square = opening(SQUARE, 0, 0, 2, 1, 1, 0.3);   // side 2 about the origin
    const objq upright = opening(SQUARE, 0, 0, 2, 1, 1, 0);    // [-1, 1] x [-1, 1]
    // width 1, 3 mm below the centre and 1 above along the slit at 90 degrees:
    // x in [-0.5, 0.5], y in [-3, 1]
    const objq rect = opening(RECTANGLE, 0, 0, 1, 3, 1, M_PI / 2);
    // arms of width 0.2 from 1.1 to 3.1 mm out along both axes
    const objq cross = opening(SPACED_CROSS, 0, 0, 0.2, 2, 1, 0);
    const objq odd = opening(7, 0, 0, 2, 1, 1, 0);
    struct row {
        const objq* q;
        double px, py, r;
        int want;
    } rows[] = {
        {&hole, 0, 0, 5, -1},      {&hole, 10, 0, 5, 1},      {&hole, 5.5, 0, 5, 0},
        {&hole, 6.1, 0, 5, 1},     {&hole, 0, 0, 0.5, 0},
        {&upright, 0, 0, 1.5, -1}, {&upright, 0, 0, 1.2, 0},  {&upright, 0, 0, 0.5, 0},
        {&upright, 5, 0, 1, 1},    {&upright, 2.5, 0, 1, 1},  {&upright, 1.5, 0, 1, 0},
        {&square, 0, 0, 1.5, -1},  {&square, 0, 3, 1, 1},
        {&rect, 0, -1, 2.1, -1},   {&rect, 0, -1, 2.0, 0},    {&rect, 0, 3, 1.5, 1},
        {&rect, 0, 2, 1.5, 0},     {&rect, 0, -4, 1.5, 0},    {&rect, 0, -5, 1.5, 1},
        {&cross, 0, 0, 4, -1},     {&cross, 10, 10, 1, 1},    {&cross, 2, 0, 0.5, 0},
        {&cross, 0, 0, 0.5, 0},    {&cross, 0, 2.1, 0.5, 0},
        {&odd, 100, 100, 1, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(Xcircle(r.q, {r.px, r.py}, r.r), r.want)
            << "shape " << r.q->slit.shape << " at (" << r.px << ", " << r.py << ") r " << r.r;
    EXPECT_EQ(Xcircle(nullptr, {0, 0}, 1), 0);
}

// Mended: an opening of no length (or no width) lay wholly inside every circle, so
// it passed any mask boundary and touched every avoid circle. It is the segment
// across the slit (or the point) that it is; a position that is not a number is
// never clear nor inside.
TEST(CutConfig, CircleAgainstDegenerateOpenings)
{
    // width 1 across the slit at 90 degrees: the segment x in [-0.5, 0.5] at y 0
    const objq line = opening(RECTANGLE, 0, 0, 1, 0, 0, M_PI / 2);
    const objq point = opening(SQUARE, 3, 4, 0, 0, 0, 0);
    const objq arms = opening(SPACED_CROSS, 0, 0, 0.2, 0, 1, 0);
    objq lost = opening(RECTANGLE, 0, 0, 1, 2, 2, 0);
    lost.smpos.x = NAN;
    struct row {
        const objq* q;
        double px, py, r;
        int want;
    } rows[] = {
        {&line, 0, 0, 0.6, -1},  {&line, 0, 0, 0.4, 0},   {&line, 0, 5, 1, 1},
        {&line, 400, 0, 309, 1}, {&line, 0.7, 0, 0.1, 1}, {&line, 0, 0.2, 0.3, 0},
        {&point, 0, 0, 5, -1},   {&point, 0, 0, 4.9, 1},
        {&arms, 0, 0, 2, -1},    {&arms, 50, 0, 2, 1},
        {&lost, 0, 0, 1e9, 0},   {&lost, 1e9, 0, 1, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(Xcircle(r.q, {r.px, r.py}, r.r), r.want)
            << "shape " << r.q->slit.shape << " at (" << r.px << ", " << r.py << ") r " << r.r;
    EXPECT_EQ(Xcrecd({0, 0}, {0, 0}, 1, {0, 0}, 0.6), -1);
    EXPECT_EQ(Xcrecd({0, 0}, {0, 0}, 1, {0, 3}, 1), 1);
}

TEST(CutConfig, AvoidZonesAreMirroredAndGrownByTheTool)
{
    avoids* zone = newavoid(100, 0, 5);
    objq at = opening(CIRCLE, -100, 0, 2, 1, 1, 0);
    objq mirror = opening(CIRCLE, 100, 0, 2, 1, 1, 0);
    objq near = opening(CIRCLE, -100, 20, 2, 1, 1, 0);
    objq gap = at;
    gap.type = OBJ_GAP;
    objq exempt = at;
    exempt.flag |= OBF_EXEMPT;
    struct row {
        const objq* q;
        double tool;
        int want;
    } rows[] = {
        {&at, 15, 1}, {&mirror, 15, 0}, {&near, 15, 1}, {&near, 0, 0}, {&gap, 15, 0}, {&exempt, 15, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(avoidanc(r.q, zone, r.tool), r.want) << r.q->smpos.x << " " << r.q->smpos.y << " " << r.tool;
    EXPECT_EQ(avoidanc(&at, nullptr, 15), 0);
    kill_avoids(zone);
}

TEST(CutConfig, Telk3TakesTheCuttingTemperatureWhenUnset)
{
    cdata table[M_other + 1] = {};
    table[M_telk3].tcut = 20.0;
    table[M_voran].tcut = 18.0;
    char telk3[] = "TELK3", voran[] = "VORAN";
    element inst{};
    struct row {
        char* name;
        double temp, want;
    } rows[] = {
        {telk3, TEMP_UNSET, 20.0}, {telk3, TEMP_UNSET + 0.015, 20.0}, {telk3, TEMP_UNSET - 0.015, 20.0},
        {telk3, 12.1, 12.1},       {voran, TEMP_UNSET, TEMP_UNSET},
    };
    for (const row& r : rows) {
        Obs obs{};
        inst.name = r.name;
        obs.Instr_mt = &inst;
        obs.temp = r.temp;
        check_temp(&obs, table);
        EXPECT_EQ(obs.temp, r.want) << r.name << " " << r.temp;
    }
}

// The bundled file: read without complaint, and sound for the cutter.
TEST(CutConfig, BundledConfigurationLoads)
{
    offline();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    cdata* t = get_cut_data(VQ_DATA_DIR "/brenlow.cfg", 1);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(out.find(" ** "), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    // The one note allowed: the file carries no signature of the maker.
    std::string rest = err;
    const std::string note = " *WARNING: File " VQ_DATA_DIR "/brenlow.cfg has been changed from distribution.\n";
    size_t at = rest.find(note);
    if (at != std::string::npos)
        rest.erase(at, note.size());
    EXPECT_EQ(rest, "") << err;
    for (int j = 0; j <= M_other; ++j) {
        const cdata& d = t[j];
        SCOPED_TRACE(MaskCase(j));
        EXPECT_GT(d.flange, 0);
        EXPECT_LT(std::fabs(d.curve.x), 1000 / d.flange);  // the sphere reaches the flange
        EXPECT_GT(d.beam, 0);
        EXPECT_GT(d.cut, 0);
        EXPECT_GT(d.fine, 0);
        EXPECT_GT(d.slew, d.cut);
        EXPECT_GT(d.LongSlit, d.SlitGap);
        EXPECT_GT(d.tcut, 0);
        for (const avoids* a = d.av; a; a = a->next)
            EXPECT_GT(a->r, 0);
    }
    EXPECT_NE(t[M_voran].curve.x, 0);
    EXPECT_NE(t[M_telk3].curve.x, 0);
    EXPECT_EQ(t[M_voran].mma, 1);
    EXPECT_NE(t[M_voran].av, nullptr);
    kill_cdat(t);
}

}  // namespace
