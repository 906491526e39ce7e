// Multi-mask blanks and QUILL masks, written in-process from hand-written SMDFs
// with the clock fixed at 2024-11-05 (date code 24B05) at the observatory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brenlow/driver.h"
#include "brenlow/layouts.h"
#include "brenlow/shapes.h"
#include "core/strutil.h"
#include "cutenv.h"
#include "cutfixture.h"
#include "engine/smdf.h"
#include "optics/classify.h"
#include "signing/versions.h"

namespace {

// SMDFs name1..nameN of the instrument, each with the given object lines.
std::vector<std::string> masks(const std::string& stem, int n, const std::string& inst,
                               const std::vector<std::string>& objects, const std::string& front = "")
{
    // Each pass builds a fresh smdf named stem plus a 1-based index, so the names run
    // stem1..stemN; every mask gets the same instrument, front text and object lines, is written
    // out, and its name is returned in that order for queue().
    std::vector<std::string> names;
    for (int i = 1; i <= n; i++) {
        smdf s;
        s.name = stem + std::to_string(i);
        s.inst = inst;
        s.front = front;
        s.objects = objects;
        s.write();
        names.push_back(s.name);
    }
    return names;
}

// Reads each named SMDF into a node and pushes it onto the list; starting from nullptr, an empty
// name list yields a null queue, which NotchTestFile relies on when it calls the writer with no
// masks.
sortq* queue(const std::vector<std::string>& names)
{
    sortq* q = nullptr;
    for (const std::string& n : names)
        q = push_sq(new_sq(read_smdf(n.c_str(), nullptr)), q);
    return q;
}

// Runs a writer on the masks; what it printed goes to *console.
int cut(int (*writer)(sortq*, opts), const std::vector<std::string>& names, opts o,
        std::string* console = nullptr)
{
    // Capture starts before queue() so that messages printed while the SMDFs are read, as well as
    // the writer's own, end up in *console.
    testing::internal::CaptureStdout();
    sortq* q = queue(names);
    // The writer's return value is passed back unchanged; the tests compare it with the number of
    // masks they expect on blanks, e.g. 9 for nine TELK3 masks and 0 when nothing is written.
    int n = writer(q, o);
    std::string out = testing::internal::GetCapturedStdout();
    if (console)
        *console = out;
    return n;
}

// Simulates lines [0, to) as one CRLF-joined program, so the head starts line `from` where the
// real file leaves it, then drops as many leading steps as lines [0, from) alone produce; this
// holds only if the prefix simulates to the same leading steps inside the longer program.
std::vector<vect2> laserpoints(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string part;
    for (size_t i = 0; i < to && i < lines.size(); i++)
        part += lines[i] + "\r\n";
    std::vector<gstep> all = simulate(part, {0, 0}, 0);
    // Steps of the lines from `from` on: count the steps of the lines before it.
    std::string before;
    for (size_t i = 0; i < from && i < lines.size(); i++)
        before += lines[i] + "\r\n";
    // Example: if the lines before `from` give 12 steps and lines [0, to) give 20, steps 12..19
    // are scanned and the end points of the laser-on ones are kept.
    size_t skip = simulate(before, {0, 0}, 0).size();
    std::vector<vect2> pts;
    for (size_t k = skip; k < all.size(); k++)
        if (all[k].on)
            pts.push_back(all[k].to);
    return pts;
}

// Head position after the first i lines run; the origin when they produce no step. Combined with
// after(), it gives where the head stands when a marked line begins.
vect2 reached(const std::vector<std::string>& lines, size_t i)
{
    std::string part;
    for (size_t k = 0; k < i && k < lines.size(); k++)
        part += lines[k] + "\r\n";
    std::vector<gstep> s = simulate(part, {0, 0}, 0);
    return s.empty() ? vect2{0, 0} : s.back().to;
}

// Index of the first line at or after `from` that starts with prefix, or lines.size() when none
// does; tests use "< l.size()" as "found", and loops end on the size.
size_t after(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return lines.size();
}

// Centres of the holes cut, in file order: where the head is when a hole path
// turns relative.
std::vector<vect2> holecentres(const std::vector<std::string>& lines)
{
    std::vector<vect2> c;
    // Searching again from i + 1 finds each "( Obj:" line once; the centre is the head position
    // reached just before the object's first " G91" line, where the hole's moves turn relative.
    for (size_t i = after(lines, "( Obj:"); i < lines.size(); i = after(lines, "( Obj:", i + 1))
        c.push_back(reached(lines, after(lines, " G91", i)));
    return c;
}

// TELK3 and BRISA blanks head each submask with "( Submask ", QUILL files with "( [", so the count
// of kept lines is the submasks in a file.
std::vector<std::string> submasklines(const std::vector<std::string>& lines)
{
    std::vector<std::string> s;
    for (const std::string& l : lines)
        if (l.compare(0, 10, "( Submask ") == 0 || l.compare(0, 3, "( [") == 0)
            s.push_back(l);
    return s;
}

// A plain substring test over the whole text: true only when neither "nan" nor "inf" appears
// anywhere.
bool nonumber(const std::string& text)
{
    return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

// Each test runs in its own working folder with a fixed clock, so the date-coded names such as
// T24B0501.nc come out the same on every run.
class Blank : public testing::Test {
protected:
    quietenv env{false};
    workdir dir;
    fixedclock clock{NOV6_0300};
    opts o;
    void SetUp() override
    {
        // Output defaults to inches; tests that compare coordinates in millimetres set Cut.inchout
        // to 0 themselves.
        Cut.inchout = 1;
        // A serial number of -1 gives the "Submask n" and "-1-" forms; LabelsAndMaskNumbers sets
        // 12 to get numbered masks.
        Cutrun.serno = -1;
        // Cutrun.losses must start at zero in each test, since several tests check how many masks
        // were counted as lost.
        resetlosses();
        dodebug = 0;
        // The version printed in the header lines is set from a freshly made Pvfs, which is
        // released straight after.
        Pvfs* own = makevfs();
        setversion(own);
        kill_pvfs(own);
    }
};

// One object at the submask centre, so a hole centre found by holecentres() is the submask's own
// centre.
const std::string HOLE0 = holeline("h", 0, 0, 2);

}  // namespace

TEST_F(Blank, NineTelk3MasksMakeTwoBlanks)
{
    loadedcfg cfg;
    // Nine masks with at most seven submasks per blank: the first file holds submasks 0..6, the
    // second the remaining two.
    EXPECT_EQ(cut(cutmul_telk, masks("K", 9, "TELK3", {holeline("h", 10, 5, 2)}), o), 9);
    ASSERT_EQ(listing("T", ".nc"), (std::vector<std::string>{"T24B0501.nc", "T24B0502.nc"}));
    std::vector<std::string> one = submasklines(gcodelines("T24B0501.nc"));
    ASSERT_EQ(one.size(), 7u);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(one[i], "( Submask " + std::to_string(i) + " \"K" + std::to_string(i + 1) +
                              "\" for \"Ann\". )");
    EXPECT_EQ(submasklines(gcodelines("T24B0502.nc")).size(), 2u);
    for (const char* f : {"T24B0501.nc", "T24B0502.nc"}) {
        std::vector<std::string> l = gcodelines(f);
        ASSERT_GE(l.size(), 4u);
        EXPECT_EQ(l[0], "( Multi-mask file by Mask Cutting utility version 3.37.16 )");
        EXPECT_EQ(l[1], "( Instrument: TELK-3 )");
        // substr(6) drops the six-character block number such as "N00001".
        EXPECT_EQ(l[l.size() - 3].substr(6), "  M30  ( End of mask. )");
        EXPECT_EQ(l[l.size() - 2].compare(0, 26, "( Estimated cutting time: "), 0);
        EXPECT_EQ(l.back().compare(0, 8, "( ~ 2.15"), 0);
    }
    EXPECT_EQ(Cutrun.losses.lost, 0);
}

TEST_F(Blank, SubmaskCountPerBlank)
{
    loadedcfg cfg;
    // o.subc caps the submasks per blank, so nine masks split 3 + 3 + 3 over three files.
    o.subc = 3;
    EXPECT_EQ(cut(cutmul_telk, masks("K", 9, "TELK3", {holeline("h", 10, 5, 2)}), o), 9);
    std::vector<std::string> files = listing("T", ".nc");
    ASSERT_EQ(files.size(), 3u);
    for (const std::string& f : files)
        EXPECT_EQ(submasklines(gcodelines(f)).size(), 3u) << f;
}

// A hole at the centre of every submask lands 200 mm from the blank's centre, 60
// degrees apart, on the sphere and on a flat blank; no coordinate is "nan".
TEST_F(Blank, Telk3SubmaskCentres)
{
    // "1.0" is the curved blank and "0.0" the flat one; the own workdir per pass lets T24B0501.nc
    // be written again.
    for (const char* curve : {"1.0", "0.0"}) {
        SCOPED_TRACE(curve);
        workdir sub;
        cfgtext c;
        c.extra = {{"TELK3", std::string("Curve ") + curve}};
        loadedcfg cfg(c);
        Cut.inchout = 0;
        cut(cutmul_telk, masks("K", 7, "TELK3", {HOLE0}), o);
        std::string text = slurp("T24B0501.nc");
        EXPECT_TRUE(nonumber(text));
        std::vector<vect2> c7 = holecentres(gcodelines("T24B0501.nc"));
        ASSERT_EQ(c7.size(), 7u);
        EXPECT_NEAR(c7[0].x, 0, 1e-3);
        EXPECT_NEAR(c7[0].y, 0, 1e-3);
        for (int i = 1; i < 7; i++) {
            // Submask 0 is at the blank's centre and submask i at angle (i - 1) * 60 degrees; for
            // i = 2 that is (100, 173.205).
            double a = (i - 1) * M_PI / 3;
            EXPECT_NEAR(c7[i].x, 200 * std::cos(a), 2e-3) << i;
            EXPECT_NEAR(c7[i].y, 200 * std::sin(a), 2e-3) << i;
        }
    }
}

// The rim: six arcs of 42 chords at R = 93.3 + beam/2 about the submask centre,
// leaving bridges of 0.2 mm; cut even when every object was skipped.
TEST_F(Blank, Telk3RimAndSkippedObjects)
{
    loadedcfg cfg;
    Cut.inchout = 0;
    smdf s;
    s.name = "K1";
    s.inst = "TELK3";
    // The mask's only object; the test expects it to be skipped, yet the rim must still be cut.
    s.objects = {"Slit gap --- --- 0.000 0.000 1.000 2.000 2.000 0.00"};
    s.write();
    std::string console;
    EXPECT_EQ(cut(cutmul_telk, {"K1"}, o, &console), 1);
    std::vector<std::string> l = gcodelines("T24B0501.nc");
    // The rim runs from the "Edge of sub-mask" marker to the next M18 line.
    size_t rim = after(l, "( Edge of sub-mask. )"), end = after(l, " M18", rim);
    ASSERT_LT(end, l.size());
    int on = 0;
    for (size_t i = rim; i < end; i++)
        on += l[i] == " M04 ( Laser On )";
    EXPECT_EQ(on, 6);
    std::vector<vect2> pts = laserpoints(l, rim, end);
    EXPECT_EQ(pts.size(), 6u * 42);
    // 93.3 plus half of a 0.05 mm beam.
    const double R = 93.325;
    for (vect2 p : pts)
        EXPECT_NEAR(std::hypot(p.x, p.y), R, 1.5e-3);
    // Each arc ends a bridge short of the next one's start.
    for (int j = 0; j < 6; j++) {
        vect2 end1 = pts[j * 42 + 41];
        double a1 = std::atan2(end1.y, end1.x);
        // Expected start angle of arc j + 1; the gap from arc j's last point, wrapped into (-pi,
        // pi] by remainder and times R, is the 0.2 mm bridge, about 0.00214 rad at this radius.
        double a2 = (M_PI + 0.2 / R) / 2 + (j + 1) * M_PI / 3;
        EXPECT_NEAR(std::remainder(a2 - a1, 2 * M_PI) * R, 0.2, 2e-3) << j;
    }
    EXPECT_EQ(console.find("nothing written"), std::string::npos);
}

TEST_F(Blank, LabelsAndMaskNumbers)
{
    loadedcfg cfg;
    // With serial 12 the first mask is 12.0 and the second 12.1, and the serial advances to 13
    // after the blank.
    Cutrun.serno = 12;
    std::string console;
    cut(cutmul_telk, masks("K", 2, "TELK3", {holeline("h", 10, 5, 2)}), o, &console);
    std::vector<std::string> l = gcodelines("T24B0501.nc");
    EXPECT_EQ(l.at(1), "( Instrument: TELK-3  Mask: 12 )");
    EXPECT_LT(after(l, "( Mask 12.1 \"K2\" for \"Ann\". )"), l.size());
    EXPECT_LT(after(l, "( Label: K2 12.1 Ann )"), l.size());
    EXPECT_NE(console.find(" Mask 12.0 is \"K1\" for \"Ann\".\n"), std::string::npos);
    EXPECT_EQ(Cutrun.serno, 13);
    // Back to -1 in a new workdir, the labels take the "-1-" form and the console reports "Submask
    // n".
    Cutrun.serno = -1;
    workdir sub;
    loadedcfg cfg2;
    cut(cutmul_telk, masks("K", 2, "TELK3", {holeline("h", 10, 5, 2)}), o, &console);
    EXPECT_LT(after(gcodelines("T24B0501.nc"), "( Label: K2 -1- Ann )"), l.size());
    EXPECT_NE(console.find(" Submask 1 is \"K2\" for \"Ann\".\n"), std::string::npos);
}

// Four BRISA masks with one hole at (10, 0) in inches on a flat blank: the hole
// centres sit at (10/25.4 +- 3.24, +-2.49), x not mirrored.
TEST_F(Blank, BrisaQuarters)
{
    loadedcfg cfg;
    // The hole at x = 10 mm becomes 10/25.4 inches; the four quarters then sit at x +- 3.24 and y
    // +- 2.49 inches in the order (+,+), (-,+), (+,-), (-,-).
    EXPECT_EQ(cut(cutmul_brisa, masks("B", 4, "BRISA", {holeline("h", 10, 0, 2)}), o), 4);
    std::vector<std::string> l = gcodelines("Q24B0501.nc");
    EXPECT_EQ(l.at(0), "( BRISA mask file by Mask Cutting utility version 3.37.16 )");
    EXPECT_EQ(l.at(1), "( Instrument: BRISA )");
    std::vector<vect2> c = holecentres(l);
    ASSERT_EQ(c.size(), 4u);
    const vect2 sign[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(c[i].x, 10 / 25.4 + sign[i].x * 3.24, 1e-5) << i;
        EXPECT_NEAR(c[i].y, sign[i].y * 2.49, 1e-5) << i;
    }
    std::vector<std::string> subs = submasklines(l);
    ASSERT_EQ(subs.size(), 4u);
    // BRISA submasks are numbered from 1, TELK3 submasks from 0.
    EXPECT_EQ(subs[0], "( Submask 1 \"B1\" for \"Ann\". )");
    EXPECT_EQ(subs[3], "( Submask 4 \"B4\" for \"Ann\". )");
}

// A BRISA mask whose objects were all skipped has its label, holes and outline cut:
// it keeps its place, and the next mask is not cut over it.
TEST_F(Blank, BrisaSkippedMaskKeepsItsPlace)
{
    loadedcfg cfg;
    smdf s;
    s.name = "B1";
    s.inst = "BRISA";
    s.objects = {"Slit gap --- --- 0.000 0.000 1.000 2.000 2.000 0.00"};
    s.write();
    s.name = "B2";
    s.objects = {holeline("h", 10, 0, 2)};
    s.write();
    // B1 keeps the first quarter, so B2's hole lands at the second quarter's x of 10/25.4 - 3.24,
    // and both get an edge.
    EXPECT_EQ(cut(cutmul_brisa, {"B1", "B2"}, o), 2);
    std::vector<std::string> l = gcodelines("Q24B0501.nc");
    std::vector<std::string> subs = submasklines(l);
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[1], "( Submask 2 \"B2\" for \"Ann\". )");
    std::vector<vect2> c = holecentres(l);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].x, 10 / 25.4 - 3.24, 1e-5);
    EXPECT_EQ(countlines(l, "( Edge of sub-mask. )"), 2);

    // Alone on its blank it is still written.
    workdir sub;
    loadedcfg cfg2;
    s.name = "B1";
    s.objects = {"Slit gap --- --- 0.000 0.000 1.000 2.000 2.000 0.00"};
    s.write();
    EXPECT_EQ(cut(cutmul_brisa, {"B1"}, o), 1);
    EXPECT_TRUE(exists("Q24B0501.nc"));
}

