// The pair test with each of its rules, the windowed scan over the sorted ring,
// the counts and their checks, on footprints made by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "cfltest.h"
#include "engine/sortq.h"

namespace {

using names = std::vector<std::string>;

// An instrument, or a front end of n subfields with the given boxes, by name.
struct elements {
    element* e = nullptr;
    explicit elements(std::initializer_list<const char*> lines) : e(loadlines(lines)) {}
    ~elements() { kill_elementq(e); }
    element* get(const char* name) const { return find_element(e, name); }
};

spect* images(std::initializer_list<double> xs)
{
    spect* head = nullptr;
    for (auto it = std::rbegin(xs); it != std::rend(xs); ++it) {
        spect* s = boxat(*it);
        s->next = head;
        head = s;
    }
    return head;
}

}  // namespace

using Conflicts = scanfix;

// The boundary test of an object with itself.
TEST_F(Conflicts, Boundary)
{
    elements el({"Instrument VORAN_sc", "Instrument TELK3_NOR"});
    const bbox inside = {{-5, 5}, {-5, 5}}, off = {{50, 70}, {-5, 5}};
    const bbox corner = {{50, 59}, {50, 59}};  // in the box, far corner at r = 83.4
    struct row {
        const char* what;
        int type;
        bbox bd, dimg;
        const char* inst;
        double vrad, x;
        int k;
        names records;
        const char* said;
    } rows[] = {
        {"target inside", OBJ_OBJECT, inside, inside, nullptr, 100, 0, 0, {}, ""},
        {"target off the detector", OBJ_OBJECT, off, inside, nullptr, 100, 0, 1, {"-:1"},
         " Spect. t outside (detector/mask) boundary.\n"},
        {"star image off", OBJ_REFERENCE, inside, off, nullptr, 100, 0, 0, {"-:1"},
         " Reference t outside detector/mask.\n"},
        {"star spectrum off, image on", OBJ_REFERENCE, off, inside, nullptr, 100, 0, 0, {}, ""},
        {"gap", OBJ_GAP, off, off, nullptr, 100, 400, 0, {}, ""},
        {"area", OBJ_AREA, off, off, nullptr, 100, 400, 0, {}, ""},
        {"VORAN target past the circle", OBJ_OBJECT, corner, inside, "VORAN_sc", 80, 0, 1,
         {"-:1"}, " Spect. t outside (detector/mask) boundary.\n"},
        {"VORAN target within the circle", OBJ_OBJECT, corner, inside, "VORAN_sc", 84, 0, 0, {}, ""},
        {"other target past the circle", OBJ_OBJECT, corner, inside, "TELK3_NOR", 80, 0, 0, {}, ""},
        {"TELK3 star past the circle", OBJ_REFERENCE, inside, corner, "TELK3_NOR", 80, 0, 0,
         {"-:1"}, " Reference t outside detector/mask.\n"},
        {"VORAN star past the circle", OBJ_REFERENCE, inside, corner, "VORAN_sc", 80, 0, 0, {}, ""},
        {"target off the mask", OBJ_OBJECT, inside, inside, nullptr, 100, 309.2, 1, {"-:1"},
         " Spect. t outside (detector/mask) boundary.\n"},
        {"target at the mask edge", OBJ_OBJECT, inside, inside, nullptr, 100, 308.9, 0, {}, ""},
    };
    for (const row& r : rows) {
        a->Instr_mt = r.inst ? el.get(r.inst) : nullptr;
        a->Detect->vrad = r.vrad;
        objq* q = placed("t", r.type, boxspect(r.bd.x.lo, r.bd.x.hi, r.bd.y.lo, r.bd.y.hi, 0), r.x);
        q->val->dimg = r.dimg;
        q->slit.width = 1;
        std::string said;
        EXPECT_EQ(test(q, q, &said), r.k) << r.what;
        EXPECT_EQ(records_of(q), r.records) << r.what;
        EXPECT_EQ(said, r.said) << r.what;
        EXPECT_EQ(q->val->ncf, static_cast<int>(r.records.size())) << r.what;
        kill_objq(q);
    }
    EXPECT_EQ(Noutdet, 5);
    a->Instr_mt = nullptr;
}

