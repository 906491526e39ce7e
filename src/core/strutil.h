// Trimming, joining and copying of strings, the value parsers of text fields and
// the text form of version numbers. Strings handed out are malloc'd and freed by
// the caller, except the static buffers of cfilename and vstr (valid until the
// next call).
#pragma once

#include <cstddef>
#include <string>

#include "core/vqtypes.h"

// True when c is one of the characters of set; NUL and a null set never match.
bool inset(char c, const char* set);

// The UTF-8 byte-order mark, which text files may begin with and which is no text.
constexpr char BOM[] = "\xEF\xBB\xBF";
// Bytes of a byte-order mark at the start of s: 3 or 0 (also for null).
size_t bom_len(const char* s);

// In place: drop trailing / leading / both kinds of characters of `space`.
void trimend(char* a, const char* space);
void trimbeg(char* a, const char* space);
void trims(char* a, const char* space);

// Copy of a; null for null or "".
char* dynamstr(const char* a);
// The first min(n, strlen) characters of s; null s gives "" (never null).
char* kstrndup(const char* s, size_t n);
// pfx without trailing blanks/tabs followed by nam without leading ones; null when
// nam is null and pfx null or blank.
char* dyncat(const char* pfx, const char* nam);
// Directory and file name joined with exactly one '/' ("dir" + null gives "dir/";
// an empty directory gives the name alone).
char* fncat(const char* pfx, const char* nam);
// *a becomes dyncat(*a, b); the old string is freed. Returns a.
char** xcat(char** a, const char* b);
// The text printf would print for f and its arguments.
std::string strfmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// In place through toupper; returns s.
char* upcase(char* s);

// Name part of a path: after the last '/', up to the first '.', at most 31
// characters, in a static buffer; "" for null.
char* cfilename(const char* fspec);
// Used length of a fixed field: k less its trailing NUL bytes.
size_t szx(const char* x, int k);
// Copies the letters and digits of src into dest (cap bytes with the NUL); null
// src gives "". Returns dest.
char* cpyan(char* dest, size_t cap, const char* src);
template <size_t N>
char* cpyan(char (&dest)[N], const char* src)
{
    return cpyan(dest, N, src);
}
// The file-name characters (ASCII letters and digits, '+', '-', '_') among the first
// n characters of s, in order; "" for null s. Names of output files are made of
// these only, so that a name taken from a file cannot lead out of the folder.
std::string fstem(const char* s, size_t n = std::string::npos);

// Value parsers of a text field; a null field or one that does not scan gives 0.
// posvalue reads sexagesimal text: "-12:30:36" is -12.51, each ':' field weighs a
// sixtieth of the one before, a leading '-' (after white space) negates the rest.
double posvalue(const char* field);
// Characters at the start of s that read as a decimal number, [+-]digits[.digits]
// [e[+-]digits], its value in *v; 0 when none reads. Hexadecimal, "inf" and "nan"
// are no decimals, and no blank is skipped.
size_t decimal_len(const char* s, double* v);
// What posread found in a position besides its value: the number of its ':'
// fields, and the first field after the first that reads 60 or more (its number,
// 2 for the minutes, 0 when there is none), with its value and its place in the text;
// and the first field before the last that holds a fraction ("03.5:30": its number,
// 0 for none) with its place.
struct posparts {
    int fields = 0;
    int sixty = 0;
    double sixval = 0;
    size_t at = 0, len = 0;
    int fraction = 0;
    size_t frac_at = 0, frac_len = 0;
    // Seconds of exactly 60 in a position of three fields, to which catalogues
    // round: the readers take them as the next minute, and tell so.
    bool next_minute() const { return sixty == 3 && fields == 3 && sixval == 60; }
};
// The value of a text read whole as a decimal number or as colon-separated
// sexagesimal fields after one sign ("-27:50:34.1", "150:30"), as posvalue reads
// it; false, *v untouched, when any part of the text does not read so. Its fields
// go to *parts when given.
bool posread(const char* text, double* v, posparts* parts = nullptr);
// How a text read as a number of a range: taken, no number of the reader's form at
// all, or a number outside the range.
enum numread { NUM_TAKEN, NUM_NOT, NUM_OUTSIDE };
// A decimal whole number, optionally signed ("-3", "+7"), that is the whole text and
// lies within lo..hi, in *v (untouched unless taken). Blanks, hexadecimal, fractions
// and exponents are no whole numbers; digits beyond a long are outside any range.
numread wholeint(const char* text, long lo, long hi, long* v);
// A decimal number of decimal_len's form that is the whole text, in *v (untouched
// when false): no blanks, hexadecimal, "inf" or "nan". One beyond a double reads
// as infinite, which a caller's range then refuses.
bool decimalval(const char* text, double* v);
int intvalue(const char* field);
double floatvalue(const char* field);
// "%lf %lf"; a single number gives both components.
vect2 vect2value(const char* field);

// Version numbers as text: "%.4f" less trailing zeros while more than two decimals
// remain (4.7 gives "4.70"). fvstr hands out a new string, vstr a static buffer;
// combinev joins a's text with b's from its decimal point on ("4.70.93").
char* fvstr(float a);
char* vstr(float a);
char* combinev(float a, float b);
