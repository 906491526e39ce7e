// Altered inputs that would make masks nobody can use, through korvath and brenlow:
// each is refused with what it says, a non-zero exit status and no mask left.
#include <gtest/gtest.h>

#include "runtable.h"

namespace {

std::vector<runrow> rows()
{
    std::vector<runrow> all = refused_korvath();
    for (runrow& r : refused_brenlow())
        all.push_back(std::move(r));
    return all;
}

class Refused : public testing::TestWithParam<runrow> {};

}  // namespace

TEST_P(Refused, Run) { check_row(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Refused, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<runrow>& i) {
                             std::string n;
                             for (const char* c = i.param.what; *c; ++c)
                                 n += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });
