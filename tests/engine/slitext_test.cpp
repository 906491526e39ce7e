// Slit extension on small masks placed by hand with the bundled optics, and the
// wing-chip hole patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/intervals.h"
#include "engine/conflict.h"
#include "engine/cutcfg.h"
#include "engine/deconflict.h"
#include "engine/footprint.h"
#include "engine/skypos.h"
#include "engine/slitext.h"
#include "engine/smdf.h"
#include "engine/sortq.h"
#include "optest.h"
#include "skytest.h"
#include "textcmp.h"

namespace {

const setup LC300 = {"VORAN_lc", "VORAN_300A", 4500, 8500, 6500};

// An observation with slit extension asked for and a mask of radius r (mm); it
// owns the objects placed on it.
struct mask {
    Obs* a;
    double saved_rad;
    int made = 0;
    explicit mask(double r, const setup& s = LC300) : a(observe(s)), saved_rad(D_maskrad)
    {
        D_maskrad = r;
        a->slext = 1;
        Tobj = nullptr;
        Noutdet = Nduppos = 0;
    }
    ~mask()
    {
        kill_obs(a);
        D_maskrad = saved_rad;
    }
    mask(const mask&) = delete;
    mask& operator=(const mask&) = delete;
    // An object at mask position (x, y) with its footprint and direct image.
    objq* add(double x, double y, slit s, int type = OBJ_OBJECT)
    {
        objq* q = slitobj(x, y, s);
        q->islit = s;
        q->type = type;
        q->order = ++made;
        q->dat.priority = 3;
        q->val = static_cast<objval*>(calloc(1, sizeof(objval)));
        q->val->sod = getspect(a, q, a->order, a->pb);
        q->val->dimg = direct_loc(a, q);
        if (a->ex_order & 2 && type == OBJ_OBJECT)
            for (int dir : {1, -1}) images(q, dir);
        a->ob = push_obj(q, a->ob);
        return q;
    }
    objq* add(double x, double y) { return add(x, y, default_slit_mm(a)); }
    // Extra-order footprints beyond the observation's order in steps of dir, while
    // they fall on the detector.
    void images(objq* q, int dir)
    {
        for (int n = a->order + dir; std::abs(n) < 20; n += dir) {
            spect* s = getspect(a, q, n, a->pb);
            if (s->on_det == OV_NONE) {
                kill_spect(s);
                return;
            }
            s->next = q->val->img;
            q->val->img = s;
        }
    }
    std::string extend()
    {
        testing::internal::CaptureStdout();
        extend_slits(a);
        return testing::internal::GetCapturedStdout();
    }
    // Conflicts found by a fresh scan of the whole ring (records of earlier scans
    // dropped first).
    int conflicts()
    {
        objq* q = a->ob;
        do {
            if (q->val)
                while (q->val->cfq) drop_conflict(q->val->cfq, 1);
            q = q->next;
        } while (q != a->ob);
        a->ob = sort_obj(a->ob, sort_decide);
        testing::internal::CaptureStdout();
        int n = scan_conflicts(a);
        testing::internal::GetCapturedStdout();
        return n;
    }
};

// The limit of a slit end of half-width h along the mask's x axis from the centre.
double edge_limit(double r, double h)
{
    return std::sqrt(r * r - h * h);
}

}  // namespace

// A lone slit at the mask centre grows on both sides until its corners reach the
// mask circle, to within the finest tolerance used before extending (0.0005 mm).
TEST(SlitExtension, LoneSlitReachesMaskEdge)
{
    mask m(20);
    objq* q = m.add(0, 0);
    const double lim = edge_limit(20, q->slit.width / 2);
    EXPECT_EQ(m.extend(), "");
    EXPECT_LE(q->slit.alen, lim);
    EXPECT_GT(q->slit.alen, lim - 0.0005);
    EXPECT_LE(q->slit.blen, lim);
    EXPECT_GT(q->slit.blen, lim - 0.0005);
    EXPECT_EQ(q->islit.alen, q->slit.alen);
    EXPECT_EQ(m.a->slext, 3);
    EXPECT_EQ(q->val->stat[0], 0);
    EXPECT_EQ(q->val->stat[1], 0);
    spect* fresh = getspect(m.a, q, m.a->order, m.a->pb);
    EXPECT_DOUBLE_EQ(q->val->sod->e1.p.x, fresh->e1.p.x);
    EXPECT_DOUBLE_EQ(q->val->sod->e2.u.y, fresh->e2.u.y);
    EXPECT_DOUBLE_EQ(q->val->sod->bb.x.lo, fresh->bb.x.lo);
    kill_spect(fresh);
}

