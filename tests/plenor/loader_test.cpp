// Loading an observation file for the designer, the rotator settings from the
// environment, the framed messages and the command line.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/constants.h"
#include "plentest.h"
#include "sky/starlist.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

class Loader : public Plenor {
protected:
    char path[OBF_PATH] = "";
    Obs* load(const std::string& name)
    {
        snprintf(path, sizeof path, "%s", name.c_str());
        kill_obs(a);
        CaptureStdout();
        a = newobs(path, optics());
        out = GetCapturedStdout();
        return a;
    }
};

TEST_F(Loader, NotFoundGivesABlankObservationNamedAfterTheFile)
{
    indir here(dir.path());
    ASSERT_NE(load("nosuch/longname123.obs"), nullptr);
    EXPECT_EQ(out, " ** \"nosuch/longname123.obs\" not found.  Use blank data.\n"
                   "  (You might want to set VQPATH properly.)\n");
    EXPECT_STREQ(a->fname, "longname");
    EXPECT_STREQ(path, "nosuch/longname123.obs");
    EXPECT_EQ(a->Instr_mt, nullptr);
    EXPECT_EQ(rs.RotOff, -46.15);
    ASSERT_NE(load(""), nullptr);
    EXPECT_EQ(out, "");
    EXPECT_STREQ(a->fname, "Unnamed");
}

// The name is the file's stem whatever its FILENAME line says; the date is the
// file's own, also after a file that had one.
TEST_F(Loader, FoundFileTakesItsStemAndDate)
{
    dir.write("x1.obs", "FILENAME other\nINSTRUMENT TELK3_NOR\nDATE 60123\n");
    dir.write("x2.obs", "FILENAME x2\nINSTRUMENT VORAN_sc\n");
    indir here(dir.path());
    ASSERT_NE(load("x1"), nullptr);
    EXPECT_STREQ(path, "x1.obs");
    EXPECT_STREQ(a->fname, "x1");
    EXPECT_EQ(cur.mjd, 60123);
    EXPECT_EQ(rs.RotOff, -62.5);
    EXPECT_EQ(cur.NoADC, 1);  // TELK3 takes Corvalen2
    rs.VORANrot = -50;
    ASSERT_NE(load("x2.obs"), nullptr);
    EXPECT_EQ(cur.mjd, 0);
    EXPECT_EQ(rs.RotOff, -50);
    EXPECT_EQ(cur.NoADC, 0);
}

// The lines the reader refused are kept with the file read, for the boxes that name
// them: each by its number and its text (a long one cut), at most four of them; a
// file read next starts without.
TEST_F(Loader, RefusedLinesAreNamedForTheBoxes)
{
    dir.write("x1.obs", "FILENAME x1\nEQUINOX 3500\nWLIMIT  6000.0 6000.0\nTITLE " + std::string(60, 't') +
                            "\nEQUINOX -1\nEQUINOX -2\nEQUINOX -3\nEQUINOX 2000\n");
    dir.write("x2.obs", "FILENAME x2\n");
    indir here(dir.path());
    ASSERT_NE(load("x1"), nullptr);
    ASSERT_EQ(cur.refused.size(), 5u) << out;
    EXPECT_EQ(cur.refused_in, file_of("x1.obs"));
    EXPECT_EQ(refused_lines(), "line 2 \"EQUINOX 3500\" (refused), line 3 \"WLIMIT  6000.0 6000.0\" (refused), "
                               "line 5 \"EQUINOX -1\" (refused), line 6 \"EQUINOX -2\" (refused) and 1 more (1 refused)");
    ASSERT_NE(load("x2"), nullptr);
    EXPECT_TRUE(cur.refused.empty());
    EXPECT_EQ(refused_lines(), "");
    const std::string long_line = "EQUINOX " + std::string(50, '9');
    dir.write("x3.obs", long_line + "\n");
    ASSERT_NE(load("x3"), nullptr);
    EXPECT_EQ(refused_lines(), "line 1 \"" + long_line.substr(0, 40) + "...\" (refused)");
}

