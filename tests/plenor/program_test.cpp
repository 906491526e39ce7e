// The built plenor: help texts, the refresh of every bundled sample (which korvath
// then takes as it took the original), a refresh that fails its checks, the file
// loop with its prompts, the settings from the environment and the exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "filemodes.h"
#include "kvtest.h"
#include "plenor.h"
#include "signcheck.h"

namespace {

const char HELP[] =
    "\n  Parameters are: "
    "\n     Observation file (optional) "
    "\n    Inputs are prompted for if not given."
    "\n   Switches"
    "%c"
    "\n     -d* = Set debug level to (*), -9 to 15 [1]"
    "\n     -f* = Set font height to (*), 1 to 999 [18]"
    "\n     -h  = Display this help"
    "\n     -s  = Use opticdef.tst instead of .dat"
    "%i%o"
    "\n     -r  = Refresh; save output and exit immediately"
    "\n     -k  = Start skywin immediately"
    "\n     -t  = Image test mode"
    "%m"
    "\n \n";

std::string help_text(bool test)
{
    std::string s = std::string("\n Tamberlay -- Version 4.70.32\n") + HELP;
    auto put = [&](const std::string& mark, const std::string& line) {
        s.replace(s.find(mark), mark.size(), test ? line : "");
    };
    put("%c", "\n     -c  = Report cache contents");
    put("%i", "\n     -i  = Force web catalog lookup");
    put("%o", "\n     -o  = Turn off Test Mode features");
    put("%m", "\n     -m  = Modified test features (unused)");
    return s;
}

// The slit, hole and area lines of an SMDF.
std::string openings(const std::string& path)
{
    std::istringstream in(slurp(path));
    std::string s;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("SLIT", 0) == 0 || l.rfind("HOLE", 0) == 0 || l.rfind("AREA", 0) == 0) s += l + "\n";
    return s;
}

// Runs without a display: the window a file needs cannot be opened, and the run
// says what to do.
const char WINDOW[] = "Interface: GWX_InitXlib() failed\n"
                      " ** No window: set DISPLAY to an X display, or run \"plenor -r\" to check and write"
                      " the files without one.\n";
// The same after a refresh that refused its file: no advice to run what just ran.
const char REFRESHED[] = "Interface: GWX_InitXlib() failed\n"
                         " ** No window: the file was not written because of the lines above.\n";

// Standard error without the note on the bundled optical definition, which carries
// no status line.
std::string console(const std::string& err)
{
    std::istringstream in(err);
    std::string s;
    for (std::string l; std::getline(in, l);)
        if (l.find("has been changed from distribution.") == std::string::npos) s += l + "\n";
    return s;
}

// Help comes before any data file is read: no optical definition is looked for.
TEST(Program, HelpTexts)
{
    kvdir dir, empty;
    edits nodata = {{"OPTICDEF", empty.path}, {"VQPATH", empty.path}};
    kvrun r = plenor({"-h"}, dir, std::nullopt, nodata);
    EXPECT_EQ(r.status, PL_HELP);
    EXPECT_EQ(r.out, help_text(false));
    EXPECT_EQ(r.err, "");
    std::filesystem::create_symlink(PLENOR_BIN, dir.at("tplenor"));
    r = plenor({"-h"}, dir, std::nullopt, nodata, dir.at("tplenor"));
    EXPECT_EQ(r.status, PL_HELP);
    EXPECT_EQ(r.out, help_text(true));
    EXPECT_EQ(r.err, "");
}

class Sample : public testing::TestWithParam<std::string> {};

