// The mask-boundary test on a table of positions: the mask circle of each
// instrument, the slicer subfields, the avoid circles and the exempt objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lists.h"
#include "engine/cutcfg.h"
#include "korvath.h"
#include "kvoptics.h"
#include "optics/classify.h"
#include "optics/opticdef.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// A cutting table with one avoid circle at (-50, 20) mm in the cutter's frame (or
// none), a beam of the given width and the VORAN flange of the bundled
// configuration, for every mask type.
struct table {
    cdata* saved = CDhead;
    explicit table(double beam = 0, bool circle = true)
    {
        CDhead = static_cast<cdata*>(calloc(7, sizeof(cdata)));
        for (int m = 0; m < 7; ++m) {
            CDhead[m].av = circle ? newavoid(-50, 20, 3) : nullptr;
            CDhead[m].tool = 2;
            CDhead[m].beam = beam;
            CDhead[m].flange = 313.05;
        }
    }
    ~table()
    {
        kill_cdat(CDhead);
        CDhead = saved;
    }
};

objq* target(const char* name, vect2 at, double halflen, int flag = OBF_ACTIVE)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->dat.name = strdup(name);
    q->type = OBJ_OBJECT;
    q->flag = flag;
    q->sfx = -1;
    q->smpos = q->fpos = at;
    q->slit = {0, RECTANGLE, 0.345, halflen, halflen, 0};
    q->islit = q->slit;
    return q;
}

Obs* observation(const char* inst, const char* front, objq* q, int dlevel)
{
    Obs* a = defobs(optics());
    a->Instr_mt = find_element(optics(), inst);
    a->Frontend = front ? find_element(optics(), front) : nullptr;
    a->dlevel = dlevel;
    a->ob = q;
    return a;
}

}  // namespace

