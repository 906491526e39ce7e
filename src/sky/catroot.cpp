// Where the local catalogues live, their indices of bins and zones, and the bins
// and zones that cover a field.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/constants.h"
#include "core/files.h"
#include "core/srcpos.h"
#include "core/strutil.h"
#include "sky/catalog.h"
#include "sky/catgrid.h"
#include "sky/skyrun.h"

namespace {

// Each record reader in the table's one form (catgrid.h).
int sao(int, long n, double epoch, CATstar* s) { return GetSAO(n, s, epoch); }
// Readers without an epoch ignore it, and those of one-file catalogues ignore the zone, so each
// fits recreader.
int ppm(int, long n, double, CATstar* s) { return GetPPM(n, s); }
int gsc(int, long n, double, CATstar* s) { return GetGSC(n, s); }
int gscp(int zone, long n, double, CATstar* s) { return GetGSCplus(zone, n, s); }
int usno_sa(int zone, long n, double, CATstar* s) { return GetUSNO_SA(zone, n, s); }
int usno_a(int zone, long n, double, CATstar* s) { return GetUSNO_AO(zone, n, s); }

}  // namespace

// Indexed by catalog_index, so the rows must stay in the enum's order. Bins times zone height
// cover the sky, e.g. GSCP: 4 per hour x 24 = 96 bins, 72 x 2.5 = 180 degrees; its zone 3 reads
// gscp0075.idx (3 x 25). Gaia's pattern takes the zone, then the bin.
const catgrid CATGRID[CAT_COUNT] = {
    {"SAO", 24, 18, 10, 1, true, 15, 0, "sao.idx", "%*d %*d %ld %ld", false, "sao.cat", sao},
    {"PPM", 24, 24, 7.5, 1, true, 12, 0, "ppm.idx", "%ld %ld", false, "ppm.cat", ppm},
    {"GSC", 24, 24, 7.5, 1, true, 8, 0, "gsc.idx", "%ld %ld", false, "gsc.cat", gsc},
    {"GSCP", 96, 72, 2.5, 4, false, 8, 25, "GSCplus/gscp%04d.idx", "%ld %ld", true,
     "GSCplus/gscp%04d.cat", gscp},
    {"USNO_SA", 96, 24, 7.5, 4, false, 12, 75, "usno-sa/zone%04d.acc", "%*f %ld %ld", true,
     "usno-sa/zone%04d.cat", usno_sa},
    {"USNO_AO", 480, 360, 0.5, 20, false, 8, 5, "usno-o/zone%04d.idx", "%ld %ld", true,
     "usno-o/zone%04d.cat", usno_a},
    {"Gaia", 240, 180, 1, 10, false, 8, 0, nullptr, nullptr, false, "Gaia/%03d/%03d.cat", nullptr},
};

// The one shared state of the open catalogue: its root, index arrays, open record file, current
// zone and file offset.
catstate Cat;

// Closes first so an open file is not dropped by the reset. A zone of -1 and an offset of -1 mean
// no zone file is open and the next readrec must seek.
void reset_catalog()
{
    cat_close();
    Cat = catstate{};
    Cat.catalog = CAT_USNO_AO;
    Cat.zone = -1;
    Cat.lastoff = -1;
}

