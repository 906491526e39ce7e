// Reading and decoding the binary records of the local catalogues. Multi-byte
// fields are unsigned and big-endian unless said otherwise; records count from 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/constants.h"
#include "core/files.h"
#include "core/strutil.h"
#include "sky/catalog.h"
#include "sky/catgrid.h"

namespace {

constexpr long ZONE_IDS = 10000000;  // a zone star's number: zone x 10^7 + record
constexpr char SPECTRAL[] = " OBAFGKM";

unsigned u16(const unsigned char* b) { return (b[0] << 8) | b[1]; }
unsigned long u24(const unsigned char* b)
{
    return (static_cast<unsigned long>(b[0]) << 16) | (b[1] << 8) | b[2];
}
long i32le(const unsigned char* b)
{
    unsigned long v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned long>(b[3]) << 24);
    return v >= 0x80000000UL ? static_cast<long>(v) - 0x100000000L : static_cast<long>(v);
}

// The class text of a spectral-class byte: the letter from the high four bits
// (none above 7) and the subclass character from the low four.
void spectral(CATstar* s, unsigned char c, bool blank10)
{
    int hi = c >> 4, lo = c & 15;
    char t[3] = {SPECTRAL[hi & 7], static_cast<char>(blank10 && lo == 10 ? ' ' : '0' + lo), 0};
    setspc(s, hi > 7 ? "" : t);
}

void colour(CATstar* s, int tenths)
{
    char t[16];
    std::snprintf(t, sizeof t, "C%.1f", tenths / 10.0);
    setspc(s, t);
}

// Red and blue magnitudes in tenths: their mean with the colour as class when both
// are valid, the valid one alone (no class) otherwise, none when neither is.
recread twocolour(CATstar* s, long red, long blue, long lo, long hi)
{
    bool rv = red >= lo && red <= hi, bv = blue >= lo && blue <= hi;
    if (!rv && !bv) return REC_NOMAG;
    if (rv && bv) {
        s->mag = static_cast<float>((red + blue) / 20.0);
        colour(s, static_cast<int>(blue - red));
    } else {
        s->mag = static_cast<float>((rv ? red : blue) / 10.0);
        setspc(s, "");
    }
    return REC_STAR;
}

// Reads record n of the open file; false past its end or on a read error. A record
// that follows the last one read needs no seek.
bool readrec(long n, int size, unsigned char* b)
{
    if (!Cat.cp || n < 1) return false;
    long off = (n - 1) * size;
    if (off != Cat.lastoff && fseeko(Cat.cp, off, SEEK_SET) != 0) {
        Cat.lastoff = -1;
        return false;
    }
    if (std::fread(b, 1, size, Cat.cp) != static_cast<size_t>(size)) {
        Cat.lastoff = -1;
        return false;
    }
    Cat.lastoff = off + size;
    return true;
}

// Makes the file of zone j of catalogue c the open one. A zone file that cannot be
// opened is reported once (by iopen) and its zone left alone from then on.
bool zone_file(int c, int j)
{
    const catgrid& g = CATGRID[c];
    if (!Cat.ok || Cat.catalog != c || j < 0 || j >= g.jdim) return false;
    if (Cat.cp && Cat.zone == j) return true;
    if (Cat.badzone.size() != static_cast<size_t>(g.jdim)) Cat.badzone.assign(g.jdim, 0);
    if (Cat.badzone[j]) return false;
    cat_close();
    char name[64];
    std::snprintf(name, sizeof name, g.records, j * g.zonestep);
    Cat.cp = iopen(catfile(name).c_str(), "rb");
    if (!Cat.cp) {
        Cat.badzone[j] = 1;
        return false;
    }
    struct stat st;
    Cat.zone = j;
    Cat.zrecs = fstat(fileno(Cat.cp), &st) == 0 ? st.st_size / g.recsize : 0;
    return true;
}

}  // namespace

