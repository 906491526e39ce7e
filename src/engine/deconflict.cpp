// Deconfliction by priority: objects no partner can rescue, duplicate pairs, the
// thinning of alignment stars, the low-priority queue by conflict count and the
// priority pass; then the reports of what is left.
#include "engine/deconflict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/lists.h"
#include "core/vecmath.h"
#include "engine/conflict.h"
#include "engine/sortq.h"

namespace {

// Stand-in for a missing neighbour in the crowding value of an alignment star, mm.
constexpr double NO_NEIGHBOUR = 9e9;
// reflimit above this means "no limit" on alignment stars.
constexpr int REF_NOLIMIT = 98;

const char* nm(const objq* q)
{
    return q->dat.name ? q->dat.name : "";
}

bool active(const objq* q)
{
    return (q->flag & OBF_ACTIVE) != 0;
}

int records(const objq* q)
{
    return q->val ? q->val->ncf : 0;
}

cfl* chain(const objq* q)
{
    return q->val ? q->val->cfq : nullptr;
}

double seconds(std::clock_t since)
{
    return double(std::clock() - since) / CLOCKS_PER_SEC;
}

// The less important of a duplicate pair: the larger priority value, on equal
// values the one entered later.
objq* duplicate_victim(objq* q, objq* p)
{
    if (p->dat.priority != q->dat.priority) return p->dat.priority > q->dat.priority ? p : q;
    return q->order < p->order ? p : q;
}

// One object's chain as drop_single_confs reads it, for an object that holds a
// record of the kinds it acts on (single_conflicts); counts its removals. After a
// partner goes the walk goes on after the record that named it: the records before
// it are of types 3 and 4, which a removal may take away but never makes count.
void single_confs(objq* q, const Obs* obs, int& single, int& dups)
{
    const bool keep_star = q->type == OBJ_REFERENCE && !(obs->Flag & OF_AUTOREF);
    for (cfl* c = chain(q); c;) {
        objq* p = c->other();
        if (!p || c->type() == 1 || p == q) {
            if (!keep_star) {
                set_inactive(q);
                ++single;
            }
            return;
        }
        if (c->type() != 5) {
            c = c->fwd();
            continue;
        }
        objq* victim = duplicate_victim(q, p);
        set_inactive(victim);
        ++dups;
        if (victim == q) return;
        c = c->fwd();
    }
}

// The crowding value of star s among the active stars: twice the nearest
// focal-plane distance plus the next two, mm.
double crowding(const objq* s, const std::vector<objq*>& stars)
{
    double d[3] = {NO_NEIGHBOUR, NO_NEIGHBOUR, NO_NEIGHBOUR};
    for (const objq* t : stars) {
        if (t == s || !active(t)) continue;
        double r = vect2norm(sub2vect(t->fpos, s->fpos));
        if (r < d[2]) {
            d[2] = r;
            std::sort(d, d + 3);
        }
    }
    return 2 * d[0] + d[1] + d[2];
}

// Alignment stars in a gap, or conflicting with an earlier star, go; returns how
// many.
int star_clashes(const std::vector<objq*>& all)
{
    int k = 0;
    for (objq* s : all) {
        if (s->type != OBJ_REFERENCE || !active(s)) continue;
        for (cfl* c = chain(s); c; c = c->fwd()) {
            const objq* p = c->other() ? c->other() : c->obj();
            if (p->type == OBJ_GAP || (p->type == OBJ_REFERENCE && p->order < s->order)) {
                set_inactive(s);
                ++k;
                break;
            }
        }
    }
    return k;
}

// Removes excess alignment stars, the most crowded first; a limit of 0 or less
// removes them all. Stops when no star is left to remove.
int star_excess(Obs* obs, const std::vector<objq*>& all)
{
    const int limit = std::max(obs->reflimit, 0);
    int excess = RefCount(obs->ob) - limit;
    if (limit > REF_NOLIMIT && excess >= 0) excess = 0;
    if (excess > 0) printf(" *- Removing %d excess alignment objects.\n", excess);
    std::vector<objq*> stars;
    for (objq* q : all)
        if (q->type == OBJ_REFERENCE) stars.push_back(q);
    int k = 0;
    if (limit == 0) {
        for (objq* s : stars)
            if (active(s) && excess > 0) {
                set_inactive(s);
                --excess;
                ++k;
            }
        return k;
    }
    while (excess > 0) {
        objq* pick = nullptr;
        double least = 0;
        for (objq* s : stars) {
            if (!active(s)) continue;
            double v = crowding(s, stars);
            if (!pick || v < least) {
                pick = s;
                least = v;
            }
        }
        if (!pick) break;
        set_inactive(pick);
        --excess;
        ++k;
    }
    return k;
}

int alignment_rules(Obs* obs)
{
    std::vector<objq*> all = members(obs->ob);
    int k = star_clashes(all);
    k += star_excess(obs, all);
    obs->actref = RefCount(obs->ob);
    return k;
}

// Targets above the priority p leave the ring for the low queue, in ring order.
objq* low_queue(objq** ring, double p)
{
    objq* low = nullptr;
    for (objq* q : members(*ring)) {
        if (q->type != OBJ_OBJECT || !(q->dat.priority > p)) continue;
        objq* rest = pop_obj(q);
        if (q == *ring) *ring = rest;
        low = push_obj(q, low);
    }
    return low;
}

// The low queue as max_conflict would work it, removal by removal, but from
// buckets by conflict count instead of a walk of the whole queue per removal. In a
// bucket the targets wait by rank: the larger priority value first, then the later
// entry, as max_conflict breaks ties. Counts only fall, so a target may wait in too
// high a bucket: it then moves to the bucket of its present count. Targets return
// to the ring in the order max_conflict would hand them back: by the call that
// finds them conflict-free, then by queue order.
struct low_work {
    std::vector<objq*> queue;                    // the low queue in its order
    std::unordered_map<const objq*, size_t> at;  // place in queue
    std::vector<int> freed;                      // call that finds each one conflict-free
    std::vector<objq*> ranked;                   // the queue, best first on equal counts
    std::vector<const objval*> counts;           // where the count of each is, by rank
    std::vector<std::vector<uint32_t>> bucket;   // ranks by count, each a heap of the least first
    int top = 0;                                 // no bucket above holds a rank
    std::vector<objq*> emptied;                  // partners left without conflict
    int calls = 0;

