/*
 * Checks how the release list and the maker's public key are fetched from the server that
 * VQ_FTPBASE names. Each fetched file is kept as a ".loc_" copy in the working directory, reused
 * while young, and replaced when it is forged or too old. A partial transfer is never kept, and an
 * unreachable, failing or non-ftp server costs at most one attempt per run. The Downloads fixture
 * writes the list and key into the served folder before any ftpstandin is built. Each test then
 * enters the work folder through indir, and every envset clears the cached release list and the
 * FTP state, so every call starts from the files alone.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/vqtypes.h"
#include "sigtest.h"
#include "signing/fetch.h"
#include "signing/release.h"
#include "signing/status.h"

namespace {

// The maker's folder (served by the stand-in) and a working directory for the
// program, where the local copies appear.
class Downloads : public testing::Test {
protected:
    // served is the folder the ftpstandin server publishes; work becomes the current directory
    // through indir, so the ".loc_" copies land there and relative names in the tests reach them.
    scratchdir served, work;
    // Only the public half is published (as erlu215.pem, in SetUp); tests that sign use key.priv
    // directly.
    keypair key{served.path(), "maker"};
    // Built by releaselist so its VQunit entry holds the matching check value; tests compare local
    // copies byte for byte against this text.
    std::string list = releaselist("Release:2.15(2.14) OpticD:1.60(1.55)");
    void SetUp() override
    {
        // SetUp runs before any test body builds its ftpstandin, so both files are already served;
        // AcceptedListSetsAllowedNames overwrites the list before building its own server.
        spill(served.at(RELEASE_LIST), list);
        spill(served.at("erlu215.pem"), slurp(key.pub));
    }
    static bool exists(const std::string& path)
    {
        // stat succeeds for any existing entry, directories included, so exists means only that
        // the path is taken.
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // Dates the file's modification hours ago (negative: ahead).
    static void backdate(const std::string& path, double hours)
    {
        // t[0] is the access time and t[1] the modification time; both are set to now minus the
        // given hours.
        timespec t[2];
        clock_gettime(CLOCK_REALTIME, &t[0]);
        // Example: 29.9 hours moves the clock back 107640 s; -2/3600 hours gives -2 s, so the file
        // is dated two seconds ahead.
        t[0].tv_sec -= static_cast<time_t>(hours * 3600);
        t[1] = t[0];
        // Flags 0 follow symbolic links; the result is not checked, so a missing file leaves the
        // test to fail later.
        utimensat(AT_FDCWD, path.c_str(), t, 0);
    }
};

TEST_F(Downloads, ReleaseListAndKeyArriveAndAreKept)
{
    ftpstandin ftp(served.path());
    envset env{{"VQ_FTPBASE", ftp.base}};
    indir in(work.path());
    // The first call has no local copy, so it downloads; the "FTP" name records where the list
    // came from.
    Pvfs* p = getcurver(RELEASE_LIST);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "FTP");
    EXPECT_FLOAT_EQ(findver("OpticD", p)->v, 1.60f);
    // The same pointer back shows the list is cached in memory, and ftp.sent below confirms no
    // second transfer happened.
    EXPECT_EQ(getcurver(RELEASE_LIST), p);
    EXPECT_EQ(slurp(work.at(".loc_vqvers.dat")), list);
    // Fetching the key also leaves its ".loc_" copy, compared next with the published key.
    EVP_PKEY* k = get_ftpkey(nullptr);
    ASSERT_NE(k, nullptr);
    EVP_PKEY_free(k);
    EXPECT_EQ(slurp(work.at(".loc_erlu215.pem")), slurp(key.pub));
    EXPECT_EQ(ftp.sent(RELEASE_LIST), 1);
    EXPECT_EQ(ftp.sent("erlu215.pem"), 1);
}

// Local copies are files like any other the programs write: the umask sets their mode.
TEST_F(Downloads, LocalCopiesTakeTheModeOfTheUmask)
{
    ftpstandin ftp(served.path());
    indir in(work.path());
    // umask(0) returns the mask in force so it can be put back afterwards. The expected modes are
    // what 0666 keeps under each mask: 0666 & ~022 = 0644, 0666 & ~077 = 0600.
    const mode_t was = umask(0);
    for (auto [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}}) {
        umask(mask);
        // A fresh envset each round clears the cached list, so getcurver writes the copy again;
        // removing the old copy first makes it a new file, whose mode the current umask decides.
        envset env{{"VQ_FTPBASE", ftp.base}};
        std::remove(".loc_vqvers.dat");
        ASSERT_NE(getcurver(RELEASE_LIST), nullptr);
        struct stat st {};
        ASSERT_EQ(stat(".loc_vqvers.dat", &st), 0);
        // 07777 drops the file-type bits from st_mode; on failure the mask is printed in octal.
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mask;
    }
    umask(was);
}

TEST_F(Downloads, BaseAddressNeedsNoTrailingSlash)
{
    ftpstandin ftp(served.path());
    // The base loses its final '/', so the request only reaches the file if the address is joined
    // with a separator.
    envset env{{"VQ_FTPBASE", ftp.base.substr(0, ftp.base.size() - 1)}};
    indir in(work.path());
    EXPECT_NE(getcurver(RELEASE_LIST), nullptr);
}

// Local copies spare the download while young; old or future-dated ones go.
TEST_F(Downloads, LocalCopiesAreReusedWhileYoung)
{
    // 29.9 hours is reused and 30.1 hours is downloaded, so the age limit lies between them; a
    // copy dated 2 s in the future is downloaded too.
    struct tcase {
        double hours;
        int downloads;
    } cases[] = {{29.9, 0}, {30.1, 1}, {-2.0 / 3600, 1}};
    ftpstandin ftp(served.path());
    indir in(work.path());
    // Both counters are compared against the same before, because in every case the list and the
    // key are either both downloaded or both reused.
    int before = 0;
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.hours);
        envset env{{"VQ_FTPBASE", ftp.base}};
        // The copies are rewritten each round, so the fresh copies a previous download left do not
        // decide the next case.
        spill(".loc_vqvers.dat", list);
        spill(".loc_erlu215.pem", slurp(key.pub));
        backdate(".loc_vqvers.dat", c.hours);
        backdate(".loc_erlu215.pem", c.hours);
        Pvfs* p = getcurver(RELEASE_LIST);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->name, c.downloads ? "FTP" : "Local File");
        EVP_PKEY* k = get_ftpkey(nullptr);
        EXPECT_NE(k, nullptr);
        EVP_PKEY_free(k);
        EXPECT_EQ(ftp.sent(RELEASE_LIST) - before, c.downloads);
        EXPECT_EQ(ftp.sent("erlu215.pem") - before, c.downloads);
        // Only the list's count is carried forward; the key's count matches it as long as every
        // case downloads both files together.
        before = ftp.sent(RELEASE_LIST);
    }
}

TEST_F(Downloads, SecondRunMakesNoConnection)
{
    ftpstandin ftp(served.path());
    indir in(work.path());
    for (int run = 0; run < 2; ++run) {
        envset env{{"VQ_FTPBASE", ftp.base}};
        int was = dodebug;
        // At debug level 2, getcurver prints " Doing FTP from <address>" on standard error before
        // a transfer; the old level is put back right after.
        dodebug = 2;
        testing::internal::CaptureStderr();
        Pvfs* p = getcurver(RELEASE_LIST);
        std::string err = testing::internal::GetCapturedStderr();
        dodebug = was;
        ASSERT_NE(p, nullptr);
        std::string doing = " Doing FTP from " + ftp.base + RELEASE_LIST + "\n";
        // The second run's envset has cleared the cache, so getcurver reads the young local copy
        // from the first run and prints nothing.
        EXPECT_EQ(err, run == 0 ? doing : "");
    }
    EXPECT_EQ(ftp.sent(RELEASE_LIST), 1);
}

TEST_F(Downloads, ForgedLocalCopyIsReplacedAndSetsNothing)
{
    ftpstandin ftp(served.path());
    // VQ_ALLOWLIST lets a release list set VQT_FORGED; unsetting it first means a value seen later
    // could only come from a list.
    envset env{{"VQ_FTPBASE", ftp.base}, {"VQ_ALLOWLIST", "VQT_FORGED"}};
    unsetenv("VQT_FORGED");
    indir in(work.path());
    std::string forged = list;
    // Inserted before the VQunit entry, so the stored check value no longer matches the entries.
    // The copy is refused even though it claims a newer OpticD, and the download replaces it.
    forged.insert(forged.find(" VQunit"), " OpticD:1.70(1.70) VQT_FORGED=yes");
    spill(".loc_vqvers.dat", forged);
    Pvfs* p = getcurver(RELEASE_LIST);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "FTP");
    // The forged copy's assignment is never applied: the variable stays unset.
    EXPECT_EQ(std::getenv("VQT_FORGED"), nullptr);
    EXPECT_EQ(slurp(".loc_vqvers.dat"), list);
}

TEST_F(Downloads, AcceptedListSetsAllowedNames)
{
    // releaselist appends the extra text after the VQunit entry; it is written before ftpstandin
    // is built so the server publishes this list.
    spill(served.at(RELEASE_LIST), releaselist("OpticD:1.53(1.53)", "VQT_SET=on"));
    ftpstandin ftp(served.path());
    envset env{{"VQ_FTPBASE", ftp.base}, {"VQ_ALLOWLIST", "VQT_SET"}};
    unsetenv("VQT_SET");
    indir in(work.path());
    ASSERT_NE(getcurver(RELEASE_LIST), nullptr);
    EXPECT_STREQ(std::getenv("VQT_SET"), "on");
    // envset restores only the names it set, so VQT_SET would otherwise outlive this test.
    unsetenv("VQT_SET");
}

TEST_F(Downloads, PartialTransferIsNotKept)
{
    // Both files are named in ftpstandin's second argument; the assertions expect nothing
    // returned, one request for the list, and no local copy of either file.
    ftpstandin ftp(served.path(), {RELEASE_LIST, "erlu215.pem"});
    envset env{{"VQ_FTPBASE", ftp.base}};
    indir in(work.path());
    EXPECT_EQ(getcurver(RELEASE_LIST), nullptr);
    EXPECT_EQ(get_ftpkey(nullptr), nullptr);
    EXPECT_EQ(ftp.sent(RELEASE_LIST), 1);
    EXPECT_FALSE(exists(".loc_vqvers.dat"));
    EXPECT_FALSE(exists(".loc_erlu215.pem"));
}

TEST_F(Downloads, UnreachableServerFailsWithinTheBound)
{
    // Nothing listens at closedbase, so each attempt fails at connection.
    envset env{{"VQ_FTPBASE", closedbase()}};
    indir in(work.path());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(getcurver(RELEASE_LIST), nullptr);
    EXPECT_EQ(get_ftpkey(nullptr), nullptr);
    auto took = std::chrono::steady_clock::now() - start;
    // The bound allows for two calls, each within one connect timeout.
    EXPECT_LT(took, std::chrono::seconds(2 * FETCH_CONNECT_S));
    EXPECT_FALSE(exists(".loc_vqvers.dat"));
}

TEST_F(Downloads, NoBaseMeansNoNetwork)
{
    envset env{{"VQ_FTPBASE", ""}};
    indir in(work.path());
    EXPECT_EQ(getcurver(RELEASE_LIST), nullptr);
    // With no base, ftpurl gives an empty, heap-allocated string that the caller frees.
    char* url = ftpurl(RELEASE_LIST);
    EXPECT_STREQ(url, "");
    std::free(url);
}

// A file signed with the maker's key verifies through the key the stand-in serves.
TEST_F(Downloads, ServedKeyVerifiesSignedFiles)
{
    ftpstandin ftp(served.path());
    indir in(work.path());
    {
        // The signing settings live only in this inner scope; an empty VQ_FTPBASE keeps signing
        // from fetching anything. A result of 2 means the file was signed with a key.
        envset signer{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", key.priv}};
        spill("x.dat", "content\n");
        ASSERT_EQ(signpath("x.dat"), 2);
    }
    // With both key settings empty, only the downloaded key can verify, and its local copy appears
    // as a side effect.
    envset env{{"VQ_FTPBASE", ftp.base}, {"VQ_SIGNKEY", ""}, {"VQ_VERIFYKEY", ""}};
    EXPECT_EQ(verdict("x.dat"), std::make_pair(0, std::string()));
    EXPECT_EQ(slurp(".loc_erlu215.pem"), slurp(key.pub));
}

// A key the installation configured outranks a local copy of a downloaded key,
// which anybody who can write the working folder may have planted.
TEST_F(Downloads, ConfiguredKeyOutranksAPlantedLocalCopy)
{
    keypair forger(served.path(), "forger");
    indir in(work.path());
    // The first round's file is signed by the forger and must fail; the second is signed by the
    // maker and must pass. In both rounds the local copy holds the forger's public key, so only
    // VQ_VERIFYKEY decides.
    for (const auto& [signer, valid] : {std::pair{forger.priv, false}, std::pair{key.priv, true}}) {
        {
            envset sign{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", signer}};
            spill("x.dat", "content\n");
            ASSERT_EQ(signpath("x.dat"), 2);
        }
        // Planted after signing, in each round, just before verification.
        spill(".loc_erlu215.pem", slurp(forger.pub));
        envset env{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", ""}, {"VQ_VERIFYKEY", key.pub}};
        EXPECT_EQ(verdict("x.dat"),
                  valid ? std::make_pair(0, std::string())
                        : std::make_pair(1, std::string("  -Warning: File x.dat signature is not valid.\n")));
    }
}

// A key the installation named but that cannot be used is said once, and nothing
// stands in for it: neither a local copy of a downloaded key nor the signing key,
// both of which would verify the file.
TEST_F(Downloads, ANamedKeyThatCannotBeUsedHasNoStandIn)
{
    indir in(work.path());
    {
        envset sign{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", key.priv}};
        spill("x.dat", "content\n");
        ASSERT_EQ(signpath("x.dat"), 2);
    }
    spill(".loc_erlu215.pem", slurp(key.pub));
    spill("empty.pem", "");
    // No key checked the signature (the last build called it "not valid").
    const std::string unverified = "  -Warning: File x.dat is signed, but no verification key was there to check"
                                   " the signature (VQ_VERIFYKEY).\n";
    // A missing file, a directory, an empty file and a private-key file: each cannot serve as a
    // public key.
    const struct {
        std::string path, why;
    } rows[] = {
        {work.at("none.pem"), "cannot be read: No such file or directory"},
        {work.path(), "cannot be read: Is a directory"},
        {work.at("empty.pem"), "holds no RSA public key in PEM form"},
        {key.priv, "holds no RSA public key in PEM form"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        // VQ_SIGNKEY and the planted copy would both verify the file, yet neither is used once
        // VQ_VERIFYKEY names something.
        envset env{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", key.priv}, {"VQ_VERIFYKEY", r.path}};
        testing::internal::CaptureStderr();
        // verdict runs twice under one capture, so the expected stderr proves the message is
        // printed once per setting.
        EXPECT_EQ(verdict("x.dat"), std::make_pair(1, unverified));
        EXPECT_EQ(verdict("x.dat"), std::make_pair(1, unverified));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  " ** Verification key \"" + r.path + "\" (VQ_VERIFYKEY) " + r.why +
                      "; no other key verifies in its place.\n");
    }
    envset env{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", key.priv}, {"VQ_VERIFYKEY", ""}};
    // Offline and with VQ_VERIFYKEY empty, verification falls back to the signing key and
    // succeeds, so each row's failure came from the named key alone.
    EXPECT_EQ(verdict("x.dat"), std::make_pair(0, std::string()));
}

// Nothing but an ftp:// address is fetched from, whatever the address would reach.
TEST_F(Downloads, AnAddressThatIsNotFtpFetchesNothing)
{
    envset env{{"VQ_FTPBASE", "file://" + served.path() + "/"}};
    indir in(work.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(getcurver(RELEASE_LIST), nullptr);
    EXPECT_EQ(get_ftpkey(nullptr), nullptr);
    // Two calls, one message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " ** VQ_FTPBASE \"file://" + served.path() + "/\" is not an ftp:// address; nothing is downloaded.\n");
    EXPECT_FALSE(exists(".loc_vqvers.dat"));
}

// A server that fails (no answer, a stalled transfer, a refused login) is asked
// once: what a run of many files asks for afterwards comes at once, and the run
// is told once, with what it goes on with. The bounds are shortened to a second.
TEST_F(Downloads, AServerThatFailedIsNotAskedAgain)
{
    // ftpstandin's third argument picks how it fails: no answer, a transfer that stalls, or a
    // refused login.
    for (const char* mode : {"mute", "stall", "deny"}) {
        SCOPED_TRACE(mode);
        ftpstandin ftp(served.path(), {}, mode);
        envset env{{"VQ_FTPBASE", ftp.base}};
        // The timeouts live in the shared ftpserver() state and are set only after env is built.
        ftpserver().connect_ms = 1000;
        ftpserver().total_ms = 3000;
        indir in(work.path());
        testing::internal::CaptureStderr();
        auto begin = std::chrono::steady_clock::now();
        for (int file = 0; file < 3; ++file) {
            EXPECT_EQ(getcurver(RELEASE_LIST), nullptr);
            EXPECT_EQ(get_ftpkey("2.14"), nullptr);
            EXPECT_EQ(get_ftpkey(nullptr), nullptr);
        }
        auto took = std::chrono::steady_clock::now() - begin;
        std::string err = testing::internal::GetCapturedStderr();
        // Nine requests (three rounds of three) finishing under total_ms shows that at most one of
        // them waited on the server.
        EXPECT_LT(took, std::chrono::milliseconds(ftpserver().total_ms));
        EXPECT_EQ(ftp.connects(), 1);
        const std::string said = " ** FTP server " + ftp.base + " did not answer (";
        // The report must begin the captured text and must not occur again later in it.
        EXPECT_EQ(err.find(said), 0u) << err;
        EXPECT_EQ(err.find(said, 1), std::string::npos) << err;
        EXPECT_NE(err.find("); nothing more is downloaded in this run, which uses local copies,"
                           " the configured keys and the built-in version table instead.\n"),
                  std::string::npos)
            << err;
        // The failure stays recorded in the shared state after the calls.
        EXPECT_TRUE(ftpserver().failed);
    }
}

TEST(Fetch, LocalCopyContentAndAbsence)
{
    scratchdir dir;
    indir in(dir.path());
    // locread returns null for a null name and for a missing file; otherwise it returns heap text
    // that the caller frees.
    EXPECT_EQ(locread(nullptr), nullptr);
    EXPECT_EQ(locread(".loc_none"), nullptr);
    putafile("text\n", ".loc_some");
    char* t = locread(".loc_some");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "text\n");
    std::free(t);
}

TEST(Fetch, ReceiveFunctionKeepsTextTerminatedAndBounded)
{
    // Dbuf starts empty; each call appends, keeps the buffer NUL-terminated, and returns the bytes
    // it took.
    Dbuf d{nullptr, 0};
    char piece[] = "abcdef";
    EXPECT_EQ(WriteMemoryCallback(piece, 1, 3, &d), 3u);
    EXPECT_EQ(WriteMemoryCallback(piece + 3, 1, 3, &d), 3u);
    EXPECT_STREQ(d.buf, "abcdef");
    std::string big(FETCH_MAX, 'x');
    // With six bytes already held, FETCH_MAX more exceeds the bound, so 0 comes back. Any value
    // other than the chunk size makes libcurl abort the transfer.
    EXPECT_EQ(WriteMemoryCallback(&big[0], 1, big.size(), &d), 0u);
    std::free(d.buf);
}

}  // namespace