TEST_F(Blank, EmptyMasksWriteNoBlank)
{
    loadedcfg cfg;
    std::string console;
    // Masks with no objects write no file, return 0 and are each counted as lost.
    EXPECT_EQ(cut(cutmul_telk, masks("K", 2, "TELK3", {}), o, &console), 0);
    EXPECT_TRUE(listing("T", "").empty());
    EXPECT_NE(console.find(" ** No mask objects in list, nothing written.\n"), std::string::npos);
    EXPECT_EQ(Cutrun.losses.lost, 2) << "counted as not cut";
}

TEST_F(Blank, NextFreeNumber)
{
    loadedcfg cfg;
    // An existing T24B0501.nc is left alone and the blank takes number 02; nexfile then reports 3
    // as the next free number.
    spill("T24B0501.nc", "taken");
    cut(cutmul_telk, masks("K", 1, "TELK3", {HOLE0}), o);
    EXPECT_TRUE(exists("T24B0502.nc"));
    EXPECT_EQ(slurp("T24B0501.nc"), "taken");
    EXPECT_EQ(nexfile("T24B05", ".nc"), 3);
    for (int k = 3; k <= 99; k++)
        spill(strfmt("T24B05%02d.nc", k), "taken");
    // With 01..99 all taken, nexfile returns 0, and the writer prints the "--" message and loses
    // all three queued masks.
    EXPECT_EQ(nexfile("T24B05", ".nc"), 0);
    std::string console;
    EXPECT_EQ(cut(cutmul_telk, masks("L", 3, "TELK3", {HOLE0}), o, &console), 0);
    EXPECT_NE(console.find(" ** No available file name \"T24B05--.nc\"; no output.\n"),
              std::string::npos);
    EXPECT_EQ(Cutrun.losses.lost, 3) << "the masks still queued are counted as lost";
    EXPECT_EQ(listing("T", ".nc").size(), 99u);
}