// Corners exactly on the circle (0.75, 1 and 1.25 are exact in binary): any
// extension leaves the mask, and the slit keeps its lengths to the bit.
TEST(SlitExtension, TouchingSlitUnchanged)
{
    mask m(1.25);
    objq* q = m.add(0, 0, {0, RECTANGLE, 1.5, 1, 1, 0});
    m.extend();
    EXPECT_EQ(q->slit.alen, 1.0);
    EXPECT_EQ(q->slit.blen, 1.0);
    EXPECT_EQ(q->islit.blen, 1.0);
}

// Two slits whose ends face each other share the gap: each end takes half, the
// two no longer conflict, and neither could take 1 micrometre more. The outer ends
// reach the mask circle.
TEST(SlitExtension, FacingEndsShareTheGap)
{
    mask m(100);
    objq* A = m.add(-3, 0);
    objq* B = m.add(3, 0);
    const double len0 = A->slit.blen;
    EXPECT_EQ(m.conflicts(), 0);
    m.extend();
    const double ea = A->slit.blen - len0, eb = B->slit.alen - len0;
    EXPECT_GT(ea, 0.5);
    EXPECT_NEAR(ea, eb, 0.005);
    EXPECT_EQ(m.conflicts(), 0);
    EXPECT_EQ(conflict_x(m.a, A, 1, nullptr, 0.001), B);
    EXPECT_EQ(conflict_x(m.a, B, 0, nullptr, 0.001), A);
    const double lim = edge_limit(100, A->slit.width / 2);
    EXPECT_NEAR(A->slit.alen + 3, lim, 0.0005);
    EXPECT_NEAR(B->slit.blen + 3, lim, 0.0005);
    // One facing end ends done, the other half-shared; the outer ends done.
    EXPECT_EQ(A->val->stat[1] | B->val->stat[0], SLE_HALF);
    EXPECT_EQ(A->val->stat[1] & B->val->stat[0], 0);
    EXPECT_EQ(A->val->stat[0] | B->val->stat[1], 0);
}

// A slit next to an alignment hole takes all the space up to the hole; the hole,
// and slits of other shapes, are never extended.
TEST(SlitExtension, OnlyRectangularTargetSlits)
{
    mask m(100);
    objq* t = m.add(0, 0);
    objq* h = m.add(4, 0, {0, CIRCLE, 1, 0.5, 0.5, 0}, OBJ_REFERENCE);
    objq* sq = m.add(-40, 0, {0, SQUARE, 1, 0.5, 0.5, 0});
    objq* c = m.add(40, 0, {0, CIRCLE, 1, 0.5, 0.5, 0});
    const slit hs = h->slit, ss = sq->slit, cs = c->slit;
    const double len0 = t->slit.blen;
    m.extend();
    EXPECT_GT(t->slit.blen, len0);
    EXPECT_EQ(m.conflicts(), 0);
    EXPECT_EQ(conflict_x(m.a, t, 1, nullptr, 0.001), h);
    for (auto p : {std::make_pair(h, hs), std::make_pair(sq, ss), std::make_pair(c, cs)}) {
        EXPECT_EQ(p.first->slit.alen, p.second.alen);
        EXPECT_EQ(p.first->slit.blen, p.second.blen);
    }
}

// A field of slits cleared of conflicts stays clear after extension, with and
// without extra orders; no slit gets shorter and the ring ends sorted.
TEST(SlitExtension, FieldStaysFree)
{
    for (int exorder : {0, 2}) {
        mask m(150);
        m.a->ex_order = exorder;
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> x(-90, 90), y(-30, 30);
        for (int i = 0; i < 40; ++i) m.add(x(rng), y(rng));
        m.add(x(rng), y(rng), {0, CIRCLE, 1, 0.5, 0.5, 0}, OBJ_REFERENCE);
        m.conflicts();
        testing::internal::CaptureStdout();
        drop_single_confs(m.a);
        deconflict(m.a);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(m.conflicts(), 0);
        std::vector<std::pair<objq*, slit>> before;
        objq* q = m.a->ob;
        do {
            before.push_back({q, q->slit});
            q = q->next;
        } while (q != m.a->ob);
        m.extend();
        EXPECT_EQ(sort_check(m.a->ob, sort_decide), 0);
        int grown = 0;
        for (auto& p : before) {
            EXPECT_GE(p.first->slit.alen, p.second.alen);
            EXPECT_GE(p.first->slit.blen, p.second.blen);
            grown += p.first->slit.blen > p.second.blen;
        }
        EXPECT_GT(grown, 5);
        EXPECT_EQ(m.conflicts(), 0) << exorder;
    }
}

