// The SMDF reader: comment lines by their class and the place in the header, one
// handler per keyword, object lines into the ring, and the fix-ups at the end.
// Every line refused names the file and line.
#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/astro.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/lists.h"
#include "core/srcpos.h"
#include "core/strutil.h"
#include "core/tokens.h"
#include "engine/conflict.h"
#include "engine/objlist.h"
#include "engine/smdf.h"
#include "engine/textline.h"
#include "signing/status.h"

namespace {

constexpr double DATE_JD = 2400001.69673;  // Julian date of day number 0 of DATE
constexpr int OC_MAXTOKENS = 10;           // tokens between the name and OFF
// Widths and lengths of openings beyond any plate either way, mm. The cutter takes a
// width of 0 or less as the beam's own, and raises two lengths that add up to no
// length to at least 0; a hole of no size is a pulse of the laser.
constexpr double SIZE_MOST = 1000;

// The tokens of a keyword's value, taken in turn. A number that does not read is
// 0; one that reads as infinite or NaN marks the line as refused (bad).
struct args {
    std::string line;  // the whole line without its inline comment
    std::string text;  // the value, trimmed
    std::vector<std::string> tok;
    size_t at = 0;
    std::string bad;

    const char* peek() const { return at < tok.size() ? tok[at].c_str() : nullptr; }
    const char* next() { return at < tok.size() ? tok[at++].c_str() : nullptr; }
    double finite(double v, const char* t)
    {
        if (!std::isfinite(v) && bad.empty()) bad = t;
        return std::isfinite(v) ? v : 0;
    }
    double num()
    {
        const char* t = next();
        return t ? finite(strtod(t, nullptr), t) : 0;
    }
    double pos()
    {
        const char* t = next();
        return t ? finite(posvalue(t), t) : 0;
    }
    int inum()
    {
        const char* t = next();
        long v = t ? strtol(t, nullptr, 10) : 0;
        return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    }