// The target message stops after six in a run, the star message never does; the
// count goes on. Nothing is said while a trial is under way.
TEST_F(Conflicts, BoundaryMessageLimit)
{
    objq* t = placed("t", OBJ_OBJECT, boxspect(50, 70, 0, 1, 60));
    objq* s = placed("s", OBJ_REFERENCE, boxat(0));
    s->val->dimg = {{70, 71}, {0, 1}};
    std::string said, all;
    for (int i = 0; i < 8; ++i) {
        test(t, t, &said);
        all += said;
    }
    std::string six;
    for (int i = 0; i < 6; ++i) six += " Spect. t outside (detector/mask) boundary.\n";
    EXPECT_EQ(all, six);
    EXPECT_EQ(Noutdet, 8);
    test(s, s, &said);
    EXPECT_EQ(said, " Reference s outside detector/mask.\n");
    Tobj = s;
    test(s, s, &said);
    EXPECT_EQ(said, "");
    EXPECT_EQ(Noutdet, 10);
    EXPECT_EQ(s->val->ncf, 1);  // none for the trial
    Tobj = nullptr;
    kill_objq(ring_of({t, s}));
}

// On a slicer mask the requested slit must lie inside its own subfield.
TEST_F(Conflicts, SubfieldBoundary)
{
    elements el({"Subfield QUILL1 2", "limit 0 -10 10 -5 5", "limit 1 20 40 -5 5",
                 "Colimator QUILL2 1500"});
    a->Frontend = el.get("QUILL1");
    Maskx = M_quill;
    struct row {
        int type, sfx;
        double fx;
        int k;
    } rows[] = {
        {OBJ_OBJECT, 0, 0, 0},   {OBJ_OBJECT, 0, 9, 1},  {OBJ_OBJECT, 1, 30, 0},
        {OBJ_OBJECT, 1, 0, 1},   {OBJ_OBJECT, -1, 0, 1}, {OBJ_OBJECT, 2, 0, 1},
        {OBJ_GAP, -1, 0, 0},
    };
    for (const row& r : rows) {
        objq* q = placed("t", r.type, boxat(0));
        q->sfx = r.sfx;
        q->fpos = {r.fx, 0};
        q->islit = {0, RECTANGLE, 1, 2, 2, 0};
        EXPECT_EQ(test(q, q), r.k) << r.sfx << " " << r.fx;
        Maskx = M_voran;
        EXPECT_EQ(test(q, q), 0) << "not a slicer mask";
        Maskx = M_quill;
        kill_objq(q);
    }
    // A front end of another kind holds no subfield table to be outside of.
    a->Frontend = el.get("QUILL2");
    objq* q = placed("t", OBJ_OBJECT, boxat(0));
    EXPECT_EQ(test(q, q), 0);
    kill_objq(q);
    a->Frontend = nullptr;
}

