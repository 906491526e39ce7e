// Rows of the generator: altered inputs that made masks nobody can use, each now
// refused with the file, line and value or the reason, and no mask written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "rowinputs.h"
#include "runtable.h"

namespace {

using namespace rows;

// The place the reader names: "<file> line <n>." of the first line of the altered
// sample that begins with key.
std::string at(const std::string& stem, const edits& change, const std::string& key)
{
    return "/" + stem + ".obs line " + std::to_string(line_of(sample(stem, change), key)) + ".\n";
}

std::string refused(const std::string& stem)
{
    return " ** Lines or values of " + stem + " were refused.  Processing denied.\n";
}

std::string holes_only(const std::string& stem, int holes)
{
    return " ** No target lands on the mask of " + stem + ", only alignment holes (" + std::to_string(holes) +
           ").  Processing denied.\n";
}

std::string holes_and_areas(const std::string& stem, int holes, int areas)
{
    return " ** No target lands on the mask of " + stem + ", only alignment holes (" + std::to_string(holes) +
           ") and areas (" + std::to_string(areas) + ").  Processing denied.\n";
}

// voran01's target list of its sky area and the records given.
std::function<void(const kvdir&)> sky_area_and(const std::string& records)
{
    return [records](const kvdir& d) {
        const std::string list = slurp(std::string(VQ_DATA_DIR) + "/voran01.cat");
        const size_t at = list.find("\nAv1sky01 ") + 1;
        spill(d.at("voran01.cat"), list.substr(at, list.find('\n', at) - at + 1) + records);
    };
}

// A bundled target list without its targets, its alignment stars and sky areas
// kept, with one sky area more when given.
std::function<void(const kvdir&)> untargeted(const std::string& list, const std::string& area = "")
{
    return [list, area](const kvdir& d) {
        std::istringstream in(slurp(std::string(VQ_DATA_DIR) + "/" + list));
        std::string kept;
        for (std::string l; std::getline(in, l);)
            if (l.empty() || l[0] != '@') kept += l + "\n";
        spill(d.at(list), kept + (area.empty() ? "" : area + "\n"));
    };
}

const char TELK_AREA[] = "At3sky     22:58:48.40 -34:48:00.0 Width=6 Alen=12 Blen=12";

// A reader's refusal of one altered line of a sample, through korvath.
runrow line_refused(const char* what, const std::string& stem, const edits& change, const std::string& key,
                    const std::string& said)
{
    return {what, obs(stem, change), KORVATH_BIN, {"-s", stem}, "",
            {said, at(stem, change, key), refused(stem)}, 2, {stem + ".obs"}};
}

// A reader's refusal of one altered line of a sample through the designer's
// refresh, which leaves the file as it was.
runrow refresh_refused(const char* what, const std::string& stem, const edits& change, const std::string& key,
                       const std::string& said)
{
    return {what, obs(stem, change), PLENOR_BIN, {"-r", stem}, "", {said, at(stem, change, key)}, 2,
            {stem + ".obs"}, {" == Writing to"}, {"A line of the file was refused."},
            [stem, change](const kvdir& d, const kvrun&) {
                EXPECT_EQ(slurp(d.at(stem + ".obs")), sample(stem, change));
            }};
}

// The optical definition with the telescope of the TELK3 samples without focal
// length, as the programs say it at loading and for each observation using it.
const edits BLIND_TELESCOPE = {{"Telescope Corvalen2", "Telescope Corvalen2 0"}};
const char BLIND_LOADED[] =
    "opticdef.dat line 14: telescope without focal length; observations that use it are refused: Corvalen2.\n";
const char BLIND[] = " ** TELESCOPE \"Corvalen2\" has no focal length; the observation cannot use it.\n";

// As the programs say the misspelt camera (UNNAMED_CAMERA) for each observation
// using its instrument.
const char UNNAMED[] = " ** INSTRUMENT \"TELK3_NOR\" has a member \"TELK3_camx\" that names no element; the "
                       "observation cannot use it.\n";

std::string position_range(const std::string& value)
{
    return " ** POSITION \"" + value +
           "\" is out of range (below 1e9 degrees either way at five decimals); line ignored.\n";
}
const edits PA_MINUS_1E9 = {{"POSITION", "POSITION -1e9"}};
const edits PA_ROUNDED_UP = {{"POSITION", "POSITION 999999999.999996"}};

std::string unsolved(const std::string& stem, const std::string& grism, int order)
{
    return " ** No grism solution for " + stem + " (" + grism + ", order " + std::to_string(order) +
           "): no spectrum reaches the detector.  Processing denied.\n";
}

// Lines read other than as written, and values with no meaning: each is refused
// with its line by korvath and by the designer's refresh, which leaves the file as
// it was. The last build made a J2000 mask of B1950, took 1 of 1h30m, the centre 03
// +32 of "03 32 28.0 -27 48 30", left the passband
// unset or dropped the detector range, made a mask of holes and an area of the
// shape 5, and a mask without targets of OVERLAP 1e6 and REPOBJ -1, all with status 0.
// An overlap past the width of voran01's spectra, 42 pixels, turns them inside out:
// the last build made 65 slits of OVERLAP 100, where 42 gives 141.
std::string overlap_range(const std::string& v)
{
    return "OVERLAP \"" + v + "\" is out of range (-8192 to +42 pixels: minus the detector's width to the " +
           "default slit's spectrum width)";
}

struct misread {
    const char* what;
    const char* refresh;  // the row's name through the refresh
    const char* stem;
    edits change;
    const char* key;
    std::string why;
};
const misread MISREAD[] = {
    {"equinox B1950", "refresh of equinox B1950", "voran01",
     {{"EQUINOX", "EQUINOX B1950"}}, "EQUINOX",
     "EQUINOX \"B1950\" does not read: \"B1950\" is no number"},
    {"hour angle 1h30m", "refresh of hour angle 1h30m", "voran01",
     {{"HANGLE", "HANGLE 1h30m"}}, "HANGLE",
     "HANGLE \"1h30m\" is read only in part (\"h30m\" left)"},
    {"centre of blank-separated fields", "refresh of centre of blank-separated fields", "telk201",
     {{"CENTER", "CENTER 03 32 28.0 -27 48 30"}}, "CENTER",
     "CENTER \"03 32 28.0 -27 48 30\" holds more numbers than the 2 CENTER takes"},
    {"passband of one wavelength", "refresh of passband of one wavelength", "voran01",
     {{"WLIMIT", "WLIMIT 5500"}}, "WLIMIT",
     "WLIMIT \"5500\" holds 1 of the 2 numbers WLIMIT takes"},
    {"detector range of one wavelength", "refresh of detector range of one wavelength", "voran01",
     {{"DLIMIT", "DLIMIT 6000"}}, "DLIMIT",
     "DLIMIT \"6000\" holds 1 of the 2 numbers DLIMIT takes"},
    {"slit of shape 5", "refresh of slit of shape 5", "voran01",
     {{"SLITSIZE", "SLITSIZE 1 5 5 0"}}, "SLITSIZE",
     "SLITSIZE shape \"5\" does not exist (0 to 3)"},
    {"overlap of 1e6 pixels", "refresh of overlap of 1e6 pixels", "voran01",
     {{"OVERLAP", "OVERLAP 1e6"}}, "OVERLAP", overlap_range("1e6")},
    {"overlap past the spectrum's width", "refresh of overlap past the spectrum's width", "voran01",
     {{"OVERLAP", "OVERLAP 43"}}, "OVERLAP", overlap_range("43")},
    {"overlap of 100 pixels", "refresh of overlap of 100 pixels", "voran01",
     {{"OVERLAP", "OVERLAP 100"}}, "OVERLAP", overlap_range("100")},
    {"overlap wider than the detector", "refresh of overlap wider than the detector", "voran01",
     {{"OVERLAP", "OVERLAP -8193"}}, "OVERLAP", overlap_range("-8193")},
    {"target use limit -1", "refresh of target use limit -1", "voran01",
     {{"REPOBJ", "REPOBJ -1"}}, "REPOBJ",
     "REPOBJ \"-1\" is out of range (0 or more)"},
    // Numbers are decimal, without units: the last build read 0x7D0 as the equinox
    // 2000; it refused the units as now.
    {"equinox in hex", "refresh of equinox in hex", "voran01",
     {{"EQUINOX", "EQUINOX 0x7D0"}}, "EQUINOX",
     "EQUINOX \"0x7D0\" is read only in part (\"x7D0\" left)"},
    {"wavelength in nm", "refresh of wavelength in nm", "voran01",
     {{"WAVELENGTH", "WAVELENGTH 600nm"}}, "WAVELENGTH",
     "WAVELENGTH \"600nm\" is read only in part (\"nm\" left)"},
    {"position angle in deg", "refresh of position angle in deg", "telk301",
     {{"POSITION", "POSITION 30deg"}}, "POSITION",
     "POSITION \"30deg\" is read only in part (\"deg\" left)"},
    // Angles the file's decimals no longer hold, bounded as POSITION's: the last
    // build wrote every slit and hole angle as a number of 309 digits.
    {"nod-and-shuffle rotation 1e308", "refresh of nod-and-shuffle rotation 1e308", "voran01",
     {{"NSROT", "NSROT 1e308"}}, "NSROT",
     "NSROT \"1e308\" is out of range (below 1e9 degrees either way at one decimal)"},
    {"alignment hole angle 1e308", "refresh of alignment hole angle 1e308", "voran01",
     {{"REFHOLE", "REFHOLE   5.000 1 2.500 2.500 1e308"}}, "REFHOLE",
     "REFHOLE angle \"1e308\" is out of range (below 1e9 degrees either way at three decimals)"},
    // Positions read as the object lists read theirs: the last build took the
    // centre 03:60:00 for 04:00:00 and a guide star's 61 seconds for the next minute.
    {"centre of 60 minutes", "refresh of centre of 60 minutes", "voran01",
     {{"CENTER", "CENTER   03:60:00.000 -27:48:30.00"}}, "CENTER",
     "CENTER R.A. \"03:60:00.000\" does not read (minutes and seconds below 60, not \"60\")"},
    {"guide star of 61 seconds", "refresh of guide star of 61 seconds", "voran01",
     {{"GS1", "GS1   03:32:23.139 -27:33:61.00 2000.0"}}, "GS1",
     "GS1 Dec. \"-27:33:61.00\" does not read (minutes and seconds below 60, not \"61.00\")"},
};

std::vector<runrow> misread_rows()
{
    std::vector<runrow> rows;
    for (const misread& m : MISREAD) {
        const std::string said = std::string(" ** ") + m.why + "; line ignored.\n";
        rows.push_back(line_refused(m.what, m.stem, m.change, m.key, said));
        rows.back().args = {"-s", "-c", m.stem};
        rows.push_back(refresh_refused(m.refresh, m.stem, m.change, m.key, said));
    }
    return rows;
}

// A line the record has no place for: korvath names it and goes on (TakenBack);
// the designer's refresh writes nothing over it.
const edits MISSPELT = {{"SLITSIZE", "SLITSIZ  1.000 5.000 5.000 0.000"}};
// Nor for a guide star's catalogue id: its number is 0.
const edits CATALOGUE_ID = {{"GS1", "GS1   03:32:23.139 -27:33:07.50 2000.0 6983-01234"}};

// Lines of voran01 with a NUL byte where a transfer or an editor left one. The last
// build read 1" slits for the first (and -r wrote SLITSIZE 1.000 over the 0.8), the
// default passband untold for the second, and the title cut for the third.
using namespace std::string_literals;
const edits NUL_SLIT = {{"SLITSIZE", "SLITSIZE\0 0.800 5.000 5.000 0.000"s}};
const edits NUL_WLIMIT = {{"WLIMIT", "\0WLIMIT  5000.0 8000.0"s}};
const edits NUL_TITLE = {{"TITLE", "TITLE   VORAN field 1\0 - short camera grism"s}};
const edits NUL_NOTE = {{"# Bundled", "# Bundled sample: VORAN\0 short camera"s}};

// The korvath row of a voran01 line holding a NUL byte at character n: refused.
runrow nul_row(const char* what, const edits& change, const std::string& key, int n)
{
    return {what, obs("voran01", change), KORVATH_BIN, {"-s", "voran01"}, "",
            {" ** Line holds a NUL byte at character " + std::to_string(n) + "; line ignored.\n",
             at("voran01", change, key), refused("voran01")},
            2, {"voran01.obs"}};
}

// The refresh of an observation file it does not write back whole: the file is left as it was.
runrow unwritten_row(const char* what, const edits& change, const std::string& said, const std::string& key,
                     const char* why)
{
    return {what, obs("voran01", change), PLENOR_BIN, {"-r", "voran01"}, "", {said, at("voran01", change, key)}, 2,
            {"voran01.obs"}, {" == Writing to"}, {why},
            [change](const kvdir& d, const kvrun&) { EXPECT_EQ(slurp(d.at("voran01.obs")), sample("voran01", change)); }};
}

// A target name holding the byte 0xC2 (of a UTF-8 character), a blank to the list:
// its fields shift by one. The last build made the target t3g at 4 hours of priority
// -34 and lost t3g004.
const edits SPLIT_NAME = {{"@t3g004", "@t3g\xC2" "004    22:58:49.64 -34:48:07.3  1"}};

// A record position of a bundled list that does not read whole, each on a mask of
// its own type: the list is refused with the record's place. The last build cut
// each where its reading stopped (03:32:11,99 at 03:32:11.000, a Unicode minus at
// Dec. +00:40:24.9, 3h32m51.63s at 03:00:00 -27:00:00, abc at 00:00:00), made the
// mask with status 0 and wrote the wrong positions into the .obw.
struct mispos {
    const char* what;
    const char* stem;
    const char* list;
    const char* key;
    const char* record;
    const char* token;
    const char* field;
};
const mispos MISPOS[] = {
    {"a decimal comma in a target's R.A.", "voran01", "voran01.cat", "@v1g001",
     "@v1g001    03:32:11,99 -27:50:34.1  1", "03:32:11,99", "R.A."},
    {"a Unicode minus in a target's Dec.", "voran01", "voran01.cat", "@v1g002",
     "@v1g002    03:32:39.34 \xE2\x88\x92" "27:40:24.9  2", "\xE2\x88\x92" "27:40:24.9", "Dec."},
    {"a target's position in h m s and d m s", "voran01", "voran01.cat", "@v1g005",
     "@v1g005    3h32m51.63s -27d43m03.7s  4", "3h32m51.63s", "R.A."},
    {"a semicolon in a target's R.A.", "voran01", "voran01.cat", "@v1g003",
     "@v1g003    03:33;00.02 -27:44:47.6  Pri=2 Use=1", "03:33;00.02", "R.A."},
    {"a word as a target's R.A.", "voran01", "voran01.cat", "@v1g009", "@v1g009    abc -27:48:32.8  4", "abc",
     "R.A."},
    {"a hexadecimal alignment star's Dec.", "voran01", "voran01s.cat", "*v1s01", "*v1s01     03:33:15.20 -0x1B",
     "-0x1B", "Dec."},
    {"a decimal comma in a TELK-2 target's Dec.", "telk201", "telk301.cat", "@t3g001",
     "@t3g001    22:58:49.36 -34:47:50,9  -3", "-34:47:50,9", "Dec."},
    {"a decimal comma in a TELK3 target's R.A.", "telk301", "telk301.cat", "@t3g001",
     "@t3g001    22:58:49,36 -34:47:50.9  -3", "22:58:49,36", "R.A."},
    {"a decimal comma in a BRISA target's R.A. in degrees", "brisa01", "brisa01.cat", "@b1m001",
     "@b1m001      84,72697  -69.11992  1", "84,72697", "R.A."},
    {"a decimal comma in a QUILL target's R.A.", "quill01", "quill01.cat", "@q1k01",
     "@q1k01     11:05:29,50 -29:37:10.0  1", "11:05:29,50", "R.A."},
};

std::vector<runrow> mispos_rows()
{
    std::vector<runrow> rows;
    for (const mispos& m : MISPOS) {
        const std::string name = std::string(m.record).substr(1, std::string(m.record).find(' ') - 1);
        rows.push_back({m.what, data(m.list, {{m.key, m.record}}), KORVATH_BIN, {"-s", m.stem}, "yes\n",
                        {" ** Object " + name + ": \"" + m.token + "\" does not read as its " + m.field +
                             " (a decimal number or colon-separated fields); the list is refused.\n",
                         list_at(m.list, m.key), refused(m.stem)},
                        2, {m.list}});
    }
    return rows;
}

// A record position of a bundled list that reads but names no place in the sky, or
// holds a position written with blanks for colons, on each mask type: the list is
// refused with the record's place. The last build took each with status 0: 25 h
// as 1 h on, Dec. +91 over the pole, a point left out (22:58:4936) as 23:20:16, the
// BRISA degrees without their RADEGREE line as 84 hours; "03 32 11.99 -27 50 34"
// as R.A. 3 h, Dec. +32, priority 11.99 and use -27, every target off the mask.
struct offsky {
    const char* what;
    const char* stem;
    const char* list;
    const char* key;
    const char* record;  // the line that replaces the one beginning with key
    const char* said;    // after " ** Object <name>: "
    const char* name;
    const char* at;      // the record named, when not the one replaced
};
const offsky OFFSKY[] = {
    {"a target's R.A. of 25 hours", "voran01", "voran01.cat", "@v1g001", "@v1g001    25:00:00.00 -27:50:34.1  1",
     "\"25:00:00.00\" is out of range as its R.A. (0 to 24 hours; an R.A. in degrees needs the RADEGREE line before "
     "it)",
     "v1g001", nullptr},
    {"a TELK-2 target's Dec. of +91", "telk201", "telk301.cat", "@t3g001", "@t3g001    22:58:49.36 +91:47:50.9  -3",
     "\"+91:47:50.9\" is out of range as its Dec. (-90 to +90 degrees)", "t3g001", nullptr},
    {"a TELK3 target's seconds without their point", "telk301", "telk301.cat", "@t3g001",
     "@t3g001    22:58:4936 -34:47:50.9  -3",
     "\"22:58:4936\" does not read as its R.A. (minutes and seconds below 60, not \"4936\")", "t3g001", nullptr},
    {"a QUILL target's minutes of 60", "quill01", "quill01.cat", "@q1k01", "@q1k01     11:60:29.50 -29:37:10.0  1",
     "\"11:60:29.50\" does not read as its R.A. (minutes and seconds below 60, not \"60\")", "q1k01", nullptr},
    {"a BRISA list in degrees without its RADEGREE line", "brisa01", "brisa01.cat", "&RADEGREE", "",
     "\"84.72697\" is out of range as its R.A. (0 to 24 hours; an R.A. in degrees needs the RADEGREE line before "
     "it)",
     "b1m001", "@b1m001"},
    {"a BRISA target's R.A. beyond 360 degrees", "brisa01", "brisa01.cat", "@b1m001",
     "@b1m001      384.72697  -69.11992  1",
     "\"384.72697\" is out of range as its R.A. (0 to 360 degrees after the RADEGREE line)", "b1m001", nullptr},
    {"a target's position with blanks for colons", "voran01", "voran01.cat", "@v1g001",
     "@v1g001    03 32 11.99 -27 50 34  1",
     "\"03 32 11.99 -27 50 34\" reads as a position written with blanks for colons; write it as 03:32:11.99 "
     "-27:50:34",
     "v1g001", nullptr},
    {"a target's position with blanks for colons and decimal seconds", "voran01", "voran01.cat", "@v1g001",
     "@v1g001    03 32 11.99 -27 50 34.1  1",
     "\"03 32 11.99 -27 50 34.1\" reads as a position written with blanks for colons; write it as 03:32:11.99 "
     "-27:50:34.1",
     "v1g001", nullptr},
    {"a TELK3 target's position with blanks for colons", "telk301", "telk301.cat", "@t3g001",
     "@t3g001    22 58 49.36 -34 47 50.9  -3",
     "\"22 58 49.36 -34 47 50.9\" reads as a position written with blanks for colons; write it as 22:58:49.36 "
     "-34:47:50.9",
     "t3g001", nullptr},
    {"a QUILL target's position with blanks for colons", "quill01", "quill01.cat", "@q1k01",
     "@q1k01     11 05 29.50 -29 37 10.0  1",
     "\"11 05 29.50 -29 37 10.0\" reads as a position written with blanks for colons; write it as 11:05:29.50 "
     "-29:37:10.0",
     "q1k01", nullptr},
    // The shorter and looser forms, read as written far off the field and on it
    // with colons. The last build took each with status 0, the target off the mask.
    {"a target's Dec. without seconds", "voran01", "voran01.cat", "@v1g001", "@v1g001    03 32 11.99 -27 50  1",
     "\"03 32 11.99 -27 50 1\" reads as a position written with blanks for colons; write it as 03:32:11.99 "
     "-27:50:01",
     "v1g001", nullptr},
    {"a target's one-digit seconds", "voran01", "voran01.cat", "@v1g001", "@v1g001    03 32 1.99 -27 50 4  1",
     "\"03 32 1.99 -27 50 4\" reads as a position written with blanks for colons; write it as 03:32:01.99 "
     "-27:50:04",
     "v1g001", nullptr},
    {"an alignment star's colon R.A. with a blank Dec.", "voran01", "voran01s.cat", "*v1s01",
     "*v1s01     03:33:15.20 -27 47 23.9",
     "\"03:33:15.20 -27 47 23.9\" reads as a position written with blanks for colons; write it as 03:33:15.20 "
     "-27:47:23.9",
     "v1s01", nullptr},
    {"a TELK-2 must-have target's Dec. without seconds", "telk201", "telk301.cat", "@t3g001",
     "@t3g001    22 58 49.36 -34 47 -3",
     "\"22 58 49.36 -34 47\" reads as a position written with blanks for colons; write it as 22:58:49.36 -34:47",
     "t3g001", nullptr},
    {"a BRISA target's R.A. in hours with blanks after RADEGREE", "brisa01", "brisa01.cat", "@b1m001",
     "@b1m001      05 38 54.47 -69 07 11.7  1",
     "\"05 38 54.47 -69 07 11.7\" reads as a position written with blanks for colons; write it as 84.72696 "
     "-69:07:11.7",
     "b1m001", nullptr},
    // An R.A. that mixes a blank and a colon before a blank Dec., on each mask type.
    // The last build read "03 31:56.64 -27 58 31.0 -3" as R.A. 3 h, Dec. +31:56:38,
    // priority -27, use 58 and width 31: the must-have target off the mask, status 0.
    {"a must-have target's R.A. of a blank and a colon", "voran01", "voran01.cat", "@v1g008",
     "@v1g008    03 31:56.64 -27 58 31.0  -3",
     "\"03 31:56.64 -27 58 31.0\" reads as a position written with blanks for colons; write it as 03:31:56.64 "
     "-27:58:31.0",
     "v1g008", nullptr},
    {"an alignment star's R.A. of a colon and a blank", "voran01", "voran01s.cat", "*v1s01",
     "*v1s01     03:33 15.20 -27 47 23.9",
     "\"03:33 15.20 -27 47 23.9\" reads as a position written with blanks for colons; write it as 03:33:15.20 "
     "-27:47:23.9",
     "v1s01", nullptr},
    {"a TELK-2 target's R.A. of a blank and a colon", "telk201", "telk301.cat", "@t3g001",
     "@t3g001    22 58:49.36 -34 47 50.9  -3",
     "\"22 58:49.36 -34 47 50.9\" reads as a position written with blanks for colons; write it as 22:58:49.36 "
     "-34:47:50.9",
     "t3g001", nullptr},
    {"a TELK3 target's R.A. of a colon and a blank", "telk301", "telk301.cat", "@t3g001",
     "@t3g001    22:58 49.36 -34 47 50.9  -3",
     "\"22:58 49.36 -34 47 50.9\" reads as a position written with blanks for colons; write it as 22:58:49.36 "
     "-34:47:50.9",
     "t3g001", nullptr},
    {"a QUILL target's R.A. of a blank and a colon", "quill01", "quill01.cat", "@q1k01",
     "@q1k01     11 05:29.50 -29 37 10.0  1",
     "\"11 05:29.50 -29 37 10.0\" reads as a position written with blanks for colons; write it as 11:05:29.50 "
     "-29:37:10.0",
     "q1k01", nullptr},
    {"a BRISA target's R.A. in hours of a blank and a colon after RADEGREE", "brisa01", "brisa01.cat", "@b1m001",
     "@b1m001      05 38:54.47 -69 07 11.7  1",
     "\"05 38:54.47 -69 07 11.7\" reads as a position written with blanks for colons; write it as 84.72696 "
     "-69:07:11.7",
     "b1m001", nullptr},
    {"a fraction before a colon in a target's R.A.", "voran01", "voran01.cat", "@v1g001",
     "@v1g001    03:32.5:11.99 -27:50:34.1  1",
     "\"03:32.5:11.99\" does not read as its R.A. (a fraction on its last field only, not \"32.5\"; it would be "
     "03:32:41.99)",
     "v1g001", nullptr},
};

std::vector<runrow> offsky_rows()
{
    std::vector<runrow> rows;
    for (const offsky& m : OFFSKY)
        rows.push_back({m.what, data(m.list, {{m.key, m.record}}), KORVATH_BIN, {"-s", m.stem}, "yes\n",
                        {std::string(" ** Object ") + m.name + ": " + m.said + "; the list is refused.\n",
                         list_at(m.list, m.at ? m.at : m.key), refused(m.stem)},
                        2, {m.list}});
    return rows;
}

// A camera of focal length 0 in the instrument of a sample, as korvath and the
// designer's refresh say it for the observation: the camera's own line.
std::vector<std::string> blind_camera_said(const std::string& inst, const std::string& camera)
{
    return {" ** INSTRUMENT \"" + inst + "\" has a member \"" + camera +
                "\" that has no focal length; the observation cannot use it.\n",
            "   -- opticdef.dat line " + std::to_string(camera_line(camera)) + ".\n"};
}

// korvath on a sample whose instrument holds a camera of focal length 0. The last
// build passed the light unchanged and made masks of a few slits with status 0.
runrow blind_camera_row(const char* what, const std::string& stem, const std::string& inst,
                        const std::string& camera)
{
    std::vector<std::string> said = blind_camera_said(inst, camera);
    said.push_back(refused(stem));
    return {what, data("opticdef.dat", blind_camera(camera)), KORVATH_BIN, {"-s", stem}, "yes\n", said, 2,
            {"opticdef.dat"}, {" On Mask:"}, {blind_camera_loaded(camera)}};
}

// voran01 with its second list, of the alignment stars, named wrongly: korvath asks
// whether to make the mask of the first alone, and with no answer refuses the file
// with the list and its line. The last build said only that the list was not found,
// on standard error before everything else, and made the mask of the first list.
const edits SECOND_LIST_WRONG = {{"OBJFILE  voran01s.cat", "OBJFILE  vbx.cat"}};

std::string second_list_line(const edits& change, const std::string& list)
{
    return std::to_string(line_of(sample("voran01", change), "OBJFILE  " + list));
}

// held: what a list that opened held.
std::vector<std::string> second_list_said(const edits& change, const std::string& list, const std::string& why,
                                          const std::string& held = "")
{
    const std::string line = second_list_line(change, list);
    return {" ** Object file " + list + " " + why + ".\n",
            "/voran01.obs line " + line + ".\n",
            " ** 1 of the 2 object lists of voran01 was not read: the mask would hold the objects of the others "
            "alone.\n",
            " ** Do you wish to continue [no|yes] ? \n",
            " ** Object list not read: " + list + " (line " + line + (held.empty() ? "" : ", " + held) + ") of ",
            "/voran01.obs.  Processing denied.\n",
            " -- Nothing written for voran01.\n"};
}

// A second list that opens but gives no object is a list not read: asked about and
// refused without an answer, and failed by the designer's refresh, which writes
// nothing over the file, tells none of the list's records and frames it as a list
// that gives no object (one whose read fails as one that cannot be read). The last
// build made the mask of the first list alone, with status 0, and its refresh wrote
// the file.
std::vector<runrow> void_list_rows()
{
    std::vector<runrow> rows;
    for (const void_list& v : void_lists()) {
        const std::vector<std::string> said = second_list_said(v.change, v.list, v.told, v.held);
        std::vector<std::string> left = {"voran01.obs"};
        if (v.change.empty()) left.push_back("voran01s.cat");
        rows.push_back({v.what, v.prepare, KORVATH_BIN, {"-s", "voran01"}, "", said, 2, left, {" On Mask:"}});
        rows.push_back({v.refresh, v.prepare, PLENOR_BIN, {"-r", "voran01"}, "", {said[0], said[1]}, 2, left,
                        {" == Writing to", "record skipped", "Unidentified"},
                        {v.told.rfind("gives no object", 0) == 0 ? "An object file named gives no object."
                                                                 : "An object file named cannot be read."},
                        [change = v.change](const kvdir& d, const kvrun&) {
                            EXPECT_EQ(slurp(d.at("voran01.obs")), sample("voran01", change));
                        }});
    }
    return rows;
}

// voran01's targets, each used once already, as in an object file with use counts.
void used_once(const kvdir& d)
{
    std::istringstream in(slurp(std::string(VQ_DATA_DIR) + "/voran01.cat"));
    std::string used;
    for (std::string l; std::getline(in, l);)
        used += (l.empty() || (l[0] != '@' && l[0] != 'B') ? l : l.substr(0, l.find('!')) + " Use=1") + "\n";
    spill(d.at("voran01.cat"), used);
}

// A CENTER refused leaves the field without centre: the guide stars are not judged
// from the pole. The last build called both bad from there.
const edits CENTRE_REFUSED = {{"CENTER", "CENTER 03 32 28.0 -27 48 30"}};
const char CENTRE_REFUSED_SAID[] =
    " ** CENTER \"03 32 28.0 -27 48 30\" holds more numbers than the 2 CENTER takes; line ignored.\n";

const edits SC_WITH_GRATING = {{"INSTRUMENT", "INSTRUMENT VORAN_sc"}};
const edits LC_WITH_GRISM = {{"INSTRUMENT", "INSTRUMENT VORAN_lc"}};
const char NOT_OBJECTS[] = "x1 03:32:11.99 -27:50:34.1\nx2 03:32:39.34 -27:40:24.9\n";
const std::string NUL_FIELD("@v1g001    03:32:11.99\0 -27:50:34.1  1", 38);

// voran01 with its alignment stars' R.A.s each of a blank and a colon: the list is
// refused and gives no object. The last build made the mask of the stars read 59
// degrees off the field, none of them on it.
void mixed_star_list(const kvdir& d)
{
    obs("voran01", {})(d);
    spill(d.at("voran01s.cat"), "*v1s01 03 33:15.20 -27 47 23.9\n*v1s02 03:33 09.90 -27 41 48.2\n");
}
const char MIXED_HELD[] =
    " ** Object file voran01s.cat gives no object: 2 records, none read: positions with blanks for colons.\n";

}  // namespace

