// An avoid circle beside a target on each mask type: the circle stands where the
// cutter's head meets the end of the target's slit (unmirrored on TELK-2 and BRISA
// masks, mirrored on the others, and on a QUILL mask at the stacking position its
// subfield is cut at). korvath keeps the slit clear of it, or drops the target, and
// brenlow cuts every mask korvath writes with status 0 and every opening in it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kvtest.h"
#include "resign.h"

namespace {

struct beside {
    const char* name;
    const char* stem;    // the bundled sample
    const char* mcase;   // its case in brenlow.cfg
    const char* target;  // the slit the circle stands beside
    double xs;           // the cutter frame's x is the mask x times this
    int place;           // QUILL: the stacking position (0 to 4) the mask is cut at
};

const beside CASES[] = {
    {"voran", "voran01", "VORAN", "v1g142", -1, 0},
    {"telk2", "telk201", "TELK2", "t3g018", 1, 0},
    {"telk3", "telk301", "TELK3", "t3g038", -1, 0},
    {"brisa", "brisa01", "BRISA", "b1m031", 1, 0},
    {"quill_at_1", "quill01", "QUILL", "q1k07", -1, 0},
    {"quill_at_2", "quill01", "QUILL", "q1k07", -1, 1},
    {"quill_at_3", "quill01", "QUILL", "q1k07", -1, 2},
    {"quill_at_4", "quill01", "QUILL", "q1k07", -1, 3},
    {"quill_at_5", "quill01", "QUILL", "q1k07", -1, 4},
};

// The words of the opening line of the object name in an SMDF, none when absent.
std::vector<std::string> opening(const std::string& smf, const std::string& name)
{
    std::istringstream in(smf);
    for (std::string l; std::getline(in, l);) {
        std::istringstream w(l);
        std::vector<std::string> f;
        for (std::string s; w >> s;) f.push_back(s);
        if (f.size() > 1 && f[0] == "SLIT" && f[1] == name) return f;
    }
    return {};
}

// The SMDF with every object renamed: a mask of other names for the places before.
std::string renamed(const std::string& smf, const std::string& prefix)
{
    std::istringstream in(smf);
    std::string out;
    for (std::string l; std::getline(in, l);) {
        for (const char* kw : {"SLIT ", "HOLE ", "AREA "})
            if (l.compare(0, 5, kw) == 0) l.insert(5, prefix);
        out += l + "\n";
    }
    return out;
}

void PrintTo(const beside& b, std::ostream* os)
{
    *os << b.name;
}

class AvoidBeside : public testing::TestWithParam<beside> {};

}  // namespace

TEST_P(AvoidBeside, EveryMaskCutWhole)
{
    const beside& b = GetParam();
    const std::string stem = b.stem, smf = stem + ".SMF";
    kvdir dir;
    spill(dir.at(stem + ".obs"), sample(stem));
    ASSERT_EQ(korvath({"-s", stem}, dir, "yes\n").status, 0);
    const std::vector<std::string> before = opening(slurp(dir.at(smf)), b.target);
    ASSERT_GE(before.size(), 10u) << b.target;

    // A circle of 1.5 mm with the tool about the end of the slit korvath made
    // without it, in the cutter's frame.
    const double x = std::stod(before[4]), y = std::stod(before[5]), blen = std::stod(before[8]),
                 angle = std::stod(before[9]) * M_PI / 180;
    const double slide = b.stem == std::string("quill01") ? (b.place - 2) * 12.0 : 0;
    char avoid[96];
    std::snprintf(avoid, sizeof avoid, "CASE %s\nRtool 0.5\nAvoid %.3f %.3f 1.0\n", b.mcase,
                  b.xs * (x + blen * std::cos(angle)), y + blen * std::sin(angle) + slide);
    spill(dir.at("brenlow.cfg"), slurp(std::string(VQ_DATA_DIR) + "/brenlow.cfg") + avoid);
    for (const char* f : {".SMF", ".obw"}) std::remove(dir.at(stem + f).c_str());

    kvrun k = korvath({"-s", stem}, dir, "yes\n");
    ASSERT_EQ(k.status, 0) << k.out;
    const std::string made = slurp(dir.at(smf));
    EXPECT_NE(opening(made, b.target), before) << avoid;
    std::vector<std::string> fillers;
    for (int i = 0; i < b.place; ++i) {
        fillers.push_back("f" + std::to_string(i) + ".SMF");
        spill(dir.at(fillers.back()), resigned(renamed(made, "f" + std::to_string(i))));
    }
    cut_whole(dir, smf, fillers);
}

INSTANTIATE_TEST_SUITE_P(MaskTypes, AvoidBeside, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<beside>& i) { return std::string(i.param.name); });
