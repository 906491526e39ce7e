#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvtest.h"
#include "skyfix.h"
#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/projection.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

namespace {

CATstar star(long id, double ra, double dec, float mag, const char* spc)
{
    CATstar s{};
    s.id = id;
    s.mag = mag;
    setpos(&s, ra, dec);
    setspc(&s, spc);
    return s;
}

class Cached : public SkyTest {
protected:
    scratchdir dir;
    envvars env;
    void SetUp() override
    {
        SkyTest::SetUp();
        env.set("CATCACHE", dir.path());
        Cat.catalog = CAT_USNO_AO;
    }
    std::string slot(int i) const { return dir.path() + "/ERLU_cat" + std::string(1, "0123456789ABCDEF"[i]) + ".dat"; }
    // The first use of the cache (indexing every slot), quietly.
    static void start()
    {
        std::vector<CATstar> got;
        capture([&] { get_cache(0, 0, 1, got); });
    }
    // get_cache with its stars in got.
    static int read(double alpha, double delta, double rad, std::vector<CATstar>& got)
    {
        int n = 0;
        capture([&] { n = get_cache(alpha, delta, rad, got); });
        return n;
    }
    static int read(double alpha, double delta, double rad)
    {
        std::vector<CATstar> got;
        return read(alpha, delta, rad, got);
    }
};

TEST_F(Cached, WrittenFieldIsReadBack)
{
    start();
    const std::vector<CATstar> stars = {star(1200012034, 12.0012345, -30.001234, 15.2f, "C1.3"),
                                        star(7, 11.99, -29.98, 9.87f, ""),
                                        star(4294967296L, 12.01, -30.02, 21.0f, "ABCDEFGH")};
    printed put = capture([&] { put_cache(12.0, -30.0, 1234.56, stars); });
    EXPECT_EQ(put.out, " Saved 3 stars to " + slot(0) + ".\n");
    EXPECT_EQ(slurp(slot(0)),
              "5 12.0000000 -30.000000 1234.560     3\n"
              "1200012034 12.0012345 -30.001234 15.20 C1.3\n"
              "         7 11.9900000 -29.980000  9.87 \n"
              "4294967296 12.0100000 -30.020000 21.00 ABCDEFGH\n");
    int n = 0;
    std::vector<CATstar> s = {star(1, 0, 0, 0, "")};  // emptied first
    printed got = capture([&] { n = get_cache(12.0, -30.0, 1000, s); });
    ASSERT_EQ(n, 3);
    EXPECT_EQ(got.out, " Star data obtained from local cache.\n");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_TRUE(Stars.maplist.empty());  // the star list is the caller's to make
    EXPECT_EQ(s[0].id, 1200012034);
    EXPECT_NEAR(s[0].alpha, 12.0012345, 1e-12);
    EXPECT_FLOAT_EQ(s[1].mag, 9.87f);
    EXPECT_STREQ(s[1].spc, "");
    EXPECT_EQ(s[2].id, 4294967296L);
    EXPECT_STREQ(s[2].spc, "ABCDEFGH");
}

TEST_F(Cached, ReaderIsLenient)
{
    std::string longclass(40, 'K');
    dir.write("ERLU_cat0.dat", "5 12.0 -30.0 1000.0 9\n"
                               "1 12.0 -30.0\n"                      // three values: skipped
                               "2 12.0 -30.0 14.0\r\n"               // no class, CR LF
                               "3 12.0 -30.0 15.0 " + longclass + "\n"  // class cut at 8
                               "4 12.0 nan 15.0 X\n"                 // not a position
                               "5 12.0 -30.0 16.0 G2 extra words\n");
    dir.write("ERLU_cat1.dat", "5 6.0 10.0 1000.0\n" + std::string(44 * 3, ' ') + "\n");
    dir.write("ERLU_cat2.dat", "5 3.0 10.0\n1 3.0 10.0 12.0\n");
    start();
    EXPECT_EQ(Cache.ndx[0].stars, 9);
    EXPECT_EQ(Cache.ndx[1].stars, (18 + 44 * 3 + 1 - 32) / 44);  // estimated from the size
    EXPECT_EQ(Cache.ndx[1].status, 3);
    EXPECT_EQ(Cache.ndx[2].status, 0);  // three header values: never used
    EXPECT_EQ(get_cachendx(2, &Cache), 2);
    int n = 0;
    std::vector<CATstar> s;
    printed p = capture([&] { n = get_cache(12.0, -30.0, 10, s); });
    ASSERT_EQ(n, 3);
    EXPECT_NE(p.out.find(" *= Header gives 9 stars, cache file has 3 stars.\n"), std::string::npos);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].id, 2);
    EXPECT_STREQ(s[0].spc, "");
    EXPECT_STREQ(s[1].spc, "KKKKKKKK");
    EXPECT_STREQ(s[2].spc, "G2");
}

