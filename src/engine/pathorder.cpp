// Cutting-path order: entry points of the openings, a nearest-neighbour start, the
// attraction passes, segment reversals (2-opt) and single-object moves (Or-opt),
// and the opening of the closed tour at its longest jump.
#include "engine/pathorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/lists.h"
#include "core/vecmath.h"

namespace {

constexpr double LONG_CUT = 42;       // mm; longer openings are cut in two pieces
constexpr double PIECE_GAP = 0.45;    // mm left between the two pieces
constexpr double FAR = 2e20;          // mm, farther than any neighbour
constexpr double TRAVERSE = 1270;     // mm per minute between openings
constexpr int VISITED = 0x1;          // flag bit of the attraction passes
// A change must gain more than rounding can, so that no two orders of equal
// length take turns for ever; the iteration cap guards against the rest.
constexpr double GAIN = 1e-9;         // mm
constexpr int MAXITER = 1000;

void unlink(objq* x)
{
    x->last->next = x->next;
    x->next->last = x->last;
    x->next = x->last = x;
}

void insert_before(objq* x, objq* p)
{
    x->next = p;
    x->last = p->last;
    p->last->next = x;
    p->last = x;
}

void move_before(objq* x, objq* p)
{
    unlink(x);
    insert_before(x, p);
}

void move_after(objq* x, objq* p)
{
    unlink(x);
    insert_before(x, p->next);
}

// Takes the detector gaps out of the ring into a ring of their own (null when
// there are none); *head becomes the first object that is not a gap.
objq* take_gaps(objq** head)
{
    objq* gaps = nullptr;
    objq* p = *head;
    objq* rest = nullptr;
    int n = listcount(p);
    for (int i = 0; i < n; ++i) {
        objq* next = p->next;
        if (p->type == OBJ_GAP) {
            unlink(p);
            gaps = push_obj(p, gaps);
        } else if (!rest) {
            rest = p;
        }
        p = next;
    }
    *head = rest;
    return gaps;
}

int count_openings(objq* ring)
{
    int n = 0;
    objq* p = ring;
    do {
        n += p->type != OBJ_GAP;
        p = p->next;
    } while (p != ring);
    return n;
}

// Nearest and second nearest object of every object; of equal distances the first
// met in ring order stays.
void neighbours(objq* head)
{
    objq* p = head;
    do {
        double d1 = FAR, d2 = FAR;
        p->nn = p->nx = nullptr;
        objq* q = head;
        do {
            double d = q != p ? smdist(p, q) : FAR;
            if (d < d1) {
                p->nx = p->nn;
                d2 = d1;
                p->nn = q;
                d1 = d;
            } else if (d < d2) {
                p->nx = q;
                d2 = d;
            }
            q = q->next;
        } while (q != head);
        p = p->next;
    } while (p != head);
}

// Pulls p's neighbours next to it; 1 when something moved. Objects without a
// neighbour (positions that are not numbers) stay where they are.
int attract(objq* p)
{
    objq *nn = p->nn, *nx = p->nx;
    if (!nn) return 0;
    if (p->next == nn) {
        if (!nx || p->last == nx) return 0;
        move_before(nx, p);
    } else if (p->last == nn) {
        if (!nx || p->next == nx) return 0;
        move_after(nx, p);
    } else {
        move_before(nn, p);
    }
    return 1;
}

int sweep(objq* head)
{
    int changes = 0;
    objq* p = head;
    do {
        if (!(p->flag & VISITED)) {
            p->flag |= VISITED;
            changes += attract(p);
        }
        p = p->next;
    } while (p != head);
    return changes;
}

void clear_marks(objq* head)
{
    objq* p = head;
    do {
        p->flag &= ~VISITED;
        p = p->next;
    } while (p != head);
}

// L = (int) ln n + 2 passes, each sweeping until a sweep changes nothing.
void attraction(objq* head, int n, int dblev)
{
    int passes = static_cast<int>(log(n)) + 2;
    for (int pass = 1; pass <= passes; ++pass) {
        clear_marks(head);
        int sweeps = 0, changes = 0, c;
        do {
            c = sweep(head);
            changes += c;
            ++sweeps;
        } while (c > 0);
        if (dblev > 1)
            printf(" NNA %d in %d loops changed %d; %5.2f\n", pass, sweeps, changes, totdist(head));
    }
    clear_marks(head);
}

// Segment reversals of up to kn objects after each p; after a reversal p is tried
// again and the circle starts anew from it. Every exit is its entry, so a reversed
// segment keeps the length of its inner jumps and only the two ends count.
// Returns the number of reversals.
int reversals(objq* head, int n, int kn)
{
    int i = 0, rev = 0;
    objq* p = head;
    objq* stop = p;
    while (i <= n && rev < n) {
        objq* a1 = p->next;
        double d0 = smdist(p, a1);
        objq* b = a1->next;
        bool reversed = false;
        for (int k = 2; k <= kn && !reversed; ++k) {
            objq* q = b->next;
            if (d0 + smdist(b, q) - (smdist(p, b) + smdist(a1, q)) > GAIN) {
                revert(p, k);
                ++rev;
                i = -1;
                stop = p;
                reversed = true;
            } else {
                b = q;
            }
        }
        if (!reversed) {
            p = p->next;
            if (p == stop) break;
        }
        ++i;
    }
    return rev;
}

// Single-object moves: p goes to the first place after it that shortens the tour;
// the search goes on with the object that followed p's old place. The jump from p
// to one place's q is the jump back to p from the next place's b.
int moves(objq* head, int n)
{
    int i = 0, mv = 0;
    objq* p = head;
    while (i <= n && mv < n) {
        objq *a = p->last, *c = p->next;
        double out = smdist(a, p) + smdist(p, c), closed = smdist(a, c);
        objq* b = c;
        double bp = smdist(b, p);
        while (b != a && b->next != p && mv < n) {
            objq* q = b->next;
            double pq = smdist(p, q);
            if (out + smdist(b, q) - (closed + bp + pq) <= GAIN) {
                b = q;
                bp = pq;
                continue;
            }
            move_after(p, b);
            ++mv;
            i = -1;
            p = c;
            a = p->last;
            c = p->next;
            out = smdist(a, p) + smdist(p, c);
            closed = smdist(a, c);
            if (c == head) break;
            b = c->next;
            bp = smdist(b, p);
        }
        p = p->next;
        ++i;
    }
    return mv;
}

// Iterations of reversals and moves while they change something; the loop also
// ends when neither kind changed anything in its last phase.
void improve(objq* head, int n, int kn, int dblev, int* iterations, int* changes)
{
    int prev = 1;
    *iterations = *changes = 0;
    while (*iterations < MAXITER) {
        int rev = reversals(head, n, kn);
        if (rev == 0 && prev == 0) break;
        int mv = moves(head, n);
        prev = mv;
        if (rev + mv == 0) break;
        ++*iterations;
        *changes += rev + mv;
        if (dblev > 1)
            printf("  Iteration %d made %d changes, %d in secondary, %5.2f\n", *iterations,
                   rev + mv, mv, totdist(head));
    }
}

// The object after the longest jump (the first of equal ones).
objq* after_longest(objq* head, int n)
{
    objq* p = head;
    objq* best = head->next;
    double longest = -1;
    for (int j = 0; j <= n; ++j) {
        double d = smdist(p, p->next);
        if (d > longest) {
            longest = d;
            best = p->next;
        }
        p = p->next;
    }
    return best;
}

void report(double start, double end, int iterations, int changes)
{
    double saved = start - end;
    printf("  End reorder with new distance %5.2f mm.\n", end);
    printf("  In %d iterations, made %d changes.\n", iterations, changes);
    printf("  Saved %5.2f mm., or %5.1f seconds.", saved, saved * 60 / TRAVERSE);
    printf("  Improvement %5.2f%%.\n", start > 0 ? saved * 100 / start : 0.0);
}

// The corner at the start of a piece, on the left of the direction of cutting; a
// piece without length has its start as corner.
vect2 corner(vect2 p, vect2 a, double w)
{
    vect2 n = norm2vect(a);
    return sub2vect(p, mul2vect(make2vect(n.y, -n.x), w / 2));
}

}  // namespace

