// Astronomy of the shared library: alt-azimuth triangle, refraction, precession,
// constellations, Julian dates and the compact UTC time stamp.
#include "core/astro.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/constants.h"
#include "core/vecmath.h"

namespace {

constexpr int NBOUND = sizeof(Tbound) / sizeof(Tbound[0]);
constexpr int NCONST = sizeof(Cnam) / sizeof(Cnam[0]);

long fdiv(long n, long d)
{
    long q, r;
    qrem(&q, &r, n, d);
    return q;
}

// Month and day from the March-based year a and the day n (from 0) within it.
Date marchdate(long a, long n, int c)
{
    long jm = fdiv(5 * n + 2, 153);
    long day = n - fdiv(153 * jm + 2, 5) + 1;
    long q, m0;
    qrem(&q, &m0, jm + 2, 12);
    return {static_cast<int>(a + q), static_cast<int>(m0 + 1), static_cast<int>(day), c};
}

// March-based year (March is month 0) of a calendar date.
void marchyear(long* a, long* jm, int year, int month)
{
    long q;
    qrem(&q, jm, month + 9, 12);
    *a = q + year - 1;
}

}  // namespace

// Hour angle h, declination d, latitude g (radians) to azimuth az (from north through
// east), zenith distance zd and parallactic angle pa, with their rates per radian of
// hour angle (Meeus, Astronomical Algorithms, 1998, eqs. 13.5-13.6 and 14.1, differentiated).
void dntri(double* az, double* zd, double* pa, double* da, double* dz, double* dp,
           double h, double d, double g)
{
    double sh = std::sin(h), ch = std::cos(h);
    double sd = std::sin(d), cd = std::cos(d);
    double sg = std::sin(g), cg = std::cos(g);
    double x = sh * cg, y = cd * sg - sd * cg * ch, z = cd * cg * ch + sg * sd;
    double e = -cd * sh, n = sd * cg - cd * sg * ch;
    double s = std::hypot(x, y);
    *az = std::atan2(e, n);
    *zd = std::atan2(s, z);
    *pa = std::atan2(x, y);
    // The rates grow as 1/sin(zd); capped so that the zenith gives finite values.
    double f = s < 1e-4 ? 10000 : 1 / s;
    *da = cd * y * f * f;
    *dz = cd * x * f;
    *dp = -cg * n * f * f;
}

// Refractivity n - 1 of air at wavelength wvlen (Angstrom), pressure p (mmHg) and
// temperature t (Celsius): Edlén (1953, JOSA 43, 339) dispersion with the pressure and
// temperature terms of Barrell & Sears (1939).
double ndxref(double wvlen, double p, double t)
{
    double s = 1e8 / (wvlen * wvlen);
    double dry = 64.328 + 29498.1 / (146 - s) + 255.4 / (41 - s);
    return 1e-6 * dry * p * (1 + (1.049 - 0.0157 * t) * 1e-6 * p) / (720.88261 * (1 + 0.003661 * t));
}

// Direction in which refraction moves the field point fp relative to the field centre,
// both fp and the zenith offset zp as angle vectors (length in radians, direction the
// position angle); the caller scales it by the refraction constant. Spherical triangle
// centre-zenith-point solved on the unit sphere, results on the centre's tangent plane.
vect2 difref(vect2 fp, vect2 zp)
{
    double zr, za, r, fa;
    vec2pol(&zr, &za, zp);
    vect2 c = pol2vec(std::tan(zr), za);
    vec2pol(&r, &fa, fp);
    double cza = std::cos(za - fa);
    vect3 u = {std::sin(r) * std::cos(zr) - std::cos(r) * std::sin(zr) * cza,
               std::sin(zr) * std::sin(za - fa),
               std::cos(zr) * std::cos(r) + std::sin(r) * std::sin(zr) * cza};
    double b, l;
    vec2sph(&b, &l, u);
    return sub2vect(pol2vec(std::tan(HALFPI - l), PI + fa - b), c);
}