TEST_F(Cached, HeaderCountSizesNothing)
{
    dir.write("ERLU_cat0.dat", "5 12.0 -30.0 1000.0 2000000000\n1 12.0 -30.0 14.0\n");
    start();
    int n = 0;
    std::vector<CATstar> s;
    printed p = capture([&] { n = get_cache(12.0, -30.0, 10, s); });
    EXPECT_EQ(n, 1);
    EXPECT_LT(s.capacity(), 1000u);
    EXPECT_NE(p.out.find("Header gives 2000000000 stars, cache file has 1 stars."), std::string::npos);
}

TEST_F(Cached, CoveringRule)
{
    // A field cached with 1.3225 R serves requests of 1.15 R' whenever R' <= 1.15 R.
    const double R = 600;
    start();
    capture([&] { put_cache(12, -30, 1.3225 * R, {star(1, 12, -30, 10, "")}); });
    for (double r : {0.5 * R, 1.149 * R, 1.151 * R}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(read(12, -30, 1.15 * r), r <= 1.15 * R ? 1 : 0);
    }
    // Off centre: served while the cached radius covers distance plus radius.
    double frad = Cache.ndx[0].frad, d = projd(12, -30, 12.001, -30);
    for (double slack : {0.01, -0.01})
        EXPECT_EQ(read(12.001, -30, frad - d - slack), slack > 0 ? 1 : 0) << slack;
    Cat.catalog = CAT_GAIA;
    EXPECT_EQ(read(12, -30, 1), 0);
}

TEST_F(Cached, SlotChoice)
{
    auto slotat = [](int i, double ra, double frad, long sec, long nsec) {
        cacheindx& s = Cache.ndx[i];
        s.alpha = ra;
        s.delta = 0;
        s.frad = frad;
        s.cat = CAT_USNO_AO;
        s.status = 3;
        s.date = timespec{sec, nsec};
    };
    for (int i = 0; i < CACHE_SLOTS; ++i) slotat(i, i, 100, 1000 + i, 0);
    EXPECT_EQ(cache_slot(20, 0, 10), 0);  // all good: the oldest
    slotat(0, 0, 100, 2000, 0);
    slotat(7, 7, 100, 1003, 0);
    EXPECT_EQ(cache_slot(20, 0, 10), 1);
    slotat(1, 1, 100, 1003, 0);
    slotat(2, 2, 100, 1003, 0);
    EXPECT_EQ(cache_slot(20, 0, 10), 1);  // ties go to the lower slot
    slotat(5, 5, 100, 999, 999999999);
    EXPECT_EQ(cache_slot(20, 0, 10), 5);
    Cache.ndx[9].status = 0;
    EXPECT_EQ(cache_slot(20, 0, 10), 9);  // a slot never read comes before the oldest
    // A cached field wholly inside the new one comes first of all.
    double inside = projd(11, 0, 11.001, 0);
    EXPECT_EQ(cache_slot(11.001, 0, 100 + inside + 1), 11);
    Cache.ndx[11].cat = CAT_GAIA;
    EXPECT_EQ(cache_slot(11.001, 0, 100 + inside + 1), 9);
}

