// The two tables of runs through korvath and brenlow. TakenBack: inputs for which
// the programs have a defined meaning, with the masks they make, what they say,
// their exit status and the files they leave. Refused: altered inputs that would
// make masks nobody can use, each refused with what it says, a non-zero exit status
// and no mask left. MovingClock: rows that compare two of their runs, run again with
// the clock moving between the runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "runtable.h"

namespace {

std::vector<runrow> joined(std::vector<runrow> all, std::vector<runrow> more)
{
    for (runrow& r : more)
        all.push_back(std::move(r));
    return all;
}

std::string named(const char* what)
{
    std::string n;
    for (const char* c = what; *c; ++c)
        n += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

std::string rowname(const testing::TestParamInfo<runrow>& i)
{
    return named(i.param.what);
}

std::vector<runrow> all_rows()
{
    return joined(joined(takenback_korvath(), takenback_brenlow()), joined(refused_korvath(), refused_brenlow()));
}

// Rows that compare what two of their runs wrote: two cuts, whole and in size, and
// the openings of two masks (the generator's rows that compare openings are alike;
// one of each kind stands for them).
const char* const COMPARING[] = {
    "an SMDF with CR LF line ends and a byte-order mark",
    "a VORAN area 1e6 mm away",
    "Julian equinox",
    "a target list saved with a byte-order mark",
    "a NUL byte before a must-have target's record",
};

class TakenBack : public testing::TestWithParam<runrow> {};
class Refused : public testing::TestWithParam<runrow> {};
class MovingClock : public testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(TakenBack, Run) { check_row(GetParam()); }
TEST_P(Refused, Run) { check_row(GetParam()); }

// The rows that compare two runs, the clock moving forth and back between them.
TEST_P(MovingClock, Run)
{
    const std::vector<runrow> rows = all_rows();
    auto row = std::find_if(rows.begin(), rows.end(), [](const runrow& r) { return r.what == std::string(GetParam()); });
    ASSERT_NE(row, rows.end()) << "no row \"" << GetParam() << "\" in the tables";
    // A first run with the clock as it is makes the masks the rows share (once in a
    // test), so that the moments go to the row's own runs, each in both orders.
    check_row(*row);
    for (const auto& at : {std::vector<std::string>{HEAVY_AT, LIGHT_AT}, std::vector<std::string>{LIGHT_AT, HEAVY_AT}}) {
        SCOPED_TRACE(at[0] + " then " + at[1]);
        moving_clock clock(at);
        check_row(*row);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TakenBack, testing::ValuesIn(joined(takenback_korvath(), takenback_brenlow())),
                         rowname);
INSTANTIATE_TEST_SUITE_P(Table, Refused, testing::ValuesIn(joined(refused_korvath(), refused_brenlow())),
                         rowname);
INSTANTIATE_TEST_SUITE_P(Table, MovingClock, testing::ValuesIn(COMPARING),
                         [](const testing::TestParamInfo<const char*>& i) { return named(i.param); });