TEST_F(Blank, BaseNameFromTheCommandLine)
{
    loadedcfg cfg;
    // Only file-name characters of the first six, "../x/R", are kept, giving "xR"; TELK3 and BRISA
    // share that stem and number on (01, 02), while QUILL prefixes its Q.
    char base[] = "../x/Run 42.long";
    o.base = base;
    cut(cutmul_telk, masks("K", 1, "TELK3", {HOLE0}), o);
    cut(cutmul_brisa, masks("B", 1, "BRISA", {HOLE0}), o);
    cut(cutmul_qwl, masks("Q", 1, "VORAN_gd", {HOLE0}, "QUILL"), o);
    // The file-name characters of the first six ("../x/R"); QUILL keeps its Q.
    EXPECT_TRUE(exists("xR01.nc"));
    EXPECT_TRUE(exists("xR02.nc"));
    EXPECT_TRUE(exists("QxR01.nc"));
}

TEST_F(Blank, SevenQuillMasksMakeTwoFiles)
{
    loadedcfg cfg;
    std::string console;
    // Five QUILL masks fill a file, labelled [1]..[5]; the remaining two go to the second file.
    EXPECT_EQ(cut(cutmul_qwl, masks("Q", 7, "VORAN_gd", {HOLE0}, "QUILL"), o, &console), 7);
    ASSERT_EQ(listing("Q", ".nc"), (std::vector<std::string>{"Q24B0501.nc", "Q24B0502.nc"}));
    std::vector<std::string> s1 = submasklines(gcodelines("Q24B0501.nc"));
    ASSERT_EQ(s1.size(), 5u);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(s1[i], "( [" + std::to_string(i + 1) + "] \"Q" + std::to_string(i + 1) +
                             "\" for \"Ann\". )");
    EXPECT_EQ(submasklines(gcodelines("Q24B0502.nc")).size(), 2u);
    EXPECT_NE(console.find("  Mask label:  Q24B0501  2024-Nov-05\n"), std::string::npos);
    std::vector<std::string> l = gcodelines("Q24B0501.nc");
    EXPECT_EQ(l.at(0), "( QUILL mask file by Mask Cutting utility version 3.37.16 )");
    EXPECT_EQ(l.at(1), "( Instrument: QUILL )");
    EXPECT_LT(after(l, "( Label: Q24B0501  2024-Nov-05 )"), l.size());
    // 3.0000 inches is the 76.2 mm raise at the end.
    EXPECT_EQ(l[l.size() - 6], " G90 F240.0  Z  3.0000") << "final raise to 76.2 mm";
}

