// The command line of the generator: the option table, the banner and help text,
// and the program's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korvath.h"
#include "kvtest.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

runopts parsed(std::vector<std::string> args, bool test = false, std::string* said = nullptr)
{
    runopts o;
    setname(&o, test ? "/opt/bin/tkorvath" : "korvath");
    args.insert(args.begin(), test ? "tkorvath" : "korvath");
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    CaptureStdout();
    testing::internal::CaptureStderr();
    getopts(static_cast<int>(args.size()), argv.data(), &o);
    testing::internal::GetCapturedStderr();
    std::string out = GetCapturedStdout();
    if (said) *said = out;
    return o;
}

const char HELP[] =
    "\n  Parameters are: "
    "\n    Observation File(s) (optional)"
    "\n   Switches"
    "\n     -a = No auto-remove alignments"
    "\n     -c = Do not halt if object check fails."
    "\n    -d* = Set debug level to (*), -9 to 15 [1]"
    "\n     -f = Create .obx file of objects used."
    "%s"
    "\n     -m = Skip the file name match test."
    "\n     -n = Plot object names"
    "\n     -q = Quick Look option (no .SMF)"
    "\n     -r = Reorder objects"
    "\n     -s = Skip plotting"
    "\n     -p = Use accurate rotation in QUILL."
    "\n     -t = Use test version of opticdef."
    "\n     -w = Add wingchip holes"
    "\n     -h = Display this help"
    "\n   Output written to standard output."
    "\n \n";

std::string help_text(bool test)
{
    char buf[2048];
    snprintf(buf, sizeof buf, HELP, test ? "\n     -g = Guide star unneeded and omit .SMF output." : "");
    return buf;
}

}  // namespace

TEST(Options, DebugLevelAndFiles)
{
    struct row {
        std::vector<std::string> args;
        int wlevel;
        std::vector<std::string> files;
    } rows[] = {
        {{"-d"}, 1, {}},
        {{"-d3"}, 3, {}},
        {{"-d", "3"}, 1, {"3"}},
        {{"-d12", "a", "b"}, 12, {"a", "b"}},
        // Options end at the first file name, as standard getopt has it.
        {{"a", "-d2"}, 0, {"a", "-d2"}},
        {{"-d-1"}, -1, {}},
        // A level that does not read whole is told and leaves the level as it was.
        {{"-d2", "-d2x"}, 2, {}},
        {{"-dx"}, 0, {}},
    };
    for (const row& r : rows) {
        runopts o = parsed(r.args);
        EXPECT_EQ(o.wlevel, r.wlevel) << r.args[0];
        EXPECT_EQ(o.files, r.files) << r.args[0];
    }
}

TEST(Options, ALevelThatDoesNotReadIsTold)
{
    std::string said;
    EXPECT_EQ(parsed({"-d3", "-d1.5"}, false, &said).wlevel, 3);
    EXPECT_EQ(said, " * Option -d: \"1.5\" is not a whole number; the debug level stays 3.\n");
    parsed({"-d4"}, false, &said);
    EXPECT_EQ(said, "");
}

// Mended: a level past an int's range was "not a whole number", and -d2147483647
// overflowed deconfliction's debug arithmetic. A level reads as the observation
// reader reads a number (no hexadecimal, infinity or NaN) and lies within -9..15,
// where the signing's flag bits above the level stay clear.
TEST(Options, LevelsAtTheEdges)
{
    const std::string range = "is out of range (-9 to 15); the debug level stays 3.\n";
    const std::string nonumber = "is not a whole number; the debug level stays 3.\n";
    struct row {
        const char* level;
        const std::string& said;
    } rows[] = {
        {"2147483647", range}, {"99999999999", range}, {"99999999999999999999", range}, {"16", range},
        {"-10", range},        {"0x1", nonumber},      {"1.5", nonumber},           {"inf", nonumber},
        {"nan", nonumber},     {"1e1", nonumber},      {" 4", nonumber},
    };
    for (const row& r : rows) {
        std::string said;
        EXPECT_EQ(parsed({"-d3", std::string("-d") + r.level}, false, &said).wlevel, 3) << r.level;
        EXPECT_EQ(said, " * Option -d: \"" + std::string(r.level) + "\" " + r.said) << r.level;
    }
    for (int level : {-9, 15, 0}) {
        std::string said;
        EXPECT_EQ(parsed({"-d3", "-d" + std::to_string(level)}, false, &said).wlevel, level);
        EXPECT_EQ(said, "");
    }
}

