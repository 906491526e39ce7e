// The reader of the optical definition file and the element ring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "optest.h"
#include "optics/poly.h"

namespace {

std::vector<std::string> texts(const element* e)
{
    std::vector<std::string> v;
    for (const datlist* d = e->head; d; d = d->next) v.push_back(d->data);
    return v;
}

void expect_box(const bbox& b, double x1, double x2, double y1, double y2)
{
    EXPECT_EQ(b.x.lo, x1);
    EXPECT_EQ(b.x.hi, x2);
    EXPECT_EQ(b.y.lo, y1);
    EXPECT_EQ(b.y.hi, y2);
}

}  // namespace

TEST(Store, FocuserLines)
{
    ring r(loadlines({"Collimator C 1600", "Camera K 250", "  Scale 300", "  RMOD 1 0 -0.1",
                      "Collimator D 1600", "Scale 1600"}));
    focdat* c = static_cast<focdat*>(r.get("C")->data);
    EXPECT_DOUBLE_EQ(c->scale, 0.000625);
    EXPECT_EQ(r.get("C")->kw, Colimator);
    focdat* k = static_cast<focdat*>(r.get("K")->data);
    EXPECT_EQ(k->scale, 300);
    ASSERT_NE(k->rmod, nullptr);
    EXPECT_EQ(k->rmod->coef[1], -0.1);
    EXPECT_EQ(r.get("K")->head, nullptr);  // Scale and RMOD lines are not kept
    EXPECT_EQ(static_cast<focdat*>(r.get("D")->data)->scale, 1600);
}

TEST(Store, DetectorLines)
{
    ring r(loadlines({"Detector D 125 8192 100", ". Field N -30 30 -20 20", "Field s 30 -30 20 -20",
                      "Field Q 1 2 3 4", "Pixels Y 4096 X 2048", "Pixels Z 5"}));
    element* e = r.get("D");
    detector* d = static_cast<detector*>(e->data);
    expect_box(d->bb, -62.5, 62.5, -62.5, 62.5);
    expect_box(d->bbd, -62.5, 62.5, -62.5, 62.5);
    expect_box(d->bbn, -30, 30, -20, 20);
    expect_box(d->bbs, -30, 30, -20, 20);
    EXPECT_EQ(d->pcount.x, 2048);
    EXPECT_EQ(d->pcount.y, 4096);
    EXPECT_EQ(d->vrad, 100);
    EXPECT_EQ(d->psize.x, 0);
    std::vector<std::string> want = {" Field N -30 30 -20 20", "Field s 30 -30 20 -20",
                                     "Field Q 1 2 3 4", "Pixels Z 5"};
    EXPECT_EQ(texts(e), want);
}

TEST(Store, DisperserLines)
{
    ring r(loadlines({"Glass G 1 0 2.25", "Grism A G 21.5 300", "EGrism E1 30 null 12 300 null",
                      "EGrism E2 -10 g 0 600 G 10", "Grating R 600", "  Axis 3", "  Lines 1200",
                      "Echelle X G", "Prism1 0.1 0 1", "Gnormal 0 1", "Gtilt 2", "Lines 50"}));
    stgrism* a = static_cast<stgrism*>(r.get("A")->data);
    EXPECT_STREQ(a->glass, "G");
    EXPECT_EQ(a->eg, r.get("G"));  // glass defined before: resolved at once
    EXPECT_EQ(a->angle, 21.5);
    EXPECT_EQ(a->lpmm, 300);
    egrism* e1 = static_cast<egrism*>(r.get("E1")->data);
    EXPECT_EQ(e1->inglass, nullptr);
    EXPECT_EQ(e1->eglass, nullptr);
    EXPECT_EQ(e1->eangle, 0);
    EXPECT_EQ(e1->gangle, 12);
    egrism* e2 = static_cast<egrism*>(r.get("E2")->data);
    EXPECT_EQ(e2->ig, r.get("G"));  // names are looked up without regard to case
    EXPECT_EQ(e2->eangle, 10);
    element* g = r.get("R");
    EXPECT_EQ(*static_cast<double*>(g->data), 1200);
    EXPECT_EQ(g->flag, 2);
    stechel* x = static_cast<stechel*>(r.get("X")->data);
    EXPECT_EQ(x->pris1.x, 0.1);
    EXPECT_EQ(x->grnor.y, 1);
    EXPECT_EQ(x->grnor.z, 0);
    EXPECT_EQ(x->gtilt, 2);
    EXPECT_EQ(x->lpmm, 50);
    EXPECT_EQ(x->gtnor.x, -999.0);
}