// Direction pf of equinox ef (years) precessed to equinox e, with the IAU 1976
// angles zeta, z, theta of Lieske et al. (1977, A&A 58, 1). The angles of the last
// pair of equinoxes are kept, as callers precess many directions with one pair.
vect3 prec(double e, vect3 pf, double ef)
{
    static struct {
        bool set;
        double e, ef, zeta, z, theta;
    } k = {false, 0, 0, 0, 0, 0};
    if (!k.set || e != k.e || ef != k.ef) {
        double T = (ef - 2000) / 100, t = (e - ef) / 100;
        k.zeta = ((8.7257e-8 * t + (1.463556e-6 - 1.668e-9 * T)) * t +
                  (0.0111808609 + (6.77071e-6 - 6.74e-10 * T) * T)) * t;
        k.z = k.zeta + (3.843603e-6 + 1.988e-9 * T) * t * t + 9.94e-10 * t * t * t;
        k.theta = (0.0097171735 - (4.13692e-6 + 1.052e-9 * T) * T -
                   (2.06846e-6 + 1.052e-9 * T + 2.02812e-7 * t) * t) * t;
        k.e = e;
        k.ef = ef;
        k.set = true;
    }
    return rotate(rotate(rotate(pf, k.zeta, 3), -k.theta, 2), k.z, 3);
}

// Right ascension a1 (hours) and declination d1 (degrees) of equinox e1 precessed to
// equinox e, as a (hours, in [0, 24)) and d (degrees).
void hdprec(double* a, double* d, double e, double a1, double d1, double e1)
{
    vec2had(a, d, prec(e, had2vec(a1, d1), e1));
}

// Rows of the matrix that takes a direction of equinox ef to equinox e: the three
// precessed unit vectors are its columns.
void pmatrix(vect3* p, double e, double ef)
{
    p[0] = prec(e, {1, 0, 0}, ef);
    p[1] = prec(e, {0, 1, 0}, ef);
    p[2] = prec(e, {0, 0, 1}, ef);
    trpose3(p);
}

// Cnam index of the constellation at right ascension ra (hours) and declination dec
// (degrees) of equinox eq, from the boundary strips of Roman (1987, PASP 99, 695).
// The declination stays a double: the strip limits are whole units of 15", and a
// truncated value would move points within 15" of a limit into the next strip.
int ConIndex(double ra, double dec, double eq)
{
    double a, d;
    hdprec(&a, &d, 1875.0, ra, dec, eq);
    double ras = a * 3600, decs = d * 240;
    int i = NBOUND, k = 0;
    while (k < (k + i) / 2) {
        int j = (k + i) / 2;
        if (decs < Tbound[j].dc)
            k = j;
        else
            i = j;
    }
    for (; i < NBOUND; ++i)
        if (Tbound[i].lo <= ras && ras < Tbound[i].hi)
            return Tbound[i].cs;
    return 0;
}

char* English(int x)
{
    if (x < 0 || x >= NCONST || Cnam[x].e[0] == '\0')
        return strdup("");
    const char* e = Cnam[x].e;
    const char* article = "The ";
    if (*e == '*') {
        article = "";
        ++e;
    }
    if (*e == '\0' || *e == ' ')
        e = Cnam[x].n;
    return strdup(("[" + std::string(article) + e + "]").c_str());
}

void ConstellNames(char* buf, std::size_t size, double ra, double dec, double eq)
{
    int x = ConIndex(ra, dec, eq);
    char* e = English(x);
    std::snprintf(buf, size, "%s %s", Cnam[x].n, e ? e : "");
    std::free(e);
}

double jdnow() { return 2440587.5 + static_cast<double>(std::time(nullptr)) / 86400; }

double jdate(int year, int month, int day) { return jdG(year, month, day) + 0.5; }

void jd2date(double jd, int* year, int* month, int* day)
{
    Date D = Djd(static_cast<long>(std::floor(jd - 0.5)), 0);
    *year = D.year;
    *month = D.month;
    *day = D.day;
}

// Julian epoch in years of the Julian date jd (2451545.0 is 2000.0).
double Jyear(double jd) { return (jd - 1721045) / 365.25; }

