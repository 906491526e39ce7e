// Generic operations on doubly linked list records and the string ring namlist.
// Every record begins with the two links of g_link, so the G_ functions take and
// return untyped pointers. A ring closes on itself; a chain ends in null links.
// Names ending in _c serve rings, those ending in _l chains.
#pragma once

#include <vector>

#include "core/vqtypes.h"

// Unlinks x and leaves it a one-element ring; returns its successor, or null when
// x was alone.
void* G_pop_c(void* x);
// Unlinks x from its chain (its links become null); returns its successor, else its
// predecessor, else null.
void* G_pop_l(void* x);
// The element reached by following `last` until null (a itself on a ring).
void* G_head(void* a);
// The element reached by following `next` until null or until the next would be a.
void* G_tail(void* a);
// Closes a chain into a ring where the end links are null; returns a.
void* G_circ(void* a);
// Appends chain b after the tail of chain a; returns the head of a (or the other
// one when either is null).
void* G_push_l(void* a, void* b);
// Joins y after the tail of x into one ring x ... y ...; returns x (or y when x is
// null).
void* G_push_cl(void* y, void* x);
// Closes both into rings, then inserts y's ring before x with y itself last (a ring
// b1 b2 b3 given as b1 enters as b2 b3 b1); returns x, or y when x is null.
void* G_push_c(void* y, void* x);
// Elements met from x along `next` until null or back at x; 0 for null.
int listcount(void* x);

// Joins two well-formed rings of one record type: ring a goes in front of ring b,
// so the result, headed by b, reads b ... tail of b, a ... tail of a; either may be
// null.
template <typename T>
T* ring_join(T* a, T* b)
{
    if (!b) return a;
    if (!a) return b;
    T* ta = a->last;
    T* tb = b->last;
    tb->next = a;
    a->last = tb;
    ta->next = b;
    b->last = ta;
    return b;
}

// Takes a out of its ring, leaving it a ring of one; returns a member of what is
// left (the one after a, else the one before it), null when a was alone or null.
template <typename T>
T* ring_pop(T* a)
{
    if (!a) return nullptr;
    T* n = a->next != a ? a->next : nullptr;
    T* l = a->last != a ? a->last : nullptr;
    if (n) n->last = l;
    if (l) l->next = n;
    a->next = a->last = a;
    return n ? n : l;
}

// Every member of a ring (or of a chain ending in null), the head first, in ring
// order: a walk over the copy may move or free members as it goes. None for null.
template <typename T>
std::vector<T*> members(T* ring)
{
    std::vector<T*> v;
    T* p = ring;
    if (p) do {
            v.push_back(p);
            p = p->next;
        } while (p && p != ring);
    return v;
}

// Exchanges the two string pointers.
void cpswitch(char** a, char** b);

// Name rings. Each entry owns its name (malloc'd); entries are malloc'd too.
namlist* get_nam(const char* a);                 // copy of a; null for null or ""
namlist* new_nam(char* a);                       // takes a itself (may be null)
namlist* push_name(namlist* b, namlist* a);      // appends ring b to ring a
namlist* pushtxt(const char* text, namlist* a);  // appends a copy; "" adds nothing
char* pop_name(namlist** a);                     // frees the head, hands out its name
namlist* kill_name(namlist* a);                  // frees everything; returns null
