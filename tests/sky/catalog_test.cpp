#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "kvtest.h"
#include "skyfix.h"
#include "sky/catalog.h"
#include "sky/skyrun.h"

namespace {

using bytes = std::vector<unsigned char>;

struct want {
    double ra, dec;
    float mag;
    const char* spc;
};

void expect_star(const CATstar& s, const want& w)
{
    EXPECT_NEAR(s.alpha, w.ra, 1e-9);
    EXPECT_NEAR(s.delta, w.dec, 1e-9);
    EXPECT_NEAR(s.mag, w.mag, 1e-5);
    EXPECT_STREQ(s.spc, w.spc);
    vect3 v = s.v;
    EXPECT_NEAR(v.z, std::sin(w.dec * D2R), 1e-12);
    EXPECT_NEAR(std::atan2(v.y, v.x), std::remainder(w.ra * H2R, TWOPI), 1e-9);
}

TEST(CatalogRecords, WholeCatalogueLayouts)
{
    CATstar s{};
    // SAO: 10h30m, +45, mag 8.5, class byte 0x43, no motion.
    decode_sao(bytes{0x39, 0xAD, 0xA0, 0x4A, 0x28, 0x60, 85, 0x43, 0x80, 0, 0x80, 0, 1, 2, 3}.data(),
               17, 2000, &s);
    expect_star(s, {10.5, 45, 8.5f, "F3"});
    EXPECT_EQ(s.id, 17);
    decode_sao(bytes{0x39, 0xAD, 0xA0, 0x4A, 0x28, 0x60, 255, 0x93, 0x80, 0, 0x80, 0, 0, 0, 0}.data(),
               1, 1950, &s);
    EXPECT_FLOAT_EQ(s.mag, 99.9f);
    EXPECT_STREQ(s.spc, "");
    // PPM: number 123456 at 12h, -30, magnitude bytes 64 and 150, class "K5".
    decode_ppm(bytes{0x01, 0xE2, 0x40, 0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 64, 'K', '5'}.data(), &s);
    expect_star(s, {12, -30, 0.0f, "K5"});
    EXPECT_EQ(s.id, 123456);
    decode_ppm(bytes{0, 0, 1, 0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 150, 'G', 0}.data(), &s);
    expect_star(s, {12, -30, 8.6f, "G"});
    // GSC: subclass 10 is a blank.
    decode_gsc(bytes{0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 132, 0x4A}.data(), 9, &s);
    expect_star(s, {12, -30, 13.2f, "F "});
}

TEST(CatalogRecords, TwoColourLayouts)
{
    struct tcase {
        int cat;
        bytes b;
        recread r;
        want w;
    } cases[] = {
        {CAT_USNO_AO, {0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 0x96, 0xAA}, REC_STAR, {12, -30, 16.0f, "C2.0"}},
        {CAT_USNO_AO, {0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 0, 175}, REC_STAR, {12, -30, 17.5f, ""}},
        {CAT_USNO_AO, {0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 1, 150}, REC_STAR, {12, -30, 15.0f, ""}},
        {CAT_USNO_AO, {0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 0, 0}, REC_NOMAG, {}},
        {CAT_GSCP, {0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 1, 0}, REC_STAR, {12, -30, 0.1f, ""}},
        {CAT_GSCP, {0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 140, 150}, REC_STAR, {12, -30, 14.5f, "C1.0"}},
        {CAT_GSCP, {0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80, 0, 0}, REC_NOMAG, {}},
        {CAT_USNO_SA, {0x00, 0xC5, 0xDC, 0x03, 0x00, 0x97, 0x49, 0x01, 0xB3, 0x53, 0xFD, 0xFF}, REC_STAR,
         {12, -30, 17.8f, "C-0.6"}},
        // 251 is no magnitude: the blue one alone counts.
        {CAT_USNO_SA, {0x00, 0xC5, 0xDC, 0x03, 0x00, 0x97, 0x49, 0x01, 0x2B, 0xE7, 0x02, 0}, REC_STAR,
         {12, -30, 19.0f, ""}},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.cat);
        CATstar s{};
        long id = 120 * 10000000L + 42;
        recread r = c.cat == CAT_USNO_AO ? decode_usno_a(c.b.data(), id, &s)
                    : c.cat == CAT_GSCP  ? decode_gscplus(c.b.data(), id, &s)
                                         : decode_usno_sa(c.b.data(), id, &s);
        EXPECT_EQ(r, c.r);
        if (r == REC_STAR) {
            expect_star(s, c.w);
            EXPECT_EQ(s.id, 1200000042);
        }
    }
}

