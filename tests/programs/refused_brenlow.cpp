// Rows of the cutter, and of the cutting configuration through both programs: inputs
// that would make masks nobody can use.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "madesmdf.h"
#include "rowinputs.h"
#include "runtable.h"

namespace {

using rows::unreadable;

const std::string DATA = VQ_DATA_DIR;
const std::string NOKEY = " ** brenlow.cfg sets no key of any case; it is refused.\n";
const std::string NOCFG = " *Could not open data file \"brenlow.cfg\".\n";
// A configuration opened and read is not said to be missing, nor unread, when it is
// refused: the last build said "Could not read" before these lines, and korvath
// ended without its closing line.
const std::string REFUSEDCFG = " ** \"brenlow.cfg\" was read, but refused for what is named above: nothing is cut.\n";
const std::string KVREFUSEDCFG = " ** \"brenlow.cfg\" was read, but refused for what is named above.\n";

// The folder holds brenlow.cfg with this text, and the telk201 SMDF when asked.
std::function<void(const kvdir&)> config(const std::string& text, bool smdf = false)
{
    return [text, smdf](const kvdir& d) {
        spill(d.at("brenlow.cfg"), text);
        if (smdf) spill(d.at("telk201.SMF"), bundled("telk201"));
    };
}

// Bytes of a program, not a configuration: its first line is no text.
const char ELF[] = "\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\xe0\x10\n\xff\xfe\x90\n";
const std::string ELFLINE = " ** brenlow.cfg line 1: not text, the control byte 0x7F at column 1; line ignored.\n";
const std::string ONELINE_REFUSED = " ** brenlow.cfg refused: 1 line cannot be used.\n";

// Each line of the G-code file holds one block number at most, and the estimator
// reading it back found none that was not the first word of its line.
void one_block_number_a_line(const std::string& gcode, const kvrun& r)
{
    EXPECT_EQ(r.out.find("not first token"), std::string::npos) << r.out;
    std::istringstream in(gcode);
    int blocks = 0;
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] != 'N') continue;
        char want[16];
        std::snprintf(want, sizeof want, "N%05d ", ++blocks);
        EXPECT_EQ(l.substr(0, 7), want) << l;
        EXPECT_EQ(l.substr(0, l.find('(')).find('N', 1), std::string::npos) << l;
    }
}

}  // namespace

