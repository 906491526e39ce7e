/*
 * Writes and checks the status line at the end of a file. cxfile finds the last line with llof,
 * asks stat_line whether it is a status line, and feeds SHA-1 every byte before it, or the whole
 * file when there is none. signfile adds a newline when needed and the key release, signs the
 * 20-byte digest, and writes the line over the old one, truncating what followed. verifile repeats
 * the digest with the file's own version text, compares it with the decoded checksum, retries with
 * transfer changes undone, and checks the signature with the key verikey chooses; verifide prints
 * the verdict from those flags.
 */
#include "signing/status.h"

#include <openssl/rsa.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/strutil.h"
#include "core/textform.h"
#include "signing/keys.h"
#include "signing/release.h"
#include "signing/settings.h"
#include "signing/versions.h"

namespace {

// Only the last LLOF_BACK bytes are scanned, and a line longer than LLOF_PIECE is split, so only
// its final piece is reported.
constexpr long LLOF_BACK = 739;  // how far before the end the last line is sought
constexpr int LLOF_PIECE = 638;  // longest line piece

using pkeyctx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

std::string keyrel()
{
    return vstr(KEYREL);
}

// The configured signing key.
EVP_PKEY* makey()
{
    return keyfile(VQ_SIGNKEY, nullptr);
}

// A context for RSA PKCS#1 v1.5 with SHA-1 as the digest type: the data handed to
// it is the 20-byte digest itself, as RSA_sign(NID_sha1, ...) takes it.
pkeyctx rsactx(EVP_PKEY* key, bool sign)
{
    pkeyctx c(EVP_PKEY_CTX_new(key, nullptr), &EVP_PKEY_CTX_free);
    // Padding and digest type can be set only after the sign or verify init; any failing step
    // leaves a null context, so callers have one failure test.
    if (!c || (sign ? EVP_PKEY_sign_init(c.get()) : EVP_PKEY_verify_init(c.get())) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(c.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_signature_md(c.get(), EVP_sha1()) <= 0)
        c.reset();
    return c;
}

std::vector<unsigned char> rsasign(EVP_PKEY* key, const unsigned char* cs, size_t n)
{
    pkeyctx c = rsactx(key, true);
    size_t len = 0;
    // The first call, with a null buffer, only asks for the length; the second fills the
    // signature, and len may come back smaller, hence the resize.
    if (!c || EVP_PKEY_sign(c.get(), nullptr, &len, cs, n) <= 0)
        return {};
    std::vector<unsigned char> sig(len);
    if (EVP_PKEY_sign(c.get(), sig.data(), &len, cs, n) <= 0)
        return {};
    sig.resize(len);
    return sig;
}

bool rsaverify(EVP_PKEY* key, const slfields& d)
{
    pkeyctx c = rsactx(key, false);
    // Only a return of 1 counts; 0 and negative errors both mean not verified. The signature is
    // checked against the decoded checksum field, not against the recomputed digest.
    return c && EVP_PKEY_verify(c.get(), d.sig, static_cast<size_t>(d.siglen), d.cs,
                                static_cast<size_t>(d.cslen)) == 1;
}

std::string sixtext(const unsigned char* bn, int n)
{
    // One spare byte beyond six_len(n) is allocated, and the string is then cut to the count
    // six4bin reports.
    std::string s(static_cast<size_t>(six_len(n)) + 1, '\0');
    s.resize(static_cast<size_t>(six4bin(&s[0], bn, n)));
    return s;
}

// The one writer of status lines.
std::string stat_text(int marker, const std::string& rel, const std::string& cs,
                      const std::string& sig)
{
    // Each field is followed by one blank and an absent signature adds nothing: release R and
    // checksum C give "R C ".
    std::string fields = rel + " " + cs + " " + (sig.empty() ? "" : sig + " ");
    if (marker == '(')
        return "( ~ " + fields + ")\r\n";
    // The hidden form starts with a NUL byte, which stat_line recognises as that form, and ends
    // with LF; the G-code form above ends with CR LF.
    return std::string(1, '\0') + static_cast<char>(marker) + " " + fields + "\n";
}

// Whether the content up to end lacks its final newline; the status line must
// start a line of its own to be found again.
bool needs_newline(FILE* f, long end)
{
    // Empty content or a failed seek counts as needing no newline.
    if (end <= 0 || std::fseek(f, end - 1, SEEK_SET) != 0)
        return false;
    return std::fgetc(f) != '\n';
}

// A verification key that is named but cannot be used is said once per name.
void unusable(const std::string& why)
{
    // The last path complained about; the message repeats only when VQ_VERIFYKEY names another
    // path.
    static std::string told;
    const char* path = vq_setting(VQ_VERIFYKEY);
    if (told == path)
        return;
    told = path;
    std::fprintf(stderr,
                 " ** Verification key \"%s\" (VQ_VERIFYKEY) %s; no other key verifies in its"
                 " place.\n",
                 path, why.c_str());
}

// The verification key: the caller's, the configured public key, the file's release
// key, the current release key, the configured signing key. A key the installation
// configured comes before any downloaded one, whose local copy anybody who can write
// the working folder may have planted; one configured that cannot be used leaves no
// key at all. *own tells whether the caller must free it.
EVP_PKEY* verikey(EVP_PKEY* key, int flags, const char* vers, int dlvl, bool* own)
{
    // The low four bits of dlvl are the debug level; higher bits, such as SL_OWNKEY, choose
    // options.
    int dbg = dlvl & 0xf;
    *own = key == nullptr;
    if (key) {
        if (dbg > 1)
            std::printf(" The veri-key is supplied in verifile.\n");
        return key;
    }
    std::string why;
    if ((key = keyfile(VQ_VERIFYKEY, &why))) {
        if (dbg > 1)
            std::printf(" Found veri-key from VQ_VERIFYKEY (%s)\n", vq_setting(VQ_VERIFYKEY));
        return key;
    }
    // The key the installation named is the only one it trusts: a downloaded key or
    // the signing key standing in would pass files the named key never saw.
    if (!why.empty()) {
        unusable(why);
        return nullptr;
    }
    // The file's own release key is fetched only when its checksum matched and either its version
    // meets the minimum or the caller set SL_OWNKEY; an empty version fetches nothing.
    if (((flags & SL_VERSMIN) || (dlvl & SL_OWNKEY)) && (flags & SL_CSOK) && *vers &&
        (key = get_ftpkey(vers))) {
        if (dbg > 1)
            std::printf(" Found veri-key from FTP on \"%s\"\n", vers);
        return key;
    }
    if ((key = get_ftpkey(nullptr))) {
        if (dbg > 1)
            std::printf(" Found veri-key from FTP on VERSECV (%s)\n", keyrel().c_str());
        return key;
    }
    // Last comes the configured signing key, which itself verifies what it signed; null when none
    // is configured or usable.
    if ((key = makey()) && dbg > 1)
        std::printf(" Found veri-key from makey().\n");
    return key;
}

int versionflags(const char* vers, int dbg)
{
    int flags = 0;
    // strtof reads the leading number of the version text; an empty text sets neither flag.
    float v = std::strtof(vers, nullptr);
    if (*vers && fvcmp(v, KEYREL) == 0)
        flags |= SL_VERSCUR;
    if (*vers && fvcmp(v, MINREL) >= 0)
        flags |= SL_VERSMIN;
    if (dbg > 1 && !(flags & SL_VERSCUR))
        std::printf("  Current release = %s; In file: %s\n", keyrel().c_str(), vers);
    if (dbg > 0 && !(flags & SL_VERSMIN))
        std::printf("  File ver. %s does not meet minimum %s\n", vers, vstr(MINREL));
    return flags;
}

// The SL_TRAVEL flags of what the content of f up to end (vers its release text)
// holds that the writer did not write, when that undone gives the checksum cs: a
// byte-order mark dropped, CR LF and a lone CR read as LF; else 0.
int travelled(FILE* f, long end, const char* vers, const unsigned char* cs)
{
    // The file is reread from the start, since the content with changes undone differs from the
    // bytes cxfile hashed.
    if (std::fseek(f, 0, SEEK_SET) != 0)
        return 0;
    // The loop counts positions from wherever skip_bom leaves the file, so a mark it skipped stays
    // out of the digest.
    int flags = skip_bom(f) ? SL_BOM : 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1;
    std::string piece;
    bool cr = false;
    int c;
    // Positions count bytes as they lie on disk, so end, the offset of the status line, still
    // bounds the read after CR LF shrinks to LF.
    for (long at = std::ftell(f); ok && at < end && (c = std::fgetc(f)) != EOF; ++at) {
        // A CR is turned into LF at once; an LF right after it is then dropped and marks CR LF,
        // anything else marks a lone CR. "a\r\nb\rc" digests as "a\nb\nc" with both flags set.
        if (cr) {
            cr = false;
            flags |= c == '\n' ? SL_CRLF : SL_CR;
            if (c == '\n')
                continue;
        }
        cr = c == '\r';
        piece += cr ? '\n' : static_cast<char>(c);
        // Hashed in pieces of 4096 bytes, so a large file is never held whole.
        if (piece.size() >= 4096) {
            ok = EVP_DigestUpdate(ctx, piece.data(), piece.size()) == 1;
            piece.clear();
        }
    }
    // A CR as the last byte before end had no LF after it, so it was a lone CR.
    if (cr)
        flags |= SL_CR;
    unsigned char dg[EVP_MAX_MD_SIZE];
    unsigned int dglen = 0;
    // The version text follows the content, as signfile hashed the release text. With no flag set
    // the digest equals the plain one, which already failed, so 0 then also means no match.
    ok = ok && EVP_DigestUpdate(ctx, piece.data(), piece.size()) == 1 &&
         EVP_DigestUpdate(ctx, vers, std::strlen(vers)) == 1 &&
         EVP_DigestFinal_ex(ctx, dg, &dglen) == 1 && dglen == CS_BYTES &&
         std::memcmp(dg, cs, CS_BYTES) == 0;
    EVP_MD_CTX_free(ctx);
    return ok ? flags : 0;
}

std::string filename(FILE* f)
{
    char* n = fhname(f);
    // Without a name from fhname a generic text is used.
    std::string s = n && *n ? std::string("File ") + n : "Input file";
    std::free(n);
    return s;
}

}  // namespace

long llof(char* buf, int size, FILE* f)
{
    if (!f || !buf || size <= 0)
        return -1;
    long pos = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long end = std::ftell(f);
    // A file shorter than LLOF_BACK is scanned from offset 0.
    long start = end > LLOF_BACK ? end - LLOF_BACK : 0;
    std::fseek(f, start, SEEK_SET);
    long at = start, line = start;
    int len = 0, c, prev = EOF;
    while ((c = std::fgetc(f)) != EOF) {
        // A CR followed by anything but LF ended its line, so this byte starts a new line, as
        // readers treat a lone CR.
        if (prev == '\r' && c != '\n')
            len = 0;  // the CR before ended its line alone
        // The start of every line or piece is recorded; the last one recorded when the scan ends
        // is the result.
        if (len == 0)
            line = at;
        ++at;
        ++len;
        // A line longer than LLOF_PIECE starts a new piece every 638 bytes, so its final piece is
        // what is found.
        if (c == '\n' || len == LLOF_PIECE)
            len = 0;
        prev = c;
    }
    // The EOF of the scan is cleared so the following seek and reads work and the caller finds no
    // stale EOF flag.
    std::clearerr(f);
    std::memset(buf, 0, static_cast<size_t>(size));
    std::fseek(f, line, SEEK_SET);
    // At most size - 1 bytes are copied, so the zero fill leaves buf terminated; the CR or LF that
    // ends the line is kept.
    for (int i = 0; i < size - 1 && i < LLOF_PIECE && (c = std::fgetc(f)) != EOF; ++i) {
        buf[i] = static_cast<char>(c);
        if (c == '\n' || c == '\r')
            break;
    }
    std::clearerr(f);
    std::fseek(f, pos, SEEK_SET);
    return line;
}

EVP_MD_CTX* cxfile(char* line, int size, FILE* f, long* end)
{
    // llof and stat_line below always work on SL_BUFSIZE bytes, so a smaller buffer is refused.
    if (!f || size < SL_BUFSIZE)
        return nullptr;
    long start = llof(line, SL_BUFSIZE, f);
    // A status line at offset 0 is not taken as one; the whole file is then content.
    if (start > 0 && stat_line(line, SL_BUFSIZE) > 0) {
        *end = start;
    } else {
        std::fseek(f, 0, SEEK_END);
        *end = std::ftell(f);
    }
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The file is read again from offset 0 up to *end; a short read or a failed update frees the
    // context and gives null.
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) != 1 || *end < 0 ||
        std::fseek(f, 0, SEEK_SET) != 0) {
        EVP_MD_CTX_free(ctx);
        return nullptr;
    }
    char piece[4096];
    for (long left = *end; left > 0;) {
        size_t want = static_cast<size_t>(std::min<long>(left, sizeof piece));
        size_t got = std::fread(piece, 1, want, f);
        if (got != want || EVP_DigestUpdate(ctx, piece, got) != 1) {
            EVP_MD_CTX_free(ctx);
            return nullptr;
        }
        left -= static_cast<long>(got);
    }
    // Returned unfinished, so the caller can add the release or version text before finishing; the
    // caller frees it.
    return ctx;
}

