// Word formats and machine-mode blocks of the G-code writer.
#include <gtest/gtest.h>

#include <cmath>

#include "brenlow/gcode.h"
#include "cutfixture.h"

TEST(GcodeWords, CoordinateHeightAndFeedForms)
{
    struct form {
        bool inch;
        const char *xy, *z, *feed, *metricfeed;
    };
    // Inch: X/Y with five decimals in 9 columns, Z four in 8, feed one; millimetres:
    // three decimals in 7 columns, feed one in 5.
    const form forms[] = {
        {true, " X  1.50000  Y -2.25000", "  Z  0.0500", " G90 F80.0", nullptr},
        {false, " X  1.500  Y -2.250", "  Z  1.270", " G90 F2032.0", nullptr},
    };
    for (const form& t : forms) {
        cuttable tab(t.inch);
        // A last argument of 0 writes the words with no line end.
        EXPECT_EQ(capture([](FILE* f) { XYout(f, 1.5, -2.25, 0); }), t.xy);
        EXPECT_EQ(capture([&](FILE* f) { Zout(f, t.inch ? 0.05 : 1.27); }), t.z);
        // The quick feed is 80 inch/min, which is 80 * 25.4 = 2032 mm/min.
        EXPECT_EQ(capture([](FILE* f) { Feedrate(f, " G90", Cut.quick); }), t.feed);
    }
}

// A block left without words, its feature not cut, takes the next block's words: a
// line once carried two block numbers, which the controller does not take.
TEST(GcodeWords, BlockNumbersCountFromOneOnePerLine)
{
    cuttable tab;
    EXPECT_EQ(capture([](FILE* f) {
                  // IDent followed by Feol makes a line holding only its block number.
                  IDent(f);
                  Feol(f);
                  IDent(f);
                  // A second IDent before the line ends writes nothing, so the line keeps the
                  // single number N00002 and Lnum stays 2.
                  IDent(f);
                  std::fputs(" M30", f);
              }),
              "N00001 \r\nN00002  M30");
    EXPECT_EQ(Head.Lnum, 2);
}

TEST(GcodeWords, DwellAndLineEnd)
{
    cuttable tab;
    EXPECT_EQ(capture([](FILE* f) { Gpause(f, 0.25); }), " G04 X 0.25  ( Pause )\r\n");
}

TEST(GcodeWords, RelativeWordsFollowTheBase)
{
    cuttable tab;
    std::string out = capture([](FILE* f) {
        // XYout sets the base for relative moves, and XYdp and VXYdp then add to it: 10 + 1.5 +
        // 0.25 = 11.75 and 20 - 0.5 + 0 = 19.5.
        XYout(f, 10, 20, 1);
        XYdp(f, 1.5, -0.5, 1);
        VXYdp(f, {0.25, 0}, 1);
    });
    EXPECT_EQ(out, " X 10.000  Y 20.000\r\n X  1.500  Y -0.500\r\n X  0.250  Y  0.000\r\n");
    EXPECT_DOUBLE_EQ(Head.xbx, 11.75);
    EXPECT_DOUBLE_EQ(Head.ybx, 19.5);
}

TEST(GcodeWords, NoCoordinateIsWrittenAsNan)
{
    cuttable tab;
    std::string out = capture([](FILE* f) {
        XYout(f, NAN, INFINITY, 0);
        Zout(f, NAN);
    });
    EXPECT_EQ(out.find("nan"), std::string::npos);
    EXPECT_EQ(out.find("inf"), std::string::npos);
    // Non-finite values are written as zero in the usual width.
    EXPECT_EQ(out, " X  0.000  Y  0.000  Z  0.000");
}

