// The bundled samples and cutting configuration, each altered the way a damaged or
// mistaken file would be, through the built brenlow: the message, the exit status
// and the files left in the folder (a whole, signed file or none; never a
// temporary one).
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cutenv.h"
#include "keymaker.h"
#include "resign.h"
#include "signing/status.h"

namespace {

// Fields of an SMDF object line (the shape only on HOLE lines).
enum { NAME = 1, X = 4, Y = 5, WIDTH = 6, ALEN = 7, BLEN = 8, SHAPE = 7 };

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
    std::vector<std::pair<std::string, std::string>> env = {};  // set for the run
    // The SMDF signed with the test key, whose public half lies in the folder as
    // the local copy of the release key.
    bool sealed = false;
    // The SMDF left as the row gives it: altered after it was written. Every other
    // row's SMDF is signed again after its edits, as korvath would have written it.
    bool asis = false;
};

// The test key's public half as the local copy of the current release key.
void localkey()
{
    FILE* f = std::fopen(".loc_erlu215.pem", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(PEM_write_PUBKEY(f, testkey::get().key), 1);
    std::fclose(f);
}

// The text without the signature of its status line: an intact unsigned file.
std::string unsigned_text(const std::string& text)
{
    size_t line = text.rfind('\0');
    size_t sig = text.find(' ', text.find(' ', text.find(' ', line) + 1) + 1);
    return text.substr(0, sig + 1) + "\n";
}

// The text without its first line that begins with start.
std::string without_line(const std::string& text, const std::string& start)
{
    size_t at = text.find("\n" + start) + 1;
    return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

// The text with its LF line ends turned into ends, as a transfer or an editor turns them.
std::string line_ends(const std::string& text, const std::string& ends)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? ends : std::string(1, c);
    return out;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        n++;
    return n;
}

}  // namespace

class Altered : public testing::Test {
protected:
    quietenv env;
    workdir dir;
};

