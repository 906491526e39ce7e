// The natural merge sort of object rings, its run queue, the order check and the
// rotation of mask positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "cfltest.h"
#include "engine/sortq.h"

namespace {

// Objects named by their mask x and a letter ("5a"), keyed on x by sort_decide;
// a name starting with '-' is inactive.
objq* keyed(const std::vector<std::string>& keys)
{
    std::vector<objq*> v;
    for (const std::string& k : keys) {
        bool off = k[0] == '-';
        objq* q = mkobj(k.c_str(), OBJ_OBJECT, off ? 0 : OBF_ACTIVE, false);
        q->smpos.x = std::stod(k.substr(off ? 1 : 0));
        v.push_back(q);
    }
    return ring_of(v);
}

int calls = 0;
int counted(objq* a, objq* b)
{
    ++calls;
    return sort_decide(a, b);
}

// The links of a ring agree in both directions.
bool wellformed(objq* head)
{
    objq* q = head;
    do {
        if (q->next->last != q) return false;
        q = q->next;
    } while (q != head);
    return true;
}

}  // namespace

TEST(Sort, Table)
{
    struct row {
        std::vector<std::string> in, out;
    } rows[] = {
        {{"1"}, {"1"}},
        {{"1", "2", "3", "4"}, {"1", "2", "3", "4"}},
        {{"4", "3", "2", "1"}, {"1", "2", "3", "4"}},
        // Three runs: the third must not overtake the first on a tie.
        {{"5a", "1", "5b", "2", "5c"}, {"1", "2", "5a", "5b", "5c"}},
        {{"3a", "3b", "3c", "3d"}, {"3a", "3b", "3c", "3d"}},
        {{"2a", "1a", "2b", "1b", "2c", "1c", "2d"}, {"1a", "1b", "1c", "2a", "2b", "2c", "2d"}},
        {{"-1", "9", "-0", "8"}, {"8", "9", "-0", "-1"}},
        {{"-2a", "-1", "-2b"}, {"-1", "-2a", "-2b"}},
    };
    for (const row& r : rows) {
        objq* s = sort_obj(keyed(r.in), sort_decide);
        EXPECT_EQ(names_of(s), r.out) << r.in.size() << " " << r.in[0];
        EXPECT_TRUE(wellformed(s));
        EXPECT_EQ(sort_check(s, sort_decide), 0);
        kill_objq(s);
    }
    EXPECT_EQ(sort_obj(nullptr, sort_decide), nullptr);
}

// An ordered ring is one run: n - 1 decisions and nothing merged.
TEST(Sort, OrderedInputIsOneRun)
{
    objq* r = keyed({"1", "2", "2", "3", "7", "9"});
    objq* first = r;
    calls = 0;
    objq* s = sort_obj(r, counted);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(s, first);
    EXPECT_EQ(names_of(s), (std::vector<std::string>{"1", "2", "2", "3", "7", "9"}));
    kill_objq(s);
}

