// The brenlow program end to end: command line, prompts fed on standard input,
// acceptance and refusal of SMDFs, output names, signed files with their estimate,
// the multi-mask stage and the exit status.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cutenv.h"
#include "signing/status.h"

namespace {

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Shell-style pattern: [0-9], * and ? as in file names.
bool like(const std::string& text, const std::string& pattern)
{
    // Flags 0 let '*' and '?' match '/' and a leading dot as well.
    return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

// Whether some line of text matches the pattern.
bool anyline(const std::string& text, const std::string& pattern)
{
    // Only lines ended by '\n' are tried; a last line without one is never matched.
    size_t b = 0;
    for (size_t e; (e = text.find('\n', b)) != std::string::npos; b = e + 1)
        if (like(text.substr(b, e - b), pattern))
            return true;
    return false;
}

// Pattern for the stamp: six digits, a dot, then three letters or digits.
const std::string STAMP = "[0-9][0-9][0-9][0-9][0-9][0-9].[0-9A-Za-z][0-9A-Za-z][0-9A-Za-z]";

// Each test gets the quiet settings and a scratch folder; SetUp writes the default configuration
// into the current folder, so every run finds brenlow.cfg unless a test removes or rewrites it.
class Driver : public testing::Test {
protected:
    quietenv env;
    workdir dir;
    void SetUp() override { spill("brenlow.cfg", cfgtext{}.text()); }

    // An SMDF with one slit and one hole.
    smdf mask(const std::string& name, const std::string& inst) const
    {
        smdf s;
        s.name = name;
        s.inst = inst;
        s.observer = "Ann";
        // A slit 1 wide at (10, 20) with lengths 4 and 4 at angle 0, and a hole 2 wide at (-30,
        // 5).
        s.objects = {slitline("s1", 10, 20, 1, 4, 4, 0), holeline("h1", -30, 5, 2)};
        return s;
    }
    void write(const std::string& name, const std::string& inst) const { mask(name, inst).write(); }
};

// The status line verifies with the test key and the file ends as a mask file does.
void signedmask(const std::string& file)
{
    SCOPED_TRACE(file);
    std::vector<std::string> l = gcodelines(file);
    // At least four lines keep l.size() - 3 a valid index.
    ASSERT_GE(l.size(), 4u);
    // substr(6) skips the six-character block number, such as N00001, that starts the line.
    EXPECT_EQ(l[l.size() - 3].substr(6), "  M30  ( End of mask. )");
    EXPECT_TRUE(like(l[l.size() - 2], "( Estimated cutting time: *[0-9].[0-9][0-9] hours. )"));
    EXPECT_EQ(l.back().compare(0, 8, "( ~ 2.15"), 0);
    int f = statusflags(file);
    // All three bits must be set; other bits are ignored, and the flags print in hex on failure.
    EXPECT_EQ(f & (SL_LINE | SL_CSOK | SL_SIGOK), SL_LINE | SL_CSOK | SL_SIGOK) << std::hex << f;
}

}  // namespace

TEST_F(Driver, ProducerAcceptance)
{
    struct row {
        const char* made;        // "" for none
        std::vector<std::string> sw;
        bool accepted;
        std::vector<std::string> said;
    };
    const std::string warn = " ** Warning!  File " + dir.at("T1.SMF") + " made by ";
    const std::string unknown = " ** Warning!  File " + dir.at("T1.SMF") + " made by UNKNOWN software!\n";
    // Without a switch an older or newer producer only warns, while an obsolete or missing one is
    // refused; -t lets a missing producer through but not an obsolete one, and -t7 accepts both.
    const row rows[] = {
        {"2.28.93", {}, true, {}},
        {"2.27.93", {}, true, {warn + "Korvath version 2.27\n   was produced by Older software.\n"}},
        {"2.29.01", {}, true, {warn + "Korvath version 2.29\n   was produced by advanced (beta) software.\n"}},
        {"2.26.93", {}, false, {"   was produced by Obsolete software.\n", "  Operation on Obsolete data rejected.\n"}},
        {"2.26.93", {"-t"}, false, {"  Operation on Obsolete data rejected.\n"}},
        {"2.26.93", {"-t7"}, true, {"   was produced by Obsolete software.\n"}},
        {"", {}, false, {unknown, "  Operation on Unknown data rejected.\n"}},
        {"", {"-t"}, true, {unknown, "  (We let it slide in test mode)\n"}},
        {"", {"-t7"}, true, {unknown}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.made) + (r.sw.empty() ? "" : " " + r.sw[0]));
        // Removing the output keeps each row from meeting the overwrite question, and lets exists
        // report on this row alone.
        std::remove("TT1.nc");
        smdf s = mask("T1", "TELK-2");
        // An empty made drops the producer line altogether rather than writing an empty one.
        s.made = *r.made ? std::string("MADE 2024-11-05  Korvath  ") + r.made + " " : "";
        s.write();
        std::vector<std::string> args = r.sw;
        args.push_back("T1");
        runresult run = brenlow(args);
        for (const std::string& m : r.said)
            EXPECT_TRUE(has(run.out, m)) << m << "\n--- got:\n" << run.out;
        // The warning appears for every producer but the exact current one, the missing producer
        // included.
        EXPECT_EQ(has(run.out, " ** Warning!"), *r.made == 0 || std::string(r.made) != "2.28.93");
        EXPECT_EQ(exists("TT1.nc"), r.accepted);
        EXPECT_EQ(run.status, r.accepted ? 0 : 1);
        EXPECT_EQ(has(run.out, "\n Rejected 1 files.\n"), !r.accepted);
    }
}

