// Guide-star positions as text, the form of the slit-mask definition file and the
// designer's observing catalogue.
#include <cstdio>
#include <string>

#include "core/textform.h"
#include "core/tokens.h"
#include "engine/objlist.h"

namespace {

constexpr char BLANKS[] = " \f\n\r\t\v\xA0\xC2";

// A slot the sky window has cleared keeps a non-zero catalogue number.
bool is_set(const gpos& g)
{
    return g.cn != 0 && g.cn != GP_CLEARED;
}

}  // namespace

std::string gptext(gpos g)
{
    char text[96] = " 0.0 0.0 0.0";
    if (is_set(g)) {
        char ra[32], dec[32];
        sexigw(ra, g.ra, 3, 1);
        sexigw(dec, g.dec, -3, 0);
        snprintf(text, sizeof text, " %s %s %.1f", ra, dec, g.ep != 0 ? g.ep : 2000.0);
    }
    return text;
}

void gpout(gpos g, FILE* f1, FILE* f2, int wl)
{
    const std::string text = gptext(g);
    if (f1) fputs(text.c_str(), f1);
    if (wl && f2) fputs(text.c_str(), f2);
}

char* gpin(gpos* g, char* p)
{
    if (!g) return p;
    *g = gpos{};
    g->ra = postok(&p, BLANKS);
    g->dec = postok(&p, BLANKS);
    g->ep = ftok(&p, BLANKS);
    g->cn = g->ep != 0 ? 3 : 0;
    return p;
}