// Mended: a NUL byte after a keyword read as "has no value", the slit width before it
// kept (1" for the file's 0.8"), and the box named the line as taken. It is refused.
TEST_F(Loader, ALineHoldingANulByteIsRefusedInTheBoxes)
{
    using namespace std::string_literals;
    dir.write("x1.obs", "FILENAME x1\nSLITSIZE\0 0.800 5.000 5.000 0.000\n!. a note\0 cut\n"s);
    indir here(dir.path());
    ASSERT_NE(load("x1"), nullptr);
    EXPECT_TRUE(a->Flag & OF_REFUSED);
    EXPECT_EQ(refused_lines(), "line 2 \"SLITSIZE\" (refused), line 3 \"!. a note\"");
}

// Positions are read as the object lists read theirs: a centre of 60 minutes is
// refused in the boxes, a guide star's 60 seconds told as the next minute. The
// last build took the first for the next hour and the second untold.
TEST_F(Loader, PositionsOfSixtyAreRefusedOrToldInTheBoxes)
{
    dir.write("x1.obs", "FILENAME x1\nCENTER 03:60:00.000 -27:48:30.00\nGS1 03:32:23.139 -27:33:60.00 2000.0\n");
    indir here(dir.path());
    ASSERT_NE(load("x1"), nullptr);
    EXPECT_TRUE(a->Flag & OF_REFUSED);
    EXPECT_EQ(refused_lines(),
              "line 2 \"CENTER 03:60:00.000 -27:48:30.00\" (refused), line 3 \"GS1 03:32:23.139 -27:33:60.00 2000.0\"");
    EXPECT_NE(out.find(" ** GS1 Dec. \"-27:33:60.00\" holds 60 seconds; read as the next minute.\n"), std::string::npos)
        << out;
}

// The box told at load names the first line before it explains: wrapped to a
// screen of 1000 pixels it shows that line and its closing sentence, the file's
// long path shortened to its name (it showed only its preamble and the path).
TEST_F(Loader, TheRefusedLinesBoxNamesALineOnASmallScreen)
{
    dir.write("x1.obs", "FILENAME x1\nEQUINOX 3500\nPOSITON 3\n");
    indir here(dir.path());
    ASSERT_NE(load("x1"), nullptr);
    const std::string path = dir.path() + "/" + std::string(90, 'd') + "/x1.obs";
    const BoxPlan p = gwx_MessagePlan("Refused Lines", refused_told(path.c_str()).c_str(),
                                      [](const char* t) { return 12 * static_cast<int>(strlen(t)); }, 1000, 768);
    std::string shown;
    for (const BoxItem& t : p.texts) shown += t.text + "\n";
    EXPECT_NE(shown.find("line 2 \"EQUINOX 3500\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("(file \".../x1.obs\").\n"), std::string::npos) << shown;
}

// A box with too few lines for the lines named names as many as it shows with the
// count of the others and its closing sentence, none but the count when even the
// first does not fit, so that it keeps the count and ends with its sentence (it
// lost both); standard output says it as a screen with room for it shows it.
TEST_F(Loader, TheRefusedLinesBoxKeepsTheCountOnANarrowScreen)
{
    dir.write("x1.obs", "FILENAME x1\nEQUINOX 3500\nPOSITON 3\nEQUINOX -1\nEQUINOX -2\nEQUINOX -3\n");
    indir here(dir.path());
    ASSERT_NE(load("x1"), nullptr);
    const std::string head = "Not taken as written in \"x1.obs\": ", tail = "; the values shown stand in their place";
    const struct {
        int room;   // characters of a line of the box
        int lines;  // of the box
        const char* named;
    } rows[] = {
        {400, 1, "line 2 \"EQUINOX 3500\" (refused), line 3 \"POSITON 3\", line 4 \"EQUINOX -1\" (refused), "
                 "line 5 \"EQUINOX -2\" (refused) and 1 more (1 refused)"},
        {60, 5, "line 2 \"EQUINOX 3500\" (refused), line 3 \"POSITON 3\", line 4 \"EQUINOX -1\" (refused), "
                "line 5 \"EQUINOX -2\" (refused) and 1 more (1 refused)"},
        {60, 4, "line 2 \"EQUINOX 3500\" (refused), line 3 \"POSITON 3\", line 4 \"EQUINOX -1\" (refused) "
                "and 2 more (2 refused)"},
        {60, 3, "line 2 \"EQUINOX 3500\" (refused), line 3 \"POSITON 3\" and 3 more (3 refused)"},
        {60, 2, "5 lines (4 refused)"},
    };
    const std::string whole = head + refused_lines();
    const gwx_Measure by_chars = [](const char* t) { return 12 * static_cast<int>(strlen(t)); };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.room) + " by " + std::to_string(r.lines));
        auto shows = [&](const char*, const std::string& text) {
            return gwx_Wrap(text, 12 * r.room, by_chars, r.lines).ends;
        };
        testing::internal::CaptureStdout();
        const std::string told = refused_told("x1.obs", shows);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(told.substr(0, told.find(tail)), head + r.named);
        EXPECT_EQ(said, "Refused Lines: " + whole + told.substr(told.find(tail)) + "\n");
        // The box shows it all, to the end of its sentence.
        const BoxPlan p = gwx_MessagePlan("Refused Lines", told.c_str(), by_chars, 12 * r.room + 12,
                                          90 + GWX_BOX_LINE * (r.lines - 1));
        std::string shown;
        for (const BoxItem& t : p.texts) shown += t.text + " ";
        EXPECT_NE(shown.find(r.named), std::string::npos) << shown;
        EXPECT_NE(shown.find("(file \"x1.obs\"). "), std::string::npos) << shown;
    }
}