// Everything of the plate moves with the QUILL offset except the side hole and the
// central hole.
TEST_F(Blank, QuillOffsetMovesAllButTheHoles)
{
    // Offsets 0 and 1.5 mm, each in its own folder so the same file name is read.
    for (double off : {0.0, 1.5}) {
        SCOPED_TRACE(off);
        workdir sub;
        loadedcfg cfg;
        Cut.inchout = 0;
        o.offset = off;
        cut(cutmul_qwl, masks("Q", 3, "VORAN_gd", {HOLE0}, "QUILL"), o);
        std::vector<std::string> l = gcodelines("Q24B0501.nc");
        std::vector<vect2> c = holecentres(l);
        ASSERT_EQ(c.size(), 3u);
        for (int s = 0; s < 3; s++)
            EXPECT_NEAR(c[s].y, (s - 2) * 12 + off, 1e-3) << "subfield " << s;
        // Head position at the first `next` line after `marker`, i.e. where that feature's cut
        // begins.
        auto at = [&](const std::string& marker, const std::string& next) {
            return reached(l, after(l, next, after(l, marker)));
        };
        vect2 label = at("( Label: 1 Q1 )", " G91");
        // 144.25 - 48 = 96.25, plus the offset.
        EXPECT_NEAR(label.y, 144.25 - 4 * 12 + off, 1e-3);
        EXPECT_NEAR(label.x, -167, 1e-3);
        vect2 mask = at("( Label: Q24B0501", " G91");
        EXPECT_NEAR(mask.x, -131, 1e-3);
        EXPECT_NEAR(mask.y, 145 + off, 1e-3);
        vect2 outline = at("( Central Hole )", " G90 F254.0");
        EXPECT_NEAR(outline.x, 51.1, 1e-3);
        EXPECT_NEAR(outline.y, 37 + off, 1e-3);
        vect2 side = at("( Centered notch on side. )", " G90 F254.0");
        EXPECT_NEAR(side.x, 175.5, 1e-3);
        EXPECT_NEAR(side.y, 2.5 + off, 1e-3);
        vect2 bottom = at("( Centered notch on bottom. )", " G90 F254.0");
        EXPECT_NEAR(bottom.x, 3, 1e-3);
        EXPECT_NEAR(bottom.y, -163.75 + off, 1e-3);
        // The side hole does not move with the offset: y stays 0 for both passes.
        vect2 hole = at("( Centered hole near side. )", " G91");
        EXPECT_NEAR(hole.x, -172, 1e-3);
        EXPECT_NEAR(hole.y, 0, 1e-3);
    }
}

