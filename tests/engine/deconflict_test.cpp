// Deconfliction on small rings with conflict records entered by hand, the reports,
// and a scanned field whose leftover conflicts are checked against all pairs.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "cfltest.h"
#include "engine/deconflict.h"
#include "engine/place.h"
#include "engine/sortq.h"
#include "textcmp.h"

namespace {

using names = std::vector<std::string>;

// Priorities: below 1 must-have, above 5 low priority.
struct dcfix : testing::Test {
    Obs* a = nullptr;
    cfl* all = nullptr;
    int made = 0;
    void SetUp() override
    {
        a = defobs(nullptr);
        a->Pmusthave = 1;
        a->Pdecide = 5;
        a->Flag = 0;
        a->reflimit = 99;
        a->dlevel = 1;
    }
    void TearDown() override { kill_obs(a); }
    // A fresh observation for the next row of a table.
    void reset()
    {
        TearDown();
        all = nullptr;
        made = 0;
        SetUp();
    }
    // An active placed object appended to the ring, numbered in input order.
    objq* add(const char* name, int type, double priority, double x = 0, double y = 0)
    {
        objq* q = mkobj(name, type, OBF_ACTIVE, true);
        q->dat.priority = priority;
        q->order = ++made;
        q->fpos = {x, y};
        a->ob = push_obj(q, a->ob);
        return q;
    }
    // The step under test with what it printed.
    template <class F>
    std::string said(F step)
    {
        testing::internal::CaptureStdout();
        step();
        return testing::internal::GetCapturedStdout();
    }
    names kept()
    {
        names v;
        for (const std::string& n : names_of(a->ob)) {
            objq* q = a->ob;
            while (q->dat.name != n) q = q->next;
            if (q->flag & OBF_ACTIVE) v.push_back(n);
        }
        return v;
    }
};

bool on(const objq* q)
{
    return (q->flag & OBF_ACTIVE) != 0;
}

}  // namespace

using Deconflict = dcfix;

// The less important of a duplicate pair goes: the larger priority value, and on
// equal values the later entry, whichever of the two is walked first.
TEST_F(Deconflict, DuplicateVictim)
{
    struct row {
        double p1, p2;     // priorities of x (entered first) and y
        bool y_first;      // y stands first in the ring
        const char* gone;
    } rows[] = {
        {2, 3, false, "y"}, {3, 2, false, "x"}, {2, 2, false, "y"},
        {2, 3, true, "y"},  {3, 2, true, "x"},  {2, 2, true, "y"},
    };
    for (const row& r : rows) {
        reset();
        objq* x = add("x", OBJ_OBJECT, r.p1);
        objq* y = add("y", OBJ_OBJECT, r.p2);
        if (r.y_first) a->ob = y;
        cflpair(x, y, 5, &all);
        int n = 0;
        std::string out = said([&] { n = drop_single_confs(a); });
        EXPECT_EQ(n, 1);
        EXPECT_EQ(out, "    1 objects removed as duplicates.\n");
        EXPECT_EQ(kept(), names{std::string(r.gone) == "x" ? "y" : "x"}) << r.p1 << " " << r.p2;
        EXPECT_EQ(chainlen(x) + chainlen(y), 0);
    }
}

// Off the detector: a target goes; an alignment star stays unless stars may be
// removed automatically. Type 3 and 4 records are left to deconflict.
TEST_F(Deconflict, SingleConflicts)
{
    for (int autoref : {0, 1}) {
        reset();
        a->Flag = autoref ? OF_AUTOREF : 0;
        objq* t = add("t", OBJ_OBJECT, 3);
        objq* s = add("s", OBJ_REFERENCE, 0.5);
        objq* u = add("u", OBJ_OBJECT, 3);
        objq* v = add("v", OBJ_OBJECT, 3);
        cflrec(t, nullptr, 1, &all);
        cflrec(s, nullptr, 1, &all);
        cflpair(u, v, 3, &all);
        cflpair(u, v, 4, &all);
        int n = 0;
        std::string out = said([&] { n = drop_single_confs(a); });
        EXPECT_EQ(n, 1 + autoref);
        EXPECT_FALSE(on(t));
        EXPECT_EQ(on(s), !autoref);
        EXPECT_TRUE(on(u) && on(v));
        EXPECT_EQ(out, autoref ? "    2 objects removed for single conflicts.\n"
                               : "    1 objects removed for single conflicts.\n");
    }
    reset();
    a->dlevel = 0;
    objq* t = add("t", OBJ_OBJECT, 3);
    cflrec(t, nullptr, 1, &all);
    EXPECT_EQ(said([&] { drop_single_confs(a); }), "");
}

