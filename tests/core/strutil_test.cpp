/*
 * Tests the string and number helpers: set membership and in-place trimming, heap copies and joins
 * that drop blanks at the seam, file-name stems, letter-and-digit copies held to the buffer's
 * size, sexagesimal positions, strict readers for decimals and positions with their reports on odd
 * fields, and version texts. Every heap result goes through own, which frees it and turns null
 * into "(null)", so a null result compares as text in the same tables as real strings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/strutil.h"

namespace {

// Takes ownership of a malloc'd string; "(null)" for null.
std::string own(char* s)
{
    // The guard frees the string after the std::string copy is made. This holds for null too,
    // since free accepts it.
    std::unique_ptr<char, decltype(&free)> g(s, &free);
    return s ? s : "(null)";
}

}  // namespace

TEST(Strings, SetMembershipNeverMatchesNul)
{
    EXPECT_TRUE(inset(' ', " \t"));
    // inset is false for '\0' although strchr finds the terminator of any set, and false for a
    // null set. trimend needs this so the terminator never counts as a trimmable byte.
    EXPECT_FALSE(inset('\0', " \t"));
    EXPECT_FALSE(inset('a', nullptr));
    char s[] = "abc";
    trimend(s, "xyz");  // the NUL behind the text must not count as trimmable
    EXPECT_STREQ(s, "abc");
}

TEST(Strings, TrimShiftsOverlappingText)
{
    // The shift overlaps source and destination: the sanitizer catches a plain copy.
    std::string pad(200, ' ');
    std::string text = pad + "hello world" + pad;
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    // trimbeg moves the text left over its leading blanks in place, and trims then cuts both ends.
    trimbeg(buf.data(), " ");
    EXPECT_EQ(std::string(buf.data()), "hello world" + pad);
    trims(buf.data(), " ");
    EXPECT_STREQ(buf.data(), "hello world");
    char t[] = "\t x \t";
    trimend(t, " \t");
    EXPECT_STREQ(t, "\t x");
    trimbeg(t, " \t");
    EXPECT_STREQ(t, "x");
}

TEST(Strings, CopiesOfEmptyAndNull)
{
    // dynamstr gives null for an empty text as well as for null. kstrndup gives an empty string
    // for null and copies at most n characters, stopping early at a shorter text.
    EXPECT_EQ(dynamstr(""), nullptr);
    EXPECT_EQ(dynamstr(nullptr), nullptr);
    EXPECT_EQ(own(dynamstr("ab")), "ab");
    EXPECT_EQ(own(kstrndup(nullptr, 4)), "");
    EXPECT_EQ(own(kstrndup("abcdef", 3)), "abc");
    EXPECT_EQ(own(kstrndup("ab", 9)), "ab");
}

TEST(Strings, Dyncat)
{
    struct {
        const char *pfx, *nam, *want;
    } cases[] = {
        {"abc  ", "  def", "abcdef"}, {"abc\t", nullptr, "abc"}, {nullptr, nullptr, "(null)"},
        {" \t", nullptr, "(null)"},   {"  ", "  ", ""},          {nullptr, "  x ", "x "},
        {"a b ", "c", "a bc"},
    };
    // dyncat drops trailing blanks of the prefix and leading blanks of the name, then joins them,
    // so "abc  " + "  def" gives "abcdef". Blanks inside and at the name's end stay. An all-blank
    // prefix with no name gives null, but two blank texts give "".
    for (const auto& c : cases)
        EXPECT_EQ(own(dyncat(c.pfx, c.nam)), c.want)
            << testing::PrintToString(c.pfx) << "|" << testing::PrintToString(c.nam);
}

TEST(Strings, Fncat)
{
    struct {
        const char *pfx, *nam, *want;
    } cases[] = {
        {"/usr/local/", "/x", "/usr/local/x"}, {nullptr, "x", "x"}, {"dir", nullptr, "dir/"},
        {"dir/ ", " x", "dir/x"},              {" ", "x", "x"},      {nullptr, nullptr, "(null)"},
    };
    // fncat joins with exactly one slash, so "/usr/local/" + "/x" gives "/usr/local/x". A missing
    // name still leaves the directory ending in '/'. A blank prefix is dropped, and both null give
    // null.
    for (const auto& c : cases)
        EXPECT_EQ(own(fncat(c.pfx, c.nam)), c.want)
            << testing::PrintToString(c.pfx) << "|" << testing::PrintToString(c.nam);
}

TEST(Strings, XcatReplacesAndFrees)
{
    char* a = dynamstr("path  ");
    // xcat returns the address it was handed and trims at the seam as dyncat does, so "path  " + "
    // .obs" gives "path.obs". Both null leave the pointer null.
    EXPECT_EQ(xcat(&a, " .obs"), &a);
    EXPECT_STREQ(a, "path.obs");
    free(a);
    char* n = nullptr;
    xcat(&n, nullptr);
    EXPECT_EQ(n, nullptr);
}

TEST(Strings, UpcaseNameAndFieldLength)
{
    char s[] = "ab1-z";
    EXPECT_STREQ(upcase(s), "AB1-Z");
    // cfilename gives the last path part up to its first dot, so "name.tar.gz" gives "name". It
    // keeps at most 31 characters, and null gives "".
    EXPECT_STREQ(cfilename("/a/b.c/name.tar.gz"), "name");
    EXPECT_STREQ(cfilename("plain"), "plain");
    EXPECT_STREQ(cfilename(nullptr), "");
    std::string longname = "/d/" + std::string(80, 'n') + ".obs";
    EXPECT_EQ(std::string(cfilename(longname.c_str())), std::string(31, 'n'));
    const char field[8] = {'a', 'b', '\0', 'c', '\0', '\0', '\0', '\0'};
    // szx counts past inner NULs up to the last non-NUL byte within the given size: 'a', 'b', NUL,
    // 'c' gives 4.
    EXPECT_EQ(szx(field, 8), 4u);
    EXPECT_EQ(szx(field, 0), 0u);
}

TEST(Strings, CpyanKeepsLettersAndDigitsWithinBuffer)
{
    char d[16];
    // cpyan keeps only letters and digits. Given an array, it stops one short of the array's size,
    // so small[4] takes "abc". Given a plain pointer, it takes the size as an argument.
    EXPECT_STREQ(cpyan(d, "a-b c_1!"), "abc1");
    EXPECT_STREQ(cpyan(d, nullptr), "");
    char small[4];
    EXPECT_STREQ(cpyan(small, "a.b.c.d.e.f"), "abc");
    char* heap = static_cast<char*>(malloc(3));
    EXPECT_STREQ(cpyan(heap, 3, "xyz"), "xy");
    free(heap);
}

TEST(Values, Sexagesimal)
{
    struct {
        const char* field;
        double want;
    } cases[] = {
        {"-12:30:36", -12.51}, {"1:30", 1.5},   {"45", 45},    {" -0:30", -0.5},
        {"\t-0:30", -0.5},     {"1:-30", 0.5},  {"", 0},       {"x:30", 0.5},
        {"0:0:36", 0.01},      {"- 5", -5},
    };
    // The later fields add as minutes and seconds under the first field's sign: -12:30:36 is -(12
    // + 0.5 + 0.01). The tabled results show how other input is read. A field that is no number
    // reads 0, so "x:30" is 0.5. "1:-30" gives 0.5. A blank may stand between the sign and the
    // digits, and the empty field gives 0.
    for (const auto& c : cases) EXPECT_NEAR(posvalue(c.field), c.want, 1e-12) << c.field;
    EXPECT_EQ(posvalue(nullptr), 0);
    std::string many(100000, ':');  // deep nesting must not exhaust the stack
    EXPECT_EQ(posvalue(("7" + many).c_str()), 7);
}

// Decimals only: hexadecimal, "inf" and "nan", which strtod reads, are no numbers.
TEST(Values, DecimalsReadWhole)
{
    struct {
        const char* text;
        size_t len;
        double want;
    } cases[] = {
        {"12.5", 4, 12.5}, {"-.5", 3, -0.5}, {"+3.", 3, 3},   {"1e3", 3, 1000}, {"2E-1x", 4, 0.2},
        {"1e", 1, 1},      {"0x10", 1, 0},   {"inf", 0, -1},  {"nan", 0, -1},   {"-", 0, -1},
        {".", 0, -1},      {" 5", 0, -1},    {"1,5", 1, 1},   {"", 0, -1},
    };
    for (const auto& c : cases) {
        double v = -1;
        // decimal_len returns how many leading characters form a decimal number and stores its
        // value. On 0 the value is untouched, which is why the refused cases expect -1. "1e" reads
        // only "1" and "0x10" reads only "0". A leading blank is refused, and a comma ends the
        // number.
        EXPECT_EQ(decimal_len(c.text, &v), c.len) << c.text;
        EXPECT_DOUBLE_EQ(v, c.want) << c.text;
    }
    EXPECT_EQ(decimal_len(nullptr, nullptr), 0u);
}

// A position reads whole as a decimal or as ':' fields after one sign, with the
// value posvalue gives it; anything else does not read.
TEST(Values, PositionsReadWhole)
{
    struct {
        const char* text;
        double want;
    } taken[] = {{"-12:30:36", -12.51}, {"+27:30", 27.5}, {"45", 45}, {"1e1:30", 10.5},
                 {"1:2:3:36", 1 + 2 / 60.0 + 3.6 / 3600}};
    for (const auto& c : taken) {
        double v = 0;
        // posread accepts a text only if it reads whole, and a first field may carry an exponent:
        // "1e1:30" is 10.5.
        EXPECT_TRUE(posread(c.text, &v)) << c.text;
        EXPECT_NEAR(v, c.want, 1e-12) << c.text;
    }
    for (const char* text : {"03:32:11,99", "\xE2\x88\x92" "27:40", "3h32m", "03:33;00", "abc", "", ":30", "1:",
                             "1::2", "1:-30", "--5", " 5", "0x1:30", "1:inf", "nan"}) {
        double v = 7;
        // On refusal v keeps 7, so a failed read never writes the result. "1:-30" is refused here
        // although posvalue reads it.
        EXPECT_FALSE(posread(text, &v)) << text;
        EXPECT_EQ(v, 7) << text;
    }
    EXPECT_FALSE(posread(nullptr, nullptr));
}

// A reader bounds minutes and seconds by what posread tells of the fields: how many
// there are, and the first after the first that reads 60 or more, with its text.
TEST(Values, PositionFieldsOfSixtyAreTold)
{
    struct {
        const char* text;
        int fields, sixty;
        double value;
        const char* field;  // the text of the field of 60 or more
    } cases[] = {
        {"03:32:60", 3, 3, 3 + 33 / 60.0, "60"},
        {"03:60:11.99", 3, 2, 4 + 11.99 / 3600, "60"},
        {"-03:32:1199", 3, 3, -(3 + 32 / 60.0 + 1199 / 3600.0), "1199"},
        {"03:32:59.99:75", 4, 4, 3 + 32 / 60.0 + 59.99 / 3600 + 75 / 216000.0, "75"},
        {"150:30", 2, 0, 150.5, ""},
        {"+53.1179", 1, 0, 53.1179, ""},
    };
    for (const auto& c : cases) {
        double v = 0;
        posparts f;
        // In posparts, fields is the count of ':' fields and sixty is the 1-based number of the
        // first field after the first that reads 60 or more, or 0. at and len mark that field's
        // text. Such a field is still summed: 03:32:60 is 3 + 33/60. A first field of 150 is never
        // flagged.
        ASSERT_TRUE(posread(c.text, &v, &f)) << c.text;
        EXPECT_NEAR(v, c.value, 1e-12) << c.text;
        EXPECT_EQ(v, posvalue(c.text)) << c.text;
        EXPECT_EQ(f.fields, c.fields) << c.text;
        EXPECT_EQ(f.sixty, c.sixty) << c.text;
        EXPECT_EQ(std::string(c.text).substr(f.at, f.len), c.field) << c.text;
    }
}

// A reader refuses a fraction before a colon ("03.5:30" sums to 04:00:00) by what
// posread tells: the first such field, its number and its text.
TEST(Values, PositionFractionsBeforeAColonAreTold)
{
    struct {
        const char* text;
        int fraction;
        const char* field;
    } cases[] = {
        {"03.5:30", 1, "03.5"},      {"-27:50.5:34", 2, "50.5"}, {"1e-1:30", 1, "1e-1"},
        {"03:32:11.99", 0, ""},      {"3.5", 0, ""},             {"03.0:30", 0, ""},
        {"1:2.5:3.5:4", 2, "2.5"},
    };
    for (const auto& c : cases) {
        double v = 0;
        posparts f;
        // fraction is the 1-based number of the first field before a colon whose fraction is not
        // zero, or 0. "03.0:30" passes, and the last field may always have a fraction.
        ASSERT_TRUE(posread(c.text, &v, &f)) << c.text;
        EXPECT_EQ(v, posvalue(c.text)) << c.text;
        EXPECT_EQ(f.fraction, c.fraction) << c.text;
        EXPECT_EQ(std::string(c.text).substr(f.frac_at, f.frac_len), c.field) << c.text;
    }
}

TEST(Values, NumbersAndPairs)
{
    // intvalue skips leading blanks and stops at the first non-digit, giving 0 when no digits
    // come. vect2value puts a single number in both x and y and gives (0, 0) for text that is no
    // number.
    EXPECT_EQ(intvalue(" 42x"), 42);
    EXPECT_EQ(intvalue("x"), 0);
    EXPECT_EQ(intvalue(nullptr), 0);
    EXPECT_DOUBLE_EQ(floatvalue("2.5e3"), 2500);
    EXPECT_EQ(floatvalue("."), 0);
    vect2 v = vect2value("3");
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(v.y, 3);
    v = vect2value(" 1.5 -2");
    EXPECT_EQ(v.x, 1.5);
    EXPECT_EQ(v.y, -2);
    v = vect2value("none");
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    v = vect2value(nullptr);
    EXPECT_EQ(v.x, 0);
}

TEST(Versions, TextForms)
{
    struct {
        float v;
        const char* want;
    } cases[] = {
        {1, "1.00"}, {4.7f, "4.70"}, {2.15f, "2.15"}, {1.2345f, "1.2345"}, {-0.5f, "-0.50"},
    };
    // The texts show at least two decimals, and more when the value needs them, as 1.2345 does.
    // vstr's result is compared without being freed.
    for (const auto& c : cases) {
        EXPECT_EQ(own(fvstr(c.v)), c.want);
        EXPECT_STREQ(vstr(c.v), c.want);
    }
    // combinev writes the first version and then the second version's two decimals: 2.15 and 1.5
    // give "2.15.50".
    EXPECT_EQ(own(combinev(2.15f, 1.5f)), "2.15.50");
    EXPECT_EQ(own(combinev(4.70f, 1.93f)), "4.70.93");
}

TEST(Versions, HugeValueIsWrittenWhole)
{
    // A version read from a foreign file may be any float; its text must neither
    // overflow the buffer nor be cut.
    char want[64];
    // The expected text comes from printing the same float with "%.2f", so its full width is
    // compared whatever its length.
    snprintf(want, sizeof want, "%.2f", static_cast<double>(1e20f));
    EXPECT_EQ(own(fvstr(1e20f)), want);
    EXPECT_STREQ(vstr(1e20f), want);
    snprintf(want, sizeof want, "%.2f", static_cast<double>(-3.4e38f));
    EXPECT_EQ(own(fvstr(-3.4e38f)), want);
}
