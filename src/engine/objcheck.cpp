// The object checks and their report.
#include "engine/objcheck.h"

#include <cstdio>

#include "engine/conflict.h"

namespace {

struct check {
    int mask;
    int px;  // threshold, whole percent of the active objects; 0: any one
    const char* text;
};

// In the order of the report.
const check checks[] = {
    {0x8, 10, "pre-comments (these are unusual)"},
    {0x4, 10, "names less than 2 characters long"},
    {0x1, 2, "negative use counts"},
    {0x2, 10, "priorities <-10 or >30"},
    {0x10, 5, "slit width under 0.3 arcseconds"},
    {0x20, 10, "slit width over 15 arcseconds"},
    {0x40, 3, "shape codes out of range"},
    {0x180, 10, "slit length out of range"},
    {0x200, 5, "length less than width"},
    {0x400, 10, "tilt angles over 20 degrees"},
    {0x2000, 0, "non-default alignment holes"},
    {0x800, 5, "non-default lengths in N&S mode"},
    {0x1000, 1, "Echelle objects without default slit"},
};

// Every bit some check looks at.
int allbits()
{
    int m = 0;
    for (const check& c : checks) m |= c.mask;
    return m;
}

}  // namespace

int objc_total(objq* ob, int mask)
{
    int n = 0;
    objq* q = ob;
    if (q) do {
            if ((q->flag & OBF_ACTIVE) && (q->cflag & mask)) ++n;
            q = q->next;
        } while (q && q != ob);
    return n;
}

// Percentages are whole numbers by integer division: 9.99 % does not reach 10.
int objc_test(objq* ob, int r, int mask, int px, const char* msg)
{
    const int c = objc_total(ob, mask);
    if (c == 0) return 0;
    const int active = active_objs(ob);  // at least c
    const int p = c * 100 / active;
    if (p < px) return 0;
    if (r == 0)
        printf("\n ** Warning: %3d%% of %d active objects have unusual parameters!\n",
               objc_total(ob, allbits()) * 100 / active, active);
    if (px > 0)
        printf("  * %3d%% have %s.\n", p, msg);
    else
        printf("  * %3d  have %s.\n", c, msg);
    return 1;
}

int object_check(objq* ob)
{
    if (active_objs(ob) <= 6) return 0;
    int r = 0;
    for (const check& c : checks) r += objc_test(ob, r, c.mask, c.px, c.text);
    if (r > 0) printf("\n");
    return r;
}
