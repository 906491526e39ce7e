/*
 * Keeps an AVL tree of caller data: btree_add walks down by the comparison, raising the rank of
 * each node it passes on the left, then fixes the balance factors and rotates at the deepest node
 * that was already off balance. btree_find and btree_index only read the tree; btree_visit walks
 * it in order and btree_kill frees its nodes from the bottom up.
 */
#include "core/btree.h"

#include <cstdlib>
#include <vector>

// Balanced-tree insertion with ranks: Knuth, The Art of Computer Programming,
// vol. 3, 6.2.3, Algorithm A, with the RANK field kept through the rotations.
void* btree_add(BNODE** head, void* data, bcompare subr)
{
    if (!head)
        return nullptr;
    BNODE* q = static_cast<BNODE*>(std::calloc(1, sizeof(BNODE)));
    if (!q)
        return nullptr;
    q->rank = 1;
    q->data = data;
    if (!*head) {
        *head = q;
        return data;
    }

    BNODE* t = nullptr;  // parent of s
    BNODE* s = *head;    // where rebalancing may be needed
    // A duplicate must leave the tree as it found it, so every rank raised on the way down is
    // recorded here to be lowered again.
    std::vector<BNODE*> lefts;  // nodes whose rank counts the new one
    for (BNODE* p = *head;;) {
        int c = subr(data, p->data);
        if (c == 0) {
            for (BNODE* x : lefts)
                --x->rank;
            std::free(q);
            return p->data;
        }
        BNODE** link = c < 0 ? &p->llink : &p->rlink;
        if (c < 0) {
            ++p->rank;
            lefts.push_back(p);
        }
        if (!*link) {
            *link = q;
            break;
        }
        // s ends as the last node on the path that was off balance, the only place a rotation can
        // be needed; t is kept so that the rotated subtree can be hung back in its place.
        if ((*link)->balance != 0) {
            t = p;
            s = *link;
        }
        p = *link;
    }

    // The nodes between s and the new one were balanced; the new one stays so.
    int a = subr(data, s->data) < 0 ? -1 : 1;
    BNODE* r = a < 0 ? s->llink : s->rlink;
    for (BNODE* x = r; x != q;) {
        bool left = subr(data, x->data) < 0;
        x->balance = left ? -1 : 1;
        x = left ? x->llink : x->rlink;
    }

    if (s->balance == 0) {
        s->balance = a;
        return data;
    }
    // The new node went into the shorter side of s, so the height of the subtree is unchanged and
    // nothing above it moves.
    if (s->balance == -a) {
        s->balance = 0;
        return data;
    }

    BNODE* top;
    // Single rotation, as r leans the same way as s; going left, s loses r and r's left subtree
    // from its rank: with s at rank 5 and r at rank 3, s becomes 2.
    if (r->balance == a) {
        if (a < 0) {
            s->llink = r->rlink;
            r->rlink = s;
            s->rank -= r->rank;
        } else {
            s->rlink = r->llink;
            r->llink = s;
            r->rank += s->rank;
        }
        s->balance = r->balance = 0;
        top = r;
    } else {
        // Double rotation through r's inner child p; the new balances of s and r depend on which
        // side of p grew.
        BNODE* p = a < 0 ? r->rlink : r->llink;
        if (a < 0) {
            r->rlink = p->llink;
            p->llink = r;
            s->llink = p->rlink;
            p->rlink = s;
            p->rank += r->rank;
            s->rank -= p->rank;
        } else {
            r->llink = p->rlink;
            p->rlink = r;
            s->rlink = p->llink;
            p->llink = s;
            r->rank -= p->rank;
            p->rank += s->rank;
        }
        s->balance = p->balance == a ? -a : 0;
        r->balance = p->balance == -a ? a : 0;
        p->balance = 0;
        top = p;
    }
    // A null t means s was the root, so the head pointer itself is moved.
    if (!t)
        *head = top;
    else if (t->rlink == s)
        t->rlink = top;
    else
        t->llink = top;
    return data;
}

void* btree_find(BNODE** root, void* key, bcompare subr)
{
    for (BNODE* p = root ? *root : nullptr; p;) {
        int c = subr(key, p->data);
        if (c == 0)
            return p->data;
        p = c < 0 ? p->llink : p->rlink;
    }
    return nullptr;
}

void btree_visit(BNODE* node, bvisitor subr, void* args)
{
    if (!node)
        return;
    btree_visit(node->llink, subr, args);
    subr(node, args);
    btree_visit(node->rlink, subr, args);
}

BNODE* btree_kill(BNODE* node, bdispose subr)
{
    if (!node)
        return nullptr;
    btree_kill(node->llink, subr);
    btree_kill(node->rlink, subr);
    if (subr)
        subr(node->data);
    std::free(node);
    // Returning null lets a caller clear its root with the same statement that frees the tree.
    return nullptr;
}

int btree_length(BNODE** head)
{
    int n = 0;
    // Each rank counts a node and its left subtree, so the ranks summed down the right spine give
    // the node count.
    for (BNODE* p = head ? *head : nullptr; p; p = p->rlink)
        n += p->rank;
    return n;
}

void* btree_index(BNODE** head, int n)
{
    // Positions count from 1 in sort order, so an n below 1 finds nothing.
    for (BNODE* p = head ? *head : nullptr; p && n >= 1;) {
        if (n == p->rank)
            return p->data;
        if (n < p->rank) {
            p = p->llink;
        } else {
            n -= p->rank;
            p = p->rlink;
        }
    }
    return nullptr;
}