// The rounded outline: sides at +-51.25 and +-72 + o, corners of radius 35.
TEST_F(Blank, QuillOutlineGeometry)
{
    loadedcfg cfg;
    Cut.inchout = 0;
    const double o5 = 1.5;
    o.offset = o5;
    cut(cutmul_qwl, masks("Q", 1, "VORAN_gd", {HOLE0}, "QUILL"), o);
    std::vector<std::string> l = gcodelines("Q24B0501.nc");
    size_t from = after(l, "( Central Hole )"), to = after(l, "( Centered notch on side. )");
    std::vector<vect2> pts = laserpoints(l, from, to);
    ASSERT_GT(pts.size(), 20u);
    for (vect2 p : pts) {
        // The offset is removed so the shape is checked about y = 0.
        double y = p.y - o5;
        // Straight parts: x = +-51.25 for |y| <= 37 and y = +-72 for |x| <= 16.25; the corners are
        // centred at (+-16.25, +-37), since 51.25 - 35 = 16.25 and 72 - 35 = 37.
        bool side = (std::fabs(std::fabs(p.x) - 51.25) < 1e-3 && std::fabs(y) <= 37 + 1e-3) ||
                    (std::fabs(std::fabs(y) - 72) < 1e-3 && std::fabs(p.x) <= 16.25 + 1e-3);
        double corner = std::hypot(std::fabs(p.x) - 16.25, std::fabs(y) - 37);
        bool arc = std::fabs(corner - 35) < 1.5e-3 && std::fabs(p.x) >= 16.25 - 1e-3 &&
                   std::fabs(y) >= 37 - 1e-3;
        // The only other point allowed is the lead-in end at (51.1, 37).
        bool lead = std::fabs(p.x - 51.1) < 1e-3 && std::fabs(y - 37) < 1e-3;
        EXPECT_TRUE(side || arc || lead) << p.x << ", " << p.y;
    }
}

