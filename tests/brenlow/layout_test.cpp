// The single-mask layouts: opening blocks, labels, the VORAN flange features and
// flange-hole file, and the trailers, written in-process from the test
// configuration (VORAN a sphere of R = 1000/0.6 mm, dz 1.27; TELK-2 flat, dz 0.635).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brenlow/estimate.h"
#include "brenlow/layouts.h"
#include "cutenv.h"
#include "cutfixture.h"
#include "optics/classify.h"

namespace {

constexpr double RV = 1000 / 0.6;  // VORAN surface radius, mm
constexpr double FL = 313.05;      // flange radius, mm

// Z (mm) of the VORAN surface at radius r with the flange rim at dz 1.27: the
// sphere formula, independent of the writer's series.
double voranz(double r)
{
    return 1.27 + std::sqrt(RV * RV - FL * FL) - std::sqrt(RV * RV - r * r);
}

struct obs {
    Obs* a = defobs(nullptr);
    obs(const char* fname, const char* oname)
    {
        std::snprintf(a->fname, sizeof a->fname, "%s", fname);
        std::snprintf(a->oname, sizeof a->oname, "%s", oname);
    }
    ~obs() { kill_obs(a); }
    void hole(double x, double y, double w) { addobj(&a->ob, "h", OBJ_REFERENCE, x, y, {0, CIRCLE, w, 0, 0, 0}); }
};

std::string layout(int (*fn)(Obs*, FILE*, opts), Obs* a)
{
    opts o;
    testing::internal::CaptureStdout();
    std::string out = capture([&](FILE* f) { fn(a, f, o); });
    testing::internal::GetCapturedStdout();
    return out;
}

std::string fmt(const char* f, double a, double b = 0)
{
    char buf[120];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

std::vector<std::string> head(const std::string& out, size_t n)
{
    std::vector<std::string> l = crlf_lines(out);
    l.resize(std::min(n, l.size()));
    return l;
}

size_t find(const std::vector<std::string>& lines, const std::string& line, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i] == line)
            return i;
    return lines.size();
}

// Laser-on points of the replayed text between two lines.
std::vector<vect2> drawn(const std::vector<std::string>& lines, size_t from, size_t to, vect2 at)
{
    std::string part;
    for (size_t i = from; i < to && i < lines.size(); i++)
        part += lines[i] + "\r\n";
    std::vector<vect2> pts;
    for (const gstep& s : simulate(part, at, 0))
        if (s.on)
            pts.push_back(s.to);
    return pts;
}

// The last absolute point reached before line i.
vect2 reached(const std::vector<std::string>& lines, size_t i)
{
    std::string part;
    for (size_t k = 0; k < i; k++)
        part += lines[k] + "\r\n";
    std::vector<gstep> s = simulate(part, {0, 0}, 0);
    return s.empty() ? vect2{0, 0} : s.back().to;
}

class Layout : public testing::Test {
protected:
    quietenv env{false};
    workdir dir;
    loadedcfg cfg;
};

}  // namespace

TEST_F(Layout, VoranOpeningBlocksInchAndMm)
{
    for (bool inch : {true, false}) {
        prepare(M_voran, inch);
        obs m("STEM", "OBSERVER");
        m.hole(10, 20, 1);
        std::string out = layout(cutvoran, m.a);
        double k = inch ? 1 / 25.4 : 1;
        const char* xy = inch ? "N00002  G90 X%9.5f  Y%9.5f" : "N00002  G90 X%7.3f  Y%7.3f";
        const char* z = inch ? "  Z%8.4f ( Start location )" : "  Z%7.3f ( Start location )";
        std::vector<std::string> want = {" M17 M19 ( Autofocus Off )", " G61  ( Exact Stop Mode )"};
        if (inch) {
            want.push_back("N00001  G20 ( Inch measurement )");
        } else {
            want.push_back("N00001  ( ! DANGER!! -- Millimeter mode file! )");
            want.push_back(" M0 ( DANGER!! Millimeter mode! )");
            want.push_back(" ( Millimeters can cause a crash! )");
            want.push_back(" G21 ( Metric measurement )");
        }
        for (std::string l : {" G80 P1 ( Cutting )", " M05 ( Laser Off )",
                              inch ? " G01 F80.0" : " G01 F2032.0", " G59  ( Work offset for VORAN )"})
            want.push_back(l);
        want.push_back(fmt(xy, -10 * k, 20 * k));
        want.push_back(" M18 ( Autofocus Hold )");
        want.push_back(fmt(z, voranz(std::hypot(10, 20)) * k));
        for (std::string l : {"N00003  M10 M08 G4 X0.2 ( Gas on )", " M14 ( Shutter open )",
                              " M16 M19 ( Autofocus On )", " G04 X 0.25  ( Pause )", "( Obj: \"h\" )"})
            want.push_back(l);
        EXPECT_EQ(head(out, want.size()), want);
    }
}