// An OFFCENTER that disagrees with the CENTER and POSITION, which the window moves
// to where they put the IFU, is listed at its line with how far it moves; one that
// agrees, or none at all (the IFU then follows the centre), is not.
TEST_F(Loader, AnOffcenterTheWindowMovesIsListed)
{
    const std::string head = "FILENAME x1\nCENTER 03:32:28.000 -27:48:30.00\nPOSITION 0\nIFU 1\n";
    const struct {
        const char* what;
        std::string text;
        int listed;  // its line, 0 for none
    } rows[] = {
        {"at the centre", head + "OFFCENTER 03:32:28.000 -27:48:30.00\n", 5},
        {"where the side puts it", head + "OFFCENTER 03:32:28.987 -27:49:15.70\n", 0},
        {"none", head, 0},
        {"no IFU mode", "FILENAME x1\nCENTER 03:32:28.000 -27:48:30.00\nOFFCENTER 01:00:00 -27:00:00\n", 0},
    };
    indir here(dir.path());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        dir.write("x1.obs", r.text);
        ASSERT_NE(load("x1"), nullptr);
        testing::internal::CaptureStdout();
        tell_ifu_move(a);
        const std::string said = testing::internal::GetCapturedStdout();
        if (!r.listed) {
            EXPECT_TRUE(cur.refused.empty()) << said;
            continue;
        }
        ASSERT_EQ(cur.refused.size(), 1u);
        EXPECT_EQ(cur.refused[0].line, r.listed);
        EXPECT_EQ(cur.refused[0].why, "OFFCENTER moved 47.5\" to where CENTER and POSITION put the IFU");
        EXPECT_EQ(said, " ** OFFCENTER moved 47.5\" to where CENTER and POSITION put the IFU (line 5).\n");
    }
}

// A title longer than the window's field of 127 characters is listed at its line
// with the lines the reader did not take whole (and is kept whole in the record);
// one that fits is not. A hard link names the same file, another file does not.
TEST_F(Loader, ALongTitleIsListedAndHardLinksAreTheSameFile)
{
    const std::string title(128, 'T');
    dir.write("x1.obs", "FILENAME x1\nTITLE first\nPOSITON 3\nTITLE " + title + "\n");
    dir.write("x2.obs", "FILENAME x2\nTITLE " + std::string(127, 'T') + "\n");
    indir here(dir.path());
    ASSERT_NE(load("x1"), nullptr);
    EXPECT_EQ(a->title, title);
    ASSERT_EQ(cur.refused.size(), 2u) << out;
    EXPECT_EQ(cur.refused[0].line, 3);
    EXPECT_EQ(cur.refused[1].line, 4);
    EXPECT_EQ(cur.refused[1].why, "TITLE longer than the window's field of 127 characters");
    EXPECT_FALSE(cur.refused[1].refused);
    ASSERT_NE(load("x2"), nullptr);
    EXPECT_TRUE(cur.refused.empty());
    ASSERT_EQ(link("x1.obs", "alias.obs"), 0);
    EXPECT_TRUE(same_file("alias.obs", file_of("x1.obs")));
    EXPECT_FALSE(same_file("x2.obs", file_of("x1.obs")));
    EXPECT_FALSE(same_file("none.obs", "none.obs"));
}