// A data file korvath cannot use ends the run before its first file, each file
// named ending as a refused one does: the last build ended without the closing line,
// said only "Could not read" of an empty or garbage optical definition, and took a
// folder it could not write to for a mask made, the closing line missing.
const char NOTHING_TELK301[] = " -- Nothing written for telk301.\n";
const char OPTICS_REFUSED[] = " ** \"opticdef.dat\" was read, but refused for what is named above.\n";

std::vector<runrow> unusable_rows()
{
    return {
        {"an empty optical definition", [](const kvdir& d) { spill(d.at("opticdef.dat"), ""); }, KORVATH_BIN,
         {"-s", "telk301", "telk201"}, "",
         {" ** \"opticdef.dat\" holds no optical element: the file is empty (or comments alone).\n", OPTICS_REFUSED,
          NOTHING_TELK301, " -- Nothing written for telk201.\n"},
         3, {"opticdef.dat"}, {"Could not read"}},
        {"an optical definition of garbage",
         [](const kvdir& d) { spill(d.at("opticdef.dat"), "! ( Version 1.51 )\n! optics\nMy mask notes\nfoo 1\n"); },
         KORVATH_BIN, {"-s", "telk301"}, "",
         {"  Void Keyword \"My\", rest \"mask notes\".\n",
          " ** opticdef.dat line 3: \"My\" is no keyword of an optical definition, and the file holds no element.\n",
          OPTICS_REFUSED, NOTHING_TELK301},
         3, {"opticdef.dat"}, {"Could not read"}},
        {"an optical definition of an instrument that holds itself",
         data("opticdef.dat", {{"Instrument TELK3_NOR", "Instrument TELK3_NOR TELK_coll GRISM TELK3_NOR TELK3_det"}}),
         KORVATH_BIN, {"-s", "telk301"}, "", {OPTICS_REFUSED, NOTHING_TELK301}, 3, {"opticdef.dat"},
         {"Could not read"}, {"opticdef.dat line 111: instrument \"TELK3_NOR\" contains itself.\n"}},
        // Mended: bytes that are no text, or a line longer than the reader takes,
        // were "empty (or comments alone)". Each is told with its line, and the file
        // refused. The line of 20 MB is made as the row runs.
        {"an optical definition of NUL bytes", [](const kvdir& d) { spill(d.at("opticdef.dat"), std::string(4096, '\0')); },
         KORVATH_BIN, {"-s", "telk301"}, "", {OPTICS_REFUSED, NOTHING_TELK301}, 3, {"opticdef.dat"},
         {"empty (or comments alone)"}, {" ** opticdef.dat line 1: not text, a NUL byte at column 1; line ignored.\n"}},
        {"an optical definition with a NUL byte in a line",
         data("opticdef.dat", {{"Instrument TELK3_NOR", std::string("Instrument TELK3_NOR TELK_coll\0 GRISM", 37)}}),
         KORVATH_BIN, {"-s", "telk301"}, "", {OPTICS_REFUSED, NOTHING_TELK301}, 3, {"opticdef.dat"},
         {}, {" ** opticdef.dat line 111: not text, a NUL byte at column 31; line ignored.\n"}},
        {"an optical definition with a control byte in a comment",
         data("opticdef.dat", {{"Instrument TELK3_NOR", "! an escape \x1b[0m"}}), KORVATH_BIN, {"-s", "telk301"}, "",
         {OPTICS_REFUSED, NOTHING_TELK301}, 3, {"opticdef.dat"}, {},
         {" ** opticdef.dat line 111: not text, the control byte 0x1B at column 13; line ignored.\n"}},
        {"an optical definition of one line of 1,000 characters",
         [](const kvdir& d) { spill(d.at("opticdef.dat"), "Telescope " + std::string(990, 'x') + "\n"); }, KORVATH_BIN,
         {"-s", "telk301"}, "", {OPTICS_REFUSED, NOTHING_TELK301}, 3, {"opticdef.dat"},
         {"empty (or comments alone)"}, {" ** opticdef.dat line 1: longer than 759 characters; line ignored.\n"}},
        {"an optical definition of one line of 20 MB",
         [](const kvdir& d) { spill(d.at("opticdef.dat"), std::string(20 << 20, 'x')); }, KORVATH_BIN,
         {"-s", "telk301"}, "", {OPTICS_REFUSED, NOTHING_TELK301}, 3, {"opticdef.dat"},
         {"empty (or comments alone)"}, {" ** opticdef.dat line 1: longer than 759 characters; line ignored.\n"}},
        {"an optical definition that cannot be read", unreadable(data("opticdef.dat", {}), "opticdef.dat"),
         KORVATH_BIN, {"-s", "telk301"}, "", {" ** Could not read \"opticdef.dat\".\n", NOTHING_TELK301}, 3,
         {"opticdef.dat"}, {"was read"}, {"Opening \"opticdef.dat\": Permission denied\n"}, nullptr,
         {{"OPTICDEF", "-"}, {"VQPATH", "."}}, true},
        // Nothing is left half-written: a file that fails leaves nothing of itself,
        // and the closing line names what stays.
        {"a folder korvath cannot write to",
         [](const kvdir& d) {
             obs("telk301", {})(d);
             chmod(d.path.c_str(), 0555);
         },
         KORVATH_BIN, {"-s", "telk301"}, "",
         {" Writing object file with use counts to telk301.obw.\n", NOTHING_TELK301}, 2, {"telk301.obs"}, {"Only"},
         {"Opening \"telk301.obw\": Permission denied\n", "Opening \"telk301.SMF\": Permission denied\n"},
         // A user who is not root can then remove the folder.
         [](const kvdir& d, const kvrun&) { chmod(d.path.c_str(), 0755); }, {}, true},
        {"a folder in place of the object file", both(obs("telk301", {}), [](const kvdir& d) {
             std::filesystem::create_directory(d.at("telk301.obw"));
         }),
         KORVATH_BIN, {"-s", "telk301"}, "",
         {" ** Object file telk301.obw not written.\n", " -- Only telk301.SMF written for telk301.\n"}, 2,
         {"telk301.obs", "telk301.obw", "telk301.SMF"}, {"Nothing written"}, {"Is a directory\n"}},
    };
}

