#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/constants.h"
#include "skyfix.h"
#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

namespace {

CATstar magstar(long id, float mag)
{
    CATstar s{};
    s.id = id;
    s.mag = mag;
    setpos(&s, 12, -30);
    return s;
}

// A list of n stars of which k are 18.5 mag or brighter, sorted.
void sortedlist(int n, int k)
{
    std::vector<CATstar> v;
    for (int i = 0; i < n; ++i) v.push_back(magstar(i + 1, i < k ? 10 + 8.5f * i / std::max(1, k - 1) : 19.0f));
    take_list(v);
}

class StarList : public SkyTest {};

TEST_F(StarList, ThinningKeepsBetween1536And3072)
{
    struct {
        int n, bright, keep;
    } cases[] = {{1536, 100, 1536}, {2000, 1800, 1800}, {2000, 1000, 1536}, {5000, 4000, 3072},
                 {5000, 3071, 3071}, {100, 0, 100}};
    for (const auto& c : cases) {
        sortedlist(c.n, c.bright);
        EXPECT_EQ(nsmag(18.5, c.n), c.bright) << c.n;
        EXPECT_EQ(thin_count(c.n), c.keep) << c.n << " " << c.bright;
    }
    sortedlist(3, 3);  // the last of these is exactly 18.5: counted
    EXPECT_EQ(nsmag(18.5, 3), 3);
    EXPECT_EQ(nsmag(18.5, 1), 0);
}

TEST_F(StarList, SortIsBrightestFirstAndStable)
{
    std::vector<CATstar> v = {magstar(1, 15), magstar(2, 12), magstar(3, 15), magstar(4, 9),
                              magstar(5, 12), magstar(6, 15)};
    map_sort(v.data(), 0, 5);
    std::vector<long> ids;
    for (const CATstar& s : v) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<long>{4, 2, 5, 1, 3, 6}));
    map_sort(v.data(), 3, 2);  // an empty range changes nothing
    EXPECT_EQ(v[0].id, 4);
}

// A field at 12 h, -30 degrees, fetched with half-sizes of 1000 arcsec (so radius
// 1.3225 x 1414 = 1870 arcsec): nine stars inside and one beyond.
liststar offset(double dx, double dy, double mag, const std::string& extra = "")
{
    double dec = -30 + dy / 3600;
    return {12 + dx / (54000 * std::cos(dec * D2R)), dec, mag, extra};
}

const std::vector<liststar>& field()
{
    static const std::vector<liststar> stars = {
        offset(0, 0, 12.3),          offset(600, 300, 14.1, "col=0.8 spc=F3"),
        offset(-900, -200, 11.5, "spc=K0 col=-0.4"), offset(300, -1200, 16.4),
        offset(-1500, 400, 13.7),    offset(1200, 1100, 15.2, "spc=A5"),
        offset(50, 1700, 17.9),      offset(-100, -1750, 10.9),
        offset(1000, -50, 18.6),     offset(2500, 0, 9.0),
    };
    return stars;
}

class Fetch : public SkyTest {
protected:
    static scratchdir* tree;
    static void SetUpTestSuite()
    {
        tree = new scratchdir;
        mkcatalog(tree->path("cats"), field());
    }
    static void TearDownTestSuite() { delete tree; }
    envvars env{{"CATPATH", tree->path("cats")}, {"CATCACHE", "/dev/null"}};
    void SetUp() override
    {
        SkyTest::SetUp();
        Skyrun.now = 946684800;  // 2000 January 1
    }
};
scratchdir* Fetch::tree = nullptr;

TEST_F(Fetch, EveryLayoutGivesTheStarsPutIn)
{
    std::vector<liststar> inside(field().begin(), field().begin() + 9);
    for (int c = 0; c < CAT_COUNT; ++c) {
        SCOPED_TRACE(cat_name(c));
        ASSERT_EQ(cat_open(c), 1);
        printed p;
        ASSERT_EQ(getlist(12, -30, 1000, 1000, &p), 9) << p.out << p.err;
        EXPECT_NE(p.out.find(" Star data obtained from local disk catalog.\n"), std::string::npos);
        for (const liststar& w : inside) {
            bool found = false;
            for (int i = 0; i < 9 && !found; ++i) found = near_star(Stars.maplist[i], w, 0.3, 0.051);
            EXPECT_TRUE(found) << w.ra << " " << w.dec << " " << w.mag;
        }
        for (int i = 1; i < 9; ++i) EXPECT_LE(Stars.maplist[i - 1].mag, Stars.maplist[i].mag);
        Stars.map_savn = 0;  // the next catalogue fetches anew
    }
}

