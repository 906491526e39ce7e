// The object loop, the trailer, the start of the cutting path and the date code,
// on a cutting table built by hand and objects built in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brenlow/estimate.h"
#include "brenlow/layouts.h"
#include "cutenv.h"
#include "cutfixture.h"
#include "optics/classify.h"

namespace {

slit hole(double w)
{
    return {0, CIRCLE, w, 0, 0, 0};
}

slit rect(double w, double a, double b, double deg)
{
    return {0, RECTANGLE, w, a, b, deg * M_PI / 180};
}

// A cross of width w: arms a long starting b beyond the centre hole's edge.
slit cross(double w, double a, double b)
{
    return {0, SPACED_CROSS, w, a, b, 0};
}

// A ring of objects freed at the end.
struct ring {
    objq* head = nullptr;
    ~ring() { kill_objq(head); }
    objq* add(const char* name, int type, double x, double y, slit s, int flag = 0)
    {
        return addobj(&head, name, type, x, y, s, flag);
    }
};

// What object_loop wrote and printed, and how many objects it cut.
struct looped {
    std::string file, console;
    int n = 0;
};

looped loop(objq* start, int type, double dy = 0, int rp = 1)
{
    looped r;
    testing::internal::CaptureStdout();
    r.file = capture([&](FILE* f) { r.n = object_loop(f, start, type, dy, rp); });
    r.console = testing::internal::GetCapturedStdout();
    return r;
}

// Lines that switch the laser on.
int laserons(const std::string& out)
{
    int n = 0;
    for (size_t at = 0; (at = out.find(" M04", at)) != std::string::npos; at++)
        n++;
    return n;
}

// Laser-on segments of a replayed file.
std::vector<gstep> cuts(const std::string& out)
{
    std::vector<gstep> on;
    for (const gstep& s : simulate(out, {0, 0}, 0))
        if (s.on)
            on.push_back(s);
    return on;
}

}  // namespace

