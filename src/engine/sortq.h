// Order and position of the object ring: the natural merge sort with its run
// queue (which the cutter also uses as a plain queue of masks), the geometric
// order of the conflict scan and its check, and the rotation of mask positions.
#pragma once

#include "engine/obs.h"

// A ring node holding one pointer it does not own.
struct sortq {
    sortq* next;
    sortq* last;
    void* q;
};

// A new one-node ring holding q (malloc'd; freed by kill_sq).
sortq* new_sq(void* q);
// b with the node or ring a appended at its tail (a when b is null, b when a is).
sortq* push_sq(sortq* a, sortq* b);
// Unlinks a, left a ring of one; returns its former next, else last, else null.
sortq* pop_sq(sortq* a);
// Pops and frees a; returns what pop_sq returned.
sortq* kill_sq(sortq* a);

// Decision functions: >= 0 when a may stand before b, negative when b must come first.
using objdecide = int (*)(objq* a, objq* b);

// Stable natural merge sort of a ring or null-ended chain; returns the sorted ring.
objq* sort_obj(objq* head, objdecide decision);
// Stable merge of two sorted rings; on a tie the element of a comes first.
objq* sort_merge(objq* a, objq* b, objdecide decision);
// Active objects first, then by spectrum-centre x when both have a footprint,
// else by mask x; smaller x first.
int sort_decide(objq* a, objq* b);
// Pairs of active objects p before q (ring order, no wrap) with decision(p, q) < 0.
int sort_check(objq* head, objdecide decision);

// Rotates every mask position (inactive ones too) by angle radians counter-clockwise
// about the mask centre, and the slit angles with them when sr is non-zero. Angles
// below 0.00436 rad (a quarter degree) change nothing.
void rotobj(objq* ring, int sr, double angle);

// The same sort for any record that begins with the links next and last. Runs are
// merged pairwise in passes over the queue, so a later run never wins a tie.
template <class T>
T* merge_ring(T* a, T* b, int (*decision)(T*, T*))
{
    if (!a) return b;
    if (!b) return a;
    T* ta = a->last;
    T* tb = b->last;
    ta->next = tb->next = nullptr;
    T* head = nullptr;
    T* tail = nullptr;
    auto append = [&](T* x) {
        if (tail) tail->next = x; else head = x;
        x->last = tail;
        tail = x;
    };
    while (a && b) {
        if (decision(a, b) >= 0) {
            T* x = a;
            a = a->next;
            append(x);
        } else {
            T* x = b;
            b = b->next;
            append(x);
        }
    }
    T* rest = a ? a : b;  // never both used up: each step takes one
    T* end = a ? ta : tb;
    tail->next = rest;
    rest->last = tail;
    end->next = head;
    head->last = end;
    return head;
}

template <class T>
T* sort_ring(T* head, int (*decision)(T*, T*))
{
    if (!head) return nullptr;
    sortq* runs = nullptr;
    int n = 0;
    T* first = head;
    T* tail = head;
    auto close = [&](T* last) {
        last->next = first;
        first->last = last;
        runs = push_sq(new_sq(first), runs);
        ++n;
    };
    for (T* x = head->next; x && x != head;) {
        T* following = x->next;
        if (decision(tail, x) >= 0) {
            tail = x;
        } else {
            close(tail);
            first = tail = x;
        }
        x = following;
    }
    close(tail);
    while (n > 1) {
        for (int pairs = n / 2; pairs > 0; --pairs) {
            sortq* a = runs;
            sortq* b = pop_sq(a);
            sortq* rest = pop_sq(b);
            a->q = merge_ring(static_cast<T*>(a->q), static_cast<T*>(b->q), decision);
            kill_sq(b);
            runs = push_sq(a, rest);
        }
        if (n % 2) {
            sortq* odd = runs;
            runs = push_sq(odd, pop_sq(odd));
        }
        n = n / 2 + n % 2;
    }
    T* sorted = static_cast<T*>(runs->q);
    kill_sq(runs);
    return sorted;
}
