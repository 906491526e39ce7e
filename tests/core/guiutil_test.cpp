/*
 * Checks the guiutil helpers against fixed tables: cutting blanks in place, right ascension and
 * declination texts with rounding that carries into the next field, the decimal year of a time,
 * precession between epochs, an environment lookup with a default, and the min/max helpers. Each
 * test compares the returned text or number with an exact or near expectation, so a change in
 * rounding or format shows here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/guiutil.h"

namespace {

TEST(CutSpaces, Table)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"   ", " "}, {"  a b  ", "a b"}, {"", ""}, {"x", "x"},
                 {"\tabc\n", "abc"}, {"a  ", "a"}, {"  a", "a"}};
    // Each input is copied into a fresh buffer because cut_spaces works in place. It must return
    // that same buffer, and an all-blank input keeps one space rather than becoming empty.
    for (const auto& c : cases) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(cut_spaces(buf), buf);
        EXPECT_STREQ(buf, c.out) << '"' << c.in << '"';
    }
}

TEST(SkyTexts, RightAscension)
{
    const struct {
        double hours;
        const char* text;
    } cases[] = {
        {23.9999999, " 00:00:0.00"}, {1.5, " 01:30:0.00"}, {12.582222222, " 12:34:56.00"},
        {0, " 00:00:0.00"},
    };
    // Rounding carries upward. 23.9999999 h rounds to 24:00 and wraps to 00:00. 12.582222222 h is
    // 12 h plus 34.9333 min, that is 34 min 56 s. The seconds field has no leading zero, hence
    // "0.00".
    char buf[32];
    for (const auto& c : cases)
        EXPECT_STREQ(alpha_str(buf, c.hours), c.text) << c.hours;
}

// Hours whose seconds come out a hair below zero must not print "-0.00".
TEST(SkyTexts, RightAscensionNeverShowsNegativeSeconds)
{
    char buf[32];
    // Walks every whole minute of the day. h + m / 60.0 is inexact for most m, so seconds found by
    // subtraction can land just below zero.
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m) {
            alpha_str(buf, h + m / 60.0);
            EXPECT_EQ(std::strchr(buf, '-'), nullptr) << buf;
        }
}

TEST(SkyTexts, Declination)
{
    const struct {
        double deg;
        const char* text;
    } cases[] = {{-0.5, "-00:30:00.0"}, {10.9999999, " 11:00:00.0"},
                 {-45.2625, "-45:15:45.0"}, {89.99999, " 90:00:00.0"}};
    // -0.5 keeps its minus although its degree field is 00, so the sign comes from the value
    // itself. 89.99999 rounds up to 90:00:00.0.
    char buf[32];
    for (const auto& c : cases)
        EXPECT_STREQ(delta_str(buf, c.deg), c.text) << c.deg;
    // The expected " 12:3" is the text cut to fit six bytes, terminator included.
    char small[6];
    delta_str(small, 12.5);
    EXPECT_STREQ(small, " 12:3");
}

TEST(Epoch, DecimalYear)
{
    time_t t = 1719835200;  // 2024-07-01 12:00:00 UTC
    // The expected fraction counts 182 whole days of a 366-day year plus 12 of that year's 8784
    // (366 × 24) hours.
    EXPECT_DOUBLE_EQ(get_epoch(t), 2024 + 182.0 / 366 + 12.0 / 8784);
    time_t u = 946684800 + 3599;  // 2000-01-01 00:59:59 UTC: the minutes are not used
    EXPECT_DOUBLE_EQ(get_epoch(u), 2000.0);
    // A zero time does not give 1970.
    EXPECT_GT(get_epoch(0), 2020.0);
}

TEST(Precess, EqualYearsKeepThePosition)
{
    double ra, dec;
    // Equal epochs must return the input exactly, not merely near it.
    precess(5.5, -30.25, 1950, &ra, &dec, 1950);
    EXPECT_EQ(ra, 5.5);
    EXPECT_EQ(dec, -30.25);
}

TEST(Precess, EquatorStar1950To2000)
{
    double ra, dec;
    // A star at 0h on the equator moves about 2.56 minutes of time east and 16.7 arcminutes north
    // over 50 years. The last two checks hold that to 1e-6 hours and degrees.
    precess(0, 0, 1950, &ra, &dec, 2000);
    EXPECT_NEAR(ra * 60, 2.56, 0.005);    // minutes of time
    EXPECT_NEAR(dec * 60, 16.7, 0.005);   // arcmin
    EXPECT_NEAR(ra, 0.0426910, 1e-6);
    EXPECT_NEAR(dec, 0.2783334, 1e-6);
}

// Meeus, Astronomical Algorithms (1998), example 21.b: theta Persei from J2000.0 to
// 2028 Nov 13.19 (JD 2462088.69). Newcomb's rates agree with it to well under 1".
TEST(Precess, AgreesWithMeeusExample)
{
    double ra, dec;
    // The day difference becomes years of 365.25 days, and right ascension in degrees becomes
    // hours by dividing by 15. The tolerance is one arcsecond.
    double year = 2000 + (2462088.69 - 2451545.0) / 365.25;
    precess(41.054063 / 15, 49.227750, 2000, &ra, &dec, year);
    EXPECT_NEAR(ra * 15, 41.547214, 1.0 / 3600);
    EXPECT_NEAR(dec, 49.348483, 1.0 / 3600);
}

TEST(Precess, FiniteNearThePoles)
{
    // At each pole and within hundredths of a degree of it, the output must stay finite, with
    // right ascension in [0, 24) and declination within ±90.
    for (double dec : {90.0, 89.999, 89.995, -89.995, -89.9999, -90.0})
        for (double ra : {0.0, 6.0, 12.0, 18.0, 23.9}) {
            double r, d;
            precess(ra, dec, 2000, &r, &d, 1950);
            EXPECT_TRUE(std::isfinite(r) && std::isfinite(d)) << ra << " " << dec;
            EXPECT_GE(r, 0);
            EXPECT_LT(r, 24);
            EXPECT_LE(std::fabs(d), 90);
            EXPECT_GT(std::fabs(d), 89.6);  // the pole moves by about 0.28 deg in 50 years
        }
}

TEST(Genv, DefaultWhenUnset)
{
    ::setenv("VQ_GUIUTIL_TEST", "set", 1);
    // The variable name belongs to this test alone. Setting it and then unsetting it shows both
    // branches of genv2.
    EXPECT_STREQ(genv2("VQ_GUIUTIL_TEST", "dflt"), "set");
    ::unsetenv("VQ_GUIUTIL_TEST");
    EXPECT_STREQ(genv2("VQ_GUIUTIL_TEST", "dflt"), "dflt");
}

TEST(MinMax, Values)
{
    EXPECT_EQ(imax(-3, 2), 2);
    EXPECT_EQ(dmin(-3.5, 2), -3.5);
    EXPECT_EQ(dmax(-3.5, 2), 2);
}

}  // namespace
