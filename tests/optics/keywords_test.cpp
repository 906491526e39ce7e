// The keyword, kind and classification tables.
#include <gtest/gtest.h>

#include <string>

#include "optics/classify.h"
#include "optics/element.h"

// Keyword decoding ignores letter case, so "COLIMATOR" and "collimator" decode alike. Both
// "camera" and "Focuser" decode to FOCuser, whose name is "Camera". Unknown words such as
// "nonsense" decode to VOID.
TEST(Keywords, DecodeAndNames)
{
    struct row {
        const char* text;
        int kw;
        const char* name;
    } rows[] = {
        {"camera", FOCuser, "Camera"},      {"Focuser", FOCuser, "Camera"},
        {"collimator", Colimator, "Colimator"}, {"COLIMATOR", Colimator, "Colimator"},
        {"rmod", RMOD, "RMOD"},             {"MAX_BUFFER", VOID, "Void"},
        {"limit", SUBFIELD_LIMIT, "Subfield_limit"}, {"tran", SUBFIELD_TRAN, "Subfield_tran"},
        {"gdispv", GDISP, "Gdispv"},        {"nonsense", VOID, "Void"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(Decode_Keyword(r.text), r.kw) << r.text;
        EXPECT_STREQ(keyname(Decode_Keyword(r.text)), r.name) << r.text;
    }
    EXPECT_STREQ(keyname(99), "-?\?-");
    EXPECT_STREQ(keyname(-1), "-?\?-");
    EXPECT_STREQ(type_name(3), "E-Grism");
    EXPECT_STREQ(type_name(7), "Float_Value");
    EXPECT_STREQ(type_name(99), "Void");
    // type_of maps a keyword to its kind, for example Telescope to Focuser and GRAting to
    // FloatValue; a keyword past the table gives Void.
    EXPECT_EQ(type_of(Telescope), Focuser);
    EXPECT_EQ(type_of(GRAting), FloatValue);
    EXPECT_EQ(type_of(Reflection), Other);
    EXPECT_EQ(type_of(GAP), Gap);
    EXPECT_EQ(type_of(99), Void);
}

namespace {

// The three fields the classification reads from an observation.
struct obsfields {
    // The classification functions take a pointer to this struct. The tests set its fields to
    // nullptr one at a time to reach each fallback.
    element* Instr_mt;
    element* Frontend;
    element* Disperser;
};

}  // namespace

// Several spellings share an index: "TELK", "TELK-2" and "TELK2" all give instrument 1, while
// "TELK3_NOR" and "TELKNEW" give 3. "Q" has a mask index but no instrument; an empty name gives -1
// in both tables.
TEST(Classify, NamesToIndices)
{
    struct row {
        const char* name;
        int inst, mask;
    } rows[] = {
        {"T", 1, 3},         {"TELK", 1, 3},      {"C", 2, 2},        {"B", 4, 5},
        {"O", 5, 6},         {"Q", -1, 4},        {"VORAN_sc", 0, 0}, {"voran", 0, 0},
        {"VORANX", 0, 0},    {"", -1, -1},        {"TELK3_NOR", 3, 3}, {"TELKNEW", 3, 3},
        {"TELK-2", 1, 1},    {"TELK2", 1, 1},     {"Xyz", -1, 6},     {"Other", 5, 6},
        {"QUILL_x", -1, 4},  {"BRISA", 4, 5},
    };
    for (const row& r : rows) {
        EXPECT_EQ(InstIndx(r.name), r.inst) << r.name;
        EXPECT_EQ(MaskNamIndx(r.name), r.mask) << r.name;
    }
    // A null name is refused with -1 rather than read.
    EXPECT_EQ(InstIndx(nullptr), -1);
    EXPECT_EQ(MaskNamIndx(nullptr), -1);
    struct ixrow {
        const char* name;
        int ix;
    } ixrows[] = {
        {"VORAN", IX_other}, {"voran_sc", IX_vrx2}, {"VORAN_lc", IX_vrx4}, {"VORAN_gdl", IX_vrx4},
        {"TELK3", IX_norm},  {"nonsense", IX_norm}, {nullptr, -1},
    };
    // Only a VORAN name with a suffix changes the index: "_sc" gives IX_vrx2 in any case, while
    // "_lc" and "_gdl" give IX_vrx4. Plain "VORAN" gives IX_other, and any other name gives
    // IX_norm.
    for (const ixrow& r : ixrows) EXPECT_EQ(ixindx(r.name), r.ix) << (r.name ? r.name : "(null)");
}

TEST(Classify, NameTables)
{
    struct row {
        const char* table;
        const char* (*name)(int);
        int index;
        const char* text;
    } rows[] = {
        {"InstName", InstName, 1, "TELK-2"},    {"InstCase", InstCase, 1, "TELK2"},
        {"InstName", InstName, 5, "Other"},     {"InstCase", InstCase, 5, "Default"},
        {"InstName", InstName, 6, "Unknown"},   {"MaskName", MaskName, 4, "QUILL"},
        {"MaskCase", MaskCase, 6, "Default"},   {"MaskName", MaskName, 6, "Other"},
        {"MaskName", MaskName, -1, "Unknown"},  {"DispName", DispName, 3, "Direct"},
        {"DispName", DispName, 5, "Unknown"},   {"FeatName", FeatName, 3, "QwlAp"},
        {"FeatName", FeatName, 9, "Unknown"},
    };
    // Each row carries its table function, so one loop checks them all. An index outside a table
    // gives "Unknown", as with DispName(5) or MaskName(-1).
    for (const row& r : rows) EXPECT_STREQ(r.name(r.index), r.text) << r.table << "(" << r.index << ")";
}

TEST(Classify, Observations)
{
    auto made = [](const char* name, int kw) {
        element* e = newelement(name);
        // The classification reads the kind from kw, so GRAting, ECHelle and GRIsm lead to
        // different disperser indices.
        e->kw = kw;
        return e;
    };
    element *inst = made("VORAN_gdx", INSTrument), *quill = made("QUILL_a", SUBFIELD),
            *direct = made("Direct", GRAting), *xdirect = made("x_direct", GRAting), *jex = made("JEX", ECHelle),
            *grism = made("G", GRIsm);
    // The checks below change o step by step, so each expectation depends on the assignments
    // before it.
    obsfields o{inst, quill, direct};
    EXPECT_EQ(MaskIndx(&o), M_quill);
    EXPECT_EQ(FeatIndx(&o), F_qwlap);
    EXPECT_STREQ(ObFrontN(&o), "QUILL_a");
    o.Frontend = nullptr;
    // With no frontend, the mask and front name fall back to the instrument "VORAN_gdx".
    EXPECT_EQ(MaskIndx(&o), M_voran);
    EXPECT_EQ(FeatIndx(&o), F_normal);  // "Direct" is not "direct"
    EXPECT_STREQ(ObFrontN(&o), "VORAN_gdx");
    o.Disperser = xdirect;
    EXPECT_EQ(FeatIndx(&o), F_direct);
    o.Disperser = jex;
    EXPECT_EQ(FeatIndx(&o), F_jex);
    EXPECT_EQ(DispIndx(&o), D_ech);
    o.Disperser = grism;
    EXPECT_EQ(DispIndx(&o), D_gris);
    EXPECT_STREQ(ObDisN(&o), "G");
    o.Disperser = nullptr;
    // A missing disperser counts as direct.
    EXPECT_EQ(FeatIndx(&o), F_direct);
    EXPECT_EQ(DispIndx(&o), D_dirx);
    EXPECT_EQ(ObDisN(&o), nullptr);
    EXPECT_EQ(InstNdx(&o), I_voran);
    EXPECT_EQ(IxIndx(&o), IX_other);
    o.Instr_mt = nullptr;
    // With no instrument, the mask and feature give -1, even though a disperser is still set.
    EXPECT_EQ(FeatIndx(&o), -1);
    EXPECT_EQ(MaskIndx(&o), -1);
    EXPECT_EQ(ObFrontN(&o), nullptr);
    const obsfields* none = nullptr;
    // A null observation pointer also gives -1.
    EXPECT_EQ(DispIndx(none), -1);
    EXPECT_EQ(MaskIndx(none), -1);
    mdebug = 0;
    // The test owns every element made above and frees each one here.
    for (element* e : {inst, quill, direct, xdirect, jex, grism}) free_element(e);
}