std::vector<runrow> refused_korvath()
{
    std::vector<runrow> rows = misread_rows();
    for (runrow& r : mispos_rows())
        rows.push_back(std::move(r));
    for (runrow& r : offsky_rows())
        rows.push_back(std::move(r));
    for (runrow& r : unusable_rows())
        rows.push_back(std::move(r));
    for (runrow& r : void_list_rows())
        rows.push_back(std::move(r));
    std::vector<runrow> more = {
        // A NUL byte against a target's field may have cut it: the list is refused.
        // The last build skipped the record with status 0.
        {"a NUL byte against a target's field", data("voran01.cat", {{"@v1g001", NUL_FIELD}}), KORVATH_BIN,
         {"-s", "voran01"}, "",
         {" ** Record \"@v1g001    03:32:11.99\" ends at a NUL byte that touches a field; the list is refused.\n",
          list_at("voran01.cat", "@v1g001"), refused("voran01")},
         2, {"voran01.cat"}},
        nul_row("a NUL byte after SLITSIZE", NUL_SLIT, "SLITSIZE", 9),
        nul_row("a NUL byte before WLIMIT", NUL_WLIMIT, "\0WLIMIT"s, 1),
        nul_row("a NUL byte inside the TITLE", NUL_TITLE, "TITLE", 22),
        unwritten_row("refresh of a NUL byte after SLITSIZE", NUL_SLIT,
                      " ** Line holds a NUL byte at character 9; line ignored.\n", "SLITSIZE",
                      "A line of the file was refused."),
        unwritten_row("refresh of a NUL byte inside a comment", NUL_NOTE,
                      " ** Line holds a NUL byte at character 24; the comment is read up to it.\n", "# Bundled",
                      "A line of the file would not be written back."),
        {"refresh of an unknown keyword", obs("voran01", MISSPELT), PLENOR_BIN, {"-r", "voran01"}, "",
         {"** Keyword \"SLITSIZ\" unrecognized in obs file.\n", at("voran01", MISSPELT, "SLITSIZ")}, 2,
         {"voran01.obs"}, {" == Writing to"}, {"A line of the file would not be written back."},
         [](const kvdir& d, const kvrun&) { EXPECT_EQ(slurp(d.at("voran01.obs")), sample("voran01", MISSPELT)); }},
        {"refresh of a guide star's catalogue id", obs("voran01", CATALOGUE_ID), PLENOR_BIN, {"-r", "voran01"}, "",
         {" ** GS1 catalogue number \"6983-01234\" does not read; read as 0, so the mask file holds no position of "
          "the star.\n",
          at("voran01", CATALOGUE_ID, "GS1")},
         2, {"voran01.obs"}, {" == Writing to"}, {"A line of the file would not be written back."},
         [](const kvdir& d, const kvrun&) {
             EXPECT_EQ(slurp(d.at("voran01.obs")), sample("voran01", CATALOGUE_ID));
         }},
        {"a target name with a blank byte", data("telk301.cat", SPLIT_NAME), KORVATH_BIN, {"-s", "telk301"}, "",
         {" ** Object t3g: \"-34:48:07.3\" is read only in part as its priority; the list is refused.\n",
          "/telk301.cat line 8.\n", refused("telk301")},
         2, {"telk301.cat"}},

        // Masks of alignment holes alone. The reference build printed the record
        // line too, and made these masks. (Holes and the sky areas of lists without
        // targets make a mask: TakenBack; holes and areas whose targets were lost: below.)
        {"no target list", obs("voran01", {{"OBJFILE  voran01.cat", ""}}), KORVATH_BIN, {"-s", "voran01"}, "",
         {" On Mask:     0       6       0\n", holes_only("voran01", 6)}, 2, {"voran01.obs"}},
        {"a target list of records that are not objects",
         [](const kvdir& d) { spill(d.at("voran01.cat"), NOT_OBJECTS); }, KORVATH_BIN, {"-s", "voran01"}, "",
         {"-Unidentified object error record: <x2 03:32:39.34 -27:40:24.9>\n",
          " ** Object file voran01.cat gives no object: 2 records, none read: records without a mark @, * or A.\n",
          " ** Object list not read: voran01.cat (line " + std::to_string(line_of(sample("voran01"), "OBJFILE")) +
              ", 2 records, none read: records without a mark @, * or A) of "},
         2, {"voran01.cat"}, {" On Mask:"}},
        // The only list of a file, giving no object, is named with what it held.
        {"the only list, of comments alone",
         both(obs("voran01", {{"OBJFILE  voran01s.cat", ""}}),
              [](const kvdir& d) { spill(d.at("voran01.cat"), "!= targets to come\n"); }),
         KORVATH_BIN, {"-s", "voran01"}, "yes\n",
         {" ** Object file voran01.cat gives no object: only comments.\n",
          " ** No objects for voran01: its object lists give none: voran01.cat (line " +
              std::to_string(line_of(sample("voran01"), "OBJFILE")) + ", only comments).  Processing denied.\n",
          " -- Nothing written for voran01.\n"},
         2, {"voran01.obs", "voran01.cat"}, {"Do you wish"}},
        // Targets all kept off by their use counts: the refusal names the limit. The
        // last build said only that no target landed.
        {"every target used more often than REPOBJ allows",
         both(obs("voran01", {{"REFLIMIT", "REFLIMIT 6\nREPOBJ 0"}}), used_once), KORVATH_BIN, {"-s", "voran01"},
         "", {" ** No target lands on the mask of voran01, only alignment holes (",
              " ** All 150 targets of voran01 are kept off by use counts above REPOBJ 0: raise REPOBJ, or name the"
              " original list in place of the one with use counts.\n",
              " -- Nothing written for voran01.\n"},
         2, {"voran01.obs", "voran01.cat"}},

        // A grism without solution for the order sends every spectrum off the
        // detector: refused after the grism's own line, before any placement. The
        // last build made masks of the alignment holes and sky areas. (The refresh
        // takes it: TakenBack.)
        {"order -1 on a grism", obs("voran01", {{"ORDER", "ORDER -1"}}), KORVATH_BIN, {"-s", "voran01"}, "",
         {"  **No grism solution found for VORAN_grism_300.\n", unsolved("voran01", "VORAN_grism_300", -1)}, 2,
         {"voran01.obs"}, {" On Mask:"}},
        {"a glass missing from the optical definition", data("opticdef.dat", {{"Glass BK7", ""}}),
         KORVATH_BIN, {"-s", "telk301"}, "",
         {"  **No grism solution found for TELK3_Low.\n", unsolved("telk301", "TELK3_Low", 1)}, 2,
         {"opticdef.dat"}, {" On Mask:"}},

        // A mask whose lists gave targets, none of which lands, is no mask either:
        // its alignment holes and sky areas alone are refused, however the targets
        // were lost. The last build made these masks with status 0 (an overlap of
        // -7100 or more keeps every spectrum of voran01 off the detector). Lists of
        // sky areas alone make a mask: TakenBack.
        {"a sky area and a target off the mask", sky_area_and("@v1x001    03:40:00.00 -27:48:30.0  1\n"),
         KORVATH_BIN, {"-s", "voran01"}, "", {" On Mask:     0       6       1\n", holes_and_areas("voran01", 6, 1)},
         2, {"voran01.cat"}},
        {"a sky area and a target that conflicts with it",
         sky_area_and("@v1x001    03:31:56.34 -27:43:20.0  5\n"), KORVATH_BIN, {"-s", "voran01"}, "",
         {" On Mask:     0       6       1\n", holes_and_areas("voran01", 6, 1)}, 2, {"voran01.cat"}},
        {"an overlap of -7100 that keeps every spectrum off the detector",
         obs("voran01", {{"OVERLAP", "OVERLAP -7100"}}), KORVATH_BIN, {"-s", "voran01"}, "",
         {" On Mask:     0       6       1\n", holes_and_areas("voran01", 6, 1)}, 2, {"voran01.obs"}},
        {"an overlap of minus the detector's width", obs("voran01", {{"OVERLAP", "OVERLAP -8192"}}), KORVATH_BIN,
         {"-s", "voran01"}, "", {" On Mask:     0       6       1\n", holes_and_areas("voran01", 6, 1)}, 2,
         {"voran01.obs"}},
        {"an overlap that keeps voran02's spectra off the detector", obs("voran02", {{"OVERLAP", "OVERLAP -4500"}}),
         KORVATH_BIN, {"-s", "voran02"}, "", {" On Mask:     0       4       1\n", holes_and_areas("voran02", 4, 1)}, 2,
         {"voran02.obs"}},

        // Areas are cut on VORAN and QUILL masks only: elsewhere a mask of alignment
        // holes and sky areas is one of holes alone, and one of areas alone holds
        // nothing. The last build wrote these masks, and brenlow cut the holes or a
        // blank plate.
        {"a TELK-2 mask of alignment holes and a sky area", untargeted("telk301.cat", TELK_AREA), KORVATH_BIN,
         {"-s", "telk201"}, "", {holes_only("telk201", 4)}, 2, {"telk301.cat"}},
        {"a TELK3 mask of alignment holes and a sky area", untargeted("telk301.cat", TELK_AREA), KORVATH_BIN,
         {"-s", "telk301"}, "", {holes_only("telk301", 4)}, 2, {"telk301.cat"}},
        {"a BRISA mask of a sky area", untargeted("brisa01.cat"), KORVATH_BIN, {"-s", "brisa01"}, "yes\n",
         {" ** No object lands on the mask of brisa01.  Processing denied.\n"}, 2, {"brisa01.cat"}},

        // Passbands of no width.
        line_refused("WLIMIT of no width", "telk301", {{"WLIMIT", "WLIMIT 5000 5000"}}, "WLIMIT",
                     " ** WLIMIT \"5000 5000\" has no width; line ignored.\n"),
        line_refused("DLIMIT of no width", "telk301", {{"DLIMIT", "DLIMIT 6000.0 6e3"}}, "DLIMIT",
                     " ** DLIMIT \"6000.0 6e3\" has no width; line ignored.\n"),

        // Dispersers of another kind than the instrument's member, through korvath
        // and through the designer's refresh, which leaves the file as it was.
        line_refused("grating for the short camera's grism", "voran02", SC_WITH_GRATING, "DISPERSER",
                     " ** DISPERSER \"VORAN_600A\" is no grism, which VORAN_sc holds; line ignored.\n"),
        line_refused("grism for the long camera's grating", "voran01", LC_WITH_GRISM, "DISPERSER",
                     " ** DISPERSER \"VORAN_grism_300\" is no grating, which VORAN_lc holds;"
                     " line ignored.\n"),
        {"refresh of a grating for the short camera's grism", obs("voran02", SC_WITH_GRATING), PLENOR_BIN,
         {"-r", "voran02"}, "",
         {" ** DISPERSER \"VORAN_600A\" is no grism, which VORAN_sc holds; line ignored.\n",
          at("voran02", SC_WITH_GRATING, "DISPERSER")},
         2, {"voran02.obs"}, {" == Writing to"}, {"No disperser found."},
         [](const kvdir& d, const kvrun&) {
             EXPECT_EQ(slurp(d.at("voran02.obs")), sample("voran02", SC_WITH_GRATING));
         }},

        // A telescope without focal length: the optical definition loads, and each
        // observation that uses the telescope, named or taken by default, is refused
        // with the line that left it without, through korvath and the designer's
        // refresh (which leaves the file as it was). The others are made: TakenBack.
        {"telescope of focal length 0", data("opticdef.dat", BLIND_TELESCOPE), KORVATH_BIN, {"-s", "telk301"},
         "", {BLIND, "   -- opticdef.dat line 14.\n", refused("telk301")}, 2, {"opticdef.dat"},
         {"Could not read"}, {BLIND_LOADED}},
        {"telescope of focal length 0 taken by default",
         [](const kvdir& d) {
             data("opticdef.dat", BLIND_TELESCOPE)(d);
             obs("telk301", {{"TELESCOPE", ""}})(d);
         },
         KORVATH_BIN, {"-s", "telk301"}, "", {BLIND, "   -- opticdef.dat line 14.\n", refused("telk301")}, 2,
         {"opticdef.dat", "telk301.obs"}, {}, {BLIND_LOADED}},
        {"telescope whose FocLen line is 0",
         data("opticdef.dat", {{"Telescope Corvalen2", "Telescope Corvalen2 71089.373\nFocLen 0"}}),
         KORVATH_BIN, {"-s", "telk301"}, "", {BLIND, "   -- opticdef.dat line 15.\n", refused("telk301")}, 2,
         {"opticdef.dat"}, {}, {"opticdef.dat line 15: telescope without focal length"}},
        {"refresh of an observation with a telescope of focal length 0",
         [](const kvdir& d) {
             data("opticdef.dat", BLIND_TELESCOPE)(d);
             obs("telk301", {})(d);
         },
         PLENOR_BIN, {"-r", "telk301"}, "", {BLIND, "   -- opticdef.dat line 14.\n"}, 2,
         {"opticdef.dat", "telk301.obs"}, {" == Writing to"}, {BLIND_LOADED, "A line of the file was refused."},
         [](const kvdir& d, const kvrun&) { EXPECT_EQ(slurp(d.at("telk301.obs")), sample("telk301")); }},

        // An instrument member that names no element (a misspelt camera): the
        // optical definition loads, naming it with its line, and each observation
        // that uses the instrument is refused with that line, through korvath and
        // the designer's refresh (which leaves the file as it was). The last build
        // made a mask of 12 slits and one giant opening. The others are made:
        // TakenBack.
        {"instrument member that names no element", data("opticdef.dat", UNNAMED_CAMERA), KORVATH_BIN,
         {"-s", "telk301"}, "", {UNNAMED, "   -- opticdef.dat line 111.\n", refused("telk301")}, 2,
         {"opticdef.dat"}, {" On Mask:"}, {UNNAMED_LOADED}},
        {"refresh of an observation with an instrument member that names no element",
         [](const kvdir& d) {
             data("opticdef.dat", UNNAMED_CAMERA)(d);
             obs("telk301", {})(d);
         },
         PLENOR_BIN, {"-r", "telk301"}, "", {UNNAMED, "   -- opticdef.dat line 111.\n"}, 2,
         {"opticdef.dat", "telk301.obs"}, {" == Writing to"}, {UNNAMED_LOADED, "A line of the file was refused."},
         [](const kvdir& d, const kvrun&) { EXPECT_EQ(slurp(d.at("telk301.obs")), sample("telk301")); }},

        // So does a camera of focal length 0, which passes light unchanged: named at
        // its line as the optical definition loads, and each observation whose
        // instrument holds it refused with that line, on every mask type it serves.
        blind_camera_row("TELK3 camera of focal length 0", "telk301", "TELK3_NOR", "TELK3_cam"),
        blind_camera_row("BRISA camera of focal length 0", "brisa01", "BRISA", "BRISA_cam"),
        blind_camera_row("VORAN short camera of focal length 0", "voran01", "VORAN_sc", "VORAN_scam"),
        blind_camera_row("QUILL's VORAN camera of focal length 0", "quill01", "VORAN_sc", "VORAN_scam"),
        {"refresh of an observation whose camera has focal length 0",
         [](const kvdir& d) {
             data("opticdef.dat", blind_camera("TELK3_cam"))(d);
             obs("telk301", {})(d);
         },
         PLENOR_BIN, {"-r", "telk301"}, "", blind_camera_said("TELK3_NOR", "TELK3_cam"), 2,
         {"opticdef.dat", "telk301.obs"}, {" == Writing to"},
         {blind_camera_loaded("TELK3_cam"), "A line of the file was refused."},
         [](const kvdir& d, const kvrun&) { EXPECT_EQ(slurp(d.at("telk301.obs")), sample("telk301")); }},

        // The unset centre on a mask that wants alignment stars is named as such,
        // with its line; a file without CENTER line keeps its own message.
        {"unset centre on a mask with alignment", obs("voran01", {{"CENTER", "CENTER 24:00:00 +90:00:00"}}),
         KORVATH_BIN, {"-s", "voran01"}, "",
         {"/voran01.obs line " + std::to_string(line_of(sample("voran01"), "CENTER")) +
          ": the field centre is unset (CENTER 24:00:00 +90:00:00).  Processing denied.\n"},
         2, {"voran01.obs"}, {"has no CENTER line"}},
        {"no centre on a mask with alignment", obs("voran01", {{"CENTER", ""}}), KORVATH_BIN, {"-s", "voran01"},
         "", {"/voran01.obs has no CENTER line: the field centre is not given.  Processing denied.\n"}, 2,
         {"voran01.obs"}, {"is unset"}},

        // A list named but not read: asked about, refused without an answer, in a
        // quick look without a console as the designer runs it too; named by the
        // designer's refresh, which writes nothing over the file.
        {"a second object list named wrongly", obs("voran01", SECOND_LIST_WRONG), KORVATH_BIN, {"-s", "voran01"},
         "", second_list_said(SECOND_LIST_WRONG, "vbx.cat", "not found"), 2, {"voran01.obs"}, {" On Mask:"}},
        {"quick look of a second object list named wrongly, without a console", obs("voran01", SECOND_LIST_WRONG),
         KORVATH_BIN, {"-q", "-c", "voran01"}, std::nullopt,
         second_list_said(SECOND_LIST_WRONG, "vbx.cat", "not found"), 2, {"voran01.obs"}, {" On Mask:"}},
        {"quick look of a must-have target's R.A. of a blank and a colon, without a console",
         data("voran01.cat", {{"@v1g008", "@v1g008    03 31:56.64 -27 58 31.0  -3"}}), KORVATH_BIN,
         {"-q", "-c", "voran01"}, std::nullopt,
         {" ** Object v1g008: \"03 31:56.64 -27 58 31.0\" reads as a position written with blanks for colons; write "
          "it as 03:31:56.64 -27:58:31.0; the list is refused.\n",
          list_at("voran01.cat", "@v1g008"), refused("voran01")},
         2, {"voran01.cat"}, {" On Mask:"}},
        {"a second list of R.A.s of a blank and a colon", mixed_star_list, KORVATH_BIN, {"-s", "voran01"}, "",
         {" ** Object v1s01: \"03 33:15.20 -27 47 23.9\" reads as a position written with blanks for colons; write "
          "it as 03:33:15.20 -27:47:23.9; the list is refused.\n",
          "/voran01s.cat line 1.\n",
          " ** Object v1s02: \"03:33 09.90 -27 41 48.2\" reads as a position written with blanks for colons; write "
          "it as 03:33:09.90 -27:41:48.2; the list is refused.\n",
          "/voran01s.cat line 2.\n", MIXED_HELD, refused("voran01")},
         2, {"voran01.obs", "voran01s.cat"}, {" On Mask:"}},
        {"refresh of a second list of R.A.s of a blank and a colon", mixed_star_list, PLENOR_BIN,
         {"-r", "voran01"}, "", {MIXED_HELD, at("voran01", {}, "OBJFILE  voran01s.cat")}, 2,
         {"voran01.obs", "voran01s.cat"}, {" == Writing to"}, {"An object file named gives no object."},
         [](const kvdir& d, const kvrun&) { EXPECT_EQ(slurp(d.at("voran01.obs")), sample("voran01")); }},
        {"a second object list that cannot be read",
         unreadable(both(obs("voran01", {}), both(data("voran01.cat", {}), data("voran01s.cat", {}))),
                    "voran01s.cat"),
         KORVATH_BIN, {"-s", "voran01"}, "", second_list_said({}, "voran01s.cat", "cannot be read"), 2,
         {"voran01.obs", "voran01.cat", "voran01s.cat"}, {"not found"},
         {"Opening \"./voran01s.cat\": Permission denied\n"}, nullptr, {{"VQPATH", "."}}, true},
        {"refresh of a second object list named wrongly", obs("voran01", SECOND_LIST_WRONG), PLENOR_BIN,
         {"-r", "voran01"}, "",
         {" ** Object file vbx.cat not found.\n", at("voran01", SECOND_LIST_WRONG, "OBJFILE  vbx.cat")}, 2,
         {"voran01.obs"}, {" == Writing to"}, {"An object file named cannot be read."},
         [](const kvdir& d, const kvrun&) {
             EXPECT_EQ(slurp(d.at("voran01.obs")), sample("voran01", SECOND_LIST_WRONG));
         }},

        // A refused CENTER: no guide star judged from the pole, and the refresh names
        // the line as refused, not missing.
        {"guide stars of a refused centre", obs("voran01", CENTRE_REFUSED), KORVATH_BIN, {"-s", "voran01"}, "",
         {CENTRE_REFUSED_SAID, at("voran01", CENTRE_REFUSED, "CENTER"),
          " -- GS1 not judged: the field centre is not set.\n", " -- GS2 not judged: the field centre is not set.\n",
          refused("voran01"), " -- Nothing written for voran01.\n"},
         2, {"voran01.obs"}, {" is bad"}},
        {"refresh of a refused centre", obs("voran01", CENTRE_REFUSED), PLENOR_BIN, {"-r", "voran01"}, "",
         {CENTRE_REFUSED_SAID, at("voran01", CENTRE_REFUSED, "CENTER"),
          " -- GS1 not judged: the field centre is not set.\n"},
         2, {"voran01.obs"}, {" is bad", " == Writing to"},
         {"A line of the file was refused.",
          "voran01.obs line " + std::to_string(line_of(sample("voran01", CENTRE_REFUSED), "CENTER")) +
              ": the CENTER line was refused, so the field has no centre.\n",
          "Invalid position."},
         [](const kvdir& d, const kvrun& r) {
             EXPECT_EQ(r.err.find("has no CENTER line"), std::string::npos) << r.err;
             EXPECT_EQ(r.err.find("guide stars"), std::string::npos) << r.err;
             EXPECT_EQ(slurp(d.at("voran01.obs")), sample("voran01", CENTRE_REFUSED));
         }},

        // Too few alignment stars and no answer: nothing written, and said so.
        {"too few alignment stars, no answer", obs("brisa01", {{"REFLIMIT", "REFLIMIT 99"}}), KORVATH_BIN,
         {"-s", "brisa01"}, "yes\n",
         {" **  3 alignment objects exist on the mask! **\n", " ** Do you wish to continue [no|yes] ? \n",
          " -- Nothing written for brisa01.\n"},
         2, {"brisa01.obs"}},

        // A position angle the file's five decimals no longer hold, through korvath
        // and the designer's refresh, which leaves the file as it was; the bound is
        // on the angle as written, so one that five decimals round up to 1e9 is
        // refused too. The last build's refresh wrote that one as 1000000000.00000,
        // which it and korvath then refused.
        line_refused("position angle of 1e9 degrees", "telk301", PA_MINUS_1E9, "POSITION", position_range("-1e9")),
        refresh_refused("refresh of a position angle of 1e9 degrees", "telk301", PA_MINUS_1E9, "POSITION",
                        position_range("-1e9")),
        line_refused("position angle five decimals round to 1e9", "telk301", PA_ROUNDED_UP, "POSITION",
                     position_range("999999999.999996")),
        refresh_refused("refresh of a position angle five decimals round to 1e9", "telk301", PA_ROUNDED_UP,
                        "POSITION", position_range("999999999.999996")),

        // An alignment-hole shape that does not exist, equinoxes no precession takes.
        line_refused("alignment hole of no shape", "telk301",
                     {{"REFHOLE", "REFHOLE   5.000 99 2.500 2.500 0.000"}},
                     "REFHOLE", " ** REFHOLE shape \"99\" does not exist (0 to 3); line ignored.\n"),
        line_refused("equinox 1e308", "telk301", {{"EQUINOX", "EQUINOX 1e308"}}, "EQUINOX",
                     " ** EQUINOX \"1e308\" is out of range (0 to 3000 years); line ignored.\n"),
        line_refused("equinox -2000", "telk301", {{"EQUINOX", "EQUINOX -2000"}}, "EQUINOX",
                     " ** EQUINOX \"-2000\" is out of range (0 to 3000 years); line ignored.\n"),

        // A file that is there but cannot be read is named with the system's reason,
        // not taken for missing (the search path is the folder alone, so that the
        // bundled copy is not read in its place).
        {"korvath: an observation file that cannot be read", unreadable(obs("telk301", {}), "telk301.obs"),
         KORVATH_BIN, {"-s", "telk301"}, "", {" ** Could not find a \"telk301\" obs file.\n"}, 2, {"telk301.obs"},
         {}, {"Opening \"./telk301.obs\": Permission denied\n"}, nullptr, {{"VQPATH", "."}}, true},
        {"korvath: an object list that cannot be read",
         unreadable(both(obs("telk301", {}), data("telk301.cat", {})), "telk301.cat"), KORVATH_BIN,
         {"-s", "telk301"}, "",
         {" ** Object file telk301.cat cannot be read.\n",
          " ** No objects for telk301: none of its object lists can be read.  Processing denied.\n"},
         2, {"telk301.obs", "telk301.cat"},
         {"not found"}, {"Opening \"./telk301.cat\": Permission denied\n"}, nullptr, {{"VQPATH", "."}}, true},
        {"plenor -r: an observation file that cannot be read", unreadable(obs("telk301", {}), "telk301.obs"),
         PLENOR_BIN, {"-r", "telk301"}, "", {}, 2, {"telk301.obs"}, {"not found"},
         {"Opening \"telk301.obs\": Permission denied\n"},
         [](const kvdir& d, const kvrun&) { EXPECT_EQ(slurp(d.at("telk301.obs")), sample("telk301", {})); },
         {{"VQPATH", "."}}, true},
    };
    for (runrow& r : more)
        rows.push_back(std::move(r));
    return rows;
}