// A null-ended chain comes back as a ring.
TEST(Sort, ChainInput)
{
    objq* r = keyed({"3", "1", "2"});
    r->last->next = nullptr;
    r->last = nullptr;
    objq* s = sort_obj(r, sort_decide);
    EXPECT_EQ(names_of(s), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_TRUE(wellformed(s));
    EXPECT_EQ(s->last->dat.name, std::string("3"));
    kill_objq(s);
}

// Random keys with many ties against the library's stable sort, by input order.
TEST(Sort, RandomAgainstStableSort)
{
    std::mt19937 gen(7);
    for (int n : {2, 3, 10, 101, 1000}) {
        std::vector<objq*> v;
        std::vector<std::pair<double, int>> want;
        for (int i = 0; i < n; ++i) {
            objq* q = mkobj("x", OBJ_OBJECT, OBF_ACTIVE, false);
            q->smpos.x = static_cast<double>(gen() % 20);
            q->order = i;
            v.push_back(q);
            want.push_back({q->smpos.x, i});
        }
        std::stable_sort(want.begin(), want.end(),
                         [](auto& l, auto& r) { return l.first < r.first; });
        objq* s = sort_obj(ring_of(v), sort_decide);
        std::vector<std::pair<double, int>> got;
        objq* q = s;
        do {
            got.push_back({q->smpos.x, q->order});
            q = q->next;
        } while (q != s);
        EXPECT_EQ(got, want) << n;
        EXPECT_TRUE(wellformed(s));
        kill_objq(s);
    }
}

TEST(Sort, MergeTakesFirstRingOnTies)
{
    objq* a = keyed({"1a", "3a"});
    objq* b = keyed({"1b", "2b", "3b", "4b"});
    objq* m = sort_merge(a, b, sort_decide);
    EXPECT_EQ(names_of(m), (std::vector<std::string>{"1a", "1b", "2b", "3a", "3b", "4b"}));
    EXPECT_TRUE(wellformed(m));
    kill_objq(m);
}

TEST(Sort, Decide)
{
    objq* a = mkobj("a", OBJ_OBJECT, OBF_ACTIVE, true);
    objq* b = mkobj("b", OBJ_OBJECT, OBF_ACTIVE, true);
    a->smpos.x = 1;
    b->smpos.x = 2;
    EXPECT_EQ(sort_decide(a, b), 1);
    EXPECT_EQ(sort_decide(b, a), -1);
    EXPECT_EQ(sort_decide(a, a), 0);
    EXPECT_EQ(sort_decide(a, nullptr), 0);
    EXPECT_EQ(sort_decide(nullptr, b), 0);
    // With footprints on both, the spectrum centre decides.
    a->val->sod = mkspect(5, 0);
    EXPECT_EQ(sort_decide(a, b), 1);  // b has none: still mask x
    b->val->sod = mkspect(4, 0);
    EXPECT_EQ(sort_decide(a, b), -1);
    // Active before inactive, whatever the position.
    a->flag = 0;
    EXPECT_EQ(sort_decide(a, b), -1);
    EXPECT_EQ(sort_decide(b, a), 1);
    kill_objq(ring_of({a, b}));
}

TEST(Sort, Check)
{
    objq* r = keyed({"3", "1", "2", "-0"});
    EXPECT_EQ(sort_check(r, sort_decide), 2);  // 3-1 and 3-2; the inactive 0 is not counted
    kill_objq(r);
    r = keyed({"1", "-5", "0"});
    EXPECT_EQ(sort_check(r, sort_decide), 1);
    kill_objq(r);
    EXPECT_EQ(sort_check(nullptr, sort_decide), 0);
}

TEST(Sort, RunQueue)
{
    int x[3];
    sortq* q = nullptr;
    for (int& i : x) q = push_sq(new_sq(&i), q);
    EXPECT_EQ(q->q, &x[0]);
    EXPECT_EQ(q->next->q, &x[1]);
    EXPECT_EQ(q->last->q, &x[2]);
    EXPECT_EQ(push_sq(nullptr, q), q);
    sortq* second = q->next;
    sortq* rest = pop_sq(q);  // returns the former next
    EXPECT_EQ(rest, second);
    EXPECT_EQ(q->next, q);
    EXPECT_EQ(rest->last->q, &x[2]);
    q = push_sq(q, rest);  // to the tail again
    EXPECT_EQ(q->last->q, &x[0]);
    q = kill_sq(q);
    q = kill_sq(q);
    EXPECT_EQ(q->q, &x[0]);
    EXPECT_EQ(kill_sq(q), nullptr);
    EXPECT_EQ(pop_sq(nullptr), nullptr);
}

TEST(Sort, Rotation)
{
    objq* a = mkobj("a", OBJ_OBJECT, OBF_ACTIVE, false);
    objq* b = mkobj("b", OBJ_OBJECT, 0, false);
    a->smpos = {10, 0};
    b->smpos = {0, 10};
    objq* r = ring_of({a, b});
    rotobj(r, 1, 0.004);  // under a quarter degree
    EXPECT_EQ(a->smpos.x, 10);
    EXPECT_EQ(a->slit.angle, 0);
    rotobj(r, 0, M_PI / 2);
    EXPECT_NEAR(a->smpos.x, 0, 1e-12);
    EXPECT_NEAR(a->smpos.y, 10, 1e-12);
    EXPECT_NEAR(b->smpos.x, -10, 1e-12);  // inactive objects turn too
    EXPECT_NEAR(b->smpos.y, 0, 1e-12);
    EXPECT_EQ(a->slit.angle, 0);
    rotobj(r, 1, 0.01);
    EXPECT_EQ(a->slit.angle, 0.01);
    EXPECT_EQ(b->slit.angle, 0.01);
    EXPECT_NEAR(a->smpos.x, -10 * std::sin(0.01), 1e-12);
    rotobj(nullptr, 1, 1);
    kill_objq(r);
}
