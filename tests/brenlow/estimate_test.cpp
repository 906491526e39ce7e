// The cutting-time estimator against hand-worked files and against an independent
// sum of move lengths over feeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "brenlow/estimate.h"
#include "brenlow/gcode.h"
#include "brenlow/shapes.h"
#include "brenlow/strokefont.h"
#include "cutfixture.h"

namespace {

// The estimate of a file with these lines (CR LF ends), Acon as given.
double estimate(const std::string& text, double acon, std::string* said = nullptr)
{
    // Timing is global state that later expectations read, so it is reset before each run to keep
    // counts from earlier tests out; Acon is set only after the reset.
    reset_timing();
    Timing.Acon = acon;
    // The text goes through a temporary file and is rewound so that Read_ncfile reads it from its
    // first line, the way it reads a file on disk.
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    // Capture starts before parsing because both the reader and find_times print their
    // diagnostics; the Diagnostics tests compare exactly this text.
    testing::internal::CaptureStdout();
    mlist* head = Read_ncfile(f, -1, -1);
    double t = find_times(head);
    std::string out = testing::internal::GetCapturedStdout();
    if (said)
        *said = out;
    // freeml hands back the next node, so the loop frees the whole list.
    while (head)
        head = freeml(head);
    std::fclose(f);
    return t;
}

const char* const inch = " G20\r\n G01 F10.0\r\n G90 X0 Y0 Z0\r\n";

}  // namespace

TEST(CutTime, StraightMoveWithoutAcceleration)
{
    // 1 inch = 25.4 mm at 10 inch/min = 254 mm/min: 0.1 minute, laser off, slow.
    double t = estimate(std::string(inch) + " X1 Y0\r\n", 0);
    EXPECT_NEAR(t, 0.1, 1e-12);
    EXPECT_EQ(Timing.seg, 1);
    // Index 4 is the category that ex[4] names "Off, slow".
    EXPECT_EQ(Timing.sx[4], 1);
    EXPECT_NEAR(Timing.dx[4], 25.4, 1e-12);
    EXPECT_STREQ(ex[4], "Off, slow");
}

TEST(CutTime, AccelerationModel)
{
    // Acon 5e-4, f = 254: a = 0.127 min, 2 stops take 32.258 mm. 25.4 mm is
    // shorter: 2 sqrt(5e-4 x 25.4) = 0.225389; 254 mm: 221.742 / 254 + 0.254.
    const double acon = 5e-4;
    struct row {
        const char* what;
        std::string text;
        double want;
    };
    const std::string g61 = std::string(" G61\r\n") + inch;
    const std::string g64 = std::string(" G64\r\n") + inch;
    // Each stop takes 16.129 mm and 0.127 min. G61 stops at both ends of a move, and under G64
    // each laser switch beside the move adds one stop. "no stop" is plain 254 mm at 254 mm/min,
    // which is 1 minute.
    const row rows[] = {
        {"short, exact stop", g61 + " X1 Y0\r\n", 2 * std::sqrt(acon * 25.4)},
        {"long, exact stop", g61 + " X10 Y0\r\n", (254 - 32.258) / 254 + 0.254},
        {"laser switches both sides", g64 + " M04\r\n X10 Y0\r\n M05\r\n",
         (254 - 32.258) / 254 + 0.254},
        {"one switch", g64 + " M04\r\n X10 Y0\r\n", (254 - 16.129) / 254 + 0.127},
        {"no stop", g64 + " X10 Y0\r\n", 1.0},
    };
    // The loop variable t is a row, not a time.
    for (const row& t : rows)
        EXPECT_NEAR(estimate(t.text, acon), t.want, 1e-9) << t.what;
}