TEST_F(Layout, TelkOpeningBlocksAndTrailerMm)
{
    prepare(M_telk2, false);
    obs m("STEM", "OBSERVER");
    m.hole(10, 20, 1);
    std::string out = layout(cuttelk, m.a);
    const std::vector<std::string> want = {
        " M17 M19 ( Autofocus Off )",
        " G61  ( Exact Stop Mode )",
        "N00001  ( ! DANGER!! -- Millimeter mode file! )",
        " M0 ( DANGER!! Millimeter mode! )",
        " ( Millimeters can cause a crash! )",
        " G21 ( Metric measurement )",
        " G80 P1 ( Cutting )",
        " M05 ( Laser Off )",
        " G01 F2032.0",
        " G58  ( Work offset for TELK )",
        "N00002  G90 X0 Y0",
        " M18 ( Autofocus Hold )",
        "  Z  0.635 ( Start location )",
        "N00003  M10 M08 G4 X0.2 ( Gas on )",
        " M14 ( Shutter open )",
        " M16 M19 ( Autofocus On )",
        " G04 X 0.25  ( Pause )",
    };
    EXPECT_EQ(head(out, want.size()), want);
    std::vector<std::string> lines = crlf_lines(out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 4], " G90 F6096.0  Z101.600");
    EXPECT_EQ(lines[lines.size() - 2].substr(6), "  X  0.000  Y355.600  Z 82.550");
    EXPECT_EQ(lines.back().substr(6), "  M30  ( End of mask. )");
    EXPECT_EQ(countlines(lines, " G64"), 0) << "exact stop stays on for the whole TELK-2 mask";
}

TEST_F(Layout, TelkLabelsSitOnTheBaselineFromTheEdges)
{
    prepare(M_telk2, false);
    Cutrun.serno = 7;
    obs m("STEM", "OBSERVER");
    m.hole(10, 20, 1);
    std::vector<std::string> lines = crlf_lines(layout(cuttelk, m.a));
    size_t one = find(lines, "( Label: OBSERVER 7 )");
    size_t two = find(lines, "( Label: STEM )");
    ASSERT_LT(one, two);
    ASSERT_LT(two, lines.size());
    vect2 o1 = reached(lines, find(lines, " G91 F2032.0", one));
    EXPECT_NEAR(o1.x, -70.2, 1e-3);
    EXPECT_NEAR(o1.y, -55.15, 1e-3);
    // S 20, T 16, E 19, M 24 font units: 79/21 letter heights of 4 mm.
    vect2 o2 = reached(lines, find(lines, " G91 F2032.0", two));
    EXPECT_NEAR(o2.x, 70.2 - 79.0 / 21 * 4, 1e-3);
    EXPECT_NEAR(o2.y, -55.15, 1e-3);
    EXPECT_EQ(Cutrun.serno, 8);
}

TEST_F(Layout, VoranLabelsOnTheirArcs)
{
    prepare(M_voran, false);
    Cutrun.serno = 12;
    std::snprintf(Cutrun.tstamp, sizeof Cutrun.tstamp, "241105.D5x");
    obs m("STEM", "OBSERVER");
    m.hole(10, 20, 1);
    std::vector<std::string> lines = crlf_lines(layout(cutvoran, m.a));
    const char* const labels[] = {"( Label: STEM  12 )", "( Label: OBSERVER )",
                                  "( Edge Label: OBSERVER  STEM )", "( Edge Label: 241105.D5x  12 )"};
    // Baseline radii: 312 - 2 x 4.5, less 1.7 x 4.5, and 323 + 4/2; letters from
    // 7/21 below to 25/21 above their baseline, pointing outwards on the arcs and
    // inwards on the edge.
    const double base[] = {303, 295.35, 325, 325}, high[] = {4.5, 4.5, 4, 4};
    size_t at[5];
    for (int k = 0; k < 4; k++) {
        at[k] = find(lines, labels[k]);
        ASSERT_LT(at[k], lines.size()) << labels[k];
    }
    at[4] = find(lines, " G80 P1 ( Cutting )", at[3]);
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(labels[k]);
        std::vector<vect2> pts = drawn(lines, at[k], at[k + 1], reached(lines, at[k]));
        ASSERT_FALSE(pts.empty());
        double xs = 0;
        for (vect2 p : pts) {
            double r = std::hypot(p.x, p.y);
            double down = k < 2 ? 7.0 / 21 : 25.0 / 21, up = k < 2 ? 25.0 / 21 : 7.0 / 21;
            EXPECT_GT(r, base[k] - high[k] * down - 0.01);
            EXPECT_LT(r, base[k] + high[k] * up + 0.01);
            xs += p.x;
        }
        xs /= pts.size();
        // Centred on the top; edge label 1 ends 7.5 mm right of it, 2 starts 7.5 left.
        if (k < 2)
            EXPECT_NEAR(xs, 0, 5);
        else if (k == 2)
            EXPECT_GT(pts.back().x, 0);
        else
            EXPECT_LT(pts.front().x, 0);
    }
    EXPECT_EQ(Cutrun.serno, 13);
    // The Z reference stays 3.5 mm up for the flange features and the trailer.
    EXPECT_EQ(lines[lines.size() - 4], " G90 F6096.0  Z 64.770");
}

