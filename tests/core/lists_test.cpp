/*
 * Tests the generic list routines on a local node whose next and last links come first: joining
 * rings and open chains, counting, popping, finding the head and tail, closing a chain into a
 * ring, and the name-list wrappers built on the same links. The walk helper follows next links and
 * checks each last link on the way, so every test that walks also checks that both link directions
 * still agree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/lists.h"

namespace {

struct node {
    node* next;
    node* last;
    int v;
};

// Values met along `next` from x (at most limit), after checking that every
// `last` link mirrors a `next` link.
std::vector<int> walk(node* x, int limit = 16)
{
    std::vector<int> out;
    // The limit ends the loop if a broken ring never leads back to x. Otherwise the loop stops
    // after one lap, when next returns to x.
    for (node* e = x; e && static_cast<int>(out.size()) < limit; e = e->next) {
        out.push_back(e->v);
        if (e->next) {
            EXPECT_EQ(e->next->last, e) << "at " << e->v;
        }
        if (e->next == x) break;
    }
    return out;
}

// A ring of n nodes numbered from first.
std::vector<node> ring(int n, int first)
{
    std::vector<node> r(n);
    for (int i = 0; i < n; ++i) {
        r[i].v = first + i;
        r[i].next = &r[(i + 1) % n];
        // Adding n - 1 before the modulo gives node 0 the last node as its predecessor without
        // taking a negative remainder.
        r[i].last = &r[(i + n - 1) % n];
    }
    return r;
}

}  // namespace

TEST(Lists, PushRingEntersFromSuccessorOfGivenElement)
{
    std::vector<node> x = ring(2, 1);   // 1 2
    std::vector<node> b = ring(3, 11);  // 11 12 13
    // Ring b is spliced in at the end of ring x, entered from the successor of the node given, so
    // 12, 13, 11 follow 1, 2. x[0] stays the head that is returned.
    EXPECT_EQ(G_push_c(&b[0], &x[0]), &x[0]);
    EXPECT_EQ(walk(&x[0]), (std::vector<int>{1, 2, 12, 13, 11}));
    EXPECT_EQ(x[0].last, &b[0]);
}

TEST(Lists, PushSingleElementAppendsAtEnd)
{
    std::vector<node> x = ring(3, 1);
    node y{nullptr, nullptr, 9};
    // A lone node with null links is added at the ring's end, just before its head. Pushing into a
    // null ring closes the node on itself.
    G_push_c(&y, &x[0]);
    EXPECT_EQ(walk(&x[0]), (std::vector<int>{1, 2, 3, 9}));
    node z{nullptr, nullptr, 5};
    EXPECT_EQ(G_push_c(&z, nullptr), &z);
    EXPECT_EQ(z.next, &z);  // closed into a ring of one
}

TEST(Lists, CountFromAnyElement)
{
    std::vector<node> r = ring(3, 1);
    for (node& e : r) EXPECT_EQ(listcount(&e), 3);
    EXPECT_EQ(listcount(nullptr), 0);
    node a{nullptr, nullptr, 1}, b{nullptr, nullptr, 2};
    // On an open chain listcount counts only from the node forward, so b alone counts 1 while a
    // counts 2.
    G_push_l(&a, &b);
    EXPECT_EQ(listcount(&a), 2);
    EXPECT_EQ(listcount(&b), 1);
}

TEST(Lists, PopFromRingAndChain)
{
    std::vector<node> r = ring(3, 1);
    // G_pop_c unlinks the node, closes it on itself and returns its successor, or null when the
    // node was alone. G_pop_l below returns the successor, or else the predecessor.
    EXPECT_EQ(G_pop_c(&r[0]), &r[1]);
    EXPECT_EQ(walk(&r[1]), (std::vector<int>{2, 3}));
    EXPECT_EQ(r[0].next, &r[0]);
    EXPECT_EQ(r[0].last, &r[0]);
    EXPECT_EQ(G_pop_c(&r[0]), nullptr);  // alone

    node a{nullptr, nullptr, 1}, b{nullptr, nullptr, 2}, c{nullptr, nullptr, 3};
    G_push_l(G_push_l(&a, &b), &c);
    EXPECT_EQ(G_pop_l(&b), &c);
    EXPECT_EQ(walk(&a), (std::vector<int>{1, 3}));
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(G_pop_l(&c), &a);  // no successor: the predecessor
    EXPECT_EQ(G_pop_l(&a), nullptr);
}

TEST(Lists, HeadTailAndClose)
{
    node a{nullptr, nullptr, 1}, b{nullptr, nullptr, 2}, c{nullptr, nullptr, 3};
    // With a null chain G_push_l returns the node itself. Otherwise it appends the node after the
    // chain's tail.
    EXPECT_EQ(G_push_l(nullptr, &a), &a);
    G_push_l(&a, &b);
    G_push_l(&a, &c);
    EXPECT_EQ(G_head(&c), &a);
    EXPECT_EQ(G_tail(&a), &c);
    // Called on the middle node, G_circ still closes the whole chain, so a's last now points at c.
    G_circ(&b);
    EXPECT_EQ(walk(&a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.last, &c);
    EXPECT_EQ(G_head(&b), &b);  // on a ring the element itself
    EXPECT_EQ(G_tail(&b), &a);  // on a ring the element before
}

TEST(Lists, PushChainOntoRingMakesOneRing)
{
    std::vector<node> x = ring(2, 1);
    node a{nullptr, nullptr, 7}, b{nullptr, nullptr, 8};
    G_push_l(&a, &b);
    // The open chain a..b joins the ring at its end, so the ring's last becomes the chain's tail
    // b.
    EXPECT_EQ(G_push_cl(&a, &x[0]), &x[0]);
    EXPECT_EQ(walk(&x[0]), (std::vector<int>{1, 2, 7, 8}));
    EXPECT_EQ(x[0].last, &b);
    EXPECT_EQ(G_push_cl(&a, nullptr), &a);
}

TEST(Lists, SwitchStrings)
{
    char s1[] = "a", s2[] = "b";
    char *p = s1, *q = s2;
    // cpswitch swaps the two pointers and leaves the text where it was.
    cpswitch(&p, &q);
    EXPECT_EQ(p, s2);
    EXPECT_EQ(q, s1);
}

TEST(NameLists, BuildPopAndKill)
{
    // Empty and null texts give no entry. pushtxt skips them, so only "one", "two" and the entry
    // made by new_nam(nullptr) stand.
    EXPECT_EQ(get_nam(""), nullptr);
    EXPECT_EQ(get_nam(nullptr), nullptr);
    namlist* l = pushtxt("one", nullptr);
    l = pushtxt("", l);
    l = pushtxt(nullptr, l);
    l = pushtxt("two", l);
    l = push_name(new_nam(nullptr), l);
    EXPECT_EQ(listcount(l), 3);

    // pop_name takes from the front, so entries return in the order pushed. Each returned string
    // is the caller's to free. The entry without text yields null and still leaves the list.
    char* s = pop_name(&l);
    EXPECT_STREQ(s, "one");
    free(s);
    s = pop_name(&l);
    EXPECT_STREQ(s, "two");
    free(s);
    EXPECT_EQ(pop_name(&l), nullptr);  // the empty entry
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(pop_name(&l), nullptr);

    l = pushtxt("a", pushtxt("b", nullptr));
    // kill_name frees every entry and returns null, ready to assign back.
    EXPECT_EQ(kill_name(l), nullptr);  // the sanitizer's leak check covers the rest
}

TEST(NameLists, PushFindsTailOfOpenRing)
{
    namlist* a = get_nam("a");
    namlist* b = get_nam("b");
    b->last = nullptr;  // an unclosed entry: its tail is found along next
    b->next = nullptr;
    // b's open links are joined into a closed two-entry ring with a.
    a = push_name(b, a);
    EXPECT_EQ(listcount(a), 2);
    EXPECT_EQ(a->last, b);
    EXPECT_EQ(b->next, a);
    kill_name(a);
}
