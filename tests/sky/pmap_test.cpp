/*
 * Tests the parser for the parameter map file and the camera and guider defaults built from it.
 * Each test writes text to a scratch file, reads it into `Gcam.GDAT`, and then either queries
 * sections directly with `get_glong`, `get_gdouble` and `get_gstring`, or runs
 * `get_camera_defaults` or `setup_defaults`, which fill the globals `Gcam` and `Site`. The
 * sections of each group form a ring linked through `next`, which `names` and the bundled-file
 * test walk until they return to the start.
 */
#include <gtest/gtest.h>

#include <string>

#include "optics/element.h"
#include "skyfix.h"
#include "sky/pmap.h"
#include "sky/sections.h"

namespace {

// Fixture that gives every test its own scratch directory and a way to swap the parsed file held
// in the global `Gcam.GDAT`.
class Pmap : public SkyTest {
protected:
    scratchdir dir;
    gdata* load(const std::string& text)
    {
        // The previous data goes to `kill_gdata` before the global is overwritten, so loading
        // several texts in one test replaces the data rather than piling it up.
        kill_gdata(Gcam.GDAT);
        // `read_gdata` may return null, which is why each caller asserts on the result.
        Gcam.GDAT = read_gdata(dir.write("pmap.dat", text).c_str());
        return Gcam.GDAT;
    }
    // Returns section names in ring order, starting from `ring`; a null group gives an empty list.
    static std::vector<std::string> names(const section* ring)
    {
        std::vector<std::string> got;
        const section* s = ring;
        do {
            // The null check is inside the loop body, so a null start pushes nothing, and a list
            // that ends in null stops as well as one that closes back on `ring`.
            if (s) got.push_back(s->name), s = s->next;
        } while (s && s != ring);
        return got;
    }
};

TEST_F(Pmap, IntegerAndRealValues)
{
    ASSERT_NE(load("guider g\n a = 0x1F\n b = 1Fh\n c = 1FH\n d = h\n e = 12.7\n f = abc\n"
                   " g = 0x\n h = -7\n"),
              nullptr);
    const section* g = Gcam.GDAT->guider;
    struct {
        const char* key;
        long want;
    } cases[] = {{"a", 31}, {"b", 31}, {"c", 31}, {"d", 0}, {"e", 12}, {"f", 0}, {"g", 0},
                 {"h", -7}, {"missing", 99}};
    for (const auto& c : cases) EXPECT_EQ(get_glong(g, c.key, 99), c.want) << c.key;
    EXPECT_DOUBLE_EQ(get_gdouble(g, "e", 5), 12.7);
    EXPECT_DOUBLE_EQ(get_gdouble(g, "f", 5), 0);
    EXPECT_DOUBLE_EQ(get_gdouble(g, "missing", 5), 5);
    EXPECT_EQ(get_glong(nullptr, "a", 4), 4);
}

TEST_F(Pmap, SectionsCommentsAndKeyLines)
{
    // Lines starting with '!' or '#' are skipped. "px = 1024 ; probe" still reads 1024, key lookup
    // ignores case ("PZ" is found as "pz"), and "camera = x" opens a camera section named "= x".
    ASSERT_NE(load("! comment line\n# another\ndefault\npx = 0\n"
                   "camera Camera f/2\n px = 1024 ; probe\n py = 1024#x\n PZ=7\n"
                   "guider\ncamera = x\ndefault\nno equals here\n"),
              nullptr);
    gdata* g = Gcam.GDAT;
    EXPECT_EQ(g->telescope, nullptr);
    EXPECT_EQ(g->guider->name, std::string(""));
    EXPECT_EQ(names(g->camera), (std::vector<std::string>{"Camera f/2", "= x"}));
    const section* c = g->camera;
    EXPECT_EQ(get_glong(c, "px", 0), 1024);
    EXPECT_EQ(get_glong(c, "py", 0), 1024);
    char v[128];
    // The string form keeps "#x", so a '#' after the value does not end it as text; only the
    // integer read stops there.
    EXPECT_STREQ(get_gstring(c, "py", v, nullptr), "1024#x");
    EXPECT_EQ(get_glong(c, "pz", 0), 7);
    // "default" before any section changes nothing; after "camera = x" it marks that
    // camera section, not the guider before it.
    EXPECT_EQ(c->flag, 0);
    EXPECT_EQ(c->next->flag, 1);
    EXPECT_EQ(g->guider->flag, 0);
    // A line without '=' defines no key, even under its full text.
    EXPECT_EQ(get_gstring(c->next, "no equals here", v, nullptr), nullptr);
}

TEST_F(Pmap, EmptyFileGivesThreeEmptyGroups)
{
    // A file with no sections still parses to a non-null result; only the three group heads are
    // null.
    for (const char* text : {"", "! only\n# comments\n\n"}) {
        gdata* g = load(text);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->telescope, nullptr);
        EXPECT_EQ(g->camera, nullptr);
        EXPECT_EQ(g->guider, nullptr);
    }
}

