// Helpers of the optics tests: rings built line by line through the reader, and
// the disperser set-up that the ray transforms read.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "optics/element.h"
#include "optics/opticdef.h"
#include "optics/transform.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The camera angle of the gratings, 225 degrees.
constexpr double CAM = 3.9269908169872414;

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

// Points GRorder and GRangle at an order and a disperser angle for one test; the
// current disperser is cleared at the end.
struct disperser {
    int order;
    double angle;
    disperser(int o, double a) : order(o), angle(a)
    {
        GRorder = &order;
        GRangle = &angle;
    }
    ~disperser()
    {
        GRorder = nullptr;
        GRangle = nullptr;
        set_curdisp(nullptr);
    }
    disperser(const disperser&) = delete;
    disperser& operator=(const disperser&) = delete;
};