TEST_F(Blank, QuillSlitsAreNeverSplit)
{
    loadedcfg cfg;
    cut(cutmul_qwl, masks("Q", 1, "VORAN_gd", {slitline("long", 0, 0, 1, 30, 30, 0)}, "QUILL"), o);
    std::vector<std::string> l = gcodelines("Q24B0501.nc");
    size_t obj = after(l, "( Obj: \"long\" )"), end = after(l, " G80 P3", obj);
    // A single M04 between the object marker and " G80 P3" means the long slit was cut without
    // bridges.
    int on = 0;
    for (size_t i = obj; i < end; i++)
        on += l[i].find(" M04") != std::string::npos;
    EXPECT_EQ(on, 1) << "one rectangle of 60 mm";
}

TEST_F(Blank, NotchTestFile)
{
    loadedcfg cfg;
    // Without gnch no notch file is written; with it set, the 01 name is taken, so the file is
    // Qntch02.nc.
    o.gnch = 0;
    EXPECT_EQ(cut(cutmul_qwl, {}, o), 0);
    EXPECT_TRUE(listing("Q", ".nc").empty()) << "nothing without -k";
    o.gnch = 1;
    spill("Qntch01.nc", "taken");
    EXPECT_EQ(cut(cutmul_qwl, {}, o), 1);
    std::vector<std::string> l = gcodelines("Qntch02.nc");
    EXPECT_TRUE(submasklines(l).empty());
    EXPECT_EQ(countlines(l, "( Centered notch on side. )"), 1);
    EXPECT_EQ(countlines(l, "( Centered notch on bottom. )"), 1);
    EXPECT_EQ(countlines(l, "( Centered hole near side. )"), 1);
    EXPECT_EQ(countlines(l, "N00001  G20 ( Inch measurement )"), 1);
    size_t c = after(l, "( Central Hole )");
    ASSERT_LT(c, l.size());
    // The central hole includes a G2 arc before the side notch begins.
    EXPECT_LT(after(l, " G2 ", c), after(l, "( Centered notch on side. )"));
}

