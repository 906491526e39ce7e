// General helpers of the interactive programs: trimming, sky-window coordinate
// texts, the decimal year, a 1900-based precession, environment lookup, min/max.
#pragma once

#include <cstddef>
#include <ctime>

char* cut_spaces(char* line);

// " hh:mm:s.ss" of a right ascension in hours and "sdd:mm:ss.s" of a declination
// in degrees, each bounded by the buffer's size.
char* alpha_str(char* buffer, std::size_t size, double hours);
char* delta_str(char* buffer, std::size_t size, double degrees);
template <std::size_t N>
inline char* alpha_str(char (&buffer)[N], double hours)
{
    return alpha_str(buffer, N, hours);
}
template <std::size_t N>
inline char* delta_str(char (&buffer)[N], double degrees)
{
    return delta_str(buffer, N, degrees);
}

double get_epoch(time_t t);
void precess(double ra, double dec, double e_in, double* ra_out, double* dec_out,
             double e_out);
const char* genv2(const char* name, const char* dflt);
int imax(int a, int b);
double dmin(double a, double b);
double dmax(double a, double b);