// Crowding of five stars: the nearest distance counts twice, so the star at (1, 0)
// (2 + 9 + 10.05 = 21.05) goes before the one at (0, 0) (2 + 10 + 10 = 22).
TEST_F(Deconflict, AlignmentExcess)
{
    struct row {
        int flag, limit;
        names left;
        const char* say;
    } rows[] = {
        {OF_AUTOREF, 4, {"s00", "s10", "s01", "s11"}, " *- Removing 1 excess alignment objects.\n"},
        {OF_AUTOREF, 3, {"s10", "s01", "s11"}, " *- Removing 2 excess alignment objects.\n"},
        {OF_AUTOREF, 0, {}, " *- Removing 5 excess alignment objects.\n"},
        {OF_AUTOREF, -3, {}, " *- Removing 5 excess alignment objects.\n"},
        {OF_AUTOREF, 99, {"s00", "s10", "s01", "s11", "s1"}, ""},
        {0, 0, {"s00", "s10", "s01", "s11", "s1"}, ""},
    };
    for (const row& r : rows) {
        reset();
        a->Flag = r.flag;
        a->reflimit = r.limit;
        a->dlevel = 0;
        add("s00", OBJ_REFERENCE, 0.5, 0, 0);
        add("s10", OBJ_REFERENCE, 0.5, 10, 0);
        add("s01", OBJ_REFERENCE, 0.5, 0, 10);
        add("s11", OBJ_REFERENCE, 0.5, 10, 10);
        add("s1", OBJ_REFERENCE, 0.5, 1, 0);
        a->actref = -1;
        int n = 0;
        std::string out = said([&] { n = deconflict(a); });
        EXPECT_EQ(kept(), r.left) << r.limit;
        EXPECT_EQ(n, 5 - static_cast<int>(r.left.size()));
        EXPECT_EQ(out, r.say);
        EXPECT_EQ(a->actref, r.flag ? static_cast<int>(r.left.size()) : -1);
    }
}

// A star in a gap goes, and of two conflicting stars the one entered later.
TEST_F(Deconflict, StarClashes)
{
    a->Flag = OF_AUTOREF;
    a->dlevel = 0;
    objq* g = add("g", OBJ_GAP, GAP_PRIORITY);
    objq* s1 = add("s1", OBJ_REFERENCE, 0.5);
    objq* s2 = add("s2", OBJ_REFERENCE, 0.5);
    objq* s3 = add("s3", OBJ_REFERENCE, 0.5);
    cflpair(s1, g, 3, &all);
    cflpair(s2, s3, 5, &all);
    EXPECT_EQ(said([&] { EXPECT_EQ(deconflict(a), 2); }), "");
    EXPECT_EQ(kept(), (names{"g", "s2"}));
    EXPECT_EQ(a->actref, 1);
    EXPECT_EQ(chainlen(g) + chainlen(s2), 0);
}

// The low queue removes the target with most conflicts; the others return.
TEST_F(Deconflict, MostConflictsFirst)
{
    objq* p = add("p", OBJ_OBJECT, 3);
    objq* A = add("A", OBJ_OBJECT, 6);
    objq* B = add("B", OBJ_OBJECT, 6);
    objq* C = add("C", OBJ_OBJECT, 6);
    cflpair(A, B, 3, &all);
    cflpair(C, A, 3, &all);
    int n = 0;
    std::string out = said([&] { n = deconflict(a); });
    EXPECT_EQ(n, 1);
    EXPECT_EQ(kept(), (names{"p", "B", "C"}));
    EXPECT_EQ(digits_as_9(out), "  Conflict count removed 9 objects in 9.9 seconds.\n");
    EXPECT_EQ(out.substr(0, 34), "  Conflict count removed 1 objects");
    EXPECT_EQ(names_of(a->ob), (names{"p", "A", "B", "C"}));
    EXPECT_EQ(a->ob, p);
}

// Equal counts: the larger priority value goes, then the later entry.
TEST_F(Deconflict, LowQueueTies)
{
    struct row {
        double p1, p2;
        const char* gone;
    } rows[] = {{6, 7, "e"}, {7, 6, "d"}, {6, 6, "e"}};
    for (const row& r : rows) {
        reset();
        a->dlevel = 0;
        objq* d = add("d", OBJ_OBJECT, r.p1);
        objq* e = add("e", OBJ_OBJECT, r.p2);
        cflpair(d, e, 3, &all);
        EXPECT_EQ(deconflict(a), 1);
        EXPECT_EQ(kept(), names{std::string(r.gone) == "d" ? "e" : "d"});
    }
}