// SAO, 15 bytes, equinox 1950: right ascension u24 in 1/360000 h, declination + 90
// u24 in 1/36000 degree, magnitude x 10 (255: none, 99.9), spectral class, proper
// motions + 32768 in 1e-4 s/yr and 1e-3 arcsec/yr; bytes 12-14 unused.
void decode_sao(const unsigned char* b, long n, double epoch, CATstar* s)
{
    double years = epoch - 1950;
    double pma = (static_cast<int>(u16(b + 8)) - 32768) * 1e-4;   // s of time per year
    double pmd = (static_cast<int>(u16(b + 10)) - 32768) * 1e-3;  // arcsec per year
    s->id = n;
    s->mag = b[6] == 255 ? 99.9f : static_cast<float>(b[6] / 10.0);
    spectral(s, b[7], false);
    setpos(s, u24(b) / 360000.0 + years * pma / 3600, u24(b + 3) / 36000.0 - 90 + years * pmd / 3600);
}

// PPM, 12 bytes: PPM number u24, right ascension u24 in 1/540000 h, declination
// + 90 u24 in 1/36000 degree, magnitude x 10 + 64, two class characters.
void decode_ppm(const unsigned char* b, CATstar* s)
{
    s->id = static_cast<long>(u24(b));
    s->mag = static_cast<float>((b[9] - 64) / 10.0);
    setspc(s, reinterpret_cast<const char*>(b + 10), 2);
    setpos(s, u24(b + 3) / 540000.0, u24(b + 6) / 36000.0 - 90);
}

// GSC, 8 bytes: right ascension u24 in 1/540000 h, declination + 90 u24 in 1/36000
// degree, magnitude x 10, class (subclass 10 is a blank).
void decode_gsc(const unsigned char* b, long n, CATstar* s)
{
    s->id = n;
    s->mag = static_cast<float>(b[6] / 10.0);
    spectral(s, b[7], true);
    setpos(s, u24(b) / 540000.0, u24(b + 3) / 36000.0 - 90);
}

// GSC+ and USNO-A, 8 bytes: right ascension u24 in 1/540000 h, south-polar
// distance u24 in 1/36000 degree, red and blue magnitude x 10.
recread decode_gscplus(const unsigned char* b, long id, CATstar* s)
{
    s->id = id;
    setpos(s, u24(b) / 540000.0, u24(b + 3) / 36000.0 - 90);
    return twocolour(s, b[6], b[7], 1, 255);
}

recread decode_usno_a(const unsigned char* b, long id, CATstar* s)
{
    s->id = id;
    setpos(s, u24(b) / 540000.0, u24(b + 3) / 36000.0 - 90);
    return twocolour(s, b[6], b[7], 2, 255);
}

// USNO-SA, 12 bytes: three little-endian signed 32-bit words: right ascension in
// 1/5400000 h, south-polar distance in 1/360000 degree, and magnitudes packed as
// |v| mod 1000 (red x 10) and |v| / 1000 mod 1000 (blue x 10).
recread decode_usno_sa(const unsigned char* b, long id, CATstar* s)
{
    long v = std::labs(i32le(b + 8));
    s->id = id;
    setpos(s, i32le(b) / 5400000.0, i32le(b + 4) / 360000.0 - 90);
    return twocolour(s, v % 1000, v / 1000 % 1000, 1, 250);
}

int gaia_extra(unsigned char flags) { return ((flags & 2) != 0) + ((flags & 8) != 0); }

// Gaia, 8 bytes at epoch 2015.5: offsets u16 above the bin's right ascension
// (1/540000 h) and the zone's declination (1/36000 degree), red, G + 2 and blue
// magnitudes x 10 (red and blue 0: none), flags (1 variable, 2 and 8 a motion byte
// in right ascension and in declination follows, 4 and 16 that motion is
// negative); each motion byte counts 0.05 arcsec per year.
void decode_gaia(const unsigned char* b, double epoch, double ra0, double dec0, CATstar* s)
{
    int red = b[4], g10 = b[5] - 20, blue = b[6], flags = b[7];
    double ra = ra0 + u16(b) / 540000.0, dec = dec0 + u16(b + 2) / 36000.0;
    double years = epoch - 2015.5;
    const unsigned char* m = b + 8;
    if (flags & 2) ra += years * (*m++ * 0.05) * (flags & 4 ? -1 : 1) / (54000 * std::cos(dec * D2R));
    if (flags & 8) dec += years * (*m * 0.05) * (flags & 16 ? -1 : 1) / 3600;
    s->id = 0;
    s->mag = static_cast<float>(g10 / 10.0);
    char t[16] = "";
    if (red || blue)
        std::snprintf(t, sizeof t, "C%.1f", (red && blue ? blue - red : blue ? blue - g10 : g10 - red) / 10.0);
    if (flags & 1) std::strcat(t, "v");
    setspc(s, t);
    setpos(s, ra, dec);
}

