// The maker's current release list and the public keys of the releases, each read
// from its local copy or downloaded from the maker's FTP folder.
//
// The local copies lie in the current directory and plain FTP carries no proof of
// origin: anyone who can write either can make forged files verify. The verdicts
// built on these keys are advisory only.
#pragma once

#include <openssl/evp.h>

#include "signing/versions.h"

inline constexpr char RELEASE_LIST[] = "vqvers.dat";

// Address of name in the maker's folder; "" when no folder is configured.
char* ftpurl(const char* name);
// "erlu<release letters and digits>.pem" (release 2.15 when rl is null), at most
// seven letters or digits, in a static buffer.
char* pubfs(const char* rl);
// The public RSA key of release rl (the current one when null), or null. The
// caller frees it with EVP_PKEY_free.
EVP_PKEY* get_ftpkey(const char* rl);
// The current release list; the record belongs to the cache (do not free).
Pvfs* getcurver(const char* file);
// Forgets the cached release lists (for tests and long-running programs).
void clear_curver();