// Trials record nothing, count nothing and leave no trial behind.
TEST(SlitExtension, TrialsLeaveNoTrace)
{
    mask m(20);
    m.a->dlevel = 1;
    m.a->ex_order = 2;
    objq* q = m.add(0, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(conflict_x(m.a, q, 1, nullptr, 50), q);
    EXPECT_EQ(conflict_x(m.a, q, 1, q, 50), q);
    EXPECT_EQ(conflict_x(m.a, q, 1, nullptr, 1), nullptr);
    EXPECT_EQ(conflict_x(m.a, q, 1, nullptr, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Tobj, nullptr);
    EXPECT_EQ(Noutdet, 0);
    EXPECT_EQ(q->val->ncf, 0);
    EXPECT_EQ(q->val->cfq, nullptr);
    EXPECT_EQ(q->slit.blen, default_slit_mm(m.a).blen);
}

// The free length of one end, searched against the mask circle in each class.
TEST(SlitExtension, FreeSpaceClasses)
{
    const double tol[] = {0.004, 0.0015, 0.0005, 0.0003, 0.0002, 0.0002};
    for (int cc = 0; cc <= 5; ++cc) {
        mask m(20);
        objq* q = m.add(0, 0);
        const double room = edge_limit(20, q->slit.width / 2) - q->slit.blen;
        q->val->stat[1] = SLE_OPEN;
        sleg leg = {nullptr, nullptr, q, nullptr, 1, 0};
        double f = free_space(m.a, &leg, cc);
        EXPECT_LE(f, room) << cc;
        EXPECT_GT(f, room - tol[cc]) << cc;
        EXPECT_EQ(leg.confl, q);
        q->val->stat[1] = 0;
        EXPECT_EQ(free_space(m.a, &leg, cc), 0);
    }
}

TEST(SlitExtension, Cancelled)
{
    struct row {
        double dca, dcb;  // uncut lengths, arcsec
        int flag, ifu, slext;
        const char* say;
    } rows[] = {
        {0.5, 0, 0, 0, 1, " -- Slit extension canceled due to Nod & Shuffle mode.\n"},
        {0, 1, 0, 0, 1, " -- Slit extension canceled due to Nod & Shuffle mode.\n"},
        {0, 0, OF_JEX, 0, 1, " -- Slit extension canceled for JEX disperser.\n"},
        {0, 0, 0, 1, 1, " -- Slit extension canceled due to IFU mode.\n"},
        {0, 0, 0, 0, 0, ""},
    };
    for (const row& r : rows) {
        mask m(100);
        m.a->dca = r.dca;
        m.a->dcb = r.dcb;
        m.a->Flag |= r.flag;
        m.a->IFUmode = r.ifu;
        m.a->slext = r.slext;
        m.a->dlevel = 1;
        objq* b = m.add(5, 0);
        objq* c = m.add(-5, 0);
        Maskx = M_quill;
        EXPECT_EQ(m.extend(), r.say);
        EXPECT_EQ(Maskx, M_voran);
        EXPECT_EQ(m.a->ob, b);
        EXPECT_EQ(c->slit.alen, default_slit_mm(m.a).alen);
        EXPECT_EQ(m.a->slext, r.slext);
    }
}

TEST(SlitExtension, ProcessorTimeLine)
{
    mask m(20);
    m.a->dlevel = 1;
    m.add(0, 0);
    EXPECT_EQ(digits_as_9(m.extend()), "\n  -- (Extending slits... ) --\n  -- Took 9.9 Seconds --\n");
}

// Legs in extension order: state, then free length, then edge x and centre x,
// both larger first; equal legs keep their order.
TEST(SlitExtension, LegOrder)
{
    mask m(100);
    objq* p = m.add(0, 0);
    objq* r = m.add(10, 0);
    auto leg = [](objq* o, int side, double f) {
        sleg* l = static_cast<sleg*>(calloc(1, sizeof(sleg)));
        l->objec = o;
        l->side = side;
        l->free = f;
        return l;
    };
    p->val->stat[0] = p->val->stat[1] = SLE_OPEN;
    r->val->stat[0] = SLE_HALF | SLE_AGAIN;
    r->val->stat[1] = SLE_OPEN | SLE_AGAIN;
    // p's alen end images at larger x than its blen end; r lies at smaller x.
    sleg* l1 = leg(r, 0, 1);  // half-shared: last
    sleg* l2 = leg(p, 1, 2);  // edge of p at smaller x than p side 0
    sleg* l3 = leg(p, 0, 2);
    sleg* l4 = leg(r, 1, 3);  // more free space
    sleg* l5 = leg(p, 0, 2);  // equal to l3: stays after it
    sleg* list = nullptr;
    for (sleg* l : {l1, l2, l3, l4, l5}) list = push_sleg(l, list);
    list = sort_sle(list);
    std::vector<sleg*> got;
    for (sleg* l = list; l; l = l->next) got.push_back(l);
    EXPECT_EQ(got, (std::vector<sleg*>{l3, l5, l2, l4, l1}));
    EXPECT_EQ(list->last, nullptr);
    EXPECT_EQ(head_sleg(l1), list);
    EXPECT_EQ(tail_sleg(list), l1);
    EXPECT_EQ(pop_sleg(l1), l4);
    EXPECT_EQ(tail_sleg(list), l4);
    free(l1);
    while (list) list = kill_sleg(list);
}

namespace {

struct hole_row {
    std::string name;
    double x, y;
};

std::vector<hole_row> holes_of(objq* ring)
{
    std::vector<hole_row> v;
    objq* q = ring;
    if (q) do {
            v.push_back({q->dat.name, q->smpos.x, q->smpos.y});
            q = q->next;
        } while (q != ring);
    return v;
}

// The running number in a hole's name.
int number_of(const objq* q)
{
    return atoi(q->dat.name + 3);
}

}  // namespace

// One hole with its twins, numbered on; the number runs on across calls.
TEST(WingHoles, Twins)
{
    objq* a = wing_holes(3, 308.2, 15, 0.5175);
    const int n = number_of(a);
    char want[4][16];
    snprintf(want[0], sizeof want[0], "wcr%02d", n);
    snprintf(want[1], sizeof want[1], "wcl%02d", n);
    snprintf(want[2], sizeof want[2], "wcr%02d", n + 1);
    snprintf(want[3], sizeof want[3], "wcl%02d", n + 1);
    auto rows = holes_of(a);
    ASSERT_EQ(rows.size(), 4u);
    const double xy[4][2] = {{308.2, 15}, {-308.2, 15}, {308.2, -15}, {-308.2, -15}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].name, want[i]);
        EXPECT_EQ(rows[i].x, xy[i][0]);
        EXPECT_EQ(rows[i].y, xy[i][1]);
    }
    EXPECT_EQ(a->type, OBJ_REFERENCE);
    EXPECT_EQ(a->flag, OBF_ACTIVE | OBF_WING);
    EXPECT_EQ(a->slit.shape, CIRCLE);
    EXPECT_EQ(a->slit.width, 0.5175);
    EXPECT_EQ(a->slit.alen, 0.25875);
    EXPECT_EQ(a->slit.blen, 0.25875);
    objq* b = wing_holes(0, 5, 7, 0.3);
    objq* c = wing_holes(1, 0, 7, 0.3);
    objq* d = wing_holes(2, 5, 0, 0.3);
    char nb[16];
    snprintf(nb, sizeof nb, "wcx%02d", n + 2);
    EXPECT_EQ(holes_of(b).size(), 1u);
    EXPECT_STREQ(b->dat.name, nb);
    EXPECT_EQ(holes_of(c).size(), 1u);
    EXPECT_EQ(number_of(c), n + 3);
    EXPECT_EQ(holes_of(d).size(), 1u);
    EXPECT_EQ(number_of(d), n + 4);
    for (objq* r : {a, b, c, d}) kill_objq(r);
}

