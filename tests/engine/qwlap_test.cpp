// The slicer-aperture areas and their marker holes, on a synthetic slicer.
#include <gtest/gtest.h>

#include <cmath>

#include "cfltest.h"
#include "core/lists.h"
#include "engine/qwlap.h"

namespace {

struct Slicer : testing::Test {
    element* gs = nullptr;
    Obs* a = nullptr;
    // Subfield 0: 20 x 3 mm, identity; 1: 10 x 1 mm, doubled and turned by 90
    // degrees (2i z); 2: no transform; 3: turned by -178 degrees.
    void SetUp() override
    {
        const double c = std::cos(-178 * M_PI / 180), s = std::sin(-178 * M_PI / 180);
        std::string turn = "tran 3 1 " + std::to_string(c) + " " + std::to_string(s) + " 0 0";
        gs = loadlines({"Instrument VORAN_gdl", "Subfield QUILL1 4", "limit 0 -10 10 -1.5 1.5",
                        "tran 0 1 1 0 0 0", "limit 1 20 30 0 1", "tran 1 1 0 2 0 0",
                        "limit 2 -5 5 -5 5", "limit 3 -1 1 -1 1", turn.c_str(),
                        "Colimator QUILL2 1500"});
        a = defobs(gs);
        a->Instr_mt = find_element(gs, "VORAN_gdl");
        a->Frontend = find_element(gs, "QUILL1");
        a->dlevel = 0;
        get_mpos(a);
    }
    void TearDown() override
    {
        kill_obs(a);
        kill_elementq(gs);
    }
    objq* nth(int i)
    {
        objq* q = a->ob;
        while (i--) q = q->next;
        return q;
    }
};

}  // namespace

TEST_F(Slicer, Areas)
{
    a->reference_slit.width = 4;  // the margin stops at 2.5
    ASSERT_EQ(qwlapobjs(a), a->ob);
    EXPECT_EQ(names_of(a->ob), (std::vector<std::string>{"subfld00", "subfld01", "subfld02", "subfld03"}));
    objq* q = nth(0);
    EXPECT_EQ(q->type, OBJ_AREA);
    EXPECT_EQ(q->flag, OBF_ACTIVE | OBF_NOSKY);
    EXPECT_EQ(q->order, 1);
    EXPECT_EQ(q->sfx, 0);
    EXPECT_EQ(q->dat.priority, -22);
    EXPECT_EQ(q->dat.basepri, -22);
    EXPECT_EQ(q->islit.shape, RECTANGLE);
    EXPECT_DOUBLE_EQ(q->islit.alen, 11.25);
    EXPECT_DOUBLE_EQ(q->islit.blen, 11.25);
    EXPECT_DOUBLE_EQ(q->islit.width, 5.5);
    EXPECT_DOUBLE_EQ(q->slit.alen, 11.25);
    EXPECT_DOUBLE_EQ(q->slit.width, 5.5);
    EXPECT_DOUBLE_EQ(q->slit.angle, 0);
    // Doubled and turned: the slit along y, twice as long and wide.
    q = nth(1);
    EXPECT_EQ(q->order, 2);
    EXPECT_DOUBLE_EQ(q->fpos.x, 25);
    EXPECT_DOUBLE_EQ(q->fpos.y, 0.5);
    EXPECT_NEAR(q->smpos.x, -1, 1e-12);
    EXPECT_NEAR(q->smpos.y, 50, 1e-12);
    EXPECT_NEAR(q->slit.angle, M_PI / 2, 1e-12);
    EXPECT_NEAR(q->slit.alen, 2 * 6.25, 1e-12);
    EXPECT_NEAR(q->slit.blen, 2 * 6.25, 1e-12);
    EXPECT_NEAR(q->slit.width, 2 * 3.5, 1e-12);
    // No transform: the mask position is the focal-plane one.
    q = nth(2);
    EXPECT_EQ(q->smpos.x, 0);
    EXPECT_DOUBLE_EQ(q->slit.alen, 6.25);
    // -178 degrees is turned to +182.
    EXPECT_NEAR(nth(3)->slit.angle, 182 * M_PI / 180, 1e-6);
    EXPECT_TRUE(std::isfinite(nth(3)->dat.ra));
}

TEST_F(Slicer, MarginFromAlignmentHole)
{
    a->reference_slit.width = 1;
    qwlapobjs(a);
    EXPECT_DOUBLE_EQ(a->ob->islit.alen, 10.5);
    EXPECT_DOUBLE_EQ(a->ob->islit.width, 4);
}