    // The fields of an object line place and size an opening: each must be a
    // number within its bounds, and the position and width must be there, else the
    // mask is refused (why). Lengths and angle left out are 0.
    std::string why;
    double field(const char* what, double lo, double hi, bool needed = false)
    {
        const char* t = next();
        char* end = nullptr;
        double v = t ? strtod(t, &end) : 0;
        if (!why.empty() || (!t && !needed)) return 0;
        char range[64];
        snprintf(range, sizeof range, " is out of range (%g to %g mm)", lo, hi);
        if (!t) why = std::string(what) + " is missing";
        else if (end == t || *end || !std::isfinite(v)) why = std::string(what) + " \"" + t + "\" is not a number";
        else if (v < lo || v > hi) why = std::string(what) + " \"" + t + "\"" + range;
        return why.empty() ? v : 0;
    }
    int shape()
    {
        const char* t = next();
        char* end = nullptr;
        long v = t ? strtol(t, &end, 10) : 0;
        if (why.empty() && t && (end == t || *end || v < INT_MIN || v > INT_MAX))
            why = std::string("shape \"") + (t ? t : "") + "\" is not a whole number";
        return why.empty() ? static_cast<int>(v) : 0;
    }
};

struct reader {
    Obs* a;
    element* gs;
    srcpos at;
    int compos;        // 1 from DISPERSER or POSITION to WAVELENGTH or TEMPERATURE
    bool refused;      // an object line could not be read: no mask is cut from it
    objq* cur;         // the object read last
    namlist* pre;      // comments waiting for the next object
    namlist* post;     // comments waiting for the object before
    namlist* comments;
    std::string keyword;  // as written
    std::string inline_comment;
};

void where(const reader& r) { where(r.at); }

// Elements made without a ring belong to the observation.
element* link(reader& r, const char* name)
{
    element* e = grab_element(r.gs, name);
    if (e && !r.gs) r.a->owned = push_element(e, r.a->owned);
    return e;
}

// The telescope: the file's focal length goes into an element without one, and
// replaces the element's own when the two agree within 5 %.
void kw_telescope(reader& r, args& x)
{
    double f = x.num();
    x.next();
    x.next();
    const char* name = x.next();
    if (!x.bad.empty()) return;
    if (name && strcasecmp(name, "Qor2NoADC") == 0) name = "Corvalen2";
    element* e = link(r, name);
    if (e && !r.gs) e->kw = Telescope;
    r.a->Tel_scope = e && type_of(e->kw) == Focuser ? e : nullptr;
    if (!r.a->Tel_scope) {
        printf(" **Telescope \"%s\" not found.\n", name ? name : "");
        where(r);
        return;
    }
    focdat* d = static_cast<focdat*>(e->data);
    if (!d) {
        e->data = d = newfdat();
        d->scale = f;
    } else if (f / d->scale > 0.95 && f / d->scale < 1.05) {
        d->scale = f;
    }
}

void kw_observer(reader& r, args& x)
{
    if (const char* t = x.next()) snprintf(r.a->oname, sizeof r.a->oname, "%.*s", ONAME_LEN, t);
}

void kw_name(reader& r, args& x)
{
    snprintf(r.a->fname, sizeof r.a->fname, "%.*s", FNAME_LEN, x.text.c_str());
}

void kw_title(reader& r, args& x)
{
    free(r.a->title);
    r.a->title = dynamstr(x.text.c_str());
}

void kw_made(reader& r, args& x)
{
    check_source(r.a, x.line.c_str());
}

void kw_frontend(reader& r, args& x) { r.a->Frontend = link(r, x.next()); }
void kw_instrument(reader& r, args& x) { r.a->Instr_mt = link(r, x.next()); }

void kw_grating(reader& r, args& x)
{
    printf(" **Obsolete GRATING item in SMDF input.\n");
    const char* name = x.next();
    double angle = x.num();
    int order = x.inum();
    if (!x.bad.empty()) return;
    r.a->Disperser = find_element(r.gs, name);
    r.a->D_angle = angle * D2R;
    r.a->order = order;
}

void kw_disperser(reader& r, args& x)
{
    const char* name = x.next();
    int order = x.inum();
    double angle = x.num();
    if (!x.bad.empty()) return;
    r.a->Disperser = find_element(r.gs, name);
    r.a->order = order;
    r.a->D_angle = angle * D2R;
    r.compos = 1;
}

void kw_nsrot(reader& r, args& x)
{
    double v = x.num();
    if (x.bad.empty()) r.a->nrbias = v * D2R;
}

void kw_position(reader& r, args& x)
{
    x.inum();
    double ra = x.pos() * H2R, dec = x.pos() * D2R, eq = x.num(), pa = x.num() * D2R;
    if (!x.bad.empty()) return;
    r.a->ra = ra;
    r.a->dec = dec;
    r.a->equinox = eq;
    r.a->angle = pa;
    get_mpos(r.a);
    r.compos = 1;
}

void kw_ignored(reader&, args&) {}

// Year, month and day, apart by blanks, '-' or '/'.
void kw_dateobs(reader& r, args& x)
{
    long v[3] = {};
    const char* p = x.text.c_str();
    for (long& k : v) {
        p += strspn(p, " \t-/");
        char* end;
        k = strtol(p, &end, 10);
        p = end;
    }
    auto clip = [](long k) { return static_cast<int>(k > 99999 ? 99999 : k < -99999 ? -99999 : k); };
    r.a->epoch = Jyear(jdate(clip(v[0]), clip(v[1]), clip(v[2])));
}

void kw_wavelength(reader& r, args& x)
{
    double v = x.num();
    if (!x.bad.empty()) return;
    r.a->cw = v;
    r.compos = 0;
}

void kw_wlimit(reader& r, args& x)
{
    passband p = {x.num(), x.num()};
    if (x.bad.empty()) r.a->pb = p;
}

void kw_dlimit(reader& r, args& x)
{
    passband p = {x.num(), x.num()};
    if (!x.bad.empty()) return;
    r.a->pb2 = p;
    r.a->pb2act = 1;
}

void kw_temperature(reader& r, args& x)
{
    double v = x.num();
    if (!x.bad.empty()) return;
    if (fabs(v) <= 40) r.a->temp = v;
    r.compos = 0;
}

void kw_epoch(reader& r, args& x)
{
    double v = x.num();
    if (x.bad.empty()) r.a->epoch = v;
}

void kw_date(reader& r, args& x)
{
    r.a->date = x.inum();
    if (r.a->date > 0) r.a->epoch = Jyear(r.a->date + DATE_JD);
}

void kw_hangle(reader& r, args& x)
{
    double v = x.num();
    if (x.bad.empty()) r.a->ha = v;
}

void kw_dref(reader& r, args& x) { r.a->dref = x.inum(); }

// The comments waiting for the object before go to it, or ahead of the
// observation's comments when no object came yet.
void close_object(reader& r)
{
    if (r.cur) r.cur->dat.postcom = push_name(r.post, r.cur->dat.postcom);
    else r.a->comments = push_name(r.a->comments, r.post);
    r.post = nullptr;
}

// An object: name, sky position (or none), mask x, y, width, a shape where the
// keyword takes one, lengths and angle.
objq* object(args& x, int type)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->sfx = -1;
    q->type = type;
    const char* name = x.next();
    q->dat.name = strdup(name ? name : "");
    const char* t = x.peek();
    if (t && strchr(t, ':')) {
        q->dat.ra = x.pos() * H2R;
        q->dat.dec = x.pos() * D2R;
    } else {
        q->flag |= OBF_NOSKY;
        if (t && strncmp(t, "--", 2) == 0) x.at += 2;
    }
    q->smpos.x = x.field("x", -HUGE_VAL, HUGE_VAL, true);
    q->smpos.y = x.field("y", -HUGE_VAL, HUGE_VAL, true);
    q->slit.width = x.field("width", -SIZE_MOST, SIZE_MOST, true);
    q->slit.shape = RECTANGLE;
    t = x.peek();
    if (type == OBJ_REFERENCE || (type == OBJ_OBJECT && t && !strchr(t, '.')))
        q->slit.shape = x.shape();
    q->slit.alen = x.field("length", -SIZE_MOST, SIZE_MOST);
    q->slit.blen = x.field("length", -SIZE_MOST, SIZE_MOST);
    // Any angle the writer gives turns the opening: the generator adds the position
    // angle to the object's own, which may carry it past a full turn.
    q->slit.angle = x.field("angle", -HUGE_VAL, HUGE_VAL) * D2R;
    return q;
}