// Along VQPATH after the current folder; a path of 120 bytes or more is refused.
TEST_F(Loader, SearchPathAndLongPaths)
{
    std::string far = dir.mkdir("far");
    dir.write("far/y1.obs", "INSTRUMENT BRISA\n");
    std::string deep = dir.mkdir(std::string(120, 'd'));
    dir.write(std::string(120, 'd') + "/y2.obs", "INSTRUMENT BRISA\n");
    const char* old = getenv("VQPATH");
    std::string saved = old ? old : "";
    setenv("VQPATH", (far + ":" + deep).c_str(), 1);
    indir here(dir.mkdir("work"));
    Obs* found = load("y1");
    std::string long_out;
    Obs* refused = nullptr;
    if (found) {
        EXPECT_EQ(std::string(path), far + "/y1.obs");
        refused = load("y2");
        long_out = out;
    }
    if (old) setenv("VQPATH", saved.c_str(), 1);
    else unsetenv("VQPATH");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(long_out, " ** Path \"" + deep + "/y2.obs\" is too long: 120 bytes or more.\n");
}

TEST_F(Loader, RotatorOffsetOfEachInstrument)
{
    rs.VORANrot = -40;
    struct row {
        const char* inst;
        double off;
    } rows[] = {{"TELK-2", -62.5}, {"TELK3_MAC", -62.5}, {"VORAN_lc", -40}, {"BRISA", -40}, {nullptr, -46.15}};
    for (const row& r : rows) {
        make(r.inst, nullptr);
        EXPECT_EQ(instrument_rotoff(a), r.off) << (r.inst ? r.inst : "none");
    }
}

class Settings : public Plenor {
protected:
    std::vector<std::string> set;
    void env(const char* name, const char* value)
    {
        setenv(name, value, 1);
        set.push_back(name);
    }
    std::string run_overrides(int dbug)
    {
        CaptureStderr();
        env_overrides(dbug);
        return GetCapturedStderr();
    }
    void TearDown() override
    {
        for (const std::string& n : set) unsetenv(n.c_str());
        Plenor::TearDown();
    }
};

TEST_F(Settings, RangesAndMessages)
{
    struct row {
        const char* var;
        const char* value;
        int dbug;
        const char* said;
        double rotsettings::*field;
        double want;
    } rows[] = {
        {"VORANCHUECO", "-60", 0, " ** Value of          -60 for VORANCHUECO is out of range, using -46.150\n",
         &rotsettings::VORANrot, -46.15},
        {"VORANCHUECO", "-55", 2, " *VORANCHUECO (VORANrot) set to -55.00\n", &rotsettings::VORANrot, -55},
        {"ROTATORLOW", "-140", 2, " *ROTATORLOW (RotLim1) set to -140.00\n", &rotsettings::RotLim1, -140},
        {"ROTATORLOW", "-180", 0, "", &rotsettings::RotLim1, -180},
        {"ROTATORLOW", "-130", 0, " ** Value of         -130 for ROTATORLOW is out of range, using -151.000\n",
         &rotsettings::RotLim1, -151},
        {"ROTATORHIGH", "abc", 0, " ** Value of          abc for ROTATORHIGH is out of range, using 177.000\n",
         &rotsettings::RotLim2, 177},
        {"ROTATORHIGH", "135", 1, "", &rotsettings::RotLim2, 135},
        {"VORANLIMIT", "nan", 0, " ** Value of          nan for VORANLIMIT is out of range, using 151.000\n",
         &rotsettings::VORANlimit, 151},
        {"VORANLIMIT", "178.5", 0, " ** Value of        178.5 for VORANLIMIT is out of range, using 151.000\n",
         &rotsettings::VORANlimit, 151},
        {"VORANLIMIT", "178", 2, " *VORANLIMIT (VORANlimit) set to 178.00\n", &rotsettings::VORANlimit, 178},
    };
    for (const row& r : rows) {
        reset_rotsettings();
        env(r.var, r.value);
        EXPECT_EQ(run_overrides(r.dbug), r.said) << r.var << "=" << r.value;
        EXPECT_EQ(rs.*r.field, r.want) << r.var << "=" << r.value;
        unsetenv(r.var);
    }
}

