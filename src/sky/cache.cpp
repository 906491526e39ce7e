// The star cache: files "ERLU_cat<slot>.dat" in the cache directory (CATCACHE, else
// the current directory; "/dev/null" turns caching off). A file is a header line,
// "cat ra dec radius count", and one line per star in the order fetched.
#include "sky/cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/astro.h"
#include "core/files.h"
#include "core/srcpos.h"
#include "core/strutil.h"
#include "core/textform.h"
#include "sky/catalog.h"
#include "sky/projection.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

cachecon Cache;

void reset_cache() { Cache = cachecon{}; }

namespace {

constexpr int LINE_MAX_CHARS = 126;  // characters of a star line that are read
constexpr long SIZE_HEADER = 32;     // bytes of a header and of a star line, for
constexpr long SIZE_STAR = 44;       // the estimate of a count the header lacks

bool good(const cacheindx& s) { return (s.status & 3) == 3; }

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string slotname(const std::string& dir, int i)
{
    char name[] = "ERLU_cat0.dat";
    name[8] = exchar(i);
    char* p = fncat(dir.c_str(), name);
    std::string s = p ? p : name;
    std::free(p);
    return s;
}

// Reads one line of at most LINE_MAX_CHARS characters into buf, dropping the rest
// of a longer line and the trailing carriage returns and newlines; false at the end.
bool starline(FILE* f, char (&buf)[LINE_MAX_CHARS + 1])
{
    if (!std::fgets(buf, sizeof buf, f)) return false;
    size_t n = std::strlen(buf);
    if (n == LINE_MAX_CHARS && buf[n - 1] != '\n') {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {}
    }
    while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = '\0';
    return true;
}

void skipline(FILE* f)
{
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {}
}

// The header's values in order; the count of those read. A value that is not a
// finite number ends the header there.
int header(FILE* f, int* cat, double* a, double* d, double* r, int* n)
{
    char buf[LINE_MAX_CHARS + 1];
    skip_bom(f);
    if (!starline(f, buf)) return 0;
    int k = std::sscanf(buf, "%d %lf %lf %lf %d", cat, a, d, r, n);
    if (k >= 2 && !std::isfinite(*a)) return 1;
    if (k >= 3 && !std::isfinite(*d)) return 2;
    if (k >= 4 && !std::isfinite(*r)) return 3;
    return k < 0 ? 0 : k;
}

void put_header(FILE* f, int cat, double alpha, double delta, double rad, int n)
{
    std::fprintf(f, "%d %10.7f %10.6f %8.3f %5d\n", cat, alpha, delta, rad, n);
}

void put_star(FILE* f, const CATstar& s)
{
    std::fprintf(f, "%10lu %10.7f %10.6f %5.2f %.8s\n", static_cast<unsigned long>(s.id),
                 s.alpha, s.delta, s.mag, s.spc);
}

// First use: decides the directory and indexes the slots; false when caching is off.
bool cache_init(int dl)
{
    const char* env = std::getenv("CATCACHE");
    Cache.directory = env ? env : "./";
    const char* dir = Cache.directory.c_str();
    if (dl > 2) std::printf(" *= Cache directory \"%s\".\n", dir);
    if (access(dir, R_OK | W_OK) != 0) {
        if (Cache.crep || dl > 0) std::printf(" *= Cache directory \"%s\" NOT read/write.\n", dir);
        Cache.status |= 3;
        return false;
    }
    if (dl > 0) std::printf(" *= Cache directory \"%s\" is read/write.\n", dir);
    if (Cache.directory == "/dev/null") {
        if (dl >= 0) std::printf(" *= Cache directory \"%s\" inhibits caching.\n", dir);
        Cache.status |= 3;
        return false;
    }
    if (Cache.crep || dl > 1) std::printf(" *= Using Cache directory \"%s\".\n", dir);
    int oldest = -1;
    for (int i = 0; i < CACHE_SLOTS; ++i) {
        int r = get_cachendx(i, &Cache);
        if (r && dl > 1) std::printf(" *= Cache %d status %d.\n", i, r);
        const cacheindx& s = Cache.ndx[i];
        if (good(s) && (oldest < 0 || earlier(s.date, Cache.ndx[oldest].date))) {
            oldest = i;
            if (dl > 1) std::printf(" *= Cache %d date %ld\n", i, static_cast<long>(s.date.tv_sec));
        }
    }
    Cache.status |= 1;
    if (dl > 0) std::printf(" *= Oldest cache is %d.\n", oldest);
    return true;
}

void report()
{
    int first = -1, last = -1;
    for (int i = 0; i < CACHE_SLOTS; ++i) {
        const cacheindx& s = Cache.ndx[i];
        if (!(s.status & 1) && s.filename.empty()) {
            if (first < 0) first = i;
            last = i;
            continue;
        }
        multline(&first, &last, "has no entry.", "no entry.");
        if (!(s.status & 1)) {
            std::printf("%2d: %s does not exist.\n", i, s.filename.c_str());
            continue;
        }
        std::printf("%2d:", i);
        std::printf(" %s", s.filename.empty() ? "(no filename)" : s.filename.c_str());
        if (s.status & 2) std::printf(" (good stat) Cat: %s\n", cat_name(s.cat));
        else std::printf(" (bad stat)\n");
        char ra[32], dec[32];
        sexigw(ra, s.alpha, 3, 3);
        sexigw(dec, s.delta, -3, 2);
        std::printf("   : R.A. Dec. Rad: %s %s  %.2f", ra, dec, s.frad);
        std::printf(", %d stars.\n", s.stars);
    }
    multline(&first, &last, "has no entry.", "no entry.");
}

// A slot that may serve the field of the current catalogue.
bool covers(const cacheindx& s, double alpha, double delta, double rad)
{
    return good(s) && !s.stale && s.cat == Cat.catalog &&
           s.frad >= projd(alpha, delta, s.alpha, s.delta) + rad;
}

// A remade local catalogue makes the cached stars of its field wrong: the file is
// then stale when a catalogue file of that field is newer. Star-server lists are
// left alone, as no local file stands behind them.
bool outdated(cacheindx& s)
{
    struct stat st;
    if (!Cat.ok || (Stars.USEXMLRPC & 2) || stat(s.filename.c_str(), &st) != 0) return false;
    std::string newer = cat_newer(s.alpha, s.delta, s.frad, st.st_mtim);
    if (newer.empty()) return false;
    s.stale = true;
    if (sky_dlevel() >= 0)
        std::printf(" *= Cache file %s is older than catalog file %s: catalog read again.\n",
                    s.filename.c_str(), newer.c_str());
    return true;
}

// Reads the star lines of an opened slot file into got.
void read_stars(FILE* f, const std::string& name, std::vector<CATstar>& got)
{
    char buf[LINE_MAX_CHARS + 1];
    srcpos at{name, 1};
    skipline(f);
    while (starline(f, buf)) {
        ++at.line;
        CATstar s{};
        if (scan_star(buf, &s)) got.push_back(s);
        else if (sky_dlevel() > 0) report_at(stdout, " *= ", at, "not a star line, skipped");
    }
}

}  // namespace

