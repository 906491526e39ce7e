#include "core/textform.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/astro.h"

namespace {

constexpr int MAXFIELDS = 16;
constexpr double MAXUNITS = 1e15;  // keeps the whole part, and sexig's text, in range
constexpr int MAXDECIMALS = 12;
// The longest sexagesimal or decomp text: a sign, 16 fields of up to 20 characters
// with their separators, the point and 12 decimals.
constexpr std::size_t SEXMAX = 1 + MAXFIELDS * 21 + 1 + MAXDECIMALS + 1;

// Text built in a fixed buffer; what would not fit is dropped.
struct textbuf {
    char t[SEXMAX];
    std::size_t n = 0;
    void put(char c)
    {
        if (n + 1 < sizeof t)
            t[n++] = c;
    }
    // "%02lld": at least two digits, a minus before the digits of a negative value.
    void field(long long v)
    {
        if (v >= 0 && v < 100) {
            put(static_cast<char>('0' + v / 10));
            put(static_cast<char>('0' + v % 10));
            return;
        }
        unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v)
                                     : static_cast<unsigned long long>(v);
        char d[20];
        int k = 0;
        do {
            d[k++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0)
            put('-');
        while (k)
            put(d[--k]);
    }
    const char* str()
    {
        t[n] = '\0';
        return t;
    }
};

// The n fields of i in base r; a zero base cannot split, so the rest stays in the
// first field.
void fields(textbuf& out, long long i, char s, int n, int r)
{
    n = std::clamp(n, 1, MAXFIELDS);
    long long f[MAXFIELDS];
    for (int k = n - 1; k > 0; --k) {
        f[k] = r != 0 ? i % r : 0;
        i = r != 0 ? i / r : i;
    }
    f[0] = i;
    for (int k = 0; k < n; ++k) {
        if (k)
            out.put(s);
        out.field(f[k]);
    }
}

// Half a unit of the nd-th decimal, 10^-nd / 2, as pow gives it.
double half_unit(int nd)
{
    static const auto table = [] {
        std::array<double, MAXDECIMALS + 1> h{};
        for (int k = 0; k <= MAXDECIMALS; ++k)
            h[k] = std::pow(10.0, -k) / 2;
        return h;
    }();
    return table[nd];
}

// The nd decimals (1 to 12) of a fraction in [0, 1) as "%.*f" rounds them: to the
// nearest, an exact half to the even digit, 1 - 10^-nd / 2 and above to 1, whose
// decimals are zeros. The binary fraction is m 2^-s exactly, so m 10^nd (below 2^93)
// is split at bit s in 128-bit integers.
void decimals(textbuf& out, double frac, int nd)
{
    unsigned long long ten = 1;
    for (int k = 0; k < nd; ++k)
        ten *= 10;
    unsigned long long q = 0;
    if (frac > 0) {
        std::uint64_t bits;
        std::memcpy(&bits, &frac, sizeof bits);
        int ex = static_cast<int>(bits >> 52);  // no sign: frac > 0
        std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
        if (ex)
            m |= std::uint64_t{1} << 52;
        int s = 1075 - (ex ? ex : 1);  // at least 53: frac < 1
        __extension__ typedef unsigned __int128 u128;
        u128 p = static_cast<u128>(m) * ten;
        if (s < 128) {
            u128 whole = p >> s, rest = p - (whole << s), half = static_cast<u128>(1) << (s - 1);
            q = static_cast<unsigned long long>(whole);
            if (rest > half || (rest == half && (q & 1)))
                ++q;
        }
        if (q == ten)
            q = 0;
    }
    out.put('.');
    char d[MAXDECIMALS];
    for (int k = nd - 1; k >= 0; --k) {
        d[k] = static_cast<char>('0' + q % 10);
        q /= 10;
    }
    for (int k = 0; k < nd; ++k)
        out.put(d[k]);
}

// val (hours or degrees) scaled to units of the last field, rounded there once, so a
// carry from the decimals reaches the whole part and the decimals print as zeros.
void sexform(textbuf& out, double val, int np, int nd)
{
    long long nf = np < 0 ? -static_cast<long long>(np) : np;
    nf = std::clamp(nf, 1LL, static_cast<long long>(MAXFIELDS));
    nd = std::min(nd, MAXDECIMALS);
    double v = std::isnan(val) ? 0.0 : std::fabs(val);
    for (long long k = 1; k < nf; ++k)
        v *= 60.0;
    v = std::min(v, MAXUNITS);

    long long whole;
    double frac = 0;
    if (nd <= 0) {
        whole = static_cast<long long>(v + 0.5);
    } else {
        whole = static_cast<long long>(v + half_unit(nd));
        double base = std::trunc(v);
        if (whole <= static_cast<long long>(base))
            frac = v - base;
    }
    if (val < 0)
        out.put('-');
    else if (np < 0)
        out.put('+');
    fields(out, whole, ':', static_cast<int>(nf), 60);
    if (nd > 0)
        decimals(out, frac, nd);
}

// Scans a "Mon d yyyy" text and returns the number of fields read; fields that do
// not scan keep what they held.
int scandate(const char* date, char (&mon)[4], int* d, int* y)
{
    return date ? std::sscanf(date, "%3s %d %d", mon, d, y) : 0;
}

int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One dump: a label cut to `cut` characters, then `body` in lines of `per`
// characters, later lines indented under the first.
void dump(const char* title, const char* dflt, int cut, const char* body, std::size_t len,
          std::size_t per)
{
    std::string lab = title ? std::string(title).substr(0, cut) : dflt;
    if (!body) {
        std::printf(" %s: has no data.\n", lab.c_str());
        return;
    }
    std::printf(" %*s: ", cut - 1, lab.c_str());
    for (std::size_t i = 0; i < len; i += per) {
        if (i)
            std::printf("\n%*s", cut + 2, "");
        std::printf("%.*s", static_cast<int>(std::min(per, len - i)), body + i);
    }
    std::printf("\n");
}

}  // namespace