// The offset of a file follows the offset the environment sets, for the first file
// of a run as for any other.
TEST_F(Settings, OffsetFollowsTheEnvironment)
{
    dir.write("b1.obs", "INSTRUMENT BRISA\n");
    indir here(dir.path());
    env("VORANCHUECO", "-50");
    opts o;
    CaptureStdout();
    CaptureStderr();
    sm_process(o, "b1", optics());
    GetCapturedStderr();
    GetCapturedStdout();
    EXPECT_EQ(rs.VORANrot, -50);
    EXPECT_EQ(rs.RotOff, -50);
}

TEST(Frames, CentredInOneWidth)
{
    CaptureStderr();
    ErrorDisplay("No file name present.", "Please provide a file name.");
    EXPECT_EQ(GetCapturedStderr(), "\n"
                                   "   ** * * * * * * * * * * * * * * **\n"
                                   "   **    No file name present.    **\n"
                                   "   ** Please provide a file name. **\n"
                                   "   ** * * * * * * * * * * * * * * **\n"
                                   "\n");
    CaptureStderr();
    ErrorDisplay("", " !! File not written to \"a\"");
    EXPECT_EQ(GetCapturedStderr(), "\n"
                                   "   ** * * * * * * * * * * * * * * **\n"
                                   "   **  !! File not written to \"a\" **\n"
                                   "   ** * * * * * * * * * * * * * * **\n"
                                   "\n");
    CaptureStderr();
    ErrorDisplay("", "");
    ErrorDisplay(nullptr, nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
}

// The debug stop at a debug level with an answer on standard input; a run that goes
// on past the stop ends with status 7.
void stop_at(int level, const char* answer)
{
    int p[2];
    if (pipe(p) != 0) _exit(99);
    if (write(p[1], answer, strlen(answer)) < 0) _exit(98);
    close(p[1]);
    dup2(p[0], 0);
    close(p[0]);
    dodebug = level;
    dpause("here");
    _exit(7);
}

// Only above level three does the run stop and ask; an answer beginning with n or
// N ends it with status 0, any other goes on.
TEST(Frames, DebugStopOnlyAboveLevelThree)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int level;
        const char* answer;
        int status;
        bool asked;
    } rows[] = {
        {0, "n\n", 7, false}, {3, "n\n", 7, false}, {4, "y\n", 7, true},
        {4, "n\n", 0, true},  {4, "No\n", 0, true}, {9, "\n", 7, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.level) + " " + r.answer);
        EXPECT_EXIT(stop_at(r.level, r.answer), testing::ExitedWithCode(r.status),
                    r.asked ? "^ --here-- continue\\? $" : "^$");
    }
}

class Command : public Plenor {
protected:
    cmdline c;
    void parse(const char* name, std::vector<std::string> args)
    {
        setname(name);
        std::vector<char*> argv{const_cast<char*>(name)};
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        c = cmdline{};
        CaptureStdout();
        CaptureStderr();
        getopts(static_cast<int>(argv.size()) - 1, argv.data(), &c);
        err = GetCapturedStderr();
        out = GetCapturedStdout();
    }
    std::string err;
};

