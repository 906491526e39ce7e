// The star cache: up to 16 plain-text files of fetched star lists, so that a field
// seen before is drawn again without catalogue reads or server calls.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "sky/catstar.h"

constexpr int CACHE_SLOTS = 16;

// One cache slot, the index of its file.
struct cacheindx {
    double alpha;   // centre right ascension, hours
    double delta;   // centre declination, degrees
    double frad;    // radius, arcsec
    int cat;        // catalogue
    int status;     // bit 0 the file was read, bit 1 its header holds 4 values or more
    timespec date;  // the file's status-change time (renewed by each read)
    int stars;      // star count of the header, or the estimate
    std::string filename;  // empty when the slot has none
    bool stale;     // its local catalogue changed after the file was written
};

struct cachecon {
    int status;  // bit 0 initialised, bit 1 caching off
    int index;
    cacheindx ndx[CACHE_SLOTS];
    std::string directory;
    int crep;    // the next get_cache prints the report
};

extern cachecon Cache;

// Back to program start: not initialised, no slots.
void reset_cache();

// Reads the stars of the first slot of the current catalogue that covers the field
// (centre alpha hours, delta degrees, radius rad arcsec) into got, in the file's
// order: the number read, 0 when none covers it or caching is off, -1 after the
// report. got is emptied first. With the local catalogues as the source, a slot is
// passed over, and marked stale, when a catalogue file of its field is newer.
int get_cache(double alpha, double delta, double rad, std::vector<CATstar>& got);
// Writes the stars as the field (alpha, delta, rad) to a slot.
void put_cache(double alpha, double delta, double rad, const std::vector<CATstar>& stars);
// Indexes slot i from its file. Bits of the result: 1 the file did not open, 2 its
// header has fewer than 4 values, 4 the directory is not readable, 8 the file is
// not readable, 16 no cache record, 32 i is outside 0..15; 0 success.
int get_cachendx(int i, cachecon* cache);
// Prints the run of empty slots first..last, if any ("%2d: <one>" for a single
// slot, "%2d - %d: <many>" for more), and clears it.
void multline(int* first, int* last, const char* one, const char* many);

// Slot choice of put_cache for a new field: the first stale slot, else a slot of
// the current catalogue whose field lies wholly inside the new one, else the first
// slot never read, else the least recently used; -1 when none.
int cache_slot(double alpha, double delta, double rad);