TEST_F(Altered, BundledFilesAlteredOneFaultAtATime)
{
    const std::string brisa = bundledsmdf("brisa01"), voran = resigned(bundledsmdf("voran01")),
                      telk = bundledsmdf("telk201"), quill = bundledsmdf("quill01"), cfg = bundledcfg();
    const std::string blank = "Q[0-9][0-9][1-9A-C][0-9][0-9]01.nc";
    const std::string vslit = fieldof(voran, NAME), bslit = fieldof(brisa, NAME),
                      tslit = fieldof(telk, NAME), qslit = fieldof(quill, NAME),
                      thole = fieldof(telk, NAME, "HOLE");
    std::string beam = cfg, cut = cfg, longline = cfg;
    // Centerfield refers to TELK2; the loop closes when TELK2 refers back.
    const std::string loop = cfg + "\nCASE TELK2\nReference Centerfield\n",
                      self = cfg + "\nCASE VORAN\nReference VORAN\n";
    const std::string backline = std::to_string(line_of(loop, "Reference TELK2")),
                      selfline = std::to_string(line_of(self, "Reference VORAN"));
    const std::string nokey = dir.at("none.pem"), unverified = "  -Warning: File telk201.SMF signature is not valid.\n",
                      unchecked = "  -Warning: File telk201.SMF is signed, but no verification key was there to check"
                                  " the signature (VQ_VERIFYKEY).\n";
    // A key of its own, which the test key's signatures do not pass.
    scratchdir elsewhere(dir.home);
    const keypair other(elsewhere.path(), "other");
    const std::string failed = " is cut as it reads, but counts as failed: it is not as it was written.\n";
    beam.replace(beam.find("Beam      0.05"), 14, "Beam     -0.05");
    cut.replace(cut.find("Cut       254.0"), 15, "Cut       0");
    longline.replace(longline.find("Beam      0.05"), 14, "Beam      0.05" + std::string(800, ' ') + "x");
    const altcase rows[] = {
        {"an opening off its plate: a BRISA slit moved across the plate's edge", "brisa01",
         withfield(brisa, X, "75.000"), cfg, "",
         {"  Object \"" + bslit + "\" off mask boundry, skipped.\n", " Failed 1 files.\n"}, 1,
         {blank, "brenlow.cfg", "brisa01.SMF"}},
        // The QUILL piece is 102.5 mm wide: a slit ending 51.35 mm from the middle
        // crosses its side, one ending at 51.25 mm reaches it.
        {"an opening off its plate: a QUILL slit across the piece's side", "quill01",
         withfield(withfield(withfield(quill, X, "51.100"), ALEN, "0.250"), BLEN, "0.250"), cfg, "",
         {"  Object \"" + qslit + "\" off mask boundry, skipped.\n", " Failed 1 files.\n"}, 1,
         {blank, "brenlow.cfg", "quill01.SMF"}},
        {"a QUILL slit reaching the piece's side", "quill01",
         withfield(withfield(withfield(quill, X, "51.000"), ALEN, "0.250"), BLEN, "0.250"), cfg, "",
         {" Processed 1 files.\n"}, 0, {blank, "brenlow.cfg", "quill01.SMF"}},
        {"an opening off its plate: a VORAN slit 1e300 mm from the centre", "voran01",
         withfield(voran, Y, "1e300"), cfg, "",
         {"  Object \"" + vslit + "\" off mask boundry, skipped.\n", " Failed 1 files.\n"}, 1,
         {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}},
        {"a slit far larger than any mask (1e8 mm)", "voran01", withfield(voran, ALEN, "1.0e8"), cfg, "",
         {" ** SLIT length \"1.0e8\" is out of range (-1000 to 1000 mm); the mask is refused.\n",
          " Verry sorry, could not read \"voran01\".\n"},
         1, {"brenlow.cfg", "voran01.SMF"}},
        {"an SMDF slit width of 0, cut along its length", "telk201", withfield(telk, WIDTH, "0.000"), cfg, "",
         {" Processed 1 files.\n"}, 0, {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
        {"a coordinate that is not a number", "telk201", withfield(telk, Y, "1O.5"), cfg, "",
         {" ** SLIT y \"1O.5\" is not a number; the mask is refused.\n"}, 1,
         {"brenlow.cfg", "telk201.SMF"}},
        {"a negative Beam in brenlow.cfg", "telk201", telk, beam, "",
         {"brenlow.cfg line 14: Beam value \"-0.05\" is out of range (0, or 0.001 to 5 mm).\n",
          " ** \"brenlow.cfg\" was read, but refused for what is named above: nothing is cut.\n"},
         1, {"brenlow.cfg", "telk201.SMF"}},
        {"a cutting feed of 0 in brenlow.cfg", "telk201", telk, cut, "",
         {"brenlow.cfg line 16: Cut value \"0\" is out of range (2.54 to 100000 mm per minute).\n"}, 1,
         {"brenlow.cfg", "telk201.SMF"}},
        {"a line of brenlow.cfg longer than the reader's buffer", "telk201", telk, longline, "",
         {"brenlow.cfg line 14: longer than 759 characters; line ignored.\n"}, 1,
         {"brenlow.cfg", "telk201.SMF"}},
        {"a pin on a slit (TELK-2 masks are not mirrored)", "telk201", telk,
         cfg + "\nCASE TELK2\nPin " + fieldof(telk, X) + " " + fieldof(telk, Y) + " 0.5\n", "",
         {"  Object \"" + tslit + "\" within an avoidance zone, skipped.\n", " Failed 1 files.\n"}, 1,
         {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
        {"a pin on a slit of a BRISA blank", "brisa01", brisa,
         cfg + "\nCASE BRISA\nPin " + fieldof(brisa, X) + " " + fieldof(brisa, Y) + " 0.5\n", "",
         {"  Object \"" + bslit + "\" within an avoidance zone, skipped.\n", " Failed 1 files.\n"}, 1,
         {blank, "brenlow.cfg", "brisa01.SMF"}},
        {"a hole of no known shape", "telk201", withfield(telk, SHAPE, "99", "HOLE"), cfg, "",
         {"  Object \"" + thole + "\" has no known shape (99), skipped.\n", " Failed 1 files.\n"}, 1,
         {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
        // A loop is told once; its cases take what they hold and then "Default".
        {"a Reference loop of two cases in brenlow.cfg", "telk201", telk, loop, "",
         {"brenlow.cfg line " + backline + ": Reference \"TELK2\" of case \"Centerfield\" leads back to it;"
          " its lookups go on with \"Default\".\n", " leads back to it", " Processed 1 files.\n"},
         0, {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
        {"a case of brenlow.cfg that refers to itself", "telk201", telk, self, "",
         {"brenlow.cfg line " + selfline + ": Reference \"VORAN\" of case \"VORAN\" leads back to it;"
          " its lookups go on with \"Default\".\n", " Processed 1 files.\n"},
         0, {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
        // The verdicts on status lines are advisory: the mask is cut all the same.
        {"VQ_VERIFYKEY naming no file", "telk201", telk, cfg, "",
         {" ** Verification key \"" + nokey + "\" (VQ_VERIFYKEY) cannot be read: No such file or directory;"
          " no other key verifies in its place.\n", unchecked},
         0, {".loc_erlu215.pem", "Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}, {{"VQ_VERIFYKEY", nokey}}, true},
        {"VQ_VERIFYKEY naming the private key", "telk201", telk, cfg, "",
         {" ** Verification key \"" + testkey::get().path + "\" (VQ_VERIFYKEY) holds no RSA public key in PEM"
          " form; no other key verifies in its place.\n", unchecked},
         0, {".loc_erlu215.pem", "Ttelk201.nc", "brenlow.cfg", "telk201.SMF"},
         {{"VQ_VERIFYKEY", testkey::get().path}}, true},
        {"a zero-length opening beyond the TELK-2 blank", "telk201",
         withfield(withfield(withfield(telk, X, "95.000"), ALEN, "0.000"), BLEN, "0.000"), cfg, "",
         {"  Object \"" + tslit + "\" off mask boundry, skipped.\n"}, 1,
         {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}},
        // An SMDF changed after it was written is cut as it reads and fails; counted
        // once when it also loses an opening, and when it is cut on a blank.
        {"a SLIT line deleted after the SMDF was written", "voran01", without_line(voran, "SLIT "), cfg, "",
         {"  -Error: File voran01.SMF has been altered, checksum incorrect.\n", failed, " Processed 1 files.\n",
          " Failed 1 files.\n"},
         1, {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}, {}, false, true},
        {"a BRISA slit moved off its plate after the SMDF was written", "brisa01", withfield(brisa, X, "75.000"),
         cfg, "",
         {"  -Error: File brisa01.SMF has been altered, checksum incorrect.\n", failed,
          "  Object \"" + bslit + "\" off mask boundry, skipped.\n", " Failed 1 files.\n"},
         1, {blank, "brenlow.cfg", "brisa01.SMF"}, {}, false, true},
        {"a signature that the key had for it does not pass", "telk201", telk, cfg, "",
         {unverified, failed, " Failed 1 files.\n"}, 1,
         {".loc_erlu215.pem", "Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}, {{"VQ_VERIFYKEY", other.pub}}, true},
        {"an intact unsigned SMDF and no key", "telk201", unsigned_text(telk), cfg, "",
         {"  -Warning: File telk201.SMF has no valid signature.\n", " Processed 1 files.\n"}, 0,
         {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}, {{"VQ_SIGNKEY", ""}}, false, true},
        // The last build called this signature "not valid".
        {"an intact signed SMDF and no key", "telk201", resigned(telk), cfg, "", {unchecked, " Processed 1 files.\n"},
         0, {"Ttelk201.nc", "brenlow.cfg", "telk201.SMF"}, {{"VQ_SIGNKEY", ""}}, false, true},
        // Line ends found by the readers' rule: the last build found no status line
        // in a file of CR ends and cut it with status 0, altered or not; it counted an
        // intact file of CR LF ends as failed.
        {"a SLIT line deleted from an SMDF of CR line ends", "voran01", line_ends(without_line(voran, "SLIT "), "\r"),
         cfg, "",
         {"  -Error: File voran01.SMF has been altered, checksum incorrect.\n", failed, " Failed 1 files.\n"}, 1,
         {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}, {}, false, true},
        {"the lines of an SMDF of CR line ends doubled", "voran01", line_ends(voran + voran, "\r"), cfg, "",
         {"  -Error: File voran01.SMF has been altered, checksum incorrect.\n", failed, " Failed 1 files.\n"}, 1,
         {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}, {}, false, true},
        {"an intact SMDF of CR LF line ends", "voran01", line_ends(voran, "\r\n"), cfg, "",
         {" * File voran01.SMF: its line ends were changed to CR LF after it was written; read as written.\n",
          " Processed 1 files.\n"},
         0, {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}, {}, false, true},
        {"an intact SMDF of CR line ends", "voran01", line_ends(voran, "\r"), cfg, "",
         {" * File voran01.SMF: its line ends were changed to CR after it was written; read as written.\n",
          " Processed 1 files.\n"},
         0, {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}, {}, false, true},
        {"an intact SMDF saved with a byte-order mark and CR LF line ends", "voran01",
         "\xEF\xBB\xBF" + line_ends(voran, "\r\n"), cfg, "",
         {" * File voran01.SMF: its line ends were changed to CR LF and a byte-order mark was put before its first"
          " line after it was written; read as written.\n",
          " Processed 1 files.\n"},
         0, {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}, {}, false, true},
        {"CR LF line ends and a SLIT line deleted", "voran01", line_ends(without_line(voran, "SLIT "), "\r\n"), cfg,
         "", {"  -Error: File voran01.SMF has been altered, checksum incorrect.\n", failed, " Failed 1 files.\n"}, 1,
         {"Vvoran01.nc", "brenlow.cfg", "voran01.SMF"}, {}, false, true},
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
        if (!r.asis) {
            EXPECT_EQ(resign(r.stem + ".SMF"), 2);
        }
        if (r.sealed)
            localkey();
        const bool existing = r.said.size() == 1 && r.said[0].find("No answer") != std::string::npos;
        if (existing)
            spill("T" + r.stem + ".nc", "old");
        runresult run = brenlow({"-e", r.stem}, r.input, true, r.env);
        for (const std::string& s : r.said)
            EXPECT_EQ(occurrences(run.out, s), 1u) << s << "\n--- got:\n" << run.out;
        if (!r.asis && r.env.empty()) {
            EXPECT_EQ(run.out.find(failed), std::string::npos) << run.out;
        }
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
