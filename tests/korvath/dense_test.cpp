// Dense fields through the built korvath: the slit-mask definition file, the object
// files and the report must stay exactly those of the golden files in dense/gold,
// which hold the masks made before the conflict store was rebuilt for speed. The
// field is the benchmark's dwarf galaxy at 600 members (korvath_bench 600); the
// variants add duplicates, edge objects, extra orders, wing holes, a reordered path,
// must-have conflicts, and a mask without alignment stars.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kvtest.h"

namespace {

const std::string DENSE = std::string(VQ_TEST_SRC) + "/korvath/dense";

// The lines of a file, without the status line and the lines that begin with one of
// drop (those carry the date of the run).
std::string body(const std::string& path, const std::vector<std::string>& drop = {})
{
    std::istringstream in(slurp(path));
    std::string out;
    for (std::string l; std::getline(in, l);) {
        bool skip = !l.empty() && l[0] == '\0';
        for (const std::string& d : drop) skip = skip || l.compare(0, d.size(), d) == 0;
        if (!skip) out += l + "\n";
    }
    return out;
}

// The report from the file's first line on, without the processor times.
std::string report(const std::string& out)
{
    std::istringstream in(out.substr(std::min(out.find("Processing "), out.size())));
    std::string r;
    for (std::string l; std::getline(in, l);)
        if (l.find("econds") == std::string::npos && l.find("millisec") == std::string::npos)
            r += l + "\n";
    return r;
}

struct variant {
    const char* name;
    std::vector<std::string> options;
    std::vector<const char*> files;
};

void PrintTo(const variant& v, std::ostream* os)
{
    *os << v.name;
}

class Dense : public testing::TestWithParam<variant> {};

}  // namespace

TEST_P(Dense, SameMaskAsBefore)
{
    const variant& v = GetParam();
    kvdir dir;
    std::vector<std::string> args = v.options;
    args.push_back(v.name);
    kvrun r = korvath(args, dir, "", {{"VQPATH", DENSE}});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string gold = DENSE + "/gold/" + v.name;
    EXPECT_EQ(report(r.out), body(gold + ".out"));
    for (const char* ext : v.files) {
        const std::string got = dir.at(std::string(v.name) + ext);
        EXPECT_EQ(body(got, {"MADE ", "EPOCH "}), body(gold + ext)) << ext;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Golden, Dense,
    testing::Values(variant{"dense1", {"-s", "-d1"}, {".SMF", ".obw"}},
                    variant{"dense2", {"-s", "-d1", "-w", "-r", "-f"}, {".SMF", ".obw", ".obx"}},
                    variant{"dense3", {"-s", "-d1"}, {".SMF", ".obw"}}),
    [](const testing::TestParamInfo<variant>& i) { return std::string(i.param.name); });