TEST(CatalogRecords, GaiaColoursAndMotion)
{
    CATstar s{};
    // In Gaia/060/120.cat: the bin starts at 12 h, the zone at -30 degrees.
    decode_gaia(bytes{0x69, 0x78, 0x46, 0x50, 0x96, 0xAA, 0xA0, 0x00}.data(), 2015.5, 12, -30, &s);
    expect_star(s, {12.05, -29.5, 15.0f, "C1.0"});
    EXPECT_EQ(s.id, 0);
    decode_gaia(bytes{0, 0, 0, 0, 0, 0xAA, 0xA0, 0}.data(), 2015.5, 12, -30, &s);
    EXPECT_STREQ(s.spc, "C1.0");  // blue - G
    decode_gaia(bytes{0, 0, 0, 0, 0x95, 0xAA, 0, 0}.data(), 2015.5, 12, -30, &s);
    EXPECT_STREQ(s.spc, "C0.1");  // G - red
    decode_gaia(bytes{0, 0, 0, 0, 0, 0xAA, 0, 1}.data(), 2015.5, 12, -30, &s);
    EXPECT_STREQ(s.spc, "v");
    // Flags 3 and a byte of 40: 2 arcsec per year in right ascension, variable.
    EXPECT_EQ(gaia_extra(3), 1);
    decode_gaia(bytes{0, 0, 0, 0, 0x96, 0xAA, 0xA0, 3, 40}.data(), 2025.5, 12, -30, &s);
    EXPECT_NEAR((s.alpha - 12) * 54000 * std::cos(30 * D2R), 20.0, 1e-6);
    EXPECT_DOUBLE_EQ(s.delta, -30);
    EXPECT_STREQ(s.spc, "C1.0v");
    // Flags 24 and a byte of 20: -1 arcsec per year in declination.
    EXPECT_EQ(gaia_extra(24), 1);
    decode_gaia(bytes{0, 0, 0, 0, 0x96, 0xAA, 0xA0, 24, 20}.data(), 2025.5, 12, -30, &s);
    EXPECT_NEAR((s.delta + 30) * 3600, -10.0, 1e-6);
    EXPECT_EQ(gaia_extra(2 | 8), 2);
}

TEST(CatalogRecords, SaoProperMotionIsCarriedToTheEpoch)
{
    CATstar s{};
    // +100 units of 1e-4 s of time per year and -500 of 1e-3 arcsec per year.
    decode_sao(bytes{0x39, 0xAD, 0xA0, 0x4A, 0x28, 0x60, 85, 0x43, 0x80, 100, 0x7E, 0x0C, 0, 0, 0}.data(),
               1, 2000, &s);
    EXPECT_NEAR((s.alpha - 10.5) * 3600, 50 * 0.01, 1e-9);
    EXPECT_NEAR((s.delta - 45) * 3600, 50 * -0.5, 1e-9);
}

TEST(CatalogNames, DisplayNames)
{
    char b[32];
    EXPECT_STREQ(cat_create_name(b, CAT_SAO, 17), "SAO 17");
    EXPECT_STREQ(cat_create_name(b, CAT_PPM, 123456), "PPM 123456");
    EXPECT_STREQ(cat_create_name(b, CAT_GSC, 5), "GSC 5");
    EXPECT_STREQ(cat_create_name(b, CAT_GSCP, 60 * 10000000L + 42), "GSC+ 1500-42");
    EXPECT_STREQ(cat_create_name(b, CAT_USNO_SA, 17 * 10000000L + 9), "USNO 1275-9");
    EXPECT_STREQ(cat_create_name(b, CAT_USNO_AO, 359 * 10000000L + 12345), "USNO 1795-12345");
    EXPECT_STREQ(cat_create_name(b, CAT_GAIA, 0), "# 0");
    EXPECT_STREQ(cat_name(CAT_USNO_AO), "USNO_AO");
    EXPECT_STREQ(cat_name(7), "Unknown");
}

class CatalogBounds : public SkyTest {};

