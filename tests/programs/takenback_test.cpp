// Inputs for which the programs have a defined meaning, through korvath and
// brenlow: the masks they make, what they say, their exit status and the files
// they leave.
#include <gtest/gtest.h>

#include "runtable.h"

namespace {

std::vector<runrow> rows()
{
    std::vector<runrow> all = takenback_korvath();
    for (runrow& r : takenback_brenlow())
        all.push_back(std::move(r));
    return all;
}

class TakenBack : public testing::TestWithParam<runrow> {};

}  // namespace

TEST_P(TakenBack, Run) { check_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, TakenBack, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<runrow>& i) {
                             std::string n;
                             for (const char* c = i.param.what; *c; ++c)
                                 n += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });
