// The store of conflict records under the conflict functions: chains that fill
// many blocks, a deactivation that takes an object's records in one sweep, mirrors
// dropped alone, counts the deconfliction relies on, and the conflict report
// against the plain reading of its rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "cfltest.h"
#include "engine/deconflict.h"

namespace {

using names = std::vector<std::string>;

objq* obj(const char* name)
{
    return mkobj(name, OBJ_OBJECT, OBF_ACTIVE, true);
}

// Four placed targets a, b, c and d in one ring, freed with it.
struct four {
    objq* a = obj("a");
    objq* b = obj("b");
    objq* c = obj("c");
    objq* d = obj("d");
    objq* ring = ring_of({a, b, c, d});
    ~four() { kill_objq(ring); }
};

// Records entered in turn: object, partner, type, inhibit (as add_conflict).
struct entered {
    objq* q;
    objq* other;
    int type;
    int inhibit;
};

void enter(std::initializer_list<entered> records)
{
    for (const entered& r : records) add_conflict(r.q, r.other, r.type, r.inhibit);
}

}  // namespace

using Store = scanfix;

// More records than one block of the store holds (a quarter of a million): each
// chain reads newest first across the blocks, the ring of all records goes round
// them, and a deactivation empties both chains.
TEST_F(Store, ChainsAcrossBlocks)
{
    objq* p = obj("p");
    objq* s = obj("s");
    objq* r = ring_of({p, s});
    const int pairs = 150000;
    for (int i = 0; i < pairs; ++i) add_conflict(p, s, i % 2 ? 4 : 3, 0);
    EXPECT_EQ(count_conobj(r), 2 * pairs);
    int n = 0;
    bool ordered = true;
    for (cfl* c = p->val->cfq; c; c = c->fwd(), ++n) {
        ordered = ordered && c->obj() == p && c->other() == s && c->type() == (n % 2 ? 3 : 4);
    }
    EXPECT_EQ(n, pairs);
    EXPECT_TRUE(ordered);
    cfl* last = p->val->cfq;
    while (last->fwd()) last = last->fwd();
    cfl* next = pop_cfl(last);  // the oldest record: its mirror stays
    EXPECT_TRUE(next && next != last);
    EXPECT_EQ(p->val->ncf, pairs);  // a pop leaves the count
    p->val->ncf = pairs - 1;
    EXPECT_EQ(set_inactive(p), pairs - 1);
    EXPECT_EQ(p->val->cfq, nullptr);
    EXPECT_EQ(records_of(s), names{"p:3"});  // the mirror of the record popped alone
    EXPECT_EQ(set_inactive(s), 1);
    testing::internal::CaptureStdout();
    check_cfcount(r, "b");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " b Total conflicts = 0.\n");
    kill_objq(r);
}

// A deactivation takes the object's records and, unread, their mirrors; records
// entered afterwards are held again, and a record whose mirror went alone stays.
TEST_F(Store, SweepLeavesLaterAndLoneRecords)
{
    four f;
    enter({{f.a, f.b, 3, 0}});
    cfl* ac = add_conflict(f.a, f.c, 3, 0);
    enter({{f.a, f.d, 4, 0}, {f.b, f.c, 3, 0}});
    drop_conflict(ac, 1);  // c keeps its record of a
    EXPECT_EQ(records_of(f.c), (names{"b:3", "a:3"}));
    EXPECT_EQ(set_inactive(f.a), 2);
    EXPECT_EQ(records_of(f.b), names{"c:3"});
    EXPECT_EQ(records_of(f.c), (names{"b:3", "a:3"}));
    EXPECT_EQ(records_of(f.d), names{});
    EXPECT_EQ(f.b->val->ncf + f.c->val->ncf + f.d->val->ncf, 3);
    enter({{f.d, f.a, 5, 0}, {f.d, f.b, 3, 0}});
    EXPECT_EQ(records_of(f.d), (names{"b:3", "a:5"}));
    EXPECT_EQ(records_of(f.a), names{"d:5"});
    EXPECT_EQ(records_of(f.b), (names{"d:3", "c:3"}));  // what the sweep dropped stays so
    EXPECT_EQ(count_conobj(f.ring), 7);
    EXPECT_EQ(set_inactive(f.d), 2);
    EXPECT_EQ(records_of(f.a), names{});
}