char* decomp(int i, char s, int n, int r)
{
    textbuf t;
    fields(t, i, s, n, r);
    return strdup(t.str());
}

char* dsexig(double val, int np, int nd, char** buf)
{
    textbuf t;
    sexform(t, val, np, nd);
    char* s = strdup(t.str());
    if (buf) {
        std::free(*buf);
        *buf = s;
    }
    return s;
}

char* sexig(double val, int np, int nd)
{
    static char text[32];
    sexigw(text, val, np, nd);
    return text;
}

void sexigw(char* buf, std::size_t size, double val, int np, int nd)
{
    if (!buf || !size)
        return;
    textbuf t;
    sexform(t, val, np, nd);
    std::size_t n = std::min(t.n, size - 1);
    std::memcpy(buf, t.t, n);
    buf[n] = '\0';
}

int nmonth(const char* name)
{
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!name)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (strncasecmp(name, months[i], 3) == 0)
            return i + 1;
    return 0;
}

long mjdate(int y, int m, int d)
{
    return jdG(y, m, d) - 2400000L;
}

void date4mjd(long mjd, int* year, int* month, int* day)
{
    Date D = Djd(mjd + 2400000L, 0);
    if (year)
        *year = D.year;
    if (month)
        *month = D.month;
    if (day)
        *day = D.day;
}

long mjd4cdate(const char* date)
{
    char mon[4] = "";
    int d = 0, y = 0;
    if (scandate(date, mon, &d, &y) != 3)
        return 0;
    int m = nmonth(mon);
    return m ? mjdate(y, m, d) : 0;
}

long mjd4tm(const time_t* now)
{
    time_t t = now ? *now : std::time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    int y = tm.tm_year;
    if (y < 1700)
        y += 1900;
    if (y < 1970)
        y += 100;
    return mjdate(y, tm.tm_mon + 1, tm.tm_mday);
}

char* dayntim(const char* date, const char* tfld)
{
    char mon[4] = "";
    int d = 22, y = 2007;
    scandate(date, mon, &d, &y);
    char* out = static_cast<char*>(std::malloc(20));
    if (!out)
        return nullptr;
    int k = std::snprintf(out, 20, "%4d-%02d-%02d,", y, nmonth(mon), d);
    if (tfld && k >= 0 && k < 19)
        std::snprintf(out + k, 20 - k, "%.5s", tfld);
    return out;
}