// A subfield of no width with no margin has no length to scale the width by.
TEST_F(Slicer, AreaOfNoWidth)
{
    element* f = find_element(gs, "QUILL1");
    static_cast<sfset*>(f->data)->s[0].field.x = {3, 3};
    a->reference_slit.width = 0;
    qwlapobjs(a);
    EXPECT_EQ(a->ob->slit.width, 3);
    EXPECT_EQ(a->ob->slit.alen + a->ob->slit.blen, 0);
}

// Marker holes about 3 mm apart from each corner, the edge's end left out; their
// orders continue over subfields and observations.
TEST_F(Slicer, Markers)
{
    a->dlevel = 2;
    dbordx = 100;
    testing::internal::CaptureStdout();
    qwlapobjs(a);
    testing::internal::GetCapturedStdout();
    std::vector<std::string> want = {"subfld00"};
    for (const char* e : {"left", "top", "right", "botm"}) {
        int k = (e[0] == 'l' || e[0] == 'r') ? 1 : 7;  // edges of 3 and 20 mm
        for (int i = 0; i < k; ++i) want.push_back(std::string("sf00") + e + "0" + std::to_string(i));
    }
    std::vector<std::string> got = names_of(a->ob);
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + want.size()), want);
    objq* m = nth(1);  // sf00left00 at the first corner
    EXPECT_EQ(m->type, OBJ_OBJECT);
    EXPECT_EQ(m->flag, OBF_ACTIVE | OBF_NOSKY);
    EXPECT_EQ(m->order, 100);
    EXPECT_EQ(m->slit.shape, CIRCLE);
    EXPECT_EQ(m->slit.width, 0.3);
    EXPECT_EQ(m->islit.width, 0);
    EXPECT_EQ(m->fpos.x, -10);
    EXPECT_EQ(m->fpos.y, -1.5);
    objq* t1 = nth(3);  // sf00top01: 20/7 mm along the top edge
    EXPECT_EQ(t1->dat.name, std::string("sf00top01"));
    EXPECT_NEAR(t1->fpos.x, -10 + 20.0 / 7, 1e-12);
    EXPECT_EQ(t1->fpos.y, 1.5);
    EXPECT_EQ(t1->order, 102);
    // Subfield 1 follows with its own area and markers; subfield 2 has no markers.
    objq* s1 = nth(static_cast<int>(want.size()));
    EXPECT_EQ(s1->dat.name, std::string("subfld01"));
    EXPECT_EQ(s1->next->dat.name, std::string("sf01left00"));
    EXPECT_EQ(s1->next->order, 100 + static_cast<int>(want.size()) - 1);
    EXPECT_EQ(names_of(a->ob).size(), want.size() + 1 + 2 * (1 + 3) + 1 + 1 + 4);
    EXPECT_EQ(a->ob->last->order, dbordx - 1);
}

TEST_F(Slicer, EdgeMarkers)
{
    cpoly* t = static_cast<sfset*>(find_element(gs, "QUILL1")->data)->s[0].trans;
    struct row {
        vect2 a, b;
        int k;
    } rows[] = {{{0, 0}, {10, 0}, 3}, {{0, 0}, {0, 1}, 1}, {{2, 2}, {2, 2}, 1}, {{0, 0}, {0, -4.5}, 2}};
    for (const row& r : rows) {
        a->ob = kill_objq(a->ob);
        dbordx = 100;
        qwlapdbsub(a, t, "e", r.a, r.b);
        ASSERT_EQ(listcount(a->ob), r.k);
        double step = std::hypot(r.b.x - r.a.x, r.b.y - r.a.y) / r.k;
        objq* q = a->ob;
        for (int i = 0; i < r.k; ++i, q = q->next) {
            EXPECT_EQ(q->dat.name, "e0" + std::to_string(i));
            EXPECT_NEAR(std::hypot(q->fpos.x - r.a.x, q->fpos.y - r.a.y), i * step, 1e-12);
            EXPECT_EQ(q->order, 100 + i);
        }
    }
    // No transform, no markers.
    a->ob = kill_objq(a->ob);
    EXPECT_EQ(qwlapdbsub(a, nullptr, "e", {0, 0}, {9, 0}), nullptr);
    EXPECT_EQ(qwlapdbsub(nullptr, t, "e", {0, 0}, {9, 0}), nullptr);
    EXPECT_EQ(qwlapdbobs(a, nullptr, "x"), nullptr);
}

TEST_F(Slicer, Refused)
{
    a->Frontend = find_element(gs, "QUILL2");  // not a subfield table
    EXPECT_EQ(qwlapobjs(a), nullptr);
    a->Frontend = nullptr;
    EXPECT_EQ(qwlapobjs(a), nullptr);
    EXPECT_EQ(qwlapobjs(nullptr), nullptr);
    vect2 h = FE_sft({1, 2}, nullptr);
    EXPECT_EQ(h.x, 1);
    EXPECT_EQ(h.y, 2);
}