recread cat_read(int c, int zone, long n, CATstar* star, double epoch)
{
    if (c < 0 || c >= CAT_COUNT || !CATGRID[c].read) return REC_FAIL;
    Cat.nomag = false;
    if (CATGRID[c].read(zone, n, epoch, star)) return REC_STAR;
    return Cat.nomag ? REC_NOMAG : REC_FAIL;
}

namespace {

// Record n of catalogue c into b: of its one file, or of the file of zone j.
bool record(int c, int j, long n, unsigned char* b)
{
    const catgrid& g = CATGRID[c];
    Cat.nomag = false;
    if (g.zonestep) return zone_file(c, j) && n <= Cat.zrecs && readrec(n, g.recsize, b);
    return Cat.ok && Cat.catalog == c && readrec(n, g.recsize, b);
}

// A star of a two-colour catalogue, or none when neither magnitude is usable.
int twocolours(recread r)
{
    Cat.nomag = r == REC_NOMAG;
    return r == REC_STAR;
}

}  // namespace

int GetSAO(long n, CATstar* star, double epoch)
{
    unsigned char b[16];
    if (!record(CAT_SAO, 0, n, b)) return 0;
    decode_sao(b, n, epoch, star);
    return 1;
}

int GetPPM(long n, CATstar* star)
{
    unsigned char b[16];
    if (!record(CAT_PPM, 0, n, b)) return 0;
    decode_ppm(b, star);
    return 1;
}

int GetGSC(long n, CATstar* star)
{
    unsigned char b[16];
    if (!record(CAT_GSC, 0, n, b)) return 0;
    decode_gsc(b, n, star);
    return 1;
}

int GetGSCplus(int zone, long n, CATstar* star)
{
    unsigned char b[16];
    return record(CAT_GSCP, zone, n, b) && twocolours(decode_gscplus(b, zone * ZONE_IDS + n, star));
}

int GetUSNO_SA(int zone, long n, CATstar* star)
{
    unsigned char b[16];
    return record(CAT_USNO_SA, zone, n, b) && twocolours(decode_usno_sa(b, zone * ZONE_IDS + n, star));
}

int GetUSNO_AO(int zone, long n, CATstar* star)
{
    unsigned char b[16];
    return record(CAT_USNO_AO, zone, n, b) && twocolours(decode_usno_a(b, zone * ZONE_IDS + n, star));
}

int nextGaia(CATstar* star, FILE* file, double epoch, double ra0, double dec0)
{
    unsigned char b[10];
    if (!file || std::fread(b, 1, 8, file) != 8) return 0;
    size_t extra = gaia_extra(b[7]);
    if (extra && std::fread(b + 8, 1, extra, file) != extra) return 0;
    decode_gaia(b, epoch, ra0, dec0, star);
    return 1;
}

FILE* gaia_open(int bin, int zone)
{
    const catgrid& g = CATGRID[CAT_GAIA];
    bin %= g.idim;
    if (bin < 0) bin += g.idim;
    if (zone < 0 || zone >= g.jdim) return nullptr;
    char name[32];
    std::snprintf(name, sizeof name, g.records, zone, bin);
    std::string path = catfile(name);
    // Most bins of a partial copy have no file: that is no error worth a report.
    return access(path.c_str(), F_OK) == 0 ? iopen(path.c_str(), "rb") : nullptr;
}