std::vector<runrow> refused_brenlow()
{
    const std::string cfg = slurp(DATA + "/brenlow.cfg");
    return {
        // Without a key of any case every mask would be cut flat, without pins or
        // latches: brenlow ends with 1, korvath with 3, as for a file it cannot use.
        {"brenlow: an empty brenlow.cfg", config("", true), BRENLOW_BIN, {"telk201"}, "", {NOKEY, REFUSEDCFG}, 1,
         {"brenlow.cfg", "telk201.SMF"}, {NOCFG, "Could not read"}},
        {"brenlow: a brenlow.cfg of comments and cases alone",
         config("! ( Version 1.51 )\n! the cutter's settings\n\nCASE VORAN\nCASE TELK2\n", true), BRENLOW_BIN,
         {"telk201"}, "", {NOKEY, REFUSEDCFG}, 1, {"brenlow.cfg", "telk201.SMF"},
         {NOCFG, "Could not read"}},
        {"korvath: a brenlow.cfg of comments alone", config("! ( Version 1.51 )\n! nothing else\n"), KORVATH_BIN,
         {"-s", "telk301"}, "yes\n", {NOKEY, KVREFUSEDCFG, " -- Nothing written for telk301.\n"}, 3, {"brenlow.cfg"},
         {"Could not read"}},
        // Keys that neither program reads set nothing: a file of garbage once passed
        // as settings and cut every mask flat, without pins or latch.
        {"brenlow: a brenlow.cfg of garbage", config("x\n", true), BRENLOW_BIN, {"telk201"}, "",
         {NOKEY, REFUSEDCFG}, 1, {"brenlow.cfg", "telk201.SMF"}, {NOCFG, "Could not read"}},
        {"brenlow: a brenlow.cfg of a program's bytes", config(std::string(ELF, sizeof ELF - 1), true),
         BRENLOW_BIN, {"telk201"}, "", {ONELINE_REFUSED, REFUSEDCFG}, 1, {"brenlow.cfg", "telk201.SMF"},
         {NOCFG, "Could not read"}, {ELFLINE}},
        {"korvath: a brenlow.cfg of garbage", config("x\n"), KORVATH_BIN, {"-s", "voran01"}, "yes\n",
         {NOKEY, KVREFUSEDCFG, " -- Nothing written for voran01.\n"}, 3, {"brenlow.cfg"}, {"Could not read"}},
        {"korvath: a brenlow.cfg of a program's bytes", config(std::string(ELF, sizeof ELF - 1)), KORVATH_BIN,
         {"-s", "voran01"}, "yes\n", {ONELINE_REFUSED, KVREFUSEDCFG, " -- Nothing written for voran01.\n"}, 3,
         {"brenlow.cfg"}, {"Could not read"}, {ELFLINE}},
        // The cutting configuration is read by the optical definition's line reader:
        // a line that is not text is told and refuses it. The last build read the
        // curvature up to the NUL byte and cut the mask.
        {"brenlow: a NUL byte in a brenlow.cfg line", config(cfg + "\nCASE VORAN\nCurve 10" + std::string(1, '\0') + "0\n", true),
         BRENLOW_BIN, {"telk201"}, "", {ONELINE_REFUSED, REFUSEDCFG}, 1,
         {"brenlow.cfg", "telk201.SMF"}, {NOCFG, "Could not read"},
         {" ** brenlow.cfg line ", ": not text, a NUL byte at column 9; line ignored.\n"}},
        {"korvath: a NUL byte in a brenlow.cfg line", config(cfg + "\nCASE VORAN\nCurve 10" + std::string(1, '\0') + "0\n"),
         KORVATH_BIN, {"-s", "voran01"}, "",
         {ONELINE_REFUSED, KVREFUSEDCFG, " -- Nothing written for voran01.\n"}, 3,
         {"brenlow.cfg"}, {"Could not read"}, {": not text, a NUL byte at column 9; line ignored.\n"}},
        // A curvature of a surface smaller than a micron (radius 1000/Curve mm): the
        // last build took Curve 1e308 silently.
        {"brenlow: a curvature of 1e308", config(cfg + "\nCASE VORAN\nCurve 1e308\n", true), BRENLOW_BIN,
         {"telk201"}, "",
         {" ** brenlow.cfg line ", ": Curve value \"1e308\" is out of range (-1e+06 to 1e+06 per metre).\n",
          REFUSEDCFG},
         1, {"brenlow.cfg", "telk201.SMF"}, {NOCFG, "Could not read"}},
        {"korvath: a curvature of 1e308", config(cfg + "\nCASE VORAN\nCurve 1e308\n"), KORVATH_BIN,
         {"-s", "voran01"}, "", {": Curve value \"1e308\" is out of range (-1e+06 to 1e+06 per metre).\n",
          KVREFUSEDCFG, " -- Nothing written for voran01.\n"}, 3, {"brenlow.cfg"}, {"Could not read"}},
        // The flange hole at 90 degrees lies at (0, 323) mm. The block number of the
        // hole left out once stood on the next block's line as well.
        {"a flange hole on a pin", config(cfg + "\nCASE VORAN\nPin 0 323 1\n"), BRENLOW_BIN, {"-f"}, "",
         {" ** Flange hole at (0.000, 323.000) touches the avoid circle at (0.000, 323.000); not cut.\n",
          " Failed 1 files.\n"},
         1, {"brenlow.cfg", "Vrim.nc"}, {}, {},
         [](const kvdir& d, const kvrun& r) { one_block_number_a_line(slurp(d.at("Vrim.nc")), r); }},
        // A hole of the BRISA blank itself left out at an avoid circle fails the file,
        // as a VORAN flange hole does, and the cutter names the file. The last build
        // said the hole and ended with 0.
        {"a BRISA blank's hole on an avoid circle",
         [cfg](const kvdir& d) {
             config(std::regex_replace(cfg, std::regex("\nCASE BRISA\n"),
                                       "\nCASE BRISA\nRtool 0.5\nAvoid 30.48 53.975 1.0\n"))(d);
             spill(d.at("brisa01.SMF"), bundled("brisa01"));
         },
         BRENLOW_BIN, {"brisa01"}, "",
         {" ** Hole at (30.480, 53.975) touches the avoid circle at (30.480, 53.975); not cut.\n",
          " -Processed 14 features in 1 sub-masks.\n",
          "01.nc failed: 1 of its masks cut without all of their openings and holes.\n", " Failed 1 files.\n"},
         1, {"brenlow.cfg", "brisa01.SMF", "Q*01.nc"}, {}, {},
         [](const kvdir& d, const kvrun& r) {
             for (const auto& e : std::filesystem::directory_iterator(d.path)) {
                 if (e.path().extension() != ".nc") continue;
                 EXPECT_NE(r.out.find(" ** " + e.path().filename().string() + " failed: "), std::string::npos)
                     << r.out;
             }
         }},
        // An area whose outline cannot come inside the largest radius is off the
        // plate, at once: one far away once sent the head there.
        {"a VORAN area 1e6 mm away",
         [](const kvdir& d) {
             spill(d.at("voran01.SMF"),
                   plus(bundled("voran01"), "AREA far --- --- 1000000.000 0.000 5.000 10.000 10.000 0.00"));
         },
         BRENLOW_BIN, {"voran01"}, "", {"  Object \"far\" off mask boundry, skipped.\n", " Failed 1 files.\n"}, 1,
         {"voran01.SMF", "Vvoran01.nc"}, {"Area corner"}, {},
         [](const kvdir& d, const kvrun&) {
             const std::string far = slurp(d.at("Vvoran01.nc"));
             EXPECT_EQ(far.find("Obj: \"far\""), std::string::npos);
             kvdir whole;
             spill(whole.at("voran01.SMF"), bundled("voran01"));
             EXPECT_EQ(run_program(BRENLOW_BIN, {"voran01"}, whole).status, 0);
             // No more G-code than the mask without it, in whatever order its path
             // takes; the runs' time stamps, which the edge engraves, aside.
             EXPECT_LE(unstamped(far).size(), unstamped(slurp(whole.at("Vvoran01.nc"))).size() + 100);
         }},
        // The name is a comment of the G-code only: the mask is cut, its comment line
        // shortened to what a controller and the time estimate take.
        {"an object name of 5,000 characters",
         [](const kvdir& d) { spill(d.at("telk201.SMF"), resigned(withfield(bundled("telk201"), 1, std::string(5000, 'x')))); },
         BRENLOW_BIN, {"telk201"}, "", {" Processed 1 files.\n"}, 0, {"telk201.SMF", "Ttelk201.nc"},
         {"Comment statement error", "More than 41 words", "Unknown"}, {},
         [](const kvdir& d, const kvrun&) {
             std::istringstream in(slurp(d.at("Ttelk201.nc")));
             size_t most = 0;
             for (std::string l; std::getline(in, l);) most = std::max(most, l.size());
             EXPECT_LE(most, 250u) << "249 characters and the CR";
         }},
        // A file that is there but cannot be read is named with the system's reason,
        // not taken for missing (the search path is the folder alone, so that the
        // bundled configuration is not read in its place).
        {"brenlow: an SMDF that cannot be read", unreadable(config(cfg, true), "telk201.SMF"), BRENLOW_BIN,
         {"telk201"}, "", {" Verry sorry, could not read \"telk201\".\n"}, 1, {"brenlow.cfg", "telk201.SMF"},
         {"Can't open"}, {"Opening \"./telk201.SMF\": Permission denied\n"}, nullptr, {{"VQPATH", "."}}, true},
        {"brenlow: a brenlow.cfg that cannot be read", unreadable(config(cfg, true), "brenlow.cfg"), BRENLOW_BIN,
         {"telk201"}, "", {NOCFG}, 1, {"brenlow.cfg", "telk201.SMF"}, {"anywhere"},
         {"Opening \"brenlow.cfg\": Permission denied\n"}, nullptr, {{"VQPATH", "."}, {"CUTDEF", "-"}}, true},
    };
}
