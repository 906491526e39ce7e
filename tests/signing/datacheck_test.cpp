/*
 * Tests reading a data file's version comment and judging a data file against a release record and
 * its signature. data_version is checked on comment spellings and on keeping the caller's read
 * position. The DataCheck fixture writes opticdef.dat into a scratch directory, optionally signs
 * it with a fresh key, and calls data_check with stderr captured. Each case compares the returned
 * verdict and the exact message text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sigtest.h"
#include "signing/datacheck.h"
#include "signing/release.h"

namespace {

TEST(DataVersion, FindsTheVersionComment)
{
    // Only the spelling '! ( Version N )' with a capital V and a closing parenthesis yields a
    // number, and tab or \xA0 may stand for the spaces; any other spelling reads as 0.
    struct tcase {
        std::string line;
        float want;
    } cases[] = {
        {"! ( Version 1.53 )\n", 1.53f},
        {"!\t(\tVersion\t1.53\t)\n", 1.53f},
        {"!\xA0(\xA0Version\xA0" "1.53\xA0)\n", 1.53f},
        {"!( Version 1.53 )\n", 0},
        {"! ( version 1.53 )\n", 0},
        {"! ( Version x )\n", 0},
        {"! ( Version 1.53\n", 0},
    };
    scratchdir dir;
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.line);
        // The version line comes after a header line, so the search must look past the first line.
        spill(dir.at("d.dat"), "# data\n" + c.line + "value 1\n");
        FILE* f = std::fopen(dir.at("d.dat").c_str(), "r");
        EXPECT_FLOAT_EQ(data_version(f), c.want);
        std::fclose(f);
    }
}

TEST(DataVersion, KeepsTheStreamPosition)
{
    scratchdir dir;
    std::string text;
    for (int i = 1; i <= 50; ++i)
        text += i == 40 ? "! ( Version 1.53 )\n" : "line " + std::to_string(i) + "\n";
    spill(dir.at("d.dat"), text);
    FILE* f = std::fopen(dir.at("d.dat").c_str(), "r");
    char line[64];
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    long at = std::ftell(f);
    EXPECT_FLOAT_EQ(data_version(f), 1.53f);
    EXPECT_EQ(std::ftell(f), at);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "line 11\n");
    std::fclose(f);
}

class DataCheck : public testing::Test {
protected:
    scratchdir dir;
    // Members initialise in declaration order: dir must exist before the key is made in it, and
    // the key must exist before env names its private part.
    keypair key{dir.path()};
    // With VQ_FTPBASE empty, the tests expect the version record to come from makevfs rather than
    // a served list.
    envset env{{"VQ_FTPBASE", ""},
               {"VQ_SIGNKEY", key.priv},
               {"VQ_VERIFYKEY", ""},
               {"VQ_DOWNLOADPAGE", "ftp://maker.example/pub/"}};
    std::string file = dir.at("opticdef.dat");

    std::string datafile(const std::string& version, bool sign) const
    {
        spill(file, "! ( Version " + version + " )\nslit 1.0\n");
        // Signing happens after writing, so any later byte change breaks the signature.
        if (sign)
            signpath(file);
        return file;
    }
    // The verdict and what went to the error stream.
    std::pair<int, std::string> check(const char* tag, int dlvl = 0)
    {
        testing::internal::CaptureStderr();
        int v = data_check(file.c_str(), "opticdef.dat", tag, dlvl);
        return {v, testing::internal::GetCapturedStderr()};
    }
};

TEST_F(DataCheck, VerdictsAgainstTheOwnRecord)
{
    const std::string changed =
        " *WARNING: File " + file + " has been changed from distribution.\n";
    // The cases imply OpticD is current at 1.53 and CutDef is accepted from 1.51. A higher version
    // gives 1 (beta), a lower one -2, and CutDef below 1.51 gives -1. Unsigned files give -1, with
    // the changed warning after any beta one. An unknown tag gives -3, yet its signature is still
    // checked.
    struct tcase {
        const char* tag;
        const char* version;
        bool sign;
        int verdict;
        std::string err;
    } cases[] = {
        {"OpticD", "1.53", true, 0, ""},
        {"OpticD", "1.54", true, 1, " *WARNING: File " + file + " is Beta version.\n"},
        {"OpticD", "1.52", true, -2,
         " ** ERROR: File " + file + " is out of date. **\n"
         "  See: ftp://maker.example/pub/\n  to download a current version.\n"},
        {"CutDef", "1.50", true, -1,
         " **A newer version of opticdef.dat is available, see\n"
         "  ftp://maker.example/pub/\n  to download the current version.\n"},
        {"CutDef", "1.51", true, 0, ""},
        {"OpticD", "1.53", false, -1, changed},
        {"OpticD", "1.54", false, -1,
         " *WARNING: File " + file + " is Beta version.\n" + changed},
        {"Nothing", "1.53", true, -3, ""},
        {"Nothing", "1.53", false, -3, changed},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.version + (c.sign ? " signed" : ""));
        datafile(c.version, c.sign);
        auto [v, err] = check(c.tag);
        EXPECT_EQ(v, c.verdict);
        EXPECT_EQ(err, c.err);
    }
}

TEST_F(DataCheck, AlteredFileIsOlder)
{
    datafile("1.53", true);
    std::string bytes = slurp(file);
    // find hits the slit value, since "1.53" holds no "1.0", so only signed content changes and
    // the verdict is -1.
    bytes[bytes.find("1.0")] = '2';
    spill(file, bytes);
    auto [v, err] = check("OpticD");
    EXPECT_EQ(v, -1);
    EXPECT_EQ(err, " *WARNING: File " + file + " has been changed from distribution.\n");
}

// Mended: a signed data file saved with a byte-order mark and CR LF line ends, every
// line as the maker wrote it, was judged out of date (its version comment unread)
// and changed from distribution.
TEST_F(DataCheck, LineEndsAndAMarkAreTold)
{
    datafile("1.53", true);
    std::string bytes = "\xEF\xBB\xBF";
    // Done after signing, every LF becomes CR LF, yet the verdict is expected to stay 0.
    for (char c : slurp(file)) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    spill(file, bytes);
    auto [v, err] = check("OpticD");
    EXPECT_EQ(v, 0);
    EXPECT_EQ(err, " * File " + file + ": its line ends were changed to CR LF and a byte-order mark was put before "
                   "its first line after it was written; read as written.\n");
}

TEST_F(DataCheck, MissingFileCannotBeJudged)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(data_check(dir.at("none.dat").c_str(), "none.dat", "OpticD", 0), -3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("none.dat"), std::string::npos);
}

TEST_F(DataCheck, ReportsTheVersionAtDebugLevel)
{
    datafile("1.53", true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(data_check(file.c_str(), "opticdef.dat", "OpticD", 2), 0);
    std::string err = testing::internal::GetCapturedStderr();
    // Standard output is buffered, so it is flushed before the capture is read, or the version
    // line could be missing.
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" For " + file + ", version = 1.53\n"), std::string::npos);
    EXPECT_EQ(err, " Got OpticD version from makevfs\n");
}

TEST_F(DataCheck, ServedReleaseListDecides)
{
    scratchdir served, work;
    // 1.53 lies below both numbers the served list gives for OpticD. With the list reachable, the
    // verdict is -2 and the debug message names vqvers.dat as the source.
    spill(served.at(RELEASE_LIST), releaselist("OpticD:1.60(1.55)"));
    ftpstandin ftp(served.path());
    envset online{{"VQ_FTPBASE", ftp.base}};
    indir in(work.path());
    datafile("1.53", true);
    auto [v, err] = check("OpticD", 2);
    EXPECT_EQ(v, -2);
    EXPECT_NE(err.find(" Got OpticD version from vqvers.dat\n"), std::string::npos);
    EXPECT_NE(err.find(" ** ERROR: File " + file + " is out of date. **\n"), std::string::npos);
}

}  // namespace