TEST(Store, AlignmentRotationSurvivesCopies)
{
    ring r(loadlines({"Grism A G 20 300", "ALIGNROT 90", "ALIGNROT 45", "Instrument I A",
                      "ALIGNROT 10"}));
    element* a = r.get("A");
    std::vector<std::string> t = texts(a);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1], "ALIGNROT 90");
    EXPECT_DOUBLE_EQ(alignrot(a), 1.5707963267948966);
    // A copy of the entry as a string keeps the angle exactly.
    element* c = newelement("copy");
    c->head = newdat(a->head->data);
    EXPECT_EQ(alignrot(c), alignrot(a));
    kill_elementq(c);
    EXPECT_EQ(alignrot(r.get("I")), 0);  // instruments take no rotation
}

TEST(Store, GapsGoUnderOneHead)
{
    ring r(loadlines({"Camera K 250", "Gap VORAN 0 G1 -1 -1 1 1", "Scale 300", "Grating R 600",
                      "gap VORAN 1 G2 2 2 3 3"}));
    EXPECT_EQ(count_elements(r.head), 3);
    EXPECT_EQ(static_cast<focdat*>(r.get("K")->data)->scale, 300);  // K stayed current
    element* gh = r.get("gaphead");
    ASSERT_NE(gh, nullptr);
    EXPECT_EQ(gh->kw, GAP);
    EXPECT_EQ(r->next, gh);  // where the first Gap line stood
    gapdat* g = static_cast<gapdat*>(gh->data);
    EXPECT_STREQ(g->name, "G1");
    EXPECT_STREQ(g->next->name, "G2");
    EXPECT_EQ(g->next->ns, 1);
    EXPECT_EQ(g->next->x2b, 3);
    EXPECT_EQ(g->next->next, g);
}

TEST(Store, LookupAndCounts)
{
    ring r(loadlines({"Camera abc 1", "Camera ABC 2", "Grating R 1", "Grating S 1"}));
    EXPECT_EQ(static_cast<focdat*>(find_element(r.head, "Abc")->data)->scale, 1);
    EXPECT_EQ(find_element(r.head->next, "abc"), r.head->next);
    EXPECT_EQ(find_element(r.head, "zz"), nullptr);
    EXPECT_EQ(find_element(nullptr, "abc"), nullptr);
    EXPECT_EQ(count_elements(r.head), 4);
    EXPECT_EQ(count_types(r.head, GRAting), 2);
    EXPECT_EQ(count_types(r.head, Telescope), 0);
}

TEST(Store, NotesOfVoidLines)
{
    CaptureStdout();
    CaptureStderr();
    ring r(loadlines({"FOO 1", "END", "MAX_BUFFER 10 12"}));
    std::string out = GetCapturedStdout(), err = GetCapturedStderr();
    EXPECT_EQ(r.head, nullptr);
    EXPECT_NE(err.find(" ** Unrecognized keyword \"FOO\" found; set to Void.\n"), std::string::npos);
    EXPECT_EQ(err.find("END"), std::string::npos);
    EXPECT_NE(out.find("  Void Keyword \"FOO\", rest \"1\".\n"), std::string::npos);
    EXPECT_NE(out.find("  Void Keyword \"END\", rest \"\".\n"), std::string::npos);
    EXPECT_EQ(out.find("MAX_BUFFER"), std::string::npos);
}