// The pattern of each configuration; sky positions map back to the holes.
TEST(WingHoles, Configurations)
{
    struct row {
        setup s;
        int jex;
        double dca;
        int n;
        double d, x1;  // diameter, x of the first hole
        const char* say;
    } rows[] = {
        {{"VORAN_sc", "VORAN_grism_300", 3600, 10000, 0}, 0, 0, 22, 0.5175, 310, " Added 22 wing chip holes.\n"},
        {LC300, 0, 0, 22, 0.345, 176, " Added 22 wing chip holes.\n"},
        {LC300, OF_JEX, 0, 2, 0.345, 176, " Added 2 wing chip holes.\n"},
        {LC300, 0, 0.5, 0, 0, 0, ""},
        {{"TELK3_NOR", "TELK3_Low", 3800, 9500, 0}, 0, 0, 0, 0, 0, ""},
        {{"BRISA", "BRISA_G1", 3400, 10000, 0}, 0, 0, 0, 0, 0, " Added 0 wing chip holes.\n"},
    };
    for (const row& r : rows) {
        mask m(309.44, r.s);
        m.a->dlevel = 1;
        m.a->Flag |= r.jex;
        m.a->dca = r.dca;
        objq* t = m.add(0, 0);
        testing::internal::CaptureStdout();
        add_wings(m.a);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.say) << r.s.inst;
        EXPECT_EQ(m.a->ob, t);
        auto rows_got = holes_of(m.a->ob);
        ASSERT_EQ(static_cast<int>(rows_got.size()), r.n + 1) << r.s.inst;
        if (r.n == 0) continue;
        objq* h = t->next;
        EXPECT_EQ(h->slit.width, r.d);
        const int n = number_of(h);
        EXPECT_EQ(rows_got[1].x, r.x1);
        EXPECT_EQ(rows_got[1].y, r.jex ? 8 : 0);
        EXPECT_EQ(rows_got[2].x, -rows_got[1].x);
        EXPECT_EQ(rows_got[1].name.substr(0, 3), "wcr");
        EXPECT_EQ(rows_got[2].name.substr(0, 3), "wcl");
        EXPECT_EQ(number_of(t->last), n + (r.n == 2 ? 0 : 10));
        for (objq* w = h; w != m.a->ob; w = w->next) {
            vect2 back = maskvect(m.a, w->dat.ra, w->dat.dec);
            EXPECT_NEAR(back.x, w->smpos.x, 1e-6) << w->dat.name;
            EXPECT_NEAR(back.y, w->smpos.y, 1e-6) << w->dat.name;
        }
    }
}

