// The bundled samples and cutting configuration, each altered the way a damaged or
// mistaken file would be, through the built brenlow: the message, the exit status
// and the files left in the folder (a whole, signed file or none; never a
// temporary one).
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cutenv.h"
#include "signing/status.h"

namespace {

// Field k (from 0, split at blanks) of the first line that starts with "SLIT "
// becomes value.
std::string firstslit(const std::string& smdf, size_t k, const std::string& value)
{
    size_t b = smdf.find("\nSLIT ") + 1, e = smdf.find('\n', b);
    std::istringstream in(smdf.substr(b, e - b));
    std::vector<std::string> f;
    for (std::string w; in >> w;)
        f.push_back(w);
    f.at(k) = value;
    std::string line;
    for (const std::string& w : f)
        line += (line.empty() ? "" : " ") + w;
    return smdf.substr(0, b) + line + smdf.substr(e);
}

// Field k of the first slit's line.
std::string slitfield(const std::string& smdf, size_t k)
{
    size_t b = smdf.find("\nSLIT ") + 1;
    std::istringstream in(smdf.substr(b, smdf.find('\n', b) - b));
    std::vector<std::string> f;
    for (std::string w; in >> w;)
        f.push_back(w);
    return f.at(k);
}

// Fields of an SMDF object line.
enum { NAME = 1, X = 4, Y = 5, WIDTH = 6, ALEN = 7, BLEN = 8 };

std::vector<std::string> folder()
{
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator("."))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

struct altcase {
    const char* what;
    std::string stem;
    std::string smdf;                 // the SMDF written as <stem>.SMF
    std::string cfg;                  // brenlow.cfg
    std::string input;                // on standard input
    std::vector<std::string> said;    // in the output
    int status;
    std::vector<std::string> files;   // every file left, as patterns, sorted
};

}  // namespace

class Altered : public testing::Test {
protected:
    quietenv env;
    workdir dir;
};