// A stale slicer mask type from an earlier observation does not flag the next
// observation's targets: the scan takes the type from its own observation.
TEST_F(Conflicts, ScanTakesMaskTypeFromObservation)
{
    elements el({"Instrument VORAN_sc", "Instrument VORAN_gdl", "Subfield QUILL1 1",
                 "limit 0 -10 10 -5 5"});
    a->Instr_mt = el.get("VORAN_sc");
    a->ob = placed("t", OBJ_OBJECT, boxat(0));
    Maskx = M_quill;
    EXPECT_EQ(scan_conflicts(a), 0);
    EXPECT_EQ(Maskx, M_voran);
    EXPECT_EQ(a->ob->val->ncf, 0);
    // The slicer's own observation tests subfields in its first scan too.
    a->Instr_mt = el.get("VORAN_gdl");
    a->Frontend = el.get("QUILL1");
    testing::internal::CaptureStdout();
    EXPECT_EQ(scan_conflicts(a), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Spect. t outside (detector/mask) boundary.\n");
    EXPECT_EQ(Maskx, M_quill);
    a->Instr_mt = a->Frontend = nullptr;
}

TEST_F(Conflicts, DuplicatePosition)
{
    DeltaX = 100;
    objq* p = placed("p", OBJ_OBJECT, boxat(0), 0, 0, 2);
    objq* s = placed("s", OBJ_OBJECT, boxat(5), 0.3, -0.2, 1);
    p->slit.width = 1;
    s->slit.width = 0.8;
    std::string said;
    EXPECT_EQ(test(p, s, &said), 0);
    EXPECT_EQ(said, " Duplicate mask position for s and p.\n");  // earlier input first
    EXPECT_EQ(records_of(p), names{"s:5"});
    EXPECT_EQ(records_of(s), names{"p:5"});
    EXPECT_EQ(Nduppos, 1);
    // Past half the wider slit in x, and against a gap: none.
    s->smpos.x = 0.5;
    EXPECT_EQ(test(p, s, &said), 0);
    s->smpos.x = 0;
    s->type = OBJ_GAP;
    EXPECT_EQ(test(p, s, &said), 0);
    EXPECT_EQ(p->val->ncf, 1);
    // The message stops after six, the count does not; spectra still count.
    s->type = OBJ_OBJECT;
    s->val->sod = kill_spect(s->val->sod);
    s->val->sod = boxat(0.5);
    Nduppos = 6;
    EXPECT_EQ(test(p, s, &said), 1);
    EXPECT_EQ(said, "");
    EXPECT_EQ(Nduppos, 7);
    EXPECT_EQ(records_of(p), (names{"s:3", "s:5", "s:5"}));
    kill_objq(ring_of({p, s}));
}

TEST_F(Conflicts, AlignmentStars)
{
    DeltaX = 100;
    objq* p = placed("s1", OBJ_REFERENCE, boxat(0));
    objq* s = placed("s2", OBJ_REFERENCE, boxat(0.2));  // spectra overlap: no matter
    p->val->dimg = {{0, 1}, {0, 1}};
    s->val->dimg = {{0.5, 1.5}, {0.5, 1}};
    std::string said;
    EXPECT_EQ(test(p, s, &said), 0);
    EXPECT_EQ(p->val->ncf + s->val->ncf, 0);
    a->Flag |= OF_AUTOREF;
    EXPECT_EQ(test(p, s, &said), 1);
    EXPECT_EQ(said, " Image conflict between s1 and s2.\n");
    EXPECT_EQ(records_of(p), names{"s2:5"});
    EXPECT_EQ(records_of(s), names{"s1:5"});
    s->val->dimg = {{1.5, 2}, {0, 1}};
    EXPECT_EQ(test(p, s, &said), 0);
    kill_objq(ring_of({p, s}));
}

// A star's direct image in a gap, tested from either side; gaps meet no other test.
TEST_F(Conflicts, StarsAndGaps)
{
    DeltaX = 100;
    a->dlevel = 2;
    objq* st = placed("st", OBJ_REFERENCE, boxat(3));
    objq* g = placed("g", OBJ_GAP, boxspect(0.5, 0.7, -60, 60, 0.6));
    objq* g2 = placed("g2", OBJ_GAP, boxspect(0.4, 0.8, -60, 60, 0.6));
    st->val->dimg = {{0, 1}, {0, 1}};
    std::string said;
    EXPECT_EQ(test(st, g, &said), 1);
    EXPECT_EQ(said, " Alignment st falls in gap g.\n");
    EXPECT_EQ(test(g, st, &said), 1);
    EXPECT_EQ(said, " Alignment st falls in gap g.\n");
    EXPECT_EQ(records_of(st), (names{"g:3", "g:3"}));
    EXPECT_EQ(records_of(g), (names{"st:3", "st:3"}));
    EXPECT_EQ(test(g, g2, &said), 0);  // overlapping gaps
    st->val->dimg = {{2, 3}, {0, 1}};
    st->val->sod = kill_spect(st->val->sod);
    st->val->sod = boxat(0.6);  // its spectrum on the gap: no conflict
    EXPECT_EQ(test(st, g, &said), 0);
    EXPECT_EQ(g2->val->ncf, 0);
    kill_objq(ring_of({st, g, g2}));
}

TEST_F(Conflicts, SpectrumOverlap)
{
    DeltaX = 100;
    a->dlevel = 2;
    for (int t : {OBJ_OBJECT, OBJ_AREA, OBJ_REFERENCE, OBJ_GAP}) {
        objq* p = placed("p", OBJ_OBJECT, boxat(0));
        objq* s = placed("s", t, boxat(0.9));
        std::string said;
        EXPECT_EQ(test(p, s, &said), 1) << t;
        EXPECT_EQ(said, " Spectrum overlap between p and s.\n") << t;
        EXPECT_EQ(records_of(p), names{"s:3"});
        EXPECT_EQ(records_of(s), names{"p:3"});
        s->val->sod = kill_spect(s->val->sod);
        s->val->sod = boxat(1.1);
        EXPECT_EQ(test(p, s, &said), 0) << t;
        kill_objq(ring_of({p, s}));
    }
}

// Extra-order images of targets conflict with spectra of targets and areas; a
// star's images with targets' spectra, never a target's images with a star's.
TEST_F(Conflicts, ImageOverlapDirections)
{
    DeltaX = 100;
    a->dlevel = 2;
    struct row {
        int tp, ts;
        bool pimg;  // the image is pri's (else sec's)
        int k;
        const char* said;
    } rows[] = {
        {OBJ_OBJECT, OBJ_OBJECT, true, 1, " Spectrum overlap between image of p and s.\n"},
        {OBJ_OBJECT, OBJ_OBJECT, false, 1, " Spectrum overlap between p and image of s.\n"},
        {OBJ_OBJECT, OBJ_AREA, true, 1, " Spectrum overlap between image of p and s.\n"},
        {OBJ_OBJECT, OBJ_REFERENCE, true, 0, ""},
        {OBJ_REFERENCE, OBJ_OBJECT, true, 1, " Spectrum overlap between image of p and s.\n"},
        {OBJ_OBJECT, OBJ_REFERENCE, false, 1, " Spectrum overlap between p and image of s.\n"},
        {OBJ_REFERENCE, OBJ_OBJECT, false, 0, ""},
        {OBJ_OBJECT, OBJ_GAP, true, 0, ""},
    };
    for (const row& r : rows) {
        objq* p = placed("p", r.tp, boxat(0));
        objq* s = placed("s", r.ts, boxat(5));
        (r.pimg ? p : s)->val->img = images({20, r.pimg ? 5.0 : 0.0});
        std::string said;
        EXPECT_EQ(test(p, s, &said), r.k) << r.tp << r.ts << r.pimg;
        EXPECT_EQ(said, r.said) << r.tp << r.ts << r.pimg;
        EXPECT_EQ(records_of(p), r.k ? names{"s:4"} : names{});
        kill_objq(ring_of({p, s}));
    }
}

// At debug level 4 a pair with three records or more is named with their number,
// the duplicate among them, though only the other two count.
TEST_F(Conflicts, ManyRecordsForOnePair)
{
    DeltaX = 100;
    a->dlevel = 4;
    objq* p = placed("p", OBJ_OBJECT, boxat(0));
    objq* s = placed("s", OBJ_OBJECT, boxat(0.5));
    p->slit.width = 1;
    p->val->img = images({0.5});
    std::string said;
    EXPECT_EQ(test(p, s, &said), 2);
    EXPECT_EQ(said, " Duplicate mask position for p and s.\n"
                    " Spectrum overlap between p and s.\n"
                    " Spectrum overlap between image of p and s.\n"
                    " 3 conflicts between p and s.\n");
    EXPECT_EQ(records_of(s), (names{"p:4", "p:3", "p:5"}));
    kill_objq(ring_of({p, s}));
}

// Eleven images are examined; a twelfth is reported, untested.
TEST_F(Conflicts, ImageLimit)
{
    DeltaX = 100;
    for (int n : {11, 12})
        for (bool own : {true, false}) {
            objq* p = placed("p", OBJ_OBJECT, boxat(0));
            objq* s = placed("s", OBJ_OBJECT, boxat(5));
            std::vector<double> xs(n, 50.0);
            xs.back() = own ? 5 : 0;  // only the last image overlaps
            spect* head = nullptr;
            for (auto it = xs.rbegin(); it != xs.rend(); ++it) {
                spect* im = boxat(*it);
                im->next = head;
                head = im;
            }
            (own ? p : s)->val->img = head;
            std::string said;
            EXPECT_EQ(test(p, s, &said), n == 11 ? 1 : 0) << n << own;
            EXPECT_EQ(said, n == 11 ? "" : own ? " *** Debug exit 1!!\n" : " *** Debug exit 2!!\n");
            kill_objq(ring_of({p, s}));
        }
}

TEST_F(Conflicts, Unplaced)
{
    objq* p = mkobj("p", OBJ_OBJECT, OBF_ACTIVE, false);
    objq* s = placed("s", OBJ_OBJECT, boxat(0));
    objq* u = mkobj("u", OBJ_OBJECT, OBF_ACTIVE, true);
    std::string said;
    EXPECT_EQ(test(p, s, &said), 0);
    EXPECT_EQ(said, " *!(FC) Pri p active without objval!\n");
    EXPECT_EQ(test(u, s, &said), 0);
    EXPECT_EQ(said, " *!(FC) Pri u active without sod!\n");
    EXPECT_EQ(test(s, p, &said), 0);
    EXPECT_EQ(said, " *!(FC) Sec p active without objval!\n");
    EXPECT_EQ(test(s, u, &said), 0);
    EXPECT_EQ(said, " *!(FC) Sec u active without sod!\n");
    p->flag = u->flag = 0;
    EXPECT_EQ(test(p, s, &said) + test(s, u, &said), 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(test(nullptr, s) + test(s, nullptr), 0);
    kill_objq(ring_of({p, s, u}));
}

// A(0), B(1), C(10) with the window 2.5: A-B is tested, the walk ends at C; D
// after C in the ring is not reached though its footprint meets A's.
TEST_F(Conflicts, WindowEndsTheWalk)
{
    objq* A = placed("A", OBJ_OBJECT, boxspect(-0.5, 0.6, -10, 10, 0));
    objq* B = placed("B", OBJ_OBJECT, boxat(1));
    objq* C = placed("C", OBJ_OBJECT, boxat(10));
    objq* D = placed("D", OBJ_OBJECT, boxat(0.3));
    a->ob = ring_of({A, B, C, D});
    EXPECT_EQ(test(A, C), -1);
    EXPECT_EQ(seek_conflict(A, 1, a), 1);
    EXPECT_EQ(records_of(A), names{"B:3"});
    EXPECT_EQ(D->val->ncf, 0);
    DeltaX = 2.5;
    A->val->sod->center.x = 7.5;  // exactly the window away from C: tested
    EXPECT_EQ(test(A, C), 0);
}

// Three footprints that all overlap: each pair once from each side, although the
// window holds the whole ring.
TEST_F(Conflicts, NoWrapAround)
{
    a->ob = ring_of({placed("a", OBJ_OBJECT, boxat(0)), placed("b", OBJ_OBJECT, boxat(0.2)),
                     placed("c", OBJ_OBJECT, boxat(0.4))});
    EXPECT_EQ(scan_conflicts(a), 3);
    EXPECT_EQ(records_of(a->ob), (names{"c:3", "b:3"}));
    EXPECT_EQ(records_of(a->ob->next), (names{"c:3", "a:3"}));
    EXPECT_EQ(records_of(a->ob->last), (names{"b:3", "a:3"}));
    EXPECT_EQ(count_conobj(a->ob), 6);
}

TEST_F(Conflicts, ScanReport)
{
    a->dlevel = 2;
    a->ob = ring_of({placed("a", OBJ_OBJECT, boxat(0)), placed("b", OBJ_OBJECT, boxat(0.2))});
    testing::internal::CaptureStdout();
    EXPECT_EQ(scan_conflicts(a), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Scan delta = 1.10 vs. old 2.5 mm.\n"
              " Spectrum overlap between a and b.\n"
              " Got 1 conflicts for \"a\".\n");
}

// A slit imaged at one end of its footprint: the window reaches the partner whose
// box overlaps, which the largest extent alone (11 mm here) does not.
TEST_F(Conflicts, WindowForOffCentreSlits)
{
    objq* p = placed("p", OBJ_OBJECT, boxspect(0, 10, -10, 10, 0));
    objq* s = placed("s", OBJ_OBJECT, boxspect(5, 15, -10, 10, 15));
    a->ob = ring_of({p, s});
    EXPECT_EQ(bigest_bounding_box(a->ob), 10);
    DeltaX = 1.1 * bigest_bounding_box(a->ob);
    EXPECT_EQ(test(p, s), -1);
    EXPECT_EQ(scan_window(a->ob), 20);
    EXPECT_EQ(scan_conflicts(a), 1);
    EXPECT_NEAR(DeltaX, 22, 1e-12);
    EXPECT_EQ(records_of(p), names{"s:3"});
}

TEST_F(Conflicts, BiggestBox)
{
    objq* w = placed("w", OBJ_OBJECT, boxspect(0, 1500, 0, 1, 0));
    objq* e = placed("e", OBJ_OBJECT, boxspect(0, 1000, 0, 1, 0));
    objq* n = placed("n", OBJ_OBJECT, boxspect(0, 5, 0, 1, 0));
    objq* off = placed("off", OBJ_OBJECT, boxspect(0, 50, 0, 1, 0));
    off->flag = 0;
    objq* r = ring_of({w, e, n, off});
    testing::internal::CaptureStdout();
    EXPECT_EQ(bigest_bounding_box(r), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " *Node w bbx = 0 1500\n");
    EXPECT_EQ(bigest_bounding_box(nullptr), 0);
    kill_objq(r);
}

TEST_F(Conflicts, AddRecords)
{
    objq* p = placed("p", OBJ_OBJECT, boxat(0));
    objq* s = placed("s", OBJ_OBJECT, boxat(0));
    objq* r = ring_of({p, s});
    const int saved = dodebug;
    dodebug = 2;
    testing::internal::CaptureStdout();
    cfl* c = add_conflict(p, s, 3, 0);
    add_conflict(p, nullptr, 1, 0);
    dodebug = saved;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " -- Secondary add_conflict s - p type 3\n"
              " -- Secondary add_conflict NULL - p type 1\n");
    EXPECT_EQ(c->obj(), p);
    EXPECT_EQ(records_of(p), (names{"-:1", "s:3"}));
    EXPECT_EQ(records_of(s), names{"p:3"});
    EXPECT_EQ(find_cfl(s), s->val->cfq);
    // The trial object records nothing, not even through its partner.
    Tobj = s;
    EXPECT_EQ(add_conflict(s, p, 3, 0), s->val->cfq);
    DeltaX = 10;
    EXPECT_EQ(test(s, p), 1);
    EXPECT_EQ(s->val->ncf + p->val->ncf, 3);
    EXPECT_EQ(seek_conflict(p, 1, a), 1);  // clears the trial first
    EXPECT_EQ(Tobj, nullptr);
    EXPECT_EQ(add_conflict(nullptr, p, 3, 0), nullptr);
    testing::internal::CaptureStdout();
    check_cfcount(r, "t");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " t Total conflicts = 5.\n");
    kill_objq(r);
}

