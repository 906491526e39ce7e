// Orders the cutting path of random masks of 2,000 to 5,000 openings (holes and
// slits in a disc of 300 mm, as on the largest mask) and prints the time, the tour
// lengths before and after and the improvement.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "engine/pathorder.h"

static objq* random_mask(int n, unsigned seed)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> r(0, 1);
    objq* head = nullptr;
    for (int i = 0; i < n; ++i) {
        objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
        q->next = q->last = q;
        q->dat.name = strdup("o");
        q->type = OBJ_OBJECT;
        q->flag = OBF_ACTIVE;
        double rad = 300 * sqrt(r(g)), t = 2 * M_PI * r(g);
        q->smpos = {rad * cos(t), rad * sin(t)};
        if (r(g) < 0.2) q->slit = {0, CIRCLE, 0.5, 0.25, 0.25, 0};
        else q->slit = {0, RECTANGLE, 0.5 + r(g), 1 + 4 * r(g), 1 + 4 * r(g), (r(g) - 0.5) * 0.7};
        head = push_obj(q, head);
    }
    return head;
}

int main()
{
    using clk = std::chrono::steady_clock;
    std::printf("%6s %10s %10s %12s %12s %8s\n", "n", "wall s", "cpu s", "before mm", "after mm",
                "saved %");
    for (int n : {2000, 3000, 4000, 5000}) {
        objq* ring = random_mask(n, 1234u + n);
        // The order as given, measured through the same entry points.
        objq* p = ring;
        do {
            endpoints(p);
            p->smp2 = p->smp1;
            p = p->next;
        } while (p != ring);
        double before = totdist(ring);
        clock_t c0 = clock();
        auto t0 = clk::now();
        ring = reorder(ring, (2 * n + 1) / 3, 0);
        auto t1 = clk::now();
        clock_t c1 = clock();
        double after = totdist(ring);
        std::printf("%6d %10.3f %10.3f %12.1f %12.1f %8.2f\n", n,
                    std::chrono::duration<double>(t1 - t0).count(),
                    static_cast<double>(c1 - c0) / CLOCKS_PER_SEC, before, after,
                    100 * (before - after) / before);
        kill_objq(ring);
    }
    return 0;
}
