// A signing key pair made at run time for the program tests, and the status-line
// flags of a written file checked with its public key.
#pragma once

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <string>

#include "kvtest.h"
#include "signing/status.h"

// sign.pem (private) and sign_pub.pem (public) in dir.
struct keys {
    std::string priv, pub;
    explicit keys(const kvdir& dir) : priv(dir.at("sign.pem")), pub(dir.at("sign_pub.pem"))
    {
        EVP_PKEY* k = EVP_RSA_gen(1024);
        FILE* f = fopen(priv.c_str(), "w");
        FILE* g = fopen(pub.c_str(), "w");
        PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr);
        PEM_write_PUBKEY(g, k);
        fclose(f);
        fclose(g);
        EVP_PKEY_free(k);
    }
};

// verifile's flags of the file at path, with the public key in pubkey ("" none).
inline int status_flags(const std::string& path, const std::string& pubkey)
{
    EVP_PKEY* k = nullptr;
    if (!pubkey.empty()) {
        FILE* f = fopen(pubkey.c_str(), "r");
        k = PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
        fclose(f);
    }
    FILE* f = fopen(path.c_str(), "r");
    testing::internal::CaptureStdout();
    int fl = verifile(f, k, 0, nullptr);
    testing::internal::GetCapturedStdout();
    fclose(f);
    EVP_PKEY_free(k);
    return fl;
}