TEST(CutTime, FullCircleInRelativeMode)
{
    std::string said;
    // In G91, X0 Y0 ends the arc where it starts, so it is a full turn of radius I = 2 in = 50.8
    // mm: 319.19 mm at 254 mm/min is about 1.2566 min.
    double t = estimate(std::string(inch) + " G91\r\n G2 X0 Y0 I2.0 J0\r\n", 0, &said);
    EXPECT_NEAR(Timing.dx[8], 2 * M_PI * 50.8, 1e-9);
    EXPECT_NEAR(t, 2 * M_PI * 50.8 / 254, 1e-12);
    EXPECT_EQ(said, "");
    // Two G words on one line are reported.
    estimate(std::string(inch) + " G91 G2 X0 Y0 I2.0 J0\r\n", 0, &said);
    EXPECT_EQ(said, " ** Double G command line     4: \" G91 G2 X0 Y0 I2.0 J0\".\n");
    EXPECT_NEAR(Timing.dx[8], 2 * M_PI * 50.8, 1e-9);
    // A half circle clockwise from (2, 0) to (-2, 0) about the origin, absolute.
    estimate(std::string(inch) + " X2 Y0\r\n G2 X-2 Y0 I0 J0\r\n", 0);
    // Index 8 holds the total over all categories: here the 50.8 mm straight move plus half a turn
    // of radius 50.8 mm.
    EXPECT_NEAR(Timing.dx[8], 50.8 + M_PI * 50.8, 1e-9);
}

TEST(CutTime, Dwells)
{
    // M08 asks 0.5 s, but the dwell on its line replaces it; blanks may stand
    // between a word's letter and its number.
    estimate(std::string(inch) + " M10 M08 G4 X0.2 ( Gas on )\r\n G04 X 0.25  ( Pause )\r\n", 0);
    // Two dwells, 0.2 s and 0.25 s. M08's 0.5 s is dropped, and M10 adds none. Times are kept in
    // minutes, hence 0.45 / 60.
    EXPECT_EQ(Timing.sx[7], 2);
    EXPECT_NEAR(Timing.tx[7], 0.45 / 60, 1e-12);
    EXPECT_EQ(Timing.tx[8], 0);   // dwells are not part of the total
    // M04 and M05 pause 0.005 s, M09 0.25, M14 and M15 0.25, M19 0.5.
    estimate(" M04\r\n M05\r\n M09\r\n M14\r\n M15\r\n M16 M19\r\n", 0);
    // M16 adds nothing, so it is absent from the sum.
    EXPECT_NEAR(Timing.tx[7] * 60, 0.005 + 0.005 + 0.25 + 0.25 + 0.25 + 0.5, 1e-12);
}

TEST(CutTime, BlanksBetweenLetterAndNumber)
{
    // The writer's own forms: " X  1.00000  Y -2.00000" and "  Z  0.0500".
    double t = estimate(std::string(inch) + " X  1.00000  Y  0.00000  Z  0.0000\r\n", 0);
    EXPECT_NEAR(t, 0.1, 1e-12);
    // "+-1" reads as -1 and a tab may stand before a number, so the second line goes nowhere and
    // only the first inch is timed.
    t = estimate(std::string(inch) + " X -1.0 Y0\r\n X  +-1 Y\t-0\r\n", 0);
    EXPECT_NEAR(t, 0.1, 1e-12);   // -1 then back to -1: one inch
}

TEST(CutTime, Categories)
{
    struct row {
        const char* what;
        std::string text;
        int cat;
    };
    // Metric preamble at F300 mm/min. F300 counts as slow, while F500 and F600 count as fast.
    const std::string mm = " G21\r\n G01 F300\r\n G90 X0 Y0 Z0\r\n";
    const row rows[] = {
        {"slow cut", mm + " M04\r\n X10\r\n", 0},
        {"fast cut", mm + " M04\r\n F600 X10\r\n", 1},
        {"rough", mm + " G80 P4\r\n M04\r\n X10\r\n", 2},
        {"engraving", mm + " G80 P3\r\n M04\r\n X10\r\n", 3},
        {"off slow", mm + " X10\r\n", 4},
        {"off fast", mm + " F500 X10\r\n", 5},
        {"vertical", mm + " X1 Z11\r\n", 6},
    };
    for (const row& t : rows) {
        estimate(t.text, 0);
        // Exactly one segment in the expected category and one in the total (index 8). G80 P4
        // selects rough, P3 engraving, and a Z change makes the move vertical.
        EXPECT_EQ(Timing.sx[t.cat], 1) << t.what;
        EXPECT_EQ(Timing.sx[8], 1) << t.what;
    }
}