TEST(MaskSpace, Table)
{
    table t;
    struct row {
        const char* inst;
        const char* front;
        vect2 at;
        double halflen;
        int flag;
        int sfx;
        int dlevel;
        bool kept;
        const char* said;
    } rows[] = {
        // The VORAN circle of 309.44 mm holds the whole slit, not only its centre.
        {"VORAN_sc", nullptr, {300, 0}, 9.4, OBF_ACTIVE, -1, 2, true, ""},
        {"VORAN_sc", nullptr, {300, 0}, 9.5, OBF_ACTIVE, -1, 2, false,
         " Object \"t\" outside mask boundary.\n"},
        {"VORAN_lc", nullptr, {0, 309.3}, 2, OBF_ACTIVE, -1, 1, false, ""},
        // The TELK masks have 88 mm.
        {"TELK3_NOR", nullptr, {85, 0}, 2.9, OBF_ACTIVE, -1, 2, true, ""},
        {"TELK-2", nullptr, {85, 0}, 3.1, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        // Mended: BRISA's plate, 151.892 by 113.792 mm with chamfered corners and
        // notches, is smaller than the 88 mm circle that bounded it.
        {"BRISA", nullptr, {0, 87.9}, 2, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        {"BRISA", nullptr, {0, 80}, 2, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        {"BRISA", nullptr, {0, 56.7}, 2, OBF_ACTIVE, -1, 2, true, ""},
        {"BRISA", nullptr, {0, 56.8}, 2, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        {"BRISA", nullptr, {-73.9, 20}, 2, OBF_ACTIVE, -1, 2, true, ""},
        {"BRISA", nullptr, {-74, 20}, 2, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        {"BRISA", nullptr, {70, 51}, 1, OBF_ACTIVE, -1, 2, true, ""},
        {"BRISA", nullptr, {71.5, 51}, 1, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        {"BRISA", nullptr, {72, 1}, 1.9, OBF_ACTIVE, -1, 2, true, ""},
        {"BRISA", nullptr, {72, 1}, 2.4, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        {"BRISA", nullptr, {50.8, -55.5}, 0.2, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        // Mended: an opening of no length lay inside every circle, so it was kept
        // wherever it stood and lost to every avoid circle.
        {"VORAN_sc", nullptr, {400, 0}, 0, OBF_ACTIVE, -1, 2, false, " Object \"t\" outside mask boundary.\n"},
        {"VORAN_sc", nullptr, {58, 24}, 0, OBF_ACTIVE, -1, 1, true, ""},
        {"VORAN_sc", nullptr, {50, 20}, 0, OBF_ACTIVE, -1, 1, false, " Object \"t\" in an avoidance.\n"},
        // The avoid circle at (50, 20) grown by the tool radius to 5 mm.
        {"VORAN_sc", nullptr, {52, 24}, 1, OBF_ACTIVE, -1, 1, false, " Object \"t\" in an avoidance.\n"},
        {"VORAN_sc", nullptr, {52, 24}, 1, OBF_ACTIVE, -1, 0, false, ""},
        {"VORAN_sc", nullptr, {58, 24}, 1, OBF_ACTIVE, -1, 1, true, ""},
        // Mended: the circle is judged against the opening the file gives the cutter,
        // at its three decimals: a slit ending 0.4 micron short of the circle reaches
        // it there.
        {"VORAN_sc", nullptr, {56, 20}, 0.9996, OBF_ACTIVE, -1, 1, false, " Object \"t\" in an avoidance.\n"},
        {"VORAN_sc", nullptr, {56, 20}, 0.9994, OBF_ACTIVE, -1, 1, true, ""},
        // Mended: the circle is judged where the cutter's head meets it, unmirrored on
        // TELK-2 and BRISA masks, which it cuts unmirrored; and on TELK3 masks too.
        {"TELK-2", nullptr, {-52, 24}, 1, OBF_ACTIVE, -1, 1, false, " Object \"t\" in an avoidance.\n"},
        {"TELK-2", nullptr, {52, 24}, 1, OBF_ACTIVE, -1, 1, true, ""},
        {"BRISA", nullptr, {-52, 24}, 1, OBF_ACTIVE, -1, 1, false, " Object \"t\" in an avoidance.\n"},
        {"BRISA", nullptr, {52, 24}, 1, OBF_ACTIVE, -1, 1, true, ""},
        {"TELK3_NOR", nullptr, {52, 24}, 1, OBF_ACTIVE, -1, 1, false, " Object \"t\" in an avoidance.\n"},
        {"TELK3_NOR", nullptr, {-52, 24}, 1, OBF_ACTIVE, -1, 1, true, ""},
        // Exempt and inactive objects are not tested.
        {"VORAN_sc", nullptr, {400, 0}, 1, OBF_ACTIVE | OBF_EXEMPT, -1, 2, true, ""},
        {"VORAN_sc", nullptr, {400, 0}, 1, 0, -1, 2, true, ""},
        // Slicer: the requested slit must lie in its own subfield (slice 2 spans
        // y -1.5 to 1.5 in the focal plane); no mask circle applies.
        {"VORAN_sc", "QUILL", {0, 0}, 5, OBF_ACTIVE, 2, 1, true, ""},
        {"VORAN_sc", "QUILL", {0, 1.4}, 5, OBF_ACTIVE, 2, 1, false,
         " Object \"t\" slit outside subarea.\n"},
        {"VORAN_sc", "QUILL", {0, 0}, 5, OBF_ACTIVE, -1, 1, false,
         " Object \"t\" has confused subarea!\n"},
        {"VORAN_sc", "QUILL", {0, 0}, 5, OBF_ACTIVE, 5, 1, false,
         " Object \"t\" has confused subarea!\n"},
        {"VORAN_sc", "QUILL", {0, 0}, 5, OBF_ACTIVE, 2, 0, true, ""},
    };
    for (const row& r : rows) {
        objq* q = target("t", r.at, r.halflen, r.flag);
        q->sfx = r.sfx;
        Obs* a = observation(r.inst, r.front, q, r.dlevel);
        CaptureStdout();
        int n = mask_space(a);
        std::string out = GetCapturedStdout();
        std::string what = std::string(r.inst) + " " + std::to_string(r.at.x) + "," + std::to_string(r.at.y);
        EXPECT_EQ(n, r.kept || !(r.flag & OBF_ACTIVE) ? 0 : 1) << what;
        EXPECT_EQ((q->flag & OBF_ACTIVE) != 0, r.kept && (r.flag & OBF_ACTIVE)) << what;
        EXPECT_EQ(q->flag & ~OBF_ACTIVE, r.flag & ~OBF_ACTIVE) << what;
        EXPECT_EQ(out, r.said) << what;
        EXPECT_EQ(inst, InstIndx(r.inst)) << what;
        kill_obs(a);
    }
}

// A missing record tests nothing; the slicer-aperture mode tests neither subfields
// nor avoid circles (its objects are the subfields), only the piece (below).
TEST(MaskSpace, NothingTested)
{
    table t;
    EXPECT_EQ(mask_space(nullptr), 0);
    objq* q = target("nosub", {0, 0}, 1);
    Obs* a = observation("VORAN_gdl", "QUILL", q, 2);
    ASSERT_EQ(FeatIndx(a), F_qwlap);
    EXPECT_EQ(mask_space(a), 0);
    EXPECT_TRUE(q->flag & OBF_ACTIVE);
    kill_obs(a);
}

// Mended: QUILL openings were bounded by their subfields only, and the bundled
// slices lay outside the piece the cutter cuts, 102.5 by 144 mm with corners of
// radius 35 mm. An opening must now fit the piece at each of the five positions,
// 12 mm apart in y, that a mask may take on it; in the slicer-aperture mode too.
TEST(MaskSpace, QuillPieceAtEveryStackingPosition)
{
    table t(0, false);
    const char* out = " Object \"t\" outside mask boundary.\n";
    struct row {
        const char* what;
        const char* inst;
        vect2 on;        // mask position; the focal-plane one is the centre of slice 2
        double halflen;  // slits 0.345 mm wide along x
        bool kept;
    } rows[] = {
        {"reaching the right edge", "VORAN_sc", {49.25, 0}, 2, true},
        {"across the right edge", "VORAN_sc", {49.3, 0}, 2, false},
        {"across the left edge", "VORAN_sc", {-49.3, 0}, 2, false},
        {"short of the top at the highest position", "VORAN_sc", {0, 47.8}, 2, true},
        {"across the top at the highest position", "VORAN_sc", {0, 47.9}, 2, false},
        {"across the bottom at the lowest position", "VORAN_sc", {0, -47.9}, 2, false},
        {"short of a rounded corner", "VORAN_sc", {47, -20}, 2, true},
        {"across a rounded corner", "VORAN_sc", {48.5, -30}, 2, false},
        {"aperture slice inside", "VORAN_gdl", {40, 0}, 11, true},
        {"aperture slice across the edge", "VORAN_gdl", {40, 0}, 11.5, false},
    };
    for (const row& r : rows) {
        objq* q = target("t", r.on, r.halflen);
        q->fpos = {0, 0};
        q->sfx = 2;
        Obs* a = observation(r.inst, "QUILL", q, 2);
        CaptureStdout();
        int n = mask_space(a);
        std::string said = GetCapturedStdout();
        EXPECT_EQ(n, r.kept ? 0 : 1) << r.what;
        EXPECT_EQ((q->flag & OBF_ACTIVE) != 0, r.kept) << r.what;
        EXPECT_EQ(said, r.kept ? "" : out) << r.what;
        kill_obs(a);
    }
}

// Mended: a QUILL opening was tested against the avoid circles where it lies on the
// mask, and the cutter tests it at the stacking position of its subfield, one of
// five 12 mm apart in y: korvath now keeps it clear at every one. The circle of the
// table lies at (50, 20) mm on the mirrored QUILL mask, 5 mm with the tool.
TEST(MaskSpace, QuillAvoidAtEveryStackingPosition)
{
    table t;
    const char* out = " Object \"t\" in an avoidance.\n";
    struct row {
        vect2 on;
        bool kept;
    } rows[] = {
        {{50, -4}, false},  // on the circle at the highest position, 24 mm up
        {{50, 8}, false},   // at the next one, 12 mm up
        {{50, 2}, true},    // between them: 6 mm off at the nearest
        {{-50, 8}, true},   // the circle's mirror image
    };
    for (const row& r : rows) {
        objq* q = target("t", r.on, 0.5);
        q->fpos = {0, 0};
        q->sfx = 2;
        Obs* a = observation("VORAN_sc", "QUILL", q, 1);
        CaptureStdout();
        int n = mask_space(a);
        std::string said = GetCapturedStdout();
        std::string what = std::to_string(r.on.x) + "," + std::to_string(r.on.y);
        EXPECT_EQ(n, r.kept ? 0 : 1) << what;
        EXPECT_EQ(said, r.kept ? "" : out) << what;
        kill_obs(a);
    }
}

// Mended: the BRISA plate and the QUILL piece held the exact opening, and the cutter
// judges the opening it cuts, widened to its beam (here 0.05 mm): a slit of no
// length a beam's half-width inside the edge is cut across it.
TEST(MaskSpace, PlateAsTheCutterCutsIt)
{
    table t(0.05, false);
    const char* out = " Object \"t\" outside mask boundary.\n";
    struct row {
        const char* what;
        const char* front;
        vect2 on;
        double halflen;
        bool kept;
    } rows[] = {
        {"BRISA, no length, 0.016 mm from the edge", nullptr, {75.93, 20}, 0, false},
        {"BRISA, no length, 0.026 mm from the edge", nullptr, {75.92, 20}, 0, true},
        {"BRISA, 0.08 mm long, 0.006 mm from the edge", nullptr, {75.9, 20}, 0.04, true},
        {"QUILL, no length, 0.01 mm from the edge", "QUILL", {51.24, 0}, 0, false},
        {"QUILL, no length, 0.03 mm from the edge", "QUILL", {51.22, 0}, 0, true},
    };
    for (const row& r : rows) {
        objq* q = target("t", r.on, r.halflen);
        q->fpos = {0, 0};
        q->sfx = 2;
        Obs* a = observation(r.front ? "VORAN_sc" : "BRISA", r.front, q, 2);
        CaptureStdout();
        int n = mask_space(a);
        std::string said = GetCapturedStdout();
        EXPECT_EQ(n, r.kept ? 0 : 1) << r.what;
        EXPECT_EQ(said, r.kept ? "" : out) << r.what;
        kill_obs(a);
    }
}

// A VORAN flange set inside the mask circle bounds the openings where the cutter
// bounds them: as the file gives them, cut with the beam. Mended: the mask circle
// of 309.44 mm alone bounded them, and the cutter skipped what lay beyond 309 mm.
TEST(MaskSpace, VoranFlangeOfTheConfiguration)
{
    table t(0.05, false);
    const std::string out = " Object \"t\" outside mask boundary.\n";
    struct row {
        double flange;
        vect2 at;
        double halflen;
        bool kept;
    } rows[] = {
        // The slit's corner within the flange and 2 microns of rounding, or beyond; a
        // slit of no length is cut a beam long and its width across.
        {309.0, {300, 0}, 9.0, true},    {309.0, {300, 0}, 9.01, false}, {309.0, {0, -308.8}, 0, true},
        {309.0, {0, -308.85}, 0, false}, {313.05, {300, 0}, 9.4, true},  {313.05, {300, 0}, 9.5, false},
        {309.44, {300, 0}, 9.4, true},   {309.2, {300, 0}, 9.4, false},
    };
    for (const row& r : rows) {
        CDhead[M_voran].flange = r.flange;
        Obs* a = observation("VORAN_sc", nullptr, target("t", r.at, r.halflen), 2);
        CaptureStdout();
        const int n = mask_space(a);
        const std::string said = GetCapturedStdout();
        EXPECT_EQ(n, r.kept ? 0 : 1) << r.flange << " " << r.at.x << "," << r.at.y << " " << r.halflen;
        EXPECT_EQ(said, r.kept ? "" : out) << r.flange << " " << r.halflen;
        kill_obs(a);
    }
}

// Only the objects outside are counted; the others keep their place in the ring.
TEST(MaskSpace, CountsOverRing)
{
    table t;
    objq* ring = target("in", {0, 0}, 1);
    ring = push_obj(target("out1", {320, 0}, 1), ring);
    ring = push_obj(target("keep", {-100, 50}, 1), ring);
    ring = push_obj(target("out2", {0, -330}, 1), ring);
    Obs* a = observation("VORAN_sc", nullptr, ring, 0);
    EXPECT_EQ(mask_space(a), 2);
    std::string active;
    objq* q = a->ob;
    do {
        if (q->flag & OBF_ACTIVE) active += std::string(q->dat.name) + " ";
        q = q->next;
    } while (q != a->ob);
    EXPECT_EQ(active, "in keep ");
    EXPECT_EQ(listcount(a->ob), 4);
    kill_obs(a);
}