void multline(int* first, int* last, const char* one, const char* many)
{
    if (*first < 0) return;
    if (*first == *last) std::printf("%2d: %s\n", *first, one);
    else std::printf("%2d - %d: %s\n", *first, *last, many);
    *first = *last = -1;
}

int get_cachendx(int i, cachecon* cache)
{
    if (!cache) return 16;
    int r = 0;
    if (cache->directory.empty() || access(cache->directory.c_str(), R_OK) != 0) r |= 4;
    if (i < 0 || i >= CACHE_SLOTS) r |= 32;
    if (r) return r;
    std::string name = slotname(cache->directory, i);
    if (access(name.c_str(), R_OK) != 0) return 8;
    // The directory may be shared: a planted link is not followed, and a FIFO or
    // device is refused rather than waited on.
    FILE* f = xopen_nofollow(name.c_str());
    if (!f) return 1;
    int dl = sky_dlevel();
    int cat = 0, n = 0;
    double a = 0, d = 0, rad = 0;
    int k = header(f, &cat, &a, &d, &rad, &n);
    struct stat st {};
    bool stated = fstat(fileno(f), &st) == 0;
    iclose(f);
    if (k < 4) {
        if (dl > 0) std::printf(" *= Header of %s has only %d values.\n", name.c_str(), k);
        return 2;
    }
    if (k < 5 || n <= 0) n = static_cast<int>((st.st_size - SIZE_HEADER) / SIZE_STAR);
    if (dl > 1) std::printf(" *= Cache %s has about %d stars.\n", name.c_str(), n);
    cacheindx& s = cache->ndx[i];
    s.alpha = a;
    s.delta = d;
    s.frad = rad;
    s.cat = cat;
    s.status = 3;
    s.date = stated ? st.st_ctim : timespec{};
    s.stars = n;
    s.filename = name;
    s.stale = false;
    return 0;
}

