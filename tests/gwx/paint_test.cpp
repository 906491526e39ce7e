// The recorder of the drawing interface, and the names of the standard colours.
// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "gwx/paint.h"

namespace {

TEST(Recorder, keepsEachPrimitiveWithColourStyleAndFont)
{
    GWX_Recorder r;
    GWX_Painter& p = r;
    p.clear();
    p.point(1, 2);
    p.colour(GWX_GREEN);
    p.dashed(1);
    p.polyline({{1, 2}, {3, 4}, {5, 6}});
    p.dashed(0);
    p.circle(10, 20, 5);
    p.font("courier", "medium", 12);
    p.text(7, 8, "1'");
    ASSERT_EQ(r.marks.size(), 5u);
    EXPECT_EQ(r.marks[0].shape, GWX_CLEAR);
    EXPECT_EQ(r.marks[1].colour, GWX_BLACK);  // a painter starts black
    EXPECT_EQ(r.marks[1].at, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.marks[2].shape, GWX_POLYLINE);
    EXPECT_EQ(r.marks[2].at, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(r.marks[2].dashed);
    EXPECT_EQ(r.marks[3].at, (std::vector<int>{10, 20, 5, 0, 23040}));
    EXPECT_FALSE(r.marks[3].dashed);
    EXPECT_EQ(r.marks[4].text, "1'");
    EXPECT_EQ(r.marks[4].font, "-*-courier-medium-r-*-*-12-*-*-*-*-*-*-*");
    EXPECT_EQ(r.of(GWX_ARC, GWX_GREEN).size(), 1u);
    EXPECT_EQ(r.of(GWX_ARC, GWX_RED).size(), 0u);
    EXPECT_EQ(r.of(GWX_POINT).size(), 1u);
    EXPECT_EQ(p.text_width("abcd"), 24);
}

TEST(Colour, namesFollowTheStandardTable)
{
    EXPECT_STREQ(gwx_ColourName(GWX_WHITE), "white");
    EXPECT_STREQ(gwx_ColourName(GWX_LGREY), "lightgrey");
    EXPECT_STREQ(gwx_ColourName(GWX_BROWN), "brown");
    EXPECT_STREQ(gwx_ColourName(GWX_OFFWHITE), "whitesmoke");
    EXPECT_STREQ(gwx_ColourName(GWX_COLOURS), "?");
}

}  // namespace
