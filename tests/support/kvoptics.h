// The bundled optical data for the programs' in-process tests: read once per test
// program, its messages kept off the tests' output.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "optics/opticdef.h"

inline element* optics()
{
    static element* gs = [] {
        std::string f = std::string(VQ_DATA_DIR) + "/opticdef.dat";
        testing::internal::CaptureStdout();
        element* r = get_optic_data(f.c_str(), 0);
        testing::internal::GetCapturedStdout();
        return r;
    }();
    return gs;
}