// A record leaves with the one entered from the other side; one made while the
// partner is the trial copy has none, and taking the trial's held record as its
// partner would strip a third object's record.
TEST_F(Conflicts, RecordsLeaveInPairs)
{
    objq* p = placed("p", OBJ_OBJECT, boxat(0));
    objq* s = placed("s", OBJ_OBJECT, boxat(0));
    objq* q = placed("q", OBJ_OBJECT, boxat(0));
    objq* r = ring_of({p, s, q});
    add_conflict(p, s, 3, 0);
    add_conflict(s, p, 4, 0);
    add_conflict(q, s, 3, 0);
    Tobj = s;
    add_conflict(p, s, 3, 0);
    Tobj = nullptr;
    EXPECT_EQ(records_of(s), (names{"q:3", "p:4", "p:3"}));
    EXPECT_EQ(set_inactive(s), 3);
    EXPECT_EQ(records_of(q), names{});
    EXPECT_EQ(records_of(p), names{"s:3"});
    EXPECT_EQ(p->val->ncf, 1);
    EXPECT_EQ(set_inactive(p), 1);
    EXPECT_EQ(p->val->ncf + s->val->ncf + q->val->ncf, 0);
    kill_objq(r);
}

TEST_F(Conflicts, CountChecks)
{
    cfl* all = nullptr;
    objq* p = placed("p", OBJ_OBJECT, boxat(0));
    objq* s = placed("s", OBJ_OBJECT, boxat(0));
    objq* r = ring_of({p, s, mkobj("x", OBJ_OBJECT, 0, false)});
    cflpair(p, s, 3, &all);
    p->val->ncf = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(count_conobj(r), 3);
    check_cfcount(r, "t");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " ** 3 conf. counts, 2 nodes.\n"
              " t Node p type 3, ncf=2, count=1\n"
              " t Total cfl=2, total ncf=3, total csq=2.\n");
    p->val->ncf = 1;
    testing::internal::CaptureStdout();
    check_cfcount(r, "t");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " t Total conflicts = 2.\n");
    kill_objq(r);
}

