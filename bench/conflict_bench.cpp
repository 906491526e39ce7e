// Times the sort of an object ring, its order check and the conflict scan on
// synthetic footprints (straight edges along y, extent 2 mm in x).
//
// First the growth: 1,000, 10,000 and 100,000 objects at a constant density of
// 8 per mm in x (1,000 on 125 mm), with the ratio of each time to that of the
// size before; n log n gives about 13 and 12.5 per step of ten, n^2 gives 100.
// The sort's decisions are counted too: its time grows faster than they do once
// the ring no longer fits in the caches.
// Then the cases that could make the scan quadratic, on 125 mm as on a real
// detector, for 1,000, 5,000 and 20,000 objects: a baseline, one area 60 mm
// wide, all spectra at one x (stacked in y, none overlapping), half of the
// objects inactive, sparse conflicts, and input already in order. The order
// check compares every pair of active objects and is timed up to 10,000 only.
//
// Each layout and size runs in a process of its own. "cold" is its first scan,
// which also pays for the pages its conflict records take; "warm" the best of
// the repeats (two up to 10,000 objects, else one) on memory already mapped.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/conflict.h"
#include "engine/sortq.h"

namespace {

using clk = std::chrono::steady_clock;

double ms(clk::time_point a, clk::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct layout {
    const char* name;
    double spread;    // field width in x, mm
    double extent;    // footprint width in x, mm
    bool stacked;     // all at one x, stacked in y without overlap
    double inactive;  // share of inactive objects
    bool wide_area;   // one area 60 mm wide in the middle
    bool presorted;   // input already in scan order
};

struct figures {
    double sort, check, cold, warm;
    int conflicts;
    double window;
    double decisions;  // of the sort, per n log2 n
};

long decided = 0;
int counted(objq* a, objq* b)
{
    ++decided;
    return sort_decide(a, b);
}

spect* footprint(double x0, double x1, double y0, double y1)
{
    spect* s = static_cast<spect*>(calloc(1, sizeof(spect)));
    const double ym = (y0 + y1) / 2;
    s->e1 = {{x0, ym}, {x0, y1}, {x0, y0}, 0, 0};
    s->e2 = {{x1, ym}, {x1, y1}, {x1, y0}, 0, 0};
    s->bb = s->bd = {{x0, x1}, {y0, y1}};
    s->center = {(x0 + x1) / 2, ym};
    s->on_det = 1;
    return s;
}

objq* object(int type, spect* sod, bool active)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->dat.name = strdup("o");
    q->type = type;
    q->flag = active ? OBF_ACTIVE : 0;
    q->sfx = -1;
    q->val = static_cast<objval*>(calloc(1, sizeof(objval)));
    q->val->sod = sod;
    q->smpos = {sod->center.x, 0};
    q->slit = {0, CIRCLE, 0, 0, 0, 0};
    return q;
}

// The objects of a layout, linked into a ring in input order.
objq* build(const layout& l, int n)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<objq*> v;
    for (int i = 0; i < n; ++i) {
        double x = l.stacked ? 0 : l.spread * u(gen);
        double y0 = l.stacked ? -60 + 120.0 * i / n : -60;
        double y1 = l.stacked ? y0 + 60.0 / n : 60;
        v.push_back(object(OBJ_OBJECT, footprint(x - l.extent / 2, x + l.extent / 2, y0, y1),
                           u(gen) >= l.inactive));
    }
    if (l.wide_area)
        v.push_back(object(OBJ_AREA, footprint(l.spread / 2 - 30, l.spread / 2 + 30, -5, 5), true));
    if (l.presorted)
        std::stable_sort(v.begin(), v.end(), [](objq* a, objq* b) { return sort_decide(a, b) > 0; });
    else
        std::shuffle(v.begin(), v.end(), gen);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i]->next = v[(i + 1) % v.size()];
        v[i]->last = v[(i + v.size() - 1) % v.size()];
    }
    return v[0];
}