// Each switch changes its own setting and no other; the settings start as the
// help text describes the run without switches.
TEST(Options, Switches)
{
    struct flag {
        const char* name;
        int runopts::*field;
    };
    const flag flags[] = {
        {"ralin", &runopts::ralin}, {"cexit", &runopts::cexit}, {"aexit", &runopts::aexit},
        {"actf", &runopts::actf},   {"gsrx", &runopts::gsrx},   {"dohelp", &runopts::dohelp},
        {"mexit", &runopts::mexit}, {"pnam", &runopts::pnam},   {"agrf", &runopts::agrf},
        {"quik", &runopts::quik},   {"reord", &runopts::reord}, {"dplot", &runopts::dplot},
        {"tfil", &runopts::tfil},   {"wings", &runopts::wings},
    };
    struct row {
        const char* option;
        int runopts::*field;
        int before, after;
    } rows[] = {
        {"-a", &runopts::ralin, 1, 0},  {"-c", &runopts::cexit, 1, 0}, {"-C", &runopts::aexit, 1, 0},
        {"-f", &runopts::actf, 0, 1},   {"-h", &runopts::dohelp, 0, 1}, {"-m", &runopts::mexit, 1, 0},
        {"-n", &runopts::pnam, 0, 1},   {"-p", &runopts::agrf, 0, 1},  {"-q", &runopts::quik, 0, 1},
        {"-r", &runopts::reord, 0, 1},  {"-s", &runopts::dplot, 1, 0}, {"-t", &runopts::tfil, 0, 1},
        {"-w", &runopts::wings, 0, 1},
    };
    const runopts none = parsed({});
    for (const row& r : rows) {
        SCOPED_TRACE(r.option);
        EXPECT_EQ(none.*r.field, r.before);
        const runopts o = parsed({r.option});
        EXPECT_EQ(o.*r.field, r.after);
        for (const flag& f : flags) {
            if (f.field == r.field) continue;
            EXPECT_EQ(o.*f.field, none.*f.field) << f.name;
        }
    }
    EXPECT_EQ(none.gsrx, 0);
    EXPECT_EQ(none.wlevel, 0);
    // All of them at once.
    const runopts all = parsed({"-a", "-c", "-C", "-f", "-h", "-m", "-n", "-p", "-q", "-r", "-s", "-t", "-w"});
    for (const row& r : rows) EXPECT_EQ(all.*r.field, r.after) << r.option;
    // Letters combine in one word.
    runopts g = parsed({"-acw"});
    EXPECT_EQ(g.ralin, 0);
    EXPECT_EQ(g.cexit, 0);
    EXPECT_EQ(g.wings, 1);
    EXPECT_EQ(g.dplot, 1);
}

TEST(Options, UnusedLetters)
{
    std::string said;
    runopts o = parsed({"-i", "-x", "-s"}, false, &said);
    EXPECT_EQ(said, " unused i option\n unused ? option\n");
    EXPECT_EQ(o.dplot, 0);
}

// -g and -S act only in the test build; -S raises only a set guide-star flag.
TEST(Options, GuideStarFlagOfTestBuild)
{
    struct row {
        std::vector<std::string> args;
        bool test;
        int gsrx;
    } rows[] = {
        {{"-g"}, false, 0}, {{"-g", "-S"}, false, 0}, {{"-g"}, true, 1},
        {{"-g", "-S"}, true, 2}, {{"-S", "-g"}, true, 1}, {{"-S"}, true, 0},
    };
    for (const row& r : rows) EXPECT_EQ(parsed(r.args, r.test).gsrx, r.gsrx) << r.args.size() << r.test;
}

