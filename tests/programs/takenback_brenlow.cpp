// Rows of the cutter, and of the cutting configuration through both programs: masks
// and settings that have a meaning of their own, cut or read as that meaning says.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "madesmdf.h"
#include "rowinputs.h"
#include "runtable.h"

namespace {

const std::string DATA = VQ_DATA_DIR;

// Fields of an SMDF object line.
enum { X = 4, Y = 5, WIDTH = 6, ALEN = 7, BLEN = 8, SHAPE = 7 };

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

// The folder holds stem.SMF with the text made when the row runs, signed again.
std::function<void(const kvdir&)> smdf(const std::string& stem, std::function<std::string()> text)
{
    return [stem, text](const kvdir& d) { spill(d.at(stem + ".SMF"), resigned(text())); };
}

// The sample voran01 at position angle 340 with one target at sky position angle
// 45: its slit lies at 45 - (340 + 90) = -385 degrees on the mask.
const edits TURNED = {{"POSITION", "POSITION 340.00000"}};
const edits AT45 = {{"@v1g001", "@v1g001    03:32:11.99 -27:50:34.1  1 PA=45"}};

// The farthest point from the mask centre that the cut of the object reaches, mm
// (inch output).
double farthest(const std::string& gcode, const std::string& name)
{
    std::string path = cutfor(gcode, name);
    const std::regex xy(" X *(-?[0-9.]+)  Y *(-?[0-9.]+)");
    double far = 0;
    for (std::sregex_iterator m(path.begin(), path.end(), xy), end; m != end; ++m)
        far = std::max(far, 25.4 * std::hypot(std::stod((*m)[1]), std::stod((*m)[2])));
    return far;
}

// Object-list records and observation lines with negative sizes, which korvath keeps
// (flagged) and writes: a slit width, an area's length, alignment-hole lengths.
const edits NEGWIDTH = {{"@v1g022", "@v1g022    03:32:21.55 -27:52:53.1  1 0 -1.0  ! R=20.77 zph=0.65"}};
const edits NEGAREA = {{"Av1sky01", "Av1sky01   03:31:56.34 -27:43:20.0  Pri=1 Shape=rectangle Width=10 Alen=-5"
                                    " Blen=30 ! blank sky for the background"}};
const edits NEGRECT = {{"REFHOLE", "REFHOLE   5.000 2 -1.000 3.000 0.000"}};
const edits NEGCROSS = {{"REFHOLE", "REFHOLE   5.000 3 -2.500 -1.000 0.000"}};
const std::string DESPITE = " Executing as requested despite ERRORS.\n";

// The line of the bundled brenlow.cfg that begins with key, moved by `after`, told
// as read with a number left out.
std::string numberless(const std::string& key, const std::string& what, int after = 1)
{
    int line = line_of(slurp(DATA + "/brenlow.cfg"), key) + after;
    return " ** brenlow.cfg line " + std::to_string(line) + ": " + what + "; read as 0.\n";
}

// The file as a text-mode transfer and an editor leave it: CR LF line ends and a
// byte-order mark before the first line.
std::string as_transferred(const std::string& text)
{
    std::string moved = "\xEF\xBB\xBF";
    for (char c : text) moved += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return moved;
}

// The G-code brenlow cuts of voran01.SMF holding text, its clock stopped.
std::string cut_of(const kvdir& d, const std::string& text)
{
    spill(d.at("voran01.SMF"), text);
    std::remove(d.at("Vvoran01.nc").c_str());
    const kvrun r = run_program(BRENLOW_BIN, {"voran01"}, d, "", frozen_clock());
    EXPECT_EQ(r.status, 0) << r.out;
    return slurp(d.at("Vvoran01.nc"));
}

// The help text, as the reference build printed it too.
const std::string HELP = "\n Mask Cutting utility -- Version 3.37.16\n  Parameters are: ";
const std::string LOOP = ": Reference \"TELK2\" of case \"Centerfield\" leads back to it;"
                         " its lookups go on with \"Default\".\n";

}  // namespace