TEST(CutTime, Diagnostics)
{
    struct row {
        const char* what;
        std::string text;
        const char* said;
    };
    const row rows[] = {
        {"metric", " G21\r\n", " !! DANGER -- Metric measure file!\n"},
        {"unknown G", " G0 X1\r\n", " ?? (1) Unknown G code 0\n"},
        {"unknown M", "\r\n M99\r\n", " ?? (2) Unknown M code 99\n"},
        {"misplaced N", " X1 N00005\r\n", " ** (1) Line N00005 not first token!\n"},
        {"tool offset", " E3\r\n", " -- (1) Tool offset 3 not supported!\n"},
        {"tool offset setting", " T1\r\n", " -- (1) Tool offset setting not supported!\n"},
        {"unknown letter", " Q1\r\n", " ?? (1) Unknown code \"Q\".\n"},
        {"unbalanced", " ( a ( b )\r\n",
         " ** Comment statement error (1), text follows:\n ( a ( b ) \n"},
        {"no feed", " G01\r\n G90 X0 Y0 Z0\r\n X1\r\n", " ** 1 moves without a feed rate were not timed.\n"},
    };
    for (const row& t : rows) {
        std::string said;
        estimate(t.text, 0, &said);
        EXPECT_EQ(said, t.said) << t.what;
    }
}

TEST(CutTime, OverlongLinesAreReported)
{
    std::string line;
    for (int i = 0; i < 42; i++)
        line += " X1";
    std::string said;
    double t = estimate(std::string(inch) + line + "\r\n", 0, &said);
    EXPECT_EQ(said, " ** (4) More than 41 words; the rest of the line is ignored.\n");
    EXPECT_EQ(t, 0);
}

TEST(CutTime, NotesOnInstrumentAndProducer)
{
    FILE* f = std::tmpfile();
    std::fputs("( By Mask Cutting utility version 3.37.16 )\r\n( Instrument: VORAN )\r\n", f);
    std::rewind(f);
    mlist* head = Read_ncfile(f, -1, -1);
    ASSERT_NE(head, nullptr);
    // The producer comment is tagged -3 and keeps its version text; the instrument comment is
    // tagged -1 with only the name. Both have the parentheses and outer blanks stripped.
    EXPECT_EQ(head->interp, -3);
    EXPECT_STREQ(head->com, "By Mask Cutting utility version 3.37.16");
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->interp, -1);
    EXPECT_STREQ(head->next->com, "VORAN");
    while (head)
        head = freeml(head);
    std::fclose(f);
}

TEST(CutTime, CommentAppendedOnce)
{
    Timing.Acon = 0;
    FILE* f = std::tmpfile();
    // An object comment with the same words inside the program does not count.
    std::fputs(" G20\r\n G01 F10.0\r\n G90 X0 Y0 Z0\r\n( Estimated cutting time: 0.00 hours. )\r\n"
               " X10 Y0\r\n M30\r\n", f);
    testing::internal::CaptureStdout();
    fill_cuttime(f);
    // The second call finds its own estimate as the file's last line, so it neither prints nor
    // appends again, and the captured text holds one report.
    fill_cuttime(f);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "  Estimated cutting time: 1.000 minutes ( 0.02 hours) for 1 segments.\n");
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += char(c);
    // 41 is the length of the appended trailer, CR LF included.
    EXPECT_EQ(text.substr(text.size() - 41), "( Estimated cutting time: 0.02 hours. )\r\n");
    EXPECT_EQ(text.find("0.02 hours"), text.rfind("0.02 hours"));
    // A stale estimate is reported and a new one appended.
    std::fputs("( Estimated cutting time: 0.50 hours. )\r\n", f);
    testing::internal::CaptureStdout();
    fill_cuttime(f);
    said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said,
              "  Time from .nc file comment  is 30.00 minutes.\n"
              "  Time from .nc file contents is 1.00 minutes.\n"
              "  Estimated cutting time: 1.000 minutes ( 0.02 hours) for 1 segments.\n");
    std::fclose(f);
}

