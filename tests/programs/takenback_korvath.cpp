// Rows of the generator: inputs that have a meaning of their own, which korvath
// gives them again instead of refusing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include "core/constants.h"
#include "madesmdf.h"
#include "rowinputs.h"
#include "runtable.h"

namespace {

using namespace rows;

// Targets about the pole: the position-independent mask is designed without a
// field centre, as if the field were there. None stands on the x axis, where a
// slit grown across the mask would reach the locating pins.
const char POLE_LIST[] =
    "! targets about the pole\n"
    "@p01 01:00:00 +89:55:00\n@p02 04:00:00 +89:54:00\n@p03 07:00:00 +89:55:00\n"
    "@p04 10:00:00 +89:56:00\n@p05 13:00:00 +89:55:00\n@p06 16:00:00 +89:54:00\n"
    "@p07 19:00:00 +89:55:00\n@p08 22:00:00 +89:56:00\n";

// voran01 without alignment, its targets about the pole, its centre as centre.
std::function<void(const kvdir&)> pole_mask(const std::string& centre)
{
    return [centre](const kvdir& d) {
        spill(d.at("voran01.obs"), sample("voran01", {{"CENTER", centre}, {"EQUINOX", "EQUINOX 1000"},
                                                      {"REFLIMIT", "REFLIMIT 0"},
                                                      {"OBJFILE  voran01.cat", "OBJFILE pole.cat"},
                                                      {"OBJFILE  voran01s.cat", ""}}));
        spill(d.at("pole.cat"), POLE_LIST);
    };
}

// The SMDF holds no place on the sky, and the cutter cuts it.
void cut_pole_mask(const kvdir& d, const kvrun&)
{
    const std::string smf = slurp(d.at("voran01.SMF"));
    EXPECT_EQ(smf.find("\nPOSITION "), std::string::npos) << smf;
    EXPECT_EQ(smf.find("\nDISPERSER "), std::string::npos) << smf;
    EXPECT_NE(smf.find("\nSLIT p08 "), std::string::npos) << smf;
    kvrun b = cut_whole(d, "voran01.SMF");
    EXPECT_NE(b.out.find(" --Cut 8 features in mask.\n"), std::string::npos) << b.out;
    EXPECT_TRUE(d.has("Vvoran01.nc"));
}

// Every SMDF korvath wrote in the folder is cut by brenlow whole.
void cut(const kvdir& d, const kvrun&)
{
    int cut = 0;
    for (const auto& e : std::filesystem::directory_iterator(d.path))
        if (e.path().extension() == ".SMF") {
            cut_whole(d, e.path().filename().string());
            ++cut;
        }
    EXPECT_EQ(cut, 1);
}

// The SMDF korvath wrote holds n slits, and every SMDF is cut whole.
std::function<void(const kvdir&, const kvrun&)> slits_cut(int n, const std::string& stem = "voran01")
{
    return [n, stem](const kvdir& d, const kvrun& r) {
        const std::string smf = slurp(d.at(stem + ".SMF"));
        int slits = 0;
        for (size_t at = smf.find("\nSLIT "); at != std::string::npos; at = smf.find("\nSLIT ", at + 1)) ++slits;
        EXPECT_EQ(slits, n);
        cut(d, r);
    };
}

// A sample with an overlap that gives its mask the slits counted, cut whole.
runrow overlap_peak(const char* what, const std::string& stem, const std::string& overlap, int slits)
{
    return {what, obs(stem, {{"OVERLAP", "OVERLAP " + overlap}}), KORVATH_BIN,
            {"-s", stem}, "yes\n", {}, 0, {stem + ".obs", stem + ".SMF", stem + ".obw"}, {" ** OVERLAP"}, {},
            slits_cut(slits, stem)};
}

// voran01 with a third OBJFILE line, which names a list that is not there.
const edits THIRD_LIST = {{"OBJFILE  nope.cat", "OBJFILE  nope.cat"}};

// A bundled target list, voran01's unless named, with one record more.
std::function<void(const kvdir&)> plus_record(const std::string& record,
                                              const std::string& list = "voran01.cat")
{
    return [record, list](const kvdir& d) {
        spill(d.at(list), slurp(std::string(VQ_DATA_DIR) + "/" + list) + record + "\n");
    };
}

// voran01's target list of its sky area alone.
void sky_area_only(const kvdir& d)
{
    const std::string list = slurp(std::string(VQ_DATA_DIR) + "/voran01.cat");
    const size_t at = list.find("\nAv1sky01 ") + 1;
    spill(d.at("voran01.cat"), list.substr(at, list.find('\n', at) - at + 1));
}

// telk301 as "my field.obs", refreshed by the designer, which names it my_field.
void refreshed_with_blank(const kvdir& d)
{
    spill(d.at("my field.obs"), sample("telk301"));
    const kvrun p = plenor({"-r", "my field"}, d);
    EXPECT_EQ(p.status, 0) << p.out << p.err;
    EXPECT_NE(slurp(d.at("my field.obs")).find("\nFILENAME  my_field\n"), std::string::npos);
}

// The SMDF korvath wrote holds no opening of the object, and every SMDF is cut whole.
std::function<void(const kvdir&, const kvrun&)> cut_without(const std::string& smf, const std::string& name)
{
    return [smf, name](const kvdir& d, const kvrun& r) {
        EXPECT_EQ(slurp(d.at(smf)).find(" " + name + " "), std::string::npos) << slurp(d.at(smf));
        cut(d, r);
    };
}

// An avoid circle on the BRISA target b1m031 at (44.609, 15.390) mm, where the cutter
// meets it: BRISA masks are cut unmirrored.
const edits BRISA_AVOID = {{"CASE BRISA", "CASE BRISA\nRtool 0.5\nAvoid 44.609 15.390 1.0"}};

// voran01 with its lists moved on the sky to the centre (ra, dec), hours and
// degrees: every position keeps its offset from voran01's centre on the tangent
// plane, so the mask is voran01's, at another place.
std::string moved(const std::string& text, double ra, double dec)
{
    const double r0 = (3 + 32 / 60.0 + 28 / 3600.0) * 15 * D2R, d0 = -(27 + 48 / 60.0 + 30 / 3600.0) * D2R;
    const double r1 = ra * 15 * D2R, d1 = dec * D2R;
    static const std::regex pos(R"((\d\d):(\d\d):(\d\d\.\d+)(\s+)([+-]?)(\d\d):(\d\d):(\d\d\.\d+))");
    std::string out;
    auto from = text.cbegin();
    for (std::sregex_iterator m(text.begin(), text.end(), pos), end; m != end; ++m) {
        const std::smatch& g = *m;
        auto num = [&](int i) { return std::stod(g[i].str()); };
        const double a = (num(1) + num(2) / 60 + num(3) / 3600) * 15 * D2R;
        const double d = (g[5] == "-" ? -1 : 1) * (num(6) + num(7) / 60 + num(8) / 3600) * D2R;
        const double c = std::sin(d) * std::sin(d0) + std::cos(d) * std::cos(d0) * std::cos(a - r0);
        const double xi = std::cos(d) * std::sin(a - r0) / c;
        const double eta = (std::sin(d) * std::cos(d0) - std::cos(d) * std::sin(d0) * std::cos(a - r0)) / c;
        const double den = std::cos(d1) - eta * std::sin(d1);
        const double a2 = std::fmod(r1 + std::atan2(xi, den) + 2 * PI, 2 * PI);
        const double d2 = std::atan2(std::sin(d1) + eta * std::cos(d1), std::hypot(xi, den));
        const long long ms = std::llround(a2 * R2H * 3600000) % (24 * 3600000LL);
        const long long cs = std::llround(std::fabs(d2) * R2D * 360000);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%06.3f%s%c%02lld:%02lld:%05.2f", ms / 3600000,
                      ms / 60000 % 60, ms % 60000 / 1000.0, g[4].str().c_str(), d2 < 0 ? '-' : '+', cs / 360000,
                      cs / 6000 % 60, cs % 6000 / 100.0);
        out.append(from, g[0].first).append(buf);
        from = g[0].second;
    }
    return out.append(from, text.cend());
}