// Each bundled sample, refreshed with standard input closed: rewritten and signed,
// and korvath makes the same openings from it as from the original, whatever the
// moments of the runs.
TEST_P(Sample, RefreshedFileMakesTheSameMask)
{
    moving_clock clock;
    const std::string stem = GetParam();
    kvdir dir, orig;
    keys k(dir);
    spill(dir.at(stem + ".obs"), sample(stem));
    kvrun r = plenor({"-r", stem}, dir, std::nullopt, {{"VQ_SIGNKEY", k.priv}});
    ASSERT_EQ(r.status, PL_OK) << r.out << r.err;
    EXPECT_NE(r.out.find("\n Processed 1 of 1 files.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(WINDOW), std::string::npos) << r.err;
    std::string written = slurp(dir.at(stem + ".obs"));
    EXPECT_NE(written, sample(stem));
    EXPECT_EQ(written.rfind("# Obs file (" + stem + ".obs)\n# Written By:  Plenor 4.70 \n", 0), 0u) << written;
    EXPECT_EQ(status_flags(dir.at(stem + ".obs"), k.pub) & SL_INTACT, SL_INTACT);

    kvrun again = korvath({"-s", stem}, dir, "yes\n");
    ASSERT_EQ(again.status, 0) << again.out;
    kvrun first = korvath({"-s", stem}, orig, "yes\n");
    ASSERT_EQ(first.status, 0) << first.out;
    std::string want = openings(orig.at(stem + ".SMF"));
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(openings(dir.at(stem + ".SMF")), want);
}

INSTANTIATE_TEST_SUITE_P(Bundled, Sample, testing::ValuesIn(samples()),
                         [](const testing::TestParamInfo<std::string>& i) { return i.param; });

// A refresh that fails its checks says why in frames, writes nothing, and opens
// the window, which needs a display.
TEST(Program, FailedRefreshLeavesTheFile)
{
    kvdir dir;
    std::string text = sample("voran01", {{"GS1", ""}, {"GS2", ""}});
    spill(dir.at("voran01.obs"), text);
    kvrun r = plenor({"-r", "voran01"}, dir, std::nullopt);
    EXPECT_EQ(r.status, PL_NOTWRITTEN);
    EXPECT_NE(r.out.find("\n Processed 0 of 1 files.\n"), std::string::npos) << r.out;
    EXPECT_EQ(console(r.err), "\n"
                              "   ** * * * * * * * * * * * * * * * * * * * **\n"
                              "   **   Fewer than 2 guide stars selected!  **\n"
                              "   **  Please select guide stars in skywin. **\n"
                              "   ** * * * * * * * * * * * * * * * * * * * **\n"
                              "\n"
                              "\n"
                              "   ** * * * * * * * * * * * * * * * * * * **\n"
                              "   **         Due to input errors,        **\n"
                              "   ** -- File not written to \"voran01\" -- **\n"
                              "   ** * * * * * * * * * * * * * * * * * * **\n"
                              "\n" +
                                  std::string(REFRESHED));
    EXPECT_EQ(slurp(dir.at("voran01.obs")), text);
}

// Every check that fails is shown, in order.
TEST(Program, EveryFailedCheckIsShown)
{
    kvdir dir;
    std::string text = sample("telk301", {{"OBJFILE", ""}, {"CENTER", "CENTER 01:00:00 62:00:00"}, {"DISPERSER", ""}});
    spill(dir.at("telk301.obs"), text);
    kvrun r = plenor({"-r", "telk301"}, dir, std::nullopt);
    EXPECT_EQ(r.status, PL_NOTWRITTEN);
    size_t d = r.err.find("No disperser found."), o = r.err.find("No object files present."),
           p = r.err.find("Invalid position."), e = r.err.find("Due to input errors,");
    EXPECT_TRUE(d < o && o < p && p < e && e != std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir.at("telk301.obs")), text);
}

// A file without an OBJFILE line is refused in every mode, the IFU's too, as the
// aperture mode refuses it: nothing written, the file left as it was.
TEST(Program, NoObjectFilesRefusedInEveryMode)
{
    const struct {
        const char* mode;
        const char* stem;
        edits change;
    } rows[] = {
        {"slits", "telk301", {{"OBJFILE", ""}}},
        {"aperture", "quill01", {{"OBJFILE", ""}, {"INSTRUMENT", "INSTRUMENT VORAN_gdl"}}},
        {"IFU", "voran01", {{"OBJFILE", ""}, {"OBJFILE", ""}, {"IFU", "IFU 1"}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        kvdir dir;
        const std::string file = dir.at(std::string(r.stem) + ".obs");
        const std::string text = sample(r.stem, r.change);
        spill(file, text);
        kvrun run = plenor({"-r", r.stem}, dir, std::nullopt);
        EXPECT_EQ(run.status, PL_NOTWRITTEN) << run.out << run.err;
        EXPECT_NE(run.err.find("   **    No object files present.   **\n"
                               "   **  Please enter an object file. **\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(slurp(file), text);
    }
}

// A list named but not read stops the refresh with a frame that points to the list's
// own line above it, also when both streams go to one file: a list that opens and
// gives no object as such, one not found as one that cannot be read. The last build
// framed both as lists that cannot be read, and its frame came before the line.
TEST(Program, AListNotReadIsFramedBelowItsLine)
{
    const struct {
        const char* what;
        edits change;
        const char* empty;  // a list written empty, or null
        const char* line;
        const char* frame;
    } rows[] = {
        {"empty", {}, "voran01s.cat", " ** Object file voran01s.cat gives no object: empty.\n",
         "An object file named gives no object."},
        {"named wrongly", {{"OBJFILE  voran01s.cat", "OBJFILE  vbx.cat"}}, nullptr,
         " ** Object file vbx.cat not found.\n", "An object file named cannot be read."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        kvdir dir;
        const std::string text = sample("voran01", r.change);
        spill(dir.at("voran01.obs"), text);
        if (r.empty) spill(dir.at(r.empty), "");
        launch l{PLENOR_BIN, {"-r", "voran01"}, dir.path, std::nullopt};
        l.merged = true;
        const kvrun run = run_program(l);
        EXPECT_EQ(run.status, PL_NOTWRITTEN);
        const size_t said = run.out.find(r.line), framed = run.out.find(r.frame),
                     denied = run.out.find("Due to input errors,");
        EXPECT_TRUE(said < framed && framed < denied && denied != std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(r.empty ? "cannot be read" : "gives no object"), std::string::npos) << run.out;
        EXPECT_EQ(slurp(dir.at("voran01.obs")), text);
    }
}

// A list whose first record reads gives an object, whatever follows it: the
// refresh's check stops there. Here the list goes on with 64 GiB of a hole (a
// sparse file), which the last build's check read through, about 9 s a GiB, before
// it wrote the file.
TEST(Program, TheListCheckStopsAtTheFirstObject)
{
    kvdir dir;
    const std::string text = sample("telk301");
    spill(dir.at("telk301.obs"), text);
    const std::string list = slurp(std::string(VQ_DATA_DIR) + "/telk301.cat");
    spill(dir.at("telk301.cat"), list);
    if (truncate(dir.at("telk301.cat").c_str(), static_cast<off_t>(list.size()) + (off_t{64} << 30)) != 0)
        GTEST_SKIP() << "no sparse file of 64 GiB here: " << strerror(errno);
    const pid_t pid = kvstart({"-r", "telk301"}, dir, std::nullopt, {}, PLENOR_BIN);
    ASSERT_GT(pid, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int st = 0;
    bool ended = false;
    while (!(ended = waitpid(pid, &st, WNOHANG) == pid) && std::chrono::steady_clock::now() < end) usleep(20000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    ASSERT_TRUE(ended) << "plenor -r was still reading the list 60 s after it started";
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == PL_OK) << slurp(dir.at(".out")) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".out")).find(" == Writing to \"telk301\"\n"), std::string::npos) << slurp(dir.at(".out"));
    EXPECT_NE(slurp(dir.at("telk301.obs")), text);
}

// A file the designer wrote passes its own refresh, and that refresh leaves it as
// it was: one pass leaves a file as every later pass will, byte for byte (the clock
// stopped, so that the edit stamp and the status line keep their date).
TEST(Program, RefreshOfARefreshIsTheSame)
{
    const struct {
        const char* what;
        const char* stem;
        edits change;
        const char* unwritten;  // a line the first pass leaves out
    } rows[] = {
        {"aperture mode: no position written", "quill01", {{"INSTRUMENT", "INSTRUMENT VORAN_gdl"}}, "CENTER"},
        {"order 0, which reads back as the first", "telk201", {{"ORDER", "ORDER 0"}}, "ORDER"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        kvdir dir;
        const std::string file = dir.at(std::string(r.stem) + ".obs");
        spill(file, sample(r.stem, r.change));
        kvrun one = plenor({"-r", r.stem}, dir, std::nullopt, frozen_clock());
        EXPECT_EQ(one.status, PL_OK) << one.out << one.err;
        const std::string first = slurp(file);
        EXPECT_EQ(line_of(first, r.unwritten), 0) << first;
        kvrun two = plenor({"-r", r.stem}, dir, std::nullopt, frozen_clock());
        EXPECT_EQ(two.status, PL_OK) << two.out << two.err;
        EXPECT_EQ(two.err.find("Due to input errors,"), std::string::npos) << two.err;
        const std::string second = slurp(file);
        EXPECT_EQ(second, first);
    }
}

// A refresh writes back what the reader took, and korvath takes the file: in IFU
// mode every line (mended: the file ended after TELESCOPE and FRONTEND, and korvath
// found no instrument), and an order below the first (mended: read back as 1).
TEST(Program, RefreshKeepsWhatTheReaderTook)
{
    const struct {
        const char* what;
        const char* stem;
        edits change;
        std::vector<std::string> kept;
    } rows[] = {
        {"IFU mode", "voran01", {{"IFU", "IFU 1"}},
         {"IFU  1", "OFFCENTER", "WLIMIT", "INSTRUMENT VORAN_sc", "DISPERSER  VORAN_grism_300", "SLITSIZE", "REFHOLE",
          "SLEXTEND  1", "REFLIMIT 6", "OBJFILE  voran01.cat", "OBJFILE  voran01s.cat"}},
        {"an order below the first, of a grating", "voran02", {{"ORDER", "ORDER -1"}}, {"ORDER -1"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        kvdir dir;
        spill(dir.at(std::string(r.stem) + ".obs"), sample(r.stem, r.change));
        kvrun one = plenor({"-r", r.stem}, dir, std::nullopt);
        ASSERT_EQ(one.status, PL_OK) << one.out << one.err;
        const std::string text = slurp(dir.at(std::string(r.stem) + ".obs"));
        for (const std::string& k : r.kept) EXPECT_NE(line_of(text, k), 0) << k << "\n" << text;
        kvrun k = korvath({"-s", r.stem}, dir, "yes\n");
        EXPECT_EQ(k.status, 0) << k.out;
        EXPECT_EQ(k.out.find(" ** "), std::string::npos) << k.out;
    }
}

// A file without a CENTER line is told so, besides the invalid position.
TEST(Program, MissingCentreNamed)
{
    kvdir dir;
    const std::string text = sample("telk301", {{"CENTER", ""}});
    spill(dir.at("telk301.obs"), text);
    kvrun r = plenor({"-r", "telk301"}, dir, std::nullopt);
    EXPECT_EQ(r.status, PL_NOTWRITTEN);
    const size_t c = r.err.find(" ** The file has no CENTER line: the field centre is the pole.\n"),
                 p = r.err.find("Invalid position.");
    EXPECT_TRUE(c < p && p != std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir.at("telk301.obs")), text);
}

// A declination beyond either pole is refused like one the telescope does not
// reach; the file is left as it was.
TEST(Program, PositionBeyondThePolesRefused)
{
    for (const char* centre : {"CENTER 12:00:00 -95:00:00", "CENTER 12:00:00 -99:99:99",
                               "CENTER 12:00:00 -90:00:01", "CENTER 12:00:00 62:00:00"}) {
        SCOPED_TRACE(centre);
        kvdir dir;
        const std::string text = sample("telk301", {{"CENTER", centre}});
        spill(dir.at("telk301.obs"), text);
        kvrun r = plenor({"-r", "telk301"}, dir, std::nullopt);
        EXPECT_EQ(r.status, PL_NOTWRITTEN);
        EXPECT_NE(r.err.find("Invalid position."), std::string::npos) << r.err;
        EXPECT_EQ(slurp(dir.at("telk301.obs")), text);
    }
    // The south pole itself is taken.
    kvdir dir;
    spill(dir.at("telk301.obs"), sample("telk301", {{"CENTER", "CENTER 12:00:00 -90:00:00"}}));
    kvrun r = plenor({"-r", "telk301"}, dir, std::nullopt);
    EXPECT_EQ(r.err.find("Invalid position."), std::string::npos) << r.err;
}

// Every position angle the file's five decimals hold is taken and written back, past
// a whole turn too (mended: those were refused); one of 1e9 degrees or more either
// way as they write it is refused with its value, file and line.
TEST(Program, PositionAngleTheFileHolds)
{
    const std::string range = " is out of range (below 1e9 degrees either way at five decimals); line ignored.\n";
    const struct {
        const char* line;
        const char* value;    // refused: the value said
        const char* written;  // taken: the line written back
    } rows[] = {
        {"POSITION 360.001", nullptr, "POSITION 360.00100"},
        {"POSITION -360.001", nullptr, "POSITION -360.00100"},
        {"POSITION 999999999.99999", nullptr, "POSITION 999999999.99999"},
        {"POSITION -999999999.99999", nullptr, "POSITION -999999999.99999"},
        {"POSITION 1e9", "1e9", nullptr},
        {"POSITION 99999999999999999999999", "99999999999999999999999", nullptr},
        {"POSITION 999999999.999996", "999999999.999996", nullptr},
        {"POSITION -999999999.999996", "-999999999.999996", nullptr},
        {"POSITION 999999999.999994", nullptr, "POSITION 999999999.99999"},
        {"POSITION 360", nullptr, "POSITION 360.00000"},
        {"POSITION -360", nullptr, "POSITION -360.00000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        kvdir dir;
        const std::string text = sample("telk301", {{"POSITION", r.line}});
        spill(dir.at("telk301.obs"), text);
        kvrun run = plenor({"-r", "telk301"}, dir, std::nullopt);
        if (r.value) {
            EXPECT_NE(run.out.find(" ** POSITION \"" + std::string(r.value) + "\"" + range + "   -- " +
                                   dir.at("telk301.obs") + " line " +
                                   std::to_string(line_of(text, "POSITION")) + ".\n"),
                      std::string::npos)
                << run.out;
            // The file keeps the astronomer's line; no refresh writes a default over it.
            EXPECT_EQ(run.status, PL_NOTWRITTEN) << run.out << run.err;
            EXPECT_EQ(slurp(dir.at("telk301.obs")), text);
        } else {
            EXPECT_EQ(run.status, PL_OK) << run.out << run.err;
            EXPECT_EQ(run.out.find(" ** POSITION"), std::string::npos) << run.out;
            const std::vector<std::string> v = lines_of(dir.at("telk301.obs"));
            EXPECT_NE(std::find(v.begin(), v.end(), r.written), v.end()) << slurp(dir.at("telk301.obs"));
        }
    }
}

// Every file starts from its own state: a file without a date gets none from the
// file before it.
TEST(Program, EachFileItsOwnDate)
{
    kvdir dir;
    spill(dir.at("telk301.obs"), sample("telk301", {{"DATE", "DATE 60100"}}));
    spill(dir.at("telk201.obs"), sample("telk201"));
    kvrun r = plenor({"-r", "telk301", "telk201"}, dir, std::nullopt);
    ASSERT_EQ(r.status, PL_OK) << r.out << r.err;
    EXPECT_NE(r.out.find("\n Processed 2 of 2 files.\n"), std::string::npos);
    EXPECT_NE(slurp(dir.at("telk301.obs")).find("\nDATE 60100\n"), std::string::npos);
    EXPECT_EQ(slurp(dir.at("telk201.obs")).find("\nDATE"), std::string::npos);
}

// The limits set from the environment are recorded, with the conflicts they bring.
TEST(Program, RotatorSettingsFromTheEnvironment)
{
    kvdir dir;
    spill(dir.at("voran02.obs"), sample("voran02"));
    kvrun r = plenor({"-d2", "-r", "voran02"}, dir, std::nullopt,
                     {{"ROTATORLOW", "-160"}, {"VORANCHUECO", "-60"}});
    ASSERT_EQ(r.status, PL_OK) << r.out << r.err;
    EXPECT_NE(r.err.find(" *ROTATORLOW (RotLim1) set to -160.00\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" ** Value of          -60 for VORANCHUECO is out of range, using -46.150\n"),
              std::string::npos)
        << r.err;
    std::string written = slurp(dir.at("voran02.obs"));
    EXPECT_NE(written.find("\n#! !> Rotator Low limit set to -160.0 from -151.0\n"), std::string::npos);
    EXPECT_NE(written.find("\n#! !> Rotator conflict at Hour Angles:  "), std::string::npos) << written;
}

// -c without names: the star cache's report alone, no window.
TEST(Program, CacheReportAlone)
{
    kvdir dir;
    std::filesystem::create_directory(dir.at("cache"));
    kvrun r = plenor({"-c"}, dir, std::nullopt, {{"CATCACHE", dir.at("cache")}});
    EXPECT_EQ(r.status, PL_OK);
    EXPECT_NE(r.out.find("  -- Cache content report request\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 0 - 15: no entry.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n Processed 0 of 1 files.\n"), std::string::npos) << r.out;
    kvrun off = plenor({"-c"}, dir, std::nullopt, {{"CATCACHE", "/dev/null"}});
    EXPECT_NE(off.out.find(" -- Catalog caching is not in effect.\n"), std::string::npos) << off.out;
}

// Without names the prompt repeats until an empty answer.
TEST(Program, PromptsUntilAnEmptyAnswer)
{
    kvdir dir;
    spill(dir.at("telk301.obs"), sample("telk301"));
    spill(dir.at("telk201.obs"), sample("telk201"));
    kvrun r = plenor({"-r"}, dir, "telk301\ntelk201\n\nbrisa01\n");
    EXPECT_EQ(r.status, PL_OK) << r.err;
    const std::string first = " >>Observation file [return for new]: ", later = " >>Observation file [return if none]: ";
    size_t a = r.out.find(first), b = r.out.find(later), c = r.out.find(later, b + 1);
    EXPECT_TRUE(a != std::string::npos && a < b && b < c && c != std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(later, c + 1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n Processed 2 of 2 files.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("brisa01"), std::string::npos);
}

// An empty first answer (or none at all) edits one new observation, which needs
// the window; the toolkit is tried once in a run.
TEST(Program, NewObservationNeedsTheWindow)
{
    kvdir dir;
    for (const input& in : {input{}, input{"\n"}}) {
        kvrun r = plenor({}, dir, in);
        EXPECT_EQ(r.status, PL_NOWINDOW);
        EXPECT_NE(r.out.find(" Process a new observation file.\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\n Processed 0 of 1 files.\n"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(WINDOW), std::string::npos) << r.err;
    }
    kvrun r = plenor({"-t"}, dir, std::nullopt);
    EXPECT_EQ(r.status, PL_NOWINDOW);
    EXPECT_NE(r.out.find(" Executing in IMAGE mode.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Processed"), std::string::npos) << r.out;
}

TEST(Program, WithoutOpticalDefinition)
{
    kvdir dir, empty;
    spill(dir.at("telk301.obs"), sample("telk301"));
    kvrun r = plenor({"-r", "telk301", "telk201"}, dir, std::nullopt,
                     {{"OPTICDEF", empty.path}, {"VQPATH", dir.path}});
    EXPECT_EQ(r.status, PL_NODATA);
    const std::string note = " ** Optic data is NULL!!\n  Please be sure \"OPTICDEF\" is properly defined,\n"
                             "  or that a link to opticdef.dat is present in the\n  current default directory.\n";
    size_t first = r.out.find(note);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(note, first + 1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n Processed 0 of 2 files.\n"), std::string::npos) << r.out;
}

// A name of 120 bytes or more is refused, not cut to another file's name.
TEST(Program, LongNameRefused)
{
    kvdir dir;
    std::string name = std::string(113, 'x') + "telk301";
    spill(dir.at("xtelk301.obs"), sample("telk301"));
    kvrun r = plenor({"-r", name}, dir, std::nullopt);
    EXPECT_EQ(r.status, PL_NOTWRITTEN);
    EXPECT_NE(r.out.find(" ** File name \"" + name + "\" is too long: 120 bytes or more.\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n Processed 0 of 1 files.\n"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(dir.at("xtelk301.obs")), sample("telk301"));
}

// A debug file named in an observation file opens only in the current folder.
TEST(Program, DebugFileStaysInTheFolder)
{
    kvdir dir;
    std::filesystem::create_directory(dir.at("sub"));
    spill(dir.at("sub/telk301.obs"), sample("telk301", {{"DEBUGFILE", "DEBUGFILE ../escaped.log"}}));
    // (Its object list is found along the bundled data.)
    kvrun r = plenor({"-r", "telk301"}, dir, std::nullopt, {{"VQPATH", dir.at("sub") + ":" + VQ_DATA_DIR}});
    EXPECT_EQ(r.status, PL_OK) << r.out << r.err;
    EXPECT_NE(r.out.find(" ** DEBUGFILE \"../escaped.log\" refused"), std::string::npos) << r.out;
    EXPECT_FALSE(dir.has("escaped.log"));
}

// A refresh of a file kept elsewhere behind a symbolic link (by a relative name,
// through a chain of two) writes the shared file; the links stay as they were.
TEST(Program, RefreshThroughALinkWritesItsTarget)
{
    kvdir dir;
    std::filesystem::create_directories(dir.at("work"));
    std::filesystem::create_directories(dir.at("shared"));
    spill(dir.at("shared/voran01.obs"), sample("voran01"));
    std::filesystem::create_symlink("../shared/voran01.obs", dir.at("work/hop.obs"));
    std::filesystem::create_symlink("hop.obs", dir.at("work/voran01.obs"));
    kvrun r = plenor({"-r", "work/voran01"}, dir, std::nullopt);
    EXPECT_EQ(r.status, PL_OK) << r.out << r.err;
    ASSERT_TRUE(std::filesystem::is_symlink(dir.at("work/voran01.obs")));
    EXPECT_EQ(std::filesystem::read_symlink(dir.at("work/voran01.obs")), "hop.obs");
    EXPECT_EQ(std::filesystem::read_symlink(dir.at("work/hop.obs")), "../shared/voran01.obs");
    EXPECT_NE(slurp(dir.at("shared/voran01.obs")).find("# Obs file (work/voran01.obs)\n"), std::string::npos)
        << slurp(dir.at("shared/voran01.obs"));
    using std::filesystem::directory_iterator;
    EXPECT_EQ(std::distance(directory_iterator(dir.at("shared")), directory_iterator{}), 1)
        << "no temporary file left beside the shared file";
}

// A refresh keeps the file it replaces: a file with another name (a hard link) is
// written where it stands, both names showing the refreshed text; so is a file in
// a folder that takes no new file. A file that cannot be opened for writing is not
// refreshed, and says why. The last two where file modes can be made to hold, for
// root too.
TEST(Program, RefreshKeepsTheFileItReplaces)
{
    const std::string noted = " ** No save possible to \"work/voran01.obs\".\n";
    const struct {
        const char* what;
        mode_t file, folder;
        bool linked;
        int status;
        const char* said;  // on standard error; null when written
    } rows[] = {
        {"linked", 0644, 0755, true, PL_OK, nullptr},
        {"folder takes no new file", 0644, 0555, false, PL_OK, nullptr},
        {"read-only", 0444, 0755, false, PL_NOTWRITTEN, "Writing \"work/voran01.obs\": Permission denied\n"},
    };
    const bool modes = modes_can_hold();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const bool needs_modes = !r.linked;
        if (needs_modes && !modes) continue;
        kvdir dir;
        const std::string file = dir.at("work/voran01.obs"), text = sample("voran01");
        std::filesystem::create_directories(dir.at("work"));
        spill(file, text);
        ASSERT_TRUE(!r.linked || link(file.c_str(), dir.at("work/other.obs").c_str()) == 0);
        chmod(file.c_str(), r.file);
        chmod(dir.at("work").c_str(), r.folder);
        struct stat was {}, now {};
        stat(file.c_str(), &was);
        kvrun k = run_program(launch{PLENOR_BIN, {"-r", "work/voran01"}, dir.path, std::nullopt, {}, 0, false, true});
        chmod(dir.at("work").c_str(), 0755);
        EXPECT_EQ(k.status, r.status) << k.out << k.err;
        stat(file.c_str(), &now);
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(now.st_nlink, was.st_nlink);
        if (r.said) {
            EXPECT_NE(k.err.find(r.said), std::string::npos) << k.err;
            EXPECT_NE(k.out.find(noted), std::string::npos) << k.out;
            EXPECT_EQ(k.out.find(" == Writing to"), std::string::npos) << "said only when the write goes ahead";
            EXPECT_EQ(slurp(file), text);
            continue;
        }
        EXPECT_NE(slurp(file).find("# Obs file (work/voran01.obs)\n"), std::string::npos) << k.out << k.err;
        EXPECT_EQ(slurp(dir.at(r.linked ? "work/other.obs" : "work/voran01.obs")), slurp(file));
        using std::filesystem::directory_iterator;
        EXPECT_EQ(std::distance(directory_iterator(dir.at("work")), directory_iterator{}), r.linked ? 2 : 1)
            << "no temporary file left";
    }
    if (!modes) GTEST_SKIP() << "file modes cannot be made to hold here: only the hard link was tried";
}

}  // namespace
