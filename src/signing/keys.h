// The RSA keys of the status line: the signing key named by VQ_SIGNKEY, the public
// key named by VQ_VERIFYKEY and the public keys of the releases as downloaded. No
// key is ever asked a passphrase for: a protected key is refused instead.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <string>

#include "signing/settings.h"
#include "signing/status.h"

// The largest signing key (bits) whose signatures fit in a status line.
constexpr int KEY_BITS_MAX = 8 * SIG_FIT;

// The RSA key in the PEM text (len bytes): a private key when priv, else a public
// key (SubjectPublicKeyInfo). Null when the text holds none, the key is not RSA or
// is protected by a passphrase, or a private key's signatures would not fit in a
// status line; *why (optional) then tells which. The caller frees the key.
EVP_PKEY* readkey(const char* text, size_t len, bool priv, std::string* why);

// The key of the PEM file that setting s names (VQ_SIGNKEY a private key,
// VQ_VERIFYKEY a public one); null when the setting is empty or the key unusable,
// and *why (optional) then says why ("" when unset).
EVP_PKEY* keyfile(vqsetting s, std::string* why);
