/*
 * Builds SMDF texts by running korvath -s in a fresh scratch folder, caches each unedited sample's
 * text by stem, and splices an object line into a text before signing it again.
 */
#include "madesmdf.h"

#include <gtest/gtest.h>

#include <map>

#include "resign.h"

std::string made(const std::string& stem, const edits& obs, const std::string& list, const edits& records)
{
    kvdir d;
    if (!obs.empty()) spill(d.at(stem + ".obs"), sample(stem, obs));
    if (!list.empty()) spill(d.at(list), altered(std::string(VQ_DATA_DIR) + "/" + list, records));
    kvrun r = run_program(KORVATH_BIN, {"-s", stem}, d, "yes\n");
    EXPECT_EQ(r.status, 0) << r.out;
    return slurp(d.at(stem + ".SMF"));
}

const std::string& bundled(const std::string& stem)
{
    static std::map<std::string, std::string> done;
    auto it = done.find(stem);
    if (it == done.end()) it = done.emplace(stem, made(stem)).first;
    return it->second;
}

std::string plus(const std::string& smdf, const std::string& line)
{
    // The +1 lands just past the newline, at the start of the first SLIT line; with no SLIT line,
    // npos+1 wraps to 0 and the new line goes first.
    size_t at = smdf.find("\nSLIT ") + 1;
    return resigned(smdf.substr(0, at) + line + "\n" + smdf.substr(at));
}