TEST(ObjectLoop, SkipsWhatCannotBeCut)
{
    struct row {
        const char* what;
        int type;
        const char* name;
        int objtype;
        double x, y;
        slit s;
        int flag;
        int dbug;
        const char* message;  // "" for a silent skip, null when the object is cut
        bool failed = false;  // an opening the mask should have: the file failed
    };
    const row rows[] = {
        {"slit beyond the VORAN flange", M_voran, "far", OBJ_OBJECT, 313, 0, rect(1, 3, 3, 90), 0, 0,
         "  Object \"far\" off mask boundry, skipped.\n", true},
        {"slit beyond the TELK3 flange", M_telk3, "far", OBJ_OBJECT, 0, -313, rect(1, 3, 3, 0), 0, 0,
         "  Object \"far\" off mask boundry, skipped.\n", true},
        {"slit inside the flange", M_voran, "in", OBJ_OBJECT, 300, 0, rect(1, 3, 3, 90), 0, 0, nullptr},
        {"slit beyond the TELK-2 blank", M_telk2, "far", OBJ_OBJECT, 93, 0, rect(1, 3, 3, 90), 0, 0,
         "  Object \"far\" off mask boundry, skipped.\n", true},
        {"slit on the TELK-2 blank", M_telk2, "in", OBJ_OBJECT, 90, 0, rect(1, 3, 3, 90), 0, 0, nullptr},
        {"virtual object, quiet", M_voran, "gap", OBJ_OBJECT, 0, 0, rect(1, 3, 3, 0), OBF_EXEMPT, 0, ""},
        {"virtual object, debug", M_voran, "gap", OBJ_OBJECT, 0, 0, rect(1, 3, 3, 0), OBF_EXEMPT, 1,
         " -Virtual object gap skipped.\n"},
        // The circle is at cutter (10, 200); VORAN mirrors x, so SMDF (-10, 200).
        {"hole touching an avoid circle", M_voran, "pin", OBJ_REFERENCE, -10, 200, hole(1), 0, 0,
         "  Object \"pin\" within an avoidance zone, skipped.\n", true},
        {"slit of no known shape", M_voran, "odd", OBJ_OBJECT, 0, 0, {0, 99, 1, 3, 3, 0}, 0, 0,
         "  Object \"odd\" has no known shape (99), skipped.\n", true},
        {"hole at the mirror image", M_voran, "pin", OBJ_REFERENCE, 10, 200, hole(1), 0, 0, nullptr},
        {"area on TELK3", M_telk3, "box", OBJ_AREA, 0, 0, rect(10, 5, 5, 0), 0, 1, ""},
        {"area on BRISA", M_brisa, "box", OBJ_AREA, 0, 0, rect(10, 5, 5, 0), 0, 1, ""},
        {"circular area on VORAN", M_voran, "disc", OBJ_AREA, 0, 0, hole(10), 0, 1, ""},
        {"rectangular area on VORAN", M_voran, "box", OBJ_AREA, 0, 0, rect(10, 5, 5, 0), 0, 1, nullptr},
        {"rectangular area on QUILL", M_quill, "box", OBJ_AREA, 0, 0, rect(10, 5, 5, 0), 0, 1, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        cuttable tab(false, r.type);
        tab.rec[r.type].tool = 15;
        tab.avoid({{nullptr, nullptr, 10, 200, 3}});
        dodebug = r.dbug;
        resetlosses();
        ring q;
        q.add(r.name, r.objtype, r.x, r.y, r.s, r.flag);
        looped out = loop(q.head, r.type);
        dodebug = 0;
        EXPECT_EQ(out.console, r.message ? r.message : "");
        EXPECT_EQ(out.n, r.message ? 0 : 1);
        EXPECT_EQ(out.file.empty(), r.message != nullptr) << out.file;
        EXPECT_EQ(Cutrun.losses.uncut, r.failed ? 1 : 0);
    }
    resetlosses();
}

TEST(ObjectLoop, CommentsOnTheirOwnLineWhenTheyFit)
{
    const std::string c68(68, 'c');
    struct row {
        std::string comment;
        bool written;
    };
    const row rows[] = {{c68, true}, {c68 + "c", false}, {"a (note)", false}, {"ok", true}};
    for (const row& r : rows) {
        cuttable tab(false, M_telk2);
        ring q;
        objq* o = q.add("obj", OBJ_REFERENCE, 5, 5, hole(1));
        o->dat.comment = strdup(r.comment.c_str());
        looped out = loop(q.head, M_telk2);
        std::vector<std::string> lines = crlf_lines(out.file);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "( Obj: \"obj\" )");
        EXPECT_EQ(lines[1] == "( " + r.comment + " )", r.written) << r.comment;
        EXPECT_EQ(out.n, 1);
        EXPECT_EQ(laserons(out.file), 1) << "the object is cut all the same";
    }
}

TEST(ObjectLoop, NamesCannotEndTheirComment)
{
    cuttable tab(false, M_telk2);
    ring q;
    q.add("x)M30(", OBJ_REFERENCE, 5, 5, hole(1));
    q.add("(PI)", OBJ_REFERENCE, -5, 5, hole(1));
    looped out = loop(q.head, M_telk2);
    for (const std::string& l : crlf_lines(out.file)) {
        if (l.empty() || l[0] != '(')
            continue;
        EXPECT_EQ(l.find('('), l.rfind('(')) << l;
        EXPECT_EQ(l.find(')'), l.size() - 1) << l;
    }
    EXPECT_NE(out.file.find("( Obj: \"x]M30[\" )"), std::string::npos);
}

TEST(ObjectLoop, CircleIsAHoleOfTheSlitWidthAtTheFineFeed)
{
    cuttable tab(false, M_telk2);
    ring q;
    q.add("h", OBJ_REFERENCE, 12, -7, hole(2.4));
    looped out = loop(q.head, M_telk2);
    // Path diameter 2.4 - 0.05: radius 1.175 about the centre, fine feed 127.
    EXPECT_NE(out.file.find(" G2  F127.00 X0 Y0 I  1.175 J0\r\n"), std::string::npos) << out.file;
    EXPECT_NE(out.file.find(" X 12.000  Y -7.000"), std::string::npos) << out.file;
}

