/*
 * Implements the ring and chain primitives of lists.h over records whose first two fields are
 * g_link's next and last, and builds the malloc'd namlist string ring on top of them. Joins find
 * each side's tail through the head's last link when it is set, and otherwise by walking next.
 * pop_name detaches the head through G_pop_c before freeing it, so the ring left behind stays
 * closed and kill_name can keep popping until null.
 */
#include "core/lists.h"

#include <cstdlib>
#include <cstring>

static g_link* lk(void* p)
{
    return static_cast<g_link*>(p);
}

void* G_pop_c(void* x)
{
    g_link* e = lk(x);
    if (!e) return nullptr;
    g_link* n = e->next;
    g_link* p = e->last;
    // The links are reset before the successor check, so even a lone element comes out as a closed
    // ring of one.
    e->next = e->last = e;
    if (!n || n == e) return nullptr;
    n->last = p;
    if (p) p->next = n;
    return n;
}

void* G_pop_l(void* x)
{
    g_link* e = lk(x);
    if (!e) return nullptr;
    g_link* n = e->next;
    g_link* p = e->last;
    if (p) p->next = n;
    if (n) n->last = p;
    e->next = e->last = nullptr;
    return n ? n : p;
}

void* G_head(void* a)
{
    g_link* e = lk(a);
    if (!e) return nullptr;
    while (e->last) {
        e = e->last;
        // Coming back to a means a is on a ring, so the walk stops instead of looping forever.
        if (e == a) return a;
    }
    return e;
}

void* G_tail(void* a)
{
    g_link* e = lk(a);
    if (!e) return nullptr;
    while (e->next && e->next != a) e = e->next;
    return e;
}

void* G_circ(void* a)
{
    if (!a) return nullptr;
    g_link* h = lk(G_head(a));
    g_link* t = lk(G_tail(a));
    // Only null end links are set, so an already closed ring passes through unchanged.
    if (!h->last) h->last = t;
    if (!t->next) t->next = h;
    return a;
}

void* G_push_l(void* a, void* b)
{
    if (!a) return b;
    if (!b) return a;
    g_link* t = lk(G_tail(a));
    t->next = lk(b);
    lk(b)->last = t;
    return G_head(a);
}

// Tail of a list held by its first element: on a ring the head's `last`, so long
// queues are joined without a walk; a chain's head has no `last` and is walked.
static g_link* ringtail(void* a)
{
    g_link* h = lk(a);
    return h->last ? h->last : lk(G_tail(a));
}

void* G_push_cl(void* y, void* x)
{
    if (!x) return y;
    if (!y) return x;
    g_link* tx = ringtail(x);
    g_link* ty = ringtail(y);
    // Four links change: x's tail leads into y, and y's tail leads back to x, closing one ring of
    // x's members followed by y's.
    tx->next = lk(y);
    lk(y)->last = tx;
    ty->next = lk(x);
    lk(x)->last = ty;
    return x;
}

void* G_push_c(void* y, void* x)
{
    G_circ(y);
    if (!x) return y;
    G_circ(x);
    if (!y) return x;
    // After G_circ both are rings, so x->last is x's tail.
    g_link* tx = lk(x)->last;
    g_link* first = lk(y)->next;  // y's ring enters from its successor, y itself last
    tx->next = first;
    first->last = tx;
    lk(y)->next = lk(x);
    lk(x)->last = lk(y);
    return x;
}

int listcount(void* x)
{
    int n = 0;
    for (g_link* e = lk(x); e; e = e->next) {
        ++n;
        // The walk stops before coming back to x, so a ring of three counts 3; a chain is counted
        // to its null end.
        if (e->next == x) break;
    }
    return n;
}

void cpswitch(char** a, char** b)
{
    char* t = *a;
    *a = *b;
    *b = t;
}

namlist* new_nam(char* a)
{
    namlist* n = static_cast<namlist*>(malloc(sizeof(namlist)));
    if (!n) abort();
    // A new entry is a ring of one, ready for push_name.
    n->next = n->last = n;
    n->name = a;
    return n;
}

namlist* get_nam(const char* a)
{
    if (!a || !*a) return nullptr;
    char* c = strdup(a);
    if (!c) abort();
    return new_nam(c);
}

static namlist* nltail(namlist* a)
{
    if (a->last) return a->last;
    namlist* e = a;
    while (e->next && e->next != a) e = e->next;
    return e;
}

namlist* push_name(namlist* b, namlist* a)
{
    if (!a) return b;
    if (!b) return a;
    namlist* ta = nltail(a);
    namlist* tb = nltail(b);
    ta->next = b;
    b->last = ta;
    tb->next = a;
    a->last = tb;
    return a;
}

namlist* pushtxt(const char* text, namlist* a)
{
    namlist* n = get_nam(text);
    return n ? push_name(n, a) : a;
}

char* pop_name(namlist** a)
{
    if (!a || !*a) return nullptr;
    namlist* h = *a;
    char* name = h->name;
    *a = static_cast<namlist*>(G_pop_c(h));
    free(h);
    return name;
}

namlist* kill_name(namlist* a)
{
    while (a) free(pop_name(&a));
    return nullptr;
}