    explicit low_work(objq* low) : queue(members(low)), freed(queue.size(), -1), ranked(queue)
    {
        at.reserve(queue.size());
        for (size_t i = 0; i < queue.size(); ++i) at[queue[i]] = i;
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](objq* a, objq* b) { return priority_decide(b, a) > 0; });
        for (uint32_t r = 0; r < ranked.size(); ++r) {
            objq* q = ranked[r];
            counts.push_back(q->val);
            const int n = records(q);
            if (n <= 0) {
                freed[at[q]] = 0;
                continue;
            }
            if (n >= static_cast<int>(bucket.size())) bucket.resize(n + 1);
            bucket[n].push_back(r);  // ranks come in rising: each bucket is a heap
            top = std::max(top, n);
        }
    }

    objq* next()
    {
        while (top > 0) {
            std::vector<uint32_t>& b = bucket[top];
            if (b.empty()) {
                --top;
                continue;
            }
            std::pop_heap(b.begin(), b.end(), std::greater<>());
            const uint32_t r = b.back();
            b.pop_back();
            const int now = counts[r] ? counts[r]->ncf : 0;
            if (now == top) return ranked[r];
            if (now > 0) {
                bucket[now].push_back(r);
                std::push_heap(bucket[now].begin(), bucket[now].end(), std::greater<>());
            }
        }
        return nullptr;
    }

    // After the removal of q: q and the partners its removal left without a
    // conflict (as set_inactive found them) are done with.
    void removed(objq* q)
    {
        ++calls;
        freed[at.at(q)] = calls;
        for (objq* p : emptied) {
            auto i = at.find(p);
            if (i != at.end() && freed[i->second] < 0) freed[i->second] = calls;
        }
    }

    // The queue handed back to the ring.
    objq* give_back(objq* ring)
    {
        std::vector<size_t> order(queue.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return freed[a] < freed[b]; });
        for (objq* q : queue) pop_obj(q);
        for (size_t i : order) ring = push_obj(queue[i], ring);
        return ring;
    }
};

// The low-priority targets, the one with most conflicts first, until none of them
// conflicts. k counts all removals of deconflict so far. The clock is read only
// when its figures are printed.
int low_priority(Obs* obs, objq** ring, int k)
{
    const bool timed = obs->dlevel > 0;
    const std::clock_t start = timed ? std::clock() : 0;
    double choose = 0, remove = 0;
    const double p = std::max(obs->Pdecide, obs->Pmusthave);
    low_work low(low_queue(ring, p));
    int n = k;
    for (;;) {
        std::clock_t t = timed ? std::clock() : 0;
        objq* q = low.next();
        if (timed) choose += seconds(t);
        if (!q) break;
        if (n < 100 * (obs->dlevel - 1)) printf("  --Remove node %s\n", nm(q));
        if (timed) t = std::clock();
        low.emptied.clear();
        n += set_inactive(q, &low.emptied);
        if (timed) remove += seconds(t);
        low.removed(q);
        ++k;
    }
    *ring = low.give_back(*ring);
    if (k > 0 && timed) {
        printf("  Conflict count removed %d objects in %.3f seconds.\n", k, seconds(start));
        if (k > 1) printf("  Logic used %.3f sec., removal %.3f millisec.\n", choose, 1000 * remove);
    }
    return k;
}