TEST(ObjectLoop, SquareAndShortSlitPaths)
{
    // A square of width 2: the beam's centre runs on a square of side 1.95 about c.
    cuttable tab(false, M_telk2);
    ring q;
    q.add("sq", OBJ_OBJECT, 4, 6, {0, SQUARE, 2, 0, 0, 0});
    std::vector<gstep> on = cuts(loop(q.head, M_telk2).file);
    ASSERT_FALSE(on.empty());
    double lo = 1e9, hi = -1e9, blo = 1e9, bhi = -1e9;
    for (const gstep& s : on) {
        lo = std::min(lo, s.to.x);
        hi = std::max(hi, s.to.x);
        blo = std::min(blo, s.to.y);
        bhi = std::max(bhi, s.to.y);
    }
    EXPECT_NEAR(lo, 4 - 0.975, 1e-3);
    EXPECT_NEAR(hi, 4 + 0.975, 1e-3);
    EXPECT_NEAR(blo, 6 - 0.975, 1e-3);
    EXPECT_NEAR(bhi, 6 + 0.975, 1e-3);

    // Both lengths shorter than the beam radius: a path one beam long, a line
    // across the slit (width 1 less the beam).
    cuttable tab2(false, M_telk2);
    ring r;
    r.add("dot", OBJ_OBJECT, 0, 0, rect(1, 0.01, 0.01, 0));
    std::vector<gstep> dot = cuts(loop(r.head, M_telk2).file);
    ASSERT_FALSE(dot.empty());
    for (const gstep& s : dot)
        EXPECT_NEAR(s.to.x, 0, 1e-3) << "a single line across";
}

TEST(ObjectLoop, SpacedCrossIsAHoleAndFourArms)
{
    cuttable tab(false, M_telk2);
    ring q;
    // Arms of length 3, starting blen + w/2 = 2 + 0.5 from the centre.
    q.add("x", OBJ_REFERENCE, 0, 0, {0, SPACED_CROSS, 1, 3, 2, 0});
    std::string out = loop(q.head, M_telk2).file;
    std::vector<std::string> lines = crlf_lines(out);
    EXPECT_EQ(laserons(out), 5);
    EXPECT_EQ(countlines(lines, " G2  F127.00"), 1);
    // Each arm's cut reaches from 2.5 + 0.025 to 5.5 - 0.025 along its own axis.
    double reach = 0, inner = 1e9;
    for (const gstep& s : cuts(out)) {
        if (s.arc)
            continue;
        double r = std::max(std::fabs(s.to.x), std::fabs(s.to.y));
        reach = std::max(reach, r);
        if (r > 1)
            inner = std::min(inner, r);
    }
    EXPECT_NEAR(reach, 5.475, 1e-3);
    EXPECT_NEAR(inner, 2.525, 1e-3);
}