TEST_F(Altered, BundledFilesAlteredOneFaultAtATime)
{
    const std::string brisa = bundledsmdf("brisa01"), voran = bundledsmdf("voran01"),
                      telk = bundledsmdf("telk201"), quill = bundledsmdf("quill01"), cfg = bundledcfg();
    const std::string blank = "Q[0-9][0-9][1-9A-C][0-9][0-9]01.nc";
    const std::string vslit = slitfield(voran, NAME), bslit = slitfield(brisa, NAME),
                      tslit = slitfield(telk, NAME), qslit = slitfield(quill, NAME);
    std::string beam = cfg, cut = cfg, longline = cfg;
    beam.replace(beam.find("Beam      0.05"), 14, "Beam     -0.05");
    cut.replace(cut.find("Cut       254.0"), 15, "Cut       0");
    longline.replace(longline.find("Beam      0.05"), 14, "Beam      0.05" + std::string(800, ' ') + "x");
    const altcase rows[] = {
        {"an opening off its plate: a BRISA slit moved across the plate's edge", "brisa01",
         firstslit(brisa, X, "75.000"), cfg, "",
         {"  Object \"" + bslit + "\" off mask boundry, skipped.\n", " Failed 1 files.\n"}, 1,
         {blank, "brenlow.cfg", "brisa01.SMF"}},
        // The QUILL piece is 102.5 mm wide: a slit ending 51.35 mm from the middle
        // crosses its side, one ending at 51.25 mm reaches it.
        {"an opening off its plate: a QUILL slit across the piece's side", "quill01",
         firstslit(firstslit(firstslit(quill, X, "51.100"), ALEN, "0.250"), BLEN, "0.250"), cfg, "",
         {"  Object \"" + qslit + "\" off mask boundry, skipped.\n", " Failed 1 files.\n"}, 1,
         {blank, "brenlow.cfg", "quill01.SMF"}},
        {"a QUILL slit reaching the piece's side", "quill01",
         firstslit(firstslit(firstslit(quill, X, "51.000"), ALEN, "0.250"), BLEN, "0.250"), cfg, "",
         {" Processed 1 files.\n"}, 0, {blank, "brenlow.cfg", "quill01.SMF"}},
        {"an opening off its plate: a VORAN slit 1e300 mm from the centre", "voran01",
         firstslit(voran, Y, "1e300"), cfg, "",
         {"  Object \"" + vslit + "\" off mask boundry, skipped.\n", " Failed 1 files.\n"}, 1,
         {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}},
        {"a slit far larger than any mask (1e8 mm)", "voran01", firstslit(voran, ALEN, "1.0e8"), cfg, "",
         {" ** SLIT length \"1.0e8\" is out of range (0 to 1000 mm); the mask is refused.\n",
          " Verry sorry, could not read \"voran01\".\n"},
         1, {"brenlow.cfg", "voran01.SMF"}},
        {"an SMDF slit width of 0", "telk201", firstslit(telk, WIDTH, "0.000"), cfg, "",
         {" ** SLIT width \"0.000\" is out of range (0.001 to 1000 mm); the mask is refused.\n"}, 1,
         {"brenlow.cfg", "telk201.SMF"}},
        {"a coordinate that is not a number", "telk201", firstslit(telk, Y, "1O.5"), cfg, "",
         {" ** SLIT y \"1O.5\" is not a number; the mask is refused.\n"}, 1,
         {"brenlow.cfg", "telk201.SMF"}},
        {"a negative Beam in brenlow.cfg", "telk201", telk, beam, "",
         {"brenlow.cfg line 14: Beam value \"-0.05\" is out of range (0.001 to 5 mm).\n",
          " *Could not open data file \"brenlow.cfg\".\n"},
         1, {"brenlow.cfg", "telk201.SMF"}},
        {"a cutting feed of 0 in brenlow.cfg", "telk201", telk, cut, "",
         {"brenlow.cfg line 16: Cut value \"0\" is out of range (2.54 to 100000 mm per minute).\n"}, 1,
         {"brenlow.cfg", "telk201.SMF"}},
        {"a line of brenlow.cfg longer than the reader's buffer", "telk201", telk, longline, "",
         {"brenlow.cfg line 14: longer than 759 characters; line ignored.\n"}, 1,
         {"brenlow.cfg", "telk201.SMF"}},
        {"a pin on a slit (TELK-2 masks are not mirrored)", "telk201", telk,
         cfg + "\nCASE TELK2\nPin " + slitfield(telk, X) + " " + slitfield(telk, Y) + " 0.5\n", "",
         {"  Object \"" + tslit + "\" within an avoidance zone, skipped.\n"}, 0,
         {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
        {"a zero-length opening beyond the TELK-2 blank", "telk201",
         firstslit(firstslit(firstslit(telk, X, "95.000"), ALEN, "0.000"), BLEN, "0.000"), cfg, "",
         {"  Object \"" + tslit + "\" off mask boundry, skipped.\n"}, 1,
         {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
        {"an existing .nc and no answer to the overwrite question", "telk201", telk, cfg, "",
         {" ** No answer: Ttelk201.nc is not overwritten; nothing written.\n"}, 1,
         {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
    };
    for (const altcase& r : rows) {
        SCOPED_TRACE(r.what);
        for (const std::string& f : folder())
            std::filesystem::remove(f);
        spill("brenlow.cfg", r.cfg);
        spill(r.stem + ".SMF", r.smdf);
        const bool existing = r.said.size() == 1 && r.said[0].find("No answer") != std::string::npos;
        if (existing)
            spill("T" + r.stem + ".nc", "old");
        runresult run = brenlow({"-e", r.stem}, r.input);
        for (const std::string& s : r.said)
            EXPECT_NE(run.out.find(s), std::string::npos) << s << "\n--- got:\n" << run.out;
        EXPECT_EQ(run.status, r.status) << run.out;
        std::vector<std::string> left = folder();
        ASSERT_EQ(left.size(), r.files.size()) << testing::PrintToString(left);
        for (size_t i = 0; i < left.size(); i++)
            EXPECT_EQ(fnmatch(r.files[i].c_str(), left[i].c_str(), 0), 0) << left[i];
        for (const std::string& f : left) {
            if (f.size() > 3 && f.compare(f.size() - 3, 3, ".nc") == 0 && !existing) {
                EXPECT_EQ(statusflags(f) & SL_CSOK, SL_CSOK) << f << " is whole and signed";
            }
        }
        if (existing) {
            EXPECT_EQ(slurp("Ttelk201.nc"), "old");
        }
    }
}
