// The defaults file pmap.dat: sections opened by a group word, key lines stored
// as read, and lookups that fall back on the key's default.
#include "sky/pmap.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/getdata.h"
#include "core/strutil.h"
#include "core/tokens.h"
#include "optics/element.h"

// The one store and geometry the rest of the program reads; get_camera_defaults fills it from
// GDAT, and reset_guidecam returns it to its start.
guidecam Gcam;

void reset_guidecam()
{
    // The store is freed before the whole record is value-initialised, since the assignment would
    // otherwise drop the only pointer to it.
    kill_gdata(Gcam.GDAT);
    Gcam = guidecam{};
    // Value-initialising leaves sx at 0, but sx is only ever raised (load_probe takes the larger
    // of it and each probe's reach), so it must start again from SX_START.
    Gcam.sx = SX_START;
}

namespace {

// Program start: the same as a reset, with nothing to free.
struct gcstart {
    // Gcam is defined earlier in this file, so it is already zeroed when this runs; only sx needs
    // a value.
    gcstart() { Gcam.sx = SX_START; }
} gcstart_now;

// What opens a section, and of which group; "default" marks the current one.
struct groupword {
    const char* word;
    section* gdata::*group;
};
// Matched case-insensitively against a line's first word; the null member of "default" makes it
// flag the current section instead of opening one.
constexpr groupword GROUPS[] = {
    {"telescope", &gdata::telescope},
    {"camera", &gdata::camera},
    {"guider", &gdata::guider},
    {"default", nullptr},
};
// A longer first word is cut to this length before it is compared.
constexpr size_t WORD_MAX = 79;  // characters of a first word that count

// Rings are circular and doubly linked, and `ring` stays the first section appended. Example: with
// A alone (A.next = A.last = A), appending B gives A.next = B, B.last = A, B.next = A, A.last = B.
void append_section(section*& ring, section* s)
{
    if (!ring) {
        ring = s;
        return;
    }
    section* tail = ring->last;
    tail->next = s;
    s->last = tail;
    s->next = ring;
    ring->last = s;
}

// gdatstore resets g->tail to null when a section opens, so the first stored line becomes s->head.
// `lines` grows in step with the chain, which findkey relies on to pair each line with its file
// line.
void store_line(gdata* g, const char* line, int lineno)
{
    section* s = g->cur;
    // Lines before any group word have no section and are dropped.
    if (!s) return;  // before the first section
    datlist* d = newdat(line);
    if (g->tail) g->tail->next = d;
    else s->head = d;
    g->tail = d;
    s->lines.push_back(lineno);
}

// Cutting the circle at last->next lets the walk end at null. Each section owns its line chain and
// its name.
void free_ring(section* ring)
{
    if (!ring) return;
    ring->last->next = nullptr;
    while (ring) {
        section* n = ring->next;
        // Freed here rather than by the optics' helper, which traces every free.
        for (datlist* d = ring->head; d;) {
            datlist* dn = d->next;
            std::free(d->data);
            std::free(d);
            d = dn;
        }
        std::free(ring->name);
        delete ring;
        ring = n;
    }
}

// The key line of sec for key: its value text, trimmed, and its file line.
bool findkey(const section* sec, const char* key, std::string* value, int* line)
{
    // The first matching line in file order wins. Text from ';' on is dropped, the rest is split
    // at its first '=', and both sides are trimmed before a case-insensitive key compare. Lines
    // without '=' are skipped.
    if (!sec || !key) return false;
    size_t i = 0;
    for (const datlist* d = sec->head; d; d = d->next, ++i) {
        std::string text = d->data ? d->data : "";
        text = text.substr(0, text.find(';'));
        size_t eq = text.find('=');
        if (eq == std::string::npos) continue;
        std::string k = text.substr(0, eq), v = text.substr(eq + 1);
        trims(&k[0], GD_DELIM);
        trims(&v[0], GD_DELIM);
        if (strcasecmp(k.c_str(), key) != 0) continue;
        *value = v.c_str();
        // i is the line's position in the chain, which indexes the parallel `lines` vector. 0 is
        // reported when the vector is shorter.
        if (line) *line = i < sec->lines.size() ? sec->lines[i] : 0;
        return true;
    }
    return false;
}

// The prefix is tested first: "0x1F" and "1Fh" both give 31, and "0x1h" gives 1 through the prefix
// path. All other text is decimal, and text without leading digits gives 0.
long glong(const std::string& v)
{
    size_t n = v.size();
    if (n >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
        return std::strtol(v.c_str() + 2, nullptr, 16);
    if (n >= 2 && (v[n - 1] == 'h' || v[n - 1] == 'H'))
        return std::strtol(v.substr(0, n - 1).c_str(), nullptr, 16);
    return std::strtol(v.c_str(), nullptr, 10);
}

// strtod reads the leading number, so "1.5 arcsec" gives 1.5 and text without a number gives 0.
double gdouble(const std::string& v) { return std::strtod(v.c_str(), nullptr); }

// A checked value: one outside lo..hi (or not finite) is reported with its file
// and line and replaced by fallback.
double checked(const section* sec, const char* key, double value, int line, double lo,
               double hi, double fallback)
{
    // NaN and infinities fail isfinite and are reported like any value outside the range.
    if (std::isfinite(value) && value >= lo && value <= hi) return value;
    char why[160];
    std::snprintf(why, sizeof why, "\"%s\" value %.10g is outside %.10g to %.10g; %.10g is used", key,
                  value, lo, hi, fallback);
    report_at(stderr, " ** ", srcpos{sec->file, line}, why);
    return fallback;
}

// A missing key gives def unchecked. A present value outside lo..hi is reported with its line and
// replaced by def.
double greal(const section* sec, const char* key, double def, double lo, double hi)
{
    std::string v;
    int line = 0;
    if (!findkey(sec, key, &v, &line)) return def;
    return checked(sec, key, gdouble(v), line, lo, hi, def);
}

long gint(const section* sec, const char* key, long def, long lo, long hi)
{
    std::string v;
    int line = 0;
    if (!findkey(sec, key, &v, &line)) return def;
    long x = glong(v);
    // Out-of-range integers fall back to the nearer bound, not to def. With lo 0 and hi 8, a value
    // of 12 is reported and gives 8, and -3 gives 0.
    return x >= lo && x <= hi ? x : static_cast<long>(checked(sec, key, static_cast<double>(x),
                                                              line, lo, hi, x < lo ? lo : hi));
}

// Keys with a probe's or chip's number: "mode1", "choffx8".
std::string nkey(const char* stem, int i) { return stem + std::to_string(i + 1); }

// Bounds of the values (arcsec, degrees, pixels, magnitudes) that keep the
// geometry finite and every conversion defined.
constexpr double LEN_MAX = 1e6;
constexpr double ANG_MAX = 720;
constexpr double MAG_MAX = 100;
constexpr long MODE_BITS = 3;  // a probe's mode: polar area, area not widened

// The range check runs in double; ±LEN_MAX is well inside float range, so the narrowing keeps the
// value finite.
float glen(const section* s, const std::string& k, double def)
{
    return static_cast<float>(greal(s, k.c_str(), def, -LEN_MAX, LEN_MAX));
}

// Keys with a number are per probe (probe 0 reads "mode1", "rlo1" and so on). The keys px, psize,
// scale and offaxis-x/y carry no number, so every probe gets the same values from them.
void load_probe(const section* g, int i)
{
    guiderdata& p = Gcam.gdr[i];
    // Only the two mode bits count: 4 reads as 0 (a rectangle), 5 as 1.
    p.mode = static_cast<int>(gint(g, nkey("mode", i).c_str(), 0, LONG_MIN, LONG_MAX) & MODE_BITS);
    double extent;
    // Only the union member chosen by bit 0 is written; the other keeps what it held before.
    if (p.mode & 1) {
        auto& a = p.position_u.p;
        a.rlo = glen(g, nkey("rlo", i), 900);
        a.rhi = glen(g, nkey("rhi", i), 900);
        a.alo = static_cast<float>(greal(g, nkey("alo", i).c_str(), 0, -ANG_MAX, ANG_MAX));
        a.ahi = static_cast<float>(greal(g, nkey("ahi", i).c_str(), 40, -ANG_MAX, ANG_MAX));
        // For a polar area the reach is its outer radius.
        extent = a.rhi;
    } else {
        auto& a = p.position_u.r;
        a.xlo = glen(g, nkey("xlo", i), 0);
        a.xhi = glen(g, nkey("xhi", i), 300);
        a.ylo = glen(g, nkey("ylo", i), 0);
        a.yhi = glen(g, nkey("yhi", i), 300);
        // For a rectangle the reach is the largest absolute bound on either axis.
        extent = std::fmax(std::fmax(std::fabs(a.xlo), std::fabs(a.xhi)),
                           std::fmax(std::fabs(a.ylo), std::fabs(a.yhi)));
    }
    p.grot = static_cast<float>(greal(g, nkey("rot", i).c_str(), 0, -ANG_MAX, ANG_MAX));
    p.mag = static_cast<float>(greal(g, nkey("mag", i).c_str(), 17, -MAG_MAX, MAG_MAX));
    p.bmag = static_cast<float>(greal(g, nkey("bmag", i).c_str(), 11, -MAG_MAX, MAG_MAX));
    // Read as a real and truncated to int; the range 0 to LEN_MAX keeps the cast defined.
    p.px = static_cast<int>(greal(g, "px", 512, 0, LEN_MAX));
    p.psize = glen(g, "psize", 0.2);
    p.scale = glen(g, "scale", 1);
    p.xc = glen(g, "offaxis-x", 0);
    p.yc = glen(g, "offaxis-y", 0);
    // sx is raised to half the probe field plus the area's reach. Example: px 512, psize 0.2 and
    // rhi 900 give 51.2 + 900 = 951.2, below the starting 1960, so sx is unchanged.
    Gcam.sx = std::fmax(Gcam.sx, p.px * p.psize * 0.5 + extent);
    p.moving = 0;
}

void load_single_field(const section* g)
{
    Gcam.g_offaxis_x = glen(g, "offaxis-x", 0);
    Gcam.g_offaxis_y = glen(g, "offaxis-y", 0);
    Gcam.g_field_w = glen(g, "field-w", 600);
    Gcam.g_field_h = glen(g, "field-h", 600);
    Gcam.g_unit_x = glen(g, "unit-x", 1);
    Gcam.g_unit_y = glen(g, "unit-y", 1);
    // The bounds ±INT_MAX keep the cast to int defined.
    Gcam.g_center_x = static_cast<int>(gint(g, "center-x", 0, -INT_MAX, INT_MAX));
    Gcam.g_center_y = static_cast<int>(gint(g, "center-y", 0, -INT_MAX, INT_MAX));
    Gcam.g_maglimit = static_cast<float>(greal(g, "maglim", 17, -MAG_MAX, MAG_MAX));
    Gcam.g_brightlim = static_cast<float>(greal(g, "brightlim", 11, -MAG_MAX, MAG_MAX));
}

}  // namespace

// The section points at itself so that append_section treats it as a ring of one. A null name
// gives a zero-length copy.
section* newsection(const char* name)
{
    section* s = new section{};
    s->next = s->last = s;
    s->name = kstrndup(name, name ? std::strlen(name) : 0);
    return s;
}

// Called by get_data once per line, with the store built so far (null on the first line, when a
// new store is made). A group word opens a section named by the rest of the line, appends it to
// that group's ring, makes it current and restarts the line chain. "default" only flags the
// current section. Any other line is stored in the current section.
void* gdatstore(char* line, void* head)
{
    if (!line) return head;
    gdata* g = static_cast<gdata*>(head);
    if (!g) g = new gdata{};
    size_t n = std::strcspn(line, GD_DELIM);
    std::string word(line, n < WORD_MAX ? n : WORD_MAX);
    for (const groupword& w : GROUPS) {
        if (strcasecmp(word.c_str(), w.word) != 0) continue;
        if (!w.group) {
            // A "default" before any section opens is ignored, and the word itself is never stored
            // as a line.
            if (g->cur) g->cur->flag |= 1;
            return g;
        }
        section* s = newsection(skipover(line + n, GD_DELIM));
        s->file = get_data_at().file;
        append_section(g->*w.group, s);
        g->cur = s;
        g->tail = nullptr;
        return g;
    }
    store_line(g, line, get_data_at().line);
    return g;
}

gdata* read_gdata(const char* path)
{
    return static_cast<gdata*>(
        get_data(path, gdatstore, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", ""));
}

// cur and tail point into the rings, so freeing the three rings frees everything. The null return
// lets a caller write g = kill_gdata(g).
gdata* kill_gdata(gdata* g)
{
    if (!g) return nullptr;
    free_ring(g->telescope);
    free_ring(g->camera);
    free_ring(g->guider);
    delete g;
    return nullptr;
}

char* get_gstring(const section* sec, const char* key, char* value, std::size_t size,
                  const char* defstring)
{
    // With size 0 nothing is written. Example: size 64 and a 200-character value give 63
    // characters; size 200 gives GVALUE_MAX, 127.
    size_t cap = size ? std::min<size_t>(size - 1, GVALUE_MAX) : 0;
    if (defstring && size) {
        std::snprintf(value, cap + 1, "%s", defstring);
    }
    std::string v;
    // A null sec also fails here. Without a default, value is left untouched and null is returned.
    if (!findkey(sec, key, &v, nullptr)) return defstring ? value : nullptr;
    if (size) std::snprintf(value, cap + 1, "%s", v.c_str());
    return value;
}

long get_glong(const section* sec, const char* key, long defvalue)
{
    std::string v;
    // Unlike gint, no range check or report is made.
    return findkey(sec, key, &v, nullptr) ? glong(v) : defvalue;
}

double get_gdouble(const section* sec, const char* key, double defvalue)
{
    std::string v;
    return findkey(sec, key, &v, nullptr) ? gdouble(v) : defvalue;
}

// Non-letters are skipped in both names and letters are compared case-insensitively. The compare
// stops with 0 when either name runs out, so "WHT 4.2m" and "wht" match. The sign comes from the
// two differing letters as written. Null names give 0.
int astrcmp(const char* a, const char* b)
{
    auto letter = [](const char*& p) {
        while (*p && !std::isalpha(static_cast<unsigned char>(*p))) ++p;
        return *p;
    };
    if (!a || !b) return 0;
    // letter() moves a and b onto their next letters by reference, and the loop's increment steps
    // past the compared pair.
    for (;; ++a, ++b) {
        char x = letter(a), y = letter(b);
        if (!x || !y) return 0;
        if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y)))
            return static_cast<signed char>(x) < static_cast<signed char>(y) ? -1 : 1;
    }
}