// -i in a test build decides the star source: the star service (USEXMLRPC 3),
// which the sky window then keeps.
TEST_F(Command, Options)
{
    reset_starlist();
    parse("/usr/bin/tplenor.x", {"-o", "-i"});
    EXPECT_STREQ(run.myname, "tplenor");
    EXPECT_EQ(Stars.USEXMLRPC, 0);
    EXPECT_EQ(run.TESTMODE, 0u);
    parse("tplenor", {"-i", "-o"});
    EXPECT_EQ(Stars.USEXMLRPC, 3);
    EXPECT_EQ(run.TESTMODE, 0u);
    reset_starlist();
    parse("tplenor", {"-m"});
    EXPECT_EQ(run.TESTMODE, 2u);
    parse("plenor", {"-i", "-d"});
    EXPECT_EQ(Stars.USEXMLRPC, 0);
    EXPECT_EQ(c.o.dbug, 1);
    parse("plenor", {"-d3", "-c", "-k", "-r", "-s", "a", "-h", "b"});
    EXPECT_EQ(c.o.dbug, 3);
    EXPECT_EQ(c.o.crep + c.o.skwa + c.o.refr + c.tst, 4);
    EXPECT_EQ(c.help, 0);
    EXPECT_EQ(c.files, (std::vector<std::string>{"a", "-h", "b"}));
    parse("plenor", {"-t", "-w"});
    EXPECT_EQ(run.IMAGUI, 1);
    EXPECT_EQ(c.o.skwa, 1);
    EXPECT_EQ(out, " unused -w option\n");
}

// A height that reads but lies outside 1..999 is told with the range; one that is
// not a whole number (hexadecimal, a fraction, infinity) as not usable.
TEST_F(Command, FontHeight)
{
    const char* outside = "\" is out of range (1 to 999); 18 is used.\n";
    const char* unusable = "\" is not usable; 18 is used.\n";
    struct row {
        const char* arg;
        int size;
        const char* said;
    } rows[] = {{"12", 12, nullptr},        {"999", 999, nullptr},    {"0", 18, outside},
                {"-3", 18, outside},        {"1000", 18, outside},    {"99999999999", 18, outside},
                {"abc", 18, unusable},      {"12x", 18, unusable},    {"0x10", 18, unusable},
                {"12.5", 18, unusable},     {"inf", 18, unusable}};
    for (const row& r : rows) {
        parse("plenor", {"-f", r.arg});
        EXPECT_EQ(c.o.size, r.size) << r.arg;
        EXPECT_EQ(err, r.said ? " ** Font height \"" + std::string(r.arg) + r.said : "") << r.arg;
    }
}

// Mended: -d1.5 was level 1 and -dx level 0, untold, and a level past an int's
// range was held to it. A level is read as korvath reads it, within -9..15.
TEST_F(Command, DebugLevelsAtTheEdges)
{
    const std::string range = "is out of range (-9 to 15); the debug level stays 2.\n";
    const std::string nonumber = "is not a whole number; the debug level stays 2.\n";
    struct row {
        const char* level;
        const std::string& said;
    } rows[] = {{"1.5", nonumber}, {"x", nonumber},        {"0x1", nonumber}, {"nan", nonumber},
                {"16", range},     {"2147483648", range},  {"-10", range}};
    for (const row& r : rows) {
        parse("plenor", {"-d2", std::string("-d") + r.level});
        EXPECT_EQ(c.o.dbug, 2) << r.level;
        EXPECT_EQ(out, " * Option -d: \"" + std::string(r.level) + "\" " + r.said) << r.level;
    }
    parse("plenor", {"-d2", "-d15"});
    EXPECT_EQ(c.o.dbug, 15);
    EXPECT_EQ(out + err, "");
}

TEST_F(Command, VersionLines)
{
    parse("plenor", {"-d3", "f.obs"});
    CaptureStdout();
    start_report(c);
    EXPECT_EQ(GetCapturedStdout(), "Version 4.70, initial 4.70\n"
                                   " Executing \"plenor\".   Argument f.obs.\n"
                                   "\n Tamberlay -- Version 4.70.32  Debug: 3\n");
    EXPECT_EQ(dodebug, 3);
    EXPECT_STREQ(run.XVERSION, "4.70.32");
}

}  // namespace