void crect_ends(vect2* entry, vect2* exit, vect2 p, vect2 a, double w)
{
    // Each long piece is cut as two; the entry is that of the first of the first
    // pieces, the exit that of the last of the last ones.
    vect2 first = a, last = a, start = p;
    while (vect2norm(first) > LONG_CUT) {
        double x = vect2norm(first);
        first = mul2vect(first, (x - PIECE_GAP) / 2 / x);
    }
    while (vect2norm(last) > LONG_CUT) {
        double x = vect2norm(last), c = (x - PIECE_GAP) / 2;
        p = sum2vect(p, mul2vect(last, (x - c) / x));
        last = mul2vect(last, c / x);
    }
    if (entry) *entry = corner(start, first, w);
    *exit = corner(p, last, w);
}

void endpoints(objq* a)
{
    const slit& s = a->slit;
    if (s.shape == CIRCLE) {
        a->smp1 = a->smp2 = a->smpos;
        return;
    }
    vect2 u = make2vect(cos(s.angle), sin(s.angle));
    double w = std::max(s.width, 0.0);
    double la = w / 2, total = w;
    if (s.shape == RECTANGLE) {
        la = s.alen;
        total = s.alen + s.blen;
        if (!(total > 0)) {
            la = std::max(s.alen, 0.0);
            total = la + std::max(s.blen, 0.0);
        }
    }
    crect_ends(&a->smp1, &a->smp2, sub2vect(a->smpos, mul2vect(u, la)), mul2vect(u, total), w);
}