int signfile(FILE* f, int marker, int dlvl)
{
    char line[SL_BUFSIZE];
    long end = 0;
    EVP_MD_CTX* ctx = f ? cxfile(line, sizeof line, f, &end) : nullptr;
    if (!ctx)
        return 0;
    // The added newline is hashed as well, since once written it is part of the content verifile
    // reads before the status line.
    std::string lead = needs_newline(f, end) ? "\n" : "";
    std::string rel = keyrel();
    unsigned char cs[EVP_MAX_MD_SIZE];
    unsigned int cslen = 0;
    // The order matches verifile: content, added newline, then the release text, which verifile
    // reads back as the version field.
    bool ok = EVP_DigestUpdate(ctx, lead.data(), lead.size()) == 1 &&
              EVP_DigestUpdate(ctx, rel.data(), rel.size()) == 1 &&
              EVP_DigestFinal_ex(ctx, cs, &cslen) == 1 && cslen == CS_BYTES;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return 0;
    if (dlvl > 2)
        std::printf(" Checksum length %d bytes.\n", static_cast<int>(cslen));
    std::vector<unsigned char> sig;
    // Without a usable signing key the line carries only release and checksum, and the result is
    // 1.
    if (EVP_PKEY* key = makey()) {
        sig = rsasign(key, cs, cslen);
        EVP_PKEY_free(key);
        if (dlvl > 2)
            std::printf(" Signature key length is %d.\n", static_cast<int>(sig.size()));
    }
    std::string sigtext = sig.empty() ? "" : sixtext(sig.data(), static_cast<int>(sig.size()));
    std::string text = lead + stat_text(marker, rel, sixtext(cs, CS_BYTES), sigtext);
    // Writing from end replaces any old status line; flushing first lets ftruncate at the new
    // position drop what an older, longer line left behind, such as its signature.
    if (std::fseek(f, end, SEEK_SET) != 0 ||
        std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0 ||
        ftruncate(fileno(f), std::ftell(f)) != 0)
        return 0;
    return sigtext.empty() ? 1 : 2;
}