TEST_F(Pmap, StringLookupIsBoundedAndDefaulted)
{
    std::string longv(700, 'v');
    std::string longname(200, 'N');
    ASSERT_NE(load("camera " + longname + "\nname = " + longv + "\n"), nullptr);
    char small[16];
    // Values are cut to fit the buffer less one byte: 15 characters for the 16-byte buffer and 127
    // for the 128-byte one.
    EXPECT_STREQ(get_gstring(Gcam.GDAT->camera, "name", small, "x"), std::string(15, 'v').c_str());
    char v[128];
    EXPECT_EQ(std::string(get_gstring(Gcam.GDAT->camera, "name", v, nullptr)), std::string(127, 'v'));
    EXPECT_STREQ(get_gstring(Gcam.GDAT->camera, "other", v, "Camera?"), "Camera?");
    EXPECT_STREQ(get_gstring(nullptr, "name", v, "Guider?"), "Guider?");
    EXPECT_EQ(get_gstring(nullptr, "name", v, nullptr), nullptr);
    // `get_camera_defaults` stores the camera name cut to `GNAME_MAX` characters.
    get_camera_defaults();
    EXPECT_EQ(std::string(Gcam.c_name), std::string(GNAME_MAX, 'v'));
}

TEST_F(Pmap, SectionNamesMatchByLetters)
{
    struct {
        const char *a, *b;
        int want;
    } cases[] = {{"Camera f/2", "camera", 0}, {"Camera f/2", "CAMERA-F2", 0},
                 {"Guider 1", "Guider 2", 0}, {"", " anything", 0},
                 {"VORAN", "TELK3", 1},       {"TELK", "VORAN", -1},
                 {"VORAN", "VORAN_sc", 0},    {"TELK-2 Wide", "TELK3_NOR", 1},
                 {"TELK3", "TELK-2", 0},      {"\xC2\xA0QUILL", "quill", 0}};
    // The cases show that only letters are compared, with case folded and digits, spaces,
    // punctuation and non-ASCII bytes skipped. The comparison stops when either side runs out, so
    // "VORAN" equals "VORAN_sc". For example, "TELK-2 Wide" against "TELK3_NOR" compares TELKWIDE
    // with TELKNOR, and 'W' after 'N' gives 1.
    for (const auto& c : cases) EXPECT_EQ(astrcmp(c.a, c.b), c.want) << c.a << " | " << c.b;
}