// The holes of the pattern that the cutter would skip are left out, each with a line
// that names it, and the rest of the pattern kept: the VORAN_s holes in the bundled
// Pin and Latch circles (x mirrored: the latch at mask x +295 mm), and those beyond
// a flange set inside the pattern (309 mm: the holes at x +-310 and y +-75).
// Mended: every hole was added, and the cutter skipped four of them and failed the
// mask.
TEST(WingHoles, LeftOutWhereTheCutterSkipsThem)
{
    const std::string pin = " touches an avoid circle; left out.\n", edge = " leaves the plate; left out.\n";
    struct row {
        double flange;
        bool pins;
        std::string say;
        int kept;
    } rows[] = {
        {313.05, true,
         " * Wing chip hole wcr00 at (310.000, 0.000)" + pin + " * Wing chip hole wcl00 at (-310.000, 0.000)" + pin +
             " * Wing chip hole wcr01 at (308.200, 15.000)" + pin +
             " * Wing chip hole wcr02 at (308.200, -15.000)" + pin,
         18},
        {309.0, false,
         " * Wing chip hole wcr00 at (310.000, 0.000)" + edge + " * Wing chip hole wcl00 at (-310.000, 0.000)" + edge +
             " * Wing chip hole wcr09 at (301.000, 75.000)" + edge +
             " * Wing chip hole wcl09 at (-301.000, 75.000)" + edge +
             " * Wing chip hole wcr10 at (301.000, -75.000)" + edge +
             " * Wing chip hole wcl10 at (-301.000, -75.000)" + edge,
         16},
        {313.05, false, "", 22},
    };
    for (const row& r : rows) {
        mask m(309.44, {"VORAN_sc", "VORAN_grism_300", 3600, 10000, 0});
        ASSERT_EQ(MaskIndx(m.a), M_voran);
        std::vector<cdata> table(7);
        table[M_voran].flange = r.flange;
        table[M_voran].beam = 0.05;
        if (r.pins) {
            table[M_voran].tool = 15;
            table[M_voran].av = newavoid(295, 0, 3);
            table[M_voran].av->next = newavoid(0, -295, 3);
            table[M_voran].av->next->next = newavoid(-295, 0, 5);
        }
        cdata* saved = CDhead;
        CDhead = table.data();
        objq* t = m.add(0, 0);
        testing::internal::CaptureStdout();
        add_wings(m.a);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.say) << r.flange;
        CDhead = saved;
        kill_avoids(table[M_voran].av);
        EXPECT_EQ(m.a->ob, t);
        const auto got = holes_of(m.a->ob);
        ASSERT_EQ(static_cast<int>(got.size()), r.kept + 1) << r.flange;
        for (const hole_row& h : got) EXPECT_EQ(r.say.find(" " + h.name + " "), std::string::npos) << h.name;
    }
}

