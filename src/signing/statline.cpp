/*
 * Parses status lines. stat_line trims and classifies the last line of a file; decode_last splits
 * what follows the form's lead into an optional marker, an optional version, a checksum and a
 * signature. Each field goes through bin4buf as hexadecimal or six-bit text. The returned flags
 * record which fields decoded and how.
 */
#include "signing/status.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/textform.h"

namespace {

// Only blank and LF separate tokens; stat_line has already cut CR and other trailing controls.
constexpr char SL_BLANKS[] = " \n";

// Next blank-separated token of a status line, advancing *p; "" at the end.
std::string token(const char** p)
{
    *p += std::strspn(*p, SL_BLANKS);
    size_t n = std::strcspn(*p, SL_BLANKS);
    std::string t(*p, n);
    *p += n;
    return t;
}

bool marktoken(const std::string& t)
{
    return !t.empty() && t.size() <= 3 && std::strchr("!#(", t[0]);
}

bool versiontoken(const std::string& t)
{
    return t.size() >= 2 && t.size() <= VERS_MAX && std::isdigit(static_cast<unsigned char>(t[0]));
}

// The checksum: 27 six-bit characters of exactly 20 bytes is the written form;
// anything else that decodes is accepted as a checksum field of another shape.
int checksum(const std::string& t, slfields* out)
{
    if (t.size() == static_cast<size_t>(six_len(CS_BYTES)) &&
        six2bin(t.c_str(), out->cs, CS_BYTES) == CS_BYTES) {
        out->cslen = CS_BYTES;
        return SL_LINE | SL_CSLEN | SL_CSSIX;
    }
    int six = 0;
    // Other shapes go through bin4buf, capped at 20 bytes; SL_LINE is withheld here, so
    // decode_last grants it only with a valid version.
    out->cslen = bin4buf(out->cs, CS_BYTES, t.c_str(), &six);
    return out->cslen > 0 ? SL_CSLEN | (six ? SL_CSSIX : 0) : 0;
}

int signature(const std::string& t, slfields* out)
{
    int six = 0;
    out->siglen = bin4buf(out->sig, SIG_MAX, t.c_str(), &six);
    // Only more than CS_BYTES decoded bytes raise SL_SIG, so a checksum-sized token is not taken
    // as a signature.
    return out->siglen > CS_BYTES ? SL_SIG | (six ? SL_SIGSIX : 0) : 0;
}

}  // namespace

int stat_line(char* line, int size)
{
    if (!line || size < 6)
        return -1;
    int n = size - 1;
    line[n] = '\0';
    // Bytes below '!' (blank, CR, LF, NUL and other controls) and bytes from 0x80 are zeroed from
    // the end backwards.
    while (n > 0 && (static_cast<unsigned char>(line[n - 1]) < '!' ||
                     static_cast<unsigned char>(line[n - 1]) >= 0x80))
        line[--n] = '\0';
    if (n < 5)
        return -1;
    // Hidden form: a NUL followed by a non-NUL marker, with more than 24 bytes left after
    // trimming.
    if (line[0] == '\0' && line[1] != '\0' && n > 24)
        return 1;
    if (line[0] == '(' && line[1] == ' ' && n > 26 && line[n - 1] == ')') {
        // The '~' is rewritten in the caller's buffer, so decode_last later reads "(" as the
        // marker; a '(' already there is accepted too.
        if (line[2] == '~')
            line[2] = '(';
        if (line[2] == '(')
            return 2;
    }
    return 0;
}

int bin4buf(unsigned char* bn, int cap, const char* text, int* sixbit)
{
    *sixbit = 0;
    long len = text ? static_cast<long>(std::strlen(text)) : 0;
    if (len < 2 || !bn || cap <= 0)
        return 0;
    // Hexadecimal is tried first, len / 2 bytes: 40 characters give 20. Otherwise six-bit, where
    // 27 characters give 27 * 6 / 8 = 20 bytes.
    long pairs = len / 2;
    if (pairs <= cap && hex2bin(text, bn, static_cast<int>(pairs)) == pairs)
        return static_cast<int>(pairs);
    long bytes = len * 6 / 8;
    if (bytes > cap || six2bin(text, bn, static_cast<int>(bytes)) != bytes)
        return 0;
    *sixbit = 1;
    return static_cast<int>(bytes);
}

int decode_last(const char* line, slfields* out, int dlvl)
{
    *out = slfields{};
    // A blank marker means the line had no marker token.
    out->mark = ' ';
    if (!line || !*line)
        return 0;
    if (dlvl >= 3)
        std::printf("  Last Line:%s\n", line);
    std::string t = token(&line);
    if (dlvl >= 3)
        std::printf("  Lead token:%s\n", t.c_str());
    if (marktoken(t)) {
        out->mark = t[0];
        if (dlvl >= 2)
            std::printf("  Found last line comment intro: \"%s\"\n", t.c_str());
        t = token(&line);
    }
    int flags = 0;
    if (versiontoken(t)) {
        float v = std::strtof(t.c_str(), nullptr);
        // A version outside 1.5 to 3.35 sets no flag but its token is still used up, so the
        // checksum is read from the next one.
        if (v >= 1.5f && v < 3.35f) {
            std::snprintf(out->vers, sizeof out->vers, "%s", t.c_str());
            flags |= SL_VERS;
        }
        if (dlvl >= 2)
            std::printf("  Found version field: %s\n", t.c_str());
        t = token(&line);
    }
    flags |= checksum(t, out);
    flags |= signature(token(&line), out);
    if (dlvl >= 3) {
        std::printf("  Found hash field (%d bytes).\n", out->cslen);
        hdstr("checksum", out->cs, out->cslen);
        std::printf("  Found sig field (%d bytes, %d bits).\n", out->siglen, 8 * out->siglen);
        hdstr("signature", out->sig, out->siglen);
    }
    // SL_FORMAT is tested before SL_LINE is granted from version and checksum, so it needs the
    // SL_LINE that only the 27-character checksum sets.
    if ((flags & (SL_VERS | SL_CSLEN | SL_LINE)) == (SL_VERS | SL_CSLEN | SL_LINE))
        flags |= SL_FORMAT;
    if ((flags & (SL_VERS | SL_CSLEN)) == (SL_VERS | SL_CSLEN))
        flags |= SL_LINE;
    return flags;
}