// Where a slit is cut, measured along the direction its angle gives on the mask:
// the opening runs from alen behind the centre to blen ahead of it whatever the
// frame. Unmirrored masks (TELK-2, BRISA) once had the slit mirrored about its centre.
TEST(ObjectLoop, SlitDirectionFollowsTheFrame)
{
    for (int type : {M_voran, M_telk2, M_brisa, M_quill}) {
        SCOPED_TRACE(MaskName(type));
        cuttable tab(false, type);
        ring q;
        const double deg = 30, a = 2, b = 6;
        q.add("s", OBJ_OBJECT, 10, 5, rect(1, a, b, deg));
        std::vector<gstep> on = cuts(loop(q.head, type).file);
        ASSERT_FALSE(on.empty());
        double sx = xsign(type);
        vect2 c = {sx * 10, 5}, u = {sx * std::cos(deg * M_PI / 180), std::sin(deg * M_PI / 180)};
        double lo = 1e9, hi = -1e9;
        for (const gstep& s : on) {
            double t = (s.to.x - c.x) * u.x + (s.to.y - c.y) * u.y;
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        EXPECT_NEAR(lo, -a + 0.025, 1e-3);
        EXPECT_NEAR(hi, b - 0.025, 1e-3);
    }
}

// The avoid circles are given in the cutter's view; an object under one is skipped
// on every mask type, mirrored or not.
TEST(ObjectLoop, AvoidCirclesSitWhereTheHeadAvoidsThem)
{
    for (int type : {M_voran, M_telk2, M_brisa}) {
        SCOPED_TRACE(MaskName(type));
        cuttable tab(false, type);
        tab.rec[type].tool = 15;
        tab.avoid({{nullptr, nullptr, 40, 10, 3}});
        ring q;
        double sx = xsign(type);
        q.add("under", OBJ_REFERENCE, sx * 40, 10, hole(1));
        q.add("mirror", OBJ_REFERENCE, -sx * 40, 10, hole(1));
        looped out = loop(q.head, type);
        EXPECT_EQ(out.console, "  Object \"under\" within an avoidance zone, skipped.\n");
        EXPECT_EQ(out.n, 1);
    }
}

// Every opening, as it is cut, against the outline of its own mask type: the
// circle of TELK-2 and TELK3, the QUILL piece, and BRISA's rectangle with its
// chamfered corners and notches. A mask that loses an opening counts as failed.
TEST(ObjectLoop, EveryOpeningIsTestedAgainstItsOwnPlate)
{
    struct row {
        const char* what;
        int type;
        double x, y;
        slit s;
        bool cut;
        double slide = 0;  // QUILL: the subfield's stacking position, mm in y
        int kind = OBJ_OBJECT;
    };
    const row rows[] = {
        {"TELK3, inside the rim", M_telk3, 90, 0, rect(1, 3, 3, 90), true},
        {"TELK3, across the rim", M_telk3, -93, 0, rect(1, 3, 3, 90), false},
        {"BRISA, on the plate", M_brisa, 70, 0, hole(1), true},
        {"BRISA, across the +x edge", M_brisa, 75, 20, rect(1, 3, 3, 0), false},
        {"BRISA, across the top edge", M_brisa, 0, 56.5, hole(1), false},
        {"BRISA, short of a chamfer", M_brisa, 70, 50, hole(1), true},
        {"BRISA, in a chamfered corner", M_brisa, 72, 52, hole(1), false},
        {"BRISA, on the side notch", M_brisa, 74, 0, hole(1), false},
        {"BRISA, on a bottom notch", M_brisa, -50.8, -55.5, hole(1), false},
        // The QUILL piece, 102.5 x 144 mm with corners of radius 35, at the one of
        // the five positions 12 mm apart that the subfield is cut at.
        {"QUILL, on the piece", M_quill, -48, 0, rect(0.3, 3.2, 0.2, 0), true},
        {"QUILL, across its side", M_quill, -48, 0, rect(0.3, 3.3, 0.2, 0), false},
        {"QUILL, where the plate was", M_quill, -170, 0, rect(0.3, 3, 3, 0), false},
        {"QUILL, short of the top at the highest position", M_quill, 0, 47.4, hole(1), true, 24},
        {"QUILL, across the top at the highest position", M_quill, 0, 47.6, hole(1), false, 24},
        {"QUILL, the same in the middle position", M_quill, 0, 47.6, hole(1), true},
        {"QUILL, across the top in the middle position", M_quill, 0, 71.6, hole(1), false},
        {"QUILL, across a rounded corner at the lowest position", M_quill, 48, -30, hole(1), false, -24},
        {"QUILL, the same in the middle position, clear of the corner", M_quill, 48, -30, hole(1), true},
        {"VORAN, inside the flange", M_voran, 0, 300, hole(1), true},
        // Both lengths 0: cut as a line across, one beam long; once tested as lying
        // inside every circle.
        {"zero length, on the TELK3 mask", M_telk3, 93, 0, rect(1, 0, 0, 0), true},
        {"zero length, beyond VORAN", M_voran, 500, 0, rect(1, 0, 0, 0), false},
        {"far larger than any mask", M_voran, 0, 0, rect(1, 1e8, 1e8, 0), false},
        {"as large as a double goes", M_brisa, 0, 0, rect(1e300, 1e300, 1e300, 0), false},
        {"far away", M_quill, 1e300, -1e300, hole(1), false},
        // A VORAN area is shortened to the flange from where it starts; one that
        // starts far beyond it once sent the head there and wrote without end.
        {"VORAN area reaching past the flange", M_voran, 300, 0, rect(5, 0, 30, 0), true, 0, OBJ_AREA},
        {"VORAN area starting far away", M_voran, 1e300, -1e300, rect(0.345, 3, 3, 0), false, 0, OBJ_AREA},
        // Shortened wherever its centre lies, as long as its outline can end inside;
        // a side that never comes inside the largest radius would leave the plate.
        {"VORAN area centred past the flange, reaching inside", M_voran, 0, 330, rect(5, 40, 40, 90), true, 0,
         OBJ_AREA},
        {"VORAN area starting 1e6 mm away, reaching inside", M_voran, 0, 1e6, rect(5, 0, 1e6 + 100, -90), true, 0,
         OBJ_AREA},
        {"VORAN area with a side that never comes inside", M_voran, 0, 300, rect(40, 15, 15, 0), false, 0,
         OBJ_AREA},
        // An arm of negative length runs back from where it starts, here across the
        // centre and out over the rim on the far side.
        {"TELK3, a cross whose arms run back past the centre", M_telk3, 90, 0, cross(0.5, -6, 1), false},
        {"TELK3, the same cross further in", M_telk3, 85, 0, cross(0.5, -6, 1), true},
        // A negative width is the beam's own; lengths that add up to none are raised
        // to 0, so this slit is a beam-long line at its centre.
        {"TELK3, a slit of negative width and lengths", M_telk3, 93.2, 0, rect(-0.345, -2, 1, 90), true},
        {"TELK3, the same slit across the rim", M_telk3, 93.3, 0, rect(-0.345, -2, 1, 90), false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        cuttable tab(false, r.type);
        resetlosses();
        ring q;
        q.add("o", r.kind, r.x, r.y, r.s);
        looped out = loop(q.head, r.type, r.slide * Cut.SF);
        EXPECT_EQ(out.n, r.cut ? 1 : 0);
        EXPECT_EQ(out.console, r.cut ? "" : "  Object \"o\" off mask boundry, skipped.\n");
        EXPECT_EQ(out.file.empty(), !r.cut);
        EXPECT_EQ(Cutrun.losses.uncut, r.cut ? 0 : 1);
    }
    resetlosses();
}

// A VORAN area is cut short at the largest radius wherever it starts: the head goes
// no farther than that radius, from the start of the mask to the end of the outline,
// and the file stays small. Areas far away once sent it there in steps of dmx.
TEST(ObjectLoop, VoranAreasKeepTheHeadOnThePlate)
{
    struct row {
        const char* what;
        double x, y;
        slit s;
    };
    const row rows[] = {
        {"centred past the flange", 0, 330, rect(5, 40, 40, 90)},
        {"starting 1e6 mm away", 0, 1e6, rect(5, 0, 1e6 + 100, -90)},
        {"starting 1e300 mm away", -1e300, 0, rect(5, 0, 1e300, 0)},
        {"across the plate", 200, 200, rect(3, 400, 400, 45)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        cuttable tab(false, M_voran);
        ring q;
        q.add("a", OBJ_AREA, r.x, r.y, r.s);
        vect2 start = startat(q.head, M_voran, 0);
        EXPECT_LE(std::hypot(start.x, start.y), 309.44);
        Head.lastloc = start;
        looped out = loop(q.head, M_voran);
        EXPECT_EQ(out.n, 1);
        EXPECT_EQ(out.console, "");
        EXPECT_LT(out.file.size(), 4000u);
        double far = 0;
        for (const gstep& g : simulate(out.file, start, 0))
            far = std::max(far, std::hypot(g.to.x, g.to.y));
        EXPECT_LE(far, 309.44 + 0.025);
        EXPECT_GT(far, 309);
    }
}

// An opening whose lengths are both 0 is tested against the avoid circles as it is
// cut; it was once found inside every circle, and skipped wherever a mask had one.
TEST(ObjectLoop, ZeroLengthOpeningsAgainstAvoidCircles)
{
    cuttable tab(false, M_voran);
    tab.rec[M_voran].tool = 15;
    tab.avoid({{nullptr, nullptr, 10, 200, 3}});
    ring q;
    q.add("clear", OBJ_OBJECT, -10, 230, rect(1, 0, 0, 0));
    q.add("under", OBJ_OBJECT, -10, 210, rect(1, 0, 0, 0));
    looped out = loop(q.head, M_voran);
    EXPECT_EQ(out.console, "  Object \"under\" within an avoidance zone, skipped.\n");
    EXPECT_EQ(out.n, 1);
}

// The head starts at the first object that is cut: one far off the plate would
// have sent it there, and every move back split into steps of dmx.
TEST(ObjectLoop, StartIsAnOpeningThatIsCut)
{
    cuttable tab(false, M_voran);
    ring q;
    objq* far = q.add("far", OBJ_OBJECT, 1e300, 0, hole(1));
    q.add("near", OBJ_OBJECT, 20, 30, hole(1));
    vect2 at = startat(far, M_voran, 0);
    EXPECT_DOUBLE_EQ(at.x, -20);
    EXPECT_DOUBLE_EQ(at.y, 30);
    ring none;
    objq* lone = none.add("far", OBJ_OBJECT, 1e300, 0, hole(1));
    at = startat(lone, M_quill, 3);
    EXPECT_DOUBLE_EQ(at.x, 0);
    EXPECT_DOUBLE_EQ(at.y, 3);
}

TEST(EndMask, InchTrailer)
{
    cuttable tab(true, M_voran);
    std::vector<std::string> lines = crlf_lines(capture([](FILE* f) { end_mask(f, 2.55); }));
    const std::vector<std::string> want = {
        " M18 ( Autofocus Hold )",
        " M09  ( Gas off )",
        "N00001  M15 ( Shutter closed )",
        "( End cutting. )",
        " G90 F240.0  Z  2.5500",
        " M17 M19 ( Autofocus Off )",
        "N00002  X  0.00000  Y 14.00000  Z  3.2500",
        "N00003  M30  ( End of mask. )",
    };
    EXPECT_EQ(lines, want);
}

TEST(EndMask, ParkPositionGoesThroughTheSubmaskTransform)
{
    // A TELK3 submask at 60 degrees: the park point lies farther out than the 200 mm
    // displacement, so it is only turned with the submask.
    cuttable tab(false, M_telk3);
    setdisp(200, 0, 60, 0, 0);
    std::vector<std::string> lines = crlf_lines(capture([](FILE* f) { end_mask(f, 80); }));
    double x = -355.6 * std::sin(M_PI / 3), y = 355.6 * std::cos(M_PI / 3);
    char want[80];
    std::snprintf(want, sizeof want, "N00002  X%7.3f  Y%7.3f  Z 82.550", x, y);
    EXPECT_EQ(lines.at(6), want);
}

// A pin between the last feature and the park position: the head goes round it at
// the height it rose to, and only the last piece climbs to the park height.
TEST(EndMask, ParkMoveGoesRoundTheAvoidCircles)
{
    cuttable tab(false, M_voran);
    tab.avoid({{nullptr, nullptr, 0, 330, 3}});
    Head.lastloc = {10, 290};
    std::string out = capture([](FILE* f) { end_mask(f, 80); });
    std::vector<std::string> lines = crlf_lines(out);
    ASSERT_GT(lines.size(), 9u) << out;   // the straight way is a single line
    EXPECT_EQ(lines.at(6).rfind("N00002 ", 0), 0u) << out;
    EXPECT_EQ(lines.back().rfind("N00003  M30", 0), 0u) << out;
    std::vector<gstep> steps = simulate(out, {10, 290}, 0);
    std::vector<gstep> park(steps.begin() + 1, steps.end());   // after the rise to 80
    ASSERT_FALSE(park.empty());
    for (const gstep& s : park) {
        double t = std::clamp(((0 - s.from.x) * (s.to.x - s.from.x) + (330 - s.from.y) * (s.to.y - s.from.y)) /
                                  std::max(1e-12, length(s) * length(s)), 0.0, 1.0);
        vect2 near = {s.from.x + t * (s.to.x - s.from.x), s.from.y + t * (s.to.y - s.from.y)};
        EXPECT_GE(std::hypot(near.x, near.y - 330), 18 - 1e-3);
    }
    for (size_t i = 0; i + 1 < park.size(); i++)
        EXPECT_DOUBLE_EQ(park[i].z, 80);
    EXPECT_NEAR(park.back().to.x, 0, 1e-9);
    EXPECT_NEAR(park.back().to.y, 355.6, 1e-9);
    EXPECT_DOUBLE_EQ(park.back().z, 82.55);
}

TEST(Qstart, PathEndsAtTheObjectNearestTheReferencePoint)
{
    opts o;
    o.rerd = 0;
    struct row {
        int type;
        vect2 ref;
    };
    const row rows[] = {{M_voran, {0, 312}}, {M_telk3, {80, -30}}, {M_quill, {170, 100}},
                        {M_brisa, {0, 53}},  {M_telk2, {0, 0}},    {M_cfg, {0, 0}}};
    for (const row& r : rows) {
        SCOPED_TRACE(MaskName(r.type));
        ring q;
        q.add("a", OBJ_OBJECT, r.ref.x + 50, r.ref.y, hole(1));
        q.add("near", OBJ_OBJECT, r.ref.x + 1, r.ref.y - 1, hole(1));
        objq* after = q.add("after", OBJ_OBJECT, r.ref.x - 40, r.ref.y, hole(1));
        EXPECT_EQ(qstart(q.head, r.type, o), after);
    }
    ring one;
    objq* only = one.add("only", OBJ_OBJECT, 5, 5, hole(1));
    EXPECT_EQ(qstart(one.head, M_voran, o), only);
    EXPECT_EQ(qstart(nullptr, M_voran, o), nullptr);

    // A tie goes to the first: the start is the object after it.
    ring tie;
    tie.add("left", OBJ_OBJECT, -3, 312, hole(1));
    objq* second = tie.add("right", OBJ_OBJECT, 3, 312, hole(1));
    EXPECT_EQ(qstart(tie.head, M_voran, o), second);
}

TEST(Curdate, ObservatoryDayAndDateCode)
{
    // 2024-11-06 03:00 UTC is still the 5th, 7 hours behind.
    EXPECT_STREQ(datecode(NOV6_0300, 1), "2024-Nov-05");
    EXPECT_STREQ(datecode(NOV6_0300, 0), "24B05");
    EXPECT_STREQ(datecode(1728993600, 0), "24A15");      // 2024-10-15 12:00
    EXPECT_STREQ(datecode(1730876340, 0), "24B05");      // 06:59 on the 6th
    EXPECT_STREQ(datecode(1730876400, 0), "24B06");      // 07:00 on the 6th
    fixedclock at(NOV6_0300);
    EXPECT_STREQ(curdate(0), "24B05");
}

TEST(Cutparams, FeedsAndBeamScaledAccelerationInMillionths)
{
    cuttable tab(true, M_voran);
    cdata& c = tab.rec[M_voran];
    c.beam = 0.05;
    c.slew = 2032;
    c.cut = 254;
    c.fine = 127;
    c.acon = 500;
    c.flange = 313.05;
    c.LongSlit = 42;
    c.SlitGap = 0.45;
    c.tool = 12;
    c.cte = 17e-6;
    c.tcut = 18;
    cutparams(M_voran);
    EXPECT_DOUBLE_EQ(Cut.bwid, 0.05 / 25.4);
    EXPECT_DOUBLE_EQ(Cut.quick, 80);
    EXPECT_DOUBLE_EQ(Cut.slow, 10);
    EXPECT_DOUBLE_EQ(Cut.vslow, 5);
    EXPECT_DOUBLE_EQ(Timing.Acon, 5e-4);
    EXPECT_EQ(Cut.flange, 313.05);
    EXPECT_EQ(Cut.LongSlit, 42);
    EXPECT_EQ(Cut.SlitGap, 0.45);
    EXPECT_EQ(Cut.avtool, 12);
    EXPECT_EQ(Cut.CTE, 17e-6);
    EXPECT_EQ(Cut.Tcut, 18);
    slowfeeds();
    EXPECT_DOUBLE_EQ(Cut.slow, 5);
    EXPECT_DOUBLE_EQ(Cut.vslow, 2.5);
}