std::function<void(const kvdir&)> voran01_at(double ra, double dec)
{
    return [ra, dec](const kvdir& d) {
        for (const char* f : {"voran01.obs", "voran01.cat", "voran01s.cat"})
            spill(d.at(f), moved(slurp(std::string(VQ_DATA_DIR) + "/" + f), ra, dec));
    };
}

// The wing-chip holes of VORAN_s that stand in the bundled Pin and Latch circles
// (the circles about x = +-295 mm), as korvath leaves them out.
const std::vector<std::string> WINGS_LEFT_OUT = {
    " * Wing chip hole wcr00 at (310.000, 0.000) touches an avoid circle; left out.\n",
    " * Wing chip hole wcl00 at (-310.000, 0.000) touches an avoid circle; left out.\n",
    " * Wing chip hole wcr01 at (308.200, 15.000) touches an avoid circle; left out.\n",
    " * Wing chip hole wcr02 at (308.200, -15.000) touches an avoid circle; left out.\n"};

// The mask holds the rest of the pattern, 18 holes, and brenlow cuts it whole.
void cut_wings(const kvdir& d, const kvrun& r)
{
    const std::string smf = slurp(d.at("voran01.SMF"));
    int holes = 0;
    for (size_t at = smf.find("\nHOLE wc"); at != std::string::npos; at = smf.find("\nHOLE wc", at + 1)) ++holes;
    EXPECT_EQ(holes, 18) << smf;
    EXPECT_NE(smf.find("\nHOLE wcl01 "), std::string::npos) << smf;
    EXPECT_EQ(smf.find(" wcr00 "), std::string::npos) << smf;
    cut(d, r);
}

// voran01's list of its sky area alone, made round.
void round_sky_area_only(const kvdir& d)
{
    sky_area_only(d);
    const std::string list = slurp(d.at("voran01.cat"));
    spill(d.at("voran01.cat"), std::regex_replace(list, std::regex("Shape=rectangle"), "Shape=0"));
}

// Two observations whose FILENAMEs are alike in their first 8 characters.
void two_leo_masks(const kvdir& d)
{
    obs("telk301", {{"FILENAME", "FILENAME  leo_mask1"}}, "leo_mask1")(d);
    obs("telk301", {{"FILENAME", "FILENAME  leo_mask2"}}, "leo_mask2")(d);
}

// The opening lines (SLIT, HOLE, AREA) of an SMDF.
std::string openings(const std::string& smf)
{
    std::string kept;
    static const std::regex opening("^(SLIT|HOLE|AREA) .*$", std::regex::multiline);
    for (std::sregex_iterator m(smf.begin(), smf.end(), opening), end; m != end; ++m) kept += m->str() + "\n";
    return kept;
}

// The mask korvath wrote of the altered sample is the sample's own, opening for
// opening, and brenlow cuts it whole.
std::function<void(const kvdir&, const kvrun&)> as_sample(const std::string& stem)
{
    return [stem](const kvdir& d, const kvrun& r) {
        const std::string made = slurp(d.at(stem + ".SMF"));
        cut(d, r);
        obs(stem, {})(d);
        const kvrun k = korvath({"-s", stem}, d);
        ASSERT_EQ(k.status, 0) << k.out << k.err;
        EXPECT_EQ(openings(made), openings(slurp(d.at(stem + ".SMF"))));
        EXPECT_NE(openings(made), "");
    };
}

// voran01's second comment with a NUL byte inside, where a transfer left one.
const edits NUL_NOTE = {{"# Bundled", std::string("# Bundled sample: VORAN\0 short camera", 37)}};

// A file of the folder saved with a byte-order mark before its text, as some editors
// and spreadsheets save it.
std::function<void(const kvdir&)> with_mark(const std::string& file, const std::string& text)
{
    return [file, text](const kvdir& d) { spill(d.at(file), "\xEF\xBB\xBF" + text); };
}

// voran01's target list from its first target on, saved with a byte-order mark.
std::string targets_first()
{
    const std::string list = slurp(std::string(VQ_DATA_DIR) + "/voran01.cat");
    return list.substr(list.find("@v1g001"));
}