// Mended: lines that would give a focal length of 0 or an infinite scale, a
// polynomial of absurd order, and type confusion through a shared name.
TEST(Store, RejectsUnsoundLines)
{
    CaptureStderr();
    ring r(loadlines({"Telescope T", "Collimator C 0", "Camera K nan", "Glass G 40 1 2",
                      "Subfield Q -3", "Grating GapHead 300", "Gap VORAN 0 G1 1 1 2 2",
                      "Grism A K 20 300", "Camera"}));
    std::string err = GetCapturedStderr();
    EXPECT_EQ(r.get("T")->data, nullptr);
    EXPECT_EQ(r.get("C")->data, nullptr);
    EXPECT_EQ(r.get("K")->data, nullptr);
    EXPECT_EQ(r.get("G")->data, nullptr);
    EXPECT_EQ(r.get("Q")->data, nullptr);
    EXPECT_EQ(r.get("GapHead")->kw, GRAting);
    EXPECT_EQ(static_cast<stgrism*>(r.get("A")->data)->eg, nullptr);
    for (const char* msg : {"optic data line 1: telescope without focal length; observations that use it "
                            "are refused: T",
                            "line 2: collimator without focal length; observations whose instrument holds it "
                            "are refused: C",
                            "line 3: a number that is not finite", "line 4: polynomial order",
                            "line 5: subfield count", "line 7: gap dropped",
                            "Grism A names \"K\", which is a Camera, not a Glass",
                            "line 9: element without a name"})
        EXPECT_NE(err.find(msg), std::string::npos) << msg;
}