// A guider section without probes is the single field; each key missing from its
// section gives the documented default, and each key given is the value read.
TEST_F(Pmap, GuiderWithoutKeysIsTheSingleField)
{
    // Each row gives the key, the `guidecam` member it sets, the value expected when the key is
    // absent, and a value written into the second file.
    const struct {
        const char* key;
        float guidecam::*field;
        float fallback, given;
    } reals[] = {
        {"offaxis-x", &guidecam::g_offaxis_x, 0, 3},  {"offaxis-y", &guidecam::g_offaxis_y, 0, -4},
        {"field-w", &guidecam::g_field_w, 600, 500},  {"field-h", &guidecam::g_field_h, 600, 400},
        {"unit-x", &guidecam::g_unit_x, 1, 2.5},      {"unit-y", &guidecam::g_unit_y, 1, 0.5},
        {"maglim", &guidecam::g_maglimit, 17, 16},     {"brightlim", &guidecam::g_brightlim, 11, 9},
        {"pixscale", &guidecam::pixscale, 1, 0.25},
    };
    const struct {
        const char* key;
        int guidecam::*field;
        int fallback, given;
    } integers[] = {
        {"center-x", &guidecam::g_center_x, 0, 12}, {"center-y", &guidecam::g_center_y, 0, -7},
        {"nchips", &guidecam::nchips, 1, 2},        {"dimx", &guidecam::dimx, 256, 1024},
        {"dimy", &guidecam::dimy, 256, 512},
    };
    ASSERT_NE(load("guider plain\ncamera plain\n"), nullptr);
    get_camera_defaults();
    EXPECT_EQ(Gcam.nguiders, 0);
    for (const auto& r : reals) EXPECT_FLOAT_EQ(Gcam.*r.field, r.fallback) << r.key;
    for (const auto& r : integers) EXPECT_EQ(Gcam.*r.field, r.fallback) << r.key;
    EXPECT_STREQ(Gcam.g_name, "Guider?");
    EXPECT_STREQ(Gcam.c_name, "Camera?");
    EXPECT_DOUBLE_EQ(Gcam.sx, 1960);

    std::string guider = "guider keyed\nname = G1\n", camera = "camera keyed\nname = C1\n";
    for (const auto& r : reals)
        (r.field == &guidecam::pixscale ? camera : guider) += r.key + (" = " + std::to_string(r.given)) + "\n";
    for (const auto& r : integers)
        (r.key[0] == 'c' ? guider : camera) += r.key + (" = " + std::to_string(r.given)) + "\n";
    ASSERT_NE(load(guider + camera), nullptr);
    get_camera_defaults();
    EXPECT_EQ(Gcam.nguiders, 0);
    for (const auto& r : reals) EXPECT_FLOAT_EQ(Gcam.*r.field, r.given) << r.key;
    for (const auto& r : integers) EXPECT_EQ(Gcam.*r.field, r.given) << r.key;
    EXPECT_STREQ(Gcam.g_name, "G1");
    EXPECT_STREQ(Gcam.c_name, "C1");
}

TEST_F(Pmap, ProbesTakeTheirOwnKindOfArea)
{
    ASSERT_NE(load("guider two\nnguiders = 2\nmode1 = 1\nrhi1 = 3000\npx = 512\n"
                   "offaxis-x = 5\ncamera c\nnchips = 2\nchoffx2 = -40\n"),
              nullptr);
    get_camera_defaults();
    ASSERT_EQ(Gcam.nguiders, 2);
    const auto& p = Gcam.gdr[0].position_u.p;
    // Probe 1 is polar (mode bit 0) and only `rhi1` is given, so `rlo`, `alo` and `ahi` keep their
    // defaults. The pointing values are midpoints: rp = (900 + 3000) / 2 = 1950 and ap = (0 + 40)
    // / 2 = 20.
    EXPECT_FLOAT_EQ(p.rlo, 900);
    EXPECT_FLOAT_EQ(p.rhi, 3000);
    EXPECT_FLOAT_EQ(p.alo, 0);
    EXPECT_FLOAT_EQ(p.ahi, 40);
    EXPECT_FLOAT_EQ(p.rp, 1950);
    EXPECT_FLOAT_EQ(p.ap, 20);
    const auto& r = Gcam.gdr[1].position_u.r;
    // Probe 2 has no mode, so it is rectangular; its midpoints xp and yp are both 150, half of
    // 300.
    EXPECT_FLOAT_EQ(r.xhi, 300);
    EXPECT_FLOAT_EQ(r.yp, 150);
    EXPECT_FLOAT_EQ(r.xp, 150);
    for (int i = 0; i < 2; ++i) {
        // The guider-wide `px` and `offaxis-x` reach every probe, and `psize` falls back to 0.2.
        EXPECT_EQ(Gcam.gdr[i].px, 512);
        EXPECT_FLOAT_EQ(Gcam.gdr[i].psize, 0.2f);
        EXPECT_FLOAT_EQ(Gcam.gdr[i].xc, 5);
    }
    // 3000 + 512 x 0.2 / 2 = 3051.2: the largest radius plus half the probe's field.
    EXPECT_NEAR(Gcam.sx, 3051.2, 1e-3);
    EXPECT_FLOAT_EQ(Gcam.choffx[1], -40);
    // A later section with small areas never shrinks the opening size.
    load("guider small\nnguiders = 1\nxhi1 = 10\n");
    get_camera_defaults();
    EXPECT_NEAR(Gcam.sx, 3051.2, 1e-3);
}

