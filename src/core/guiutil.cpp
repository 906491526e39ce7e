#include "core/guiutil.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char* cut_spaces(char* line)
{
    if (!line || !*line)
        return line;
    char* start = line;
    char* end = line + std::strlen(line) - 1;
    while (start < end && std::isspace(static_cast<unsigned char>(*start)))
        ++start;
    while (start < end && std::isspace(static_cast<unsigned char>(*end)))
        *end-- = '\0';
    std::memmove(line, start, std::strlen(start) + 1);
    return line;
}

// Seconds at or past `top` roll over into the next minute, and 60 minutes into the
// next hour or degree; the seconds are clamped at 0 so rounding never shows "-0".
namespace {
void sexroll(double& hi, double& m, double& s, double top)
{
    s = std::fmax(s, 0.0);
    if (s >= top) {
        m += 1;
        s -= top;
    }
    if (m >= 60) {
        hi += 1;
        m -= 60;
    }
}
}  // namespace

char* alpha_str(char* buffer, std::size_t size, double hours)
{
    double h = std::floor(hours);
    double m = std::floor((hours - h) * 60);
    double s = (hours - h - m / 60) * 3600;
    sexroll(h, m, s, 59.995);
    if (h >= 24)
        h -= 24;
    if (buffer && size)
        std::snprintf(buffer, size, " %02.0f:%02.0f:%04.2f", h, m, s);
    return buffer;
}

char* delta_str(char* buffer, std::size_t size, double degrees)
{
    double a = std::fabs(degrees);
    double d = std::floor(a);
    double m = std::floor((a - d) * 60);
    double s = (a - d - m / 60) * 3600;
    sexroll(d, m, s, 59.95);
    if (buffer && size)
        std::snprintf(buffer, size, "%c%02.0f:%02.0f:%04.1f", degrees < 0 ? '-' : ' ', d, m, s);
    return buffer;
}

// Decimal year of a Unix time (now when t is 0) from its UT date and hour; the
// minutes and seconds are not used.
double get_epoch(time_t t)
{
    if (t == 0)
        t = std::time(nullptr);
    struct tm tm {};
    gmtime_r(&t, &tm);
    int y = tm.tm_year + 1900;
    double n = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0 ? 366 : 365;
    return y + tm.tm_yday / n + tm.tm_hour / (24 * n);
}

// The rounded values the precession has always been computed with: the exact
// constants (core/constants.h) move every position by up to a milliarcsecond, and
// the sky map is drawn and placed from these positions.
constexpr double H2R_ROUNDED = 0.26179938775;
constexpr double D2R_ROUNDED = 0.017453292516666667;  // H2R_ROUNDED / 15
constexpr double ARCSEC_PER_RAD_ROUNDED = 206264.8;
constexpr double TWOPI_ROUNDED = 6.283185306;
constexpr double PI_ROUNDED = 3.141592653;

// Precession of (ra hours, dec degrees) from year e_in to year e_out with Newcomb's
// rates counted from 1900 (Explanatory Supplement to the Astronomical Ephemeris, 1961).
// The angle of the precessed position is taken with atan2, which stays finite at the
// poles where the textbook acos form loses its argument's range.
void precess(double ra, double dec, double e_in, double* ra_out, double* dec_out,
             double e_out)
{
    if (e_in == e_out) {
        *ra_out = ra;
        *dec_out = dec;
        return;
    }
    double alpha = ra * H2R_ROUNDED, delta = dec * D2R_ROUNDED;
    double T = (e_in - 1900) / 100, t = (e_out - 1900) / 100 - T;
    double zeta = (2304.25 + 1.396 * T) * t + 0.302 * t * t + 0.018 * t * t * t;
    double z = zeta + 0.791 * t * t + 0.001 * t * t * t;
    double theta = (2004.682 - 0.853 * T) * t - 0.426 * t * t - 0.042 * t * t * t;
    zeta /= ARCSEC_PER_RAD_ROUNDED;
    z /= ARCSEC_PER_RAD_ROUNDED;
    theta /= ARCSEC_PER_RAD_ROUNDED;

    double sd = std::sin(delta), cd = std::cos(delta);
    double sa = std::sin(alpha + zeta), ca = std::cos(alpha + zeta);
    double st = std::sin(theta), ct = std::cos(theta);
    double x = ca * cd * ct - sd * st;  // cos dec' cos A
    double y = sa * cd;                 // cos dec' sin A
    double sdp = sd * ct + ca * cd * st;
    double A = std::atan2(y, x);
    if (A < 0)
        A += TWOPI_ROUNDED;
    double r = std::fmod((A + z) * 12 / PI_ROUNDED, 24.0);
    *ra_out = r < 0 ? r + 24 : r;
    *dec_out = std::atan2(sdp, std::hypot(x, y)) * 180 / PI_ROUNDED;
}

const char* genv2(const char* name, const char* dflt)
{
    const char* v = name ? std::getenv(name) : nullptr;
    return v ? v : dflt;
}

int imax(int a, int b)
{
    return a > b ? a : b;
}

double dmin(double a, double b)
{
    return a < b ? a : b;
}

double dmax(double a, double b)
{
    return a > b ? a : b;
}
