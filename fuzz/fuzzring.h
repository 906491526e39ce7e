// The element ring of a fuzz target, built from definition lines the way the
// optical data reader builds it from a file.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "optics/opticdef.h"

template <size_t N>
element* ring_of(const char* const (&lines)[N])
{
    mdebug = 0;
    void* head = nullptr;
    for (const char* l : lines) {
        std::vector<char> buf(l, l + strlen(l) + 1);
        head = optstore(buf.data(), head);
    }
    return static_cast<element*>(optstore(nullptr, head));
}