namespace {

// Its constructor runs at static initialisation, so Cat holds these defaults before any other
// call.
struct catstart {
    catstart() { reset_catalog(); }
} catstart_now;

// fncat's result is released with free; when it gives null, the bare name is used.
std::string joined(const std::string& dir, const std::string& name)
{
    std::unique_ptr<char, decltype(&std::free)> p(fncat(dir.c_str(), name.c_str()), std::free);
    return p ? p.get() : name;
}

// A root counts only when its usno-o entry is readable.
bool holds_usno(const std::string& root) { return access(joined(root, "usno-o").c_str(), R_OK) == 0; }

// The elements of a search variable in order, up to its first empty element.
bool search_var(const char* name)
{
    // Elements are split at colons, spaces and tabs; an empty element, e.g. the gap in "a::b",
    // ends the search after a. Each element of acceptable length is recorded in Cat.tried, and the
    // first that holds usno-o becomes the root.
    const char* v = std::getenv(name);
    if (!v) return false;
    for (const char* p = v;;) {
        size_t n = std::strcspn(p, ": \t");
        if (n == 0) return false;
        std::string elem(p, n);
        if (n > CATROOT_MAX)
            std::fprintf(stderr, " ** %s: an element of %zu characters is longer than %d; skipped.\n",
                         name, n, CATROOT_MAX);
        else {
            Cat.tried.push_back(elem);
            if (holds_usno(elem)) {
                Cat.root = elem;
                return true;
            }
        }
        if (!p[n]) return false;
        p += n + 1;
    }
}

// One or two numbers fill the pattern; a pattern with one conversion ignores b. Results longer
// than 63 characters are cut short.
std::string numbered(const char* pattern, int a, int b = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

// Reads rows index lines of file into bins 0.. of zone j (whole-catalogue indices:
// zone after zone, each bin in turn). Every line must give both numbers.
bool load_lines(const catgrid& g, const std::string& file, int j, int rows)
{
    FILE* f = iopen(file.c_str(), "r");
    if (!f) return false;
    skip_bom(f);
    srcpos at{file, 0};
    char* line = nullptr;
    size_t cap = 0;
    bool ok = true;
    for (int k = 0; ok && k < rows; ++k) {
        long first = 0, second = 0;
        ++at.line;
        // A missing line (the file ends early) or a line without both numbers fails the whole
        // index. The %* conversions of SAO and USNO-SA skip leading columns.
        if (getline(&line, &cap, f) < 0 || std::sscanf(line, g.scan, &first, &second) != 2) {
            report_at(stderr, " ** ", at, "an index line needs two record numbers");
            ok = false;
            break;
        }
        // A bin holds records first to last (or first and a count), all within 1 ..
        // INT32_MAX; an empty bin none. The numbers are checked before they are added.
        bool empty = g.counted ? second == 0 : second < first;
        // Examples: counted, first 100 and second 5 give records 100 to 104; a count of 0 is
        // empty. Uncounted, first 10 and last 9 is empty.
        if (g.counted && second < 0) ok = false;
        else if (!empty && (first < 1 || first > INT32_MAX)) ok = false;
        else if (!empty && (g.counted ? second > INT32_MAX - first + 1 : second > INT32_MAX)) ok = false;
        if (!ok) {
            report_at(stderr, " ** ", at, std::string("record numbers out of range: ") + line);
            break;
        }
        // A whole-catalogue index runs zone-major: with SAO's 24 bins, line k = 50 is zone 2, bin
        // 2. A zone file's line k is bin k of zone j.
        int zone = g.zonestep ? j : k / g.idim, bin = g.zonestep ? k : k % g.idim;
        // The arrays are bin-major: element zone + bin x jdim.
        size_t e = zone + static_cast<size_t>(bin) * Cat.jdim;
        // An empty bin is stored as 1..0 so a loop from first to last reads nothing.
        Cat.a1[e] = empty ? 1 : static_cast<int>(first);
        Cat.a2[e] = empty ? 0 : static_cast<int>(g.counted ? first + second - 1 : second);
    }
    std::free(line);
    iclose(f);
    return ok;
}

// Gaia has no index: it loads only if its directory can be read and searched. A zoned catalogue
// stops at the first zone file that fails.
bool load_index(int c)
{
    const catgrid& g = CATGRID[c];
    if (!g.index) return access(catfile("Gaia").c_str(), R_OK | X_OK) == 0;
    if (!g.zonestep) return load_lines(g, catfile(g.index), 0, g.idim * g.jdim);
    for (int j = 0; j < g.jdim; ++j)
        if (!load_lines(g, catfile(numbered(g.index, j * g.zonestep)), j, g.idim))
            return false;
    return true;
}

}  // namespace

std::string catfile(const std::string& name) { return joined(Cat.root, name); }

// CATPATH is searched first, then GMAPCATS, then a fixed list; when none holds usno-o, the root
// stays at the last default. Cat.tried is rebuilt on each call.
const char* catpath()
{
    Cat.tried.clear();
    if (!search_var("CATPATH") && !search_var("GMAPCATS")) {
        Cat.root = "/usr/local/etc/gcats";
        for (const char* r : {"../CATS", "../gcats", "./CATS", "./gcats", "/usr/local/etc/gcats"}) {
            Cat.tried.push_back(r);
            if (holds_usno(r)) {
                Cat.root = r;
                break;
            }
        }
    }
    return Cat.root.c_str();
}

// Every bin starts empty (1..0), which is what an unloaded bin reads as.
int alloc_a(int i, int j)
{
    if (i <= 0 || j <= 0) return 0;
    Cat.idim = i;
    Cat.jdim = j;
    Cat.a1.assign(static_cast<size_t>(i) * j, 1);
    Cat.a2.assign(static_cast<size_t>(i) * j, 0);
    return 1;
}

// A zone of -1 makes zone_file reopen, and an offset of -1 makes readrec seek.
void cat_close()
{
    if (Cat.cp) iclose(Cat.cp);
    Cat.cp = nullptr;
    Cat.zone = -1;
    Cat.lastoff = -1;
}

// The arrays must be sized before load_index, since load_lines writes into them using Cat.jdim.
// Only indexed one-file catalogues open their record file here; zoned ones open per zone on
// demand, Gaia per bin. On failure Cat.ok stays 0 and Cat.catalog keeps its previous value.
int cat_open(int c)
{
    if (c < 0 || c >= CAT_COUNT) return 0;
    const char* root = catpath();
    if (Skyrun.testmode) std::fprintf(stderr, " Catalog path = \"%s\"\n", root);
    cat_close();
    Cat.ok = 0;
    const catgrid& g = CATGRID[c];
    alloc_a(g.idim, g.jdim);
    Cat.badzone.assign(g.jdim, 0);
    bool ok = load_index(c);
    if (ok && g.index && !g.zonestep) {
        Cat.cp = iopen(catfile(g.records).c_str(), "rb");
        ok = Cat.cp != nullptr;
    }
    if (!ok) return 0;
    Cat.catalog = c;
    Cat.ok = 1;
    return 1;
}

// An index out of range falls back to USNO-A's rate.
int cat_perhour(int c) { return CATGRID[c >= 0 && c < CAT_COUNT ? c : CAT_USNO_AO].perhour; }

// ry and rx are arcsec. base is the distance of d0 from the pole the zones count from. Example:
// USNO-A, d0 = -30, ry = 1800: r = 0.5, base = 60, zones floor(59.5/0.5) = 119 to 121. NaN gives
// zone 0; the clamp holds zones to 0..jdim-1.
void cat_ibound(double a0, double d0, double rx, double ry, int* id1, int* id2, int* ia1,
                int* ia2)
{
    const catgrid& g = CATGRID[Cat.catalog];
    double r = ry / 3600;
    double base = g.north ? 90 - d0 : d0 + 90;
    auto zone = [&](double at) {
        double z = std::floor(at / g.height);
        return static_cast<int>(std::clamp(std::isnan(z) ? 0.0 : z, 0.0, g.jdim - 1.0));
    };
    *id1 = zone(base - r);
    *id2 = zone(base + r);
    // The half-width in right ascension of a circle of radius rx: sin(w) cos(d0) =
    // sin(rx). A circle reaching a pole spans every right ascension.
    double sr = std::sin(std::fmin(std::fabs(rx) * ARCSEC, HALFPI)), cd = std::cos(d0 * D2R);
    *ia1 = 0;
    *ia2 = g.idim - 1;
    // The whole circle of bins applies when the field reaches a pole, when sin rx is at least cos
    // d0, or when a0 is not finite.
    if (std::fabs(d0) + r >= 90 || sr >= cd || !std::isfinite(a0)) return;
    double w = std::asin(sr / cd) * R2H;
    // Example: a0 = 10 h, w = 0.1 h, 20 bins per hour: bins 198 to 202. Bins may fall below 0 or
    // at idim and above; cat_indices and gaia_open wrap them.
    double lo = std::floor((a0 - w) * g.perhour), hi = std::floor((a0 + w) * g.perhour);
    // A span of idim bins or more is reported as the full range 0..idim-1.
    if (hi - lo + 1 >= g.idim) return;
    *ia1 = static_cast<int>(lo);
    *ia2 = static_cast<int>(hi);
}

// Gaia has no index, so every bin gets a fixed wide range. Otherwise a zone outside the grid gives
// the empty 1..0, and the bin wraps, e.g. -1 becomes 95 of 96.
void cat_indices(int i, int j, long* first, long* last)
{
    if (Cat.catalog == CAT_GAIA) {
        *first = 0;
        *last = 2000000000;
        return;
    }
    *first = 1;
    *last = 0;
    if (Cat.idim <= 0 || j < 0 || j >= Cat.jdim) return;
    i %= Cat.idim;
    if (i < 0) i += Cat.idim;
    size_t e = j + static_cast<size_t>(i) * Cat.jdim;
    *first = Cat.a1[e];
    *last = Cat.a2[e];
}

// Returns the path of the first covering file modified after t, else an empty string. The lambda
// records each path it tests, so the short-circuit leaves path at the file found newer.
std::string cat_newer(double a0, double d0, double rad, const timespec& t)
{
    if (!Cat.ok || Cat.catalog < 0 || Cat.catalog >= CAT_COUNT) return {};
    const catgrid& g = CATGRID[Cat.catalog];
    int id1, id2, ia1, ia2;
    cat_ibound(a0, d0, rad, rad, &id1, &id2, &ia1, &ia2);
    std::string path;
    auto newer = [&](const std::string& name) {
        path = catfile(name);
        return modified_after(path.c_str(), t);
    };
    if (!g.zonestep && g.index) return newer(g.index) || newer(g.records) ? path : std::string();
    for (int j = id1; j <= id2; ++j) {
        if (g.index) {
            if (newer(numbered(g.index, j * g.zonestep)) || newer(numbered(g.records, j * g.zonestep)))
                return path;
            continue;
        }
        // Gaia: cat_ibound spans at most idim bins, each taken into 0..idim-1 as gaia_open does.
        for (int i = ia1; i <= ia2 && i - ia1 < g.idim; ++i)
            if (newer(numbered(g.records, j, (i % g.idim + g.idim) % g.idim))) return path;
    }
    return {};
}

const char* cat_name(int c) { return c >= 0 && c < CAT_COUNT ? CATGRID[c].name : "Unknown"; }

// A zone star's number splits at 10^7 into zone and record, and the zone times the file step gives
// the printed zone: GSC+ 30000123 prints "GSC+ 75-123". Gaia takes the default form.
char* cat_create_name(char* buffer, std::size_t size, int c, long number)
{
    long zone = number / 10000000, rec = number % 10000000;
    switch (c) {
    case CAT_SAO:
    case CAT_PPM:
    case CAT_GSC:
        std::snprintf(buffer, size, "%s %ld", CATGRID[c].name, number);
        break;
    case CAT_GSCP:
        std::snprintf(buffer, size, "GSC+ %ld-%ld", zone * 25, rec);
        break;
    case CAT_USNO_SA:
        std::snprintf(buffer, size, "USNO %ld-%ld", zone * 75, rec);
        break;
    case CAT_USNO_AO:
        std::snprintf(buffer, size, "USNO %lu-%lu", static_cast<unsigned long>(zone * 5),
                      static_cast<unsigned long>(rec));
        break;
    default:
        std::snprintf(buffer, size, "# %ld", number);
    }
    return buffer;
}