// Sixteen fields fill the slots; reading the first makes it the most recent, so
// the seventeenth replaces the second.
TEST_F(Cached, ReadingRenewsASlot)
{
    start();
    for (int i = 0; i < CACHE_SLOTS; ++i)
        capture([&] { put_cache(i, 0, 100, {star(i + 1, i, 0, 10, "")}); });
    for (int i = 0; i < CACHE_SLOTS; ++i) ASSERT_EQ(Cache.ndx[i].alpha, i);
    // File times tick at the kernel's clock: let one tick pass before the read.
    usleep(30000);
    ASSERT_EQ(read(0, 0, 50), 1);
    capture([&] { put_cache(20, 0, 100, {star(99, 20, 0, 10, "")}); });
    EXPECT_EQ(Cache.ndx[0].alpha, 0);
    EXPECT_EQ(Cache.ndx[1].alpha, 20);
}

// A catalogue tree beside the cache. File times are set outright, each relative
// to the others, so that they hold under a faked clock too.
class CachedCatalogue : public Cached {
protected:
    scratchdir tree;
    static constexpr time_t T0 = 1600000000;  // catalogue as made
    static constexpr time_t T1 = T0 + 3600;   // cache written
    static constexpr time_t T2 = T1 + 3600;   // catalogue file remade
    static constexpr time_t T3 = T2 + 3600;   // cache written anew
    void SetUp() override
    {
        Cached::SetUp();
        env.set("CATPATH", tree.path("cats"));
        newrun();
    }
    // The program started again: its records reset, its date fixed.
    static void newrun()
    {
        reset_sky();
        Skyrun.now = 946684800;  // 2000 January 1
    }
    std::string cat(const std::string& rel) { return tree.path("cats/" + rel); }
    static void stamp(const std::string& path, time_t sec)
    {
        timespec t[2] = {{sec, 0}, {sec, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0) << path;
    }
    // The stars about 12 h, -30 degrees (and one far off) in the layout given, all
    // files of time T0.
    void make(const char* layout, bool added)
    {
        std::vector<liststar> stars = {{12.0, -30.0, 15.0, ""}, {12.001, -29.99, 14.0, ""}, {6.0, 10.0, 9.0, ""}};
        if (added) stars.push_back({11.999, -30.01, 13.0, ""});
        mkcatalog(tree.path("cats"), stars, layout);
        for (const auto& e : std::filesystem::recursive_directory_iterator(cat("")))
            if (e.is_regular_file()) stamp(e.path().string(), T0);
    }
};

// The catalogue is remade with one more star in the field after the cache was
// written, one of its files is dated after the cache, and the next run looks at
// the field: only a file that a fetch of the field reads makes the cache stale.
TEST_F(CachedCatalogue, RemadeCatalogueIsReadInsteadOfItsCache)
{
    const double r = 600 / std::sqrt(2.0);  // fetch radius 793.5 arcsec: zones -30.22 .. -29.78
    struct tcase {
        int cat;
        const char* layout;
        const char* newer;  // the file dated after the cache; null: none
        bool read;          // the catalogue is read instead of the cache
    } cases[] = {
        {CAT_USNO_AO, "usno-a", nullptr, false},
        {CAT_USNO_AO, "usno-a", "usno-o/zone0600.cat", true},
        {CAT_USNO_AO, "usno-a", "usno-o/zone0595.idx", true},
        {CAT_USNO_AO, "usno-a", "usno-o/zone1000.cat", false},  // the far star's zone
        {CAT_SAO, "sao", "sao.idx", true},
        {CAT_USNO_SA, "usno-sa", "usno-sa/zone0600.cat", true},
        {CAT_GAIA, "gaia", "Gaia/060/120.cat", true},
        {CAT_GAIA, "gaia", "Gaia/100/060.cat", false},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(std::string(cat_name(c.cat)) + " " + (c.newer ? c.newer : "none"));
        newrun();
        std::remove(slot(0).c_str());
        std::filesystem::remove_all(cat(""));
        make(c.layout, false);
        ASSERT_EQ(cat_open(c.cat), 1);
        ASSERT_EQ(getlist(12, -30, r, r), 2);
        ASSERT_EQ(Cache.ndx[0].stars, 2);
        stamp(slot(0), T1);
        make(c.layout, true);
        if (c.newer) stamp(cat(c.newer), T2);
        newrun();
        ASSERT_EQ(cat_open(c.cat), 1);
        printed p;
        if (!c.read) {
            EXPECT_EQ(getlist(12, -30, r, r, &p), 2);
            EXPECT_EQ(p.out, " Star data obtained from local cache.\n");
            continue;
        }
        EXPECT_EQ(getlist(12, -30, r, r, &p), 3);
        EXPECT_EQ(p.out, " *= Cache file " + slot(0) + " is older than catalog file " + cat(c.newer) +
                             ": catalog read again.\n"
                             " Star data obtained from local disk catalog.\n"
                             " Saved 3 stars to " + slot(0) + ".\n");
        EXPECT_EQ(slurp(slot(0)).substr(0, 2), std::to_string(c.cat) + " ");
        EXPECT_EQ(Cache.ndx[0].stars, 3);
        EXPECT_EQ(Cache.ndx[1].status, 0);  // the same slot, written anew
        // Now newer than the catalogue, the rewritten file serves the field.
        stamp(slot(0), T3);
        Stars.map_savn = 0;
        EXPECT_EQ(getlist(12, -30, r, r, &p), 3);
        EXPECT_EQ(p.out, " Star data obtained from local cache.\n");
    }
}

// Stars of the star server stand for no local catalogue: a newer local file leaves
// their cache file in use.
TEST_F(CachedCatalogue, StarServerCacheIsKept)
{
    make("usno-a", false);
    ASSERT_EQ(cat_open(CAT_USNO_AO), 1);
    start();
    capture([] { put_cache(12, -30, 800, {star(1, 12, -30, 10, "")}); });
    stamp(slot(0), T1);
    stamp(cat("usno-o/zone0600.cat"), T2);
    Stars.USEXMLRPC = 3;
    EXPECT_EQ(read(12, -30, 100), 1);
    Stars.USEXMLRPC = 1;  // the local catalogues from here on
    EXPECT_EQ(read(12, -30, 100), 0);
}

TEST_F(Cached, LinksAreNeitherFollowedNorRead)
{
    std::string victim = dir.write("victim.txt", "keep me\n");
    ASSERT_EQ(symlink(victim.c_str(), slot(0).c_str()), 0);
    start();
    EXPECT_EQ(Cache.ndx[0].status, 0);
    EXPECT_EQ(get_cachendx(0, &Cache), 1);
    capture([] { put_cache(12, -30, 100, {star(1, 12, -30, 10, "")}); });
    EXPECT_EQ(slurp(victim), "keep me\n");
    struct stat st;
    ASSERT_EQ(lstat(slot(0).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find(".dat."), std::string::npos);  // no temporary left
}

// Opens a FIFO for writing, again and again, once a reader has waited on it too
// long: a reader that waits comes back, and the test says it had to be freed.
class fifofreer {
public:
    explicit fifofreer(const std::string& path)
        : path_(path), thread_([this] {
              std::unique_lock<std::mutex> lock(m_);
              if (cv_.wait_for(lock, std::chrono::seconds(3), [this] { return done_; })) return;
              while (!done_) {
                  freed_ = true;
                  int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK);
                  if (fd >= 0) close(fd);
                  cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
              }
          })
    {
    }
    // True when a reader had to be freed.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        return freed_;
    }
    ~fifofreer() { stop(); }

private:
    std::string path_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::atomic<bool> freed_{false};
    std::thread thread_;
};

