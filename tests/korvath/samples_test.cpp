// Every bundled sample observation end to end: korvath writes a signed slit-mask
// definition file that reads back, whose slits lie inside the mask and whose
// spectra, computed again from the written slits, do not overlap on the detector
// beyond the conflicts the run reported between objects it may not remove.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "ringtest.h"
#include "core/intervals.h"
#include "core/lists.h"
#include "engine/cutcfg.h"
#include "engine/footprint.h"
#include "engine/smdf.h"
#include "korvath.h"
#include "kvtest.h"
#include "kvoptics.h"
#include "signcheck.h"
#include "optics/classify.h"
#include "optics/opticdef.h"
#include "signing/status.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Separation kept between recomputed spectra, detector pixels: less than the
// generator's default of 2.5 by far more than the micron the file rounds to.
constexpr double CHECK_MINSEP = 1.5;
// Positions and lengths in the file are rounded to this, mm.
constexpr double ROUNDING = 0.002;

// The bundled cutting table, the cutter's.
const cdata* cut_table()
{
    static cdata* t = [] {
        std::string f = std::string(VQ_DATA_DIR) + "/brenlow.cfg";
        CaptureStdout();
        cdata* r = get_cut_data(f.c_str(), 0);
        GetCapturedStdout();
        return r;
    }();
    return t;
}

struct obs_free {
    void operator()(Obs* o) const { kill_obs(o); }
};
using obsptr = std::unique_ptr<Obs, obs_free>;

obsptr read_back(const kvdir& dir, const std::string& stem)
{
    element* gs = optics();
    CaptureStdout();
    Obs* a = read_smdf(dir.at(stem + ".SMF").c_str(), gs);
    if (a) normalize_obs(a);
    GetCapturedStdout();
    return obsptr(a);
}

// The pairs the run left in conflict, as names, when each side is an object the
// priority rules may not remove.
std::set<std::pair<std::string, std::string>> allowed_pairs(const std::string& out)
{
    static const std::string LEAD = " ** CONFLICT between ", AND = " <and> ";
    std::set<std::pair<std::string, std::string>> s;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.compare(0, LEAD.size(), LEAD) != 0) continue;
        size_t q1 = l.find('"'), q2 = l.find('"', q1 + 1), a = l.find(AND, q2);
        size_t q3 = l.find('"', a), q4 = l.find('"', q3 + 1);
        if (q4 == std::string::npos) {
            ADD_FAILURE() << l;
            continue;
        }
        std::string la = l.substr(LEAD.size(), q1 - LEAD.size() - 1);
        std::string lb = l.substr(a + AND.size(), q3 - a - AND.size() - 1);
        for (const std::string& label : {la, lb}) EXPECT_TRUE(label != "Object" && label != "Area") << l;
        std::string na = l.substr(q1 + 1, q2 - q1 - 1), nb = l.substr(q3 + 1, q4 - q3 - 1);
        s.insert({na, nb});
        s.insert({nb, na});
    }
    return s;
}

// The QUILL piece, 102.5 by 144 mm with corners of radius 35 mm, holds p (mm)
// when the mask sits shift mm up in it.
bool in_quill_piece(vect2 p, double shift)
{
    const double x = fabs(p.x), y = fabs(p.y + shift), edge = ROUNDING;
    const double cx = 51.25 - 35, cy = 72 - 35;
    return x <= 51.25 + edge && y <= 72 + edge &&
           (x <= cx || y <= cy || hypot(x - cx, y - cy) <= 35 + edge);
}

// Every written opening lies inside the mask: the circle of the mask radius, the
// BRISA plate, or the QUILL piece at each of its five stacking positions. Slit
// extension may take an end to the edge itself, which the file's micron may then
// pass by as much. None touches an avoid circle of the cutter, which would skip it
// (TELK3 masks are not tested).
void expect_inside(const Obs* a, const objq* q)
{
    const char* n = q->dat.name;
    bbox b = bbslit(q->smpos, q->slit);
    int inst = InstNdx(a);
    const cdata* cd = cut_table();
    ASSERT_NE(cd, nullptr);
    if (inst != I_telk3) {
        EXPECT_EQ(avoidanc(q, cd[MaskIndx(a)].av, cd[MaskIndx(a)].tool), 0) << n;
    }
    if (MaskIndx(a) == M_quill) {
        for (double shift : {-24, -12, 0, 12, 24})
            for (vect2 c : {vect2{b.x.lo, b.y.lo}, vect2{b.x.lo, b.y.hi}, vect2{b.x.hi, b.y.lo},
                            vect2{b.x.hi, b.y.hi}})
                EXPECT_TRUE(in_quill_piece(c, shift)) << n << " " << c.x << " " << c.y << " " << shift;
        return;
    }
    if (inst == I_brisa) {
        const double x = 75.946 + ROUNDING, y = 56.896 + ROUNDING;
        EXPECT_EQ(bbover(b, {{-x, x}, {-y, y}}), OV_INSIDE) << n;
        return;
    }
    EXPECT_EQ(Xcircle(q, {0, 0}, (inst == I_voran ? 309.44 : 88) + ROUNDING), -1) << n;
}