TEST_F(Fetch, ClassesAndColoursOfTheLayouts)
{
    struct {
        int cat;
        const char* spc;  // of the star at (600, 300), 14.1 mag, colour 0.8, class F3
    } cases[] = {{CAT_SAO, "F3"}, {CAT_PPM, "F3"}, {CAT_GSC, "F3"}, {CAT_GSCP, "C0.8"},
                 {CAT_USNO_SA, "C0.8"}, {CAT_USNO_AO, "C0.8"}, {CAT_GAIA, "C0.8"}};
    for (const auto& c : cases) {
        ASSERT_EQ(cat_open(c.cat), 1);
        Stars.map_savn = 0;
        ASSERT_EQ(getlist(12, -30, 1000, 1000), 9);
        int at = -1;
        for (int i = 0; i < 9; ++i)
            if (near_star(Stars.maplist[i], field()[1], 0.3, 0.051)) at = i;
        ASSERT_GE(at, 0);
        EXPECT_STREQ(Stars.maplist[at].spc, c.spc) << cat_name(c.cat);
    }
}

TEST_F(Fetch, ReuseWhileTheFieldHardlyMoves)
{
    ASSERT_EQ(cat_open(CAT_USNO_AO), 1);
    const double r = 600 / std::sqrt(2.0);  // R = 600: lists are kept within 81 arcsec
    int n = getlist(12, -30, r, r);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Stars.map_nstars, n);
    Stars.map_sel = 0;
    long selected = Stars.maplist[0].id;
    cat_close();
    Cat.ok = 0;  // from here on a fetch would fail: a reuse reads nothing
    double pan = 5 / (54000 * std::cos(30 * D2R));
    EXPECT_EQ(getlist(12 + pan, -30, r, r), n);
    EXPECT_EQ(Stars.sava0, 12);  // the saved request stays
    EXPECT_EQ(Stars.map_sel, 0);
    EXPECT_EQ(getlist(12, -30, 1.2 * r, 1.2 * r), -1);  // zooming out 20 % fetches
    Stars.savcat = CAT_GAIA;                   // and another catalogue never reuses
    EXPECT_EQ(getlist(12, -30, r, r), -1);
    // A failed fetch leaves the list, its count and the saved request whole.
    EXPECT_EQ(Stars.map_nstars, n);
    EXPECT_EQ(Stars.sava0, 12);
    EXPECT_EQ(Stars.maplist[0].id, selected);
    ASSERT_EQ(cat_open(CAT_USNO_AO), 1);
    Stars.savcat = CAT_USNO_AO;
    Stars.map_savn = 0;
    EXPECT_EQ(getlist(12, -30, r, r), n);
    EXPECT_EQ(Stars.map_sel, 0);  // the selected star is found again by its number
}

TEST_F(Fetch, NoOpenCatalogueFailsAtOnce)
{
    printed p;
    EXPECT_EQ(getlist(12, -30, 1000, 1000, &p), -1);
    EXPECT_NE(p.err.find("No local star catalogue is open"), std::string::npos);
    EXPECT_EQ(Stars.map_nstars, 0);
}

// An empty field shows an empty map: the window stays open.
TEST_F(Fetch, EmptyFieldKeepsTheWindow)
{
    ASSERT_EQ(cat_open(CAT_USNO_AO), 1);
    Skyrun.skywin_active = 1;
    EXPECT_EQ(getlist(3, 40, 100, 100), 0);
    EXPECT_EQ(Skyrun.skywin_active, 1);
    EXPECT_EQ(Stars.map_savn, 0);
}

class FetchEdges : public SkyTest {
protected:
    scratchdir dir;
    envvars env{{"CATPATH", dir.path("cats")}, {"CATCACHE", "/dev/null"}};
};

