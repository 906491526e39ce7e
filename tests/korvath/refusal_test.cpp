// Observation files the generator refuses, each with its message, no output file
// and a non-zero exit status; and the warnings and questions that let a file pass.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/constants.h"
#include "engine/skypos.h"
#include "korvath.h"
#include "kvoptics.h"
#include "kvtest.h"

namespace {

struct refusal {
    const char* what;
    std::string stem;     // bundled sample the file is made from (none: not written)
    std::string file;     // name of the file written and named (stem when empty)
    edits change;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> said;  // lines expected on standard output, in order
    int status;
    std::string made = "";          // the SMDF expected when the file passes
    std::string absent = "";        // a text that must not be said
    // Altered bundled data beside the observation: its object list (its stem's
    // OBJFILE) and the optical definition, which the run then finds first.
    std::string list = "";
    edits list_change = {};
    edits optic_change = {};
    std::vector<std::string> told = {};  // texts expected on standard error, in order
    // Files the run leaves beside its inputs (checked when given, and for every
    // refused file, which leaves nothing: no output and no temporary file).
    std::optional<std::vector<std::string>> left = std::nullopt;
    std::function<void(const kvdir&)> prepare = nullptr;
    std::function<void(const kvdir&)> after = nullptr;  // checks of what was written
};

// Each expected text appears, in the given order.
void expect_in_order(const std::string& out, const std::vector<std::string>& said, const char* what)
{
    size_t at = 0;
    for (const std::string& s : said) {
        size_t k = out.find(s, at);
        EXPECT_NE(k, std::string::npos) << what << ": missing \"" << s << "\" in\n" << out;
        if (k != std::string::npos) at = k + s.size();
    }
}

// The files in dir, by name, sorted.
std::vector<std::string> listing(const kvdir& dir)
{
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

void run_case(const refusal& c)
{
    kvdir dir;
    std::string file = c.file.empty() ? c.stem : c.file;
    if (!c.stem.empty()) spill(dir.at(file + ".obs"), sample(c.stem, c.change));
    if (!c.list.empty())
        spill(dir.at(c.list), altered(std::string(VQ_DATA_DIR) + "/" + c.list, c.list_change));
    if (!c.optic_change.empty())
        spill(dir.at("opticdef.dat"), altered(std::string(VQ_DATA_DIR) + "/opticdef.dat", c.optic_change));
    if (c.prepare) c.prepare(dir);
    const std::vector<std::string> inputs = listing(dir);
    std::vector<std::string> args = {"-s"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(file);
    kvrun r = korvath(args, dir, c.input);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    expect_in_order(r.out, c.said, c.what);
    expect_in_order(r.err, c.told, c.what);
    if (!c.absent.empty()) {
        EXPECT_EQ(r.out.find(c.absent), std::string::npos) << c.what;
    }
    if (!c.made.empty()) {
        EXPECT_TRUE(dir.has(c.made)) << c.what;
    }
    // A refusal leaves nothing, and says so last.
    const std::string nothing = " -- Nothing written for " + file + ".\n";
    if (c.status == KV_REFUSED && !c.left) {
        const bool last = r.out.size() >= nothing.size() &&
                          r.out.compare(r.out.size() - nothing.size(), nothing.size(), nothing) == 0;
        EXPECT_TRUE(last) << c.what << "\n" << r.out;
    }
    if (c.status != KV_OK || c.left) {
        std::vector<std::string> now = listing(dir), left;
        std::set_difference(now.begin(), now.end(), inputs.begin(), inputs.end(),
                            std::back_inserter(left));
        std::vector<std::string> want = c.left.value_or(std::vector<std::string>{});
        std::sort(want.begin(), want.end());
        EXPECT_EQ(left, want) << c.what;
    }
    if (c.after) c.after(dir);
}

const std::string TELE_NO =
    " ** Telescope incompatable with instrument - Corvalen2 for VORAN_sc \a!\n"
    " -- Is this intentional?  Please change TELESCOPE line in .obs file.\n";
// With no answer at all, what follows the question starts a line of its own.
const std::string TELE_NONE =
    " ** Telescope incompatable with instrument - Corvalen2 for VORAN_sc \a!\n"
    " -- Is this intentional? \n Please change TELESCOPE line in .obs file.\n";

}  // namespace

TEST(Refusal, Table)
{
    const std::vector<refusal> cases = {
        {"no instrument", "telk301", "", {{"INSTRUMENT", "INSTRUMENT nope"}}, {}, "",
         {" **Instrument nope not found.", " ** Sorry, no instrument found in telk301\n"}, KV_REFUSED},
        {"no disperser", "telk301", "", {{"DISPERSER", "DISPERSER nope"}}, {}, "",
         {" ** Sorry, no disperser found for telk301\n"}, KV_REFUSED},
        {"file name", "telk301", "abc12345", {{"FILENAME", "FILENAME abc1234"}}, {}, "",
         {" ** File name error.  Reading \"abc12345\"\n"
          "   -- has internal file name: \"abc1234\".\n"
          "  Names must match.  Processing denied.\n"
          "  (Use -m flag to bypass this test).\n"},
         KV_REFUSED},
        // A '_' of FILENAME stands for a blank of the file's name, for no other
        // character, and a blank of FILENAME for no '_'.
        {"file name with '_' for another character", "telk301", "myxfield", {{"FILENAME", "FILENAME my_field"}}, {},
         "", {"   -- has internal file name: \"my_field\".\n  Names must match."}, KV_REFUSED},
        {"file name with a blank for '_'", "telk301", "my_field", {{"FILENAME", "FILENAME my field"}}, {}, "",
         {"   -- has internal file name: \"my field\".\n  Names must match."}, KV_REFUSED},
        {"unknown producer", "telk301", "", {{"# Written By:", ""}}, {}, "",
         {" ** Sorry.  The Unknown software version 1.00\n  which produced ",
          "/telk301.obs is Unknown.\n  Please fix that.  Processing denied.\n"
          "  To fix it: plenor -r telk301 checks the file and writes it with the designer's \"# Written By:\" line.\n"},
         KV_REFUSED},
        {"obsolete producer", "telk301", "", {{"# Written By:", "# Written By:  Plenor 4.50"}}, {}, "",
         {" ** Sorry.  The Plenor software version 4.50\n  which produced ",
          "/telk301.obs is Obsolete.\n  Please fix that.  Processing denied.\n"
          "  To fix it: plenor -r telk301 checks the file and writes it with the designer's \"# Written By:\" line.\n"},
         KV_REFUSED},
        {"telescope answered y", "voran01", "", {{"TELESCOPE", "TELESCOPE Corvalen2"}}, {}, "y\n",
         {TELE_NO}, KV_REFUSED},
        {"telescope at end of input", "voran01", "", {{"TELESCOPE", "TELESCOPE Corvalen2"}}, {}, "",
         {TELE_NONE}, KV_REFUSED},
        // The rest of an over-long answer is not the answer to the next question.
        {"long answer", "voran01", "", {{"TELESCOPE", "TELESCOPE Corvalen2"}, {"UNCUTLEFT", "UNCUTLEFT 2"}},
         {}, "YES" + std::string(26, ' ') + "yes please\nno\n",
         {" -- Is this intentional? ", " ** Do you wish to continue [no|yes] ? "}, KV_REFUSED},
        {"other instrument", "brisa01", "", {}, {}, "",
         {" Unknown instrument BRISA.\n"
          " ** Telescope incompatable with instrument - Corvalen for BRISA \a!\n"
          " -- Is this intentional? \n Please change TELESCOPE line in .obs file.\n"},
         KV_REFUSED},
        {"blue limit", "telk301", "", {{"WLIMIT", "WLIMIT 3398.9 8000"}}, {}, "",
         {"** Wavelength limits out of bounds.\n"}, KV_REFUSED},
        {"red limit", "telk301", "", {{"WLIMIT", "WLIMIT 4000 12000.1"}}, {}, "",
         {"** Wavelength limits out of bounds.\n"}, KV_REFUSED},
        {"detector limits", "telk301", "", {{"DLIMIT", "DLIMIT 3000 8000"}}, {}, "",
         {"** Detector wavelength limits out of bounds.\n"}, KV_REFUSED},
        {"centre wavelength", "voran02", "", {{"WAVELENGTH", "WAVELENGTH 12500"}}, {}, "",
         {"** Center wavelength out of bounds.\n"}, KV_REFUSED},
        {"rotator", "telk301", "", {{"#!", "#! Rotator conflict from Horizon to Horizon at dawn"}}, {},
         "",
         {"** Found Rotator conflict from Horizon to Horizon,\n"
          "**  OR the field is too far north to be observed.\n"},
         KV_REFUSED},
        {"guide stars", "voran01", "", {{"GS1", ""}, {"GS2", ""}}, {}, "",
         {" GS1 missing.", "\n ***  --  --  --  --  --  --  --  ***\n"
                           " *** Please select 2 guide stars! ***\n"
                           " ***  --  --  --  --  --  --  --  ***\n\n"},
         KV_REFUSED},
        {"guide star out of its window", "voran01", "", {{"GS2", "GS2 03:32:25.513 -28:30:00.00 2000.0"}},
         {}, "", {" GS2 at", " is bad", " *** Please select 2 guide stars! ***\n"}, KV_REFUSED},
        {"uncut length without nod and shuffle", "voran01", "", {{"UNCUTLEFT", "UNCUTLEFT 2"}}, {}, "",
         {" \n **  *  *  *  *  *  *  *  *  *  *  *  *  *  **\n"
          " **  An uncut length is specified, but the  **\n"
          " **  Nod & Shuffle mode is not selected.    **\n"
          " ** This is likely a mistake, please check. **\n"
          " **  *  *  *  *  *  *  *  *  *  *  *  *  *  **\n"
          " ** Do you wish to continue [no|yes] ? "},
         KV_REFUSED},
        {"wavelength bounds inclusive, spectra too long", "telk301", "",
         {{"WLIMIT", "WLIMIT 3399 12000"}}, {}, "",
         {"** !! Spectral range is too large.\n"
          "  All spectra are too large for the detector.\n"
          "  Reduce wavelength limits or dispersion!\n"},
         KV_REFUSED, "", "out of bounds"},
        {"alignment count", "brisa01", "", {{"REFLIMIT", "REFLIMIT 99"}}, {}, "yes\n",
         {" \n ** * * * * * * * *  ERROR  * * * * * * * * **\n"
          " **  3 alignment objects exist on the mask! **\n"
          " **    This mask may not be observable!     **\n"
          " ** * * * * * * * * * * * * * * * * * * * * **\n"
          " \n ** Do you wish to continue [no|yes] ? "},
         KV_REFUSED},
    };
    for (const refusal& c : cases) run_case(c);
}

// Warnings and questions that let the file through.
TEST(Refusal, Passing)
{
    const std::vector<refusal> cases = {
        {"older producer", "telk301", "", {{"# Written By:", "# Written By:  Plenor 4.69"}}, {}, "",
         {" * Warning!  The Plenor software version 4.69\n  which produced ",
          "/telk301.obs is Older.\n  For best results, use Current software.\n"},
         KV_OK, "telk301.SMF"},
        {"newer producer", "telk301", "", {{"# Written By:", "# Written By:  Plenor 4.80"}}, {}, "",
         {" * Warning!  The Plenor software version 4.80\n", " is Beta (test).\n"}, KV_OK,
         "telk301.SMF"},
        {"quick look skips the producer", "telk301", "", {{"# Written By:", ""}}, {"-q"}, "",
         {" Objects - Slits  Alignment Other\n"}, KV_OK, "", " Writing object file"},
        {"file name test bypassed", "telk301", "abc12345", {{"FILENAME", "FILENAME abc1234"}}, {"-m"},
         "", {" Writing object file with use counts to abc1234.obw.\n"}, KV_OK, "abc1234.SMF"},
        {"telescope answered YES", "voran01", "", {{"TELESCOPE", "TELESCOPE Corvalen2"}}, {}, "YES\n",
         {" -- Is this intentional? "}, KV_OK, "voran01.SMF"},
        {"guide stars in a quick look", "voran01", "", {{"GS1", ""}, {"GS2", ""}}, {"-q"}, "",
         {" *** Please select 2 guide stars! ***\n", " Objects - Slits  Alignment Other\n"}, KV_OK,
         "", " Writing object file"},
        {"alignment error, no question", "brisa01", "", {{"REFLIMIT", "REFLIMIT 99"}}, {"-C"}, "yes\n",
         {" **  3 alignment objects exist on the mask! **\n"}, KV_OK, "brisa01.SMF",
         "[no|yes]"},
        {"alignment error confirmed", "brisa01", "", {{"REFLIMIT", "REFLIMIT 99"}}, {}, "yes\nyes\n",
         {" ** Do you wish to continue [no|yes] ? "}, KV_OK, "brisa01.SMF"},
        {"no alignment wanted", "quill01", "", {}, {}, "",
         {" ** Special Mask with NO ALIGNMENT (Position Independent)\n"}, KV_OK, "quill01.SMF",
         "[no|yes]"},
    };
    for (const refusal& c : cases) run_case(c);
}

// Mended: -q wrote the use counts, so every preview counted as a use of its objects.
// A quick look writes neither SMDF nor object files; -f adds the objects on the mask
// to a real run.
TEST(Refusal, QuickLookAndObjectFile)
{
    kvdir dir;
    kvrun r = korvath({"-s", "-q", "-r", "-f", "telk301"}, dir);
    EXPECT_EQ(r.status, KV_OK);
    EXPECT_FALSE(dir.has("telk301.obw"));
    EXPECT_FALSE(dir.has("telk301.SMF"));
    EXPECT_FALSE(dir.has("telk301.obx"));
    r = korvath({"-s", "-f", "telk301"}, dir);
    EXPECT_EQ(r.status, KV_OK);
    EXPECT_TRUE(dir.has("telk301.obx"));
    EXPECT_TRUE(dir.has("telk301.SMF"));
}

// A refused file does not stop the files after it, but the status tells of it.
TEST(Refusal, LaterFilesGoOn)
{
    kvdir dir;
    kvrun r = korvath({"-s", "nosuch", "telk301"}, dir);
    EXPECT_EQ(r.status, KV_REFUSED);
    EXPECT_NE(r.out.find(" ** Could not find a \"nosuch\" obs file.\n"), std::string::npos);
    EXPECT_TRUE(dir.has("telk301.SMF"));
}

// An object file that cannot take the place of the old one fails the file; the
// mask is made all the same.
TEST(Refusal, ObjectFileNotWritten)
{
    kvdir dir;
    ASSERT_EQ(mkdir(dir.at("telk301.obw").c_str(), 0755), 0);
    kvrun r = korvath({"-s", "telk301"}, dir);
    EXPECT_EQ(r.status, KV_REFUSED);
    EXPECT_NE(r.out.find(" ** Object file telk301.obw not written.\n"), std::string::npos) << r.out;
    EXPECT_TRUE(dir.has("telk301.SMF"));
}

// Without -s and without a display the window cannot open: said on the error
// stream with what to do, the files are complete, the next file is still made, and
// the status says so unless a file was refused.
TEST(Refusal, NoDisplay)
{
    const std::string todo =
        " ** No window: set DISPLAY to an X display, or run \"korvath -s\" to make the masks without one.\n";
    kvdir dir;
    kvrun r = korvath({"telk301", "telk201"}, dir);
    EXPECT_EQ(r.status, KV_NOWINDOW);
    EXPECT_NE(r.err.find("Interface: GWX_InitXlib() failed\n" + todo), std::string::npos) << r.err;
    EXPECT_TRUE(dir.has("telk301.SMF"));
    EXPECT_TRUE(dir.has("telk201.SMF"));
    r = korvath({"voran01"}, dir, "", {{"DISPLAY", ":77"}});
    EXPECT_EQ(r.status, KV_NOWINDOW);
    EXPECT_NE(r.err.find("Interface: GWX_InitXlib(:77) failed\n" + todo), std::string::npos) << r.err;
    EXPECT_TRUE(dir.has("voran01.SMF"));
    r = korvath({"nosuch", "telk301"}, dir);
    EXPECT_EQ(r.status, KV_REFUSED);
}

// The test build (a program name beginning "tkorvath"): -g makes missing guide
// stars a warning and writes no SMDF; -S after it writes the SMDF after all.
TEST(Refusal, TestBuildGuideStars)
{
    kvdir dir;
    std::string link = dir.at("tkorvath");
    ASSERT_EQ(symlink(KORVATH_BIN, link.c_str()), 0);
    spill(dir.at("voran01.obs"), sample("voran01", {{"GS1", ""}, {"GS2", ""}}));
    kvrun r = korvath({"-s", "-g", "voran01"}, dir, "", {}, link);
    EXPECT_EQ(r.status, KV_OK) << r.out;
    expect_in_order(r.out, {" *** Please select 2 guide stars! ***\n",
                            " ** No Mask Definition file written! **\n"}, "-g");
    EXPECT_TRUE(dir.has("voran01.obw"));
    EXPECT_FALSE(dir.has("voran01.SMF"));
    r = korvath({"-s", "-g", "-S", "voran01"}, dir, "", {}, link);
    EXPECT_EQ(r.status, KV_OK) << r.out;
    EXPECT_EQ(r.out.find(" ** No Mask Definition file written! **"), std::string::npos);
    EXPECT_TRUE(dir.has("voran01.SMF"));
    r = korvath({"-s", "-g", "voran01"}, dir);
    EXPECT_EQ(r.status, KV_REFUSED) << "-g outside the test build";
    r = korvath({"-d1", "-h"}, dir, "", {}, link);
    EXPECT_EQ(r.out.rfind(" Mask Generation, Version 2.28.93   (Test Version)\n", 0), 0u);
    EXPECT_NE(r.out.find("\n     -g = Guide star unneeded and omit .SMF output."), std::string::npos);
}

namespace {

// The text "hours degrees" of the sky position that the bundled observation stem
// puts at mask point p (mm).
std::string sky_at(const std::string& stem, vect2 p)
{
    element* gs = optics();
    FILE* f = fopen((std::string(VQ_DATA_DIR) + "/" + stem + ".obs").c_str(), "r");
    testing::internal::CaptureStdout();
    Obs* a = read_obsfile(f, gs);
    testing::internal::GetCapturedStdout();
    fclose(f);
    double ra, dec;
    unmaskvect(a, p, &ra, &dec);
    kill_obs(a);
    char t[64];
    snprintf(t, sizeof t, "%.9f %.9f", ra / H2R, dec / D2R);
    return t;
}

// The SLIT lines of a written SMDF, split into their words.
std::vector<std::vector<std::string>> slit_lines(const std::string& smdf)
{
    std::vector<std::vector<std::string>> v;
    std::istringstream in(smdf);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("SLIT ", 0) == 0) {
            std::istringstream w(l);
            v.emplace_back(std::istream_iterator<std::string>(w), std::istream_iterator<std::string>());
        }
    return v;
}

const std::string REFUSED = " ** Lines or values of telk301 were refused.  Processing denied.\n";
const std::string NO_OBJECTS = " ** No objects for telk301: ";
const std::string NOTHING_LANDS = " ** No object lands on the mask of telk301.  Processing denied.\n";

}  // namespace

// Bundled files altered the way a new user or a mutation might, each with what it
// says, its exit status and the files it leaves (a refused file leaves none, not
// even a temporary file).
TEST(Refusal, AlteredBundledFiles)
{
    const std::string edge = "@edge " + sky_at("brisa01", {0, 62}) + " -3";
    const std::string longtitle = "TITLE " + std::string(5000, 't') + " OBJFILE evil.cat";
    const std::string size_range = " is out of range (-3600 to 3600 arcsec); line ignored.\n";
    const std::string hours = " is out of range (0 to 24 hours); line ignored.\n";
    const std::string orders = " is out of range for TELK3_Low (-19 to 19); line ignored.\n";
    const std::string centre_at = "/telk301.obs line " + std::to_string(line_of(sample("telk301"), "CENTER")) + ".\n";
    const std::string turn = " is out of range (below 1e9 degrees either way at five decimals); line ignored.\n";
    const std::string position_at = "/telk301.obs line " + std::to_string(line_of(sample("telk301"), "POSITION")) + ".\n";
    const std::vector<refusal> cases = {
        // The BRISA plate is smaller than the 88 mm circle that bounded its objects.
        {"off the BRISA plate", "brisa01", "", {}, {"-d2"}, "yes\n",
         {" Object \"edge\" outside mask boundary.\n"}, KV_OK, "brisa01.SMF", "", "brisa01.cat",
         {{"@edge", edge}}, {}, {}, std::vector<std::string>{"brisa01.SMF", "brisa01.obw"}, nullptr,
         [](const kvdir& d) {
             for (const auto& w : slit_lines(slurp(d.at("brisa01.SMF")))) EXPECT_NE(w.at(1), "edge");
         }},
        // Values out of range.
        {"slit length beyond the mask", "telk301", "", {{"SLITSIZE", "SLITSIZE  1.000 -4000.0 4.000 0.000"}},
         {}, "", {" ** SLITSIZE size \"-4000.0\"" + size_range, REFUSED}, KV_REFUSED},
        // (Mended: such a record denied the whole observation; it is kept, and the
        // object is left off the mask.)
        {"absurd object length", "telk301", "", {}, {}, "", {" -Object t3g001 slit size beyond the mask.\n"},
         KV_OK, "telk301.SMF", "record skipped", "telk301.cat",
         {{"@t3g001", "@t3g001 22:58:49.36 -34:47:50.9 -3 Alen=1e300"}}},
        {"instrument contains itself", "telk301", "", {}, {}, "",
         {" ** \"opticdef.dat\" was read, but refused for what is named above.\n",
          " -- Nothing written for telk301.\n"},
         KV_NODATA, "", "", "", {},
         {{"Instrument TELK3_NOR", "Instrument TELK3_NOR TELK_coll GRISM TELK3_cam TELK3_det TELK3_NOR"}},
         {" ** opticdef.dat line 111: instrument \"TELK3_NOR\" contains itself.\n"}},
        // Openings of no length, bare comment marks, subfields without transform.
        {"opening of no length", "voran01", "", {}, {"-d1"}, "", {}, KV_OK, "voran01.SMF",
         "\"v1g001\" in an avoidance", "voran01.cat",
         {{"@v1g001", "@v1g001    03:32:11.99 -27:50:34.1  1 Alen=0 Blen=0"}}},
        {"bare comment mark", "telk301", "", {}, {}, "", {}, KV_OK, "telk301.SMF", "", "telk301.cat",
         {{"@t3g001", "@t3g001    22:58:49.36 -34:47:50.9 !"}}, {}, {}, std::nullopt, nullptr,
         [](const kvdir& d) { EXPECT_EQ(slurp(d.at("telk301.obw")).find("Pri=0"), std::string::npos); }},
        {"subfield without transform", "quill01", "", {}, {}, "", {}, KV_OK, "quill01.SMF", "", "", {},
         {{"  tran  2", ""}}, {}, std::nullopt, nullptr,
         [](const kvdir& d) {
             auto slits = slit_lines(slurp(d.at("quill01.SMF")));
             EXPECT_FALSE(slits.empty());
             for (const auto& w : slits) {
                 EXPECT_GT(std::stod(w.at(7)), 0) << w.at(1);
                 EXPECT_GT(std::stod(w.at(8)), 0) << w.at(1);
             }
         }},
        // The QUILL piece is 102.5 mm wide: a slice laid across its outline keeps the
        // objects whose openings would cross it off the mask, in the slicer-aperture
        // mode the slice's own area; the mask is made of the rest.
        {"a slice across the QUILL piece", "quill01", "", {}, {"-d2"}, "",
         {" Object \"q1k07\" outside mask boundary.\n"}, KV_OK, "quill01.SMF", "", "", {},
         {{"  tran  4", "  tran  4 2  52 -6   1 0  0 0"}}, {},
         std::vector<std::string>{"quill01.SMF", "quill01.obw"}, nullptr,
         [](const kvdir& d) {
             std::set<std::string> names;
             for (const auto& w : slit_lines(slurp(d.at("quill01.SMF")))) names.insert(w.at(1));
             EXPECT_EQ(names.count("q1k07"), 0u);
             EXPECT_EQ(names.count("q1k01"), 1u);
         }},
        {"a slicer-aperture slice across the QUILL piece", "quill01", "", {{"INSTRUMENT", "INSTRUMENT VORAN_gdl"}},
         {"-d2"}, "", {" Object \"subfld04\" outside mask boundary.\n"}, KV_OK, "quill01.SMF", "", "", {},
         {{"  tran  4", "  tran  4 2  42 -6   1 0  0 0"}}, {}, std::vector<std::string>{"quill01.SMF"}, nullptr,
         [](const kvdir& d) {
             const std::string smf = slurp(d.at("quill01.SMF"));
             EXPECT_EQ(smf.find("AREA subfld04 "), std::string::npos);
             EXPECT_NE(smf.find("AREA subfld03 "), std::string::npos);
         }},
        // Long lines.
        {"long observation line", "telk301", "", {{"TITLE", longtitle}}, {}, "",
         {" ** Line longer than 4096 characters; line ignored.\n", "/telk301.obs line 5.\n", REFUSED},
         KV_REFUSED},
        {"long object-list line", "telk301", "", {}, {}, "",
         {" ** Line longer than 4096 characters; line ignored.\n", "/telk301.cat line 5.\n", REFUSED},
         KV_REFUSED, "", "", "telk301.cat", {{"@t3g001", "@t3g001 22:58:49.36 -34:47:50.9 " + std::string(5000, ' ') + "-3"}}},
        // An optical definition the reader could not take whole is refused whole.
        {"long optical definition line", "telk301", "", {}, {}, "",
         {" ** \"opticdef.dat\" was read, but refused for what is named above.\n",
          " -- Nothing written for telk301.\n"},
         KV_NODATA, "", "", "", {},
         {{"long", std::string(800, 'x') + " Instrument TELK3_NOR TELK_coll GRISM TELK3_cam"}},
         {" ** opticdef.dat line 124: longer than 759 characters; line ignored.\n"}},
        // Inputs that are not regular files.
        {"a device", "", "/dev/zero", {}, {}, "", {" ** Could not find a \"/dev/zero\" obs file.\n"},
         KV_REFUSED, "", "", "", {}, {}, {"Opening \"/dev/zero\": not a regular file\n"}},
        {"a FIFO", "", "pipe", {}, {}, "", {" ** Could not find a \"pipe\" obs file.\n"}, KV_REFUSED, "", "",
         "", {}, {}, {"/pipe.obs\": not a regular file\n"}, std::nullopt,
         [](const kvdir& d) { ASSERT_EQ(mkfifo(d.at("pipe.obs").c_str(), 0600), 0); }},
        {"a folder", "", "folder", {}, {}, "", {" ** Could not find a \"folder\" obs file.\n"}, KV_REFUSED,
         "", "", "", {}, {}, {"/folder.obs\": not a regular file\n"}, std::nullopt,
         [](const kvdir& d) { std::filesystem::create_directory(d.at("folder.obs")); }},
        {"object list a FIFO", "telk301", "", {}, {}, "",
         {" ** Object file telk301.cat cannot be read.\n", NO_OBJECTS + "none of its object lists can be read."},
         KV_REFUSED, "", "", "", {}, {}, {"/telk301.cat\": not a regular file\n"}, std::nullopt,
         [](const kvdir& d) { ASSERT_EQ(mkfifo(d.at("telk301.cat").c_str(), 0600), 0); }},
        {"optical definition a folder", "telk301", "", {}, {}, "",
         {" ** Could not read \"opticdef.dat\".\n", " -- Nothing written for telk301.\n"}, KV_NODATA, "",
         "was read, but refused", "", {}, {}, {"Opening \"opticdef.dat\": not a regular file\n"}, std::nullopt,
         [](const kvdir& d) { std::filesystem::create_directory(d.at("opticdef.dat")); }},
        // A field centre off the sky or never given, and orders no grating has
        // (TELK3_Low: 300 lines/mm, orders -19 to 19), gave empty masks.
        {"centre off the sky", "telk301", "", {{"CENTER", "CENTER 25:00:00 +91:00:00"}}, {}, "",
         {" ** CENTER R.A. \"25:00:00\"" + hours, centre_at, REFUSED}, KV_REFUSED},
        {"centre of nines", "telk301", "", {{"CENTER", "CENTER 99:99:99 -99:99:99"}}, {}, "",
         {" ** CENTER R.A. \"99:99:99\" does not read (minutes and seconds below 60, not \"99\"); line ignored.\n",
          centre_at, REFUSED},
         KV_REFUSED},
        {"declination past the pole", "telk301", "", {{"CENTER", "CENTER 22:58:48.4 -90:00:00.1"}}, {},
         "", {" ** CENTER Dec. \"-90:00:00.1\" is out of range (-90 to +90 degrees); line ignored.\n",
              centre_at, REFUSED},
         KV_REFUSED},
        // Any position angle the file's five decimals hold is taken, past a turn too;
        // one of 23 digits is not.
        {"position angle past a turn", "telk301", "", {{"POSITION", "POSITION 360.001"}}, {}, "", {}, KV_OK,
         "telk301.SMF", " ** POSITION"},
        {"position angle of 23 digits", "telk301", "", {{"POSITION", "POSITION -99999999999999999999999"}}, {},
         "", {" ** POSITION \"-99999999999999999999999\"" + turn, position_at, REFUSED}, KV_REFUSED},
        {"position angle of a whole turn", "telk301", "", {{"POSITION", "POSITION 360"}}, {}, "", {}, KV_OK,
         "telk301.SMF", " ** POSITION"},
        {"position angle of a whole turn back", "telk301", "", {{"POSITION", "POSITION -360"}}, {}, "", {}, KV_OK,
         "telk301.SMF", " ** POSITION"},
        {"no CENTER line", "telk301", "", {{"CENTER", ""}}, {}, "",
         {"/telk301.obs has no CENTER line: the field centre is not given.  Processing denied.\n"},
         KV_REFUSED},
        {"highest order", "telk301", "", {{"ORDER", "ORDER 2147483647"}}, {}, "",
         {" ** ORDER \"2147483647\"" + orders, REFUSED}, KV_REFUSED},
        {"lowest order", "telk301", "", {{"ORDER", "ORDER -2147483648"}}, {}, "",
         {" ** ORDER \"-2147483648\"" + orders, REFUSED}, KV_REFUSED},
        {"order just past the grating's", "telk301", "", {{"ORDER", "ORDER 20"}}, {}, "",
         {" ** ORDER \"20\"" + orders, REFUSED}, KV_REFUSED},
        // In range, and the file is judged further on.
        {"the grating's highest order", "telk301", "", {{"ORDER", "ORDER 19"}}, {}, "",
         {"** Center wavelength out of bounds.\n"}, KV_REFUSED, "", " ** ORDER"},
        // (Its targets' spectra all fall off the detector: a mask of alignment holes.)
        {"order 2", "telk301", "", {{"ORDER", "ORDER 2"}}, {}, "",
         {" On Mask:     0       4       0\n", " ** No target lands on the mask of telk301"}, KV_REFUSED, "",
         " ** ORDER"},
        // A mask on which nothing lands is not written, nor are its use counts.
        {"centre at the south pole", "telk301", "", {{"CENTER", "CENTER 0:00:00 -90:00:00"}}, {}, "",
         {" On Mask:     0       0       0\n", NOTHING_LANDS}, KV_REFUSED, "", "out of range"},
        {"centre a degree from its objects", "telk301", "", {{"CENTER", "CENTER 22:58:48.400 -33:48:00.00"}},
         {}, "", {" On Mask:     0       0       0\n", NOTHING_LANDS}, KV_REFUSED},
        // Observations without objects.
        {"no object list", "telk301", "", {{"OBJFILE", ""}}, {}, "",
         {NO_OBJECTS + "no object list is named.  Processing denied.\n"}, KV_REFUSED},
        {"object list not found", "telk301", "", {{"OBJFILE", "OBJFILE nope.cat"}}, {}, "",
         {" ** Object file nope.cat not found.\n",
          "/telk301.obs line " + std::to_string(line_of(sample("telk301"), "OBJFILE")) + ".\n",
          NO_OBJECTS + "none of its object lists can be read.  Processing denied.\n"},
         KV_REFUSED},
        {"object list without objects", "telk301", "", {}, {}, "",
         {" ** Object file telk301.cat gives no object: only comments.\n",
          NO_OBJECTS + "its object lists give none: telk301.cat (line " +
              std::to_string(line_of(sample("telk301"), "OBJFILE")) + ", only comments).  Processing denied.\n"},
         KV_REFUSED, "", "", "", {}, {},
         {}, std::nullopt, [](const kvdir& d) { spill(d.at("telk301.cat"), "! nothing here\n#@x 1 2\n"); }},
        // A quick look is no use of its objects.
        {"quick look", "telk301", "", {}, {"-q"}, "", {}, KV_OK, "", " Writing object file", "", {}, {}, {},
         std::vector<std::string>{}},
    };
    for (const refusal& c : cases) run_case(c);
}