// The written file read back tells the line of a word it does not know.
TEST(CutTime, ReportsTheLineOfTheWrittenFile)
{
    Timing.Acon = 0;
    FILE* f = std::tmpfile();
    std::fputs(" G20\r\n G01 F10.0\r\n Q1\r\n M30\r\n", f);
    testing::internal::CaptureStdout();
    fill_cuttime(f);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.substr(0, said.find('\n') + 1), " ?? (3) Unknown code \"Q\".\n");
    std::fclose(f);
}

namespace {

// The time of a program with Acon 0, worked out apart from the estimator: each
// move's length (straight in space, or the clockwise arc of a G2 about start + I J)
// over the feed in force; dwells and moves before the position is known are left
// out. Also counts the moves.
double independent(const std::string& text, int* moves)
{
    // scale turns inches into mm (G20 sets 25.4), so lengths and feeds are both in mm and mm/min.
    double scale = 1, feed = 0, total = 0;
    bool rel = false, known = false;
    double x = 0, y = 0, z = 0;
    *moves = 0;
    for (const std::string& line : crlf_lines(text)) {
        if (line.empty() || line[0] == '(')
            continue;
        double X = NAN, Y = NAN, Z = NAN, I = 0, J = 0;
        bool arc = false, dwell = false, any = false;
        for (auto [c, v] : gwords(line)) {
            if (c == 'G' && v == 20)
                scale = 25.4;
            if (c == 'G' && v == 21)
                scale = 1;
            if (c == 'G' && v == 90)
                rel = false;
            if (c == 'G' && v == 91)
                rel = true;
            if (c == 'G' && v == 2)
                arc = true;
            if (c == 'G' && v == 4)
                dwell = true;
            if (c == 'F')
                feed = v * scale;
            if (c == 'X')
                X = v * scale, any = true;
            if (c == 'Y')
                Y = v * scale, any = true;
            if (c == 'Z')
                Z = v * scale, any = true;
            if (c == 'I')
                I = v * scale;
            if (c == 'J')
                J = v * scale;
        }
        // A dwell's X is a time, not a coordinate.
        if (!any || dwell)
            continue;
        double nx = std::isnan(X) ? x : rel ? x + X : X;
        double ny = std::isnan(Y) ? y : rel ? y + Y : Y;
        double nz = std::isnan(Z) ? z : rel ? z + Z : Z;
        // Only moves after the first line giving all three axes are timed, so the preamble's
        // origin line itself adds nothing.
        if (known) {
            double d = std::sqrt((nx - x) * (nx - x) + (ny - y) * (ny - y) + (nz - z) * (nz - z));
            if (arc) {
                double cx = x + I, cy = y + J;
                // A clockwise sweep is the start angle minus the end angle. It is raised by 2π
                // until above 1e-4, so a full circle gives 2π, not 0. From (2,0) to (-2,0) about
                // the origin: 0 - π = -π, raised to π.
                double turn = std::atan2(y - cy, x - cx) - std::atan2(ny - cy, nx - cx);
                while (turn <= 1e-4)
                    turn += 2 * M_PI;
                // The radius is taken from the centre to the end point.
                d = std::hypot(nx - cx, ny - cy) * turn;
            }
            total += d / feed;
            (*moves)++;
        }
        x = nx, y = ny, z = nz;
        // Once known, the position stays known.
        known = known || (!std::isnan(X) && !std::isnan(Y) && !std::isnan(Z));
    }
    return total;
}

}  // namespace

