/*
 * Turns PEM text, or the file named by a setting, into an RSA key and reports any refusal as a
 * phrase in why. keyfile reads at most 64 KiB of the file, passes it to readkey with priv set only
 * for VQ_SIGNKEY, and then wipes the bytes it read. readkey accepts only RSA keys that need no
 * passphrase and, for a private key, only one whose signatures fit in SIG_FIT bytes.
 */
#include "signing/keys.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The passphrase callback: a key that asks for one is refused, never prompted for.
int nopass(char*, int, int, void* asked)
{
    *static_cast<bool*>(asked) = true;
    // Returning -1 makes the PEM read fail, and the flag lets readkey tell a passphrase-protected
    // key apart from malformed text.
    return -1;
}

void tell(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
}

}  // namespace

EVP_PKEY* readkey(const char* text, size_t len, bool priv, std::string* why)
{
    // Clearing first leaves why empty on success.
    tell(why, "");
    // BIO_new_mem_buf takes an int length, so longer texts are refused before the cast.
    if (!text || len > static_cast<size_t>(INT_MAX)) {
        tell(why, "holds no key");
        return nullptr;
    }
    BIO* b = BIO_new_mem_buf(text, static_cast<int>(len));
    bool asked = false;
    EVP_PKEY* k = !b       ? nullptr
                  : priv ? PEM_read_bio_PrivateKey(b, nullptr, nopass, &asked)
                         : PEM_read_bio_PUBKEY(b, nullptr, nopass, &asked);
    BIO_free(b);
    // Drops the errors OpenSSL queued during a failed parse so they do not show up in a later
    // call.
    ERR_clear_error();
    const char* kind = priv ? "private" : "public";
    if (!k) {
        tell(why, asked ? "is protected by a passphrase"
                        : std::string("holds no RSA ") + kind + " key in PEM form");
        return nullptr;
    }
    if (EVP_PKEY_get_base_id(k) != EVP_PKEY_RSA) {
        tell(why, std::string("holds a ") + kind + " key that is not RSA");
    } else if (priv && EVP_PKEY_get_size(k) > SIG_FIT) {
        tell(why, "has " + std::to_string(EVP_PKEY_get_bits(k)) +
                      " bits, too many for its signatures to fit in the status line;"
                      " the largest key that works has " + std::to_string(KEY_BITS_MAX) +
                      " bits");
    } else {
        return k;
    }
    EVP_PKEY_free(k);
    return nullptr;
}

EVP_PKEY* keyfile(vqsetting s, std::string* why)
{
    tell(why, "");
    const char* path = vq_setting(s);
    // An empty setting returns null with why left empty, which tells "no key configured" apart
    // from a failed read.
    if (!*path)
        return nullptr;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        tell(why, std::string("cannot be read: ") + std::strerror(errno));
        return nullptr;
    }
    // A key file is a few kilobytes; anything longer is no key.
    std::vector<char> text(64 * 1024);
    size_t n = std::fread(text.data(), 1, text.size(), f);
    // errno is taken before fclose can change it.
    int err = std::ferror(f) ? errno : 0;
    std::fclose(f);
    EVP_PKEY* k = err ? nullptr : readkey(text.data(), n, s == VQ_SIGNKEY, why);
    if (err)
        tell(why, std::string("cannot be read: ") + std::strerror(err));
    OPENSSL_cleanse(text.data(), n);
    return k;
}