int verifile(FILE* f, EVP_PKEY* key, int dlvl, char** vout)
{
    static char vtext[VERS_MAX + 1];
    // Cleared first, so vout shows an empty text on every early return.
    vtext[0] = '\0';
    if (vout)
        *vout = vtext;
    if (!f)
        return 0;
    // A negative dlvl means no debug output, no supplied key and no option bits, as the verikey
    // call below also shows.
    int dbg = dlvl < 0 ? 0 : dlvl & 0xf;
    if (dbg > 1)
        std::printf("  vchkf = %d, dlvl = %d\n", dlvl < 0 ? 0 : dlvl & ~0xf, dbg);
    long pos = std::ftell(f), end = 0;
    char line[SL_BUFSIZE];
    EVP_MD_CTX* ctx = cxfile(line, sizeof line, f, &end);
    // cxfile leaves the file at the content's end; the caller's position is restored.
    std::fseek(f, pos, SEEK_SET);
    if (!ctx)
        return 0;
    int st = stat_line(line, sizeof line);
    if (dbg > 1)
        std::printf("  Last line status %d\n", st);
    slfields d{};
    // line + st skips the form's lead, so the marker ('!', or the '(' that stat_line put in place
    // of '~') is read as the first token; decode_last traces only up to level 5.
    int flags = st > 0 ? decode_last(line + st, &d, dbg <= 5 ? dbg : 0) : 0;
    // d.vers is filled only for a version in range; otherwise an empty text is hashed after the
    // content.
    std::snprintf(vtext, sizeof vtext, "%s", d.vers);
    flags |= versionflags(vtext, dbg);
    unsigned char dg[EVP_MAX_MD_SIZE];
    unsigned int dglen = 0;
    bool ok = EVP_DigestUpdate(ctx, vtext, std::strlen(vtext)) == 1 &&
              EVP_DigestFinal_ex(ctx, dg, &dglen) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return 0;
    if (dbg > 1)
        std::printf(" Last line %d bytes, Computed %d bytes checksum.\n", d.cslen,
                    static_cast<int>(dglen));
    // Only a checksum field as long as the digest is compared, and the retry with changes undone
    // runs only for a 20-byte SHA-1 digest.
    if (d.cslen == static_cast<int>(dglen)) {
        flags |= SL_CSLEN;
        if (std::memcmp(d.cs, dg, dglen) == 0)
            flags |= SL_CSOK;
        else if (const int t = dglen == CS_BYTES ? travelled(f, end, vtext, d.cs) : 0)
            flags |= SL_CSOK | t;
        // travelled moved the file position; the caller's is restored.
        std::fseek(f, pos, SEEK_SET);
    }
    bool own = false;
    EVP_PKEY* vk = verikey(dlvl < 0 ? nullptr : key, flags, vtext, dlvl < 0 ? 0 : dlvl, &own);
    // SL_KEYHAD is set even when the signature is not checked, so verifide can tell a missing key
    // from a bad signature.
    if (vk)
        flags |= SL_KEYHAD;
    // The signature is checked only when both fields decoded.
    if (vk && d.siglen > 0 && d.cslen > 0 && rsaverify(vk, d)) {
        flags |= SL_SIGOK;
        if (dbg > 1)
            std::printf(" Signature key length is %d.\n", d.siglen);
    }
    if (own)
        EVP_PKEY_free(vk);
    return flags;
}

