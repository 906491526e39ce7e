/*
 * Implements the helpers that sigtest.h declares for the signing tests. envset ties each change of
 * environment variables to reloaded settings, a cleared release-list cache and reset FTP state.
 * signpath, verdict and flagsof open a file, run the signing or verifying code on it and close it.
 * sha1, rsasig, sixbit and hexof rebuild status-line fields by other means, so tests can write
 * lines by hand. releaselist produces release lists whose VQunit check value is correct.
 */
#include "sigtest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "core/files.h"
#include "core/textform.h"
#include "signing/fetch.h"
#include "signing/release.h"
#include "signing/settings.h"
#include "signing/status.h"
#include "signing/versions.h"

// The vars member applies the variables before the body runs, so the reload already sees the new
// values; the caches are then cleared so nothing read under the old settings survives.
envset::envset(std::initializer_list<std::pair<const char*, std::string>> v) : vars(v)
{
    vq_settings_load();
    clear_curver();
    ftp_reset();
}

envset::~envset()
{
    // Restoring comes first so the reload and the cleared caches reflect the outer values; nested
    // envsets unwind innermost first.
    vars.restore();
    vq_settings_load();
    clear_curver();
    ftp_reset();
}

std::string closedbase()
{
    // closedport() supplies the port; the trailing '/' lets callers append file names.
    return "ftp://127.0.0.1:" + std::to_string(closedport()) + "/";
}

int signpath(const std::string& path, int marker)
{
    // Opened for reading and writing because signfile rewrites the status line in place; a third
    // argument of 0 is passed to signfile.
    FILE* f = xopen(path.c_str(), "r+b");
    int r = signfile(f, marker, 0);
    iclose(f);
    return r;
}

std::pair<int, std::string> verdict(const std::string& path, int dlvl)
{
    FILE* f = iopen(path.c_str(), "rb");
    // Flushing before capture keeps earlier output out; flushing after makes sure verifide's
    // buffered output is in the captured text.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    int r = verifide(f, dlvl);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    iclose(f);
    return {r, out};
}

int flagsof(const std::string& path)
{
    FILE* f = xopen(path.c_str(), "rb");
    // With null and zero arguments, verifile's return value is taken as the file's flags.
    int r = verifile(f, nullptr, 0, nullptr);
    iclose(f);
    return r;
}

std::string lastline(const std::string& bytes)
{
    // The search starts before the final byte so a trailing newline is not taken as the split.
    // Example: "a\nb\n" has end 3, finds '\n' at index 1 and returns "b\n".
    size_t end = bytes.size() > 0 ? bytes.size() - 1 : 0;
    size_t nl = end > 0 ? bytes.rfind('\n', end - 1) : std::string::npos;
    return nl == std::string::npos ? bytes : bytes.substr(nl + 1);
}

std::string sha1(const std::string& text)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Returns the raw digest bytes (20 for SHA-1), not hex.
    EVP_Digest(text.data(), text.size(), md, &n, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<char*>(md), n);
}

std::string rsasig(const std::string& privpem, const std::string& cs)
{
    FILE* f = std::fopen(privpem.c_str(), "r");
    EVP_PKEY* k = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
    if (f)
        std::fclose(f);
    EVP_PKEY_CTX* c = k ? EVP_PKEY_CTX_new(k, nullptr) : nullptr;
    // 512 bytes holds a signature from any key up to 4096 bits; an unreadable file, an unreadable
    // key or a failed signing step all give an empty string.
    unsigned char sig[512];
    size_t n = sizeof sig;
    bool ok = c && EVP_PKEY_sign_init(c) > 0 &&
              EVP_PKEY_CTX_set_rsa_padding(c, RSA_PKCS1_PADDING) > 0 &&
              EVP_PKEY_CTX_set_signature_md(c, EVP_sha1()) > 0 &&
              EVP_PKEY_sign(c, sig, &n, reinterpret_cast<const unsigned char*>(cs.data()),
                            cs.size()) > 0;
    EVP_PKEY_CTX_free(c);
    EVP_PKEY_free(k);
    return ok ? std::string(reinterpret_cast<char*>(sig), n) : "";
}

std::string sixbit(const std::string& bytes)
{
    // One byte beyond six_len's count is allocated; the string is then cut to the length six4bin
    // reports.
    std::string s(static_cast<size_t>(six_len(static_cast<int>(bytes.size()))) + 1, '\0');
    int n = six4bin(&s[0], reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    s.resize(static_cast<size_t>(n));
    return s;
}

std::string hexof(const std::string& bytes)
{
    std::string s;
    char two[3];
    for (unsigned char b : bytes) {
        // Two lowercase hex digits per byte; the third byte of two holds snprintf's terminator.
        std::snprintf(two, sizeof two, "%02x", b);
        s += two;
    }
    return s;
}

std::string releaselist(const std::string& entries, const std::string& extra, int selector)
{
    // A fixed stamp heads the entries so getvfs can parse the text as a release list.
    std::string text = "2024-06-01,12:00 " + entries;
    Pvfs* p = getvfs(text.c_str(), "test");
    Vers* u = nullptr;
    // The VQunit entry is added with the selector as its value and then looked up again, since
    // addvers returns the head of the version list.
    p->ver = addvers(VQUNIT, 0, static_cast<float>(selector), p->ver);
    u = findver(VQUNIT, p);
    // vschecks runs over the whole list, VQunit included, and its result replaces VQunit's value
    // before putvfs writes the list out.
    u->v = vschecks(p->ver);
    char* out = putvfs(p);
    std::string s = out;
    std::free(out);
    kill_pvfs(p);
    // extra follows the serialized list, and so lies outside what the check value covers.
    return s + (extra.empty() ? "" : " " + extra) + "\n";
}