std::vector<runrow> takenback_brenlow()
{
    const std::string blank = "Q[0-9][0-9][1-9A-C][0-9][0-9]01.nc";
    return {
        // The mask as a text-mode transfer and an editor leave it: every line as
        // written. The last build counted it as failed.
        {"an SMDF with CR LF line ends and a byte-order mark",
         [](const kvdir& d) { spill(d.at("voran01.SMF"), as_transferred(bundled("voran01"))); },
         BRENLOW_BIN, {"voran01"}, "",
         {" * File voran01.SMF: its line ends were changed to CR LF and a byte-order mark was put before its first"
          " line after it was written; read as written.\n",
          " Processed 1 files.\n"},
         0, {"voran01.SMF", "Vvoran01.nc"}, {"altered", "failed", "Failed"}, {},
         [](const kvdir& d, const kvrun&) {
             // The edge engraves the run's time stamp, the same in both runs with
             // their clocks stopped at one moment.
             const std::string moved = slurp(d.at("Vvoran01.nc"));
             EXPECT_EQ(moved, cut_of(d, bundled("voran01")));
         },
         frozen_clock()},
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
             double far = farthest(slurp(d.at("Vvoran01.nc")), "wide");
             EXPECT_LE(far, 309.44);
             EXPECT_GT(far, 309.3);
         }},
        // Centred 20.56 mm beyond the largest radius, from 290 to 370 mm along y: the
        // outline is shortened wherever the area's centre lies.
        {"a VORAN area centred past the flange, reaching inside, is shortened",
         smdf("voran01",
              [] { return plus(bundled("voran01"), "AREA edge --- --- 0.000 330.000 5.000 40.000 40.000 90.00"); }),
         BRENLOW_BIN, {"-e", "voran01"}, "", {" Processed 1 files.\n"}, 0, {"voran01.SMF", "Vvoran01.nc"},
         {"edge\" off mask", "Area corner", "Failed"}, {},
         [](const kvdir& d, const kvrun&) {
             double far = farthest(slurp(d.at("Vvoran01.nc")), "edge");
             EXPECT_LE(far, 309.44);
             EXPECT_GT(far, 309.3);
         }},
        // The same masks through both programs: brenlow cuts a negative width as none
        // (the beam's own) and raises two lengths that add up to none to at least 0.
        {"a negative slit width through korvath and brenlow", rows::data("voran01.cat", NEGWIDTH), KORVATH_BIN,
         {"-s", "voran01"}, "yes\n", {}, 0, {"voran01.cat", "voran01.SMF", "voran01.obw"}, {}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_EQ(fieldof(slurp(d.at("voran01.SMF")), WIDTH, "SLIT v1g022"), "-0.345");
             cut_whole(d, "voran01.SMF");
         }},
        {"a negative area length through korvath and brenlow", rows::data("voran01.cat", NEGAREA), KORVATH_BIN,
         {"-s", "voran01"}, "yes\n", {}, 0, {"voran01.cat", "voran01.SMF", "voran01.obw"}, {}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_EQ(fieldof(slurp(d.at("voran01.SMF")), ALEN, "AREA v1sky01"), "-1.723");
             cut_whole(d, "voran01.SMF");
         }},
        {"a negative alignment-hole length with -c through korvath and brenlow", rows::obs("voran01", NEGRECT),
         KORVATH_BIN, {"-s", "-c", "voran01"}, "", {DESPITE}, 0, {"voran01.obs", "voran01.SMF", "voran01.obw"}, {},
         {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_EQ(fieldof(slurp(d.at("voran01.SMF")), 8, "HOLE"), "-0.345");
             cut_whole(d, "voran01.SMF");
         }},
        {"negative cross lengths with -c through korvath and brenlow", rows::obs("telk301", NEGCROSS), KORVATH_BIN,
         {"-s", "-c", "telk301"}, "", {DESPITE}, 0, {"telk301.obs", "telk301.SMF", "telk301.obw"}, {}, {},
         [](const kvdir& d, const kvrun&) {
             EXPECT_EQ(fieldof(slurp(d.at("telk301.SMF")), 7, "HOLE"), "3");
             cut_whole(d, "telk301.SMF");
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
        // An avoid circle's numbers left out read as 0, which is said: a latch of no
        // size at the mask centre, which both programs keep clear of.
        {"brenlow: a Pin line without its numbers", config({{"CASE QUILL", "CASE QUILL\nPin"}}, "telk201"),
         BRENLOW_BIN, {"telk201"}, "", {numberless("CASE QUILL", "Pin without its x, y and r"), " Processed 1 files.\n"},
         0, {"brenlow.cfg", "telk201.SMF", "Ttelk201.nc"}, {"refused", "Could not"}},
        {"korvath: a Latch line without its numbers, and brenlow on its mask",
         config({{"Latch", "Latch"}}), KORVATH_BIN, {"-s", "voran01"}, "yes\n",
         {numberless("Latch", "Latch without its x, y and r", 0)}, 0, {"brenlow.cfg", "voran01.SMF", "voran01.obw"},
         {"refused", "Could not"}, {}, [](const kvdir& d, const kvrun&) { cut_whole(d, "voran01.SMF"); }},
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
