// Inserts and finds 100,000 keys in the balanced tree, in rising and in shuffled
// order, and prints the time per operation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

#include "core/btree.h"

// Times inserting and then finding keys in the balanced tree, ordered by a three-way comparison of
// longs. run adds each key's address to an empty tree, looks each one up again, frees the tree and
// prints nanoseconds per operation. main runs the same 100,000 keys first in rising order, then
// shuffled.
static int cmp(void* a, void* b)
{
    long x = *static_cast<long*>(a), y = *static_cast<long*>(b);
    // (x > y) - (x < y) gives -1, 0 or 1 with no overflow, which subtracting two longs could
    // cause.
    return (x > y) - (x < y);
}

static void run(const char* label, std::vector<long>& keys)
{
    using clk = std::chrono::steady_clock;
    BNODE* root = nullptr;
    auto t0 = clk::now();
    for (long& k : keys)
        btree_add(&root, &k, cmp);
    auto t1 = clk::now();
    long found = 0;
    for (long& k : keys)
        found += btree_find(&root, &k, cmp) != nullptr;
    auto t2 = clk::now();
    btree_kill(root, nullptr);
    auto ns = [&](clk::time_point a, clk::time_point b) {
        // Total time over the key count, e.g. 5 ms for 100,000 keys gives 50 ns/op.
        return std::chrono::duration<double, std::nano>(b - a).count() / keys.size();
    };
    std::printf("%-9s n=%zu  insert %7.1f ns/op  find %7.1f ns/op  (found %ld)\n", label,
                keys.size(), ns(t0, t1), ns(t1, t2), found);
}

int main()
{
    std::vector<long> keys(100000);
    std::iota(keys.begin(), keys.end(), 1);
    run("rising", keys);
    // The fixed seed 7 gives the same shuffled order on every run.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    run("shuffled", keys);
    return 0;
}
