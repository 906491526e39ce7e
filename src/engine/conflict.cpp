// Conflict records: their two-way bookkeeping (one ring of all records, one chain
// per object) and deactivation of an object together with its conflicts.
#include "engine/conflict.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Takes c out of the ring of all records and out of its object's chain, moving
// the chain head on when c was the head; c is left a ring of one with no chain.
void unlink_cfl(cfl* c)
{
    c->last->next = c->next;
    c->next->last = c->last;
    if (c->fwd) c->fwd->bak = c->bak;
    if (c->bak) c->bak->fwd = c->fwd;
    objval* v = c->obj ? c->obj->val : nullptr;
    if (v && v->cfq == c) v->cfq = c->fwd;
    c->next = c->last = c;
    c->fwd = c->bak = nullptr;
}

}  // namespace

cfl* pop_cfl(cfl* c)
{
    if (!c) return nullptr;
    cfl* r = c->next != c ? c->next : c->last != c ? c->last : nullptr;
    unlink_cfl(c);
    return r;
}

cfl* spop_cfl(cfl* c)
{
    if (!c) return nullptr;
    cfl* r = c->fwd ? c->fwd : c->bak;
    unlink_cfl(c);
    return r;
}

cfl* drop_conflict(cfl* c, int inhibit)
{
    if (!c) return nullptr;
    if (!inhibit && c->other && c->other->val) {
        for (cfl* m = c->other->val->cfq; m; m = m->fwd)
            if (m->other == c->obj) {
                drop_conflict(m, 1);
                break;
            }
    }
    cfl* following = c->fwd;
    spop_cfl(c);
    if (c->obj && c->obj->val) --c->obj->val->ncf;
    free(c);
    return following;
}

int set_inactive(objq* ob)
{
    if (!ob || !(ob->flag & OBF_ACTIVE)) return 0;
    ob->flag &= ~OBF_ACTIVE;
    objval* v = ob->val;
    int k = v ? v->ncf : 0;
    if (k == 0) return 0;
    int dropped = 0;
    for (; v->cfq; ++dropped) drop_conflict(v->cfq, 0);
    if (v->ncf != 0) {
        printf(" *Setting %s inactive, conflict count remains %d!",
               ob->dat.name ? ob->dat.name : "", v->ncf);
        printf(" (was %d, count %d)\n", k, dropped);
    }
    return k;
}

int RefCount(objq* ring)
{
    int n = 0;
    objq* q = ring;
    if (q) do {
            if (q->type == OBJ_REFERENCE && (q->flag & OBF_ACTIVE)) ++n;
            q = q->next;
        } while (q && q != ring);
    return n;
}

void forget_cfl(objq* a)
{
    if (!a) return;
    for (objq* q = a->next; q && q != a; q = q->next) {
        if (!q->val) continue;
        for (cfl* c = q->val->cfq; c;) c = c->other == a ? drop_conflict(c, 1) : c->fwd;
    }
}