TEST_F(CatalogBounds, ZonesFromEitherPole)
{
    struct tcase {
        int cat;
        double d0, r;  // degrees, arcsec
        int id1, id2;
    } cases[] = {
        {CAT_SAO, 45, 1800, 4, 4},       // north-counted, 10-degree zones
        {CAT_SAO, 85, 21600, 0, 1},      // clamped at the north pole
        {CAT_PPM, -89, 7200, 23, 23},    // clamped at the last zone
        {CAT_USNO_AO, -30, 900, 119, 120},
        {CAT_USNO_AO, -89.9, 3600, 0, 2},
        {CAT_GSCP, 89, 7200, 70, 71},
        {CAT_GAIA, 0.5, 10, 90, 90},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.cat);
        Cat.catalog = c.cat;
        int id1, id2, ia1, ia2;
        cat_ibound(6, c.d0, c.r, c.r, &id1, &id2, &ia1, &ia2);
        EXPECT_EQ(id1, c.id1);
        EXPECT_EQ(id2, c.id2);
    }
}

TEST_F(CatalogBounds, BinsWrapAndPolesTakeEveryBin)
{
    int id1, id2, ia1, ia2;
    Cat.catalog = CAT_GAIA;
    cat_ibound(23.99, 0, 900, 900, &id1, &id2, &ia1, &ia2);
    EXPECT_EQ(ia1, 239);
    EXPECT_EQ(ia2, 240);  // bin 240 is bin 0 (cat_indices and gaia_open wrap it)
    Cat.catalog = CAT_USNO_AO;
    cat_ibound(0.01, -30, 1800, 1800, &id1, &id2, &ia1, &ia2);
    EXPECT_EQ(ia1, -1);
    EXPECT_EQ(ia2, 0);
    // A circle reaching a pole, even with its centre a degree away, spans every
    // right ascension.
    cat_ibound(5, 89.5, 3600, 3600, &id1, &id2, &ia1, &ia2);
    EXPECT_EQ(ia1, 0);
    EXPECT_EQ(ia2, 479);
    EXPECT_EQ(id2, 359);
    // Near the pole the right-ascension half-width is asin(sin r / cos d), wider
    // than r / cos d: at 80 degrees and r = 9 degrees, 64.16 degrees = 4.28 h.
    Cat.catalog = CAT_SAO;
    cat_ibound(12, 80, 9 * 3600, 9 * 3600, &id1, &id2, &ia1, &ia2);
    EXPECT_EQ(ia1, 7);
    EXPECT_EQ(ia2, 16);
}

TEST_F(CatalogBounds, IndicesWrapBins)
{
    alloc_a(24, 18);
    Cat.catalog = CAT_SAO;
    Cat.a1[3 + 0 * 18] = 5;
    Cat.a2[3 + 0 * 18] = 9;
    long first, last;
    cat_indices(24, 3, &first, &last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 9);
    cat_indices(-24, 3, &first, &last);
    EXPECT_EQ(first, 5);
    cat_indices(1, 3, &first, &last);
    EXPECT_LT(last, first);
    cat_indices(0, 18, &first, &last);
    EXPECT_LT(last, first);
    Cat.catalog = CAT_GAIA;
    cat_indices(3, 3, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2000000000);
}

class CatalogRoot : public SkyTest {
protected:
    scratchdir dir;
    envvars env;
    void SetUp() override
    {
        SkyTest::SetUp();
        env.unset("CATPATH");
        env.unset("GMAPCATS");
        dir.mkdir("a");
        dir.mkdir("b/usno-o");
        dir.mkdir("c/usno-o");
    }
};

TEST_F(CatalogRoot, SearchOrder)
{
    struct tcase {
        const char* catpath;
        const char* gmapcats;
        const char* want;
    } cases[] = {
        {"@a:@b", nullptr, "b"},
        {"@a @b:@c", nullptr, "b"},
        {"@a::@b", "@c", "c"},     // an empty element ends CATPATH
        {":@b", nullptr, "gcats"},  // and an empty first element ends it at once
        {nullptr, "@a\t@c", "c"},
    };
    indir in(dir.path());
    dir.mkdir("gcats/usno-o");
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.catpath ? c.catpath : "-");
        auto expand = [&](const char* v) {
            std::string s = v;
            for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir.path() + "/");
            return s;
        };
        if (c.catpath) env.set("CATPATH", expand(c.catpath));
        else env.unset("CATPATH");
        if (c.gmapcats) env.set("GMAPCATS", expand(c.gmapcats));
        else env.unset("GMAPCATS");
        std::string want = std::string(c.want) == "gcats" ? "./gcats" : dir.path() + "/" + c.want;
        EXPECT_EQ(std::string(catpath()), want);
    }
}

