/*
 * Tests a height-balanced tree that stores data pointers and orders them with a comparator. Values
 * are inserted through btree_add. check then walks each subtree and verifies that balance equals
 * right height minus left height, stays within one, and that rank equals the left subtree size
 * plus one. build compares the in-order visit, btree_length and 1-based btree_index against the
 * inserted set. The cases are ascending, descending and shuffled runs, every permutation of six
 * values, duplicates and an empty tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "core/btree.h"

namespace {

int cmpint(void* a, void* b)
{
    int x = *static_cast<int*>(a), y = *static_cast<int*>(b);
    // (x > y) - (x < y) yields -1, 0 or 1 without the overflow x - y could reach; 3 against 7
    // gives 0 - 1 = -1.
    return (x > y) - (x < y);
}

// Checks every invariant of the subtree and returns its height; counts nodes in *n.
int check(BNODE* p, int* n)
{
    if (!p)
        return 0;
    int nl = 0, nr = 0;
    int hl = check(p->llink, &nl), hr = check(p->rlink, &nr);
    EXPECT_EQ(p->balance, hr - hl);
    EXPECT_LE(std::abs(p->balance), 1);
    // A node whose left subtree holds 3 nodes must have rank 4.
    EXPECT_EQ(p->rank, nl + 1);
    *n += nl + nr + 1;
    return std::max(hl, hr) + 1;
}

void collect(BNODE* node, void* args)
{
    static_cast<std::vector<int>*>(args)->push_back(*static_cast<int*>(node->data));
}

// Reset before each btree_kill; countkill adds one per call, so the count equals the data handed
// to it.
int killed;
void countkill(void*)
{
    ++killed;
}

// Inserts the values in the given order and checks the tree after the run.
void build(const std::vector<int>& order, std::vector<int>& store, BNODE** root)
{
    store.assign(order.begin(), order.end());
    // store is sized before any insert and never resized, so each &v kept in the tree stays valid;
    // a new key returns its own pointer.
    for (int& v : store)
        ASSERT_EQ(btree_add(root, &v, cmpint), &v);
    int n = 0;
    check(*root, &n);
    EXPECT_EQ(n, static_cast<int>(order.size()));
    EXPECT_EQ(btree_length(root), n);
    std::vector<int> seen;
    btree_visit(*root, collect, &seen);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.size(), order.size());
    // Index is 1-based: position k matches seen[k - 1], while 0 and n + 1 fall outside and give
    // null.
    for (int k = 1; k <= n; ++k)
        ASSERT_EQ(*static_cast<int*>(btree_index(root, k)), seen[k - 1]);
    EXPECT_EQ(btree_index(root, 0), nullptr);
    EXPECT_EQ(btree_index(root, n + 1), nullptr);
}

TEST(Btree, OrdersOfInsertion)
{
    std::vector<int> up(1000);
    std::iota(up.begin(), up.end(), 1);
    std::vector<std::vector<int>> orders{up, std::vector<int>(up.rbegin(), up.rend())};
    // A fixed seed makes the 20 shuffles the same every run.
    std::mt19937 gen(1107);
    for (int i = 0; i < 20; ++i) {
        orders.push_back(up);
        std::shuffle(orders.back().begin(), orders.back().end(), gen);
    }
    for (const auto& order : orders) {
        BNODE* root = nullptr;
        std::vector<int> store;
        build(order, store, &root);
        for (int k = 1; k <= 1000; ++k) {
            ASSERT_EQ(*static_cast<int*>(btree_index(&root, k)), k);
            int key = k;
            ASSERT_EQ(*static_cast<int*>(btree_find(&root, &key, cmpint)), k);
        }
        int missing = 1001;
        EXPECT_EQ(btree_find(&root, &missing, cmpint), nullptr);
        killed = 0;
        EXPECT_EQ(btree_kill(root, countkill), nullptr);
        EXPECT_EQ(killed, 1000);
    }
}

TEST(Btree, SmallTreesAllShapes)
{
    // Every permutation of 1..6 exercises each single and double rotation.
    std::vector<int> order(6);
    std::iota(order.begin(), order.end(), 1);
    do {
        BNODE* root = nullptr;
        std::vector<int> store;
        build(order, store, &root);
        // No callback is given, since the data belongs to store.
        btree_kill(root, nullptr);
    } while (std::next_permutation(order.begin(), order.end()));
}

void ranks(BNODE* node, void* args)
{
    static_cast<std::vector<int>*>(args)->push_back(node->rank);
}

TEST(Btree, DuplicateReturnsTheStoredData)
{
    BNODE* root = nullptr;
    std::vector<int> store;
    build({50, 20, 80, 10, 30, 70, 90, 25}, store, &root);
    std::vector<int> before;
    btree_visit(root, ranks, &before);
    // A duplicate key returns the stored pointer, not &dup, and every rank must stay as it was.
    for (int v : {10, 25, 50, 90}) {
        int dup = v;
        void* got = btree_add(&root, &dup, cmpint);
        EXPECT_NE(got, &dup);
        EXPECT_EQ(*static_cast<int*>(got), v);
    }
    std::vector<int> after;
    btree_visit(root, ranks, &after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(btree_length(&root), 8);
    killed = 0;
    btree_kill(root, countkill);
    EXPECT_EQ(killed, 8);
}

TEST(Btree, EmptyTree)
{
    BNODE* root = nullptr;
    int key = 1;
    EXPECT_EQ(btree_find(&root, &key, cmpint), nullptr);
    EXPECT_EQ(btree_length(&root), 0);
    EXPECT_EQ(btree_index(&root, 1), nullptr);
    killed = 0;
    EXPECT_EQ(btree_kill(root, countkill), nullptr);
    EXPECT_EQ(killed, 0);
}

}  // namespace