// Footprints of every written opening, computed again from the file, overlap only
// in the pairs allowed; a target's spectrum stays on the detector.
void expect_apart(Obs* a, const std::set<std::pair<std::string, std::string>>& allowed)
{
    a->minsep = CHECK_MINSEP;
    std::vector<objq*> all = members(a->ob);
    std::vector<spect*> sp;
    for (objq* q : all) {
        sp.push_back(getspect(a, q, a->order, a->pb));
        ASSERT_NE(sp.back(), nullptr) << q->dat.name;
        if (q->type == OBJ_OBJECT) {
            EXPECT_EQ(bbover(sp.back()->bd, a->Detect->bb), OV_INSIDE) << q->dat.name;
        }
    }
    int overlaps = 0;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            if (all[i]->type == OBJ_REFERENCE && all[j]->type == OBJ_REFERENCE) continue;
            if (!spect_overlap(sp[i], sp[j], 0)) continue;
            ++overlaps;
            EXPECT_TRUE(allowed.count({all[i]->dat.name, all[j]->dat.name}))
                << all[i]->dat.name << " and " << all[j]->dat.name;
        }
    for (spect* s : sp) kill_spect(s);
    EXPECT_LE(overlaps, static_cast<int>(allowed.size() / 2));
}

// The "On Mask" row of the object table, summed.
int on_mask(const std::string& out)
{
    size_t at = out.find(" On Mask:");
    int a, b, c;
    if (at == std::string::npos || sscanf(out.c_str() + at, " On Mask: %d %d %d", &a, &b, &c) != 3)
        return -1;
    return a + b + c;
}

// A file without its MADE line, which carries the date.
std::string undated(const std::string& path)
{
    // The making time, the epoch of the run (now, when the file gives none) and the
    // status line, whose checksum covers both, change from run to run.
    std::istringstream in(slurp(path));
    std::string s;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("MADE ", 0) != 0 && line.rfind("EPOCH ", 0) != 0 && (line.empty() || line[0] != '\0'))
            s += line + "\n";
    return s;
}

class Sample : public testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(Sample, SignedMaskInsideAndApart)
{
    const std::string stem = GetParam();
    kvdir dir;
    keys k(dir);
    kvrun r = korvath({"-s", stem}, dir, "yes\n", {{"VQ_SIGNKEY", k.priv}});
    ASSERT_EQ(r.status, KV_OK) << r.out << r.err;
    for (const char* line : {" Objects - Slits  Alignment Other\n", " Removed:  ", "  Totals:  "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    EXPECT_NE(r.out.find(" Writing object file with use counts to " + stem + ".obw.\n"),
              std::string::npos);
    for (const char* ext : {".SMF", ".obw"})
        EXPECT_EQ(status_flags(dir.at(stem + ext), k.pub) & SL_INTACT, SL_INTACT) << ext;

    obsptr a = read_back(dir, stem);
    ASSERT_TRUE(a);
    EXPECT_STREQ(a->fname, stem.c_str());
    EXPECT_EQ(listcount(a->ob), on_mask(r.out));
    EXPECT_GT(listcount(a->ob), 5);
    for (const objq* q : members(a->ob)) expect_inside(a.get(), q);
    expect_apart(a.get(), allowed_pairs(r.out));
}

// Without a signing key the files carry a status line with a checksum only.
TEST_P(Sample, UnsignedWithoutKey)
{
    const std::string stem = GetParam();
    kvdir dir;
    kvrun r = korvath({"-s", stem}, dir, "yes\n");
    ASSERT_EQ(r.status, KV_OK) << r.out;
    int fl = status_flags(dir.at(stem + ".SMF"), "");
    EXPECT_EQ(fl & (SL_LINE | SL_CSLEN | SL_CSOK), SL_LINE | SL_CSLEN | SL_CSOK);
    EXPECT_EQ(fl & SL_SIG, 0);
}

INSTANTIATE_TEST_SUITE_P(Bundled, Sample, testing::ValuesIn(samples()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// A file's mask does not depend on the files before it on the command line, wing-
// chip holes (numbered from 0 in each mask) included; nor on the moment of the run.
TEST(RunState, SameMaskWhereverTheFileStands)
{
    moving_clock clock;
    for (const char* opt : {"-s", "-w"}) {
        kvdir alone, together;
        kvrun one = korvath({"-s", opt, "voran01"}, alone);
        ASSERT_EQ(one.status, KV_OK);
        kvrun r = korvath({"-s", opt, "quill01", "voran02", "telk301", "voran01"}, together);
        ASSERT_EQ(r.status, KV_OK) << r.out;
        // The report of the file too, counters included.
        const std::string from = "  -Warning: File voran01.obs";
        ASSERT_NE(r.out.find(from), std::string::npos);
        EXPECT_EQ(r.out.substr(r.out.find(from)), one.out.substr(one.out.find(from))) << opt;
        EXPECT_EQ(undated(together.at("voran01.SMF")), undated(alone.at("voran01.SMF"))) << opt;
        EXPECT_EQ(slurp(together.at("voran01.obw")), slurp(alone.at("voran01.obw"))) << opt;
    }
}

// A nod-and-shuffle observation turns the wing-chip holes off for itself only.
TEST(RunState, WingHolesAfterNodAndShuffle)
{
    kvdir dir;
    spill(dir.at("nsfield.obs"),
          sample("voran01", {{"FILENAME", "FILENAME nsfield"}, {"NSROT", "NSROT 90"},
                             {"UNCUTLEFT", "UNCUTLEFT 2"}, {"UNCUTRIGHT", "UNCUTRIGHT 2"}}));
    kvrun r = korvath({"-s", "-w", "nsfield", "voran01"}, dir);
    EXPECT_EQ(r.status, KV_OK) << r.out;
    EXPECT_TRUE(dir.has("nsfield.SMF"));
    std::string smf = slurp(dir.at("voran01.SMF"));
    EXPECT_NE(smf.find("HOLE wcr03 "), std::string::npos);
    EXPECT_NE(smf.find("HOLE wcl05 "), std::string::npos);
    EXPECT_EQ(slurp(dir.at("nsfield.SMF")).find("HOLE wc"), std::string::npos);
}