TEST_F(CatalogRoot, OverlongElementIsSkippedAndFallbackIsFixed)
{
    env.set("CATPATH", "/" + std::string(300, 'x') + ":" + dir.path("c"));
    printed p = capture([] { EXPECT_EQ(std::string(catpath()), std::string(catpath())); });
    EXPECT_EQ(std::string(Cat.root), dir.path("c"));
    EXPECT_NE(p.err.find("CATPATH: an element of 301 characters"), std::string::npos) << p.err;
    env.set("CATPATH", dir.path("a"));
    indir in(dir.path("a"));
    EXPECT_STREQ(catpath(), "/usr/local/etc/gcats");
}

class CatalogOpen : public SkyTest {
protected:
    static scratchdir* tree;
    static void SetUpTestSuite()
    {
        tree = new scratchdir;
        mkcatalog(tree->path("cats"), {{12.0, -30.0, 15.0, ""}, {6.0, 10.0, 9.0, "spc=A0"}});
    }
    static void TearDownTestSuite() { delete tree; }
    envvars env{{"CATPATH", tree->path("cats")}};
    std::string at(const std::string& rel) const { return tree->path("cats/" + rel); }
    // Runs f on a copy of file rel and puts the original back afterwards.
    void with_changed(const std::string& rel, const std::function<void(const std::string&)>& f)
    {
        std::string keep = at(rel) + ".keep";
        std::filesystem::copy_file(at(rel), keep);
        f(at(rel));
        std::filesystem::rename(keep, at(rel));
    }
};
scratchdir* CatalogOpen::tree = nullptr;

TEST_F(CatalogOpen, EveryLayoutOpensAndSetsTheCatalogue)
{
    for (int c = 0; c < CAT_COUNT; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cat_open(c), 1);
        EXPECT_EQ(Cat.catalog, c);
        EXPECT_EQ(Cat.idim * Cat.jdim > 0, true);
    }
    EXPECT_EQ(cat_open(7), 0);
    EXPECT_EQ(Cat.catalog, CAT_GAIA);
    Skyrun.testmode = 1;
    printed p = capture([] { cat_open(CAT_SAO); });
    EXPECT_EQ(p.err, " Catalog path = \"" + at("").substr(0, at("").size() - 1) + "\"\n");
}

TEST_F(CatalogOpen, BrokenIndicesAndMissingFilesRefuseTheCatalogue)
{
    struct tcase {
        const char* file;
        const char* content;  // null: the file is removed
        int cat;
        const char* says;
    } cases[] = {
        {"usno-o/zone1795.idx", nullptr, CAT_USNO_AO, "Opening"},
        {"usno-o/zone0600.idx", "1 0\n1 0\n7\n", CAT_USNO_AO, "zone0600.idx line 3: an index line needs"},
        {"usno-sa/zone0000.acc", "0.0 1 0\n", CAT_USNO_SA, "zone0000.acc line 2"},
        {"GSCplus/gscp0025.idx", "0 5\n", CAT_GSCP, "gscp0025.idx line 1: record numbers out of range"},
        {"sao.cat", nullptr, CAT_SAO, "sao.cat"},
        {"ppm.idx", "1 1\n2 1\n", CAT_PPM, "ppm.idx line 3"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.file);
        with_changed(c.file, [&](const std::string& path) {
            if (c.content) std::ofstream(path) << c.content;
            else std::filesystem::remove(path);
            EXPECT_EQ(cat_open(CAT_GAIA), 1);
            printed p = capture([&] { EXPECT_EQ(cat_open(c.cat), 0); });
            EXPECT_EQ(Cat.ok, 0);
            EXPECT_EQ(Cat.catalog, CAT_GAIA);
            EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
        });
    }
    std::filesystem::rename(at("Gaia"), at("Gaia.keep"));
    EXPECT_EQ(cat_open(CAT_GAIA), 0);
    std::filesystem::rename(at("Gaia.keep"), at("Gaia"));
}