// A telescope left without focal length, by its own line or by a FocLen or Scale
// line after it, loads without one and is known with that line; a FocLen line may
// also give one a telescope line left out.
TEST(Store, TelescopesWithoutFocalLength)
{
    CaptureStderr();
    ring r(loadlines({"Telescope A 0", "Telescope B 1000", "FocLen 0", "Telescope C", "Scale 2000",
                      "Telescope D 1000", "Camera E 0", "Telescope F 500", "Scale 0", "FocLen 700"}));
    std::string err = GetCapturedStderr();
    struct row {
        const char* name;
        int line;  // of the line that left it without, 0 for a telescope with one
        double scale;
    } rows[] = {{"A", 1, 0}, {"B", 3, 0}, {"C", 0, 2000}, {"D", 0, 1000}, {"E", 7, 0}, {"F", 0, 700}};
    for (const row& w : rows) {
        const element* e = r.get(w.name);
        const srcpos* at = unfocused(e);
        EXPECT_EQ(at ? at->line : 0, w.line) << w.name;
        const focdat* f = static_cast<const focdat*>(e->data);
        EXPECT_EQ(f ? f->scale : 0, w.scale) << w.name;
        EXPECT_EQ(f != nullptr, w.scale != 0) << w.name;
    }
    const std::string blind = ": telescope without focal length; observations that use it are refused: ";
    EXPECT_NE(err.find("optic data line 1" + blind + "A.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("optic data line 3" + blind + "B.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("refused: C"), std::string::npos) << err;
    EXPECT_EQ(err.find("refused: F"), std::string::npos) << err;
    EXPECT_NE(err.find("optic data line 7: camera without focal length; observations whose instrument holds it "
                       "are refused: E.\n"),
              std::string::npos)
        << err;
}

// So is a camera, collimator or reimager, by its own line or a FocLen or Scale line
// after it, and a FocLen line may give one its own line left out; each instrument
// that holds such a camera, itself or through an instrument it holds, is known with
// the camera's line, its name and the fault, and is not told again.
TEST(Store, InstrumentsHoldingACameraWithoutFocalLength)
{
    CaptureStderr();
    ring r(loadlines({"Camera K 0", "Camera L 0", "FocLen 250", "Collimator C 1600", "Scale 0", "Reimager R 0",
                      "Instrument A C L", "Instrument B K", "Instrument D A B", "Instrument E R", "Camera M 300",
                      "FocLen 0", "Instrument F Grism M"}));
    std::string err = GetCapturedStderr();
    struct row {
        const char* name;
        int line;  // of the line that left the member without, 0 for none
        const char* member;
    } rows[] = {{"A", 5, "C"}, {"B", 1, "K"}, {"D", 5, "C"}, {"E", 6, "R"}, {"F", 12, "M"}, {"L", 0, ""}};
    for (const row& w : rows) {
        std::string member, fault;
        const srcpos* at = unnamed_member(r.get(w.name), &member, &fault);
        EXPECT_EQ(at ? at->line : 0, w.line) << w.name;
        EXPECT_EQ(member, w.member) << w.name;
        EXPECT_EQ(fault, at ? "has no focal length" : "") << w.name;
    }
    EXPECT_EQ(static_cast<const focdat*>(r.get("L")->data)->scale, 250);
    EXPECT_EQ(unfocused(r.get("L")), nullptr);
    for (const char* e : {"K", "C", "R", "M"}) EXPECT_NE(unfocused(r.get(e)), nullptr) << e;
    const std::string blind = " without focal length; observations whose instrument holds it are refused: ";
    EXPECT_NE(err.find("optic data line 1: camera" + blind + "K.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("optic data line 5: collimator" + blind + "C.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("optic data line 6: reimager" + blind + "R.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("refused: L"), std::string::npos) << err;
    EXPECT_EQ(err.find("instrument \""), std::string::npos) << err;
}

// An Instrument line's member that names no element is told with its line, and the
// instrument, and one holding it, are known with that line and member; a name of
// an element further on, the disperser's placeholders in any case, and the kept
// line after an instrument (a further name, by design of the format) are not.
TEST(Store, InstrumentMembersThatNameNoElement)
{
    CaptureStderr();
    ring r(loadlines({"Camera K 250", "Instrument A K Kx grism Ky", "Field N 1 2 3 4", "Instrument B K Later",
                      "Instrument C B A", "Instrument D Grating K", "Camera Later 100"}));
    std::string err = GetCapturedStderr();
    struct row {
        const char* name;
        int line;  // of the line naming the member, 0 for an instrument without one
        const char* member;
    } rows[] = {{"A", 2, "Kx"}, {"B", 0, ""}, {"C", 2, "Kx"}, {"D", 0, ""}, {"K", 0, ""}};
    for (const row& w : rows) {
        std::string member;
        const srcpos* at = unnamed_member(r.get(w.name), &member);
        EXPECT_EQ(at ? at->line : 0, w.line) << w.name;
        EXPECT_EQ(member, w.member) << w.name;
        EXPECT_EQ(unfocused(r.get(w.name)), nullptr) << w.name;
    }
    const std::string unnamed = "optic data line 2: instrument \"A\" has a member that names no element; "
                                "observations that use it are refused: ";
    EXPECT_NE(err.find(unnamed + "Kx.\n"), std::string::npos) << err;
    EXPECT_NE(err.find(unnamed + "Ky.\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("Field"), std::string::npos) << err;
    EXPECT_EQ(err.find("\"B\""), std::string::npos) << err;
    EXPECT_EQ(err.find("\"C\""), std::string::npos) << err;
    EXPECT_EQ(err.find("\"D\""), std::string::npos) << err;
}

// Mended: the reader forgets the element it was filling when a file ends, so a
// second file cannot write into a ring that was freed in between.
TEST(Store, StateEndsWithTheFile)
{
    kill_elementq(loadlines({"Camera K 250"}));
    ring r(loadlines({"Scale 5", "Camera L 1"}));
    EXPECT_EQ(static_cast<focdat*>(r.get("L")->data)->scale, 1);
}

TEST(Store, FreesEveryKind)
{
    element* all = loadlines({"Glass G 1 0 2.25", "Telescope T 1000", "RMOD 1 0 1", "TMOD 1 0 1",
                             "WMOD 1 0 1", "FocCurv 0 1", "Grating R 1", "Angle A 1",
                             "Grism S G 1 1", "EGrism E 1 G 1 1 G 1", "Echelle X G",
                             "Detector D 1 1 1", "Subfield Q 2", "tran 0 1 1 0 1 0",
                             "Instrument I T R", "Reflection M", "Filter F",
                             "Gap VORAN 0 G1 1 1 2 2", "ALIGNROT 3"});
    mdebug = 1;
    CaptureStdout();
    kill_elementq(all);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("  - I (Instrument) ->"), std::string::npos);
    EXPECT_NE(out.find(" Done."), std::string::npos);
    mdebug = 0;
}

TEST(Poly, ReadAndEvaluate)
{
    EXPECT_EQ(read_poly("0 0"), nullptr);
    EXPECT_EQ(read_poly("-1 2"), nullptr);
    EXPECT_EQ(read_poly("34 1"), nullptr);
    poly* c = read_poly("0 2.5");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(eval(c, 7), 2.5);
    poly* q = read_poly("2 1");
    EXPECT_EQ(q->order, 2);
    EXPECT_EQ(eval(q, 3), 1);
    poly* p = read_poly("2 1 -2 0.5");
    EXPECT_EQ(eval(p, 4), 1 - 8 + 8);
    EXPECT_EQ(eval(nullptr, 4), 0);
    freepoly(c);
    freepoly(q);
    freepoly(p);
    EXPECT_EQ(read_cpoly("0 0 0"), nullptr);
    cpoly* z = read_cpoly("1 1 1 0 1");  // (1+i) + i z
    vect2 v = ceval(z, vect2{2, 0});
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 3);
    freecpoly(z);
}

TEST(Poly, SubfieldTransform)
{
    struct row {
        const char* text;
        vect2 z, want;
    } rows[] = {
        {"2 1 0 2 0 3 0", {0, 1}, {1, -1}},          // c0 + c1 z + c2 conj z
        {"1 2 0 5 0", {0, 1}, {5, 2}},               // c1 + c0 z
        {"3 1 0 2 0 3 0 4 0", {1, 1}, {7, 3}},       // c1 + c0 z + c3 conj z + c2 z^2
        {"0 7 8", {3, 3}, {7, 8}},
    };
    for (const row& r : rows) {
        cpoly* p = read_cpoly(r.text);
        vect2 v = deval(p, r.z);
        EXPECT_DOUBLE_EQ(v.x, r.want.x) << r.text;
        EXPECT_DOUBLE_EQ(v.y, r.want.y) << r.text;
        freecpoly(p);
    }
    vect2 none = deval(nullptr, vect2{1, 1});
    EXPECT_EQ(none.x, 0);
}

TEST(Poly, Show)
{
    poly* p = read_poly("1 1 2");
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    showpoly(p, f);
    cpoly* c = read_cpoly("0 1 2");
    showcpoly(c, f);
    fclose(f);
    EXPECT_STREQ(buf, "(1){ 1.0000000e+00,  2.0000000e+00}(0){<      1.000000,       2.000000>}");
    free(buf);
    freepoly(p);
    freecpoly(c);
}

TEST(Poly, Sfloc)
{
    ring r(loadlines({"Subfield Q 3", "limit 0 0 10 0 3", "limit 1 0 10 3 6", "limit 5 0 1 0 1"}));
    const sfset* s = static_cast<sfset*>(r.get("Q")->data);
    EXPECT_EQ(sfloc(vect2{5, 3}, s), 0);  // shared edge: the lower index
    EXPECT_EQ(sfloc(vect2{5, 4}, s), 1);
    EXPECT_EQ(sfloc(vect2{11, 4}, s), -1);
    EXPECT_EQ(sfloc(vect2{0, 0}, nullptr), -1);
}

TEST(Store, FindErrors)
{
    CaptureStdout();
    ring good(loadlines({"Glass G 1 0 2.25", "Grism A G 1 1", "Collimator C 100",
                         "Instrument I C GRISM"}));
    EXPECT_EQ(find_errors(good.head), 0);
    ring bad(loadlines({"Grism A nope 1 1", "Telescope T", "Instrument I T GRATING typo",
                        "Subfield Q 1"}));
    EXPECT_EQ(find_errors(bad.head), 5);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("no element named typo"), std::string::npos);
    EXPECT_NE(out.find("no element can stand for GRATING"), std::string::npos);
}
