// Height-balanced (AVL) search tree of untyped data pointers with a rank in every
// node, so that data can also be found by position. A tree is held as a pointer to
// its root node, null when empty.
#pragma once

struct BNODE {
    BNODE* llink;
    BNODE* rlink;
    int rank;     // 1 + number of nodes in the left subtree
    int balance;  // height of the right subtree less that of the left: -1, 0, +1
    void* data;   // the caller's; owned by the tree only in btree_kill
};

// Orders a (the new data or the key) against b (data in the tree): negative, 0 or
// positive as a sorts before, with or after b.
typedef int (*bcompare)(void* a, void* b);
typedef void (*bvisitor)(BNODE* node, void* args);
typedef void (*bdispose)(void* data);

// Inserts data and returns it, or returns the data already in the tree that
// compares equal; then the tree is unchanged and the caller keeps data.
void* btree_add(BNODE** head, void* data, bcompare subr);
void* btree_find(BNODE** root, void* key, bcompare subr);
void btree_visit(BNODE* node, bvisitor subr, void* args);
BNODE* btree_kill(BNODE* node, bdispose subr);
int btree_length(BNODE** head);
void* btree_index(BNODE** head, int n);