// A FIFO named like a slot is refused as every reader refuses one, without waiting
// for a writer: when the slots are indexed (the first use, or plenor -c) and when a
// slot indexed as a file has become one by the time the window reads it.
TEST_F(Cached, FifoSlotIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo(slot(0).c_str(), 0600), 0);
    {
        fifofreer freer(slot(0));
        printed p = capture([] { map_getlist(-1, 0, 0, 0); });
        EXPECT_FALSE(freer.stop());
        EXPECT_NE(p.err.find("Opening \"" + slot(0) + "\": not a regular file"), std::string::npos) << p.err;
        EXPECT_EQ(Cache.ndx[0].status, 0);
    }
    reset_cache();
    std::remove(slot(0).c_str());
    start();
    capture([] { put_cache(12, -30, 100, {star(1, 12, -30, 10, "")}); });
    ASSERT_EQ(Cache.ndx[0].status, 3);
    ASSERT_EQ(std::remove(slot(0).c_str()), 0);
    ASSERT_EQ(mkfifo(slot(0).c_str(), 0600), 0);
    fifofreer freer(slot(0));
    int n = -1;
    std::vector<CATstar> got;
    capture([&] { n = get_cache(12, -30, 10, got); });
    EXPECT_FALSE(freer.stop());
    EXPECT_EQ(n, 0);
}