TEST_F(Driver, RefusedAndFailedFiles)
{
    struct row {
        const char* what;
        std::string inst;
        const char* arg;
        std::string said;
        bool rejected;  // counted in "Rejected"
    };
    // Only a missing INSTRUMENT line counts as rejected; the other rows fail the run without
    // entering that count.
    const row rows[] = {
        {"no INSTRUMENT line", "", "N1", " ** " + dir.at("N1.SMF") + " has no INSTRUMENT line; file refused.\n", true},
        {"Centerfield", "Centerfield", "N1", " No output routine yet for Centerfield.\n", false},
        {"unknown instrument", "Lantern", "N1", " No output routine yet for Other.\n", false},
        {"no such file", "TELK-2", "nothere", " Verry sorry, could not read \"nothere\".\n", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write("N1", r.inst);
        runresult run = brenlow({r.arg});
        EXPECT_TRUE(has(run.out, r.said)) << run.out;
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(has(run.out, "\n Rejected 1 files.\n"), r.rejected);
        // Whatever the reason, no output file of any name is left.
        EXPECT_TRUE(listing("", ".nc").empty());
    }
    // A damaged file names no producer.
    spill("D1.SMF", std::string("\x01\xff\x7fNAME\0\n\x80\x81 SLIT ( 1 2\n", 24));
    runresult dam = brenlow({"D1"});
    EXPECT_TRUE(has(dam.out, " made by UNKNOWN software!\n  Operation on Unknown data rejected.\n"))
        << dam.out;
    EXPECT_EQ(dam.status, 1);
    // Without an instrument the refusal names none.
    write("N1", "");
    // With no INSTRUMENT line the refusal shows "(none)" and lists the instruments it knows.
    EXPECT_TRUE(has(brenlow({"N1"}).out, " Sorry, I don't know how to make a mask for instrument \"(none)\".\n"
                                         "  ( I only know: \"VORAN\", \"TELK-2\", \"Centerfield\", "
                                         "\"TELK-3\", \"QUILL\", \"BRISA\" ).\n"));
    // An SMDF without objects is not cut.
    smdf empty = mask("E1", "VORAN");
    empty.objects.clear();
    empty.write();
    runresult run = brenlow({"E1"});
    EXPECT_TRUE(has(run.out, " ** No mask objects in the list; nothing written.\n"));
    EXPECT_EQ(run.status, 1);
}

TEST_F(Driver, ExitStatusCountsEveryFailureUpTo255)
{
    std::vector<std::string> names;
    // 256 files with no producer line, all refused when no test switch is given.
    for (int i = 0; i < 256; i++) {
        smdf s = mask("U" + std::to_string(i), "TELK-2");
        s.made.clear();
        s.write();
        names.push_back(s.name);
    }
    runresult run = brenlow(names);
    EXPECT_TRUE(has(run.out, "\n Rejected 256 files.\n"));
    // Failures number 256 but the status stops at 255: an exit status keeps only eight bits, so
    // 256 would read as 0.
    EXPECT_EQ(run.status, 255);
    write("T1", "TELK-2");
    // One processed, one refused and one unreadable: the status counts the two failures.
    run = brenlow({"T1", "U0", "nothere"});
    EXPECT_TRUE(has(run.out, "\n Processed 1 files.\n"));
    EXPECT_EQ(run.status, 2);
}

TEST_F(Driver, MissingConfiguration)
{
    std::remove("brenlow.cfg");
    write("T1", "TELK-2");
    runresult run = brenlow({"T1"});
    EXPECT_TRUE(has(run.out, " *Could not open data file \"brenlow.cfg\".\n"
                             " (Should be in local directory or /usr/local/etc/korvath/)\n"));
    // Only a nonzero status is required, and nothing is cut without the table.
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(exists("TT1.nc"));
}

TEST_F(Driver, HelpText)
{
    const std::string body =
        "\n Mask Cutting utility -- Version 3.37.16"
        "\n  Parameters are: "
        "\n    SMDF file name(s)"
        "\n   Switches"
        "\n     -d* = Set debug level to *, -9 to 15 [default 1]"
        "\n     -q  = Omit debug information (level 0)"
        "@@"
        "\n     -f  = VORAN flange hole file"
        "\n     -r  = omit reordering of nodes"
        "\n     -b* = base string (*) of multicut file"
        "\n     -c* = Limit TELK to *(1-7) submasks"
        "\n     -e  = Don't use thermal expansion correction"
        "\n     -n* = Set mask number to (*), 1 to 99999"
        "\n     -k  = Quill notch test."
        "\n     -y* = Quill offset(*) mm, below 3 either way."
        "\n     -x  = double cut mask features"
        "\n     -s  = cut at slow speed"
        "\n     -t* = Set test mode to (*), 0 to 99"
        "\n     -h  = Display this help"
        "##"
        "\n ";
    // The @@ slot takes the metric switch line, shown only while the configuration has Mmode
    // Allowed; the ## slot takes the getopt line, shown only with -d.
    auto text = [&](bool metric, bool debug) {
        std::string s = body;
        s.replace(s.find("@@"), 2, metric ? "\n     -m  = Metric mode, ---m.nc output" : "");
        s.replace(s.find("##"), 2, debug ? "\n   Using getopt command line scanning." : "");
        return s;
    };
    runresult run = brenlow({});
    std::string want = text(true, false);
    ASSERT_GE(run.out.size(), want.size());
    // With no arguments the help must be the very end of the output, not merely somewhere inside
    // it.
    EXPECT_EQ(run.out.substr(run.out.size() - want.size()), want) << "the help ends the output";
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(has(brenlow({"-h", "T1"}).out, text(true, false)));
    EXPECT_TRUE(has(brenlow({"-d"}).out, text(true, true)));
    cfgtext c;
    std::string t = c.text();
    // 14 is the length of "Mmode Allowed\n", so the whole line goes.
    t.erase(t.find("Mmode Allowed\n"), 14);
    spill("brenlow.cfg", t);
    EXPECT_TRUE(has(brenlow({}).out, text(false, false)));
}

TEST_F(Driver, SwitchesOutOfRangeOrUnknown)
{
    // -c and -y with nothing attached and -y5 out of range are ignored, while the two -y1 are
    // taken and expected to add up to 2.00; the unknown -z and -g are only reported.
    runresult run = brenlow({"-z", "-g", "-c", "-y", "-y5", "-y1", "-y1"});
    EXPECT_TRUE(has(run.out, " unused z option\n"));
    EXPECT_TRUE(has(run.out, " unused g option\n"));
    EXPECT_TRUE(has(run.out, " -- QUILL offset 2.00 used.\n"));
    EXPECT_EQ(run.status, 0);
}

// A switch's value that does not read as its setting wants leaves the setting as it
// was, and is told: a mask number or an offset mistyped is not cut untold.
TEST_F(Driver, SwitchValuesNotTakenAreTold)
{
    struct row {
        std::vector<std::string> args;
        const char* told;
    } rows[] = {
        {{"-c"}, " * Option -c: no value attached (a whole number of TELK3 submasks from 1 to 7, as -c3); ignored.\n"},
        {{"-c8"}, " * Option -c: \"8\" is out of range (1 to 7); ignored.\n"},
        {{"-c3x"}, " * Option -c: \"3x\" is not a whole number of TELK3 submasks from 1 to 7; ignored.\n"},
        {{"-n", "12a"}, " * Option -n: \"12a\" is not a mask number above 0; ignored.\n"},
        {{"-n", "0"}, " * Option -n: \"0\" is out of range (1 to 99999); ignored.\n"},
        {{"-y5"}, " * Option -y: \"5\" is out of range (below 3 mm either way); ignored.\n"},
        {{"-y1,5"}, " * Option -y: \"1,5\" is not a QUILL offset below 3 mm either way; ignored.\n"},
        {{"-y"}, " * Option -y: no value attached (a QUILL offset below 3 mm either way, as -y1.5); ignored.\n"},
        {{"-dx"}, " * Option -d: \"x\" is not a whole number; ignored.\n"},
        {{"-t7b"}, " * Option -t: \"7b\" is not a whole number; ignored.\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args[0]);
        runresult run = brenlow(r.args);
        EXPECT_TRUE(has(run.out, r.told)) << run.out;
        // No row takes a -y value, so no offset line may appear.
        EXPECT_FALSE(has(run.out, " -- QUILL offset")) << run.out;
    }
    // Each value here is whole and in range, so no notice of any option is printed.
    EXPECT_FALSE(has(brenlow({"-c3", "-n", "12", "-y-1.5", "-d0", "-t0"}).out, "Option -")) << "values taken are not told";
}

// Mended: -n2147483647 overflowed the count of mask numbers mid-file and left its
// temporary file behind; -y0x1 was 1 mm and -y0x1p1 2 mm, untold; a number only too
// large was "not a whole number". Values read as the observation reader reads
// numbers, within ranges no later count overflows; the setting stays as it was.
TEST_F(Driver, SwitchValuesAtTheEdges)
{
    write("V1", "VORAN");
    const std::string noquill = "is not a QUILL offset below 3 mm either way; ignored.\n";
    struct row {
        std::vector<std::string> args;
        std::string told;     // after " * Option -<k>: "<value>" "
        const char* setting;  // a line that shows the setting kept, if any
    } rows[] = {
        {{"-n", "2147483647"}, "is out of range (1 to 99999); ignored.\n", nullptr},
        {{"-n", "99999999999"}, "is out of range (1 to 99999); ignored.\n", nullptr},
        {{"-n", "100000"}, "is out of range (1 to 99999); ignored.\n", nullptr},
        {{"-n", "0x10"}, "is not a mask number above 0; ignored.\n", nullptr},
        {{"-n", "1e3"}, "is not a mask number above 0; ignored.\n", nullptr},
        {{"-d3", "-d2147483647"}, "is out of range (-9 to 15); ignored.\n", " Debug = 3, Test = 0\n"},
        {{"-d3", "-d0x1"}, "is not a whole number; ignored.\n", " Debug = 3, Test = 0\n"},
        {{"-d3", "-d1.5"}, "is not a whole number; ignored.\n", " Debug = 3, Test = 0\n"},
        {{"-t7", "-t100"}, "is out of range (0 to 99); ignored.\n", " Debug = 0, Test = 7\n"},
        {{"-t7", "-t-1"}, "is out of range (0 to 99); ignored.\n", " Debug = 0, Test = 7\n"},
        {{"-c99999999999"}, "is out of range (1 to 7); ignored.\n", nullptr},
        {{"-y0x1"}, noquill, nullptr},
        {{"-y0x1p1"}, noquill, nullptr},
        {{"-yinf"}, noquill, nullptr},
        {{"-ynan"}, noquill, nullptr},
        {{"-y 1"}, noquill, nullptr},
        {{"-y1e999"}, "is out of range (below 3 mm either way); ignored.\n", nullptr},
        {{"-y-3"}, "is out of range (below 3 mm either way); ignored.\n", nullptr},
    };
    for (const row& r : rows) {
        const std::string& last = r.args.back();
        SCOPED_TRACE(last);
        // The previous row's output is removed so no overwrite question is asked: no input is fed,
        // and an unanswered question would fail the file.
        std::filesystem::remove("VV1.nc");
        std::vector<std::string> args = r.args;
        args.push_back("V1");
        runresult run = brenlow(args);
        // A value given as a separate argument (as -n 12) makes the last argument not start with
        // '-', and the letter then comes from the first argument; "-y 1" is one argument, so its
        // value is " 1".
        const bool detached = last[0] != '-';
        const std::string letter = detached ? r.args[0].substr(1, 1) : last.substr(1, 1);
        const std::string value = detached ? last : last.substr(2);
        // For {"-n", "0x10"} this looks for ' * Option -n: "0x10" is not a mask number above 0;
        // ignored.'
        EXPECT_TRUE(has(run.out, " * Option -" + letter + ": \"" + value + "\" " + r.told)) << run.out;
        if (r.setting) {
            EXPECT_TRUE(has(run.out, r.setting)) << run.out;
        }
        EXPECT_FALSE(has(run.out, " -- QUILL offset")) << run.out;
        EXPECT_EQ(run.status, 0) << run.out;
        std::vector<std::string> v = gcodelines("VV1.nc");
        ASSERT_GT(v.size(), 2u) << run.out;
        // A stamp line with nothing after the stamp shows that no mask number was set.
        EXPECT_TRUE(like(v[1], "( \"" + STAMP + "\" )")) << "no mask number: " << v[1];
        // A name with text after ".nc" would be a temporary file left behind.
        for (const auto& e : std::filesystem::directory_iterator("."))
            EXPECT_FALSE(like(e.path().filename().string(), "*.nc.*")) << e.path();
    }
    // The edges themselves are taken.
    std::filesystem::remove("VV1.nc");
    // The limits themselves are accepted; 2.999 prints as 3.00 at two decimals.
    runresult run = brenlow({"-n", "99999", "-d15", "-t99", "-y2.999", "V1"});
    EXPECT_FALSE(has(run.out, " * Option -")) << run.out;
    EXPECT_TRUE(has(run.out, " Debug = 15, Test = 99\n"));
    EXPECT_TRUE(has(run.out, " -- QUILL offset 3.00 used.\n"));
    EXPECT_TRUE(like(gcodelines("VV1.nc").at(1), "( \"" + STAMP + "\"  Mask 99999 )"));
}

TEST_F(Driver, MetricOnlyOnAnExactYes)
{
    write("V1", "VORAN");
    // Only the exact answer YES keeps millimetres, and the metric file gets an m after the stem.
    runresult run = brenlow({"-m", "V1"}, "YES\n");
    EXPECT_TRUE(has(run.out, " ? Metric output?  REALLY? "));
    EXPECT_TRUE(has(run.out, " OK, then.  But that's DANGEROUS!!\n"));
    std::vector<std::string> l = gcodelines("VV1m.nc");
    ASSERT_GT(l.size(), 12u);
    // Indexes 7 to 10 are the eighth to eleventh lines, after the header comments.
    EXPECT_EQ(l[7], "N00001  ( ! DANGER!! -- Millimeter mode file! )");
    EXPECT_EQ(l[8], " M0 ( DANGER!! Millimeter mode! )");
    EXPECT_EQ(l[9], " ( Millimeters can cause a crash! )");
    EXPECT_EQ(l[10], " G21 ( Metric measurement )");
    signedmask("VV1m.nc");

    // Lowercase yes is refused, and the file falls back to inches under the plain name.
    run = brenlow({"-m", "V1"}, "yes\n");
    EXPECT_TRUE(has(run.out, " Sorry, wrong.  You get inches.\n"));
    EXPECT_EQ(gcodelines("VV1.nc").at(7), "N00001  G20 ( Inch measurement )");

    // Removing VV1.nc keeps the overwrite question away, so only the metric question could take
    // the YES.
    std::remove("VV1.nc");
    cfgtext c;
    std::string t = c.text();
    t.erase(t.find("Mmode Allowed\n"), 14);
    spill("brenlow.cfg", t);
    // Without Mmode Allowed the switch is passed over silently: no question is asked and the inch
    // file is written.
    run = brenlow({"-m", "V1"}, "YES\n");
    EXPECT_FALSE(has(run.out, "Metric output"));
    EXPECT_TRUE(exists("VV1.nc"));
}

TEST_F(Driver, OverwriteQuestion)
{
    write("V1", "VORAN");
    spill("VV1.nc", "old");
    runresult run = brenlow({"V1"}, "n\n");
    EXPECT_TRUE(has(run.out, " >> File VV1.nc exists.  Overwrite? [no] "));
    EXPECT_TRUE(has(run.out, "  Nothing Written. \n"));
    EXPECT_EQ(slurp("VV1.nc"), "old");
    EXPECT_EQ(run.status, 0) << "declining is not a failure";

    // An empty answer takes the [no] shown, without a word; no answer at all (the
    // input has ended) fails the file. Nothing was cut either way, so the help text
    // follows.
    for (bool ended : {false, true}) {
        run = brenlow({"V1"}, ended ? "" : "\n");
        EXPECT_EQ(has(run.out, " ** No answer: VV1.nc is not overwritten; nothing written.\n"), ended) << run.out;
        EXPECT_EQ(has(run.out, " Failed 1 files.\n"), ended) << run.out;
        EXPECT_FALSE(has(run.out, "Nothing Written")) << run.out;
        EXPECT_TRUE(has(run.out, "\n  Parameters are: ")) << run.out;
        EXPECT_EQ(slurp("VV1.nc"), "old");
        EXPECT_EQ(run.status, ended ? 1 : 0);
    }

    // Leading spaces before Y still count as yes, and the file is rewritten from its header on.
    run = brenlow({"V1"}, "  Y\n");
    EXPECT_EQ(gcodelines("VV1.nc").at(0), "( \"V1\" for \"Ann\". )");
    EXPECT_EQ(run.status, 0);
}

// Header of a single mask: stem and observer, the stamp of its own second, the full
// source path, program and instrument.
TEST_F(Driver, HeadersAndStamps)
{
    write("V1", "VORAN");
    write("T2", "TELK-2");
    runresult run = brenlow({"V1", "T2"});
    EXPECT_TRUE(has(run.out, "\n Processed 2 files.\n"));
    std::vector<std::string> v = gcodelines("VV1.nc"), t = gcodelines("TT2.nc");
    ASSERT_GT(v.size(), 5u);
    ASSERT_GT(t.size(), 5u);
    EXPECT_EQ(v[0], "( \"V1\" for \"Ann\". )");
    EXPECT_TRUE(like(v[1], "( \"" + STAMP + "\" )")) << v[1];
    EXPECT_TRUE(like(t[1], "( \"" + STAMP + "\" )")) << t[1];
    EXPECT_NE(v[1], t[1]) << "every output file has its own stamp";
    EXPECT_EQ(v[2], "( From \"" + dir.at("V1.SMF") + "\" )");
    EXPECT_EQ(v[3], "( By Mask Cutting utility version 3.37.16 )");
    EXPECT_EQ(v[4], "( Instrument: VORAN )");
    EXPECT_EQ(t[4], "( Instrument: TELK-2 )");
    signedmask("VV1.nc");
    signedmask("TT2.nc");
    EXPECT_TRUE(has(run.out, " --Cut 2 features in mask.\n"));
    EXPECT_TRUE(anyline(run.out, "  Estimated cutting time: *[0-9].[0-9][0-9][0-9] minutes "
                                 "( *[0-9].[0-9][0-9] hours) for *[0-9] segments."));

    // With a mask number, counted up per file.
    run = brenlow({"-n", "12", "V1", "T2"}, "y\ny\n");
    EXPECT_TRUE(like(gcodelines("VV1.nc").at(1), "( \"" + STAMP + "\"  Mask 12 )"));
    EXPECT_TRUE(like(gcodelines("TT2.nc").at(1), "( \"" + STAMP + "\"  Mask 13 )"));
}

TEST_F(Driver, SlowSpeedSwapsTheFeeds)
{
    write("V1", "VORAN");
    brenlow({"-s", "V1"});
    std::string t = slurp("VV1.nc");
    // Cut 254 and fine 127 mm/min become 127 and 63.5: F5.0 and F2.5 in inches.
    EXPECT_TRUE(has(t, " G91 F 5.0 M04 ( Laser On )")) << t;
    EXPECT_TRUE(has(t, " G2  F2.50 X0 Y0 I"));
    // The normal cut feed of 254 mm/min would be 254 / 25.4 = 10 in/min, written F10.0, and must
    // not appear.
    EXPECT_FALSE(has(t, "F10.0 M04"));
}

TEST_F(Driver, ThermalScale)
{
    // 10 degrees below the cutting room with CTE 17e-6: positions grow by 1.7e-4.
    smdf s = mask("T1", "TELK-2");
    s.temp = "10.0";
    s.objects = {holeline("h", 90, 0, 2)};
    s.write();
    brenlow({"T1"});
    // 90 mm is 90 / 25.4 = 3.54331 in; times 1 + 17e-6 x (20 - 10) = 1.00017 it is 3.54391. With
    // -e the plain 3.54331 stays, and the y answers the overwrite question.
    EXPECT_TRUE(has(slurp("TT1.nc"), " X  3.54391  Y  0.00000"));
    brenlow({"-e", "T1"}, "y\n");
    EXPECT_TRUE(has(slurp("TT1.nc"), " X  3.54331  Y  0.00000"));
}

TEST_F(Driver, FlangeHoleFile)
{
    // -f with no SMDF writes the flange file alone, under the fixed name Vrim.nc.
    runresult run = brenlow({"-f"});
    EXPECT_TRUE(has(run.out, "\n Processed 1 files.\n"));
    std::vector<std::string> l = gcodelines("Vrim.nc");
    ASSERT_GT(l.size(), 5u);
    EXPECT_EQ(l[0], "( VORAN flange holes. )");
    EXPECT_EQ(l[2], "( From \"Brenlow Data\" )");
    EXPECT_EQ(l[4], "( Instrument: VORAN )");
    signedmask("Vrim.nc");
    // Once per name; the second time after the question.
    run = brenlow({"-f", "A", "B"}, "y\ny\n");
    EXPECT_TRUE(has(run.out, "\n Processed 2 files.\n"));
    size_t asked = 0;
    // Each search starts one past the last hit, so every "Overwrite?" is counted once.
    for (size_t at = 0; (at = run.out.find("Overwrite?", at)) != std::string::npos; at++)
        asked++;
    EXPECT_EQ(asked, 2u) << run.out;
    // With metric taken, the flange file gets the m suffix as well.
    run = brenlow({"-m", "-f"}, "YES\n");
    EXPECT_TRUE(exists("Vrimm.nc"));
}

// Names, observers and paths from the input cannot end a comment or lead the
// output out of the folder.
TEST_F(Driver, TextFromTheFileIsHarmless)
{
    smdf s = mask("E1", "TELK-2");
    // A name that climbs to the parent folder and holds parentheses, and an observer that would
    // close a comment and insert M30, read from a folder whose name also holds parentheses.
    s.name = "../E(x)";
    s.observer = "a)M30(";
    std::filesystem::create_directory("p(q)");
    spill("p(q)/E1.SMF", s.text());
    runresult run = brenlow({"p(q)/E1"});
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> files = listing("", ".nc");
    // The only output is TEx.nc: the instrument's T, then the name with its path and parentheses
    // dropped.
    ASSERT_EQ(files, std::vector<std::string>{"TEx.nc"});
    for (const std::string& l : gcodelines("TEx.nc")) {
        size_t c = l.find('(');
        if (c == std::string::npos)
            continue;
        // A comment line may hold one opening parenthesis, and its only closing one must be the
        // last character.
        EXPECT_EQ(l.find('(', c + 1), std::string::npos) << l;
        EXPECT_EQ(l.find(')'), l.size() - 1) << l;
    }
    EXPECT_FALSE(exists("../TEx.nc"));
}

// At the default level the run says what it cut, not how it freed each mask's
// optical elements.
TEST_F(Driver, NoTraceOfFreedElementsAtTheDefaultLevel)
{
    write("V1", "VORAN");
    write("K1", "TELK3");
    runresult run = brenlow({"V1", "K1"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(has(run.out, "Done.")) << run.out;
    // Lines shaped like "  - name (x) -> ..." must not appear at this level.
    EXPECT_FALSE(anyline(run.out, "  - * (*) ->*")) << run.out;
}

// A mask is cut the same whatever was cut before it in the run.
TEST_F(Driver, EveryFileStartsFromTheSameState)
{
    // Each run at a moment of its own: what is compared holds no stamp.
    moving_clock clock;
    for (const char* inst : {"VORAN", "TELK-2"}) {
        SCOPED_TRACE(inst);
        for (const std::string& f : listing("", ".nc"))
            std::remove(f.c_str());
        write("A1", inst);
        smdf other = mask("A2", inst);
        // A second mask with different objects and a larger, angled slit, cut first in the later
        // run, so any state it leaves would change A1's lines.
        other.objects = {slitline("w", 20, -10, 1.5, 20, 30, 45), holeline("x", 0, 29, 3)};
        other.write();
        std::string out = inst[0] == 'V' ? "VA1.nc" : "TA1.nc";
        brenlow({"A1"});
        std::vector<std::string> alone = gcodelines(out);
        std::remove(out.c_str());
        brenlow({"A2", "A1"});
        std::vector<std::string> second = gcodelines(out);
        // All but the stamp, its engraving on the VORAN edge and the status line.
        size_t upto = 0;
        // Comparison stops at the edge label, whose engraving holds the stamp; index 1, the stamp
        // line itself, is skipped below.
        while (upto + 1 < alone.size() && alone[upto].compare(0, 13, "( Edge Label:") != 0)
            upto++;
        // More than 20 lines before the label keep the check from passing on a near-empty file.
        ASSERT_GT(upto, 20u);
        ASSERT_GE(second.size(), upto);
        for (size_t i = 0; i < upto; i++) {
            if (i != 1) {
                EXPECT_EQ(alone[i], second[i]) << "line " << i + 1;
            }
        }
    }
}

TEST_F(Driver, BlanksOfTelk3AndBrisa)
{
    std::vector<std::string> args;
    for (int i = 1; i <= 9; i++) {
        write("K" + std::to_string(i), "TELK3");
        args.push_back("K" + std::to_string(i));
    }
    for (int i = 1; i <= 5; i++) {
        write("B" + std::to_string(i), "BRISA");
        args.push_back("B" + std::to_string(i));
    }
    runresult run = brenlow(args);
    // Nine TELK3 and five BRISA masks are all processed and packed onto two T blanks and two Q
    // blanks.
    EXPECT_TRUE(has(run.out, "\n Processed 14 files.\n")) << run.out;
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> t = listing("T", ".nc"), q = listing("Q", ".nc");
    ASSERT_EQ(t.size(), 2u);
    ASSERT_EQ(q.size(), 2u);
    // Blank names: T or Q, two digits, one of 1-9 or A-C, two digits, 0, then 1 or 2.
    const std::string name = "[TQ][0-9][0-9][1-9A-C][0-9][0-9]0[12].nc";
    for (const std::string& f : t) {
        EXPECT_TRUE(like(f, name)) << f;
        signedmask(f);
    }
    for (const std::string& f : q)
        signedmask(f);
    EXPECT_TRUE(has(run.out, " -Processed 56 features in 7 sub-masks.\n"));

    // One flipped byte shows.
    std::string text = slurp(t[0]);
    // Flipping the lowest bit of the middle character is a one-byte change the checker must
    // report; stdout is captured because verifide prints its verdict there.
    text[text.size() / 2] ^= 1;
    spill(t[0], text);
    FILE* f = std::fopen(t[0].c_str(), "rb");
    testing::internal::CaptureStdout();
    verifide(f, 0);
    std::string said = testing::internal::GetCapturedStdout();
    std::fclose(f);
    EXPECT_TRUE(has(said, "has been altered")) << said;
}

// A blank that cannot be written makes the run fail.
TEST_F(Driver, NoFreeBlankName)
{
    // X01.nc to X99.nc are all taken, so base X leaves no two-digit name free.
    for (int k = 1; k <= 99; k++)
        spill("X" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".nc", "taken");
    write("K1", "TELK3");
    write("K2", "TELK3");
    runresult run = brenlow({"-b", "X", "K1", "K2"});
    EXPECT_TRUE(has(run.out, " ** No available file name \"X--.nc\"; no output.\n"));
    // Both TELK3 masks were meant for that blank, so the status counts two failures.
    EXPECT_EQ(run.status, 2) << "both masks lost";
}

TEST_F(Driver, Telk3SubmasksPerBlank)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 8; i++) {
        write("K" + std::to_string(i), "TELK3");
        names.push_back("K" + std::to_string(i));
    }
    struct row {
        const char* sw;
        size_t files;
    };
    // With eight masks, -c3 needs ceil(8/3) = 3 blanks and -c7 ceil(8/7) = 2; -c0 and -c8 are out
    // of range, so the default stays and also gives 2.
    for (row r : {row{"-c0", 2}, row{"-c8", 2}, row{"-c3", 3}, row{"-c7", 2}}) {
        SCOPED_TRACE(r.sw);
        for (const std::string& f : listing("T", ".nc"))
            std::remove(f.c_str());
        std::vector<std::string> args = names;
        args.insert(args.begin(), r.sw);
        brenlow(args);
        EXPECT_EQ(listing("T", ".nc").size(), r.files);
    }
}

TEST_F(Driver, QuillMasksAndNotchTest)
{
    // -k together with only the flange file makes no notch-test file.
    runresult run = brenlow({"-k", "-f"});
    EXPECT_TRUE(listing("Qntch", "").empty()) << "no notch-test file without a QUILL mask";
    std::vector<std::string> args = {"-k"};
    for (int i = 1; i <= 7; i++) {
        smdf s = mask("Q" + std::to_string(i), "VORAN_gd");
        s.front = "QUILL";
        s.write();
        args.push_back(s.name);
    }
    run = brenlow(args);
    // Seven masks plus the notch-test file make eight; the sorted listing puts Qntch01.nc after
    // the two blank files.
    EXPECT_TRUE(has(run.out, "\n Processed 8 files.\n")) << run.out;
    std::vector<std::string> q = listing("Q", ".nc");
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[2], "Qntch01.nc");
    for (const std::string& f : q)
        signedmask(f);
}