// Every record goes with its own object, so no mirror is looked for.
void teardown(objq* ring)
{
    objq* q = ring;
    do {
        while (q->val->cfq) drop_conflict(q->val->cfq, 1);
        q = q->next;
    } while (q != ring);
    kill_objq(ring);
}

figures run(const layout& l, int n, bool check)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);  // keep freed pages for the warm runs
    Obs* obs = defobs(nullptr);
    obs->dlevel = 0;
    obs->Detect->bb = {{-1e6, 1e6}, {-1e6, 1e6}};
    D_maskrad = 1e9;
    figures f = {1e300, -1, 0, 1e300, 0, 0, 0};
    const int runs = n <= 10000 ? 3 : 2;
    for (int rep = 0; rep < runs; ++rep) {
        objq* ring = build(l, n);
        auto t0 = clk::now();
        obs->ob = sort_obj(ring, sort_decide);
        auto t1 = clk::now();
        if (check && rep == 0) {
            int bad = sort_check(obs->ob, sort_decide);
            if (bad) std::printf(" !! %d pairs out of order\n", bad);
        }
        auto t2 = clk::now();
        f.conflicts = scan_conflicts(obs);
        auto t3 = clk::now();
        f.sort = std::min(f.sort, ms(t0, t1));
        if (rep == 0) {
            f.check = check ? ms(t1, t2) : -1;
            f.cold = ms(t2, t3);
        } else {
            f.warm = std::min(f.warm, ms(t2, t3));
        }
        f.window = DeltaX;
        teardown(obs->ob);
        obs->ob = nullptr;
    }
    decided = 0;
    teardown(sort_obj(build(l, n), counted));
    f.decisions = decided / (n * std::log2(n));
    kill_obs(obs);
    return f;
}

// One layout and size in a child process with a fresh heap; the figures come
// back through a pipe.
figures measure(const layout& l, int n, bool check)
{
    int fd[2];
    figures f = {};
    if (pipe(fd) != 0) return f;
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        close(fd[0]);
        f = run(l, n, check);
        bool sent = write(fd[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        _exit(sent ? 0 : 1);
    }
    close(fd[1]);
    if (child < 0 || read(fd[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f = {};
    close(fd[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return f;
}

void show(const char* name, int n, const figures& f)
{
    std::printf("%-18s n=%6d  sort %7.2f ms  check ", name, n, f.sort);
    if (f.check < 0)
        std::printf("%10s", "-");
    else
        std::printf("%7.1f ms", f.check);
    std::printf("  scan cold %8.2f ms  warm %8.2f ms  window %5.2f mm  conflicts %7d\n", f.cold,
                f.warm, f.window, f.conflicts);
}

}  // namespace

int main()
{
    std::printf("Growth at 8 objects per mm (ratios to the size before):\n");
    figures prev = {};
    for (int n : {1000, 10000, 100000}) {
        layout l = {"constant density", 0.125 * n, 2, false, 0, false, false};
        figures f = measure(l, n, n <= 10000);
        show(l.name, n, f);
        if (n > 1000)
            std::printf("%26s sort x%.1f  scan cold x%.1f  warm x%.1f  conflicts x%.1f\n", "",
                        f.sort / prev.sort, f.cold / prev.cold, f.warm / prev.warm,
                        static_cast<double>(f.conflicts) / prev.conflicts);
        std::printf("%26s sort decisions %.2f n log2 n\n", "", f.decisions);
        prev = f;
    }

    std::printf("\nOn 125 mm:\n");
    const layout cases[] = {
        {"(i) baseline", 125, 2, false, 0, false, false},
        {"(ii) area 60 mm", 125, 2, false, 0, true, false},
        {"(iii) one x", 125, 2, true, 0, false, false},
        {"(iv) half inactive", 125, 2, false, 0.5, false, false},
        {"(v) sparse", 125, 0.01, false, 0, false, false},
        {"(vi) presorted", 125, 2, false, 0, false, true},
    };
    for (const layout& l : cases)
        for (int n : {1000, 5000, 20000}) show(l.name, n, measure(l, n, n <= 10000));
    return 0;
}