TEST_F(Cached, DevNullTurnsCachingOff)
{
    env.set("CATCACHE", "/dev/null");
    std::vector<CATstar> got;
    printed first = capture([&] { EXPECT_EQ(get_cache(12, -30, 10, got), 0); });
    EXPECT_EQ(first.out, " *= Cache directory \"/dev/null\" inhibits caching.\n");
    printed again = capture([&] { EXPECT_EQ(get_cache(12, -30, 10, got), 0); });
    EXPECT_EQ(again.out, " *= No caching input.\n");
    printed put = capture([] { put_cache(12, -30, 10, {star(1, 12, -30, 10, "")}); });
    EXPECT_EQ(put.out, " *= No Caching output.\n");
    env.set("CATCACHE", dir.path("missing"));
    reset_cache();
    printed missing = capture([] { map_getlist(-1, 0, 0, 0); });
    EXPECT_EQ(missing.out, " *= Cache directory \"" + dir.path("missing") +
                               "\" NOT read/write.\n -- Catalog caching is not in effect.\n");
}

TEST_F(Cached, PutBeforeFirstUseOrWithoutStarsIsRefused)
{
    printed p = capture([] { put_cache(12, -30, 10, {star(1, 12, -30, 10, "")}); });
    EXPECT_EQ(p.out, " *= Caching not initialized!  (Should not happen)\n");
    start();
    p = capture([] { put_cache(12, -30, 10, {}); });
    EXPECT_EQ(p.out, " *= No stars to write to cache. (Should not happen)\n");
}

TEST_F(Cached, Report)
{
    start();
    const std::vector<CATstar> stars = {star(1, 12, -30, 10, ""), star(2, 12, -30, 11, ""),
                                        star(3, 12, -30, 12, "")};
    capture([&] { put_cache(12, -30, 1234.56, stars); });
    dir.write("ERLU_cat3.dat", "0 1.5 45.25 600.0 2\n1 1.5 45.25 8.0 K0\n2 1.5 45.25 9.0 K1\n");
    reset_cache();
    Cache.ndx[5].filename = slot(5);
    printed p = capture([] { EXPECT_EQ(map_getlist(-1, 0, 0, 0), 0); });
    EXPECT_EQ(p.out, " *= Using Cache directory \"" + dir.path() + "\".\n"
                     " 0: " + slot(0) + " (good stat) Cat: USNO_AO\n"
                     "   : R.A. Dec. Rad: 12:00:00.000 -30:00:00.00  1234.56, 3 stars.\n"
                     " 1 - 2: no entry.\n"
                     " 3: " + slot(3) + " (good stat) Cat: SAO\n"
                     "   : R.A. Dec. Rad: 01:30:00.000 +45:15:00.00  600.00, 2 stars.\n"
                     " 4: has no entry.\n"
                     " 5: " + slot(5) + " does not exist.\n"
                     " 6 - 15: no entry.\n");
    EXPECT_EQ(Cache.crep, 0);
}

}  // namespace