void kw_object(reader& r, args& x, int type)
{
    objq* q = object(x, type);
    if (!x.bad.empty() && x.why.empty()) x.why = "value \"" + x.bad + "\" is not a finite number";
    if (!x.why.empty()) {
        kill_objq(q);
        return;
    }
    close_object(r);
    if (r.keyword == "Slit" || r.keyword == "Hole") q->flag |= OBF_EXEMPT;
    q->flag |= OBF_ACTIVE;
    q->dat.precom = r.pre;
    r.pre = nullptr;
    q->dat.comment = dynamstr(r.inline_comment.c_str());
    r.a->ob = push_obj(q, r.a->ob);
    r.cur = q;
}

void kw_slit(reader& r, args& x) { kw_object(r, x, OBJ_OBJECT); }
void kw_hole(reader& r, args& x) { kw_object(r, x, OBJ_REFERENCE); }
void kw_area(reader& r, args& x) { kw_object(r, x, OBJ_AREA); }

struct keyword {
    const char* key;
    void (*handle)(reader&, args&);
};

const keyword KEYWORDS[] = {
    {"OBSERVER", kw_observer},     {"NAME", kw_name},
    {"TITLE", kw_title},           {"MADE", kw_made},
    {"TELESCOPE", kw_telescope},   {"FRONTEND", kw_frontend},
    {"INSTRUMENT", kw_instrument}, {"GRATING", kw_grating},
    {"DISPERSER", kw_disperser},   {"NSROT", kw_nsrot},
    {"POSITION", kw_position},     {"GUIDER", kw_ignored},
    {"FILTER", kw_ignored},        {"DATEOBS", kw_dateobs},
    {"WAVELENGTH", kw_wavelength}, {"WLIMIT", kw_wlimit},
    {"DLIMIT", kw_dlimit},         {"TEMPERATURE", kw_temperature},
    {"EPOCH", kw_epoch},           {"DATE", kw_date},
    {"HANGLE", kw_hangle},         {"DREF", kw_dref},
    {"SLIT", kw_slit},             {"HOLE", kw_hole},
    {"AREA", kw_area},
};

// A data line: an inline comment from the first '!' or '#' at the third character
// on belongs to this line alone; the first token is the keyword.
void data_line(reader& r, std::string s)
{
    r.inline_comment.clear();
    size_t cut = s.size() > 2 ? s.find_first_of("!#", 2) : std::string::npos;
    if (cut != std::string::npos) {
        if (s.size() - cut >= 2) r.inline_comment = s.substr(cut);
        if (dodebug > 2 && !r.inline_comment.empty())
            printf(" SMF Inline comment: %s\n", r.inline_comment.c_str());
        s.resize(cut);
    }
    const char* p = skipover(s.c_str(), BLANKS);
    size_t n = strcspn(p, BLANKS);
    if (n == 0) return;
    r.keyword.assign(p, n);
    args x;
    x.line = s;
    x.text = trimmed(p + n);
    x.tok = words(x.text);
    std::string key = r.keyword;
    upcase(&key[0]);
    for (const keyword& k : KEYWORDS)
        if (key == k.key) {
            k.handle(r, x);
            if (!x.why.empty()) {
                printf(" ** %s %s; the mask is refused.\n", key.c_str(), x.why.c_str());
                where(r);
                r.refused = true;
            } else if (!x.bad.empty()) {
                printf(" ** %s value \"%s\" is not a finite number; line ignored.\n", key.c_str(),
                       x.bad.c_str());
                where(r);
            }
            return;
        }
    printf(" ** Unknown keyword \"%s\" ignored.\n", key.c_str());
    where(r);
}

