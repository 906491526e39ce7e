// The star list of the sky window: reuse, cache, star server or local catalogues,
// then sorting brightest first and thinning.
#include "sky/starlist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/constants.h"
#include "core/files.h"
#include "core/vqtypes.h"
#include "signing/fetch.h"
#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/projection.h"
#include "sky/skyrun.h"
#include "sky/starserver.h"

starlist Stars;

void reset_starlist()
{
    Stars = starlist{};
    Stars.map_sel = -1;
    Stars.rpc_connect_ms = FETCH_CONNECT_S * 1000;
    Stars.rpc_total_ms = FETCH_TOTAL_S * 1000;
}

namespace {

struct liststart {
    liststart() { reset_starlist(); }
} liststart_now;

constexpr double REUSE = 0.9 * 0.15;  // of the last radius: a smaller move keeps the list
constexpr double THIN_MAG = 18.5;
constexpr long RESERVE_MAX = 1L << 22;

bool skips_bad_records(int c) { return c == CAT_USNO_SA || c == CAT_USNO_AO; }
bool zoned(int c) { return c == CAT_GSCP || skips_bad_records(c); }

// Reads the stars of the bins id1..id2 x ia1..ia2 within r2 arcsec of (a0, d0) and
// not fainter than LOCAL_FAINT into got; -1 when a read fails where the catalogue
// allows no gap.
int local_fetch(double a0, double d0, double r2, double epoch, const int (&b)[4],
                std::vector<CATstar>& got)
{
    if (!Cat.ok) {
        std::fprintf(stderr, " ** No local star catalogue is open: no stars fetched.\n");
        return -1;
    }
    int c = Cat.catalog;
    auto keep = [&](const CATstar& s) {
        if (s.mag <= LOCAL_FAINT && projd(a0, d0, s.alpha, s.delta) <= r2) got.push_back(s);
    };
    // Room for every record the index promises, so that the list is not copied as
    // it grows (a lying index gets no more than RESERVE_MAX).
    long promised = 0;
    for (int j = b[0]; c != CAT_GAIA && j <= b[1]; ++j)
        for (int i = b[2]; i <= b[3]; ++i) {
            long first, last;
            cat_indices(i, j, &first, &last);
            promised += std::max(0L, last - first + 1);
        }
    got.reserve(std::min(promised, RESERVE_MAX));
    CATstar s{};
    for (int j = b[0]; j <= b[1]; ++j) {
        for (int i = b[2]; i <= b[3]; ++i) {
            if (c == CAT_GAIA) {
                FILE* f = gaia_open(i, j);
                if (!f) continue;
                double ra0 = std::fmod(i / 10.0 + 24, 24.0);
                while (nextGaia(&s, f, epoch, ra0, j - 90.0)) keep(s);
                iclose(f);
                continue;
            }
            long first, last;
            cat_indices(i, j, &first, &last);
            for (long n = first; n <= last; ++n) {
                recread r = cat_read(c, j, n, &s, epoch);
                if (r == REC_STAR) keep(s);
                if (r != REC_FAIL) continue;
                // A zone file that cannot be opened was reported once: its bins are
                // skipped. Past the end of a zone file no record can follow.
                if (zoned(c) && Cat.zone != j) break;
                if (skips_bad_records(c) && n <= Cat.zrecs) continue;
                if (skips_bad_records(c)) break;
                return -1;
            }
        }
    }
    if (got.size() > 2) {
        if (Skyrun.testmode) std::printf(" Star data obtained from local disk catalog: %s\n", Cat.root.c_str());
        else std::printf(" Star data obtained from local disk catalog.\n");
    }
    return static_cast<int>(got.size());
}

constexpr int SERVICE_FAULT = -2;

// Fetches from the star server or the local catalogues into got: the number of
// stars, -1 after a failed local read, SERVICE_FAULT after a service fault (reported).
int fetch(double a0, double d0, double r2, double epoch, const int (&b)[4], std::vector<CATstar>& got)
{
    if (!(Stars.USEXMLRPC & 2)) return local_fetch(a0, d0, r2, epoch, b, got);
    xmlrpc_env env;
    xmlrpc_env_init(&env);
    server_fetch(&env, a0, d0, r2, Cat.catalog, got);
    int fault = die_if_fault_occurred(&env);
    xmlrpc_env_clean(&env);
    return fault ? SERVICE_FAULT : static_cast<int>(got.size());
}

}  // namespace

