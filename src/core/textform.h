// Text forms of numbers that are not plain decimals: sexagesimal angles and times,
// calendar dates and Modified Julian Dates, hex and six-bit text of byte strings,
// two debugging dumps and the growing text buffer.
#pragma once

#include <cstddef>
#include <ctime>

#include "core/vqtypes.h"

// Sexagesimal text. Fields are "%02d" joined by a separator, most significant first;
// the first field keeps the whole rest. np fields (a negative np asks for a '+' on
// positive values), nd decimals on the last field (at most 12). NaN prints as 0;
// magnitudes beyond 1e15 units of the last field (infinity too) are clamped there,
// and 1 to 16 fields are made, so no value can overflow the integer fields.
char* decomp(int i, char s, int n, int r);
char* dsexig(double val, int np, int nd, char** buf);
char* sexig(double val, int np, int nd);  // static 32-byte buffer
void sexigw(char* buf, std::size_t size, double val, int np, int nd);
template <std::size_t N>
inline void sexigw(char (&buf)[N], double val, int np, int nd)
{
    sexigw(buf, N, val, np, nd);
}

// Dates. MJD is the Julian date at 0h UT less 2400000.5 (1858-11-17 is 0). Texts
// of a date are month name, day and year, e.g. "Mar 5 2015".
int nmonth(const char* name);
long mjdate(int y, int m, int d);
void date4mjd(long mjd, int* year, int* month, int* day);
long mjd4cdate(const char* date);
long mjd4tm(const time_t* now);
char* dayntim(const char* date, const char* tfld);

// Hex text: pairs of digits, a one-digit last pair for odd lengths.
int hex2bin(const char* hx, unsigned char* bn, int n);

// Six-bit text: bytes packed most significant bit first into groups of six bits,
// the last group padded with zeros; n bytes give (8n + 5)/6 characters. The
// alphabet, in value order, is 0-9, A-Z, a-z, '.', '_'. Every checksum and
// signature already written depends on this order: never change it.
constexpr char SIXBIT_ALPHABET[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._";
constexpr int six_len(int n) { return n > 0 ? static_cast<int>((8LL * n + 5) / 6) : 0; }
char sixbc(int c);
int bcsix(char c);
int six4bin(char* sx, const unsigned char* bn, int n);  // sx holds six_len(n) + 1
int six2bin(const char* sx, unsigned char* bn, int n);

// Debugging dumps to standard output.
void hdstr(const char* title, const unsigned char* dat, int n);
void cdstr(const char* title, const char* dat);

// Appends str to the growing buffer, which grows in steps of 64 bytes.
void Dsadd(Dbuf* d, const char* str);
