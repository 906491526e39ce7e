// Tokens and numbers of the optical definition file.
#include "optics/optread.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

const char OPT_DELIM[] = " \f\n\r\t\v\xA0\xC2";
int optbad = 0;

const char* opttok(const char* p, std::string& tok)
{
    tok.clear();
    // A null text gives an empty token and stays null, so chained optnum and optint calls read 0.
    if (!p) return p;
    p += strspn(p, OPT_DELIM);
    size_t n = strcspn(p, OPT_DELIM);
    tok.assign(p, n);
    p += n;
    return p + strspn(p, OPT_DELIM);
}

double optnum(const char** p)
{
    std::string tok;
    *p = opttok(*p, tok);
    double v = strtod(tok.c_str(), nullptr);
    // strtod accepts "inf" and "nan", and an overflow such as 1e999 gives HUGE_VAL; each counts in
    // optbad.
    if (!std::isfinite(v)) {
        ++optbad;
        return 0;
    }
    return v;
}

int optint(const char** p)
{
    std::string tok;
    *p = opttok(*p, tok);
    long v = strtol(tok.c_str(), nullptr, 10);
    // Clamping matters where long is wider than int.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
