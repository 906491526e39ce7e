// The sky window's star list: reused while the field hardly moves, else read from
// a covering cache file, else fetched from the star server or the local
// catalogues, cached, sorted brightest first and thinned.
#pragma once

#include <string>
#include <vector>

#include "sky/catstar.h"

constexpr int LIST_STEP = 256;       // the list grows and shrinks in these steps
constexpr int THIN_MIN = 1536;       // thinning keeps at least this many stars
constexpr int THIN_MAX = 3072;       // and at most this many
constexpr double LOCAL_FAINT = 19.5;  // faintest magnitude kept from local catalogues

// The list and the request that made it.
struct starlist {
    std::vector<CATstar> maplist;  // mapsize entries, the first map_nstars in use
    int mapsize;
    int map_nstars;
    int map_sel;        // selected entry, -1 for none
    double sava0, savd0;  // centre of the last request, hours and degrees
    double savr0;         // its radius R, arcsec
    int savcat;           // its catalogue
    int map_savn;         // stars of the last list; 0 forces a new one
    int USEXMLRPC;        // bit 0 the source is decided, bit 1 use the star server
    int rpc_connect_ms;   // bounds of a star-server call: to connect, and in all
    int rpc_total_ms;
    std::string fault;    // the last star-service fault as reported, until told
};

extern starlist Stars;

// Back to program start: no list, the star source undecided, the call bounds
// 10 s and 60 s.
void reset_starlist();

// Builds the list for the field centred at a0 hours, d0 degrees with half-sizes
// rx, ry arcsec; the number of stars, 0 after a star-service fault or an empty
// result, -1 when a local catalogue read fails (the old list then stays whole).
// a0 <= -1 with rx <= 0 prints the cache report instead and gives 0.
int map_getlist(double a0, double d0, double rx, double ry);
// Stars of the sorted list, among the first n, whose magnitude is at most mlim (0
// when n < 2).
int nsmag(double mlim, int n);
// Sorts entries l..r by magnitude, brightest first; equal magnitudes keep their order.
void map_sort(CATstar* a, int l, int r);
// The number of stars to keep of a sorted list of n: all up to THIN_MIN; else
// those of 18.5 mag or brighter, but at least THIN_MIN and at most THIN_MAX.
int thin_count(int n);

// Makes got the list (entries from 0; mapsize is the next multiple of LIST_STEP
// above its size); got is left empty. Returns the number of stars.
int take_list(std::vector<CATstar>& got);
