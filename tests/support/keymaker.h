// RSA keys made at run time for the tests (no private key is ever committed): a key
// pair written as PEM into a test's scratch folder, the private file readable by its
// owner alone; the folder takes the files away with it.
#pragma once

#include <openssl/evp.h>

#include <string>

// <stem>.pem (private, protected by pass when one is given) and <stem>_pub.pem
// (public) in dir, of an RSA key of the given size.
struct keypair {
    std::string priv, pub;
    explicit keypair(const std::string& dir, const std::string& stem = "key", int bits = 960,
                     const std::string& pass = "");
    // The same files of a key made by the caller (of any type; the caller frees it).
    keypair(const std::string& dir, const std::string& stem, EVP_PKEY* key);
    // The public key read back from its file; the caller frees it.
    EVP_PKEY* publickey() const;
};

// The public key in the PEM file at path; null when there is none. The caller frees it.
EVP_PKEY* read_pubkey(const std::string& path);
