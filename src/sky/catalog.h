// The local star catalogues SAO, PPM, GSC, GSC+, USNO-SA, USNO-A and Gaia: where
// their root is, their index of right-ascension bins and declination zones, the
// bins and zones that cover a field, and the reading of their binary records.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "sky/catstar.h"

constexpr int CATROOT_MAX = 248;  // characters of a catalogue root

// The catalogue in use and its index. Entry (i, j), bin i and zone j, is at
// j + i * jdim of a1 (first record number, from 1) and a2 (last record number).
struct catstate {
    int catalog;    // current catalogue (catalog_index), set by a successful cat_open
    int ok;         // the last cat_open succeeded: local reads may go on
    int idim, jdim; // bins and zones of the index
    std::vector<int> a1, a2;
    FILE* cp;       // the open catalogue or zone file, null when none
    long lastoff;   // byte offset just past the last record read from cp, -1 unknown
    int zone;       // zone of the open zone file, -1 when none
    long zrecs;     // records in the open zone file
    std::vector<char> badzone;  // zones whose file could not be opened (reported once)
    bool nomag;     // the last record read was whole but had no usable magnitude
    std::string root;           // the root found by the last catpath
    std::vector<std::string> tried;  // the folders it looked in, in order, the root last
};

extern catstate Cat;

// Closes the open file and forgets the index (program start: catalogue USNO-A).
void reset_catalog();

// The catalogue root: the first element of CATPATH, then of GMAPCATS (split at ':'
// or blanks; an empty element ends the variable), then ../CATS, ../gcats, ./CATS,
// ./gcats, /usr/local/etc/gcats, that holds a readable "usno-o"; else
// "/usr/local/etc/gcats". Elements longer than CATROOT_MAX are skipped. The folders
// looked in are kept in Cat.tried.
const char* catpath();
// Builds the index of catalogue c (0 to 6) and opens its file; 1 and catalog = c
// on success, else 0 (the failed index replaces the old one).
int cat_open(int c);
// Closes the open catalogue file, if any.
void cat_close();
// (Re)allocates the index for i bins and j zones, every bin empty; 0 when i or j
// is not positive.
int alloc_a(int i, int j);

// Zones id1..id2 and bins ia1..ia2 covering the field of centre a0 hours, d0
// degrees and half-sizes rx, ry arcsec. Bins may run below 0 or past the last
// (cat_indices wraps them); a field holding a pole, or wider than the circle,
// takes every bin.
void cat_ibound(double a0, double d0, double rx, double ry, int* id1, int* id2, int* ia1,
                int* ia2);
// First and last record numbers of bin i (wrapped into 0..idim-1) of zone j; an
// empty bin has last < first. Gaia: 0 and 2000000000 (read to the file's end).
void cat_indices(int i, int j, long* first, long* last);
// The first file of the open catalogue that a fetch of the field (centre a0 hours,
// d0 degrees, radius rad arcsec) reads and that was modified after t: the index
// and the records, of each zone of the field for the zoned catalogues, or the file
// of each bin for Gaia. Empty when there is none or no catalogue is open.
std::string cat_newer(double a0, double d0, double rad, const timespec& t);

// The next record of a Gaia bin file whose bin starts at ra0 hours and whose zone
// starts at dec0 degrees; 0 at the end of the file.
int nextGaia(CATstar* star, FILE* file, double epoch, double ra0, double dec0);
// The Gaia file of a bin (wrapped into 0..239) and zone; null when there is none.
FILE* gaia_open(int bin, int zone);

// What a record reader found: a star, a record without any usable magnitude (to be
// skipped), or no record at all.
enum recread { REC_FAIL = 0, REC_STAR = 1, REC_NOMAG = 2 };
// The reader of catalogue c (Gaia is read by nextGaia) for record n of zone j, with
// that distinction; epoch is the date (decimal year) the proper motion is carried to.
recread cat_read(int c, int zone, long n, CATstar* star, double epoch);

// The record readers of each catalogue but Gaia, which the catalogue table points
// at: record n (from 1) of the open catalogue, or of its zone file of zone j; 1 with
// the star filled, 0 otherwise (not the open catalogue, no such record, a failed
// read, no magnitude: Cat.nomag tells the last apart). epoch is the date (decimal
// year) SAO's proper motion is carried to.
int GetSAO(long n, CATstar* star, double epoch);
int GetPPM(long n, CATstar* star);
int GetGSC(long n, CATstar* star);
int GetGSCplus(int zone, long n, CATstar* star);
int GetUSNO_SA(int zone, long n, CATstar* star);
int GetUSNO_AO(int zone, long n, CATstar* star);

// Decoders of one record's bytes (layouts with each decoder).
void decode_sao(const unsigned char* b, long n, double epoch, CATstar* s);
void decode_ppm(const unsigned char* b, CATstar* s);
void decode_gsc(const unsigned char* b, long n, CATstar* s);
recread decode_gscplus(const unsigned char* b, long id, CATstar* s);
recread decode_usno_sa(const unsigned char* b, long id, CATstar* s);
recread decode_usno_a(const unsigned char* b, long id, CATstar* s);
// Bytes of proper motion that follow a Gaia record with these flags (0 to 2).
int gaia_extra(unsigned char flags);
// b holds the 8 bytes and gaia_extra(b[7]) more.
void decode_gaia(const unsigned char* b, double epoch, double ra0, double dec0, CATstar* s);

// "SAO", "PPM", "GSC", "GSCP", "USNO_SA", "USNO_AO", "Gaia", else "Unknown".
const char* cat_name(int c);
// The star's display name ("SAO 17", "GSC+ 1500-42", "USNO 600-12345", "# 0").
char* cat_create_name(char* buffer, std::size_t size, int c, long number);
template <std::size_t N>
char* cat_create_name(char (&buffer)[N], int c, long number)
{
    return cat_create_name(buffer, N, c, number);
}

// Bins per hour of right ascension of catalogue c.
int cat_perhour(int c);