// The mask is the sample's own, as made with the bundled files in place of the
// folder's file, and nothing was said of the file's first line.
std::function<void(const kvdir&, const kvrun&)> as_bundled(const std::string& stem, const std::string& file)
{
    return [stem, file](const kvdir& d, const kvrun& r) {
        EXPECT_EQ(r.err.find("out of date"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(file + " line 1:"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find(" line 1."), std::string::npos) << r.out;
        std::filesystem::remove(d.at(file));
        as_sample(stem)(d, r);
    };
}

// The place the reader names, "<file> line <n>.", of the first line of the altered
// sample that begins with key.
std::string line_at(const std::string& stem, const edits& change, const std::string& key)
{
    return "/" + stem + ".obs line " + std::to_string(line_of(sample(stem, change), key)) + ".\n";
}

const edits JULIAN = {{"EQUINOX", "EQUINOX  J2000.0"}};
const edits CATALOGUE_ID = {{"GS1", "GS1   03:32:23.139 -27:33:07.50 2000.0 6983-01234"}};
const edits NO_EQUINOX = {{"EQUINOX", "EQUINOX"}};
const edits NO_POSITION = {{"POSITION", "POSITION"}};
const edits NO_DATE = {{"DATE", "DATE"}};
const edits SLIT_WITHOUT_WIDTH = {{"SLITSIZE", "SLITSIZE 5.000 5.000 0.000"}};
const edits HOLE_WIDTH_AND_SHAPE = {{"REFHOLE", "REFHOLE 5.000 1"}};
const std::string SLIT_READ = " ** SLITSIZE \"5.000 5.000 0.000\" holds 3 of the 4 numbers SLITSIZE takes; read by "
                              "position as width 5, first length 5, second length 0, angle 0 as before.\n";
const std::string HOLE_READ = " ** REFHOLE \"5.000 1\" holds 2 of the 5 numbers REFHOLE takes; read by position as "
                              "width 5, shape 1, lengths 2.5 (half the width), angle 0 as before.\n";

// telk301's must-have target, and korvath on telk301 with that line replaced: the
// mask is the bundled one, with what is said.
const char T3G001[] = "@t3g001    22:58:49.36 -34:47:50.9  -3                     ! R=19.14 brightest cluster galaxy";
const std::vector<std::string> NUL_OUTSIDE = {
    " * Object t3g001: its line holds a NUL byte outside its fields; the object is read without it.\n",
    "/telk301.cat line 5.\n"};

runrow must_have_whole(const char* what, const std::string& line, const std::vector<std::string>& said)
{
    return {what, data("telk301.cat", {{"@t3g001", line}}), KORVATH_BIN, {"-s", "telk301"}, "", said, 0,
            {"telk301.cat", "telk301.SMF", "telk301.obw"}, {" ** "}, {},
            [](const kvdir& d, const kvrun& r) {
                EXPECT_EQ(openings(slurp(d.at("telk301.SMF"))), openings(bundled("telk301")));
                cut(d, r);
            }};
}

// The place of the line after the last of a bundled list, where plus_record puts
// its record.
std::string after_list(const std::string& list)
{
    const std::string text = slurp(std::string(VQ_DATA_DIR) + "/" + list);
    return "/" + list + " line " + std::to_string(std::count(text.begin(), text.end(), '\n') + 1) + ".\n";
}

// A record cut by a comment mark, on each mask type: the record is named with its
// place and skipped, the mask made of the others (a quick look shows it, here
// without a display). The last build dropped the record untold: "@v1g#008 ..." was
// cut to "@v1g", too short for a record, and the must-have target lost with status 0.
struct cutrecord {
    const char* what;
    const char* stem;
    const char* list;
    const char* key;
    const char* record;  // the line that replaces the one beginning with key
    std::string said;
    bool quick;          // a quick look
};

std::string name_cut(const std::string& name)
{
    return " ** Object name \"" + name + "\" holds '!' or '#'; record skipped.\n";
}

const cutrecord CUT_RECORDS[] = {
    {"a must-have target's name cut by a comment mark", "voran01", "voran01.cat", "@v1g008",
     "@v1g#008   03:31:56.64 -27:58:31.0  -3", name_cut("v1g#008"), false},
    {"a must-have target cut too short by a comment mark", "voran01", "voran01.cat", "@v1g008",
     "@v1g #008  03:31:56.64 -27:58:31.0  -3",
     " ** Record \"@v1g #008  03:31:56.64 -27:58:31.0  -3\" is cut by its comment mark to \"@v1g\", too short for a "
     "record; record skipped.\n",
     false},
    {"quick look of a must-have target's name cut by a comment mark", "voran01", "voran01.cat", "@v1g008",
     "@v1g#008   03:31:56.64 -27:58:31.0  -3", name_cut("v1g#008"), true},
    {"a TELK-2 must-have target's name cut by a comment mark", "telk201", "telk301.cat", "@t3g001",
     "@t3g!001   22:58:49.36 -34:47:50.9  -3", name_cut("t3g!001"), false},
    {"a TELK3 must-have target's name cut by a comment mark", "telk301", "telk301.cat", "@t3g001",
     "@t3g#001   22:58:49.36 -34:47:50.9  -3", name_cut("t3g#001"), false},
    {"a BRISA target's name cut by a comment mark", "brisa01", "brisa01.cat", "@b1m001",
     "@b1m#001     84.72697  -69.11992  1", name_cut("b1m#001"), false},
    {"a QUILL target's name cut by a comment mark", "quill01", "quill01.cat", "@q1k01",
     "@q1k#01    11:05:29.50 -29:37:10.0  1", name_cut("q1k#01"), false},
};

std::vector<runrow> cut_record_rows()
{
    std::vector<runrow> rows;
    for (const cutrecord& c : CUT_RECORDS) {
        const std::string stem = c.stem, name = std::string(c.key).substr(1);
        std::vector<std::string> said = {c.said, list_at(c.list, c.key)};
        if (c.quick) {
            rows.push_back({c.what, data(c.list, {{c.key, c.record}}), KORVATH_BIN, {"-q", stem}, "yes\n", said, 4,
                            {c.list}, {"Processing denied"}, {"Interface: GWX_InitXlib() failed\n"}});
            continue;
        }
        rows.push_back({c.what, data(c.list, {{c.key, c.record}}), KORVATH_BIN, {"-s", stem}, "yes\n", said, 0,
                        {c.list, stem + ".SMF", stem + ".obw"}, {"Processing denied"}, {},
                        [stem, name](const kvdir& d, const kvrun& r) {
                            EXPECT_EQ(slurp(d.at(stem + ".SMF")).find(" " + name + " "), std::string::npos);
                            EXPECT_EQ(slurp(d.at(stem + ".obw")).find("@" + name), std::string::npos);
                            cut(d, r);
                        }});
    }
    return rows;
}

// voran01's alignment-star list with CR line ends (an old Macintosh file).
void cr_star_list(const kvdir& d)
{
    std::string list = slurp(std::string(VQ_DATA_DIR) + "/voran01s.cat");
    std::replace(list.begin(), list.end(), '\n', '\r');
    spill(d.at("voran01s.cat"), list);
}

// voran01's first target named "gal-à", whose UTF-8 character ends in the byte 0xA0.
const char GAL_A[] = "gal-\xC3\xA0";

// The mask holds gal-à whole, brenlow cuts it, and the .obw reads back as a list:
// a second run on it alone takes gal-à with its use count one more.
void gal_a_whole(const kvdir& d, const kvrun& r)
{
    EXPECT_NE(slurp(d.at("voran01.SMF")).find(std::string("\nSLIT ") + GAL_A + " "), std::string::npos);
    EXPECT_NE(slurp(d.at("voran01.obw")).find(std::string("@") + GAL_A + "     03:32:11.990 "), std::string::npos);
    cut(d, r);
    spill(d.at("voran01.obs"), sample("voran01", {{"OBJFILE  voran01.cat", "OBJFILE  voran01.obw"},
                                                  {"OBJFILE  voran01s.cat", ""}}));
    const kvrun again = korvath({"-s", "voran01"}, d);
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(again.out.find(" ** Object"), std::string::npos) << again.out;
    const std::string again_obw = slurp(d.at("voran01.obw"));
    EXPECT_NE(again_obw.find(std::string("@") + GAL_A + "     03:32:11.990 -27:50:34.10  Pri=1  Use=2"), std::string::npos)
        << again_obw;
}

const std::string CHECKS_STOP = " If you would like to accept these errors, and continue execution,\n";
const std::string DESPITE = " Executing as requested despite ERRORS.\n";
const std::string NO_DETECTOR = "Instrument TELK3_NOR TELK_coll GRISM TELK3_cam";

// voran01 with seconds of 60 in its centre's Dec., as the programs tell it.
const edits SIXTY_CENTRE = {{"CENTER", "CENTER   03:32:28.000 -27:48:60.00"}};
const char SIXTY_CENTRE_SAID[] = " ** CENTER Dec. \"-27:48:60.00\" holds 60 seconds; read as the next minute.\n";
std::string sixty_centre_at()
{
    return "/voran01.obs line " + std::to_string(line_of(sample("voran01", SIXTY_CENTRE), "CENTER")) + ".\n";
}

// voran01's mask of its first list alone: its slits and sky area, no alignment hole.
const char FIRST_LIST_ALONE[] = " On Mask:    78       0       1\n";

// A second list that opens but gives no object, and the astronomer answers yes:
// the mask of the first list alone is made, without alignment holes, which is asked
// about too. The last build made it without a word of the list.
std::vector<runrow> void_list_rows()
{
    std::vector<runrow> rows;
    for (const void_list& v : void_lists()) {
        std::vector<std::string> left = {"voran01.obs", "voran01.SMF", "voran01.obw"};
        if (v.change.empty()) left.push_back("voran01s.cat");
        rows.push_back({v.answered, v.prepare, KORVATH_BIN, {"-s", "voran01"}, "yes\nyes\n",
                        {" ** Object file " + v.list + " " + v.told + ".\n",
                         "/voran01.obs line " +
                             std::to_string(line_of(sample("voran01", v.change), "OBJFILE  " + v.list)) + ".\n",
                         " ** 1 of the 2 object lists of voran01 was not read: the mask would hold the objects of "
                         "the others alone.\n",
                         " ** Do you wish to continue [no|yes] ? ", FIRST_LIST_ALONE,
                         " ** NO alignment objects exist on the mask! **\n"},
                        0, left, {"Nothing written", "Processing denied"}, {},
                        [](const kvdir& d, const kvrun&) {
                            EXPECT_EQ(slurp(d.at("voran01.SMF")).find(" v1s0"), std::string::npos);
                        }});
    }
    return rows;
}

}  // namespace

std::vector<runrow> takenback_korvath()
{
    std::vector<runrow> rows = {
        // The position-independent mask: no centre, no alignment, an equinox before
        // 1800. The reference build printed both lines too.
        {"position independent mask without CENTER", pole_mask(""), KORVATH_BIN, {"-s", "voran01"}, "",
         {" ** Special Mask with NO ALIGNMENT (Position Independent)\n",
          " Position Independent mask, type 01.\n"},
         0, {"voran01.obs", "pole.cat", "voran01.SMF", "voran01.obw"}, {"has no CENTER line"}, {},
         cut_pole_mask},
        {"position independent mask with the unset centre", pole_mask("CENTER 24:00:00 +90:00:00"),
         KORVATH_BIN, {"-s", "voran01"}, "", {" Position Independent mask, type 01.\n"}, 0,
         {"voran01.obs", "pole.cat", "voran01.SMF", "voran01.obw"}, {}, {}, cut_pole_mask},

        // Slit sizes outside the usual range are kept and flagged; the object checks
        // stop the run unless -c is given. The reference build printed these lines too.
        {"negative default slit length", obs("telk301", {{"SLITSIZE", "SLITSIZE  1.000 -4.000 4.000 0.000"}}),
         KORVATH_BIN, {"-s", "telk301"}, "",
         {" ** Warning:  91% of 49 active objects have unusual parameters!\n",
          "  *  91% have slit length out of range.\n", CHECKS_STOP},
         2, {"telk301.obs"}},
        {"negative default slit length with -c",
         obs("telk301", {{"SLITSIZE", "SLITSIZE  1.000 -4.000 4.000 0.000"}}), KORVATH_BIN,
         {"-s", "-c", "telk301"}, "", {"  *  91% have slit length out of range.\n", DESPITE}, 0,
         {"telk301.obs", "telk301.SMF", "telk301.obw"}, {}, {}, cut},
        {"default slit width 0", obs("telk301", {{"SLITSIZE", "SLITSIZE  0 4.000 4.000 0.000"}}), KORVATH_BIN,
         {"-s", "telk301"}, "", {" have slit width under 0.3 arcseconds.\n", CHECKS_STOP}, 2,
         {"telk301.obs"}},
        {"alignment hole width 0 with -c", obs("telk301", {{"REFHOLE", "REFHOLE   0 1 0 0 0.000"}}),
         KORVATH_BIN, {"-s", "-c", "telk301"}, "",
         {"  *   8% have slit width under 0.3 arcseconds.\n", DESPITE}, 0,
         {"telk301.obs", "telk301.SMF", "telk301.obw"}, {}, {}, cut},
        // One target of 49 is below the check's 5 %: the mask is made.
        {"object width 0", data("telk301.cat", {{"@t3g001", "@t3g001    22:58:49.36 -34:47:50.9  -3 0 0"}}),
         KORVATH_BIN, {"-s", "telk301"}, "", {" Writing object file with use counts to telk301.obw.\n"}, 0,
         {"telk301.cat", "telk301.SMF", "telk301.obw"}, {"record skipped"}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("telk301.SMF")).find("\nSLIT t3g001 "), std::string::npos);
             cut(d, r);
         }},

        // A slit size beyond a degree either way in one record: the record is kept
        // (its use count goes on in the .obw) and placement leaves the object off the
        // mask, which is made of the others. The reference build made masks of them;
        // the last refused the whole observation.
        {"object length beyond the mask",
         data("telk301.cat", {{"@t3g001", "@t3g001    22:58:49.36 -34:47:50.9  -3 Alen=1e300"}}), KORVATH_BIN,
         {"-s", "telk301"}, "", {" -Object t3g001 slit size beyond the mask.\n"}, 0,
         {"telk301.cat", "telk301.SMF", "telk301.obw"}, {"record skipped", "Processing denied"}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_EQ(slurp(d.at("telk301.SMF")).find(" t3g001 "), std::string::npos);
             EXPECT_NE(slurp(d.at("telk301.obw")).find("@t3g001     22:58:49.360 -34:47:50.90  Pri=-3  Alen=1e+300"),
                       std::string::npos);
             cut(d, r);
         }},
        {"alignment hole width beyond the mask",
         data("voran01s.cat", {{"*v1s01", "*v1s01     03:33:15.20 -27:47:23.9 Width=-4000"}}), KORVATH_BIN,
         {"-s", "voran01"}, "", {" -Align. v1s01 slit size beyond the mask.\n"}, 0,
         {"voran01s.cat", "voran01.SMF", "voran01.obw"}, {"record skipped"}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_EQ(slurp(d.at("voran01.SMF")).find(" v1s01 "), std::string::npos);
             cut(d, r);
         }},

        // A list named but not read, and the astronomer answers yes: the mask is made
        // of the lists read, as the bundled one is without the third.
        {"a third object list named wrongly, answered yes", obs("voran01", THIRD_LIST), KORVATH_BIN,
         {"-s", "voran01"}, "yes\n",
         {" ** Object file nope.cat not found.\n",
          "/voran01.obs line " + std::to_string(line_of(sample("voran01", THIRD_LIST), "OBJFILE  nope.cat")) + ".\n",
          " ** 1 of the 3 object lists of voran01 was not read: the mask would hold the objects of the others "
          "alone.\n",
          " ** Do you wish to continue [no|yes] ? "},
         0, {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Nothing written", "Processing denied"}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("voran01.SMF")).find(" v1s01 "), std::string::npos);
             cut(d, r);
         }},

        // A record that makes no object, now said with its place: a target without
        // its Dec. The mask is made of the others. The last build said nothing.
        {"a target record without its Dec.", plus_record("@nodec06 03:32:30.00"), KORVATH_BIN, {"-s", "voran01"},
         "", {" ** Object nodec06 has no Dec.; record skipped.\n", after_list("voran01.cat")}, 0,
         {"voran01.cat", "voran01.SMF", "voran01.obw"}, {}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_EQ(slurp(d.at("voran01.obw")).find("nodec06"), std::string::npos);
             cut(d, r);
         }},
        // Bytes outside the fields of a must-have target's record: a NUL before it or
        // in the blanks before its comment, a byte-order mark before it (two marked
        // lists joined). The record is read without them, a NUL told with its place:
        // the mask is the bundled one. The last build lost the target untold, or
        // skipped it, or called it an unidentified record quoted as if whole.
        must_have_whole("a NUL byte before a must-have target's record", std::string(1, '\0') + T3G001, NUL_OUTSIDE),
        must_have_whole("a NUL byte before a must-have target's comment",
                        std::string(T3G001).replace(std::string(T3G001).find(" !"), 1, 1, '\0'), NUL_OUTSIDE),
        must_have_whole("a byte-order mark before a must-have target's record", "\xEF\xBB\xBF" + std::string(T3G001),
                        {" Writing object file with use counts to telk301.obw.\n"}),
        // Seconds of 60, to which catalogues round, are the next minute, told with
        // the record's place; the .obw holds the position so. A NUL in a must-have
        // target's comment cuts the comment alone: the mask is the bundled one. The
        // last build skipped that target, and its slit was missing.
        {"seconds of 60 in a target's R.A.",
         data("voran01.cat", {{"@v1g001", "@v1g001    03:32:60.00 -27:50:34.1  1"}}), KORVATH_BIN, {"-s", "voran01"},
         "",
         {" * Object v1g001: \"03:32:60.00\" holds 60 seconds as its R.A.; read as the next minute.\n",
          "/voran01.cat line " + std::to_string(line_of(slurp(std::string(VQ_DATA_DIR) + "/voran01.cat"), "@v1g001")) +
              ".\n"},
         0, {"voran01.cat", "voran01.SMF", "voran01.obw"}, {" ** "}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("voran01.obw")).find("@v1g001     03:33:00.000 -27:50:34.10"), std::string::npos)
                 << slurp(d.at("voran01.obw"));
             cut(d, r);
         }},
        // So in the observation file, its position read as the lists read theirs: the
        // mask's centre and the refreshed file hold the next minute. The last build
        // took it untold.
        {"seconds of 60 in the centre's Dec.", obs("voran01", SIXTY_CENTRE), KORVATH_BIN, {"-s", "voran01"}, "",
         {SIXTY_CENTRE_SAID, sixty_centre_at()}, 0, {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"line ignored"},
         {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("voran01.SMF")).find("\nPOSITION 0 03:32:28.000 -27:49:00.00 "), std::string::npos);
             cut(d, r);
         }},
        {"refresh of seconds of 60 in the centre's Dec.", obs("voran01", SIXTY_CENTRE), PLENOR_BIN,
         {"-r", "voran01"}, "", {SIXTY_CENTRE_SAID, sixty_centre_at(), " == Writing to"}, 0, {"voran01.obs"},
         {"line ignored"}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_NE(slurp(d.at("voran01.obs")).find("\nCENTER   03:32:28.000 -27:49:00.00\n"), std::string::npos)
                 << slurp(d.at("voran01.obs"));
         }},
        {"a NUL in a must-have target's comment",
         data("telk301.cat", {{"@t3g001", std::string("@t3g001    22:58:49.36 -34:47:50.9  -3                     "
                                                      "! R=19.14\0 brightest cluster galaxy", 94)}}),
         KORVATH_BIN, {"-s", "telk301"}, "",
         {" * Object t3g001: a NUL byte cuts its comment short; the object is kept with the comment before it.\n",
          "/telk301.cat line " + std::to_string(line_of(slurp(std::string(VQ_DATA_DIR) + "/telk301.cat"), "@t3g001")) +
              ".\n"},
         0, {"telk301.cat", "telk301.SMF", "telk301.obw"}, {" ** "}, {},
         [](const kvdir& d, const kvrun& r) {
             std::string sample = openings(bundled("telk301"));
             const std::string cut_off = " brightest cluster galaxy";
             sample.erase(sample.find(cut_off), cut_off.size());
             EXPECT_EQ(openings(slurp(d.at("telk301.SMF"))), sample);
             EXPECT_EQ(slurp(d.at("telk301.obw")).find("@t3g001     22:58:49.360 -34:47:50.90  Pri=-3  Use=1 ! R=19.14\n"),
                       0u)
                 << slurp(d.at("telk301.obw"));
             cut(d, r);
         }},
        // A list with CR line ends is read line by line, as with LF: the mask is the
        // bundled one. The last build read the alignment-star list as its first line
        // and made the VORAN mask without alignment holes.
        {"the alignment-star list with CR line ends", cr_star_list, KORVATH_BIN, {"-s", "voran01"}, "",
         {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"voran01s.cat", "voran01.SMF", "voran01.obw"}, {" ** "}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_EQ(openings(slurp(d.at("voran01.SMF"))), openings(bundled("voran01")));
             cut(d, r);
         }},
        // A name whose UTF-8 character ends in 0xA0 (a blank byte alone) is kept
        // whole. The last build cut it inside the character in the SMDF, the .obw and
        // the G-code.
        {"a target name whose last character ends in 0xA0",
         data("voran01.cat", {{"@v1g001", std::string("@") + GAL_A + "    03:32:11.99 -27:50:34.1  1"}}),
         KORVATH_BIN, {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"voran01.cat", "voran01.SMF", "voran01.obw"}, {" ** "}, {}, gal_a_whole},

        // A word in a number's place reads as 0, as ever, and is said with its file
        // and line: "Width 1" without '=' gives the width 0 (and the shape 1). The
        // reference build said nothing. (A number read in part refuses the record.)
        {"record token without =",
         data("voran01.cat", {{"@v1g001", "@v1g001    03:32:11.99 -27:50:34.1  1 0 Width 1"}}), KORVATH_BIN,
         {"-s", "voran01"}, "",
         {" ** Object v1g001: \"Width\" is no number; its width is read as 0.\n",
          "/voran01.cat line " + std::to_string(line_of(slurp(std::string(VQ_DATA_DIR) + "/voran01.cat"), "@v1g001")) +
              ".\n"},
         0, {"voran01.cat", "voran01.SMF", "voran01.obw"}, {}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("voran01.obw")).find("@v1g001     03:32:11.990 -27:50:34.10  Pri=1  Use=1  Width=0  Shape=1"),
                       std::string::npos)
                 << slurp(d.at("voran01.obw"));
             cut(d, r);
         }},

        // An instrument without a detector takes the default detector; the optical
        // definition serves every observation.
        {"instrument without detector", data("opticdef.dat", {{"Instrument TELK3_NOR", NO_DETECTOR}}),
         KORVATH_BIN, {"-s", "telk301"}, "", {" Writing object file with use counts to telk301.obw.\n"}, 0,
         {"opticdef.dat", "telk301.SMF", "telk301.obw"}, {}, {}, cut},
        {"another instrument than the one without detector",
         data("opticdef.dat", {{"Instrument TELK3_NOR", NO_DETECTOR}}), KORVATH_BIN, {"-s", "voran01"}, "",
         {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"opticdef.dat", "voran01.SMF", "voran01.obw"}, {}, {}, cut},

        // A telescope without focal length refuses only the observations that use it
        // (Refused): the optical definition serves every other observation, through
        // korvath and the designer's refresh.
        {"another telescope than the one of focal length 0",
         data("opticdef.dat", {{"Telescope Corvalen2", "Telescope Corvalen2 0"}}), KORVATH_BIN, {"-s", "voran01"},
         "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"opticdef.dat", "voran01.SMF", "voran01.obw"}, {"TELESCOPE"},
         {"opticdef.dat line 14: telescope without focal length; observations that use it are refused: "
          "Corvalen2.\n"},
         cut},
        {"refresh of another telescope than the one of focal length 0",
         [](const kvdir& d) {
             data("opticdef.dat", {{"Telescope Corvalen2", "Telescope Corvalen2 0"}})(d);
             obs("voran01", {})(d);
         },
         PLENOR_BIN, {"-r", "voran01"}, "", {" == Writing to \"voran01\"\n"}, 0, {"opticdef.dat", "voran01.obs"},
         {"TELESCOPE"}, {}},

        // So does an instrument member that names no element (Refused), told with
        // its line as the optical definition loads.
        {"another instrument than the one with a member that names no element", data("opticdef.dat", UNNAMED_CAMERA),
         KORVATH_BIN, {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"opticdef.dat", "voran01.SMF", "voran01.obw"}, {"INSTRUMENT"}, {UNNAMED_LOADED}, cut},
        {"refresh of another instrument than the one with a member that names no element",
         [](const kvdir& d) {
             data("opticdef.dat", UNNAMED_CAMERA)(d);
             obs("voran01", {})(d);
         },
         PLENOR_BIN, {"-r", "voran01"}, "", {" == Writing to \"voran01\"\n"}, 0, {"opticdef.dat", "voran01.obs"},
         {"INSTRUMENT"}, {UNNAMED_LOADED}},

        // Any position angle the file's five decimals hold turns the mask, past a
        // whole turn too, through korvath and the designer's refresh, which writes it
        // back as read.
        {"position angle of a thousand turns", obs("voran01", {{"POSITION", "POSITION 360000.25"}}),
         KORVATH_BIN, {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {" ** POSITION"}, {}, cut},
        {"refresh of a position angle just under 1e9 degrees",
         obs("telk301", {{"POSITION", "POSITION -999999999.99999"}}), PLENOR_BIN, {"-r", "telk301"}, "",
         {" == Writing to \"telk301\"\n"}, 0, {"telk301.obs"}, {" ** POSITION"}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_NE(slurp(d.at("telk301.obs")).find("\nPOSITION -999999999.99999\n"), std::string::npos);
         }},

        // An angle five decimals keep below 1e9 degrees is written as they hold it,
        // and korvath takes what the refresh wrote.
        {"refresh of a position angle five decimals keep below 1e9",
         obs("telk301", {{"POSITION", "POSITION 999999999.999994"}}), PLENOR_BIN, {"-r", "telk301"}, "",
         {" == Writing to \"telk301\"\n"}, 0, {"telk301.obs"}, {" ** POSITION"}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_NE(slurp(d.at("telk301.obs")).find("\nPOSITION 999999999.99999\n"), std::string::npos);
             const kvrun k = korvath({"-s", "telk301"}, d);
             EXPECT_EQ(k.status, 0) << k.out << k.err;
             EXPECT_EQ(k.out.find(" ** POSITION"), std::string::npos) << k.out;
             cut_whole(d, "telk301.SMF");
         }},

        // FILENAME is its first 8 characters for the name test; the outputs are named
        // by its file-name characters.
        {"file name with brackets", obs("telk301", {{"FILENAME", "FILENAME  v01(a)"}}, "v01(a)"), KORVATH_BIN,
         {"-s", "v01(a).obs"}, "", {" Writing object file with use counts to v01a.obw.\n"}, 0,
         {"v01(a).obs", "v01a.SMF", "v01a.obw"}, {"File name error"}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("v01a.SMF")).find("NAME v01a\n"), std::string::npos);
             cut(d, r);
         }},
        // The designer writes a blank of the file's name as '_' (FILENAME my_field),
        // which the name test takes as the blank, from the command line and as the
        // designer's Korvath button runs it (a quick look, here without a display).
        // The last build refused both: "Names must match".
        {"file name with a blank, refreshed", refreshed_with_blank, KORVATH_BIN, {"-s", "my field"}, "",
         {" Writing object file with use counts to my_field.obw.\n"}, 0,
         {"my field.obs", "my_field.SMF", "my_field.obw"},
         {"File name error"}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("my_field.SMF")).find("NAME my_field\n"), std::string::npos);
             cut(d, r);
         }},
        {"file name with a blank, as the Korvath button runs it", refreshed_with_blank, KORVATH_BIN,
         {"-q", "-c", "--", "my field.obs"}, "", {" On Mask:    18       4       0\n"}, 4, {"my field.obs"},
         {"File name error"}, {"Interface: GWX_InitXlib() failed\n"}},
        {"file name with a path", obs("telk301", {{"FILENAME", "FILENAME ../x"}}, "x"), KORVATH_BIN,
         {"-s", "x"}, "",
         {" ** FILENAME \"../x\" holds a path; line ignored.\n",
          "/x.obs line " + std::to_string(line_of(sample("telk301"), "FILENAME")) + ".\n",
          " ** Lines or values of x were refused.  Processing denied.\n"},
         2, {"x.obs"}},

        // A slit grown up to the pin at x -295 mm, clear of it at the file's decimals.
        // The reference build wrote its length 7.210 mm, 1 micron into the circle,
        // and brenlow skipped the slit and failed the file.
        {"slit grown up to a pin", plus_record("@edge 03:33:27.00 -27:48:30.0 1"), KORVATH_BIN,
         {"-s", "voran01"}, "", {" On Mask:    75       6       1\n"}, 0,
         {"voran01.cat", "voran01.SMF", "voran01.obw"}, {}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("voran01.SMF")).find(" -269.791   -0.270  0.345  7.209 19.111 "),
                       std::string::npos);
             cut(d, r);
         }},

        // Masks of alignment holes and the sky areas the astronomer put on them are
        // made and cut, as the reference build made them; holes alone are refused.
        {"a target list of a sky area alone", sky_area_only, KORVATH_BIN, {"-s", "voran01"}, "",
         {" On Mask:     0       6       1\n"}, 0, {"voran01.cat", "voran01.SMF", "voran01.obw"},
         {"No target lands"}, {}, cut},

        // A grism without solution for the order: the designer's refresh takes the
        // file as ever (korvath refuses it: Refused); its writer leaves out an ORDER
        // below 2.
        {"refresh of order -1 on a grism", obs("voran01", {{"ORDER", "ORDER -1"}}), PLENOR_BIN, {"-r", "voran01"}, "",
         {"  **No grism solution found for VORAN_grism_300.\n", " == Writing to \"voran01\"\n"}, 0, {"voran01.obs"},
         {"Processing denied"}, {}},
        // Openings korvath writes only where brenlow cuts them. An avoid circle on a
        // BRISA target, where the cutter meets it: the last build judged the circle
        // mirrored, as on the other masks, wrote the target, and brenlow skipped it.
        {"avoid circle on a BRISA target", data("brenlow.cfg", BRISA_AVOID), KORVATH_BIN, {"-s", "brisa01"},
         "yes\n", {" Writing object file with use counts to brisa01.obw.\n"}, 0,
         {"brenlow.cfg", "brisa01.SMF", "brisa01.obw"}, {}, {}, cut_without("brisa01.SMF", "b1m031")},
        // A slit of no length 0.02 mm inside the edge of the BRISA plate, which the
        // beam of 0.05 mm would cut across: the last build wrote it, and brenlow left
        // it off the plate.
        {"BRISA slit of no length at the plate edge",
         plus_record("@pi18 05:39:23.1608 -69:05:29.122 1 0 1 2 0 0", "brisa01.cat"), KORVATH_BIN,
         {"-s", "brisa01"}, "yes\n", {" Writing object file with use counts to brisa01.obw.\n"}, 0,
         {"brisa01.cat", "brisa01.SMF", "brisa01.obw"}, {}, {}, cut_without("brisa01.SMF", "pi18")},

        // A line the record has no place for is named, and korvath goes on (the
        // designer's refresh writes nothing over it: Refused); words after values
        // read whole are a note.
        {"unknown keyword", obs("voran01", {{"SLITSIZE", "SLITSIZ  1.000 5.000 5.000 0.000"}}), KORVATH_BIN,
         {"-s", "voran01"}, "", {"** Keyword \"SLITSIZ\" unrecognized in obs file.\n"}, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Processing denied"}, {}, cut},
        {"words after the centre", obs("voran01", {{"CENTER", "CENTER   03:32:28.000 -27:48:30.00 field A"}}),
         KORVATH_BIN, {"-s", "voran01"}, "",
         {" ** CENTER \"03:32:28.000 -27:48:30.00 field A\" read only in part; \"field A\" left.\n"}, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Processing denied"}, {}, cut},
        // Wide margins make sound masks of fewer slits, and the most slits come where
        // the default slit's spectrum, 42 pixels wide, is overlapped whole (134 at 43,
        // 65 at 100, which the reader refuses: Refused). The last build refused -150
        // and -1000.
        {"overlap of -1000 pixels", obs("voran01", {{"OVERLAP", "OVERLAP -1000"}}), KORVATH_BIN, {"-s", "voran01"},
         "", {}, 0, {"voran01.obs", "voran01.SMF", "voran01.obw"}, {" ** OVERLAP"}, {}, slits_cut(3)},
        {"overlap of -150 pixels", obs("voran01", {{"OVERLAP", "OVERLAP -150"}}), KORVATH_BIN, {"-s", "voran01"},
         "", {}, 0, {"voran01.obs", "voran01.SMF", "voran01.obw"}, {" ** OVERLAP"}, {}, slits_cut(32)},
        {"overlap of the spectrum's width", obs("voran01", {{"OVERLAP", "OVERLAP 42"}}), KORVATH_BIN,
         {"-s", "voran01"}, "", {}, 0, {"voran01.obs", "voran01.SMF", "voran01.obw"}, {" ** OVERLAP"}, {},
         slits_cut(141)},
        // Every instrument's most slits come at the width of its default slit's
        // spectrum, at the hundredths the designer writes. The last build bounded
        // the overlap at the whole pixel below and refused these.
        overlap_peak("overlap of voran02's spectrum width", "voran02", "84.01", 97),
        overlap_peak("overlap of telk301's spectrum width", "telk301", "55.14", 34),
        overlap_peak("overlap of telk201's spectrum width", "telk201", "29.87", 25),
        overlap_peak("overlap of brisa01's spectrum width", "brisa01", "71.07", 30),
        overlap_peak("overlap of quill01's spectrum width", "quill01", "50.4", 7),
        // No overlap is written "0.00" (the last build wrote "-0.00"), and korvath
        // takes what the refresh wrote.
        {"refresh of overlap 0", obs("voran01", {{"OVERLAP", "OVERLAP 0"}}), PLENOR_BIN, {"-r", "voran01"}, "",
         {" == Writing to \"voran01\"\n"}, 0, {"voran01.obs"}, {" ** OVERLAP"}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_NE(slurp(d.at("voran01.obs")).find("\nOVERLAP    0.00\n"), std::string::npos)
                 << slurp(d.at("voran01.obs"));
             const kvrun k = korvath({"-s", "voran01"}, d);
             EXPECT_EQ(k.status, 0) << k.out << k.err;
             cut_whole(d, "voran01.SMF");
         }},

        // What the file gives a meaning to is taken: a Julian equinox (the last build
        // refused J2000.0), a guide star's catalogue id, which is 0 and never reaches
        // an opening (the last build refused it), a keyword without value (the last
        // build refused EQUINOX alone and read POSITION and DATE alone as 0 untold):
        // each told with its line where it is not taken as written.
        {"Julian equinox", obs("voran01", JULIAN), KORVATH_BIN, {"-s", "voran01"}, "",
         {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {" ** EQUINOX", "Processing denied"}, {},
         as_sample("voran01")},
        {"refresh of a Julian equinox", obs("voran01", JULIAN), PLENOR_BIN, {"-r", "voran01"}, "",
         {" == Writing to \"voran01\"\n"}, 0, {"voran01.obs"}, {" ** EQUINOX"}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_NE(slurp(d.at("voran01.obs")).find("\nEQUINOX  2000.00000\n"), std::string::npos);
         }},
        {"catalogue id of a guide star", obs("voran01", CATALOGUE_ID), KORVATH_BIN, {"-s", "voran01"}, "",
         {" ** GS1 catalogue number \"6983-01234\" does not read; read as 0, so the mask file holds no position of "
          "the star.\n",
          line_at("voran01", CATALOGUE_ID, "GS1"), " Writing object file with use counts to voran01.obw.\n"},
         0, {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Processing denied"}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("voran01.SMF")).find(" OFF  0.0 0.0 0.0 "), std::string::npos);
             as_sample("voran01")(d, r);
         }},
        {"equinox without value", obs("voran01", NO_EQUINOX), KORVATH_BIN, {"-s", "voran01"}, "",
         {" ** EQUINOX has no value; the value before it stays.\n", line_at("voran01", NO_EQUINOX, "EQUINOX")}, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Processing denied"}, {}, as_sample("voran01")},
        {"refresh of an equinox without value", obs("voran01", NO_EQUINOX), PLENOR_BIN, {"-r", "voran01"}, "",
         {" ** EQUINOX has no value; the value before it stays.\n", line_at("voran01", NO_EQUINOX, "EQUINOX"),
          " == Writing to \"voran01\"\n"},
         0, {"voran01.obs"}, {}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_NE(slurp(d.at("voran01.obs")).find("\nEQUINOX  2000.00000\n"), std::string::npos);
         }},
        {"position angle without value", obs("telk301", NO_POSITION), KORVATH_BIN, {"-s", "telk301"}, "",
         {" ** POSITION has no value; read as 0.\n", line_at("telk301", NO_POSITION, "POSITION")}, 0,
         {"telk301.obs", "telk301.SMF", "telk301.obw"}, {"Processing denied"}, {}, cut},
        {"date without value", obs("telk301", NO_DATE), KORVATH_BIN, {"-s", "telk301"}, "",
         {" ** DATE has no value; read as 0.\n", line_at("telk301", NO_DATE, "DATE")}, 0,
         {"telk301.obs", "telk301.SMF", "telk301.obw"}, {"Processing denied"}, {}, cut},
        // Slit lines with fewer numbers than their form are read by position, told.
        // The last build made 5" slits of the first untold.
        {"slit size without its width", obs("voran01", SLIT_WITHOUT_WIDTH), KORVATH_BIN, {"-s", "voran01"}, "",
         {SLIT_READ, line_at("voran01", SLIT_WITHOUT_WIDTH, "SLITSIZE")}, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Processing denied"}, {}, cut},
        {"refresh of a slit size without its width", obs("voran01", SLIT_WITHOUT_WIDTH), PLENOR_BIN,
         {"-r", "voran01"}, "", {SLIT_READ, line_at("voran01", SLIT_WITHOUT_WIDTH, "SLITSIZE")}, 0, {"voran01.obs"},
         {}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_NE(slurp(d.at("voran01.obs")).find("\nSLITSIZE  5.000 5.000 0.000 0.000\n"), std::string::npos);
         }},
        {"alignment hole of width and shape", obs("voran01", HOLE_WIDTH_AND_SHAPE), KORVATH_BIN, {"-s", "voran01"},
         "", {HOLE_READ, line_at("voran01", HOLE_WIDTH_AND_SHAPE, "REFHOLE")}, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Processing denied"}, {}, as_sample("voran01")},

        // Wing-chip holes (-w) judged as the cutter judges every opening: the holes of
        // the pattern that stand in the avoid circles are left out, each with a line,
        // and the rest kept, on voran01 and on the same field at Draco and at Leo I.
        // The last build wrote all 22, and brenlow skipped four and failed the file.
        {"wing-chip holes", obs("voran01", {}), KORVATH_BIN, {"-s", "-w", "voran01"}, "", WINGS_LEFT_OUT, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {}, {}, cut_wings},
        {"wing-chip holes on a field at Draco", voran01_at(17 + 20 / 60.0 + 12.4 / 3600, 57 + 54 / 60.0 + 55 / 3600.0),
         KORVATH_BIN, {"-s", "-w", "voran01"}, "", WINGS_LEFT_OUT, 0,
         {"voran01.obs", "voran01.cat", "voran01s.cat", "voran01.SMF", "voran01.obw"}, {}, {}, cut_wings},
        {"wing-chip holes on a field at Leo I", voran01_at(10 + 8 / 60.0 + 28.1 / 3600, 12 + 18 / 60.0 + 23 / 3600.0),
         KORVATH_BIN, {"-s", "-w", "voran01"}, "", WINGS_LEFT_OUT, 0,
         {"voran01.obs", "voran01.cat", "voran01s.cat", "voran01.SMF", "voran01.obw"}, {}, {}, cut_wings},

        // A round sky area is written as every area is, without a shape, and the
        // cutter cuts the rectangle it reads: korvath judges that one. The last build
        // judged the circle, which no cutter cuts, and refused both masks.
        {"a VORAN mask of alignment holes and a round sky area", round_sky_area_only, KORVATH_BIN,
         {"-s", "voran01"}, "", {" On Mask:     0       6       1\n"}, 0,
         {"voran01.cat", "voran01.SMF", "voran01.obw"}, {"No target lands"}, {}, cut},
        {"a QUILL mask of one round sky area",
         [](const kvdir& d) {
             spill(d.at("quill01.cat"), "Aq1sky     11:05:29.50 -29:37:10.0  Pri=1 Shape=0 Width=2\n");
         },
         KORVATH_BIN, {"-s", "quill01"}, "", {" On Mask:     0       0       1\n"}, 0,
         {"quill01.cat", "quill01.SMF", "quill01.obw"}, {"No object lands"}, {}, cut},

        // A flange set inside the mask circle bounds the VORAN openings and their
        // growth where the cutter bounds them. The last build grew v1g038 to 309.42 mm
        // from the centre, and brenlow skipped it off the 309 mm flange.
        {"VORAN flange inside the mask circle", data("brenlow.cfg", {{"CASE VORAN", "CASE VORAN\nFlange 309.0"}}),
         KORVATH_BIN, {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"brenlow.cfg", "voran01.SMF", "voran01.obw"}, {}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("voran01.SMF")).find("\nSLIT v1g038 "), std::string::npos);
             cut(d, r);
         }},

        // A camera of focal length 0 refuses only the observations whose instrument
        // holds it (Refused).
        {"another camera than the one of focal length 0", data("opticdef.dat", blind_camera("TELK3_cam")),
         KORVATH_BIN, {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"opticdef.dat", "voran01.SMF", "voran01.obw"}, {"INSTRUMENT"}, {blind_camera_loaded("TELK3_cam")}, cut},

        // FILENAME keeps its first 8 characters: two names alike in them name one
        // mask, which korvath says as it cuts the name and writes the mask. The last
        // build wrote the second over the first untold.
        {"two FILENAMEs alike in 8 characters", two_leo_masks, KORVATH_BIN, {"-s", "leo_mask1", "leo_mask2"}, "",
         {" ** FILENAME \"leo_mask1\" is cut to its first 8 characters, \"leo_mask\".\n",
          " * The mask of leo_mask1 is written to leo_mask.SMF.\n",
          " ** FILENAME \"leo_mask2\" is cut to its first 8 characters, \"leo_mask\".\n",
          " * The mask of leo_mask2 is written to leo_mask.SMF, in place of the one there.\n"},
         0, {"leo_mask1.obs", "leo_mask2.obs", "leo_mask.SMF", "leo_mask.obw"}, {}, {},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_NE(slurp(d.at("leo_mask.SMF")).find("NAME leo_mask\n"), std::string::npos);
             cut(d, r);
         }},

        // A byte-order mark before the first line is read as nothing. The last build
        // lost the list's first target, refused the observation file as written by
        // unknown software (and -r refused it too) and read the optical definition
        // as out of date.
        {"an observation file saved with a byte-order mark", with_mark("voran01.obs", sample("voran01")),
         KORVATH_BIN, {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Processing denied", "Written By"}, {},
         as_sample("voran01")},
        {"a target list saved with a byte-order mark", both(obs("voran01", {}), with_mark("voran01.cat", targets_first())),
         KORVATH_BIN, {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"voran01.obs", "voran01.cat", "voran01.SMF", "voran01.obw"}, {" ** Object", "skipped"}, {},
         as_bundled("voran01", "voran01.cat")},
        {"an optical definition saved with a byte-order mark",
         with_mark("opticdef.dat", slurp(std::string(VQ_DATA_DIR) + "/opticdef.dat")), KORVATH_BIN,
         {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"opticdef.dat", "voran01.SMF", "voran01.obw"}, {}, {}, as_bundled("voran01", "opticdef.dat")},
        {"a cutting configuration saved with a byte-order mark",
         with_mark("brenlow.cfg", slurp(std::string(VQ_DATA_DIR) + "/brenlow.cfg")), KORVATH_BIN,
         {"-s", "voran01"}, "", {" Writing object file with use counts to voran01.obw.\n"}, 0,
         {"brenlow.cfg", "voran01.SMF", "voran01.obw"}, {}, {}, as_bundled("voran01", "brenlow.cfg")},
        {"refresh of an observation file saved with a byte-order mark",
         with_mark("voran01.obs", sample("voran01")), PLENOR_BIN, {"-r", "voran01"}, "",
         {" == Writing to \"voran01\"\n"}, 0, {"voran01.obs"}, {" ** "}, {},
         [](const kvdir& d, const kvrun&) {
             const std::string written = slurp(d.at("voran01.obs"));
             EXPECT_EQ(written.compare(0, 11, "# Obs file "), 0) << written;
             EXPECT_NE(written.find("\nSLITSIZE  1.000 5.000 5.000 0.000\n"), std::string::npos) << written;
             const kvrun k = korvath({"-s", "voran01"}, d);
             EXPECT_EQ(k.status, 0) << k.out << k.err;
         }},

        // A comment cut by a NUL byte is told with its line, and the mask made (a
        // keyword line holding one is refused: see Refused). The last build cut it untold.
        {"a NUL byte inside a comment", obs("voran01", NUL_NOTE), KORVATH_BIN, {"-s", "voran01"}, "",
         {" ** Line holds a NUL byte at character 24; the comment is read up to it.\n",
          line_at("voran01", NUL_NOTE, "# Bundled"), " Writing object file with use counts to voran01.obw.\n"},
         0, {"voran01.obs", "voran01.SMF", "voran01.obw"}, {"Processing denied"}, {}, as_sample("voran01")},

        // A quick look of a field where nothing lands shows the plot window, here
        // without a display to open it on.
        {"quick look where nothing lands", obs("telk301", {{"CENTER", "CENTER 22:58:48.400 -33:48:00.00"}}),
         KORVATH_BIN, {"-q", "telk301"}, "",
         {" On Mask:     0       0       0\n", " ** No object lands on the mask of telk301.\n"}, 4,
         {"telk301.obs"}, {"Processing denied"}, {"Interface: GWX_InitXlib() failed\n"}},
    };
    for (runrow& r : void_list_rows())
        rows.push_back(std::move(r));
    for (runrow& r : cut_record_rows())
        rows.push_back(std::move(r));
    return rows;
}