// Greenwich mean sidereal time at 0h UT of Julian date jd, as a fraction of a day in
// [0, 1) (Aoki et al. 1982, A&A 105, 359).
double gst0(double jd)
{
    double T = (jd - 2451545) / 36525;
    double s = (24110.54841 + (8640184.812866 + (0.093104 - 6.2e-6 * T) * T) * T) / 86400;
    double f = s - std::floor(s);
    return f >= 1 ? 0.0 : f;
}

// Day number (Julian date at 0h UT less one half) of a Gregorian date, by floor
// division on March-based years (after Fliegel & Van Flandern 1968, CACM 11, 657).
long jdG(int year, int month, int day)
{
    long a, jm, c, jy, p, q2;
    marchyear(&a, &jm, year, month);
    qrem(&c, &jy, a, 100);
    qrem(&p, &q2, c, 4);
    return 146097 * p + 36524 * q2 + 1461 * jy / 4 + (153 * jm + 2) / 5 + day + 1721118;
}

// Day number of a date of the Julian calendar, as jdG.
long jdJ(int year, int month, int day)
{
    long a, jm, c, k;
    marchyear(&a, &jm, year, month);
    qrem(&c, &k, a, 4);
    return 1461 * c + 365 * k + (153 * jm + 2) / 5 + day + 1721116;
}

int dow(long jd) { return static_cast<int>(mod(jd + 2, 7)); }

// Date of day number jd in the Gregorian (c = 0) or the Julian calendar: the steps of
// jdG and jdJ undone, counting days from 1 March of year 0.
Date Djd(long jd, int c)
{
    if (c != 0) {
        long n = jd - 1721117;
        long a = fdiv(4 * n + 3, 1461);
        return marchdate(a, n - fdiv(1461 * a, 4), c);
    }
    long n = jd - 1721119;
    long cent = fdiv(4 * n + 3, 146097);
    n -= fdiv(146097 * cent, 4);
    long jy = fdiv(4 * n + 3, 1461);
    return marchdate(100 * cent + jy, n - fdiv(1461 * jy, 4), c);
}

char exchar(int c)
{
    if (c < 0)
        return '.';
    if (c < 10)
        return static_cast<char>('0' + c);
    if (c < 36)
        return static_cast<char>('A' + c - 10);
    if (c < 62)
        return static_cast<char>('a' + c - 36);
    return '~';
}

int charex(char ch)
{
    int c = static_cast<unsigned char>(ch);
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 36;
    if (c == '~')
        return 63;
    if (c == '.')
        return -2;
    if (c == '/')
        return -1;
    if (c < '.' || c >= 128)
        return -3;
    return 62;
}

// A time that gmtime cannot express gives a text that no reader takes for a stamp.
char* tmstamp(time_t tx)
{
    static char buf[12];
    struct tm t;
    if (!gmtime_r(&tx, &t)) {
        std::snprintf(buf, sizeof buf, "??????.???");
        return buf;
    }
    // 1900 is a multiple of 100, so tm_year gives the two digits without overflow.
    // The fields are reduced below 100 so that the compiler can see they fit.
    unsigned yy = unsigned(t.tm_year % 100 + 100) % 100u;
    std::snprintf(buf, sizeof buf, "%02u%02u%02u.%c%c%c", yy, unsigned(t.tm_mon + 1) % 100u,
                  unsigned(t.tm_mday) % 100u,
                  exchar(t.tm_hour), exchar(t.tm_min), exchar(t.tm_sec));
    return buf;
}

char* timestamp(time_t* tt)
{
    time_t now = std::time(nullptr);
    if (tt)
        *tt = now;
    return tmstamp(now);
}

// The stamp is UTC, so it is converted back with timegm whatever the local zone.
time_t unstamp(const char* ts)
{
    int yy, mm, dd;
    char h, m, s;
    if (std::sscanf(ts, "%2d%2d%2d.%c%c%c", &yy, &mm, &dd, &h, &m, &s) != 6)
        return -1;
    struct tm t = {};
    t.tm_year = (yy < 70 ? 2000 + yy : 1900 + yy) - 1900;
    t.tm_mon = mm - 1;
    t.tm_mday = dd;
    t.tm_hour = charex(h);
    t.tm_min = charex(m);
    t.tm_sec = charex(s);
    return timegm(&t);
}
