// The object-list reader: line kinds by their first character, records of
// positional and key=value fields with one handler per field, and the check bits
// the object checks read later. Refusals name the file and line.
#include "engine/objlist.h"
#include "core/constants.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/lists.h"
#include "core/srcpos.h"
#include "core/strutil.h"
#include "engine/conflict.h"
#include "engine/qwlap.h"
#include "engine/textline.h"
#include "optics/classify.h"

namespace {

constexpr double MAXTILT = 0.3490658503988659;  // 20 degrees

// Check bits of an object (cflag), read by the object checks.
enum : int {
    CK_USE = 0x1,
    CK_PRI = 0x2,
    CK_NAME = 0x4,
    CK_PRECOM = 0x8,
    CK_NARROW = 0x10,
    CK_WIDE = 0x20,
    CK_SHAPE = 0x40,
    CK_ALEN = 0x80,
    CK_BLEN = 0x100,
    CK_SHORT = 0x200,
    CK_TILT = 0x400,
    CK_NSLEN = 0x800,
    CK_JEX = 0x1000,
    CK_REFHOLE = 0x2000,
    CK_BEYOND = CF_BEYOND,
};

void where(const srcpos* at)
{
    if (at) where(*at);
}

// One record being read: its object, the slit its fields default to and the
// observation.
struct record {
    objq* q;
    const slit* def;
    const Obs* ob;
    const srcpos* at;
    bool bad;  // a value was refused: not a finite number
};

bool star(const record& r)
{
    return r.q->type == OBJ_REFERENCE;
}

void setbit(record& r, int bit, bool on)
{
    if (on) r.q->cflag |= bit;
}

// A value that is not finite would pass every range test and reach the mask.
void not_finite(const char* name, const char* text, const srcpos* at)
{
    printf(" ** Object %s: \"%s\" is not a finite number; the list is refused.\n", name, text);
    where(at);
}

// A field read only in part is no field of the list's format (a blank inside a
// name shifts every field after it): the list is refused, the record never made another.
bool partial(record& r, const char* what, const char* text)
{
    printf(" ** Object %s: \"%s\" is read only in part as its %s; the list is refused.\n", r.q->dat.name, text,
           what);
    where(r.at);
    r.bad = true;
    return false;
}

// The decimal number of text, for the field what; 0 when nothing reads there,
// which is said, since a word in a number's place sets its field to 0. A value
// that is not finite, or one read only in part (hexadecimal too), refuses the list.
bool number(record& r, const char* what, const char* text, double* v)
{
    char* end;
    const double any = strtod(text, &end);
    if (end == text) {
        printf(" ** Object %s: \"%s\" is no number; its %s is read as 0.\n", r.q->dat.name, text, what);
        where(r.at);
        *v = 0;
        return true;
    }
    if (!*end && !std::isfinite(any)) {
        not_finite(r.q->dat.name, text, r.at);
        r.bad = true;
        return false;
    }
    const size_t n = decimal_len(text, v);
    return n > 0 && !text[n] ? true : partial(r, what, text);
}

int intpart(double v)
{
    return v >= INT_MAX ? INT_MAX : v <= INT_MIN ? INT_MIN : static_cast<int>(v);
}

// Field handlers; text is the number's text (or the shape's word).

void set_priority(record& r, const char* text)
{
    double v;
    if (!number(r, "priority", text, &v)) return;
    r.q->dat.priority = r.q->dat.basepri = v;
    setbit(r, CK_PRI, v < -10 || v > 30);
}

void set_use(record& r, const char* text)
{
    double v;
    if (!number(r, "use count", text, &v)) return;
    r.q->use = intpart(v);
    setbit(r, CK_USE, r.q->use < 0);
}

void width(record& r, double w)
{
    r.q->slit.width = w;
    r.q->cflag &= ~(CK_NARROW | CK_WIDE);
    setbit(r, CK_NARROW, w < 0.3);
    setbit(r, CK_WIDE, w > 15);
    setbit(r, CK_REFHOLE, star(r) && w != r.def->width);
}

void set_width(record& r, const char* text)
{
    double v;
    if (number(r, "width", text, &v)) width(r, v);
}

// hi is the largest regular shape: 3 for the default slit, 2 for a field.
void shape(record& r, int s, int hi)
{
    r.q->cflag &= ~CK_SHAPE;
    setbit(r, CK_SHAPE, s < 0 || s > hi);
    setbit(r, CK_REFHOLE, star(r) && s != r.def->shape);
    r.q->slit.shape = s < 0 ? r.def->shape : s;
}

// A decimal integer, else a word told by its first two letters; -1 for others.
int shape_code(const char* text)
{
    const char* d = text + (*text == '-' || *text == '+');
    if (*d >= '0' && *d <= '9') return intpart(static_cast<double>(strtol(text, nullptr, 10)));
    static const struct {
        const char* word;
        int code;
    } SHAPES[] = {{"ci", CIRCLE}, {"ho", CIRCLE},    {"sq", SQUARE},
                  {"bo", SQUARE}, {"sl", RECTANGLE}, {"re", RECTANGLE}};
    for (const auto& s : SHAPES)
        if (strncasecmp(text, s.word, 2) == 0) return s.code;
    return -1;
}

void set_shape(record& r, const char* text)
{
    const char* d = text + (*text == '-' || *text == '+');
    char* end;
    if (isdigit(static_cast<unsigned char>(*d)) && (strtol(text, &end, 10), *end)) {
        partial(r, "shape", text);
        return;
    }
    shape(r, shape_code(text), 2);
}

// Side 0 is alen, side 1 blen.
void length(record& r, double v, int side)
{
    slit& s = r.q->slit;
    (side ? s.blen : s.alen) = v;
    double def = side ? r.def->blen : r.def->alen;
    int neg = side ? CK_BLEN : CK_ALEN;
    r.q->cflag &= ~(neg | CK_SHORT);
    setbit(r, neg, v < 0);
    setbit(r, CK_SHORT, s.alen + s.blen < 0.99 * s.width);
    setbit(r, CK_NSLEN, v != def && (side ? r.ob->dcb : r.ob->dca) != 0);
    setbit(r, CK_JEX, v != def && (r.ob->Flag & OF_JEX));
    setbit(r, CK_REFHOLE, star(r) && v != def);
}

void set_alen(record& r, const char* text)
{
    double v;
    if (number(r, "alen", text, &v)) length(r, v, 0);
}

void set_blen(record& r, const char* text)
{
    double v;
    if (number(r, "blen", text, &v)) length(r, v, 1);
}

// Slit angle on the mask, radians; sky says it follows the sky position angle.
void angle(record& r, double a, bool sky)
{
    r.q->slit.angle = a;
    r.q->flag = sky ? r.q->flag | OBF_SKYPA : r.q->flag & ~OBF_SKYPA;
    r.q->cflag &= ~CK_TILT;
    setbit(r, CK_TILT, fabs(a) > MAXTILT);
    setbit(r, CK_JEX, a != 0 && (r.ob->Flag & OF_JEX));
    setbit(r, CK_REFHOLE, star(r) && a != r.def->angle);
}

void set_tilt(record& r, const char* text)
{
    double v;
    if (number(r, "tilt", text, &v)) angle(r, v * D2R, false);
}

// A position angle p on the sky puts the slit at p - (angle + 90 - nrbias) on the mask.
void set_pa(record& r, const char* text)
{
    double v;
    if (number(r, "position angle", text, &v))
        angle(r, v * D2R - (r.ob->angle + HALFPI - r.ob->nrbias), true);
}

// The positional angle field: "PAnn" is a sky position angle, else a tilt.
void set_angle(record& r, const char* text)
{
    if (strncasecmp(text, "PA", 2) == 0) set_pa(r, text + 2);
    else set_tilt(r, text);
}

typedef void (*field_fn)(record&, const char*);

const struct {
    const char* key;
    field_fn set;
} KEYS[] = {
    {"pr", set_priority}, {"us", set_use},  {"wi", set_width}, {"sh", set_shape},
    {"al", set_alen},     {"bl", set_blen}, {"ti", set_tilt},  {"pa", set_pa},
};

// The positional fields in order; position 1 is the use count only for a token
// without '.', and a width leaves the shape next.
const field_fn POSITIONAL[] = {set_priority, set_use,  set_width, set_shape,
                               set_alen,     set_blen, set_angle};
constexpr size_t NPOS = sizeof POSITIONAL / sizeof POSITIONAL[0];

void positional(record& r, size_t* k, const std::string& tok)
{
    if (*k >= NPOS) {
        if (r.ob->dlevel > 0) {
            printf(" ** Object %s", r.q->dat.name);
            printf(" has extra positional parameter %s.\n", tok.c_str());
            where(r.at);
        }
        return;
    }
    if (*k == 1 && tok.find('.') != std::string::npos) *k = 2;
    POSITIONAL[*k](r, tok.c_str());
    ++*k;
}

void keyword(record& r, const std::string& tok)
{
    const char* eq = strrchr(tok.c_str(), '=');
    for (const auto& k : KEYS)
        if (strncasecmp(tok.c_str(), k.key, 2) == 0) {
            k.set(r, eq ? eq + 1 : tok.c_str());
            return;
        }
    if (r.ob->dlevel > 0) {
        printf(" ** Object %s", r.q->dat.name);
        printf(" has unrecognized keyword parameter %s.\n", tok.c_str());
        where(r.at);
    }
}

// The record defaults of a type, in arcseconds, with the check bits of the slit.
objq* new_object(record& r, int type, namlist* preq)
{
    objq* q = static_cast<objq*>(calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->type = type;
    q->sfx = -1;
    q->dat.precom = preq;
    q->dat.priority = q->dat.basepri =
        type == OBJ_REFERENCE ? r.ob->Pmusthave - 0.5 : r.ob->Pdecide + 5;
    q->slit = *r.def;
    r.q = q;
    width(r, r.def->width);
    shape(r, r.def->shape, SPACED_CROSS);
    length(r, r.def->alen, 0);
    length(r, r.def->blen, 1);
    angle(r, r.def->angle, false);
    setbit(r, CK_PRECOM, preq != nullptr);
    return q;
}

// A slit size (arcsec) beyond SLIT_MAX either way spans more than any mask: the
// record is kept with its use count, flagged, and placement leaves the object off
// the mask. Circles and squares take their lengths from the width.
bool beyond(const slit& s)
{
    const bool lengths = s.shape != CIRCLE && s.shape != SQUARE;
    const bool within = fabs(s.width) <= SLIT_MAX &&
                        (!lengths || (fabs(s.alen) <= SLIT_MAX && fabs(s.blen) <= SLIT_MAX));
    return !within;
}

// A decimal or sexagesimal coordinate read whole; false, said, when it does not
// read so (a decimal comma, a Unicode minus, "3h32m") or is not finite.
bool coordinate(const std::vector<std::string>& tok, size_t i, const char* what, double* v, const srcpos* at)
{
    const char* text = tok[i].c_str();
    if (!posread(text, v)) {
        printf(" ** Object %s: \"%s\" does not read as its %s (a decimal number or colon-separated fields);"
               " the list is refused.\n",
               tok[0].c_str(), text, what);
        where(at);
        return false;
    }
    if (std::isfinite(*v)) return true;
    not_finite(tok[0].c_str(), text, at);
    return false;
}

// A record without both coordinates makes no object; it is said with its place.
bool placed(const std::vector<std::string>& tok, const srcpos* at)
{
    if (tok.size() >= 3) return true;
    if (!tok.empty()) {
        printf(" ** Object %s has no %s; record skipped.\n", tok[0].c_str(),
               tok.size() == 1 ? "R.A. or Dec." : "Dec.");
        where(at);
    }
    return false;
}

// A name with '!' or '#' would be cut short by the readers of the slit-mask file.
bool good_name(const std::string& name, const srcpos* at)
{
    if (name.find_first_of("!#") == std::string::npos) return true;
    printf(" ** Object name \"%s\" holds '!' or '#'; record skipped.\n", name.c_str());
    where(at);
    return false;
}

objq* make_object(const char* data, int type, namlist* preq, Obs* ob, const srcpos* at)
{
    if (!data || !ob) return nullptr;
    std::vector<std::string> tok = words(data);
    double ra, dec;
    if (!placed(tok, at) || !good_name(tok[0], at)) return nullptr;
    if (!coordinate(tok, 1, "R.A.", &ra, at) || !coordinate(tok, 2, "Dec.", &dec, at)) {
        ob->Flag |= OF_REFUSED;
        return nullptr;
    }
    record r{nullptr, type == OBJ_REFERENCE ? &ob->reference_slit : &ob->default_slit, ob, at,
             false};
    objq* q = new_object(r, type, preq);
    q->dat.name = dynamstr(tok[0].c_str());
    q->dat.ra = ra * H2R;
    q->dat.dec = dec * D2R;
    setbit(r, CK_NAME, tok[0].size() < 2);
    size_t k = 0;
    bool keys = false;
    for (size_t i = 3; i < tok.size() && !r.bad; ++i) {
        keys = keys || tok[i].find('=') != std::string::npos;
        if (keys) keyword(r, tok[i]);
        else positional(r, &k, tok[i]);
    }
    if (r.bad) {
        q->dat.precom = nullptr;
        kill_obj(q);
        ob->Flag |= OF_REFUSED;
        return nullptr;
    }
    if (type == OBJ_OBJECT) q->dat.priority = q->dat.basepri + q->use * ob->apri;
    setbit(r, CK_BEYOND, beyond(q->slit));
    return q;
}

// State of one list while it is read.
struct listreader {
    Obs* ob;
    srcpos at;
    double scale;    // mm per arcsecond
    bool degrees;    // right ascensions in degrees
    objq* ring;
    namlist* pre;    // for the next object
    namlist* post;   // for the object before
    namlist* filecom;
    bool nul;        // the line read is cut by a NUL byte
};

// Comments written after the last object go to it; before the first, to the file.
void settle_post(listreader& r)
{
    if (r.ring) r.ring->last->dat.postcom = push_name(r.post, r.ring->last->dat.postcom);
    else r.filecom = push_name(r.post, r.filecom);
    r.post = nullptr;
}

void record_line(listreader& r, const std::string& s, const std::string& comment, int type)
{
    settle_post(r);
    if (r.nul) {
        printf(" ** Record \"%s\" ends at a NUL byte; record skipped.\n", s.c_str());
        where(&r.at);
        return;
    }
    if (s.size() <= 4) return;
    objq* q = make_object(s.c_str() + 1, type, r.pre, r.ob, &r.at);
    if (!q) return;
    r.pre = nullptr;
    q->dat.comment = dynamstr(comment.c_str());
    if (r.degrees) q->dat.ra /= 15;
    slit& t = q->slit;
    t.width *= r.scale;
    t.alen *= r.scale;
    t.blen *= r.scale;
    if (t.shape == CIRCLE || t.shape == SQUARE) t.alen = t.blen = t.width / 2;
    q->islit = t;
    r.ring = push_obj(q, r.ring);
}

void comment_line(listreader& r, const std::string& s, const std::string&, int)
{
    const char* text = s.size() > 2 ? s.c_str() + 2 : "";
    switch (s.size() > 1 ? s[1] : '\0') {
    case '.': r.pre = pushtxt(text, r.pre); break;
    case '-': r.post = pushtxt(text, r.post); break;
    case '=': r.filecom = pushtxt(text, r.filecom); break;
    }
}

void ignored_line(listreader&, const std::string&, const std::string&, int) {}

void title_line(listreader& r, const std::string& s, const std::string&, int)
{
    if (r.ob->dlevel > 0) fprintf(stderr, "Object file title: %s\n", s.c_str() + 1);
}

void keyword_line(listreader& r, const std::string& s, const std::string&, int)
{
    std::vector<std::string> tok = words(s.substr(1));
    if (tok.empty()) return;
    const char* k = tok[0].c_str();
    if (strncasecmp(k, "RADEG", 5) == 0) {
        r.degrees = true;
    } else if (strncasecmp(k, "RAHOUR", 6) == 0) {
        r.degrees = false;
    } else {
        printf("-**- Unknown keyword %s found in object data.\n", k);
        where(&r.at);
    }
}

const struct {
    char mark;
    void (*read)(listreader&, const std::string&, const std::string&, int);
    int type;
} KINDS[] = {
    {'!', comment_line, 0},           {'#', ignored_line, 0},
    {'$', title_line, 0},             {'&', keyword_line, 0},
    {'@', record_line, OBJ_OBJECT},   {'B', record_line, OBJ_OBJECT},
    {'*', record_line, OBJ_REFERENCE}, {'A', record_line, OBJ_AREA},
};

// The trailing comment: from the first '!' or '#' when it stands at the third
// character or later; the line is cut before it. A comment of that one character
// alone ends the record all the same, but is not kept.
std::string cut_comment(std::string& s)
{
    size_t c = s.find_first_of("!#");
    if (c == std::string::npos || c < 2) return "";
    std::string comment = s.substr(c);
    s = trimmed(s.substr(0, c));
    return comment.size() < 2 ? "" : comment;
}

// A line led by NUL is the status line and reads as empty; a NUL further on cuts
// the line, which a record then says.
void list_line(listreader& r, std::string s)
{
    const size_t nul = s.find('\0');
    r.nul = nul > 0 && nul != std::string::npos;
    s = trimmed(s.substr(0, nul));
    if (s.empty()) return;
    std::string comment = cut_comment(s);
    for (const auto& k : KINDS)
        if (s[0] == k.mark) {
            k.read(r, s, comment, k.type);
            return;
        }
    printf("-Unidentified object error record: <%s>\n", s.c_str());
    where(&r.at);
}

// The open list of the k-th OBJFILE name n; null when it cannot be found or opened,
// which is said with the line that names it and added to *unread. The opening says
// its own reason.
FILE* open_list(const Obs* ob, const namlist* n, size_t k, std::vector<unread_list>* unread)
{
    const char* name = n->name ? n->name : "";
    char* path = locread(name, nullptr, nullptr);
    FILE* f = path ? iopen(path, "r") : nullptr;
    if (!f) {
        printf(path ? " ** Object file %s cannot be read.\n" : " ** Object file %s not found.\n", name);
        const srcpos at = ob->objfile_at && k < ob->objfile_at->size() ? (*ob->objfile_at)[k] : srcpos{};
        if (at.line > 0) where(&at);
        if (unread) unread->push_back({name, at});
    }
    free(path);
    return f;
}

}  // namespace

objq* get_object(const char* data, int type, namlist* preq, Obs* ob)
{
    return make_object(data, type, preq, ob, nullptr);
}

objq* read_objectlist(FILE* input, Obs* ob)
{
    if (!input || !ob) return nullptr;
    listreader r{};
    r.ob = ob;
    r.scale = foclen(ob) * ARCSEC;
    char* name = fhn(input);
    r.at.file = name ? name : "object list";
    free(name);
    std::string s;
    bool longer;
    while (next_raw_line(input, s, LINE_CAP, &longer)) {
        ++r.at.line;
        if (!longer) {
            list_line(r, s);
            continue;
        }
        printf(" ** Line longer than %zu characters; line ignored.\n", LINE_CAP);
        where(&r.at);
        ob->Flag |= OF_REFUSED;
    }
    settle_post(r);
    dumq(r.pre, " !!-");
    dumq(r.filecom, " !!=");
    return r.ring;
}

std::vector<unread_list> unread_lists(const Obs* ob)
{
    std::vector<unread_list> unread;
    size_t k = 0;
    if (ob)
        for (const namlist* n : members(ob->objfiles))
            iclose(open_list(ob, n, k++, &unread));
    return unread;
}

objq* read_objectqueue(Obs* ob, std::vector<unread_list>* unread)
{
    if (!ob) return nullptr;
    if (FeatIndx(ob) == F_qwlap) {
        // The subfield areas and markers keep the orders they were made with.
        objq* ring = qwlapobjs(ob);
        ob->actref = RefCount(ring);
        return ring;
    }
    objq* ring = nullptr;
    size_t k = 0;
    for (const namlist* n : members(ob->objfiles))
        if (FILE* f = open_list(ob, n, k++, unread)) {
            ring = push_obj(read_objectlist(f, ob), ring);
            iclose(f);
        }
    int order = 0;
    objq* q = ring;
    if (q) do {
            q->order = ++order;
            q = q->next;
        } while (q != ring);
    ob->actref = RefCount(ring);
    return ring;
}

void fill_objects(Obs* ob, std::vector<unread_list>* unread)
{
    if (!ob) return;
    ob->ob = kill_objq(ob->ob);
    ob->ob = read_objectqueue(ob, unread);
}

void dumq(namlist* h, const char* p)
{
    namlist* n = h;
    if (n) do {
            fprintf(stderr, "%s%s\n", p ? p : "", n->name ? n->name : "");
            n = n->next;
        } while (n != h);
    kill_name(h);
}
