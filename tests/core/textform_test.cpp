/*
 * Checks the text helpers of core/textform.h against fixed expectations, and checks the
 * sexagesimal writer against printf_sexig, a printf-based model run over random and boundary
 * values. The writer comes in three forms: dsexig returns heap text and can replace the text held
 * in a caller's pointer, sexig returns text the tests never free, and sexigw fills a caller's
 * buffer. The tables drive all three with the same row. The remaining tests cover month names,
 * Modified Julian Dates, hex and six-bit coding, the stdout dumps and the growing Dbuf string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/textform.h"

namespace {

// Copies a heap string from the code under test and frees it, so each call site can compare and
// forget; a null result becomes "(null)" so a failure still compares as text.
std::string take(char* s)
{
    std::string r = s ? s : "(null)";
    std::free(s);
    return r;
}

TEST(Dsexig, Table)
{
    // np is the number of fields, and a negative count asks for "+" before values that are not
    // negative; nd is the number of decimals on the last field. For 12.5 with np 3 the value is
    // taken in the last unit, 12.5 × 3600 = 45000, which splits into 12, 30 and 00.
    const struct {
        double val;
        int np, nd;
        const char* text;
    } cases[] = {
        {12.5, 3, 2, "12:30:00.00"},
        {-0.5, 3, 1, "-00:30:00.0"},
        {45, -3, 1, "+45:00:00.0"},
        {23.99999999, 3, 2, "24:00:00.00"},  // the first field is not wrapped
        {-0.0001, 3, 0, "-00:00:00"},        // the sign follows the value
        {-12.5, -3, 0, "-12:30:00"},
        {1.5, 1, 3, "01.500"},
        {0.999999, 3, 2, "01:00:00.00"},  // rounding carries through the fields
        {123.25, 2, 0, "123:15"},         // first field keeps the whole rest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row goes through all three writers, so they must agree character for character.
        EXPECT_EQ(take(dsexig(c.val, c.np, c.nd, nullptr)), c.text);
        EXPECT_STREQ(sexig(c.val, c.np, c.nd), c.text);
        char buf[40];
        sexigw(buf, c.val, c.np, c.nd);
        EXPECT_STREQ(buf, c.text);
    }
}

TEST(Dsexig, DecimalsBeyondTwelveActAsTwelve)
{
    EXPECT_STREQ(sexig(1.25, 1, 20), "01.250000000000");
    EXPECT_EQ(std::string(sexig(1.25, 1, 20)), std::string(sexig(1.25, 1, 12)));
}

TEST(Dsexig, ReplacesTheOldTextInBuf)
{
    char* buf = nullptr;
    // Given a pointer to a null pointer, dsexig stores the new text there, so the return value and
    // buf are the same address.
    char* first = dsexig(1.5, 2, 0, &buf);
    EXPECT_EQ(first, buf);
    char* second = dsexig(2.5, 2, 0, &buf);  // frees the first text
    EXPECT_EQ(second, buf);
    EXPECT_STREQ(buf, "02:30");
    std::free(buf);
}

// Huge and non-finite values must give bounded text, not an overflowed integer.
TEST(Dsexig, HugeAndNonFiniteValuesStayDefined)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {1e300, -1e300, inf, -inf, std::nan("")}) {
        // np also takes zero, a count far past any field limit, and INT_MIN, whose magnitude does
        // not fit in int.
        for (int np : {1, 3, -3, 0, 1000, -2147483647 - 1}) {
            std::string s = take(dsexig(v, np, 12, nullptr));
            EXPECT_FALSE(s.empty());
            EXPECT_LT(std::strlen(sexig(v, np, 12)), 32u);
        }
    }
    // NaN is written as zero with no sign.
    EXPECT_STREQ(sexig(std::nan(""), 3, 1), "00:00:00.0");
}

TEST(Sexigw, NeverWritesPastTheBuffer)
{
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    // The size 6 leaves room for five characters and the terminator, so the text stops at "12:30"
    // and byte 6 keeps its fill.
    sexigw(buf, 6, 12.5, 3, 2);
    EXPECT_STREQ(buf, "12:30");
    EXPECT_EQ(buf[6], 'x');
}

TEST(Decomp, Fields)
{
    // 45296 = 12 × 3600 + 34 × 60 + 56, split off from the last field in base 60; the last row
    // uses base 10, so only the last digit is split off and the first field keeps 214748364.
    EXPECT_EQ(take(decomp(45296, ':', 3, 60)), "12:34:56");
    EXPECT_EQ(take(decomp(7, ':', 1, 60)), "07");
    EXPECT_EQ(take(decomp(366, ' ', 2, 60)), "06 06");
    EXPECT_EQ(take(decomp(2147483647, ':', 2, 10)), "214748364:07");
}

// The text as printf rounds it, as it was long made: the fields by "%02lld" and the
// decimals of the fraction by "%*.*f", taken from the point.
std::string printf_sexig(double val, int np, int nd)
{
    // The field count is the magnitude of np clamped to 1..16; negating in long long keeps INT_MIN
    // from overflowing.
    long long nf = std::clamp(np < 0 ? -static_cast<long long>(np) : np, 1LL, 16LL);
    nd = std::min(nd, 12);
    // NaN reads as zero, and the sign is handled apart from the magnitude through the prefix built
    // below.
    double v = std::isnan(val) ? 0.0 : std::fabs(val);
    // Scales into the unit of the last field: with three fields, 12.5 becomes 45000.
    for (long long k = 1; k < nf; ++k)
        v *= 60.0;
    // Capping at 1e15 keeps the conversion to long long in range, infinities included.
    v = std::min(v, 1e15);
    long long whole;
    std::string dec;
    if (nd <= 0) {
        // With no decimals, the whole count rounds half up.
        whole = static_cast<long long>(v + 0.5);
    } else {
        // Adding half of the last decimal unit decides whether the fraction carries: 59.9996 with
        // nd 3 gives 60, above its integer part 59, so the decimals print as .000 and the carry
        // goes into the fields.
        whole = static_cast<long long>(v + std::pow(10.0, -nd) / 2);
        double base = std::trunc(v);
        if (whole > static_cast<long long>(base)) {
            dec = "." + std::string(nd, '0');
        } else {
            char tmp[32];
            // Width nd+1 prints the fraction as "0.ddd"; skipping the first character keeps
            // ".ddd".
            std::snprintf(tmp, sizeof tmp, "%*.*f", nd + 1, nd, v - base);
            dec = tmp + 1;
        }
    }
    std::vector<long long> f(nf);
    // Fields are taken from the last with % 60, and the first keeps whatever is left, so it is
    // never wrapped: 123.25 with two fields gives 123:15.
    for (long long k = nf - 1; k > 0; --k) {
        f[k] = whole % 60;
        whole /= 60;
    }
    f[0] = whole;
    // Minus goes on any value below zero, and "+" only when np is negative and the value is not;
    // -0.0 and NaN get neither, since they do not compare below zero.
    std::string out = val < 0 ? "-" : np < 0 ? "+" : "";
    for (long long k = 0; k < nf; ++k) {
        char tmp[24];
        // %02lld pads to two digits but never cuts a wider field.
        std::snprintf(tmp, sizeof tmp, "%s%02lld", k ? ":" : "", f[k]);
        out += tmp;
    }
    return out + dec;
}

void expect_as_printf(double val, int np, int nd)
{
    char buf[96];
    sexigw(buf, val, np, nd);
    // hexfloat prints val exactly, so a failing case can be reproduced bit for bit.
    ASSERT_EQ(buf, printf_sexig(val, np, nd))
        << std::hexfloat << val << " np " << np << " nd " << nd;
}

// The decimals round as printf rounds them, also where the last digit is a tie, where
// the fraction rounds up to a whole unit, and next to each rounding boundary.
TEST(Sexigw, RoundsAsPrintfAtEveryBoundary)
{
    std::mt19937_64 gen(55);
    // The top 53 bits of a 64-bit draw, scaled by 2^-53, give a double on [0, 1) with every
    // mantissa bit random.
    auto unit = [&gen] { return (gen() >> 11) * 0x1.0p-53; };
    // nd runs from -1 to 13, so the no-decimal path and the clamp at twelve decimals are both
    // reached.
    for (int nd = -1; nd <= 13; ++nd) {
        // step is one unit of the last decimal, with nd clamped to 0..12 as the writer does.
        double step = std::pow(10.0, -std::min(std::max(nd, 0), 12));
        for (int i = 0; i < 400; ++i) {
            double whole = std::floor(unit() * 100);
            double k = std::floor(unit() / step);
            int bits = std::max(nd, 0) + 1;
            // An odd multiple of 2^-bits has exactly bits binary fraction digits, and so bits
            // decimal digits ending in 5: an exact tie one place beyond nd. With nd 1, bits is 2
            // and tie is 0.25 or 0.75.
            double tie =
                (2 * std::floor(unit() * std::ldexp(1, bits - 1)) + 1) * std::ldexp(1, -bits);
            // f takes a decimal tie, a fraction that rounds up to a whole unit, the exact binary
            // tie, a value on a boundary and a random one.
            for (double f : {(k + 0.5) * step, 1 - step / 2, tie, k * step, unit()}) {
                double v = whole + f;
                // Each value is also tried one ulp either side and negated, so both sides of every
                // boundary and both signs are compared with printf.
                for (double w : {v, std::nextafter(v, 0), std::nextafter(v, 1e9), -v})
                    expect_as_printf(w, 1, nd);
            }
        }
    }
}

// Hours and degrees as the object files and the mask file write them, seconds just
// below 60, signs of zero and the values that are clamped.
TEST(Sexigw, PositionsAsPrintf)
{
    std::mt19937_64 gen(1103);
    auto unit = [&gen] { return (gen() >> 11) * 0x1.0p-53; };
    for (int i = 0; i < 50000; ++i) {
        double ra = unit() * 24, dec = unit() * 180 - 90;
        expect_as_printf(ra, 3, 3);
        expect_as_printf(dec, 3, 2);
        expect_as_printf(dec, -3, 0);
        expect_as_printf(ra, 3, 1);
    }
    const double inf = std::numeric_limits<double>::infinity();
    // np 16 and 17 reach and pass the model's 16-field clamp, and nd 20 passes the twelve-decimal
    // limit.
    for (double v : {0.0, -0.0, 1e-300, -1e-300, 5e-324, -1e-310, 59.9995 / 3600,
                     59.99949999999 / 3600, -(59.995 / 3600), 23 + 59 / 60.0 + 59.9996 / 3600,
                     -27.999999999, 89.99999999, 1e15, 3e15, -1e300, inf, -inf, std::nan("")})
        for (int np : {1, 2, 3, -3, 4, 16, 17})
            for (int nd : {-1, 0, 1, 2, 3, 6, 12, 20})
                expect_as_printf(v, np, nd);
}

TEST(Nmonth, Names)
{
    // Case is ignored and text after the name is allowed, but two letters are too few; unknown,
    // empty and null names give 0.
    const struct {
        const char* name;
        int month;
    } cases[] = {{"december", 12}, {"Ja", 0}, {"JAN", 1}, {"Sept", 9},
                 {"may 3", 5},     {"Foo", 0}, {"", 0},   {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(nmonth(c.name), c.month) << (c.name ? c.name : "null");
}

TEST(Mjdate, EpochsAndRoundTrip)
{
    // The first row is day zero of the count; each round trip back through date4mjd must give the
    // same count, negative ones included.
    EXPECT_EQ(mjdate(1858, 11, 17), 0);
    EXPECT_EQ(mjdate(2000, 1, 1), 51544);
    EXPECT_EQ(mjdate(1995, 10, 10), 50000);
    for (long mjd : {-1000L, 0L, 51544L, 51603L, 60369L, 88000L}) {
        int y, m, d;
        date4mjd(mjd, &y, &m, &d);
        EXPECT_EQ(mjdate(y, m, d), mjd);
    }
    int y, m, d;
    date4mjd(60369, &y, &m, &d);
    // Packing year, month and day into one integer compares all three at once.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
}

TEST(Mjd4cdate, Texts)
{
    EXPECT_EQ(mjd4cdate("Jan 1 2000"), 51544);
    EXPECT_EQ(mjd4cdate("nov 17 1858"), 0);
    // A missing year, an unknown month and a null text all give 0.
    EXPECT_EQ(mjd4cdate("Jan 1"), 0);
    EXPECT_EQ(mjd4cdate(nullptr), 0);
    EXPECT_EQ(mjd4cdate("Xyz 1 2000"), 0);  // unreadable month
}

TEST(Mjd4tm, LocalDate)
{
    time_t t = 946728000;  // 2000-01-01 12:00 UTC; tests run with TZ=UTC
    EXPECT_EQ(mjd4tm(&t), 51544);
}

TEST(Dayntim, Table)
{
    // The text is year-month-day, a comma, and the time cut to hours and minutes. A part missing
    // from the date takes the year and day shown in the second and fourth rows, an unreadable
    // month writes 00, and a null time leaves nothing after the comma.
    const struct {
        const char* date;
        const char* tfld;
        const char* text;
    } cases[] = {
        {"Mar 5 2015", "10:45:12", "2015-03-05,10:45"},
        {"Mar", "10:45", "2007-03-22,10:45"},
        {"Foo 5 2015", "1", "2015-00-05,1"},
        {nullptr, "10:45", "2007-00-22,10:45"},
        {"Dec 31 1999", nullptr, "1999-12-31,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(take(dayntim(c.date, c.tfld)), c.text);
    // An extreme day and year would need more digits than the result holds, so the text is cut to
    // 19 characters.
    std::string big = take(dayntim("Jan 2147483647 -2147483647", "12:00"));
    EXPECT_EQ(big.size(), 19u);  // bounded to the 20-byte string
}

TEST(Hex2bin, Pairs)
{
    unsigned char b[4] = {9, 9, 9, 9};
    // A trailing single digit counts as one byte, so "0a1" fills two bytes and b[2] is untouched.
    EXPECT_EQ(hex2bin("0a1", b, 4), 2);
    EXPECT_EQ(b[0], 0x0a);
    EXPECT_EQ(b[1], 0x01);
    EXPECT_EQ(b[2], 9);

    unsigned char c[3] = {9, 9, 9};
    // A non-hex pair writes 0 and is not counted, so "FFzz10" fills three bytes but returns 2; in
    // the next call the size 1 stops after one byte.
    EXPECT_EQ(hex2bin("FFzz10", c, 3), 2);
    EXPECT_EQ(c[0], 0xff);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 0x10);
    EXPECT_EQ(hex2bin("0102", c, 1), 1);
    EXPECT_EQ(hex2bin("", c, 3), 0);
    EXPECT_EQ(hex2bin(nullptr, c, 3), 0);
}

TEST(Sixbit, Alphabet)
{
    // The alphabet runs digits, upper case, lower case, '.', '_'; values above 63 use their low
    // six bits, so 69 gives '5'.
    EXPECT_EQ(sixbc(0), '0');
    EXPECT_EQ(sixbc(10), 'A');
    EXPECT_EQ(sixbc(36), 'a');
    EXPECT_EQ(sixbc(62), '.');
    EXPECT_EQ(sixbc(63), '_');
    EXPECT_EQ(sixbc(64 + 5), '5');
    for (int v = 0; v < 64; ++v)
        EXPECT_EQ(bcsix(sixbc(v)), v);
    for (char c : {' ', '!', '#', '(', ')', '+', '-', '\0'})
        EXPECT_EQ(bcsix(c), -1) << int(c);
}

TEST(Sixbit, Lengths)
{
    for (int n : {1, 20, 120}) {
        std::vector<unsigned char> b(n, 0xa5);
        std::vector<char> s(six_len(n) + 1);
        // The length is 8n/6 rounded up: 1 byte gives 2 characters, 20 give 27 and 120 give 160.
        int expect = n == 1 ? 2 : n == 20 ? 27 : 160;
        EXPECT_EQ(six4bin(s.data(), b.data(), n), expect);
        EXPECT_EQ(std::strlen(s.data()), static_cast<size_t>(expect));
    }
    char s[4] = "xyz";
    unsigned char b[1] = {1};
    EXPECT_EQ(six4bin(s, b, 0), 0);
    EXPECT_EQ(six4bin(nullptr, b, 1), 0);
}

// Most significant bit first, the last group padded with zeros.
TEST(Sixbit, BitOrder)
{
    char s[3];
    // 0xFC is 111111 00: the first character is 63, and the last two bits padded with four zeros
    // give 0; 0x03 gives 000000, then 11 0000, which is 48.
    unsigned char hi[1] = {0xFC}, lo[1] = {0x03};
    six4bin(s, hi, 1);
    EXPECT_EQ(bcsix(s[0]), 63);
    EXPECT_EQ(bcsix(s[1]), 0);
    six4bin(s, lo, 1);
    EXPECT_EQ(bcsix(s[0]), 0);
    EXPECT_EQ(bcsix(s[1]), 48);
}

TEST(Sixbit, RandomRoundTrips)
{
    std::mt19937 gen(20240229);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 1; n <= 130; ++n) {
        // out starts as 0x5a, so a byte the decoder fails to write shows up as a mismatch.
        std::vector<unsigned char> in(n), out(n, 0x5a);
        for (auto& b : in)
            b = static_cast<unsigned char>(byte(gen));
        std::vector<char> s(six_len(n) + 1);
        six4bin(s.data(), in.data(), n);
        EXPECT_EQ(six2bin(s.data(), out.data(), n), n) << n;
        EXPECT_EQ(in, out) << n;
    }
}

TEST(Sixbit, BadCharacterLowersTheCount)
{
    std::vector<unsigned char> in(20, 0x3c), out(20);
    char s[28];
    six4bin(s, in.data(), 20);
    for (int i = 0; i < 27; ++i) {
        std::string t = s;
        // A single bad character, wherever it falls, must cost at least one byte.
        t[i] = '!';
        EXPECT_LT(six2bin(t.c_str(), out.data(), 20), 20) << i;
    }
    EXPECT_EQ(six2bin("!!!!!!!!", out.data(), 2), 0);  // never negative
    EXPECT_EQ(six2bin(s, out.data(), 0), 0);
    EXPECT_EQ(six2bin(nullptr, out.data(), 20), 0);
    EXPECT_EQ(six2bin("A", out.data(), 20), 1);  // a short text gives fewer bytes
}

TEST(Dumps, Layout)
{
    std::vector<unsigned char> d(40);
    for (int i = 0; i < 40; ++i)
        d[i] = static_cast<unsigned char>(i);
    testing::internal::CaptureStdout();
    // The title is cut to nine characters, a hex line holds 32 bytes, and the dump continues under
    // it after 11 spaces; a null buffer prints a fixed notice, and cdstr wraps its text after 60
    // characters with a 13-space continuation.
    hdstr("checksum-long", d.data(), 40);
    hdstr(nullptr, nullptr, 0);
    cdstr("t", std::string(61, 'x').c_str());
    std::string out = testing::internal::GetCapturedStdout();
    std::string hex1, hex2;
    for (int i = 0; i < 32; ++i)
        hex1 += "0123456789abcdef"[i / 16], hex1 += "0123456789abcdef"[i % 16];
    hex2 = "2021222324252627";
    std::string expect = " checksum-: " + hex1 + "\n" + std::string(11, ' ') + hex2 + "\n" +
                         " -hdstr-: has no data.\n" + std::string(10, ' ') + "t: " +
                         std::string(60, 'x') + "\n" + std::string(13, ' ') + "x\n";
    EXPECT_EQ(out, expect);
}

TEST(Dsadd, GrowsInStepsOf64)
{
    Dbuf d{nullptr, 0};
    // Dsadd counts the terminator: 10 characters need 11 bytes, one block of 64. Adding 54 makes
    // 64 characters and 65 bytes, so a second block. Adding 200 needs 265 bytes, and 320 is the
    // first multiple of 64 to hold that.
    Dsadd(&d, "0123456789");
    EXPECT_EQ(d.size, 64);
    Dsadd(&d, std::string(54, 'y').c_str());
    EXPECT_EQ(d.size, 128);
    EXPECT_EQ(std::strlen(d.buf), 64u);
    Dsadd(&d, "");
    Dsadd(&d, nullptr);
    EXPECT_EQ(d.size, 128);
    Dsadd(&d, std::string(200, 'z').c_str());
    EXPECT_EQ(d.size, 128 + 192);  // the smallest multiple of 64 that fits
    EXPECT_EQ(std::string(d.buf).substr(0, 10), "0123456789");
    std::free(d.buf);
}

}  // namespace
