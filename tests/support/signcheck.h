// A signing key pair made at run time for the program tests, and the status-line
// flags of a written file checked with its public key.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "keymaker.h"
#include "kvtest.h"
#include "signing/status.h"

// sign.pem (private) and sign_pub.pem (public) in dir.
struct keys : keypair {
    explicit keys(const kvdir& dir) : keypair(dir.path, "sign", 1024) {}
};

// verifile's flags of the file at path, with the public key in pubkey ("" none).
inline int status_flags(const std::string& path, const std::string& pubkey)
{
    EVP_PKEY* k = pubkey.empty() ? nullptr : read_pubkey(pubkey);
    FILE* f = fopen(path.c_str(), "r");
    testing::internal::CaptureStdout();
    int fl = verifile(f, k, 0, nullptr);
    testing::internal::GetCapturedStdout();
    fclose(f);
    EVP_PKEY_free(k);
    return fl;
}
