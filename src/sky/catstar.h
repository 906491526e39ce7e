// One star of the sky window's list, the seven catalogues it may come from, and the
// text form of a star shared by the star server's GetStars replies and the cache.
#pragma once

#include <cstddef>

#include "core/vqtypes.h"

enum catalog_index {
    CAT_SAO = 0,
    CAT_PPM = 1,
    CAT_GSC = 2,
    CAT_GSCP = 3,
    CAT_USNO_SA = 4,
    CAT_USNO_AO = 5,
    CAT_GAIA = 6,
    CAT_COUNT = 7
};

// Equinox of each catalogue's positions (years) and its nominal faint limit (mag).
constexpr double cat_equ[CAT_COUNT] = {1950, 2000, 2000, 2000, 2000, 2000, 2000};
constexpr float cat_mag[CAT_COUNT] = {12, 13.5f, 16, 16, 19, 21, 19};

// A class text keeps at most this many characters, always terminated.
constexpr int SPC_MAX = 8;

struct CATstar {
    long id;               // catalogue number; 64 bits (zone x 10^7 + record)
    float mag;             // magnitude
    double alpha;          // right ascension, hours
    double delta;          // declination, degrees
    vect3 v;               // unit vector of (alpha, delta)
    char spc[SPC_MAX + 1];  // spectral class or colour text, may be empty
};
static_assert(sizeof(long) >= 8, "star numbers need 64-bit long");

// Sets the position (hours, degrees) and its unit vector.
void setpos(CATstar* s, double alpha, double delta);
// Sets the class text from the first min(len, SPC_MAX) bytes of text.
void setspc(CATstar* s, const char* text, std::size_t len);
void setspc(CATstar* s, const char* text);

// Reads "id ra dec mag [class]" (catalogue number, hours, degrees, magnitude, class
// text of which the first SPC_MAX characters are kept; none gives an empty class).
// False, with s unchanged, when fewer than four values are there or a value is out
// of range (not finite, |dec| > 90, |mag| >= 100, a negative number).
bool scan_star(const char* text, CATstar* s);