TEST(CutTime, AgreesWithAnIndependentSum)
{
    // Both inch and mm output are built. SF above 0.1 selects mm, and the header written is the
    // one the file needs.
    for (bool in : {true, false}) {
        cuttable tab(in, 0);
        tab.rec[0].curve = {0.6, 0.6};
        tab.rec[0].dmx = 40;
        Cut.Zoff = 1.27 * Cut.SF - vhigh(Cut.flange, 0.6) * Cut.SF;
        std::string text = capture([](FILE* f) {
            std::fputs(Cut.SF > 0.1 ? " G21\r\n" : " G20\r\n", f);
            Feedrate(f, " G01", Cut.quick);
            Feol(f);
            XYout(f, 0, 0, 0);
            Zout(f, maskz({0, 0}));
            Feol(f);
            Head.lastz = maskz({0, 0});
            lasermode(Autofocus_on, f);
            lasermode(Laser_off, f);
            double h = Head.lastz;
            for (int i = 0; i < 6; i++) {
                double a = i * M_PI / 3;
                vect2 c = {Cut.SF * 150 * std::cos(a), Cut.SF * 150 * std::sin(a)};
                h = chole(c, Cut.SF * (1 + i), h, Cut.vslow, 1 + i % 2, f);
                h = crect({c.x + 5 * Cut.SF, c.y}, {Cut.SF * (10 + 20 * i), Cut.SF * 3}, Cut.SF, h,
                          Cut.slow, 1, f);
            }
            adjustment w = {0, Cut.bwid / Cut.SF, 0.02};
            h = pvhole(100, 30, 7, h, w, f);
            a_slot(100, 120, 6, 10, w, f);
            h = carea({0, -50 * Cut.SF}, {90 * Cut.SF, 0}, 30 * Cut.SF, h, Cut.slow, f, nullptr,
                      15);
            newloc(Head.lastloc, h, {-Cut.SF * 100, 0}, f);
            lasermode(Laser_engraving, f);
            strplot({-Cut.SF * 100, 0}, {4 * Cut.SF, 0}, 0, 0, "Mask 7", pltvoran, f);
            std::fputs(" M30\r\n", f);
        });
        int moves = 0;
        double want = independent(text, &moves);
        double got = estimate(text, 0);
        // The tolerance is relative, so it scales with the program's length.
        EXPECT_NEAR(got, want, 1e-9 * want) << (in ? "inch" : "mm");
        EXPECT_EQ(Timing.seg, moves);
        // The moves counted independently must match the estimator's segment count. More than 100
        // moves keeps the comparison from resting on a trivial file.
        EXPECT_GT(moves, 100);
    }
}

TEST(CutTime, ShortEstimateIsNotAppendedTwice)
{
    // Under 0.005 hours the comment reads "0.00 hours"; found again it still
    // counts as an estimate.
    Timing.Acon = 0;
    FILE* f = std::tmpfile();
    // Half an inch at 10 in/min is 0.05 min, about 0.0008 hours, which prints as 0.00.
    std::fputs(" G20\r\n G01 F10.0\r\n G90 X0 Y0 Z0\r\n X0.5 Y0\r\n M30\r\n", f);
    testing::internal::CaptureStdout();
    fill_cuttime(f);
    fill_cuttime(f);
    testing::internal::GetCapturedStdout();
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += char(c);
    // The full trailer is the first match and also the last "( Estimated", so it was appended once
    // only.
    EXPECT_EQ(text.find("( Estimated cutting time: 0.00 hours. )\r\n"),
              text.rfind("( Estimated"));
    EXPECT_NE(text.find("0.00 hours"), std::string::npos);
    std::fclose(f);
}