// Reads the head sections of the guider and camera rings. Without a store every lookup fails, so
// all values become defaults.
void get_camera_defaults()
{
    const section* g = Gcam.GDAT ? Gcam.GDAT->guider : nullptr;
    const section* c = Gcam.GDAT ? Gcam.GDAT->camera : nullptr;
    get_gstring(g, "name", Gcam.g_name, "Guider?");
    // A negative count gives 0. A count above GUIDERS_MAX is reported and becomes GUIDERS_MAX,
    // keeping the loop inside gdr.
    long ng = gint(g, "nguiders", 0, INT_MIN, GUIDERS_MAX);
    Gcam.nguiders = ng < 0 ? 0 : static_cast<int>(ng);
    for (int i = 0; i < Gcam.nguiders; ++i) load_probe(g, i);
    // The single-field values are read only when there are no probes; otherwise they keep what
    // they held.
    if (Gcam.nguiders <= 0) load_single_field(g);
    // This must follow load_probe, because the default positions are taken from the area bounds
    // just read.
    set_default_guiders();
    get_gstring(c, "name", Gcam.c_name, "Camera?");
    // Bounded by CHIPS_MAX, so the offset loop stays inside choffx and choffy.
    Gcam.nchips = static_cast<int>(gint(c, "nchips", 1, 0, CHIPS_MAX));
    for (int i = 0; i < Gcam.nchips; ++i) {
        Gcam.choffx[i] = glen(c, nkey("choffx", i), 0);
        Gcam.choffy[i] = glen(c, nkey("choffy", i), 0);
    }
    Gcam.dimx = static_cast<int>(gint(c, "dimx", 256, 0, static_cast<long>(LEN_MAX)));
    Gcam.dimy = static_cast<int>(gint(c, "dimy", 256, 0, static_cast<long>(LEN_MAX)));
    Gcam.pixscale = glen(c, "pixscale", 1);
}

void set_default_guiders()
{
    for (int i = 0; i < Gcam.nguiders && i < GUIDERS_MAX; ++i) {
        guiderdata& p = Gcam.gdr[i];
        if (p.mode & 1) {
            auto& a = p.position_u.p;
            a.rp = (a.rlo + a.rhi) / 2;
            a.ap = (a.alo + a.ahi) / 2;
        } else {
            auto& a = p.position_u.r;
            a.xp = (a.xlo + a.xhi) / 2;
            a.yp = (a.ylo + a.yhi) / 2;
        }
    }
}