int verifide(FILE* f, int dlvl, int* flags)
{
    char* vt = nullptr;
    int fl = verifile(f, nullptr, dlvl, &vt);
    if (flags)
        *flags = fl;
    std::string who = filename(f);
    const char* w = who.c_str();
    // No status line is only a warning; nothing else is checked or printed.
    if (!(fl & SL_LINE)) {
        std::printf("  -Warning: %s has no status line.\n", w);
        return 1;
    }
    int res = 0;
    if (!(fl & SL_CSLEN)) {
        if (fl & SL_SIG)
            std::printf("  -Error: %s format fail - signature without checksum.\n", w);
        else
            std::printf("  -Error: %s, required checksum not present.\n", w);
        res = 2;
    } else if (!(fl & SL_CSOK)) {
        std::printf("  -Error: %s has been altered, checksum incorrect.\n", w);
        res = 2;
    } else if (fl & SL_TRAVEL) {
        std::printf("%s", travel_note(w, fl).c_str());
        res = 1;
    }
    if ((fl & SL_VERS) && !(fl & SL_VERSMIN)) {
        std::printf("  -Error: Version in %s, status (%s) is not valid.\n", w, vt);
        res = 2;
    }
    if ((fl & SL_VERSMIN) && !(fl & SL_VERS)) {
        std::printf("  -Format error: %s, version not present yet ok.\n", w);
        res = 2;
    }
    if ((fl & SL_SIGOK) && !(fl & SL_SIG)) {
        std::printf("  -Format error: %s, signature not present yet ok.\n", w);
        res = 2;
    }
    // All error messages are printed before returning 2, so one file can report several errors.
    if (res == 2)
        return 2;
    if (!(fl & SL_SIG)) {
        std::printf("  -Warning: %s has no valid signature.\n", w);
        res = 1;
    } else if (!(fl & SL_KEYHAD)) {
        std::printf("  -Warning: %s is signed, but no verification key was there to check the"
                    " signature (VQ_VERIFYKEY).\n", w);
        res = 1;
    } else if (!(fl & SL_SIGOK)) {
        std::printf("  -Warning: %s signature is not valid.\n", w);
        res = 1;
    }
    if (!(fl & SL_VERS)) {
        std::printf("  -Warning: %s has no version in status line.\n", w);
        res = 1;
    } else if (!(fl & SL_VERSCUR)) {
        std::printf("  -Warning: %s, version in status (%s) is not current.\n", w, vt);
        res = 1;
    }
    // Without SL_FORMAT the result is at least 1; the extra note appears only when no other
    // warning was printed.
    if (fl & SL_FORMAT)
        return res;
    if (res == 0)
        std::printf("  -Warning: %s status line format not verified.\n", w);
    return 1;
}

bool altered_file(int verdict, int flags)
{
    return verdict == 2 || ((flags & SL_SIG) && (flags & SL_KEYHAD) && !(flags & SL_SIGOK));
}

std::string travel_note(const char* who, int flags)
{
    // SL_CRLF with SL_BOM, for example, gives "its line ends were changed to CR LF and a
    // byte-order mark was put before its first line".
    std::string ends = (flags & SL_CRLF) && (flags & SL_CR) ? "CR LF and CR"
                       : flags & SL_CRLF                   ? "CR LF"
                       : flags & SL_CR                     ? "CR"
                                                           : "";
    std::string what = ends.empty() ? "" : "its line ends were changed to " + ends;
    if (flags & SL_BOM)
        what += (what.empty() ? "" : " and ") + std::string("a byte-order mark was put before its first line");
    return what.empty() ? "" : std::string(" * ") + who + ": " + what + " after it was written; read as written.\n";
}