// On a slicer mask the requested length grows and the working length follows it
// through the modulus of the subfield transform's c1 (|1.2 + 1.6i| = 2); elsewhere
// the working length grows and the requested one copies it. Mended: a subfield
// without transform passes points unchanged, yet the working length became 0.
TEST(SlitExtension, AugmentOneEnd)
{
    mask m(100);
    element* sf = loadlines({"Subfield S 1", "limit 0 -50 50 -50 50", "tran 0 2 0 0 1.2 1.6 0 0"});
    sbfld& field = static_cast<sfset*>(sf->data)->s[0];
    objq* q = m.add(0, 0, {0, RECTANGLE, 0.3, 1, 1, 0});
    q->islit = {0, RECTANGLE, 0.15, 0.5, 0.5, 0};
    q->sfx = 0;
    m.a->Frontend = sf;
    Maskx = M_quill;
    augment_side(m.a, q, 0, 0.25);
    EXPECT_EQ(q->islit.alen, 0.75);
    EXPECT_EQ(q->slit.alen, 1.5);
    EXPECT_EQ(q->slit.blen, 1.0);
    m.a->Frontend = nullptr;
    Maskx = M_voran;
    augment_side(m.a, q, 1, 0.5);
    EXPECT_EQ(q->slit.blen, 1.5);
    EXPECT_EQ(q->islit.blen, 1.5);
    spect* fresh = getspect(m.a, q, m.a->order, m.a->pb);
    EXPECT_DOUBLE_EQ(q->val->sod->e1.p.x, fresh->e1.p.x);
    EXPECT_DOUBLE_EQ(q->val->sod->e2.p.x, fresh->e2.p.x);
    EXPECT_DOUBLE_EQ(q->val->sod->bb.y.hi, fresh->bb.y.hi);
    kill_spect(fresh);
    freecpoly(field.trans);
    field.trans = nullptr;
    m.a->Frontend = sf;
    Maskx = M_quill;
    augment_side(m.a, q, 0, 0.25);
    EXPECT_EQ(q->islit.alen, 1.0);
    EXPECT_EQ(q->slit.alen, 1.0);
    m.a->Frontend = nullptr;
    Maskx = M_voran;
    kill_elementq(sf);
}

// A slit grows up to an avoid circle of the cutting table (mirrored in x, grown by
// the tool radius) and no further, since the cutter would skip it whole; the other
// end still reaches the mask edge. Mended: it grew to the circle itself, and the
// length its file gives, 10.000 mm, touches the circle, so the cutter skipped it.
// It stops at the last length of the file's three decimals that stays clear.
TEST(SlitExtension, StopsAtAvoidCircle)
{
    mask m(20);
    std::vector<cdata> table(7);
    const int mtype = MaskIndx(m.a);
    ASSERT_GE(mtype, 0);
    table[mtype].av = newavoid(-12, 0, 1);
    table[mtype].tool = 1;
    table[mtype].flange = 313.05;
    cdata* saved = CDhead;
    CDhead = table.data();
    objq* q = m.add(0, 0);
    m.extend();
    EXPECT_EQ(avoidanc(q, table[mtype].av, 1), 0);
    const objq w = as_written(q, m.a);
    EXPECT_EQ(avoidanc(&w, table[mtype].av, 1), 0);
    const double lim = edge_limit(20, q->slit.width / 2);
    const double near = std::min(q->slit.alen, q->slit.blen), far = std::max(q->slit.alen, q->slit.blen);
    EXPECT_EQ(std::min(w.slit.alen, w.slit.blen), 9.999);
    EXPECT_GT(near, 9.999 - 0.0005);
    EXPECT_GT(far, lim - 0.0005);
    CDhead = saved;
    kill_avoids(table[mtype].av);
}

// Mended: on a BRISA mask a slit grew up to the mask circle, across the edge of its
// plate (x to 75.946 mm); it stops at the edge now.
TEST(SlitExtension, StopsAtPlateEdge)
{
    mask m(300, {"BRISA", "BRISA_G1", 4000, 9000, 0});
    ASSERT_EQ(MaskIndx(m.a), M_brisa);
    objq* q = m.add(62, 20);
    m.extend();
    const double reach = 62 + q->slit.blen;
    EXPECT_LE(reach, 75.946);
    EXPECT_GT(reach, 75.946 - 0.0005);
}