// Only bits 0 (polar area) and 1 (area not widened) of a probe's mode count: 4 is
// a rectangular probe, 5 a polar one, and neither is said to be out of range.
TEST_F(Pmap, OnlyTheTwoModeBitsCount)
{
    const struct {
        const char* mode;
        int want;
    } rows[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 0}, {"5", 1}, {"6", 2}, {"7", 3}, {"0x10", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        ASSERT_NE(load(std::string("guider g\nnguiders = 1\nmode1 = ") + r.mode + "\nxhi1 = 200\nrhi1 = 2000\n"),
                  nullptr);
        printed p = capture(get_camera_defaults);
        EXPECT_EQ(Gcam.gdr[0].mode, r.want);
        EXPECT_EQ(p.err, "");
        // Only the area form matching bit 0 is checked, since both forms share `position_u`.
        if (r.want & 1) EXPECT_FLOAT_EQ(Gcam.gdr[0].position_u.p.rhi, 2000);
        else EXPECT_FLOAT_EQ(Gcam.gdr[0].position_u.r.xhi, 200);
    }
}

TEST_F(Pmap, CountsBeyondTheArraysAreRefused)
{
    // Three values exceed their limits: the probe count, the chip count, and a `px` too large to
    // hold.
    ASSERT_NE(load("guider many\nnguiders = 9\npx = 1e300\ncamera many\nnchips = 20\n"), nullptr);
    printed p = capture(get_camera_defaults);
    // The arrays hold four probes and eight chips.
    EXPECT_EQ(Gcam.nguiders, 4);
    EXPECT_EQ(Gcam.nchips, 8);
    // A refused `px` keeps its default of 512.
    EXPECT_EQ(Gcam.gdr[0].px, 512);
    EXPECT_NE(p.err.find("pmap.dat line 2: \"nguiders\" value 9 is outside"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("pmap.dat line 3: \"px\" value 1e+300"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("pmap.dat line 5: \"nchips\" value 20"), std::string::npos) << p.err;
}

// The bundled file: the VORAN probes cover exactly the windows in which the mask
// generator accepts guide stars (875-975" at 63-110 degrees, 875-985" at 250-295).
TEST_F(Pmap, BundledFileMatchesTheGeneratorsGuideStarWindows)
{
    // `VQ_DATA_DIR` locates the bundled file in the source tree.
    Gcam.GDAT = read_gdata(VQ_DATA_DIR "/pmap.dat");
    ASSERT_NE(Gcam.GDAT, nullptr);
    ASSERT_NE(Gcam.GDAT->telescope, nullptr);
    EXPECT_DOUBLE_EQ(get_gdouble(Gcam.GDAT->telescope, "latitude", 0), -29.01418);
    // Points the guider and camera group heads at the VORAN_sc sections, so `get_camera_defaults`
    // reads those sections rather than the first in each ring.
    for (section** g : {&Gcam.GDAT->guider, &Gcam.GDAT->camera}) {
        section* s = *g;
        while (astrcmp(s->name, "VORAN_sc") != 0) s = s->next;
        *g = s;
    }
    get_camera_defaults();
    ASSERT_EQ(Gcam.nguiders, 2);
    struct {
        float rlo, rhi, alo, ahi;
    } want[2] = {{875, 975, 63, 110}, {875, 985, 250, 295}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Gcam.gdr[i].mode, 3);
        const auto& p = Gcam.gdr[i].position_u.p;
        EXPECT_FLOAT_EQ(p.rlo, want[i].rlo);
        EXPECT_FLOAT_EQ(p.rhi, want[i].rhi);
        EXPECT_FLOAT_EQ(p.alo, want[i].alo);
        EXPECT_FLOAT_EQ(p.ahi, want[i].ahi);
    }
    EXPECT_EQ(Gcam.nchips, 8);
    // Every instrument finds a camera and a guider section of its own letters.
    for (const char* inst : {"VORAN_lc", "TELK3_NOR", "TELK-2", "BRISA", "QUILL"})
        for (section* ring : {Gcam.GDAT->guider, Gcam.GDAT->camera}) {
            section* s = ring;
            bool found = false;
            // A full turn of the ring checks every section once; `found` stays true once any name
            // matches.
            do found = found || astrcmp(s->name, inst) == 0;
            while ((s = s->next) != ring);
            EXPECT_TRUE(found) << inst;
        }
}

// The designer's lists of each group in file order; the last section marked
// default becomes the group's current one (the first without a mark); names too
// long for the designer are cut to what it keeps.
TEST_F(Pmap, SectionListsAndDefaults)
{
    ASSERT_NE(load("telescope North\n name = The north one\n latitude = 20\n"
                   "telescope South\ndefault\n name = " + std::string(100, 'x') + "\n longitude = -70.8\n"
                   " latitude = -29.01418\ntelescope East\ndefault\ntelescope West\n"
                   "camera Cam\n name = CCD\n"),
              nullptr);
    // `get_sections` returns the group in file order and records the count in `Site.nsects`.
    std::vector<section*> t = get_sections(SECT_TELESCOPE);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_STREQ(t[0]->name, "North");
    EXPECT_STREQ(t[3]->name, "West");
    EXPECT_EQ(Site.nsects[SECT_TELESCOPE], 4);
    // Both South and East are marked default, and the later mark, East, becomes the current
    // section.
    EXPECT_STREQ(Gcam.GDAT->telescope->name, "East");
    EXPECT_TRUE(get_sections(SECT_GUIDER).empty());
    EXPECT_EQ(Site.nsects[SECT_GUIDER], 0);
    EXPECT_EQ(get_sections(SECT_CAMERA).size(), 1u);
    // An unknown group index yields an empty list.
    EXPECT_TRUE(get_sections(7).empty());
    setup_defaults();
    // East has no name key, so `setup_defaults` falls back to "Telescope?".
    EXPECT_STREQ(Site.t_name, "Telescope?");
    EXPECT_STREQ(Gcam.c_name, "CCD");
    EXPECT_STREQ(Gcam.g_name, "Guider?");
    Gcam.GDAT->telescope = t[1];
    setup_defaults();
    // The 100-character name is cut to the 63 characters the designer keeps.
    EXPECT_EQ(std::string(Site.t_name), std::string(63, 'x'));
    EXPECT_DOUBLE_EQ(Site.tellong, -70.8);
    EXPECT_DOUBLE_EQ(Site.tellat, -29.01418);
    // Loading an empty file empties the lists, and the next `setup_defaults` resets the site
    // values to their fallbacks.
    load("");
    EXPECT_TRUE(get_sections(SECT_TELESCOPE).empty());
    setup_defaults();
    EXPECT_STREQ(Site.t_name, "Telescope?");
    EXPECT_EQ(Site.tellat, 0);
}

}  // namespace