// Guide stars of the telescope-control line: after the name and up to ten tokens
// ending with OFF, each as RA hours, Dec degrees and epoch.
void guide_stars(reader& r, const std::string& s)
{
    const char* p = skipover(s.c_str() + 4, BLANKS);
    p += strcspn(p, BLANKS);
    for (int k = 0;; ++k) {
        p = skipover(p, BLANKS);
        size_t n = strcspn(p, BLANKS);
        if (n == 0 || k == OC_MAXTOKENS) return;
        bool off = n == 3 && strncmp(p, "OFF", 3) == 0;
        p += n;
        if (off) break;
    }
    std::string rest = p;
    gpin(&r.a->gp2, gpin(&r.a->gp1, &rest[0]));
}

// A comment line. In the header between the pointing and the wavelength a '!'
// line is a processing comment, the telescope-control line or a plain comment;
// everywhere else a second character '.', '-' or '=' makes it a pre-, post- or
// file comment, and any other may name the file's producer.
void comment_line(reader& r, const std::string& s)
{
    char c2 = s.size() > 1 ? s[1] : '\0';
    const char* text = s.size() > 2 ? s.c_str() + 2 : "";
    if (s[0] == '!' && r.compos == 1) {
        if (c2 == '#') r.a->pcom = pushtxt(text, r.a->pcom);
        else if (s.compare(0, 4, "!.OC") == 0) guide_stars(r, s);
        else r.comments = pushtxt(s.c_str() + 1, r.comments);
    } else if (s == "# Slits have been extended.") {
        r.a->slext = 3;
    } else if (c2 == '.') {
        r.pre = pushtxt(text, r.pre);
    } else if (c2 == '-') {
        r.post = pushtxt(text, r.post);
    } else if (c2 == '=') {
        r.comments = pushtxt(text, r.comments);
    } else {
        check_source(r.a, s.c_str());
    }
}

void finish(reader& r)
{
    Obs* a = r.a;
    close_object(r);
    r.pre = kill_name(r.pre);
    a->comments = push_name(a->comments, r.comments);
    get_mpos(a);
    if (a->sw == 0) a->sw = a->cw;
    free(a->Detect);
    a->Detect = get_detector(a->Instr_mt, r.gs, a->dlevel);
    a->actref = RefCount(a->ob);
    if (a->actref == 0) a->reflimit = 0;
}

}  // namespace

element* grab_element(element* ring, const char* name)
{
    return ring ? find_element(ring, name) : newelement(name);
}

Obs* read_smdf(const char* name, element* ring)
{
    char* path = locread(name, ",.SMF,.smf", nullptr);
    if (!path) {
        printf(" *Can't open file %s\n", name ? name : "");
        printf("  (Maybe need to set %s).\n", "VQPATH");
        return nullptr;
    }
    FILE* f = iopen(path, "r");
    if (!f) {
        free(path);
        return nullptr;
    }
    printf(" Processing \"%s\".\n", path);
    int flags = 0;
    const int verdict = verifide(f, dodebug - 1, &flags);
    rewind(f);
    reader r{defobs(ring), ring, {path, 0}, 0, false, nullptr, nullptr, nullptr, nullptr, "", ""};
    r.a->altered = altered_file(verdict, flags);
    free(path);
    std::string s;
    bool longer;
    while (next_line(f, s, SMDF_LINE_CAP, &longer)) {
        ++r.at.line;
        if (longer) {
            printf(" ** Line longer than %zu characters; the mask is refused.\n", SMDF_LINE_CAP);
            where(r);
            r.refused = true;
            continue;
        }
        if (s.empty()) continue;
        if (s[0] == '!' || s[0] == '#') comment_line(r, s);
        else data_line(r, s);
    }
    iclose(f);
    finish(r);
    if (!r.refused) return r.a;
    kill_obs(r.a);
    return nullptr;
}