TEST_F(Blank, NotchTestPulseForAWideBeam)
{
    cfgtext c;
    c.extra = {{"QUILL", "Beam 0.25"}};
    // With a 0.25 mm QUILL beam, the notch file must carry a G4 X0.5 dwell; the first one in the
    // file comes after the central hole marker and before the side notch.
    loadedcfg cfg(c);
    o.gnch = 1;
    cut(cutmul_qwl, {}, o);
    std::vector<std::string> l = gcodelines("Qntch01.nc");
    size_t h = after(l, "( Central Hole )");
    EXPECT_EQ(after(l, " G4 X0.5", h), after(l, " G4 X0.5"));
    EXPECT_LT(after(l, " G4 X0.5", h), after(l, "( Centered notch on side. )"));
}

// Whole blank files, byte for byte. The numbers were checked by the geometric
// tests above (submask centres, rim, BRISA quarters, outline) and the line
// formats by the single-mask tests; the files pin everything else.
TEST_F(Blank, GoldenFiles)
{
    struct gold {
        const char* file;
        const char* inst;
        const char* front;
        int (*writer)(sortq*, opts);
        const char* out;
    };
    const gold golds[] = {
        {"telk3_blank.nc", "TELK3", "", cutmul_telk, "T24B0501.nc"},
        {"brisa_blank.nc", "BRISA", "", cutmul_brisa, "Q24B0501.nc"},
        {"quill_mask.nc", "VORAN_gd", "QUILL", cutmul_qwl, "Q24B0501.nc"},
    };
    for (const gold& g : golds) {
        SCOPED_TRACE(g.file);
        workdir sub;
        cfgtext c;
        // The same config serves all three golden files; only BRISA takes this curve setting.
        c.extra = {{"BRISA", "Curve 0.80 0.0"}};
        loadedcfg cfg(c);
        std::vector<std::string> names;
        for (int i = 1; i <= 3; i++) {
            smdf s;
            s.name = std::string("M") + std::to_string(i);
            s.observer = "Obs" + std::to_string(i);
            s.inst = g.inst;
            s.front = g.front;
            // Three masks with their own observers and hole and slit positions and angles that
            // grow with i, so every submask differs.
            s.objects = {holeline("h", 5 * i, -4, 2), slitline("s", -10, 6 * i, 1, 4, 3, 15 * i)};
            s.write();
            names.push_back(s.name);
        }
        cut(g.writer, names, o);
        std::string got = slurp(g.out);
        std::string want = slurp(std::string(VQ_TEST_SRC) + "/brenlow/golden/" + g.file);
        // On a mismatch the output is saved as <name>.actual in the work folder for comparison.
        if (got != want)
            spill(dir.home + "/" + g.file + ".actual", got);
        // Fails if the golden file reads as empty, so that an empty result cannot match.
        EXPECT_FALSE(want.empty());
        EXPECT_TRUE(got == want) << "differs; see " << g.file << ".actual in the work folder";
    }
}
