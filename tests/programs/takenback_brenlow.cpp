// Rows of the cutter, and of the cutting configuration through both programs: masks
// and settings that have a meaning of their own, cut or read as that meaning says.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "madesmdf.h"
#include "runtable.h"

namespace {

const std::string DATA = VQ_DATA_DIR;

// Fields of an SMDF object line.
enum { X = 4, Y = 5, WIDTH = 6, ALEN = 7, BLEN = 8, SHAPE = 7 };

// An object line put in front of the first SLIT line.
std::string plus(const std::string& smdf, const std::string& line)
{
    size_t at = smdf.find("\nSLIT ") + 1;
    return smdf.substr(0, at) + line + "\n" + smdf.substr(at);
}

// The lines of a G-code file cut for the object name: from its "( Obj: ... )" line
// to the next object or label.
std::string cutfor(const std::string& gcode, const std::string& name)
{
    size_t b = gcode.find("( Obj: \"" + name + "\" )");
    if (b == std::string::npos) return "";
    size_t e = std::min(gcode.find("( Obj:", b + 1), gcode.find("( Label", b + 1));
    return gcode.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The bundled brenlow.cfg with line edits, in the folder.
std::function<void(const kvdir&)> config(const edits& change)
{
    return [change](const kvdir& d) { spill(d.at("brenlow.cfg"), altered(DATA + "/brenlow.cfg", change)); };
}

// The brenlow.cfg of a run, and a bundled mask's SMDF beside it.
std::function<void(const kvdir&)> config(const edits& change, const std::string& stem)
{
    return [change, stem](const kvdir& d) {
        config(change)(d);
        spill(d.at(stem + ".SMF"), bundled(stem));
    };
}

// The folder holds stem.SMF with the text made when the row runs.
std::function<void(const kvdir&)> smdf(const std::string& stem, std::function<std::string()> text)
{
    return [stem, text](const kvdir& d) { spill(d.at(stem + ".SMF"), text()); };
}

// The sample voran01 at position angle 340 with one target at sky position angle
// 45: its slit lies at 45 - (340 + 90) = -385 degrees on the mask.
const edits TURNED = {{"POSITION", "POSITION 340.00000"}};
const edits AT45 = {{"@v1g001", "@v1g001    03:32:11.99 -27:50:34.1  1 PA=45"}};

// The help text, as the reference build printed it too.
const std::string HELP = "\n Mask Cutting utility -- Version 3.37.16\n  Parameters are: ";
const std::string LOOP = ": Reference \"TELK2\" of case \"Centerfield\" leads back to it;"
                         " its lookups go on with \"Default\".\n";

}  // namespace

std::vector<runrow> takenback_brenlow()
{
    const std::string blank = "Q[0-9][0-9][1-9A-C][0-9][0-9]01.nc";
    return {
        // korvath writes the angle and brenlow cuts it; " Processed 1 files." is what
        // the reference build printed too.
        {"a slit angle past a full turn through korvath and brenlow",
         [](const kvdir& d) {
             spill(d.at("voran01.obs"), sample("voran01", TURNED));
             spill(d.at("voran01.cat"), altered(DATA + "/voran01.cat", AT45));
         },
         KORVATH_BIN, {"-s", "voran01"}, "yes\n", {}, 0,
         {"voran01.obs", "voran01.cat", "voran01.SMF", "voran01.obw"}, {}, {},
         [](const kvdir& d, const kvrun&) {
             std::string smf = slurp(d.at("voran01.SMF"));
             size_t at = smf.find("SLIT v1g001 ");
             ASSERT_NE(at, std::string::npos);
             EXPECT_EQ(smf.substr(smf.find('\n', at) - 8, 8), " -385.00");
             kvrun r = run_program(BRENLOW_BIN, {"voran01"}, d);
             EXPECT_EQ(r.status, 0) << r.out;
             EXPECT_NE(r.out.find(" Processed 1 files.\n"), std::string::npos) << r.out;
             EXPECT_NE(cutfor(slurp(d.at("Vvoran01.nc")), "v1g001").find(" M04"), std::string::npos);
         }},
        {"a round hole of no size is a pulse of the laser",
         smdf("telk201",
              [] { return withfield(withfield(bundled("telk201"), WIDTH, "0.000", "HOLE"), SHAPE, "0", "HOLE"); }),
         BRENLOW_BIN, {"telk201"}, "", {" Processed 1 files.\n"}, 0, {"telk201.SMF", "Ttelk201.nc"},
         {"refused", "skipped"}, {},
         [](const kvdir& d, const kvrun&) {
             std::string hole = fieldof(bundled("telk201"), 1, "HOLE");
             EXPECT_NE(cutfor(slurp(d.at("Ttelk201.nc")), hole).find(" M04 ( Laser On )\r\n G4 X0.5\r\n"),
                       std::string::npos);
         }},
        // From y = 285 to 315 mm, past the flange at 313.05 mm: the outline ends just
        // inside the radius of 309.44 mm.
        {"a VORAN area reaching past the flange is shortened",
         smdf("voran01",
              [] { return plus(bundled("voran01"), "AREA wide --- --- 0.000 300.000 10.000 15.000 15.000 90.00"); }),
         BRENLOW_BIN, {"-e", "voran01"}, "", {" Processed 1 files.\n"}, 0, {"voran01.SMF", "Vvoran01.nc"},
         {"wide\" off mask", "Area corner", "Failed"}, {},
         [](const kvdir& d, const kvrun&) {
             std::string path = cutfor(slurp(d.at("Vvoran01.nc")), "wide");
             const std::regex xy(" X *(-?[0-9.]+)  Y *(-?[0-9.]+)");
             double far = 0;
             for (std::sregex_iterator m(path.begin(), path.end(), xy), end; m != end; ++m)
                 far = std::max(far, 25.4 * std::hypot(std::stod((*m)[1]), std::stod((*m)[2])));
             EXPECT_LE(far, 309.44);
             EXPECT_GT(far, 309.3);
         }},
        {"an area off a TELK3 mask is left uncut without a word",
         smdf("telk301",
              [] { return plus(bundled("telk301"), "AREA wide --- --- 0.000 95.000 10.000 15.000 15.000 90.00"); }),
         BRENLOW_BIN, {"telk301"}, "", {" Processed 1 files.\n"}, 0,
         {"telk301.SMF", "T[0-9][0-9][1-9A-C][0-9][0-9]01.nc"}, {"wide", "Failed"}},
        {"an area off a BRISA mask is left uncut without a word",
         smdf("brisa01", [] { return withfield(bundled("brisa01"), X, "200.000", "AREA"); }), BRENLOW_BIN,
         {"brisa01"}, "", {" Processed 1 files.\n"}, 0, {"brisa01.SMF", blank},
         {"b1neb", "Failed"}},
        // The first subfield of a QUILL mask lies 24 mm below the middle of the piece:
        // an opening 90 mm above the SMDF's centre is cut at 66 mm, inside its top at
        // 72 mm, though it would cross the top at the highest of the five positions.
        {"a QUILL opening fits at the position it is cut at",
         smdf("quill01",
              [] {
                  return withfield(withfield(withfield(withfield(bundled("quill01"), X, "0.000"), Y, "90.000"),
                                             ALEN, "0.250"),
                                   BLEN, "0.250");
              }),
         BRENLOW_BIN, {"quill01"}, "", {" Processed 1 files.\n"}, 0, {"quill01.SMF", blank},
         {"off mask boundry", "Failed"}},
        // A keyword without a value reads as missing: the key is inherited.
        {"brenlow: a Beam line without a value", config({{"Beam", "Beam"}}, "telk201"), BRENLOW_BIN,
         {"telk201"}, "", {" Processed 1 files.\n"}, 0, {"brenlow.cfg", "telk201.SMF", "Ttelk201.nc"},
         {"refused", "Could not"}},
        {"korvath: a Beam line without a value", config({{"Beam", "Beam"}}), KORVATH_BIN, {"-s", "telk301"},
         "yes\n", {}, 0, {"brenlow.cfg", "telk301.SMF", "telk301.obw"}, {"refused", "Could not"}},
        {"brenlow: a Beam of 0", config({{"Beam", "Beam 0"}}, "telk201"), BRENLOW_BIN, {"telk201"}, "",
         {" Processed 1 files.\n"}, 0, {"brenlow.cfg", "telk201.SMF", "Ttelk201.nc"}, {"refused", "Could not"}},
        {"korvath: a Beam of 0", config({{"Beam", "Beam 0"}}), KORVATH_BIN, {"-s", "telk301"}, "yes\n", {}, 0,
         {"brenlow.cfg", "telk301.SMF", "telk301.obw"}, {"refused", "Could not"}},
        // The bundled Centerfield refers to TELK2; TELK2 referring back closes a loop.
        {"korvath: a Reference loop is told and the file read",
         config({{"CASE TELK2", "CASE TELK2\nReference Centerfield"}}), KORVATH_BIN, {"-s", "telk301"}, "yes\n",
         {LOOP}, 0, {"brenlow.cfg", "telk301.SMF", "telk301.obw"}, {"refused", "Could not"}, {},
         [](const kvdir&, const kvrun& r) {
             EXPECT_EQ(r.out.find("leads back"), r.out.rfind("leads back")) << "told once";
         }},
        // An empty answer takes the [no] shown, silently, as the reference build did;
        // nothing was cut, so the help text follows.
        {"an empty answer to the overwrite question",
         [](const kvdir& d) {
             spill(d.at("telk201.SMF"), bundled("telk201"));
             spill(d.at("Ttelk201.nc"), "old");
         },
         BRENLOW_BIN, {"telk201"}, "\n", {" >> File Ttelk201.nc exists.  Overwrite? [no] ", HELP}, 0,
         {"telk201.SMF", "Ttelk201.nc"}, {"Nothing Written", "No answer", "Failed"}, {},
         [](const kvdir& d, const kvrun&) { EXPECT_EQ(slurp(d.at("Ttelk201.nc")), "old"); }},
        {"the help text when nothing was cut, and the failure kept",
         [](const kvdir& d) {
             spill(d.at("telk201.SMF"), bundled("telk201"));
             spill(d.at("Ttelk201.nc"), "old");
         },
         BRENLOW_BIN, {"telk201"}, std::nullopt,
         {" ** No answer: Ttelk201.nc is not overwritten; nothing written.\n", HELP, " Failed 1 files.\n"}, 1,
         {"telk201.SMF", "Ttelk201.nc"}},
    };
}
