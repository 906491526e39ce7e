#include "core/astro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "core/vecmath.h"

namespace {

constexpr double DEG = M_PI / 180;

int idx(const char* abbr)
{
    for (int i = 0; i < 90; ++i)
        if (std::strcmp(Cnam[i].a, abbr) == 0)
            return i;
    ADD_FAILURE() << "no constellation " << abbr;
    return -1;
}

std::string english(int x)
{
    char* s = English(x);
    std::string r = s;
    std::free(s);
    return r;
}

// Julian dates of Meeus, Astronomical Algorithms (1998), Table 7.a and Examples 7.a-7.b,
// at 0h UT; before 1582 October 15 the dates are of the Julian calendar.
TEST(Astro, JulianDatesOfPublishedExamples)
{
    struct {
        int y, m, d;
        double jd0;
    } cases[] = {
        {2000, 1, 1, 2451544.5},  {1999, 1, 1, 2451179.5},  {1987, 1, 27, 2446822.5},
        {1988, 1, 27, 2447187.5}, {1900, 1, 1, 2415020.5},  {1600, 1, 1, 2305447.5},
        {1600, 12, 31, 2305812.5}, {1858, 11, 17, 2400000.5}, {1957, 10, 4, 2436115.5},
        {837, 4, 10, 2026871.5},  {-123, 12, 31, 1676496.5}, {-122, 1, 1, 1676497.5},
        {-1000, 2, 29, 1355866.5}, {-4712, 1, 1, -0.5},    {333, 1, 27, 1842712.5},
        {1582, 10, 4, 2299159.5},  {1582, 10, 15, 2299160.5},
    };
    for (auto& c : cases) {
        bool julian = c.y < 1582 || (c.y == 1582 && (c.m < 10 || (c.m == 10 && c.d < 15)));
        long dn = julian ? jdJ(c.y, c.m, c.d) : jdG(c.y, c.m, c.d);
        EXPECT_EQ(dn, static_cast<long>(c.jd0 - 0.5)) << c.y << "-" << c.m << "-" << c.d;
        Date D = Djd(dn, julian);
        EXPECT_EQ(D.year, c.y);
        EXPECT_EQ(D.month, c.m);
        EXPECT_EQ(D.day, c.d);
        if (!julian) {
            EXPECT_EQ(jdate(c.y, c.m, c.d), c.jd0);
        }
    }
    EXPECT_EQ(jdJ(2000, 1, 1), 2451557);
    EXPECT_EQ(Jyear(2451545.0), 2000.0);
}

TEST(Astro, CalendarDateOfJulianDate)
{
    struct {
        double jd;
        int y, m, d;
    } cases[] = {{2451545.0, 2000, 1, 1}, {2451544.49, 1999, 12, 31},
                 {2451544.5, 2000, 1, 1}, {2436116.31, 1957, 10, 4}};
    for (auto& c : cases) {
        int y, m, d;
        jd2date(c.jd, &y, &m, &d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.jd;
    }
}

TEST(Astro, DayOfWeek)
{
    EXPECT_EQ(dow(jdG(2024, 2, 29)), 4);  // Thursday
    EXPECT_EQ(dow(jdG(2000, 1, 1)), 6);   // Saturday
    EXPECT_EQ(dow(jdG(1954, 6, 30)), 3);  // Wednesday (Meeus Example 7.e)
}

// Every day from 1600 to 2400 in both calendars: day numbers and dates go one to one,
// and consecutive day numbers are consecutive dates (1900-02-28 to 1900-03-01 included).
TEST(Astro, DayNumbersRoundTrip)
{
    for (int cal = 0; cal < 2; ++cal) {
        long first = cal ? jdJ(1600, 1, 1) : jdG(1600, 1, 1);
        long last = cal ? jdJ(2400, 12, 31) : jdG(2400, 12, 31);
        Date prev = Djd(first - 1, cal);
        for (long jd = first; jd <= last; ++jd) {
            Date D = Djd(jd, cal);
            ASSERT_EQ(cal ? jdJ(D.year, D.month, D.day) : jdG(D.year, D.month, D.day), jd);
            bool next_day = D.year == prev.year && D.month == prev.month && D.day == prev.day + 1;
            bool next_month = D.day == 1 && ((D.year == prev.year && D.month == prev.month + 1) ||
                                             (D.year == prev.year + 1 && D.month == 1 && prev.month == 12));
            ASSERT_TRUE(next_day || next_month) << jd;
            prev = D;
        }
    }
    Date leap = Djd(jdG(1900, 2, 28) + 1, 0);
    EXPECT_EQ(leap.month * 100 + leap.day, 301);
    leap = Djd(jdG(2000, 2, 28) + 1, 0);
    EXPECT_EQ(leap.month * 100 + leap.day, 229);
}

// Mean sidereal time at 0h UT: at J2000.0 the constant term alone; 1987 April 10 is
// Meeus Example 12.a (13h10m46.3668s), a date before 1999 where the sum is negative.
TEST(Astro, SiderealTimeAtZeroHours)
{
    EXPECT_NEAR(gst0(2451545.0), 0.2790572733, 1e-10);
    EXPECT_NEAR(gst0(2446895.5) * 86400, 13 * 3600 + 10 * 60 + 46.3668, 1e-3);
    EXPECT_NEAR(gst0(2440587.5), 0.2784156589, 1e-9);  // 1970-01-01, about 6h40m55s
    for (double jd = 2400000.5; jd < 2500000; jd += 997.25) {
        double g = gst0(jd);
        EXPECT_GE(g, 0);
        EXPECT_LT(g, 1);
    }
}

// Meeus Example 21.b: theta Persei from J2000.0 to 2028 November 13.19 TD.
TEST(Astro, PrecessionOfPublishedExample)
{
    double a, d;
    hdprec(&a, &d, Jyear(2462088.69), 41.054063 / 15, 49.227750, 2000.0);
    EXPECT_NEAR(a * 15, 41.547214, 2e-6);
    EXPECT_NEAR(d, 49.348483, 2e-6);
}

TEST(Astro, PrecessionMatrixAndRoundTrip)
{
    std::mt19937 g(42);
    std::uniform_real_distribution<double> u(-1, 1);
    vect3 p[3];
    pmatrix(p, 2050.0, 1950.0);
    for (int n = 0; n < 100; ++n) {
        vect3 v = norm3vect({u(g), u(g), u(g)});
        vect3 w = prec(2050.0, v, 1950.0);
        vect3 m = mmult3(p, v);
        EXPECT_NEAR(dist3(w, m), 0, 1e-15);
        vect3 back = prec(1950.0, w, 2050.0);
        EXPECT_LT(dist3(back, v), 1e-9);
    }
    vect3 same = prec(2000.0, {0.6, 0, 0.8}, 2000.0);
    EXPECT_EQ(same.x, 0.6);
    EXPECT_EQ(same.z, 0.8);
}

// Edlén (1953): standard air (15 C, 760 mmHg) at 5000 A has (n - 1) 10^8 = 27896.
TEST(Astro, RefractivityOfStandardAir)
{
    EXPECT_NEAR(ndxref(5000, 760, 15), 2.7896e-4, 5e-9);
    // Lower pressure and higher temperature both thin the air.
    EXPECT_LT(ndxref(5000, 575, 15), ndxref(5000, 760, 15));
    EXPECT_LT(ndxref(5000, 760, 25), ndxref(5000, 760, 15));
    EXPECT_GT(ndxref(4000, 760, 15), ndxref(6000, 760, 15));
}

TEST(Astro, AltAzimuthTriangle)
{
    struct {
        double h, d, g, az, zd, pa;  // degrees
    } cases[] = {
        {0, -20, -30, 0, 10, 180},    // on the meridian north of the zenith, southern site
        {0, 10, 30, 180, 20, 0},      // on the meridian south of the zenith, northern site
        {90, 0, 0, -90, 90, 90},      // setting due west at the equator
        {-90, 0, 0, 90, 90, -90},     // rising due east
        {0, 90, 40, 0, 50, 180},      // the pole is due north at the latitude's height
    };
    for (auto& c : cases) {
        double az, zd, pa, da, dz, dp;
        dntri(&az, &zd, &pa, &da, &dz, &dp, c.h * DEG, c.d * DEG, c.g * DEG);
        EXPECT_NEAR(fdifmod(az / DEG, c.az, 360), 0, 1e-9) << c.h << " " << c.d << " " << c.g;
        EXPECT_NEAR(zd / DEG, c.zd, 1e-9);
        EXPECT_NEAR(fdifmod(pa / DEG, c.pa, 360), 0, 1e-9);
    }
    double az, zd, pa, da, dz, dp;
    dntri(&az, &zd, &pa, &da, &dz, &dp, 0, -29 * DEG, -29 * DEG);
    EXPECT_EQ(zd, 0);
    EXPECT_TRUE(std::isfinite(da) && std::isfinite(dz) && std::isfinite(dp));
}

// The rates are derivatives by hour angle: compare with central differences.
TEST(Astro, AltAzimuthRatesMatchDifferences)
{
    std::mt19937 gen(2024);
    std::uniform_real_distribution<double> uh(-M_PI, M_PI), ud(-80 * DEG, 80 * DEG),
        ug(-70 * DEG, 70 * DEG);
    const double step = 1e-6;
    int tested = 0;
    while (tested < 200) {
        double h = uh(gen), d = ud(gen), g = ug(gen);
        double az, zd, pa, da, dz, dp, az1, zd1, pa1, az2, zd2, pa2, x;
        dntri(&az, &zd, &pa, &da, &dz, &dp, h, d, g);
        if (zd < 5 * DEG)
            continue;  // near the zenith azimuth and angle turn too fast to difference
        dntri(&az1, &zd1, &pa1, &x, &x, &x, h - step, d, g);
        dntri(&az2, &zd2, &pa2, &x, &x, &x, h + step, d, g);
        double tol = 1e-5 * (1 + std::fabs(da) + std::fabs(dp));
        EXPECT_NEAR(da, fdifmod(az2, az1, 2 * M_PI) / (2 * step), tol) << h << " " << d << " " << g;
        EXPECT_NEAR(dz, (zd2 - zd1) / (2 * step), 1e-6) << h << " " << d << " " << g;
        EXPECT_NEAR(dp, fdifmod(pa2, pa1, 2 * M_PI) / (2 * step), tol) << h << " " << d << " " << g;
        ++tested;
    }
}

TEST(Astro, DifferentialRefraction)
{
    vect2 zp = pol2vec(0.5, 1.0);
    vect2 r = difref({0, 0}, zp);
    EXPECT_NEAR(r.x, 0, 1e-15);
    EXPECT_NEAR(r.y, 0, 1e-15);
    // A point 0.01 rad towards the zenith: refraction goes as tan z, less of it there.
    vect2 t = difref({0.01, 0}, {0.5, 0});
    EXPECT_NEAR(t.x, std::tan(0.49) - std::tan(0.5), 1e-12);
    EXPECT_NEAR(t.y, 0, 1e-12);
}

TEST(Astro, ConstellationTables)
{
    EXPECT_EQ(Tbound[0].lo, 0);
    EXPECT_EQ(Tbound[0].hi, 86400);
    EXPECT_EQ(Tbound[0].dc, 21601);
    EXPECT_EQ(Tbound[0].cs, 0);
    struct {
        int lo, hi, dc;
        const char* c;
    } first[] = {{0, 86400, 21120, "UMi"}, {28800, 52200, 20760, "UMi"},
                 {75600, 82800, 20680, "UMi"}, {64800, 75600, 20640, "UMi"},
                 {0, 28800, 20400, "Cep"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Tbound[i + 1].lo, first[i].lo) << i + 1;
        EXPECT_EQ(Tbound[i + 1].hi, first[i].hi) << i + 1;
        EXPECT_EQ(Tbound[i + 1].dc, first[i].dc) << i + 1;
        EXPECT_EQ(Tbound[i + 1].cs, idx(first[i].c)) << i + 1;
    }
    EXPECT_EQ(Tbound[357].dc, -21601);
    EXPECT_EQ(Tbound[357].cs, idx("Oct"));
    std::set<int> seen;
    for (int i = 1; i < 358; ++i) {
        EXPECT_LE(Tbound[i].dc, Tbound[i - 1].dc) << i;
        EXPECT_LT(Tbound[i].lo, Tbound[i].hi) << i;
        EXPECT_GE(Tbound[i].lo, 0);
        EXPECT_LE(Tbound[i].hi, 86400);
        seen.insert(Tbound[i].cs);
    }
    EXPECT_EQ(seen.size(), 89u);  // every constellation, both halves of Serpens
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_STREQ(Cnam[0].a, "---");
    EXPECT_STREQ(Cnam[0].n, "??");
    EXPECT_EQ(idx("UMi"), 85);
    EXPECT_EQ(idx("Oct"), 58);
    EXPECT_EQ(idx("Ser1"), 76);
    EXPECT_EQ(idx("Ser2"), 77);
    for (int i = 2; i < 90; ++i)  // Latin names in alphabetical order
        EXPECT_LT(std::strcmp(Cnam[i - 1].n, Cnam[i].n), 0) << Cnam[i].n;
}

// J2000 places of bright stars (Bright Star Catalogue) and of M31; Vega also at its
// B1950 place.
TEST(Astro, ConstellationOfKnownPositions)
{
    struct {
        double ra, dec, eq;
        const char* c;
    } cases[] = {
        {5.5, 0, 2000, "Ori"},
        {0.7122, 41.2692, 2000, "And"},          // M31
        {0.1398, 29.0906, 2000, "And"},          // Alpheratz, on the Pegasus square
        {18.6156, 38.7836, 2000, "Lyr"},         // Vega
        {18.5874, 38.7361, 1950, "Lyr"},         // Vega, B1950
        {6.7525, -16.7161, 2000, "CMa"},         // Sirius
        {16.4901, -26.4320, 2000, "Sco"},        // Antares
        {12.4433, -63.0991, 2000, "Cru"},        // Acrux
        {6.3992, -52.6957, 2000, "Car"},         // Canopus
        {14.6600, -60.8340, 2000, "Cen"},        // alpha Centauri
        {22.9608, -29.6222, 2000, "PsA"},        // Fomalhaut
        {1.6286, -57.2368, 2000, "Eri"},         // Achernar
        {0.4381, -42.3061, 2000, "Phe"},         // Ankaa
        {14.2610, 19.1824, 2000, "Boo"},         // Arcturus
        {17.2441, 14.3903, 2000, "Her"},         // Rasalgethi
        {17.5822, 12.5600, 2000, "Oph"},         // Rasalhague
        {15.7378, 6.4256, 2000, "Ser1"},         // Unukalhai, Serpens Caput
        {18.3551, -2.8988, 2000, "Ser2"},        // eta Serpentis, Serpens Cauda
        {2.5303, 89.2641, 2000, "UMi"},          // Polaris
        {21.1465, -88.9565, 2000, "Oct"},        // sigma Octantis
    };
    for (auto& c : cases)
        EXPECT_STREQ(Cnam[ConIndex(c.ra, c.dec, c.eq)].a, c.c) << c.ra << " " << c.dec;
}

TEST(Astro, ConstellationNearThePoles)
{
    for (double ra = 0; ra < 24; ra += 0.25) {
        EXPECT_EQ(ConIndex(ra, 89.5, 2000), idx("UMi")) << ra;
        EXPECT_EQ(ConIndex(ra, -89.9, 2000), idx("Oct")) << ra;
    }
}

// A strip's southern limit at -3.25 (1875): 3.6" above it is Serpens Caput, 3.6" below is
// Libra. A declination cut to whole units of 15" would put both in Serpens.
TEST(Astro, ConstellationKeepsFractionsOfTheStripUnit)
{
    EXPECT_EQ(ConIndex(15.5, -3.25 + 0.001, 1875), idx("Ser1"));
    EXPECT_EQ(ConIndex(15.5, -3.25 - 0.001, 1875), idx("Lib"));
}

TEST(Astro, EnglishNames)
{
    struct {
        int x;
        const char* want;
    } cases[] = {
        {0, "[The Unknown Constellation]"}, {idx("Com"), "[Berenice's Hair]"},
        {idx("Men"), "[Table Mountain]"},    {idx("Her"), "[Hercules]"},
        {idx("Phe"), "[The Phoenix]"},       {idx("And"), "[The Chained Maiden]"},
        {idx("Ser2"), "[The Snake (tail)]"}, {90, ""},
        {-1, ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(english(c.x), c.want) << c.x;
}

TEST(Astro, ConstellNamesIsBounded)
{
    char buf[CONSTELL_NAMES_SIZE];
    ConstellNames(buf, 0.7122, 41.2692, 2000);
    EXPECT_STREQ(buf, "Andromeda [The Chained Maiden]");
    char small[10];
    ConstellNames(small, 0.7122, 41.2692, 2000);
    EXPECT_STREQ(small, "Andromeda");
    // The longest text of all fits the advertised size.
    size_t longest = 0;
    for (int i = 0; i < 90; ++i) {
        std::string s = std::string(Cnam[i].n) + " " + english(i);
        longest = std::max(longest, s.size());
    }
    EXPECT_LT(longest, CONSTELL_NAMES_SIZE);
}

TEST(Astro, BaseSixtyFourDigits)
{
    struct {
        int v;
        char c;
    } out[] = {{-1, '.'}, {0, '0'}, {9, '9'}, {10, 'A'}, {35, 'Z'}, {36, 'a'}, {61, 'z'}, {62, '~'}, {63, '~'}};
    for (auto& o : out)
        EXPECT_EQ(exchar(o.v), o.c) << o.v;
    struct {
        char c;
        int v;
    } in[] = {{'0', 0}, {'Z', 35}, {'x', 59}, {'~', 63}, {'.', -2}, {'/', -1}, {' ', -3},
              {':', 62}, {'_', 62}, {'\x7f', 62}, {'\x80', -3}, {'\xff', -3}};
    for (auto& i : in)
        EXPECT_EQ(charex(i.c), i.v) << static_cast<int>(static_cast<unsigned char>(i.c));
}

TEST(Astro, TimeStamps)
{
    struct {
        time_t t;
        const char* s;
    } cases[] = {{1709211959, "240229.D5x"}, {1167955200, "070105.000"}, {0, "700101.000"}};
    for (auto& c : cases) {
        EXPECT_STREQ(tmstamp(c.t), c.s);
        EXPECT_EQ(unstamp(c.s), c.t) << c.s;
    }
    EXPECT_EQ(unstamp("garbage"), -1);
    EXPECT_EQ(unstamp("240229"), -1);
    time_t t = 0;
    std::string now = timestamp(&t);
    EXPECT_NE(t, 0);
    EXPECT_EQ(now, tmstamp(t));
}

TEST(Astro, TimeStampOfAnImpossibleTime)
{
    char* s = tmstamp(std::numeric_limits<time_t>::max());
    EXPECT_EQ(std::strlen(s), 10u);
    EXPECT_EQ(unstamp(s), -1);
}

// Stamps are UTC whatever the local zone.
TEST(Astro, UnstampIgnoresTheLocalZone)
{
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "America/Santiago", 1);
    tzset();
    time_t feb = unstamp("240229.D5x");  // summer time there
    time_t jul = unstamp("240715.C00");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(feb, 1709211959);
    EXPECT_EQ(jul, 1721044800);
}

}  // namespace