int hex2bin(const char* hx, unsigned char* bn, int n)
{
    if (!hx || !bn)
        return 0;
    std::size_t len = std::strlen(hx);
    int got = 0;
    for (int i = 0; i < n && 2 * static_cast<std::size_t>(i) < len; ++i) {
        int v = 0, digits = 0;
        for (std::size_t k = 2 * static_cast<std::size_t>(i); k < len && digits < 2; ++k) {
            int h = hexdigit(hx[k]);
            if (h < 0)
                break;
            v = v * 16 + h;
            ++digits;
        }
        bn[i] = static_cast<unsigned char>(v);
        got += digits > 0;
    }
    return got;
}

char sixbc(int c)
{
    return SIXBIT_ALPHABET[c & 63];
}

int bcsix(char c)
{
    const char* p = c ? std::strchr(SIXBIT_ALPHABET, c) : nullptr;
    return p ? static_cast<int>(p - SIXBIT_ALPHABET) : -1;
}

int six4bin(char* sx, const unsigned char* bn, int n)
{
    if (!sx || !bn || n <= 0)
        return 0;
    int nc = six_len(n);
    for (long long i = 0; i < nc; ++i) {
        int v = 0;
        for (long long bit = 6 * i; bit < 6 * i + 6; ++bit) {
            long long byte = bit / 8;
            int on = byte < n ? (bn[byte] >> (7 - bit % 8)) & 1 : 0;
            v = v << 1 | on;
        }
        sx[i] = sixbc(v);
    }
    sx[nc] = '\0';
    return nc;
}

// A character outside the alphabet gives zero bits and lowers the count, by two
// when its bits straddle two bytes; a run of them after a straddling one costs one
// each only for straddling. The count never drops below 0.
int six2bin(const char* sx, unsigned char* bn, int n)
{
    if (!sx || !bn || n <= 0)
        return 0;
    std::memset(bn, 0, static_cast<std::size_t>(n));
    long long len = static_cast<long long>(std::strlen(sx));
    long long cnt = std::min<long long>(n, (6 * len + 7) / 8);
    long long use = std::min<long long>(len, six_len(n));
    bool straddled = false;
    for (long long i = 0; i < use; ++i) {
        int v = bcsix(sx[i]);
        if (v < 0) {
            if (!straddled)
                --cnt;
            if (i % 4 == 1 || i % 4 == 2) {
                --cnt;
                straddled = true;
            }
            continue;
        }
        straddled = false;
        for (int b = 0; b < 6; ++b) {
            long long bit = 6 * i + b;
            if (bit / 8 < n && ((v >> (5 - b)) & 1))
                bn[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
        }
    }
    return static_cast<int>(std::max(cnt, 0LL));
}

void hdstr(const char* title, const unsigned char* dat, int n)
{
    std::string hex;
    char tmp[4];
    for (int i = 0; dat && i < n; ++i) {
        std::snprintf(tmp, sizeof tmp, "%02x", dat[i]);
        hex += tmp;
    }
    dump(title, "-hdstr-", 9, dat ? hex.c_str() : nullptr, hex.size(), 64);
}

void cdstr(const char* title, const char* dat)
{
    dump(title, "-cdstr-", 11, dat, dat ? std::strlen(dat) : 0, 60);
}

void Dsadd(Dbuf* d, const char* str)
{
    if (!d || !str || !*str)
        return;
    std::size_t size = d->buf ? static_cast<std::size_t>(std::max(d->size, 0)) : 0;
    std::size_t used = d->buf ? std::strlen(d->buf) : 0;
    std::size_t add = std::strlen(str);
    std::size_t need = used + add + 1;
    if (need > size) {
        std::size_t grown = size + (need - size + 63) / 64 * 64;
        char* nb = static_cast<char*>(std::realloc(d->buf, grown));
        if (!nb)
            return;
        if (!d->buf)
            nb[0] = '\0';
        d->buf = nb;
        d->size = static_cast<int>(grown);
    }
    std::memcpy(d->buf + used, str, add + 1);
}