double smdist(const objq* a, const objq* b)
{
    double dx = b->smp1.x - a->smp2.x, dy = b->smp1.y - a->smp2.y;
    return sqrt(dx * dx + dy * dy);
}

double totdist(objq* ring)
{
    double d = 0;
    objq* p = ring;
    while (p && p->next) {
        d += smdist(p, p->next);
        p = p->next;
        if (p == ring) break;
    }
    return d;
}

void revert(objq* node, int k)
{
    if (!node || k <= 1) return;
    objq* first = node->next;
    objq* last = first;
    for (int i = 1; i < k && last->next != node; ++i) last = last->next;
    if (last == first) return;
    objq* after = last->next;
    for (objq* c = first;;) {
        objq* next = c->next;
        std::swap(c->next, c->last);
        if (c == last) break;
        c = next;
    }
    node->next = last;
    last->last = node;
    first->next = after;
    after->last = first;
}

objq* reorder(objq* ring, int kn, int dblev)
{
    if (!ring) return nullptr;
    ring = static_cast<objq*>(G_circ(ring));
    int n = count_openings(ring);
    if (n <= 3 || kn <= 1) return ring;
    kn = std::min(kn, n / 2);
    objq* head = ring;
    objq* gaps = take_gaps(&head);

    objq* p = head;
    do {
        endpoints(p);
        p->smp2 = p->smp1;
        p = p->next;
    } while (p != head);
    double start = totdist(head);
    if (dblev > 0)
        printf("  Start reorder with %d nodes and total distance of %5.2f mm.\n", n, start);
    neighbours(head);
    attraction(head, n, dblev);
    int iterations, changes;
    improve(head, n, kn, dblev, &iterations, &changes);
    head = after_longest(head, n);
    if (dblev > 0) report(start, totdist(head), iterations, changes);
    return push_obj(gaps, head);
}
