// Observation files the generator refuses, each with its message, no output file
// and a non-zero exit status; and the warnings and questions that let a file pass.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "korvath.h"
#include "kvtest.h"

namespace {

struct refusal {
    const char* what;
    std::string stem;     // bundled sample the file is made from
    std::string file;     // name of the file written (stem when empty)
    edits change;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> said;  // lines expected on standard output, in order
    int status;
    std::string made = "";          // the SMDF expected when the file passes
    std::string absent = "";        // a text that must not be said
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

std::vector<std::string> written(const kvdir& dir, const std::string& name)
{
    std::vector<std::string> v;
    for (const char* ext : {".SMF", ".obw", ".obx"})
        if (dir.has(name + ext)) v.push_back(name + ext);
    return v;
}

void run_case(const refusal& c)
{
    kvdir dir;
    std::string file = c.file.empty() ? c.stem : c.file;
    spill(dir.at(file + ".obs"), sample(c.stem, c.change));
    std::vector<std::string> args = {"-s"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(file);
    kvrun r = korvath(args, dir, c.input);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    expect_in_order(r.out, c.said, c.what);
    if (!c.absent.empty()) {
        EXPECT_EQ(r.out.find(c.absent), std::string::npos) << c.what;
    }
    if (!c.made.empty()) {
        EXPECT_TRUE(dir.has(c.made)) << c.what;
    }
    if (c.status != KV_OK) {
        EXPECT_TRUE(written(dir, c.stem).empty()) << c.what;
        EXPECT_TRUE(written(dir, file).empty()) << c.what;
    }
}

const std::string TELE_NO =
    " ** Telescope incompatable with instrument - Corvalen2 for VORAN_sc \a!\n"
    " -- Is this intentional?  Please change TELESCOPE line in .obs file.\n";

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
        {"unknown producer", "telk301", "", {{"# Written By:", ""}}, {}, "",
         {" ** Sorry.  The Unknown software version 1.00\n  which produced ",
          "/telk301.obs is Unknown.\n  Please fix that.  Processing denied.\n"},
         KV_REFUSED},
        {"obsolete producer", "telk301", "", {{"# Written By:", "# Written By:  Plenor 4.50"}}, {}, "",
         {" ** Sorry.  The Plenor software version 4.50\n  which produced ",
          "/telk301.obs is Obsolete.\n  Please fix that.  Processing denied.\n"},
         KV_REFUSED},
        {"telescope answered y", "voran01", "", {{"TELESCOPE", "TELESCOPE Corvalen2"}}, {}, "y\n",
         {TELE_NO}, KV_REFUSED},
        {"telescope at end of input", "voran01", "", {{"TELESCOPE", "TELESCOPE Corvalen2"}}, {}, "",
         {TELE_NO}, KV_REFUSED},
        // The rest of an over-long answer is not the answer to the next question.
        {"long answer", "voran01", "", {{"TELESCOPE", "TELESCOPE Corvalen2"}, {"UNCUTLEFT", "UNCUTLEFT 2"}},
         {}, "YES" + std::string(26, ' ') + "yes please\nno\n",
         {" -- Is this intentional? ", " ** Do you wish to continue [no|yes] ? "}, KV_REFUSED},
        {"other instrument", "brisa01", "", {}, {}, "",
         {" Unknown instrument BRISA.\n"
          " ** Telescope incompatable with instrument - Corvalen for BRISA \a!\n"
          " -- Is this intentional?  Please change TELESCOPE line in .obs file.\n"},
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
// stream, the files are complete, the next file is still made, and the status says
// so unless a file was refused.
TEST(Refusal, NoDisplay)
{
    kvdir dir;
    kvrun r = korvath({"telk301", "telk201"}, dir);
    EXPECT_EQ(r.status, KV_NOWINDOW);
    EXPECT_NE(r.err.find("Interface: GWX_InitXlib() failed\n"), std::string::npos) << r.err;
    EXPECT_TRUE(dir.has("telk301.SMF"));
    EXPECT_TRUE(dir.has("telk201.SMF"));
    r = korvath({"voran01"}, dir, "", {{"DISPLAY", ":77"}});
    EXPECT_EQ(r.status, KV_NOWINDOW);
    EXPECT_NE(r.err.find("Interface: GWX_InitXlib(:77) failed\n"), std::string::npos) << r.err;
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
