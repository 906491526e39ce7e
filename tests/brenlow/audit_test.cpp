// The G-code of every bundled mask type, and of the bundled masks cut with pins
// put where they meet slits, holes, areas, outlines, rims and labels, read back:
// no move ends, and the laser is never on, within reach of an avoid circle.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cutenv.h"
#include "gaudit.h"
#include "optics/classify.h"

namespace {

// The mask type a G-code file names in its instrument line.
int typeof_nc(const std::string& text)
{
    for (int j = M_voran; j <= M_brisa; j++)
        if (text.find("( Instrument: " + std::string(MaskName(j)) + " )") != std::string::npos)
            return j;
    return -1;
}

struct audited {
    runresult run;
    std::map<std::string, int> files;  // .nc file and its mask type
    std::string faults;                // empty when every file is clean
};

// Cuts the masks of the stems (inches, no thermal scale) with the configuration
// text and audits every file written against its type's circles.
audited cutandaudit(const std::vector<std::string>& stems, const std::string& cfg)
{
    audited a;
    spill("brenlow.cfg", cfg);
    std::vector<std::string> args = {"-e"};
    for (const std::string& s : stems) {
        spill(s + ".SMF", bundledsmdf(s));
        args.push_back(s);
    }
    a.run = brenlow(args);
    cdata* before = CDhead;
    CDhead = get_cut_data("brenlow.cfg", -1);
    opts o;
    for (const std::string& f : listing("", ".nc")) {
        std::string text = slurp(f);
        int type = typeof_nc(text);
        a.files[f] = type;
        if (type < 0 || !CDhead)
            continue;
        std::vector<gfault> v = avoidaudit(text, CDhead[type].av, CDhead[type].tool, blankframe(type, o));
        if (!v.empty())
            a.faults += f + ":\n" + describe(v);
    }
    kill_cdat(CDhead);
    CDhead = before;
    return a;
}

class Audit : public testing::Test {
protected:
    quietenv env;
    workdir dir;
};

}  // namespace

TEST_F(Audit, EveryBundledMaskTypeKeepsClearOfItsAvoidCircles)
{
    audited a = cutandaudit(samples(), bundledcfg());
    EXPECT_EQ(a.run.status, 0) << a.run.out;
    std::multiset<int> types;
    for (const auto& [f, t] : a.files)
        types.insert(t);
    EXPECT_EQ(types, (std::multiset<int>{M_voran, M_voran, M_telk2, M_telk3, M_quill, M_brisa}));
    EXPECT_EQ(a.faults, "");
}

// Each pin in the mask's frame (the cutter's view, x mirrored for VORAN, TELK3 and
// QUILL); the messages show that the pins met what they were put on.
TEST_F(Audit, PinsOnSlitsHolesAreasOutlinesAndLabels)
{
    struct row {
        const char* what;
        const char* stem;
        const char* cas;
        std::vector<std::string> pins;
        std::vector<std::string> said;
    };
    const row rows[] = {
        {"VORAN: a pin on a slit, one across an area", "voran01", "VORAN",
         {"Pin -252.889 -15.402 1", "Pin -145 125 2"},
         {"  Object \"v1g070\" within an avoidance zone, skipped.\n",
          " ** Cut ends inside the avoid circle at (-145.000, 125.000)"}},
        {"TELK-2: a pin on a slit", "telk201", "TELK2", {"Pin 36.878 -3.61 1"},
         {"  Object \"t3g016\" within an avoidance zone, skipped.\n"}},
        {"TELK3: a pin on the rim, one on an alignment hole", "telk301", "TELK3",
         {"Pin 0 -93.3 2", "Pin 91 0 0.5"},
         {" ** Cut passes the avoid circle", " ** Hole at (91.000, 0.000) touches the avoid circle"}},
        {"BRISA: a pin on a corner of the outline, one on the label", "brisa01", "BRISA",
         {"Pin 65.786 56.896 1", "Pin 0 56.896 1"},
         {" ** Cut ends inside the avoid circle", " ** Label at ("}},
        {"QUILL: a pin on the outline, one on the side hole", "quill01", "QUILL",
         {"Pin 51.25 0 1", "Pin -172 0 1"},
         {" ** Cut ends inside the avoid circle at (51.250, 0.000)",
          " ** Hole at (-172.000, 0.000) touches the avoid circle"}},
        // Midway between where the last feature leaves the head, (276.5, 161.5) on
        // the mask and (16.5, 120.1) on the blank, and the park position (0, 355.6).
        {"VORAN: a pin on the way to the park position", "voran01", "VORAN", {"Pin 138.25 258.55 0.5"}, {}},
        {"BRISA: a pin on the way to the park position", "brisa01", "BRISA", {"Pin 8.25 237.87 0.5"}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const std::string& f : listing("", ".nc"))
            std::remove(f.c_str());
        std::string cfg = bundledcfg() + "\nCASE " + r.cas + "\n";
        for (const std::string& p : r.pins)
            cfg += p + "\n";
        audited a = cutandaudit({r.stem}, cfg);
        EXPECT_EQ(a.files.size(), 1u) << a.run.out;
        for (const std::string& s : r.said)
            EXPECT_NE(a.run.out.find(s), std::string::npos) << s << "\n--- got:\n" << a.run.out;
        EXPECT_EQ(a.faults, "");
    }
}

// Mended: the bundled slicer laid its slices 176 mm across, so the main job cut
// openings outside the QUILL piece, 102.5 x 144 mm with corners of radius 35 mm.
// The main job's QUILL mask, cut five times onto one piece (every stacking
// position), read back: each opening, grown by the half beam, lies inside it.
TEST_F(Audit, QuillOpeningsInsideThePieceAtEveryStackingPosition)
{
    const std::string smdf = bundledsmdf("quill01");
    std::vector<std::string> args = {"-e"};
    for (int i = 1; i <= 5; i++) {
        spill("quill0" + std::to_string(i) + ".SMF", smdf);
        args.push_back("quill0" + std::to_string(i));
    }
    spill("brenlow.cfg", bundledcfg());
    runresult run = brenlow(args);
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> files = listing("Q", ".nc");
    ASSERT_EQ(files.size(), 1u) << run.out;
    const std::string text = slurp(files[0]);
    int openings = 0;
    for (const char* kind : {"\nSLIT ", "\nHOLE ", "\nAREA "})
        for (size_t at = smdf.find(kind); at != std::string::npos; at = smdf.find(kind, at + 1))
            openings++;
    ASSERT_GT(openings, 5);
    const std::vector<std::string> lines = gcodelines(files[0]);
    for (int s = 1; s <= 5; s++)
        EXPECT_EQ(countlines(lines, "( [" + std::to_string(s) + "] "), 1) << s;
    EXPECT_EQ(countlines(lines, "( Obj: "), 5 * openings);
    EXPECT_EQ(describe(pieceaudit(text, 51.25, 72, 35, 0, 0.05 / 2)), "");
}