// The numbers of an index line are checked before they are added: a first record
// and a count whose sum passes the integer range refuse the catalogue, and the
// largest bin that fits is taken whole.
TEST_F(CatalogOpen, IndexNumbersBeyondTheIntegerRange)
{
    const std::string zone = "usno-o/zone0600.idx";  // zone 120 of USNO-A: first record, count
    std::string rest;
    {
        std::ifstream in(at(zone));
        std::string first;
        std::getline(in, first);
        rest.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const struct {
        const char* line;
        bool taken;
        long first, last;  // of bin 0 when taken
    } rows[] = {
        {"1 9223372036854775807", false, 0, 0},
        {"2 9223372036854775807", false, 0, 0},
        {"9223372036854775807 1", false, 0, 0},
        {"9223372036854775807 9223372036854775807", false, 0, 0},
        {"2147483647 2", false, 0, 0},
        {"2147483647 1", true, 2147483647, 2147483647},
        {"1 2147483647", true, 1, 2147483647},
        {"9223372036854775807 0", true, 1, 0},
        {"-9223372036854775807 0", true, 1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        with_changed(zone, [&](const std::string& path) {
            std::ofstream(path) << r.line << "\n" << rest;
            printed p = capture([&] { EXPECT_EQ(cat_open(CAT_USNO_AO), r.taken ? 1 : 0); });
            if (!r.taken) {
                EXPECT_NE(p.err.find("zone0600.idx line 1: record numbers out of range"), std::string::npos)
                    << p.err;
                return;
            }
            EXPECT_EQ(p.err, "");
            long first, last;
            cat_indices(0, 120, &first, &last);
            EXPECT_EQ(first, r.first);
            EXPECT_EQ(last, r.last);
        });
    }
}

TEST_F(CatalogOpen, ReadersAnswerForTheirOwnCatalogueOnly)
{
    CATstar s{};
    ASSERT_EQ(cat_open(CAT_SAO), 1);
    // The star at 12 h comes second (zone 12 after 8).
    EXPECT_EQ(cat_read(CAT_SAO, 0, 2, &s, 1950), REC_STAR);
    EXPECT_NEAR(s.alpha, 12, 1e-5);
    EXPECT_EQ(cat_read(CAT_SAO, 0, 3, &s, 1950), REC_FAIL);  // past the end
    EXPECT_EQ(cat_read(CAT_SAO, 0, 0, &s, 1950), REC_FAIL);
    EXPECT_EQ(cat_read(CAT_PPM, 0, 1, &s, 0), REC_FAIL);     // not the open catalogue
    ASSERT_EQ(cat_open(CAT_USNO_AO), 1);
    EXPECT_EQ(cat_read(CAT_USNO_AO, 120, 1, &s, 0), REC_STAR);
    EXPECT_EQ(s.id, 1200000001);
    EXPECT_EQ(cat_read(CAT_USNO_AO, 120, 2, &s, 0), REC_FAIL);
    EXPECT_EQ(cat_read(CAT_USNO_AO, 360, 1, &s, 0), REC_FAIL);
    EXPECT_EQ(cat_read(CAT_GAIA, 60, 1, &s, 2015.5), REC_FAIL);  // Gaia is read by nextGaia
    FILE* f = gaia_open(120 + 240, 60);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(nextGaia(&s, f, 2015.5, 12, -30), 1);
    EXPECT_NEAR(s.delta, -30, 1e-6);
    EXPECT_EQ(nextGaia(&s, f, 2015.5, 12, -30), 0);
    std::fclose(f);
    EXPECT_EQ(gaia_open(5, 60), nullptr);
}

// Each catalogue's record reader on hand-made records of its layout, written as
// the first records of the catalogue file, or of the zone file of the zone they lie
// in: a star, then (for the two-colour catalogues) a record without a magnitude.
// Past the records, for the record without a magnitude and with another catalogue
// open, a reader gives 0.
TEST_F(CatalogOpen, TheRecordReadersOfEachCatalogue)
{
    const bytes at12h = {0x62, 0xE0, 0x80, 0x20, 0xF5, 0x80};  // 12 h, -30 degrees
    auto with = [&](bytes b, const bytes& tail) {
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const struct {
        int cat;
        const char* file;
        bytes records;
        int count;  // records in the file
        std::function<int(long, CATstar*)> get;
        want w;
        long id;
    } rows[] = {
        // 10h30m, +45 (equinox 1950), magnitude 8.5, class byte 0x43; no motion.
        {CAT_SAO, "sao.cat", {0x39, 0xAD, 0xA0, 0x4A, 0x28, 0x60, 85, 0x43, 0x80, 0, 0x80, 0, 1, 2, 3}, 1,
         [](long n, CATstar* s) { return GetSAO(n, s, 1950); }, {10.5, 45, 8.5f, "F3"}, 1},
        // PPM 123456, magnitude byte 150, class "G2".
        {CAT_PPM, "ppm.cat", with({0x01, 0xE2, 0x40}, with(at12h, {150, 'G', '2'})), 1,
         [](long n, CATstar* s) { return GetPPM(n, s); }, {12, -30, 8.6f, "G2"}, 123456},
        {CAT_GSC, "gsc.cat", with(at12h, {132, 0x4A}), 1, [](long n, CATstar* s) { return GetGSC(n, s); },
         {12, -30, 13.2f, "F "}, 1},
        // Zone 24 of 2.5 degrees from the south pole; red 14.0, blue 15.0.
        {CAT_GSCP, "GSCplus/gscp0600.cat", with(with(at12h, {140, 150}), with(at12h, {0, 0})), 2,
         [](long n, CATstar* s) { return GetGSCplus(24, n, s); }, {12, -30, 14.5f, "C1.0"}, 240000001},
        // Zone 8 of 7.5 degrees; the magnitude word -175181: red 18.1, blue 17.5.
        {CAT_USNO_SA, "usno-sa/zone0600.cat",
         {0x00, 0xC5, 0xDC, 0x03, 0x00, 0x97, 0x49, 0x01, 0xB3, 0x53, 0xFD, 0xFF,
          0x00, 0xC5, 0xDC, 0x03, 0x00, 0x97, 0x49, 0x01, 0x00, 0x00, 0x00, 0x00},
         2, [](long n, CATstar* s) { return GetUSNO_SA(8, n, s); }, {12, -30, 17.8f, "C-0.6"}, 80000001},
        // Zone 120 of half a degree; no red magnitude, blue 17.5.
        {CAT_USNO_AO, "usno-o/zone0600.cat", with(with(at12h, {0, 175}), with(at12h, {0, 0})), 2,
         [](long n, CATstar* s) { return GetUSNO_AO(120, n, s); }, {12, -30, 17.5f, ""}, 1200000001},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        with_changed(r.file, [&](const std::string& path) {
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(r.records.data()),
                                                        static_cast<std::streamsize>(r.records.size()));
            ASSERT_EQ(cat_open(r.cat), 1);
            CATstar s{};
            ASSERT_EQ(r.get(1, &s), 1);
            expect_star(s, r.w);
            EXPECT_EQ(s.id, r.id);
            for (long n = 2; n <= r.count + 1; ++n) EXPECT_EQ(r.get(n, &s), 0) << "record " << n;
            EXPECT_EQ(r.get(0, &s), 0);
            ASSERT_EQ(cat_open(r.cat == CAT_SAO ? CAT_PPM : CAT_SAO), 1);
            EXPECT_EQ(r.get(1, &s), 0) << "another catalogue open";
        });
    }
}

}  // namespace

// A star list copied from a catalogue of one's own must read whole: a line that does
// not is named with its file and line, and no tree is written.
TEST(CatalogTool, StarLinesThatDoNotReadAreRefusedWithTheirLine)
{
    struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"03:32:11.9 -27.5 12", "line 2: \"03:32:11.9\" is not a right ascension, decimal hours"},
        {"3.5 -97.5 12", "line 2: \"-97.5\" is not a declination"},
        {"3.5 -27.5 nan", "line 2: \"nan\" is not a magnitude"},
        {"3.5 -27.5", "line 2: a star line holds R.A. (hours), Dec. (degrees) and magnitude"},
        {"3.5 -27.5 12 B-V=0.4", "line 2: \"B-V=0.4\" is no key=value field"},
        {"3.5 -27.5 12 id=x7", "line 2: \"x7\" is not a catalogue number"},
    };
    scratchdir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        spill(dir.path("stars"), std::string("3.4 -27.4 11\n") + c.line + "\n");
        kvrun r = run_program({STANDIN_PYTHON,
                               {std::string(VQ_TEST_SRC) + "/../tools/mkcatalog.py", "stars", "cats"},
                               dir.path()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.path("cats")));
    }
}