// The field's first bin holds nothing: the fetch goes on to the next.
TEST_F(FetchEdges, FirstEmptyBinDoesNotEndTheFetch)
{
    mkcatalog(dir.path("cats"), {{12.02, -35.0, 11.0, ""}}, "sao,gsc");
    for (int c : {CAT_SAO, CAT_GSC}) {
        ASSERT_EQ(cat_open(c), 1);
        int id1, id2, ia1, ia2;
        cat_ibound(12, -35, 1870, 1870, &id1, &id2, &ia1, &ia2);
        ASSERT_EQ(ia1, 11);
        Stars.map_savn = 0;
        EXPECT_EQ(getlist(12, -35, 1000, 1000), 1) << cat_name(c);
    }
}

// Of two stars of a bin one is left out: a GSC+ record without any magnitude (the
// fetch goes on after it), and a USNO-A star fainter than 19.5.
TEST_F(FetchEdges, OneStarOfTwoIsKept)
{
    struct {
        const char* layout;
        int cat;
        double mag1, mag2;
    } cases[] = {{"gscp", CAT_GSCP, 0.0, 14.0}, {"usno-a", CAT_USNO_AO, 19.8, 19.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        mkcatalog(dir.path(c.layout), {{12.0, -30.0, c.mag1, ""}, {12.001, -30.0, c.mag2, ""}}, c.layout);
        env.set("CATPATH", dir.path(c.layout));
        ASSERT_EQ(cat_open(c.cat), 1);
        Stars.map_savn = 0;
        ASSERT_EQ(getlist(12, -30, 500, 500), 1);
        EXPECT_FLOAT_EQ(Stars.maplist[0].mag, static_cast<float>(c.mag2));
    }
}

TEST_F(FetchEdges, MissingZoneFileIsReportedOnceAndSkipped)
{
    std::vector<liststar> stars;
    for (int k = 0; k < 50; ++k) stars.push_back({12.0 + k * 1e-4, -29.9, 15 + k * 0.01, ""});
    stars.push_back({12.0, -30.2, 12.0, ""});
    mkcatalog(dir.path("cats"), stars, "usno-a");
    std::filesystem::remove(dir.path("cats/usno-o/zone0600.cat"));
    ASSERT_EQ(cat_open(CAT_USNO_AO), 1);
    printed p;
    EXPECT_EQ(getlist(12, -30, 1000, 1000, &p), 1);
    size_t first = p.err.find("zone0600.cat");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(p.err.find("zone0600.cat", first + 1), std::string::npos) << p.err;
}

// A record the index promises but the catalogue file lacks fails the fetch of a
// whole-sky catalogue; the list from before stays whole.
TEST_F(FetchEdges, ShortCatalogueFileFailsTheFetch)
{
    mkcatalog(dir.path("cats"), {{12.0, -30.0, 11.0, ""}, {12.001, -30.0, 12.0, ""}}, "sao,ppm,gsc");
    for (auto [c, file] : {std::pair{CAT_SAO, "sao.cat"}, {CAT_PPM, "ppm.cat"}, {CAT_GSC, "gsc.cat"}}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(cat_open(c), 1);
        Stars.map_savn = 0;
        ASSERT_EQ(getlist(12, -30, 500, 500), 2);
        std::filesystem::resize_file(dir.path("cats/") + file, std::filesystem::file_size(dir.path("cats/") + file) - 1);
        ASSERT_EQ(cat_open(c), 1);
        Stars.map_savn = 0;
        EXPECT_EQ(getlist(12.001, -30, 500, 500), -1);
        EXPECT_EQ(Stars.map_nstars, 2);
        EXPECT_EQ(Stars.sava0, 12);
    }
}

// A circle holding the pole takes stars on the pole's far side too.
TEST_F(FetchEdges, FieldAroundThePoleReadsEveryBin)
{
    mkcatalog(dir.path("cats"), {{5.0, 89.9, 12.0, ""}, {17.0, 89.95, 13.0, ""}, {17.0, 89.8, 14.0, ""}},
              "usno-a,gaia");
    for (int c : {CAT_USNO_AO, CAT_GAIA}) {
        ASSERT_EQ(cat_open(c), 1);
        Stars.map_savn = 0;
        EXPECT_EQ(getlist(5, 89.8, 500, 500), 2) << cat_name(c);
    }
}

}  // namespace
