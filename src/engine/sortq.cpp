// The run queue, the object sort and its check, and rotation of mask positions.
#include "engine/sortq.h"

#include <cmath>
#include <cstdlib>

#include "core/lists.h"

sortq* new_sq(void* q)
{
    sortq* s = static_cast<sortq*>(malloc(sizeof(sortq)));
    s->next = s->last = s;
    s->q = q;
    return s;
}

sortq* push_sq(sortq* a, sortq* b)
{
    return ring_join(a, b);
}

sortq* pop_sq(sortq* a)
{
    return ring_pop(a);
}

sortq* kill_sq(sortq* a)
{
    sortq* r = pop_sq(a);
    free(a);
    return r;
}

objq* sort_obj(objq* head, objdecide decision)
{
    return sort_ring(head, decision);
}

objq* sort_merge(objq* a, objq* b, objdecide decision)
{
    return merge_ring(a, b, decision);
}

int sort_decide(objq* a, objq* b)
{
    if (!a || !b) return 0;
    bool aa = a->flag & OBF_ACTIVE, ba = b->flag & OBF_ACTIVE;
    if (aa != ba) return aa ? 1 : -1;
    double xa = a->smpos.x, xb = b->smpos.x;
    if (a->val && a->val->sod && b->val && b->val->sod) {
        xa = a->val->sod->center.x;
        xb = b->val->sod->center.x;
    }
    return xa < xb ? 1 : xa > xb ? -1 : 0;
}

// The key sort_decide compares: the spectrum centre when both objects have one,
// else the mask position. With one kind of key for every active object the decision
// is a total order, so neighbours in order mean every pair is in order.
static bool sorted_by_one_key(objq* head)
{
    int withsod = 0, without = 0;
    objq* prev = nullptr;
    for (objq* p = head; p; p = p->next != head ? p->next : nullptr) {
        if (!(p->flag & OBF_ACTIVE)) continue;
        (p->val && p->val->sod ? withsod : without)++;
        if (withsod && without) return false;
        if (prev && sort_decide(prev, p) < 0) return false;
        prev = p;
    }
    return true;
}

// Quadratic by nature: the decision need not be a total order. The sort's own
// decision on a ring it has sorted is settled in one pass.
int sort_check(objq* head, objdecide decision)
{
    if (decision == sort_decide && sorted_by_one_key(head)) return 0;
    int bad = 0;
    for (objq* p = head; p; p = p->next != head ? p->next : nullptr) {
        if (!(p->flag & OBF_ACTIVE)) continue;
        for (objq* q = p->next; q && q != head; q = q->next)
            if ((q->flag & OBF_ACTIVE) && decision(p, q) < 0) ++bad;
    }
    return bad;
}

void rotobj(objq* ring, int sr, double angle)
{
    if (!ring || std::fabs(angle) < 0.00436) return;
    const double c = std::cos(angle), s = std::sin(angle);
    objq* q = ring;
    do {
        vect2 p = q->smpos;
        q->smpos = {p.x * c - p.y * s, p.x * s + p.y * c};
        if (sr) q->slit.angle += angle;
        q = q->next;
    } while (q && q != ring);
}
