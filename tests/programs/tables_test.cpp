// The two tables of runs through korvath and brenlow. TakenBack: inputs for which
// the programs have a defined meaning, with the masks they make, what they say,
// their exit status and the files they leave. Refused: altered inputs that would
// make masks nobody can use, each refused with what it says, a non-zero exit status
// and no mask left.
#include <gtest/gtest.h>

#include <cctype>

#include "runtable.h"

namespace {

std::vector<runrow> joined(std::vector<runrow> all, std::vector<runrow> more)
{
    for (runrow& r : more)
        all.push_back(std::move(r));
    return all;
}

std::string rowname(const testing::TestParamInfo<runrow>& i)
{
    std::string n;
    for (const char* c = i.param.what; *c; ++c)
        n += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return n;
}

class TakenBack : public testing::TestWithParam<runrow> {};
class Refused : public testing::TestWithParam<runrow> {};

}  // namespace

TEST_P(TakenBack, Run) { check_row(GetParam()); }
TEST_P(Refused, Run) { check_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, TakenBack, testing::ValuesIn(joined(takenback_korvath(), takenback_brenlow())),
                         rowname);
INSTANTIATE_TEST_SUITE_P(Table, Refused, testing::ValuesIn(joined(refused_korvath(), refused_brenlow())),
                         rowname);