TEST(Options, Name)
{
    runopts o;
    setname(&o, "/usr/local/bin/korvath-with-a-very-long-name.x");
    EXPECT_STREQ(myname, "korvath-with-a-v");
    EXPECT_FALSE(o.test);
    setname(&o, "tkorvath2");
    EXPECT_TRUE(o.test);
    setname(&o, "tkorva");
    EXPECT_FALSE(o.test);
}

TEST(Options, BannerAndHelp)
{
    snprintf(XVERSION, sizeof XVERSION, "2.28.93");
    struct row {
        bool test;
        int level;
        const char* banner;
    } rows[] = {
        {false, 0, " Mask Generation, Version 2.28.93\n"},
        {false, 1, " Mask Generation, Version 2.28.93\n"},
        {false, 2, " Mask Generation, Version 2.28.93  [debug 2]\n"},
        {true, 3, " Mask Generation, Version 2.28.93   (Test Version)  [debug 3]\n"},
    };
    for (const row& r : rows) {
        runopts o;
        o.test = r.test;
        o.wlevel = r.level;
        CaptureStdout();
        banner(o);
        EXPECT_EQ(GetCapturedStdout(), r.banner);
        CaptureStdout();
        help(o);
        EXPECT_EQ(GetCapturedStdout(), help_text(r.test));
    }
}

// The help ends the run with status 1 before any data file is loaded; at a debug
// level above 1 the optical data is loaded first, and no file is processed.
TEST(Program, Help)
{
    kvdir dir;
    kvrun r = korvath({"-h", "voran01"}, dir);
    EXPECT_EQ(r.status, KV_HELP);
    EXPECT_EQ(r.out, " Mask Generation, Version 2.28.93\n" + help_text(false));
    r = korvath({"-d2", "-h", "voran01"}, dir);
    EXPECT_EQ(r.status, KV_HELP);
    EXPECT_EQ(r.out.rfind(" Mask Generation, Version 2.28.93  [debug 2]\n" + help_text(false), 0), 0u);
    EXPECT_NE(r.out.find("opticdef.dat"), std::string::npos);
    EXPECT_EQ(r.out.find("Argument"), std::string::npos);
    EXPECT_EQ(r.out.find("brenlow.cfg"), std::string::npos);
    EXPECT_FALSE(dir.has("voran01.SMF"));
}

TEST(Program, ArgumentLine)
{
    kvdir dir;
    kvrun r = korvath({"-d1", "-s", "nosuch", "voran01"}, dir);
    EXPECT_NE(r.out.find(" Executing \"korvath\".   Argument voran01.\n"), std::string::npos) << r.out;
}

// With no file named the program asks for one; an empty answer or the end of the
// input ends the run quietly.
TEST(Program, AskedFile)
{
    kvdir dir;
    for (const char* in : {"", "\n"}) {
        kvrun r = korvath({"-s"}, dir, in);
        EXPECT_EQ(r.status, KV_OK);
        EXPECT_EQ(r.out.substr(r.out.size() - 27), " >>Input observation file: ");
    }
    kvrun r = korvath({"-s"}, dir, "telk301\n");
    EXPECT_EQ(r.status, KV_OK) << r.out;
    EXPECT_TRUE(dir.has("telk301.SMF"));
}

TEST(Program, MissingData)
{
    kvdir dir, empty;
    if (std::filesystem::exists("/usr/local/etc/korvath/opticdef.dat"))
        GTEST_SKIP() << "an installed copy of the data would be found";
    kvrun r = korvath({"-s", "telk301"}, dir, "", {{"OPTICDEF", empty.path}, {"VQPATH", empty.path}});
    EXPECT_EQ(r.status, KV_NODATA);
    EXPECT_NE(r.out.find(" ** Could not find \"opticdef.dat\" anywhere."), std::string::npos);
    r = korvath({"-s", "telk301"}, dir, "", {{"CUTDEF", empty.path}, {"VQPATH", empty.path}});
    EXPECT_EQ(r.status, KV_NODATA);
    EXPECT_FALSE(dir.has("telk301.SMF"));
}
