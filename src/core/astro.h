// Astronomy of the shared library: the alt-azimuth triangle, refraction, precession,
// constellations, Julian and calendar dates, and the compact UTC time stamp.
#pragma once

#include <cstddef>
#include <ctime>

#include "core/vqtypes.h"

// A calendar date; Cal 0 is the Gregorian calendar, any other value the Julian one.
struct Date {
    int year, month, day, Cal;
};

// One strip of the constellation boundaries at equinox 1875: right ascension lo..hi in
// seconds of time, southern declination limit dc in 1/240 degree, cs the Cnam index.
struct boundlist {
    int lo, hi, dc, cs;
};

// Abbreviation, Latin name, Latin genitive (unused) and English name of a constellation.
// A leading '*' in the English name drops the article; a blank name shows the Latin one.
struct ConsNams {
    char a[5];
    char n[20];
    char g[19];
    char e[22];
};

extern const boundlist Tbound[358];
extern const ConsNams Cnam[90];

// Room for every text that ConstellNames writes.
constexpr std::size_t CONSTELL_NAMES_SIZE = 48;

// Alt-azimuth triangle and refraction.
void dntri(double* az, double* zd, double* pa, double* da, double* dz, double* dp,
           double h, double d, double g);
double ndxref(double wvlen, double p, double t);
vect2 difref(vect2 fp, vect2 zp);

// Precession between equinoxes (years, e.g. 2000.0).
vect3 prec(double e, vect3 pf, double ef);
void hdprec(double* a, double* d, double e, double a1, double d1, double e1);
void pmatrix(vect3* p, double e, double ef);

// Constellations.
int ConIndex(double ra, double dec, double eq);
char* English(int x);
void ConstellNames(char* buf, std::size_t size, double ra, double dec, double eq);
template <std::size_t N>
inline void ConstellNames(char (&buf)[N], double ra, double dec, double eq)
{
    ConstellNames(buf, N, ra, dec, eq);
}

// Julian dates and calendar dates.
double jdnow();
double jdate(int year, int month, int day);
void jd2date(double jd, int* year, int* month, int* day);
double Jyear(double jd);
double gst0(double jd);
long jdG(int year, int month, int day);
long jdJ(int year, int month, int day);
int dow(long jd);
Date Djd(long jd, int c);

// Compact UTC time stamps "YYMMDD.hms" with base-64 digits for h, m and s.
char exchar(int c);
int charex(char c);
char* tmstamp(time_t tx);
char* timestamp(time_t* tt);
time_t unstamp(const char* ts);