int take_list(std::vector<CATstar>& got)
{
    int n = static_cast<int>(got.size());
    Stars.mapsize = (n / LIST_STEP + 1) * LIST_STEP;
    Stars.maplist.swap(got);
    Stars.maplist.resize(Stars.mapsize);
    got.clear();
    return n;
}

int nsmag(double mlim, int n)
{
    if (n < 2) return 0;
    n = std::min(n, static_cast<int>(Stars.maplist.size()));
    auto end = Stars.maplist.begin() + n;
    return static_cast<int>(std::upper_bound(Stars.maplist.begin(), end, mlim,
                                             [](double m, const CATstar& s) { return m < s.mag; }) -
                            Stars.maplist.begin());
}

void map_sort(CATstar* a, int l, int r)
{
    if (!a || r <= l) return;
    std::stable_sort(a + l, a + r + 1, [](const CATstar& x, const CATstar& y) { return x.mag < y.mag; });
}

int thin_count(int n)
{
    if (n <= THIN_MIN) return n;
    int c18 = nsmag(THIN_MAG, n);
    if (c18 < THIN_MIN) return THIN_MIN;
    if (c18 < THIN_MAX) return c18;
    return std::min(n, THIN_MAX);
}

int map_getlist(double a0, double d0, double rx, double ry)
{
    if (a0 <= -1 && rx <= 0) {
        Cache.crep = 1;
        std::vector<CATstar> none;
        if (get_cache(a0, d0, 0, none) == 0) std::printf(" -- Catalog caching is not in effect.\n");
        Cache.crep = 0;
        return 0;
    }
    long selid = Stars.map_sel >= 0 && Stars.map_sel < Stars.map_nstars ? Stars.maplist[Stars.map_sel].id : 0;
    if (std::fabs(15 * std::cos(d0 * D2R)) < 1e-8) d0 *= 0.999999987;
    double epoch = sky_epoch();
    double R = std::hypot(rx, ry), r1 = 1.15 * R, r2 = 1.15 * r1;
    int dl = sky_dlevel();
    if (Stars.savr0 > 5 && Stars.map_savn > 0 && Stars.savcat == Cat.catalog) {
        double q = std::fabs(R - Stars.savr0) + projd(Stars.sava0, Stars.savd0, a0, d0);
        if (q < REUSE * Stars.savr0) return Stars.map_nstars = Stars.map_savn;
    }
    int b[4];
    cat_ibound(a0, d0, r2, r2, &b[0], &b[1], &b[2], &b[3]);
    if (dl > 0) std::printf(" .getlist for %.5f, %.5f;  %.3f, %.3f\n", a0, d0, r2, r2);
    if (Stars.maplist.empty()) {
        Stars.mapsize = LIST_STEP;
        Stars.maplist.assign(LIST_STEP, CATstar{});
    }
    // The cache and a fetch each fill a list of their own, which replaces the old
    // one only when it holds stars or the fetch succeeded.
    std::vector<CATstar> got;
    int n = get_cache(a0, d0, r1, got);
    if (n > 0) take_list(got);
    if (dodebug > 1 || (dodebug > 0 && n > 0)) std::printf(" *= Got %d stars from cache.\n", n);
    if (n < 1) {
        n = fetch(a0, d0, r2, epoch, b, got);
        if (n < 0) return n == SERVICE_FAULT ? 0 : -1;
        if (n > 0) put_cache(a0, d0, r2, got);
        n = take_list(got);
    }
    CATstar* list = Stars.maplist.data();
    if (n > 1) map_sort(list, 0, n - 1);
    if (dl > 0) std::printf(" .. %d stars to %.2f", n, n > 0 ? list[n - 1].mag : 19.98);
    if (n > THIN_MIN) {
        if (dl > 0)
            std::printf(" (%d/%.1f, %d/%.1f)", nsmag(17.5, n), 17.5, nsmag(THIN_MAG, n), THIN_MAG);
        n = thin_count(n);
    }
    if (dl > 0) std::printf(" (at %d, %.2f)\n", n, n > 0 ? list[n - 1].mag : 0.0);
    Stars.map_sel = -1;
    for (int i = 0; selid > 0 && i < n; ++i)
        if (list[i].id == selid) {
            Stars.map_sel = i;
            break;
        }
    Stars.map_nstars = Stars.map_savn = n;
    Stars.sava0 = a0;
    Stars.savd0 = d0;
    Stars.savr0 = R;
    Stars.savcat = Cat.catalog;
    return n;
}
