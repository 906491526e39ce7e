// The rings of the engine (objects, comment lists) as vectors in ring order, for
// tests that compare or walk them.
#pragma once

#include <string>
#include <vector>

#include "engine/obs.h"

// Every member of ring, the head first; none for null.
template <class T>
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

// The texts of a comment ring, "" for a member without one.
inline std::vector<std::string> names(namlist* h)
{
    std::vector<std::string> v;
    for (namlist* n : members(h)) v.emplace_back(n->name ? n->name : "");
    return v;
}
