/*
 * Sets a CATstar's position together with its unit vector, sets its class text, and parses the
 * text form of one star, leaving the star untouched when the text is rejected.
 */
#include "sky/catstar.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/vecmath.h"

void setpos(CATstar* s, double alpha, double delta)
{
    s->alpha = alpha;
    s->delta = delta;
    s->v = had2vec(alpha, delta);
}

void setspc(CATstar* s, const char* text, std::size_t len)
{
    std::size_t n = 0;
    // Copying stops at the first NUL, at len or at SPC_MAX characters, whichever comes first; a
    // null text gives an empty class. spc has SPC_MAX + 1 bytes, so the terminator always fits.
    while (text && n < len && n < SPC_MAX && text[n]) {
        s->spc[n] = text[n];
        ++n;
    }
    s->spc[n] = '\0';
}

void setspc(CATstar* s, const char* text) { setspc(s, text, SPC_MAX); }

bool scan_star(const char* text, CATstar* s)
{
    unsigned long id = 0;
    double a, d, m;
    int used = 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // A leading minus is refused here because %lu would accept it and wrap the number round to a
    // large unsigned value.
    if (*p == '-' || std::sscanf(p, "%lu %lf %lf %lf%n", &id, &a, &d, &m, &used) < 4)
        return false;
    if (!std::isfinite(a) || !std::isfinite(d) || !std::isfinite(m) || std::fabs(d) > 90 ||
        std::fabs(m) >= 100 || id > static_cast<unsigned long>(LONG_MAX))
        return false;
    // %n gave the count of characters the four values used; the class is the next run of non-space
    // characters, or nothing.
    p += used;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    std::size_t n = 0;
    while (p[n] && !std::isspace(static_cast<unsigned char>(p[n]))) ++n;
    s->id = static_cast<long>(id);
    s->mag = static_cast<float>(m);
    setpos(s, a, d);
    setspc(s, p, n);
    return true;
}
