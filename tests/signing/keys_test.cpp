// The signing key is checked when a program starts: every key whose signature fits
// in the status line signs files that verify; larger keys and keys that cannot be
// read are refused once, with the reason, and never asked a passphrase for.
#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "sigtest.h"
#include "signing/keys.h"
#include "signing/start.h"

namespace {

const std::string TEXT = "first line\nsecond line\n";
const std::string GCODE = "G21\r\nG90\r\nG0 X1.000 Y2.000\r\nM30\r\n";

// vq_start's result and what it said on standard error.
std::pair<int, std::string> start()
{
    testing::internal::CaptureStderr();
    int r = vq_start();
    return {r, testing::internal::GetCapturedStderr()};
}

std::string refusal(const std::string& path, const std::string& why)
{
    return " ** Signing key \"" + path + "\" (VQ_SIGNKEY) " + why + ".\n";
}

TEST(SigningKeys, KeysWhoseSignaturesFitVerifyLargerOnesAreRefusedAtStart)
{
    ASSERT_EQ(KEY_BITS_MAX, 1680);
    scratchdir dir;
    const struct {
        int bits;
        bool fits;
    } rows[] = {{960, true}, {1024, true}, {1536, true}, {1680, true}, {1688, false}, {2048, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bits);
        keypair key(dir.path(), "k" + std::to_string(r.bits), r.bits);
        envset env{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", key.priv}, {"VQ_VERIFYKEY", key.pub}};
        const std::string too_large =
            refusal(key.priv, "has " + std::to_string(r.bits) +
                                  " bits, too many for its signatures to fit in the status line;"
                                  " the largest key that works has 1680 bits");
        EXPECT_EQ(start(), std::make_pair(r.fits ? 0 : -1, r.fits ? std::string() : too_large));
        // Nothing is signed with a key whose signatures could never verify.
        for (const auto& [content, marker] : {std::pair{TEXT, '!'}, std::pair{GCODE, '('}}) {
            std::string file = dir.at(marker == '(' ? "x.nc" : "x.dat");
            spill(file, content);
            EXPECT_EQ(signpath(file, marker), r.fits ? 2 : 1);
            auto [v, msg] = verdict(file);
            EXPECT_EQ(v, r.fits ? 0 : 1) << msg;
        }
    }
}

TEST(SigningKeys, AKeyThatCannotBeUsedIsReportedOnceAtStart)
{
    scratchdir dir;
    keypair plain(dir.path(), "plain");
    keypair locked(dir.path(), "locked", 960, "secret");
    EVP_PKEY* k = EVP_EC_gen("P-256");
    keypair ec(dir.path(), "ec", k);
    EVP_PKEY_free(k);
    const struct {
        std::string path, why;
    } rows[] = {
        {dir.at("none.pem"), "cannot be read: No such file or directory"},
        {dir.path(), "cannot be read: Is a directory"},
        {plain.pub, "holds no RSA private key in PEM form"},
        {dir.at("ec.pem"), "holds a private key that is not RSA"},
        {locked.priv, "is protected by a passphrase"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        envset env{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", r.path}};
        EXPECT_EQ(start(), std::make_pair(-1, refusal(r.path, r.why)));
    }
    envset none{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", ""}};
    EXPECT_EQ(start(), std::make_pair(0, std::string()));
    envset good{{"VQ_SIGNKEY", plain.priv}};
    EXPECT_EQ(start(), std::make_pair(0, std::string()));
}

// A download folder is an ftp:// address; anything else is refused once, at start.
TEST(Settings, OnlyAnFtpAddressIsADownloadFolder)
{
    for (const std::string base : {"file:///etc/", "http://127.0.0.1:1/", "/tmp/folder/"}) {
        SCOPED_TRACE(base);
        envset env{{"VQ_FTPBASE", base}, {"VQ_SIGNKEY", ""}};
        const std::string said = " ** VQ_FTPBASE \"" + base +
                                 "\" is not an ftp:// address; nothing is downloaded.\n";
        EXPECT_EQ(start(), std::make_pair(0, said));
        EXPECT_EQ(start(), std::make_pair(0, std::string()));
    }
    envset env{{"VQ_FTPBASE", "FTP://127.0.0.1:1/"}, {"VQ_SIGNKEY", ""}};
    EXPECT_EQ(start(), std::make_pair(0, std::string()));
}

}  // namespace