// max_conflict alone: conflict-free members move to the other ring's tail, and the
// low ring may empty into an empty ring.
TEST_F(Deconflict, MaxConflict)
{
    EXPECT_EQ(max_conflict(nullptr, &a->ob), nullptr);
    objq* x = mkobj("x", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* y = mkobj("y", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* z = mkobj("z", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* low = ring_of({x, y, z});
    cflpair(y, z, 3, &all);
    objq* hi = nullptr;
    EXPECT_EQ(max_conflict(&low, &hi), y);
    EXPECT_EQ(names_of(low), (names{"y", "z"}));
    EXPECT_EQ(names_of(hi), (names{"x"}));
    set_inactive(y);
    EXPECT_EQ(max_conflict(&low, &hi), nullptr);
    EXPECT_EQ(low, nullptr);
    EXPECT_EQ(names_of(hi), (names{"x", "y", "z"}));
    kill_objq(hi);
}

// The priority pass removes a target above Pmusthave in conflict with a gap or a
// star; a must-have, and a target at exactly Pmusthave, stay with their conflicts.
TEST_F(Deconflict, PriorityPass)
{
    objq* m = add("m", OBJ_OBJECT, 0);
    objq* t = add("t", OBJ_OBJECT, 3);
    objq* g = add("g", OBJ_GAP, GAP_PRIORITY);
    objq* s = add("s", OBJ_REFERENCE, 0.5);
    objq* e = add("e", OBJ_OBJECT, 1);
    objq* u = add("u", OBJ_OBJECT, 4);
    cflpair(m, g, 3, &all);
    cflpair(t, g, 3, &all);
    cflpair(e, s, 3, &all);
    cflpair(u, s, 3, &all);
    a->dlevel = 0;
    EXPECT_EQ(said([&] { EXPECT_EQ(deconflict(a), 2); }), "");
    EXPECT_EQ(kept(), (names{"m", "g", "s", "e"}));
    EXPECT_EQ(names_of(a->ob), (names{"m", "t", "g", "s", "e", "u"}));
    int n = 0;
    EXPECT_EQ(said([&] { n = repconf(a); }),
              " ** CONFLICT between Must-Have \"m\" <and> Gap \"g\".\n"
              " ** CONFLICT between Alignment \"s\" <and> Object \"e\".\n");
    EXPECT_EQ(n, 2);
}

// At level 2 the removals are named and the priority pass timed and checked.
TEST_F(Deconflict, Level2Lines)
{
    a->dlevel = 2;
    objq* A = add("A", OBJ_OBJECT, 6);
    objq* B = add("B", OBJ_OBJECT, 6);
    objq* C = add("C", OBJ_OBJECT, 7);
    objq* D = add("D", OBJ_OBJECT, 6);
    objq* m = add("m", OBJ_OBJECT, 0);
    objq* t = add("t", OBJ_OBJECT, 3);
    cflpair(A, B, 3, &all);
    cflpair(C, D, 3, &all);
    cflpair(m, t, 3, &all);
    std::string out = said([&] { EXPECT_EQ(deconflict(a), 3); });
    EXPECT_EQ(digits_as_9(out),
              "  --Remove node C\n"
              "  --Remove node B\n"
              "  Conflict count removed 9 objects in 9.9 seconds.\n"
              "  Logic used 9.9 sec., removal 9.9 millisec.\n"
              " dcf:9 Total conflicts = 9.\n"
              " Removed 9 objects in 9.9 millisec.\n"
              " dcf:9 Total conflicts = 9.\n");
    EXPECT_NE(out.find("removed 2 objects in 0."), std::string::npos) << out;
    EXPECT_NE(out.find(" dcf:1 Total conflicts = 2.\n Removed 1 objects in "), std::string::npos);
    EXPECT_NE(out.find(" dcf:2 Total conflicts = 0.\n"), std::string::npos);
    EXPECT_EQ(kept(), (names{"A", "D", "m"}));
}

// Two must-haves in conflict by two kinds of records are one pair.
TEST_F(Deconflict, ReportOncePerPair)
{
    objq* m1 = add("m1", OBJ_OBJECT, 0);
    objq* m2 = add("m2", OBJ_OBJECT, -1);
    objq* s = add("s", OBJ_REFERENCE, 0.5);
    cflpair(m1, m2, 3, &all);
    cflpair(m2, m1, 4, &all);
    cflrec(s, nullptr, 1, &all);
    int n = 0;
    EXPECT_EQ(said([&] { n = repconf(a); }),
              " ** CONFLICT between Must-Have \"m1\" <and> Must-Have \"m2\".\n"
              " ** CONFLICT -- Alignment \"s\" is off detector.\n");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(chainlen(m1), 2);
}

TEST_F(Deconflict, ObjectTable)
{
    EXPECT_EQ(said([] { repobj(nullptr); }), "");
    add("t1", OBJ_OBJECT, 3);
    add("t2", OBJ_OBJECT, 3)->flag = 0;
    add("s1", OBJ_REFERENCE, 0.5);
    add("g", OBJ_GAP, GAP_PRIORITY);
    add("r", OBJ_AREA, 3)->flag = 0;
    add("u", OBJ_UNKNOWN, 3);
    EXPECT_EQ(said([&] { repobj(a->ob); }),
              " Objects - Slits  Alignment Other\n"
              " On Mask:     1       1       2\n"
              " Removed:     1       0       1\n"
              "  Totals:     2       1       3\n");
}

// Conflicts of a scanned field: after drop_single_confs and deconflict the only
// pairs a fresh all-pairs run of the pair test finds are between objects no rule
// may remove, and repconf lists exactly that many.
TEST(DeconflictField, LeftoverPairsAreKept)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        Obs* a = defobs(nullptr);
        a->Detect->bb = {{-60, 60}, {-60, 60}};
        a->Detect->vrad = 100;
        a->dlevel = 0;
        a->Pmusthave = 1;
        a->Pdecide = 5;
        a->Flag = OF_AUTOREF;
        a->reflimit = 3;
        DeltaX = 2.5;
        Tobj = nullptr;
        Maskx = M_other;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> x(-58, 58);
        const double pri[] = {0, 1, 3, 6, 8, 0.5};
        std::vector<objq*> v;
        for (int i = 0; i < 80; ++i) {
            double p = pri[rng() % 6];
            int type = p == 0.5 ? OBJ_REFERENCE : OBJ_OBJECT;
            objq* q = placed(("o" + std::to_string(i)).c_str(), type, boxat(x(rng)), 0, 0, i + 1);
            q->dat.priority = p;
            q->fpos = {q->val->sod->center.x, 0};
            q->val->dimg = q->val->sod->bb;
            v.push_back(q);
        }
        a->ob = sort_obj(ring_of(v), sort_decide);
        testing::internal::CaptureStdout();
        scan_conflicts(a);
        drop_single_confs(a);
        deconflict(a);
        int listed = repconf(a);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(a->ob->order, 1);

        for (objq* q : v)
            while (q->val->cfq) drop_conflict(q->val->cfq, 1);
        DeltaX = 1e9;
        int pairs = 0;
        testing::internal::CaptureStdout();
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t j = i + 1; j < v.size(); ++j) {
                objq *p = v[i], *q = v[j];
                int before = chainlen(p);
                find_conflict(p, q, a);
                if (chainlen(p) == before) continue;
                ++pairs;
                for (objq* o : {p, q})
                    EXPECT_FALSE(o->type == OBJ_OBJECT && o->dat.priority > a->Pmusthave)
                        << o->dat.name << " seed " << seed;
            }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(pairs, listed) << seed;
        EXPECT_GT(active_objs(a->ob), 10);
        kill_obs(a);
    }
}