int get_cache(double alpha, double delta, double rad, std::vector<CATstar>& got)
{
    got.clear();
    int dl = sky_dlevel();
    if (dl > 0) std::printf(" *= get_cache initial status is %d.\n", Cache.status);
    if (!(Cache.status & 1)) {
        if (!cache_init(dl)) return 0;
    } else {
        if (dl > 0) std::printf(" *= Initialized cache directory is \"%s\".\n", Cache.directory.c_str());
        if (Cache.status & 2) {
            if (dl >= 0) std::printf(" *= No caching input.\n");
            return 0;
        }
    }
    if (Cache.crep && alpha <= -1) {
        report();
        Cache.crep = 0;
        return -1;
    }
    int slot = -1;
    for (int i = 0; i < CACHE_SLOTS && slot < 0; ++i)
        if (covers(Cache.ndx[i], alpha, delta, rad) && !outdated(Cache.ndx[i])) slot = i;
    if (slot < 0) {
        if (dl > 0) std::printf(" *= No valid cache file found.\n");
        return 0;
    }
    cacheindx& s = Cache.ndx[slot];
    FILE* f = xopen_nofollow(s.filename.c_str());
    if (!f) return 0;  // gone since it was indexed: fetch instead
    if (dl > 1) std::printf(" *= Cache file %d being used.\n", slot);
    if (Skyrun.testmode) std::printf(" Star data from %s\n", s.filename.c_str());
    else std::printf(" Star data obtained from local cache.\n");
    read_stars(f, s.filename, got);
    int n = static_cast<int>(got.size());
    if (n != s.stars && dl >= 0)
        std::printf(" *= Header gives %d stars, cache file has %d stars.\n", s.stars, n);
    // Reading renews the file's age, on disk and in the slot.
    struct stat st;
    int fd = fileno(f);
    if (fstat(fd, &st) == 0 && fchmod(fd, st.st_mode & 07777) == 0 && fstat(fd, &st) == 0)
        s.date = st.st_ctim;
    iclose(f);
    if (dl > 0) {
        int within = 0;
        for (const CATstar& c : got) within += projd(alpha, delta, c.alpha, c.delta) <= rad;
        std::printf(" *= get_cache found %d of %d stars (%.4f) \n", within, n,
                    n ? static_cast<double>(within) / n : 0.0);
        std::printf(" *-  within %.2f radius of %.2f cached.\n", rad, s.frad);
    }
    return n;
}

int cache_slot(double alpha, double delta, double rad)
{
    for (int i = 0; i < CACHE_SLOTS; ++i)
        if (Cache.ndx[i].stale) return i;
    for (int i = 0; i < CACHE_SLOTS; ++i) {
        const cacheindx& s = Cache.ndx[i];
        if (good(s) && s.cat == Cat.catalog && projd(alpha, delta, s.alpha, s.delta) + s.frad < rad)
            return i;
    }
    for (int i = 0; i < CACHE_SLOTS; ++i)
        if (!(Cache.ndx[i].status & 1)) return i;
    int oldest = -1;
    for (int i = 0; i < CACHE_SLOTS; ++i)
        if (good(Cache.ndx[i]) && (oldest < 0 || earlier(Cache.ndx[i].date, Cache.ndx[oldest].date)))
            oldest = i;
    return oldest;
}

void put_cache(double alpha, double delta, double rad, const std::vector<CATstar>& stars)
{
    int n = static_cast<int>(stars.size());
    int dl = sky_dlevel();
    if (dl > 0) std::printf(" *= Put_Cache called (status %d).\n", Cache.status);
    if (!(Cache.status & 1)) {
        std::printf(" *= Caching not initialized!  (Should not happen)\n");
        return;
    }
    if (n < 1) {
        std::printf(" *= No stars to write to cache. (Should not happen)\n");
        return;
    }
    if (Cache.status & 2) {
        if (dl >= 0) std::printf(" *= No Caching output.\n");
        return;
    }
    int slot = cache_slot(alpha, delta, rad);
    if (slot < 0) {
        std::printf(" *= Cannot find cache output.  Should not happen.\n");
        return;
    }
    cacheindx& s = Cache.ndx[slot];
    if (s.filename.empty()) s.filename = slotname(Cache.directory, slot);
    // A new file renamed over the old one: a reader never sees half a list, and a
    // symbolic link planted under the slot's name is replaced, not followed.
    std::string tmp;
    FILE* f = topen(s.filename.c_str(), tmp);
    if (!f) {
        std::printf(" *= Could not open cache output to %s\n", s.filename.c_str());
        return;
    }
    put_header(f, Cat.catalog, alpha, delta, rad, n);
    for (const CATstar& c : stars) put_star(f, c);
    if (tclose(f, tmp, s.filename.c_str(), true) != 0) {
        std::printf(" *= Could not open cache output to %s\n", s.filename.c_str());
        return;
    }
    int r = get_cachendx(slot, &Cache);
    if (dl < 0) return;
    if (r == 0) std::printf(" Saved %d stars to %s.\n", n, s.filename.c_str());
    else std::printf(" *= Cache index status %d for %s.\n", r, s.filename.c_str());
}
