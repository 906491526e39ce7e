// SMDFs edited by a test, signed again as korvath would have written them: brenlow
// fails a file that is not as it was written, so an edit meant as a file's content
// must carry a status line that matches it. For the test programs that link the
// signing library.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kvtest.h"
#include "signing/status.h"

// Writes the status line of the file at path again; signfile's result (0 failed,
// 1 unsigned, 2 signed with the configured key).
inline int resign(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r+b");
    const int r = f ? signfile(f, '!', 0) : 0;
    if (f) std::fclose(f);
    return r;
}

// The text with its status line written again.
inline std::string resigned(const std::string& text)
{
    kvdir d;
    const std::string path = d.at("edited.SMF");
    spill(path, text);
    EXPECT_GT(resign(path), 0) << path;
    return slurp(path);
}
