// Helpers of the optics tests: rings built line by line through the reader.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "optics/element.h"
#include "optics/opticdef.h"

// Feeds the lines to the reader as the line reader would, then ends the file.
inline element* loadlines(std::initializer_list<const char*> lines)
{
    mdebug = 0;
    void* head = nullptr;
    for (const char* l : lines) {
        std::vector<char> buf(l, l + std::char_traits<char>::length(l) + 1);
        head = optstore(buf.data(), head);
    }
    return static_cast<element*>(optstore(nullptr, head));
}

// Frees a ring when the test ends.
struct ring {
    element* head;
    explicit ring(element* h) : head(h) {}
    ~ring() { kill_elementq(head); }
    element* operator->() const { return head; }
    element* get(const char* name) const { return find_element(head, name); }
};
