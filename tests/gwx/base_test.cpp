// Library base without a display: position codes, the lock's poll interval, the
// adaptive sleep, colour darkening, font patterns and the version check.
// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "gwx/duv.h"

#include <cstring>

TEST(Position, codesOnA1280x1024Screen)
{
    struct row {
        int code, w, h, x, y;
    } rows[] = {
        {GWX_TOPLEFT, 300, 200, 0, 0},
        {GWX_TOPMID, 300, 200, 484, 0},
        {GWX_TOPRIGHT, 300, 200, 968, 0},
        {GWX_MIDLEFT, 300, 200, 0, 394},
        {GWX_CENTER, 300, 200, 484, 394},
        {GWX_MIDRIGHT, 300, 200, 968, 394},
        {GWX_BOTTOMLEFT, 300, 200, 0, 789},
        {GWX_BOTTOMMID, 300, 200, 484, 789},
        {GWX_BOTTOMRIGHT, 300, 200, 968, 789},
        {GWX_CalcPosition(50, 100), 300, 200, 50, 100},
        {GWX_CalcPosition(0, 0), 10, 10, 0, 0},
        // Larger than the screen: the top-left corner stays on it.
        {GWX_MIDRIGHT, 1266, 1024, 2, 0},
        {GWX_BOTTOMRIGHT, 1300, 1100, 0, 0},
        {GWX_CENTER, 1280, 1000, 0, 0},
    };
    for (const auto& r : rows) {
        int x, y;
        gwx_Position(r.code, r.w, r.h, 1280, 1024, &x, &y);
        EXPECT_EQ(x, r.x) << r.code;
        EXPECT_EQ(y, r.y) << r.code;
    }
}

TEST(Lock, pollIntervalIsTheSquareRootOfTheTimeoutButAtLeast20)
{
    EXPECT_EQ(gwx_LockInterval(400), 20);
    EXPECT_EQ(gwx_LockInterval(10000), 100);
    EXPECT_EQ(gwx_LockInterval(1), 20);
    EXPECT_EQ(gwx_LockInterval(-5), 20);  // a single try; no square root of a negative
}

TEST(Sleep, stepGrowsByTheIncrementUpToTheMaximum)
{
    int step = 20;
    std::vector<int> seen;
    for (int i = 0; i < 14; i++) seen.push_back(step = gwx_NextStep(step, 15, 200));
    std::vector<int> want = {35, 50, 65, 80, 95, 110, 125, 140, 155, 170, 185, 200, 200, 200};
    EXPECT_EQ(seen, want);
}

// AntiqueWhite is 250 235 215 in the X colour database.
TEST(Colour, darkeningTakesFivePercentOffEachComponent)
{
    XColor c{};
    c.red = 250 * 257, c.green = 235 * 257, c.blue = 215 * 257;
    XColor d = gwx_Darken(c);
    EXPECT_EQ(d.red, 61037);
    EXPECT_EQ(d.green, 57375);
    EXPECT_EQ(d.blue, 52492);
    EXPECT_EQ(d.flags, DoRed | DoGreen | DoBlue);
}

TEST(Font, patternAndItsLimit)
{
    EXPECT_EQ(gwx_FontPattern("courier", "bold", 18), "-*-courier-bold-r-*-*-18-*-*-*-*-*-*-*");
    std::string longname(200, 'f');
    EXPECT_EQ(gwx_FontPattern(longname.c_str(), "bold", 18).size(), 127u);
}

TEST(Text, boundedCopiesKeepTheFirstCharacters)
{
    char label[32];
    gwx_copy(label, sizeof label, "0123456789012345678901234567890123456789");
    EXPECT_STREQ(label, "0123456789012345678901234567890");
    gwx_copy(label, sizeof label, nullptr);
    EXPECT_STREQ(label, "");
}

TEST(Version, minorRevisionsAreAccepted)
{
    EXPECT_TRUE(gwx_VersionOK(0x4060));
    EXPECT_TRUE(gwx_VersionOK(0x4061));
    EXPECT_TRUE(gwx_VersionOK(0x406F));
    EXPECT_FALSE(gwx_VersionOK(0x4071));
    EXPECT_FALSE(gwx_VersionOK(0x4050));
}

// The check holds in release builds too, before any display is touched.
TEST(VersionDeathTest, anotherInterfaceStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DUV_OpenLib("", 0x4071), "\\(version>>4\\)==\\(0x4061>>4\\)");
}

TEST(Library, aServerThatCannotBeReachedGivesNoContext)
{
    EXPECT_EQ(DUV_OpenLib(":987", 0x4061), nullptr);
    EXPECT_EQ(gwx_app, nullptr);
}