TEST(GcodeWords, EveryMachineModeBlock)
{
    struct mode {
        int m;
        const char* text;
    };
    // Note the two blanks of " G61  (" against one in " G64 (".
    const mode modes[] = {
        {Laser_on, " M04 ( Laser On )\r\n"},
        {Laser_off, " M05 ( Laser Off )\r\n"},
        {Autofocus_on, " M16 M19 ( Autofocus On )\r\n G04 X 0.25  ( Pause )\r\n"},
        {Autofocus_off, " M17 M19 ( Autofocus Off )\r\n"},
        {Autofocus_hold, " M18 ( Autofocus Hold )\r\n"},
        {Autofocus_release, " M19 ( Autofocus Release )\r\n G04 X 0.25  ( Pause )\r\n"},
        {Laser_cutting, " G80 P1 ( Cutting )\r\n"},
        {Laser_cutting2, " G80 P2 ( Cutting-2 )\r\n"},
        {Laser_roughcut, " G80 P4 ( Quick-cutting )\r\n"},
        {Laser_engraving, " G80 P3 ( Engraving )\r\n"},
        {Exact_stop_on, " G61  ( Exact Stop Mode )\r\n"},
        {Exact_stop_off, " G64 ( Not exact stop )\r\n"},
        {Pause, " M15 ( Shutter closed )\r\n M09 ( Gas off )\r\n M0  ( Program Stop )\r\n"
                " ( Press CYCLE START to continue. )\r\n"},
    };
    cuttable tab;
    for (const mode& t : modes)
        EXPECT_EQ(capture([&](FILE* f) { lasermode(t.m, f); }), t.text) << t.m;
}

TEST(GcodeWords, ModeStateChanges)
{
    cuttable tab;
    // Switching the laser on clears SetSlew, and switching it off sets it again.
    capture([](FILE* f) { lasermode(Laser_on, f); });
    EXPECT_EQ(Head.Laseron, 1);
    EXPECT_EQ(Head.SetSlew, 0);
    capture([](FILE* f) { lasermode(Laser_off, f); });
    EXPECT_EQ(Head.Laseron, 0);
    EXPECT_EQ(Head.SetSlew, 1);
    capture([](FILE* f) { lasermode(Autofocus_on, f); });
    // The autofocus state is 2 when on, 3 on hold, back to 2 on release, and 0 when off.
    EXPECT_EQ(Head.Autofocus, 2);
    capture([](FILE* f) { lasermode(Autofocus_hold, f); });
    EXPECT_EQ(Head.Autofocus, 3);
    capture([](FILE* f) { lasermode(Autofocus_release, f); });
    EXPECT_EQ(Head.Autofocus, 2);
    capture([](FILE* f) { lasermode(Autofocus_off, f); });
    EXPECT_EQ(Head.Autofocus, 0);
}

TEST(GcodeWords, AutofocusRestore)
{
    cuttable tab;
    Head.Autofocus = 0;
    // From the off state, restore sends the full switch-on.
    EXPECT_EQ(capture([](FILE* f) { lasermode(Autofocus_restore, f); }),
              " M16 M19 ( Autofocus On )\r\n G04 X 0.25  ( Pause )\r\n");
    Head.Autofocus = 3;
    // From hold, restore only releases.
    EXPECT_EQ(capture([](FILE* f) { lasermode(Autofocus_restore, f); }),
              " M19 ( Autofocus Release )\r\n G04 X 0.25  ( Pause )\r\n");
    EXPECT_EQ(Head.Autofocus, 2);
    // Once autofocus is on (state 2), restore writes nothing.
    EXPECT_EQ(capture([](FILE* f) { lasermode(Autofocus_restore, f); }), "");
}

TEST(GcodeWords, CommentTextCannotEndTheComment)
{
    cuttable tab;
    struct text {
        const char* name;
        const char* line;
    };
    const text texts[] = {
        {"plain", "( Obj: \"plain\" )\r\n"},
        {"x)M30(", "( Obj: \"x]M30[\" )\r\n"},
        {"(PI)", "( Obj: \"[PI]\" )\r\n"},
        {"a\r\nM30\tb", "( Obj: \"a  M30 b\" )\r\n"},
    };
    for (const text& t : texts)
        EXPECT_EQ(capture([&](FILE* f) { gcomment(f, "( Obj: \"%s\" )", t.name); }), t.line);
    // Parentheses are swapped for brackets in the arguments as well, after the precision has cut
    // them to length. A line end is appended.
    EXPECT_EQ(capture([](FILE* f) { gcomment(f, "( \"%.8s\" for \"%.16s\". )", "ab(c", "o)"); }),
              "( \"ab[c\" for \"o]\". )\r\n");
}
