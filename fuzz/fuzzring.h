// The element ring of a fuzz target, built from definition lines the way the
// optical data reader builds it from a file, and the test that keeps a target
// from opening files its input names.
#pragma once

#include <strings.h>

#include <cstddef>
#include <cstring>
#include <string>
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

// DEBUGFILE opens any path it names; a fuzzer must not create files at random.
inline bool names_a_file(const std::string& bytes)
{
    for (size_t i = 0; i + 9 <= bytes.size(); ++i)
        if (strncasecmp(bytes.c_str() + i, "debugfile", 9) == 0) return true;
    return false;
}