// The low queue worked by deconflict removes the same targets in the same order as
// repeated max_conflict calls over random graphs with tied counts and priorities,
// repeated pairs, and must-haves and stars the queue leaves alone.
TEST(DeconflictLowQueue, SameRemovalsAsMaxConflict)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::vector<std::string> order[2];
        for (int run = 0; run < 2; ++run) {
            std::mt19937 rng(seed);
            Obs* a = defobs(nullptr);
            a->Pmusthave = 1;
            a->Pdecide = 5;
            a->Flag = 0;
            a->dlevel = 1000;
            cfl* all = nullptr;
            const double pri[] = {0, 3, 6, 6, 7, 8};
            std::vector<objq*> v;
            for (int i = 0; i < 60; ++i) {
                objq* q = mkobj(("t" + std::to_string(i)).c_str(),
                                i % 11 == 0 ? OBJ_REFERENCE : OBJ_OBJECT, OBF_ACTIVE, true);
                q->dat.priority = pri[rng() % 6];
                q->order = i + 1;
                v.push_back(q);
            }
            for (int e = 0; e < 150; ++e) {
                objq *p = v[rng() % v.size()], *q = v[rng() % v.size()];
                if (p != q) cflpair(p, q, 3, &all);
            }
            a->ob = ring_of(v);
            if (run == 0) {
                testing::internal::CaptureStdout();
                deconflict(a);
                std::istringstream out(testing::internal::GetCapturedStdout());
                for (std::string line; std::getline(out, line);)
                    if (line.rfind("  --Remove node ", 0) == 0) order[0].push_back(line.substr(16));
            } else {
                objq* low = nullptr;
                for (objq* q : v)
                    if (q->type == OBJ_OBJECT && q->dat.priority > 5) {
                        objq* rest = pop_obj(q);
                        if (q == a->ob) a->ob = rest;
                        low = push_obj(q, low);
                    }
                while (objq* q = max_conflict(&low, &a->ob)) {
                    order[1].push_back(q->dat.name);
                    set_inactive(q);
                }
            }
            kill_obs(a);
        }
        EXPECT_FALSE(order[1].empty()) << seed;
        EXPECT_EQ(order[0], order[1]) << seed;
    }
}
