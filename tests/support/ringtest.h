// The rings of the engine (objects, comment lists) as vectors in ring order, for
// tests that compare or walk them.
#pragma once

#include <string>
#include <vector>

#include "core/lists.h"
#include "engine/obs.h"

// The texts of a comment ring, "" for a member without one.
inline std::vector<std::string> names(namlist* h)
{
    std::vector<std::string> v;
    for (namlist* n : members(h)) v.emplace_back(n->name ? n->name : "");
    return v;
}