// A conflict of an object with itself is entered twice in its own chain and
// leaves with it; the partners a deactivation leaves without conflict are named.
TEST_F(Store, SelfPairsAndEmptiedPartners)
{
    four f;
    enter({{f.a, f.a, 3, 0}, {f.a, f.b, 3, 0}, {f.a, f.c, 3, 0}, {f.a, f.c, 4, 0}, {f.b, f.d, 3, 0}});
    EXPECT_EQ(records_of(f.a), (names{"c:4", "c:3", "b:3", "a:3", "a:3"}));
    std::vector<objq*> emptied;
    testing::internal::CaptureStdout();
    EXPECT_EQ(set_inactive(f.a, &emptied), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the count came to 0
    EXPECT_EQ(emptied, std::vector<objq*>{f.c});
    EXPECT_EQ(records_of(f.b), names{"d:3"});
    EXPECT_EQ(count_conobj(f.ring), 2);
}

// The records drop_single_confs acts on: none, the boundary, the object itself,
// types 1 and 5; they leave the count as they go.
TEST_F(Store, SingleConflictCounts)
{
    four f;
    enter({{f.a, f.b, 3, 0}, {f.a, f.b, 4, 0}});
    EXPECT_EQ(single_conflicts(f.a), 0);
    cfl* dup = add_conflict(f.a, f.b, 5, 0);
    enter({{f.a, nullptr, 1, 1}, {f.a, f.a, 3, 1}});
    EXPECT_EQ(single_conflicts(f.a), 3);
    EXPECT_EQ(single_conflicts(f.b), 1);
    drop_conflict(dup, 0);
    EXPECT_EQ(single_conflicts(f.a), 2);
    EXPECT_EQ(single_conflicts(f.b), 0);
    EXPECT_EQ(single_conflicts(nullptr), 0);
}

// Once every record is gone the store starts afresh: objects of before are named
// anew and the ring of records begins at the first place again.
TEST_F(Store, EmptyStoreStartsAfresh)
{
    four f;
    add_conflict(f.a, f.b, 3, 0);
    set_inactive(f.a);
    cfl* first = add_conflict(f.c, f.b, 3, 0);
    cfl* second = add_conflict(f.b, f.a, 4, 1);
    EXPECT_EQ(records_of(f.b), (names{"a:4", "c:3"}));
    EXPECT_EQ(pop_cfl(second), first);
    f.b->val->ncf = 1;
    EXPECT_EQ(count_conobj(f.ring), 2);
}

// The conflict report lists each pair once, in the order its records are met;
// against the plain reading of that rule (every line compared with every line
// listed before) on random records: mirrored, from one side only, repeated, of
// an object with itself, with the boundary, and with partners outside the ring.
TEST(StoreReport, EachPairOnceAsListedBefore)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        reset_conflicts();
        Tobj = nullptr;
        Obs* a = defobs(nullptr);
        std::vector<objq*> v, outside;
        for (int i = 0; i < 40; ++i)
            v.push_back(obj(("t" + std::to_string(i)).c_str()));
        for (int i = 0; i < 3; ++i) outside.push_back(obj(("x" + std::to_string(i)).c_str()));
        a->ob = ring_of(v);
        for (int e = 0; e < 200; ++e) {
            objq* p = v[rng() % v.size()];
            const int kind = rng() % 10;
            objq* q = kind == 0   ? nullptr
                      : kind == 1 ? p
                      : kind == 2 ? outside[rng() % 3]
                                  : v[rng() % v.size()];
            add_conflict(p, q, 3 + rng() % 3, kind < 6 ? 0 : 1);
        }
        // The plain reading: every line compared with all lines listed before it.
        std::vector<std::pair<objq*, objq*>> want;
        for (objq* q : v)
            for (cfl* c = q->val->cfq; c; c = c->fwd()) {
                objq* p = c->other() == q ? nullptr : c->other();
                bool seen = std::any_of(want.begin(), want.end(), [&](const auto& l) {
                    return (l.first == q && l.second == p) || (l.first == p && l.second == q);
                });
                if (!seen) want.push_back({q, p});
            }
        std::ostringstream expect;
        for (const auto& l : want) {
            if (!l.second)
                expect << " ** CONFLICT -- Object \"" << l.first->dat.name << "\" is off detector.\n";
            else
                expect << " ** CONFLICT between Object \"" << l.first->dat.name << "\" <and> Object \""
                       << l.second->dat.name << "\".\n";
        }
        testing::internal::CaptureStdout();
        const int n = repconf(a);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expect.str()) << seed;
        EXPECT_EQ(n, static_cast<int>(want.size()));
        for (objq* x : outside) {
            kill_objval(x->val);
            x->val = nullptr;
        }
        kill_obs(a);
        for (objq* x : outside) kill_objq(x);
    }
}
