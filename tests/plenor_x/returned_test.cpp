// What a field does with a number typed, under twm: Return refuses in the same
// "Refused Value" box as the ways out do, a passband or detector range of no width
// (which the reader would refuse in the file) among what it refuses, and an
// emptied field with Return reads as 0.
#include "designerx.h"

#include <string>

namespace {

using namespace xfix;

// Keys typed into a field of voran01 (with Return or without), the box they bring
// (on Return, or at SavExit without it), and a line of the file once the window has
// gone: saved by SavExit after Return, left as it was without.
struct typing {
    const char* what;
    fieldid field;
    const char* keys;  // xdotool's, after the field is clicked
    bool returned;
    const char* said;  // in the "Refused Value" box and on standard output; "" none
    const char* key;
    const char* line;
};

void PrintTo(const typing& c, std::ostream* os) { *os << c.what; }

class typed_value : public window_test, public ::testing::WithParamInterface<typing> {};

TEST_P(typed_value, isTakenOrRefusedWithItsBox)
{
    const typing& c = GetParam();
    kvdir dir;
    twm wm(dir.path);
    spill(dir.at("voran01.obs"), sample("voran01"));
    const managed_run run(dir, {"voran01"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, l.of(c.field) + " sleep 0.3 " + c.keys), 0);
    ASSERT_EQ(robot_on(w, c.returned ? l.of(c.field) + " key Return" : file_entry(w, l, SAVEXIT)), 0);
    if (*c.said) {
        ASSERT_TRUE(answer_box("Refused Value", message_ok)) << slurp(dir.at(".out"));
    }
    ASSERT_EQ(robot_on(w, file_entry(w, l, c.returned ? SAVEXIT : QUIT_NOSAV)), 0) << "the window is gone";
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(line_with(dir.at("voran01.obs"), c.key), c.line) << slurp(dir.at("voran01.obs"));
    EXPECT_EQ(line_with(dir.at("voran01.obs"), "DLIMIT"), "");
    if (*c.said) {
        EXPECT_NE(slurp(dir.at(".out")).find(std::string(" ** ") + c.said + "\n"), std::string::npos)
            << slurp(dir.at(".out"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    window_test, typed_value,
    ::testing::Values(
        typing{"outOfRangeOnReturn", RAfield, "type --delay 40 25:00:00", true,
               "R.A. \"25:00:00\" is refused: the field takes 0 to 24 hours.", "CENTER",
               "CENTER   03:32:28.000 -27:48:30.00"},
        typing{"passbandOfNoWidthOnReturn", redpbfld, "key Escape type --delay 40 5000", true,
               "Passband red \"5000\" is refused: the passband would have no width.", "WLIMIT",
               "WLIMIT  5000.0 8000.0"},
        typing{"detectorRangeOfNoWidthWithoutReturn", reddbfld, "key Escape type --delay 40 5000", false,
               "Detector range red \"5000\" is refused: the detector range would have no width.", "WLIMIT",
               "WLIMIT  5000.0 8000.0"},
        typing{"passbandOfNoWidthAtTheWrittenDecimals", blupbfld, "key Escape type --delay 40 8000.04", true,
               "Passband blue \"8000.04\" is refused: the passband would have no width.", "WLIMIT",
               "WLIMIT  5000.0 8000.0"},
        typing{"emptiedOnReturnReadsAsZero", slafield, "key BackSpace", true, "", "SLITSIZE",
               "SLITSIZE  1.000 0.000 5.000 0.000"},
        typing{"emptiedOnReturnWhereZeroIsRefused", swidfield, "key BackSpace", true,
               "Slit width \"0\" is refused: the field takes more than 0, at most 3600 arcsec.", "SLITSIZE",
               "SLITSIZE  1.000 5.000 5.000 0.000"}),
    [](const ::testing::TestParamInfo<typing>& i) { return std::string(i.param.what); });

}  // namespace