// Most important first, each object removes the non-must-have targets it
// conflicts with; returns how many. After a removal the walk goes on after the
// record that named the target: the records before it name no one it may remove.
int priority_pass(Obs* obs)
{
    const bool timed = obs->dlevel > 1;
    const std::clock_t start = timed ? std::clock() : 0;
    obs->ob = sort_obj(obs->ob, priority_decide);
    if (obs->dlevel > 1) check_cfcount(obs->ob, "dcf:1");
    int k = 0;
    for (objq* q : members(obs->ob)) {
        for (cfl* c = chain(q); c; c = c->fwd()) {
            objq* p = c->other();
            if (p && p != q && p->type == OBJ_OBJECT && p->dat.priority > obs->Pmusthave) {
                set_inactive(p);
                ++k;
            }
        }
    }
    if (k > 0 && timed) printf(" Removed %d objects in %.3f millisec.\n", k, 1000 * seconds(start));
    if (obs->dlevel > 1) check_cfcount(obs->ob, "dcf:2");
    return k;
}

// One line of the conflict report: an object with its partner (none: the boundary).
void print_conflict(objq* q, objq* p, Obs* obs)
{
    char t1[10], t2[10];
    get_type(t1, q, obs);
    if (!p) {
        printf(" ** CONFLICT -- %s \"%s\" is off detector.\n", t1, nm(q));
        return;
    }
    get_type(t2, p, obs);
    printf(" ** CONFLICT between %s \"%s\" <and> %s \"%s\".\n", t1, nm(q), t2, nm(p));
}

void table_row(const char* title, const int n[3])
{
    printf("%s  %4d    %4d    %4d\n", title, n[0], n[1], n[2]);
}

}  // namespace

int drop_single_confs(Obs* obs)
{
    if (!obs) return 0;
    int single = 0, dups = 0;
    for (objq* q : members(obs->ob))
        if (active(q) && single_conflicts(q) > 0) single_confs(q, obs, single, dups);
    if (obs->dlevel > 0) {
        if (single > 0) printf(" %4d objects removed for single conflicts.\n", single);
        if (dups > 0) printf(" %4d objects removed as duplicates.\n", dups);
    }
    return single + dups;
}

int deconflict(Obs* obs)
{
    if (!obs || !obs->ob) return 0;
    count_conobj(obs->ob);
    int k = 0;
    if (obs->Flag & OF_AUTOREF) k += alignment_rules(obs);
    objq* ring = obs->ob;
    k = low_priority(obs, &ring, k);
    obs->ob = ring;
    k += priority_pass(obs);
    obs->ob = sort_obj(obs->ob, order_decide);
    return k;
}

// A plain walk, no copy of the queue: it runs once per removal over all of it.
objq* max_conflict(objq** loq, objq** hiq)
{
    if (!loq || !*loq) return nullptr;
    objq* best = nullptr;
    objq* const tail = (*loq)->last;
    for (objq* q = *loq;;) {
        objq* following = q->next;
        const bool end = q == tail;
        if (records(q) <= 0) {
            objq* rest = pop_obj(q);
            if (q == *loq) *loq = rest;
            *hiq = push_obj(q, *hiq);
        } else if (!best || records(q) > records(best) ||
                   (records(q) == records(best) && priority_decide(best, q) > 0)) {
            best = q;
        }
        if (end) break;
        q = following;
    }
    return best;
}

int priority_decide(objq* a, objq* b)
{
    if (!a || !b) return 0;
    if (b->dat.priority > a->dat.priority) return 1;
    if (b->dat.priority < a->dat.priority) return -1;
    return order_decide(a, b);
}

int order_decide(objq* a, objq* b)
{
    if (!a || !b) return 0;
    return b->order > a->order ? 1 : b->order < a->order ? -1 : 0;
}

// Each pair is listed once, however many records (types, or images) join it: a
// record is passed when its object has listed that partner already, or when the
// partner came first in the ring and holds a record naming the object, which it
// listed then.
int repconf(Obs* obs)
{
    if (!obs) return 0;
    std::unordered_set<const objq*> visited;
    std::unordered_map<const objq*, const objq*> listed;  // partner: the last object listing it
    int n = 0;
    for (objq* q : members(obs->ob)) {
        visited.insert(q);
        for (cfl* c = chain(q); c; c = c->fwd()) {
            objq* p = c->other() == q ? nullptr : c->other();
            auto l = listed.find(p);
            if (l != listed.end() && l->second == q) continue;
            if (p && visited.count(p) && has_mirror(c)) continue;
            listed[p] = q;
            print_conflict(q, p, obs);
            ++n;
        }
    }
    return n;
}

void repobj(objq* ring)
{
    if (!ring) return;
    int on[3] = {0, 0, 0}, off[3] = {0, 0, 0}, all[3];
    for (objq* q : members(ring)) {
        int col = q->type == OBJ_OBJECT ? 0 : q->type == OBJ_REFERENCE ? 1 : 2;
        ++(active(q) ? on : off)[col];
    }
    for (int i = 0; i < 3; ++i) all[i] = on[i] + off[i];
    printf(" Objects - Slits  Alignment Other\n");
    table_row(" On Mask:", on);
    table_row(" Removed:", off);
    table_row("  Totals:", all);
}
