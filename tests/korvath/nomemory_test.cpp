// Memory running out: a field whose conflicting pairs cannot fit into the address
// space korvath is given ends the run with a message on standard error and its own
// exit status, and leaves nothing behind, not even a half-written file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "korvath.h"
#include "kvtest.h"

namespace {

// Targets packed within 3 arcseconds: every two of them conflict, so the pairs
// (32 million) need several times the address space the run is given.
constexpr int PACKED = 8000;
constexpr int COLUMNS = 61;
constexpr size_t SPACE = size_t(128) << 20;

void packed_field(const kvdir& dir)
{
    std::string cat;
    for (int i = 0; i < PACKED; ++i) {
        char line[80];
        const int rows = (PACKED + COLUMNS - 1) / COLUMNS;
        snprintf(line, sizeof line, "@p%d  03:32:%06.3f -27:48:%05.2f  %d\n", i,
                 27.9 + 0.2 * (i % COLUMNS) / (COLUMNS - 1), 28.5 + 3.0 * (i / COLUMNS) / rows,
                 1 + i % 9);
        cat += line;
    }
    spill(dir.at("packed.cat"), cat);
    spill(dir.at("packed.obs"), sample("voran01", {{"FILENAME", "FILENAME packed"},
                                                   {"OBJFILE  voran01.cat", "OBJFILE packed.cat"},
                                                   {"OBJFILE  voran01s.cat", ""},
                                                   {"REFLIMIT", "REFLIMIT 0"},
                                                   {"GS1", ""},
                                                   {"GS2", ""}}));
}

std::set<std::string> files_in(const kvdir& dir)
{
    std::set<std::string> s;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        s.insert(e.path().filename().string());
    return s;
}

}  // namespace

TEST(OutOfMemory, EndsWithMessageAndNoFile)
{
    kvdir dir;
    packed_field(dir);
    kvrun r = korvath({"-s", "packed", "voran01"}, dir, "", {}, KORVATH_PLAIN, SPACE);
    EXPECT_EQ(r.status, KV_NOMEMORY) << r.out << r.err;
    EXPECT_NE(r.err.find(" ** Out of memory with \"packed\": no mask written, korvath stops.\n"),
              std::string::npos)
        << r.err;
    // The run ends there: the next file is not tried.
    EXPECT_EQ(r.out.find("voran01"), std::string::npos) << r.out;
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"packed.cat", "packed.obs"}));
}