TEST_F(Layout, FlangeHoleFile)
{
    prepare(M_voran, true);
    std::string out = layout(cutvoran, nullptr);
    std::vector<std::string> lines = crlf_lines(out);
    // 35 mm above the flange (at dz + 3.5), then down onto the radius of the holes.
    const std::vector<std::string> want = {
        " M17 M19 ( Autofocus Off )",
        "N00001  G20 ( Inch measurement )",
        " G80 P1 ( Cutting )",
        " M05 ( Laser Off )",
        " G01 F80.0",
        " G59  ( Work offset for VORAN )",
        fmt("N00002  G90  Z%8.4f", (1.27 + 3.5 + 35) / 25.4),
        fmt(" X%9.5f  Y%9.5f ( Start location )", 0, 308 / 25.4),
        "N00003  G90 F80.0",
        fmt(" X%9.5f  Y%9.5f", 4.5 / 25.4, 323 / 25.4) + fmt("  Z%8.4f", (1.27 + 3.5) / 25.4),
        " M10 M08 G4 X0.2 ( Gas on )",
        " M14 ( Shutter open )",
        " G64 ( Not exact stop )",
    };
    EXPECT_EQ(head(out, want.size()), want);
    EXPECT_EQ(out.find("Obj:"), std::string::npos);
    EXPECT_EQ(out.find("Label"), std::string::npos);
    EXPECT_EQ(out.find(" G61"), std::string::npos);
    // Nine features in the holder's order: each block's first point lies at its angle.
    const double order[] = {90, 120, 150, 210, 240, 270, 330, 0, 30};
    std::vector<size_t> blocks;
    for (size_t i = want.size(); i < lines.size(); i++)
        if (lines[i].compare(0, 1, "N") == 0 && lines[i].find("M15") == std::string::npos)
            blocks.push_back(i);
    ASSERT_GE(blocks.size(), 9u);
    for (int k = 0; k < 9; k++) {
        vect2 p = reached(lines, blocks[k] + 2);
        double deg = std::atan2(p.y, p.x) * 180 / M_PI;
        EXPECT_NEAR(std::remainder(deg - order[k], 360), 0, 1.5) << k;
        EXPECT_NEAR(std::hypot(p.x, p.y) * 25.4, 323, 5.5) << k;  // slots start at an end
    }
    int full = 0, half = 0;
    for (const std::string& l : lines) {
        full += l.find("G2 X0 Y0 I") != std::string::npos;
        half += l.find(" G2  X") != std::string::npos;
    }
    EXPECT_EQ(full, 12) << "six holes, two passes";
    EXPECT_EQ(half, 12) << "three slots, two passes of two ends";
    EXPECT_EQ(lines[lines.size() - 4], fmt(" G90 F240.0  Z%8.4f", (1.27 + 3.5 + 60) / 25.4));
}

// A flange feature or a label left out at an avoid circle takes no block number of
// its own: the next block's line once began "N00005 N00006", which the estimator,
// reading the file back, reports as a block number that is not the line's first word.
TEST_F(Layout, FeaturesLeftOutLeaveOneBlockNumberPerLine)
{
    struct row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> pins;
        bool mask;          // a mask with its labels, else the flange-hole file
        const char* said;   // what was left out
    };
    // The holes at 90 and 30 degrees and the slot at 120 on radius 323: the first, a
    // middle and the last feature; and the time stamp, engraved from 7.5 mm left of
    // the top along the edge, just before the flange features.
    const row rows[] = {
        {"flange features", {{"VORAN", "Pin 0 323 1"}, {"VORAN", "Pin -161.5 279.726 1"},
                             {"VORAN", "Pin 279.726 161.5 1"}}, false, " ** Flange slot at ("},
        {"the last label", {{"VORAN", "Pin -25 335 1"}}, true, " ** Label at ("},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        loadedcfg pins({r.pins});
        prepare(M_voran, false);
        std::snprintf(Cutrun.tstamp, sizeof Cutrun.tstamp, "241105.D5x");
        obs m("STEM", "OBSERVER");
        testing::internal::CaptureStdout();
        std::string out = capture([&](FILE* f) { cutvoran(r.mask ? m.a : nullptr, f, opts()); });
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_NE(console.find(r.said), std::string::npos) << console;
        int blocks = 0;
        for (const std::string& l : crlf_lines(out)) {
            if (l.compare(0, 1, "N") != 0)
                continue;
            char want[16];
            std::snprintf(want, sizeof want, "N%05d ", ++blocks);
            EXPECT_EQ(l.substr(0, 7), want) << l;
            EXPECT_EQ(l.substr(0, l.find('(')).find('N', 1), std::string::npos) << l;
        }
        FILE* f = std::tmpfile();
        std::fputs(out.c_str(), f);
        std::rewind(f);
        testing::internal::CaptureStdout();
        for (mlist* head = Read_ncfile(f, -1, -1); head;)
            head = freeml(head);
        std::string read = testing::internal::GetCapturedStdout();
        std::fclose(f);
        EXPECT_EQ(read.find("not first token"), std::string::npos) << read;
    }
}
