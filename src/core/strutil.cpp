/*
 * Gives the string helpers and field parsers of strutil.h their bodies. Every string handed to a
 * caller is copied through heapstr, which aborts on a failed allocation, so callers never see null
 * from it. The number readers form two families: posvalue, intvalue and floatvalue scan leniently
 * with sscanf and fall back to 0, while decimal_len, posread, wholeint and decimalval require the
 * text to read whole and report failure. The version texts of fvstr, vstr and combinev all come
 * from vtext.
 */
#include "core/strutil.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static char* heapstr(const std::string& s)
{
    char* c = static_cast<char*>(malloc(s.size() + 1));
    if (!c) abort();
    memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

bool inset(char c, const char* set)
{
    // NUL is tested first because strchr also finds a set's terminating NUL, which would make '\0'
    // a member of every set.
    return c != '\0' && set && strchr(set, c) != nullptr;
}

size_t bom_len(const char* s)
{
    return s && strncmp(s, BOM, 3) == 0 ? 3 : 0;
}

void trimend(char* a, const char* space)
{
    if (!a) return;
    size_t n = strlen(a);
    while (n > 0 && inset(a[n - 1], space)) --n;
    a[n] = '\0';
}

void trimbeg(char* a, const char* space)
{
    if (!a) return;
    size_t k = 0;
    while (inset(a[k], space)) ++k;
    // memmove because source and destination overlap; the +1 carries the NUL along.
    if (k) memmove(a, a + k, strlen(a + k) + 1);
}

void trims(char* a, const char* space)
{
    trimend(a, space);
    trimbeg(a, space);
}

char* dynamstr(const char* a)
{
    return (a && *a) ? heapstr(a) : nullptr;
}

char* kstrndup(const char* s, size_t n)
{
    // strnlen stops at n, so s need only hold n readable bytes, not a terminator.
    const size_t k = s ? strnlen(s, n) : 0;
    char* c = static_cast<char*>(malloc(k + 1));
    if (!c) abort();
    if (k) memcpy(c, s, k);
    c[k] = '\0';
    return c;
}

// Text of a without the characters of set at its end (back) or start (front).
static std::string cutback(const char* a, const char* set)
{
    std::string s(a ? a : "");
    while (!s.empty() && inset(s.back(), set)) s.pop_back();
    return s;
}

static const char* cutfront(const char* a, const char* set)
{
    while (inset(*a, set)) ++a;
    return a;
}

char* dyncat(const char* pfx, const char* nam)
{
    std::string p = cutback(pfx, " \t");
    if (!nam) return p.empty() ? nullptr : heapstr(p);
    // dyncat("ab  ", "  cd") gives "abcd".
    return heapstr(p + cutfront(nam, " \t"));
}

char* fncat(const char* pfx, const char* nam)
{
    // Trailing slashes come off the directory and leading ones off the name, so "dir//" and "/x"
    // join as "dir/x"; a directory of only slashes, such as "/", empties and yields the name
    // alone.
    std::string p = cutback(pfx, "/ \t");
    if (p.empty()) return dynamstr(nam);
    if (!nam) return heapstr(p + "/");
    return heapstr(p + "/" + cutfront(nam, "/ \t"));
}

char** xcat(char** a, const char* b)
{
    char* old = *a;
    *a = dyncat(old, b);
    free(old);
    return a;
}

std::string strfmt(const char* f, ...)
{
    va_list ap, aq;
    va_start(ap, f);
    // The first vsnprintf consumes ap, so the second pass needs the copy aq.
    va_copy(aq, ap);
    int len = vsnprintf(nullptr, 0, f, ap);
    va_end(ap);
    std::string s(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    // size()+1 lets vsnprintf put its NUL in the string's own terminator slot.
    if (len > 0) vsnprintf(&s[0], s.size() + 1, f, aq);
    va_end(aq);
    return s;
}

char* upcase(char* s)
{
    for (char* c = s; c && *c; ++c) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    return s;
}

char* cfilename(const char* fspec)
{
    static char name[32];
    name[0] = '\0';
    if (!fspec) return name;
    const char* slash = strrchr(fspec, '/');
    const char* base = slash ? slash + 1 : fspec;
    size_t n = strcspn(base, ".");
    // At most 31 characters, so the NUL fits in the 32-byte buffer.
    if (n > sizeof name - 1) n = sizeof name - 1;
    memcpy(name, base, n);
    name[n] = '\0';
    return name;
}

size_t szx(const char* x, int k)
{
    while (k > 0 && x[k - 1] == '\0') --k;
    return k > 0 ? static_cast<size_t>(k) : 0;
}

char* cpyan(char* dest, size_t cap, const char* src)
{
    if (!dest || cap == 0) return dest;
    size_t n = 0;
    // n + 1 < cap reserves the last byte for the NUL; cap 1 gives "" at once.
    for (const char* c = src; c && *c && n + 1 < cap; ++c)
        if (isalnum(static_cast<unsigned char>(*c))) dest[n++] = *c;
    dest[n] = '\0';
    return dest;
}

std::string fstem(const char* s, size_t n)
{
    std::string r;
    for (size_t i = 0; s && i < n && s[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The c < 128 test keeps isalnum from accepting letters a locale places above ASCII.
        if ((c < 128 && isalnum(c)) || c == '+' || c == '-' || c == '_') r += s[i];
    }
    return r;
}

double posvalue(const char* field)
{
    // A loop rather than recursion, so that a field of many ':' cannot exhaust the
    // stack; each '-' negates everything after it ("1:-30" is 0.5).
    double total = 0, weight = 1;
    const char* s = field;
    while (s) {
        // A field that does not scan adds nothing but still divides the weight, so later fields
        // keep their places.
        while (isspace(static_cast<unsigned char>(*s)) || *s == '-') {
            if (*s == '-') weight = -weight;
            ++s;
        }
        std::string head(s, strcspn(s, ":"));
        double v;
        if (sscanf(head.c_str(), "%lf", &v) == 1) total += weight * v;
        s = strchr(s, ':');
        if (s) ++s;
        weight /= 60;
    }
    return total;
}

// Powers of ten that doubles hold exactly.
static const double EXACT10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

size_t decimal_len(const char* s, double* v)
{
    if (!s) return 0;
    // The digits are gathered as an integer m times 10^scale; while m and the power
    // of ten are exact doubles, one product or quotient rounds as strtod does
    // (Clinger 1990, PLDI, "How to read floating point numbers accurately").
    const char* p = s + (*s == '+' || *s == '-');
    const char* first = p;
    unsigned long long m = 0;  // wraps past 19 digits, when it is not used
    for (; *p >= '0' && *p <= '9'; ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
    size_t digits = static_cast<size_t>(p - first);
    long scale = 0;
    if (*p == '.') {
        const char* point = p++;
        for (; *p >= '0' && *p <= '9'; ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
        // The point's digits become a negative power: "12.50" gives m = 1250, scale = -2.
        scale = -static_cast<long>(p - point - 1);
        digits += static_cast<size_t>(p - point - 1);
    }
    // A lone sign or point reads nothing.
    if (digits == 0) return 0;
    const bool exact = digits <= 19;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1 + (p[1] == '+' || p[1] == '-');
        long x = 0;
        const char* d = e;
        for (; *d >= '0' && *d <= '9'; ++d)
            if (x < 100000) x = x * 10 + (*d - '0');
        // An 'e' without digits is not part of the number: "3e" reads 3 with length 1.
        if (d > e) {
            scale += p[1] == '-' ? -x : x;
            p = d;
        }
    }
    const size_t n = static_cast<size_t>(p - s);
    // "12.50" becomes 1250 / 100, two exact doubles and one rounding; a mantissa above 2^53 or a
    // power beyond 10^22 is not exact, so strtod reads the text instead.
    if (exact && (m == 0 || (m <= (1ULL << 53) && scale >= -22 && scale <= 22))) {
        const double x = m == 0      ? 0
                         : scale < 0 ? static_cast<double>(m) / EXACT10[-scale]
                                     : static_cast<double>(m) * EXACT10[scale];
        *v = *s == '-' ? -x : x;
    } else {
        char buf[64];
        *v = n < sizeof buf ? (memcpy(buf, s, n), buf[n] = '\0', strtod(buf, nullptr))
                            : strtod(std::string(s, n).c_str(), nullptr);
    }
    return n;
}

bool posread(const char* text, double* v, posparts* parts)
{
    if (!text) return false;
    // The value is summed as posvalue sums it, so both give the same bits.
    double total = 0, weight = *text == '-' ? -1 : 1;
    posparts f;
    const char* field = text + (*text == '+' || *text == '-');
    for (;;) {
        double x;
        // A field opening with its own sign is refused, so "1:-30", which posvalue takes, fails
        // here.
        const size_t n = *field == '+' || *field == '-' ? 0 : decimal_len(field, &x);
        // Each field must end at ':' or at the end of the text; "12:30x" fails.
        if (n == 0 || (field[n] && field[n] != ':')) return false;
        total += weight * x;
        weight /= 60;
        // The first field is exempt: "75:30" records nothing, "12:75" records field 2 with 75.
        if (++f.fields > 1 && x >= 60 && !f.sixty) {
            f.sixty = f.fields;
            f.sixval = x;
            f.at = static_cast<size_t>(field - text);
            f.len = n;
        }
        // The fraction test follows the break, so the last field's fraction is never recorded:
        // "3:30.5" records none.
        if (!field[n]) break;
        if (!f.fraction && x != std::trunc(x)) {
            f.fraction = f.fields;
            f.frac_at = static_cast<size_t>(field - text);
            f.frac_len = n;
        }
        field += n + 1;
    }
    *v = total;
    if (parts) *parts = f;
    return true;
}

numread wholeint(const char* text, long lo, long hi, long* v)
{
    if (!text) return NUM_NOT;
    const char* digits = text + (*text == '+' || *text == '-');
    // The digit check comes before strtol, which would otherwise skip leading blanks and stop at
    // trailing junk.
    if (!*digits || strspn(digits, "0123456789") != strlen(digits)) return NUM_NOT;
    errno = 0;
    const long r = strtol(text, nullptr, 10);
    // errno was cleared above so that ERANGE here comes from this strtol.
    if (errno == ERANGE || r < lo || r > hi) return NUM_OUTSIDE;
    *v = r;
    return NUM_TAKEN;
}

bool decimalval(const char* text, double* v)
{
    double d;
    if (!text || !*text || decimal_len(text, &d) != strlen(text)) return false;
    *v = d;
    return true;
}

int intvalue(const char* field)
{
    int v;
    return (field && sscanf(field, "%d", &v) == 1) ? v : 0;
}

double floatvalue(const char* field)
{
    double v;
    return (field && sscanf(field, "%lf", &v) == 1) ? v : 0;
}

vect2 vect2value(const char* field)
{
    vect2 v{0, 0};
    if (!field) return v;
    int n = sscanf(field, "%lf %lf", &v.x, &v.y);
    // n is 0 or EOF when nothing scans; both give (0, 0).
    if (n < 1) return vect2{0, 0};
    if (n == 1) v.y = v.x;
    return v;
}

// The shared text of fvstr and vstr; "%.4f" of the largest float needs 46 bytes.
static std::string vtext(float a)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.4f", static_cast<double>(a));
    std::string s(buf);
    size_t dot = s.find('.');
    if (dot != std::string::npos)
        while (s.size() > dot + 3 && s.back() == '0') s.pop_back();
    return s;
}

char* fvstr(float a)
{
    return heapstr(vtext(a));
}

char* vstr(float a)
{
    static char buf[64];
    snprintf(buf, sizeof buf, "%s", vtext(a).c_str());
    return buf;
}

char* combinev(float a, float b)
{
    std::string tb = vtext(b);
    size_t dot = tb.find('.');
    // With a = 4.7 and b = 0.93, "4.70" and ".93" give "4.70.93"; a b text without a point adds
    // nothing.
    return heapstr(vtext(a) + (dot == std::string::npos ? "" : tb.substr(dot)));
}
