// Rows of the cutter, and of the cutting configuration through both programs: inputs
// that would make masks nobody can use.
#include <gtest/gtest.h>

#include <sstream>

#include "madesmdf.h"
#include "runtable.h"

namespace {

const std::string DATA = VQ_DATA_DIR;
const std::string NOKEY = " ** brenlow.cfg sets no key of any case; it is refused.\n";
const std::string NOCFG = " *Could not open data file \"brenlow.cfg\".\n";

// The folder holds brenlow.cfg with this text, and the telk201 SMDF when asked.
std::function<void(const kvdir&)> config(const std::string& text, bool smdf = false)
{
    return [text, smdf](const kvdir& d) {
        spill(d.at("brenlow.cfg"), text);
        if (smdf) spill(d.at("telk201.SMF"), bundled("telk201"));
    };
}

}  // namespace

std::vector<runrow> refused_brenlow()
{
    const std::string cfg = slurp(DATA + "/brenlow.cfg");
    return {
        // Without a key of any case every mask would be cut flat, without pins or
        // latches: brenlow ends with 1, korvath with 3, as for a file it cannot use.
        {"brenlow: an empty brenlow.cfg", config("", true), BRENLOW_BIN, {"telk201"}, "", {NOKEY, NOCFG}, 1,
         {"brenlow.cfg", "telk201.SMF"}},
        {"brenlow: a brenlow.cfg of comments and cases alone",
         config("! ( Version 1.51 )\n! the cutter's settings\n\nCASE VORAN\nCASE TELK2\n", true), BRENLOW_BIN,
         {"telk201"}, "", {NOKEY, NOCFG}, 1, {"brenlow.cfg", "telk201.SMF"}},
        {"korvath: a brenlow.cfg of comments alone", config("! ( Version 1.51 )\n! nothing else\n"), KORVATH_BIN,
         {"-s", "telk301"}, "yes\n", {NOKEY, " ** Could not read \"brenlow.cfg\".\n"}, 3, {"brenlow.cfg"}},
        // The flange hole at 90 degrees lies at (0, 323) mm.
        {"a flange hole on a pin", config(cfg + "\nCASE VORAN\nPin 0 323 1\n"), BRENLOW_BIN, {"-f"}, "",
         {" ** Flange hole at (0.000, 323.000) touches the avoid circle at (0.000, 323.000); not cut.\n",
          " Failed 1 files.\n"},
         1, {"brenlow.cfg", "Vrim.nc"}},
        // The name is a comment of the G-code only: the mask is cut, its comment line
        // shortened to what a controller and the time estimate take.
        {"an object name of 5,000 characters",
         [](const kvdir& d) { spill(d.at("telk201.SMF"), withfield(bundled("telk201"), 1, std::string(5000, 'x'))); },
         BRENLOW_BIN, {"telk201"}, "", {" Processed 1 files.\n"}, 0, {"telk201.SMF", "Ttelk201.nc"},
         {"Comment statement error", "More than 41 words", "Unknown"}, {},
         [](const kvdir& d, const kvrun&) {
             std::istringstream in(slurp(d.at("Ttelk201.nc")));
             size_t most = 0;
             for (std::string l; std::getline(in, l);) most = std::max(most, l.size());
             EXPECT_LE(most, 250u) << "249 characters and the CR";
         }},
    };
}
