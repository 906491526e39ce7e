/*
 * Tests the version-record code: the float comparison with its rounding tolerance, judging an
 * entry against a reference version and minimum, reading record text into circular lists of
 * entries and features, copying allowed settings into the environment, and the round trip of the
 * program's own record through text and its check value. The `record` holder owns one parsed
 * record and frees it with `kill_pvfs` when the test ends, including on an early `ASSERT` return,
 * while `text()` copies the string from `putvfs` and frees it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/lists.h"
#include "sigtest.h"
#include "signing/release.h"
#include "signing/versions.h"

namespace {

struct record {
    Pvfs* p;
    explicit record(Pvfs* r) : p(r) {}
    ~record() { kill_pvfs(p); }
    std::string text() const
    {
        // A null result from `putvfs` becomes an empty string, and the buffer is released with
        // `std::free` once it has been copied.
        char* t = putvfs(p);
        std::string s = t ? t : "";
        std::free(t);
        return s;
    }
};

TEST(Versions, FvcmpToleratesRounding)
{
    EXPECT_EQ(fvcmp(2.15f, 2.15004f), 0);
    EXPECT_EQ(fvcmp(2.15f, 2.16f), -1);
    EXPECT_EQ(fvcmp(2.16f, 2.15f), 1);
    EXPECT_EQ(fvcmp(0.0f, 0.0f), 0);
    EXPECT_EQ(fvcmp(0.0f, 1.0f), -1);
}

TEST(Versions, VvcmpJudgesAgainstVersionAndMinimum)
{
    // The reference has version 2.15 and minimum 2.14, so 2.16 is newer (1), 2.15 equal (0), 2.14
    // older but allowed (-1), 2.13 below the minimum (-2), and a null on either side gives -3.
    Vers* ref = addvers("Release", 2.15f, 2.14f, nullptr);
    struct tcase {
        float v;
        int want;
    } cases[] = {{2.16f, 1}, {2.15f, 0}, {2.14f, -1}, {2.13f, -2}};
    for (const tcase& c : cases) {
        Vers* a = addvers("Release", c.v, 0, nullptr);
        EXPECT_EQ(vvcmp(a, ref), c.want) << c.v;
        kill_vers(a);
    }
    EXPECT_EQ(vvcmp(nullptr, ref), -3);
    EXPECT_EQ(vvcmp(ref, nullptr), -3);
    kill_vers(ref);
}

TEST(Versions, CompVersFindsTheEntryByTag)
{
    record own(makevfs());
    Vers* plenor = addvers("Plenor", 4.69f, 0, nullptr);
    Vers* other = addvers("Nothing", 1.0f, 0, nullptr);
    // The own record carries Plenor:4.70(4.69), so 4.69 is older but still allowed; a tag absent
    // from the record gives -3, and tag lookup is case-sensitive.
    EXPECT_EQ(comp_vers(plenor, own.p), -1);
    EXPECT_EQ(comp_vers(other, own.p), -3);
    EXPECT_EQ(findver("Korvath", own.p)->v, 2.28f);
    EXPECT_EQ(findver("korvath", own.p), nullptr);
    kill_vers(plenor);
    kill_vers(other);
}

TEST(Versions, GetvfsReadsEntriesAndFeatures)
{
    envset env{{"VQ_ALLOWLIST", "CATPATH"}};
    unsetenv("CATPATH");
    // After the 16-character date come `tag:version(minimum)` entries, bracketed features and
    // `NAME=value` settings, and settings are kept in the feature list.
    record r(getvfs("2024-01-05,10:20 OpticD:1.53(1.50) [POLY 1] CATPATH=/x", "test"));
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p->date, "2024-01-05,10:20");
    EXPECT_STREQ(r.p->name, "test");
    ASSERT_NE(r.p->ver, nullptr);
    EXPECT_EQ(r.p->ver->next, r.p->ver);
    EXPECT_STREQ(r.p->ver->tag, "OpticD");
    EXPECT_FLOAT_EQ(r.p->ver->v, 1.53f);
    EXPECT_FLOAT_EQ(r.p->ver->m, 1.50f);
    ASSERT_NE(r.p->feat, nullptr);
    EXPECT_STREQ(r.p->feat->name, "[POLY 1]");
    EXPECT_STREQ(r.p->feat->next->name, "CATPATH=/x");
    EXPECT_EQ(r.p->feat->next->next, r.p->feat);
    // Reading a record never touches the environment; only an accepted one does.
    EXPECT_EQ(std::getenv("CATPATH"), nullptr);
    setvfsenv(r.p);
    EXPECT_STREQ(std::getenv("CATPATH"), "/x");
    unsetenv("CATPATH");
}

TEST(Versions, SettingsNeedTheAllowListAndAnUnsetName)
{
    envset env{{"VQ_ALLOWLIST", "VQT_A, VQT_B"}, {"VQT_B", "kept"}};
    unsetenv("VQT_A");
    unsetenv("VQT_C");
    // Only VQT_A is applied: VQT_B is already set and keeps its value, VQT_C is not on the allow
    // list, and the bracketed `[VQT_A=4]` is a feature rather than a setting.
    record r(getvfs("2024-01-05,10:20 VQT_A=1 VQT_B=2 VQT_C=3 [VQT_A=4]", "test"));
    setvfsenv(r.p);
    EXPECT_STREQ(std::getenv("VQT_A"), "1");
    EXPECT_STREQ(std::getenv("VQT_B"), "kept");
    EXPECT_EQ(std::getenv("VQT_C"), nullptr);
    unsetenv("VQT_A");
}

TEST(Versions, GetvfsRefusesShortTextsAndDates)
{
    EXPECT_EQ(getvfs(nullptr, "x"), nullptr);
    EXPECT_EQ(getvfs("2024-01-05,10:20 a", "x"), nullptr);        // 19 characters
    EXPECT_EQ(getvfs("2024-01-05 OpticD:1.53(1.50)", "x"), nullptr);  // date of 10
    record ok(getvfs("2024-01-05,10:20 Pmap:2.0", "x"));
    ASSERT_NE(ok.p, nullptr);
}

TEST(Versions, EntriesNeedTwoCharactersOfVersion)
{
    // "Pmap:2(1.5)" has a one-character version and is dropped, "Odd" is no entry, and an unclosed
    // bracket runs as one feature to the end.
    record r(getvfs("2024-01-05,10:20 Pmap:2(1.5) Pmap:2.0 Odd [open feature", "x"));
    ASSERT_NE(r.p, nullptr);
    ASSERT_NE(r.p->ver, nullptr);
    EXPECT_EQ(r.p->ver->next, r.p->ver);
    EXPECT_FLOAT_EQ(r.p->ver->v, 2.0f);
    EXPECT_FLOAT_EQ(r.p->ver->m, 0.0f);
    EXPECT_STREQ(r.p->feat->name, "[open feature");
}

TEST(Versions, OwnRecordTextAndCheck)
{
    record own(makevfs());
    std::string text = own.text();
    // Offset 16 is just past the date, so the entries follow it directly.
    EXPECT_EQ(text.find(" Release:2.15(2.14) Plenor:4.70(4.69) SkyWin:1.32(1.31)"), 16u);
    EXPECT_STREQ(own.p->name, "Current program");
    EXPECT_TRUE(vsaccept(own.p));
    record back(getvfs(text.c_str(), "copy"));
    EXPECT_TRUE(vsaccept(back.p));
    EXPECT_EQ(back.text(), text);
}

TEST(Versions, CheckValueFollowsEveryValueAndScheme)
{
    // For each check scheme, raising the minimum of any entry but the last, or changing the first
    // version, must make `vsaccept` refuse the record.
    for (int scheme = 1; scheme <= 3; ++scheme) {
        SCOPED_TRACE(scheme);
        std::string list = releaselist("OpticD:1.53(1.53) CutDef:1.51(1.50)", "", scheme);
        record r(getvfs(list.c_str(), "x"));
        ASSERT_TRUE(vsaccept(r.p));
        for (Vers* e = r.p->ver; e->next != r.p->ver; e = e->next) {
            e->m += 0.01f;
            EXPECT_FALSE(vsaccept(r.p)) << e->tag;
            e->m -= 0.01f;
        }
        r.p->ver->v = 1.54f;
        EXPECT_FALSE(vsaccept(r.p));
    }
    record a(getvfs(releaselist("OpticD:1.53(1.53)", "", 1).c_str(), "x"));
    record b(getvfs(releaselist("OpticD:1.53(1.53)", "", 2).c_str(), "x"));
    record c(getvfs(releaselist("OpticD:1.53(1.53)", "", 3).c_str(), "x"));
    float va = findver(VQUNIT, a.p)->v, vb = findver(VQUNIT, b.p)->v,
          vc = findver(VQUNIT, c.p)->v;
    EXPECT_NE(va, vb);
    EXPECT_NE(vb, vc);
    EXPECT_NE(va, vc);
    // An unknown selector falls back to the default scheme.
    findver(VQUNIT, a.p)->m = 9;
    EXPECT_TRUE(vsaccept(a.p));
}

TEST(Versions, PublicKeyNames)
{
    // The name is "erlu", the version's digits without the point, then ".pem"; a null argument
    // gives the current 2.15, and "12.3456789" keeps seven digits.
    EXPECT_STREQ(pubfs("2.15"), "erlu215.pem");
    EXPECT_STREQ(pubfs(nullptr), "erlu215.pem");
    EXPECT_STREQ(pubfs("2.14"), "erlu214.pem");
    EXPECT_STREQ(pubfs("12.3456789"), "erlu1234567.pem");
}

TEST(Versions, FeaturesOfBuildOptions)
{
    // An empty value gives "[NAME]", others "[NAME value]"; values "UNSET" and "0" and an empty
    // name add nothing, and the list stays circular in the order added.
    namlist* f = addxfeat("POLY", "", nullptr);
    f = addxfeat("ORDER", "3", f);
    f = addxfeat("UNSET", "UNSET", f);
    f = addxfeat("OFF", "0", f);
    f = addxfeat("", "x", f);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "[POLY]");
    EXPECT_STREQ(f->next->name, "[ORDER 3]");
    EXPECT_EQ(f->next->next, f);
    kill_name(f);
}

}  // namespace