// A random field of footprints with slits anywhere in them: the scan finds every
// pair of active objects whose boxes meet, once from each side, and no other;
// random deactivations then leave the counts and records in agreement.
TEST_F(Conflicts, RandomFieldAgainstAllPairs)
{
    std::mt19937 gen(2024);
    std::uniform_real_distribution<double> u(0, 1);
    const int n = 2000;
    std::vector<objq*> v;
    for (int i = 0; i < n; ++i) {
        double w = 0.05 + 1.95 * u(gen), lo = -55 + 108 * u(gen);
        double y0 = -55 + 95 * u(gen), h = 2 + 13 * u(gen);
        std::string name = "o" + std::to_string(i);
        objq* q = placed(name.c_str(), u(gen) < 0.1 ? OBJ_AREA : OBJ_OBJECT,
                         boxspect(lo, lo + w, y0, y0 + h, lo + w * u(gen)), lo, y0);
        q->slit.width = 0;
        if (u(gen) < 0.2) q->flag = 0;
        v.push_back(q);
    }
    std::map<std::string, std::set<std::string>> want;
    size_t pairs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            objq *p = v[i], *q = v[j];
            if (!(p->flag & q->flag & OBF_ACTIVE)) continue;
            bbox b = p->val->sod->bb, c = q->val->sod->bb;
            if (b.x.lo > c.x.hi || c.x.lo > b.x.hi || b.y.lo > c.y.hi || c.y.lo > b.y.hi) continue;
            want[p->dat.name].insert(q->dat.name);
            want[q->dat.name].insert(p->dat.name);
            ++pairs;
        }
    ASSERT_GT(pairs, 1000u);
    std::shuffle(v.begin(), v.end(), gen);
    a->ob = sort_obj(ring_of(v), sort_decide);
    a->dlevel = 0;
    EXPECT_EQ(scan_conflicts(a), static_cast<int>(pairs));
    for (objq* q : v) {
        std::multiset<std::string> got;
        for (cfl* c = q->val->cfq; c; c = c->fwd()) {
            EXPECT_EQ(c->type(), 3);
            got.insert(c->other()->dat.name);
        }
        const std::set<std::string>& w = want[q->dat.name];
        EXPECT_EQ(got, std::multiset<std::string>(w.begin(), w.end())) << q->dat.name;
    }
    EXPECT_EQ(count_conobj(a->ob), static_cast<int>(2 * pairs));

    for (int i = 0; i < 300; ++i) {
        objq* q = v[gen() % n];
        const int had = (q->flag & OBF_ACTIVE) ? q->val->ncf : 0;
        EXPECT_EQ(set_inactive(q), had);
        EXPECT_EQ(q->val->cfq, nullptr);
    }
    std::string said;
    testing::internal::CaptureStdout();
    const int left = count_conobj(a->ob);
    check_cfcount(a->ob, "r");
    said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, " r Total conflicts = " + std::to_string(left) + ".\n");
    for (objq* q : v)
        for (cfl* c = q->val->cfq; c; c = c->fwd()) EXPECT_TRUE(c->other()->flag & OBF_ACTIVE);
}
