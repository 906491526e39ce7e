// The object-list reader: line kinds by their first character, records of
// positional and key=value fields with one handler per field, and the check bits
// the object checks read later. Refusals name the file and line.
#include "engine/objlist.h"
#include "core/constants.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "core/lists.h"
#include "core/srcpos.h"
#include "core/strutil.h"
#include "core/textform.h"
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
    const size_t n = decimal_len(text, v);
    if (n > 0 && !text[n] && std::isfinite(*v)) return true;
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
    return partial(r, what, text);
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

// A word told by its first two letters; -1 for others.
int shape_code(const char* text)
{
    static const struct {
        const char* word;
        int code;
    } SHAPES[] = {{"ci", CIRCLE}, {"ho", CIRCLE},    {"sq", SQUARE},
                  {"bo", SQUARE}, {"sl", RECTANGLE}, {"re", RECTANGLE}};
    for (const auto& s : SHAPES)
        if (strncasecmp(text, s.word, 2) == 0) return s.code;
    return -1;
}

// A decimal integer, else a word.
void set_shape(record& r, const char* text)
{
    const char* d = text + (*text == '-' || *text == '+');
    if (!isdigit(static_cast<unsigned char>(*d))) {
        shape(r, shape_code(text), 2);
        return;
    }
    char* end;
    const long code = strtol(text, &end, 10);
    if (*end) partial(r, "shape", text);
    else shape(r, intpart(static_cast<double>(code)), 2);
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

void positional(record& r, size_t* k, const char* tok)
{
    if (*k >= NPOS) {
        if (r.ob->dlevel > 0) {
            printf(" ** Object %s", r.q->dat.name);
            printf(" has extra positional parameter %s.\n", tok);
            where(r.at);
        }
        return;
    }
    if (*k == 1 && strchr(tok, '.')) *k = 2;
    POSITIONAL[*k](r, tok);
    ++*k;
}

void keyword(record& r, const char* tok)
{
    const char* eq = strrchr(tok, '=');
    for (const auto& k : KEYS)
        if (strncasecmp(tok, k.key, 2) == 0) {
            k.set(r, eq ? eq + 1 : tok);
            return;
        }
    if (r.ob->dlevel > 0) {
        printf(" ** Object %s", r.q->dat.name);
        printf(" has unrecognized keyword parameter %s.\n", tok);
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

// The words of a record, each ended by a NUL in a copy of its text, so that the
// field readers take them in place. A list reader keeps one from record to record.
struct fields {
    std::string text;
    std::vector<std::pair<size_t, size_t>> at;

    void split(std::string_view s)
    {
        text.assign(s.data(), s.size());
        spans(text, at);
        for (const auto& w : at)
            if (w.second < text.size()) text[w.second] = '\0';
    }
    size_t size() const { return at.size(); }
    const char* operator[](size_t i) const { return text.c_str() + at[i].first; }
    size_t len(size_t i) const { return at[i].second - at[i].first; }
};

// The coordinates a record gives, with the range each takes.
enum axis { RA_HOURS, RA_DEGREES, DEC };
const struct {
    const char* what;
    double lo, hi;
    const char* range;
} AXES[] = {
    {"R.A.", 0, 24, "0 to 24 hours"},
    {"R.A.", 0, 360, "0 to 360 degrees after the RADEGREE line"},
    {"Dec.", -90, 90, "-90 to +90 degrees"},
};

// A decimal or sexagesimal coordinate read whole and within its range; false, said,
// when it does not read so (a decimal comma, a Unicode minus, "3h32m", minutes of
// 60), is not finite or names no place in the sky. Seconds of 60, to which
// catalogues round, are the next minute, and told. 24 hours (360 degrees) is the
// meridian of 0 hours, which the object files write for the last half millisecond.
bool coordinate(const fields& tok, size_t i, axis ax, double* v, const srcpos* at)
{
    const char* text = tok[i];
    const char* what = AXES[ax].what;
    posparts f;
    if (!posread(text, v, &f)) {
        printf(" ** Object %s: \"%s\" does not read as its %s (a decimal number or colon-separated fields);"
               " the list is refused.\n",
               tok[0], text, what);
        where(at);
        return false;
    }
    if (!std::isfinite(*v)) {
        not_finite(tok[0], text, at);
        return false;
    }
    if (f.fraction) {
        char form[40];
        sexigw(form, *v, 3, 2);
        printf(" ** Object %s: \"%s\" does not read as its %s (a fraction on its last field only, not \"%.*s\";"
               " it would be %s); the list is refused.\n",
               tok[0], text, what, static_cast<int>(f.frac_len), text + f.frac_at, form);
        where(at);
        return false;
    }
    const bool rounded = f.next_minute();
    if (f.sixty && !rounded) {
        printf(" ** Object %s: \"%s\" does not read as its %s (minutes and seconds below 60, not \"%.*s\");"
               " the list is refused.\n",
               tok[0], text, what, static_cast<int>(f.len), text + f.at);
        where(at);
        return false;
    }
    if (*v < AXES[ax].lo || *v > AXES[ax].hi) {
        printf(" ** Object %s: \"%s\" is out of range as its %s (%s%s); the list is refused.\n", tok[0], text, what,
               AXES[ax].range,
               ax == RA_HOURS && *v > 24 ? "; an R.A. in degrees needs the RADEGREE line before it" : "");
        where(at);
        return false;
    }
    if (rounded) {
        printf(" * Object %s: \"%s\" holds 60 seconds as its %s; read as the next minute.\n", tok[0], text, what);
        where(at);
    }
    return true;
}

// An unsigned integer of lo to hi digits and at most max, the whole of s.
bool whole_int(const char* s, size_t lo, size_t hi, long max)
{
    size_t n = 0;
    long v = 0;
    for (; s[n] >= '0' && s[n] <= '9'; ++n)
        if (n < hi) v = v * 10 + (s[n] - '0');
    return !s[n] && n >= lo && n <= hi && v <= max;
}

// Minutes or seconds as catalogues print them: one or two digits, a fraction only
// on the last field, below 60 (seconds up to 60, to which catalogues round). *two
// says the field has two digits before any fraction.
bool sub60(const char* s, bool last, bool secs, bool* two)
{
    const size_t n = strspn(s, "0123456789");
    if (n < 1 || n > 2) return false;
    if (s[n] && (!last || s[n] != '.' || s[n + 1 + strspn(s + n + 1, "0123456789")])) return false;
    double v;
    decimal_len(s, &v);
    *two = n == 2;
    return v < 60 || (secs && v == 60);
}

// One coordinate written in blank-separated fields from tok[i]: a whole number of
// hours or degrees of at most top (after a sign for the Dec.), then minutes and
// maybe seconds. The tokens it takes, 3 or 2, 0 for none; *tidy says its minutes
// and seconds have two digits each.
size_t blank_fields(const fields& tok, size_t i, bool dec, long top, bool* tidy)
{
    if (i + 1 >= tok.size()) return 0;
    const char* d = tok[i] + (dec && (*tok[i] == '-' || *tok[i] == '+'));
    if (!whole_int(d, 1, top > 99 ? 3 : 2, top)) return 0;
    bool m2 = false, s2 = false;
    if (i + 2 < tok.size() && sub60(tok[i + 1], false, false, &m2) && sub60(tok[i + 2], true, true, &s2)) {
        *tidy = m2 && s2;
        return 3;
    }
    *tidy = false;
    return sub60(tok[i + 1], true, false, &m2) ? 2 : 0;
}

// An R.A. of three fields written with one blank and one colon ("03 31:56.64",
// "03:31 56.64") of whole hours of at most top: the 2 tokens it takes, else 0.
size_t mixed_ra(const fields& tok, long top)
{
    if (tok.size() < 5 || !strchr(tok[1], ':') == !strchr(tok[2], ':')) return 0;
    std::string t = std::string(tok[1]) + ':' + tok[2];
    const size_t m = t.find(':'), s = t.find(':', m + 1);
    if (s == std::string::npos || t.find(':', s + 1) != std::string::npos) return 0;
    t[m] = t[s] = '\0';
    bool two;
    return whole_int(t.c_str(), 1, top > 99 ? 3 : 2, top) && sub60(&t[m + 1], false, false, &two) &&
                   sub60(&t[s + 1], true, true, &two)
               ? 2
               : 0;
}

// A position whose R.A. or Dec. (or both) is written with blanks for colons: each as
// the colon text it stands for, the first token after it, whether its R.A. was blank
// and whether its form alone tells it (strong).
struct blankpos {
    std::string ra, dec;
    size_t end = 0;
    bool blank_ra = false, strong = false;
};

// Tokens i to i + n - 1 joined by blanks, or as colon-separated fields with
// minutes and seconds of two digits.
std::string joined(const fields& tok, size_t i, size_t n, bool colons)
{
    std::string t = tok[i];
    for (size_t k = i + 1; k < i + n; ++k)
        t.append(!colons ? " " : strspn(tok[k], "0123456789") == 1 ? ":0" : ":").append(tok[k]);
    return t;
}

// The form alone tells a blank R.A. of three fields followed by a blank Dec. either
// of two-digit minutes and seconds or with a sign: read as written, that sign would
// fall on the use count, where no real record has one.
bool blank_shape(const fields& tok, bool degrees, blankpos* b)
{
    if (tok.size() < 4) return false;
    bool tra = false, tdec = false;
    const long top = degrees ? 359 : 23;
    const size_t mixed = mixed_ra(tok, top);
    const size_t ra = mixed ? mixed : strchr(tok[1], ':') ? 1 : blank_fields(tok, 1, false, top, &tra);
    if (ra == 0 || ra + 1 >= tok.size()) return false;
    const size_t dec = strchr(tok[ra + 1], ':') ? 1 : blank_fields(tok, ra + 1, true, 90, &tdec);
    // After a mixed R.A. a colon Dec. lands on the priority, which refuses it.
    if (dec == 0 || (dec == 1 && (ra == 1 || mixed))) return false;
    b->ra = ra == 1 ? tok[1] : joined(tok, 1, ra, true);
    b->dec = dec == 1 ? tok[ra + 1] : joined(tok, ra + 1, dec, true);
    b->end = ra + dec + 1;
    b->blank_ra = ra > 1;
    const bool sign = *tok[ra + 1] == '-' || *tok[ra + 1] == '+';
    b->strong = ra == 3 && dec > 1 && (sign || (dec == 3 && tra && tdec));
    return true;
}

// True when the R.A. and Dec. texts read and lie within radius (radians) of the
// field centre; the R.A. in degrees when deg, else hours.
bool lands(const Obs* ob, const std::string& ra, const std::string& dec, bool deg, double radius)
{
    double a, d;
    if (!posread(ra.c_str(), &a) || !posread(dec.c_str(), &d)) return false;
    a *= deg ? D2R : H2R;
    d *= D2R;
    return sin(d) * sin(ob->dec) + cos(d) * cos(ob->dec) * cos(a - ob->ra) >= cos(radius);
}

// A record whose position is written with blanks for colons, as catalogues print
// it ("03 32 11.99 -27 50 34", "03 32 11.99 -27 50", "03:32:11.99 -27 50 34.1",
// "03 32:11.99 -27 50 34"), reads as other fields: R.A. 3 h, Dec. +32, a priority
// of 11.99... The forms that tell themselves (blank_shape) are refused as they are;
// the others, which real records of small positional fields share, only where the
// record as written lies off the field (radius, radians; 0 for an observation
// without a centre) and read with colons lands on it. After RADEGREE a blank R.A.
// of at most 23 is hours, as catalogues print them, unless only its degrees land;
// the colon form is then shown as the decimal degrees the list reads.
bool blank_colons(const fields& tok, bool degrees, const Obs* ob, double radius, const srcpos* at)
{
    blankpos b;
    if (!blank_shape(tok, degrees, &b)) return false;
    double first;
    decimal_len(b.ra.c_str(), &first);
    bool hours = !degrees || (b.blank_ra && first <= 23);
    if (radius > 0) {
        bool land = lands(ob, b.ra, b.dec, !hours, radius);
        if (!land && hours && degrees) {
            land = lands(ob, b.ra, b.dec, true, radius);
            hours = !land;
        }
        const bool off = !lands(ob, tok[1], tok[2], degrees, radius);
        if (!b.strong && !(off && land)) return false;
    } else if (!b.strong) {
        return false;
    }
    std::string ra = b.ra;
    if (degrees && hours) {
        double h;
        posread(b.ra.c_str(), &h);
        ra = strfmt("%.5f", h * 15);
    }
    printf(" ** Object %s: \"%s\" reads as a position written with blanks for colons; write it as %s %s;"
           " the list is refused.\n",
           tok[0], joined(tok, 1, b.end - 1, false).c_str(), ra.c_str(), b.dec.c_str());
    where(at);
    return true;
}

// A record without both coordinates makes no object; it is said with its place.
bool placed(const fields& tok, const srcpos* at)
{
    if (tok.size() >= 3) return true;
    if (tok.size() > 0) {
        printf(" ** Object %s has no %s; record skipped.\n", tok[0], tok.size() == 1 ? "R.A. or Dec." : "Dec.");
        where(at);
    }
    return false;
}

// A name with '!' or '#' would be cut short by the readers of the slit-mask file.
bool good_name(const char* name, const srcpos* at)
{
    if (!strpbrk(name, "!#")) return true;
    printf(" ** Object name \"%s\" holds '!' or '#'; record skipped.\n", name);
    where(at);
    return false;
}

// The radius of the mask on the sky, radians, that a record's place is weighed by
// (scale: mm per arcsecond); 0 without a field centre.
double field_radius(const Obs* ob, double scale)
{
    return centre_unset(ob) ? 0 : D_maskrad / scale * ARCSEC;
}

// Why records made no object, as a list that gives none is told: a cause its
// records share says what to change in the whole list.
enum cause { C_OTHER, C_COMMAS, C_NOMARK, C_BLANKS, C_CUT, C_COUNT };
const char* const CAUSES[C_COUNT] = {nullptr, "fields separated by commas or semicolons",
                                     "records without a mark @, * or A", "positions with blanks for colons",
                                     "records cut by a comment mark '!' or '#'"};

// The object of a record split into tok; degrees says the R.A. is in degrees, radius
// is the field's (field_radius). On null, *why (when given) is set for a position
// refused as written with blanks.
objq* make_object(const fields& tok, int type, namlist* preq, Obs* ob, const srcpos* at, bool degrees,
                  double radius, cause* why = nullptr)
{
    double ra, dec;
    if (!placed(tok, at) || !good_name(tok[0], at)) return nullptr;
    const bool blanks = blank_colons(tok, degrees, ob, radius, at);
    if (blanks || !coordinate(tok, 1, degrees ? RA_DEGREES : RA_HOURS, &ra, at) ||
        !coordinate(tok, 2, DEC, &dec, at)) {
        if (blanks && why) *why = C_BLANKS;
        ob->Flag |= OF_REFUSED;
        return nullptr;
    }
    record r{nullptr, type == OBJ_REFERENCE ? &ob->reference_slit : &ob->default_slit, ob, at,
             false};
    objq* q = new_object(r, type, preq);
    q->dat.name = kstrndup(tok[0], tok.len(0));
    q->dat.ra = ra * H2R;
    q->dat.dec = dec * D2R;
    setbit(r, CK_NAME, tok.len(0) < 2);
    size_t k = 0;
    bool keys = false;
    for (size_t i = 3; i < tok.size() && !r.bad; ++i) {
        keys = keys || strchr(tok[i], '=');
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

// What one list held, counted as it is read, for the list that gives no object.
struct tally {
    int lines = 0;            // lines not empty
    int records = 0;          // lines of records, and lines without a mark
    int cause[C_COUNT] = {};  // records that made no object, by a cause they show
    int error = 0;            // errno of a read that failed
};

// State of one list while it is read.
struct listreader {
    Obs* ob;
    srcpos at;
    double scale;    // mm per arcsecond
    double radius;   // of the field, radians (field_radius)
    bool degrees;    // right ascensions in degrees
    objq* ring;
    namlist* pre;    // for the next object
    namlist* post;   // for the object before
    namlist* filecom;
    bool nul;        // the line read is cut by a NUL byte that touches a field
    bool nulcom;     // its comment is cut by one
    bool nulout;     // it holds one outside its fields, read as a blank
    fields tok;      // the words of the record read
    tally held;
};

// Comments written after the last object go to it; before the first, to the file.
void settle_post(listreader& r)
{
    if (r.ring) r.ring->last->dat.postcom = push_name(r.post, r.ring->last->dat.postcom);
    else r.filecom = push_name(r.post, r.filecom);
    r.post = nullptr;
}

// A new string of the characters of s; null for none.
char* heapcopy(std::string_view s)
{
    return s.empty() ? nullptr : kstrndup(s.data(), s.size());
}

// A NUL byte against a field may have cut it, or the record after it: no object
// is made of what stands before it, and the list is refused.
void cut_by_nul(listreader& r, std::string_view s)
{
    printf(" ** Record \"%.*s\" ends at a NUL byte that touches a field; the list is refused.\n",
           static_cast<int>(s.size()), s.data());
    where(&r.at);
    r.ob->Flag |= OF_REFUSED;
}

// A comment mark against a record's name ("@NGC#1001 03:32:11.99 -27:50:34.1")
// cuts the name, and one that leaves too little for a record cuts it whole: either
// is named and skipped, as a name that holds the mark is. False for other records.
bool cut_by_mark(listreader& r, std::string_view s, std::string_view comment)
{
    const bool against = comment.data() == s.data() + s.size();
    if (!against && s.size() > 4) return false;
    // The comment stands after the record in the same line.
    const std::string_view whole(s.data(), comment.data() + comment.size() - s.data());
    if (against) {
        r.tok.split(s.substr(1));
        if (r.tok.size() == 1) {
            r.tok.split(whole.substr(1));
            if (r.tok.size() >= 3) return !good_name(r.tok[0], &r.at);
        }
    }
    if (s.size() > 4) return false;
    printf(" ** Record \"%.*s\" is cut by its comment mark to \"%.*s\", too short for a record; record skipped.\n",
           static_cast<int>(whole.size()), whole.data(), static_cast<int>(s.size()), s.data());
    where(&r.at);
    return true;
}

void record_line(listreader& r, std::string_view s, std::string_view comment, int type)
{
    settle_post(r);
    ++r.held.records;
    if (r.nul) {
        cut_by_nul(r, s);
        return;
    }
    if (!comment.empty() && cut_by_mark(r, s, comment)) {
        ++r.held.cause[C_CUT];
        return;
    }
    if (s.size() <= 4) return;
    r.tok.split(s.substr(1));
    cause why = C_OTHER;
    objq* q = make_object(r.tok, type, r.pre, r.ob, &r.at, r.degrees, r.radius, &why);
    if (!q) {
        // A spreadsheet's separators leave the record one word, or words that end in one.
        if (s.find_first_of(",;") != std::string_view::npos) why = C_COMMAS;
        ++r.held.cause[why];
        return;
    }
    if (r.nulout) {
        printf(" * Object %s: its line holds a NUL byte outside its fields; the object is read without it.\n",
               q->dat.name);
        where(&r.at);
    }
    r.pre = nullptr;
    // A mark alone is no comment.
    q->dat.comment = heapcopy(comment.size() >= 2 ? comment : std::string_view());
    if (r.nulcom) {
        printf(" * Object %s: a NUL byte cuts its comment short; the object is kept with the comment before it.\n",
               q->dat.name);
        where(&r.at);
    }
    if (r.degrees) q->dat.ra /= 15;
    slit& t = q->slit;
    t.width *= r.scale;
    t.alen *= r.scale;
    t.blen *= r.scale;
    if (t.shape == CIRCLE || t.shape == SQUARE) t.alen = t.blen = t.width / 2;
    q->islit = t;
    r.ring = push_obj(q, r.ring);
}

void comment_line(listreader& r, std::string_view s, std::string_view, int)
{
    const std::string text(s.size() > 2 ? s.substr(2) : std::string_view());
    switch (s.size() > 1 ? s[1] : '\0') {
    case '.': r.pre = pushtxt(text.c_str(), r.pre); break;
    case '-': r.post = pushtxt(text.c_str(), r.post); break;
    case '=': r.filecom = pushtxt(text.c_str(), r.filecom); break;
    }
}

void ignored_line(listreader&, std::string_view, std::string_view, int) {}

void title_line(listreader& r, std::string_view s, std::string_view, int)
{
    if (r.ob->dlevel > 0) fprintf(stderr, "Object file title: %.*s\n", static_cast<int>(s.size() - 1), s.data() + 1);
}

void keyword_line(listreader& r, std::string_view s, std::string_view, int)
{
    std::vector<std::string> tok = words(std::string(s.substr(1)));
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
    void (*read)(listreader&, std::string_view, std::string_view, int);
    int type;
} KINDS[] = {
    {'!', comment_line, 0},           {'#', ignored_line, 0},
    {'$', title_line, 0},             {'&', keyword_line, 0},
    {'@', record_line, OBJ_OBJECT},   {'B', record_line, OBJ_OBJECT},
    {'*', record_line, OBJ_REFERENCE}, {'A', record_line, OBJ_AREA},
};

// The trailing comment: from the first '!' or '#' when it stands at the third
// character or later; the line is cut before it, and the comment stays in the line
// after it. A comment of that one character alone ends the record all the same.
void cut_comment(std::string_view& s, std::string_view& comment)
{
    const char* bang = static_cast<const char*>(memchr(s.data(), '!', s.size()));
    const size_t c = std::min(bang ? static_cast<size_t>(bang - s.data()) : s.size(), s.find('#'));
    comment = std::string_view();
    if (c >= s.size() || c < 2) return;
    comment = s.substr(c);
    s = trim(s.substr(0, c));
}

// NUL bytes of a line from *from on. Those that lead it are dropped, and with the
// '!' that follows them they are the status line; a run with blanks, the line's
// end or the comment's mark on both sides stands outside the fields and is read
// as blanks; the first in the comment cuts the comment; one that touches a field
// cuts the line there. False for a line read as empty.
bool nul_bytes(listreader& r, std::string& line, size_t* from)
{
    const size_t lead = line.find_first_not_of('\0', *from);
    if (lead == std::string::npos || (lead > *from && line[lead] == '!')) return false;
    r.nulout = lead > *from;
    *from = lead;
    const size_t mark = line.find_first_of("!#", lead);
    for (size_t i = line.find('\0', lead); i != std::string::npos; i = line.find('\0', i)) {
        if (i > mark) {
            line.resize(i);
            r.nulcom = true;
            break;
        }
        const size_t j = std::min(line.find_first_not_of('\0', i), line.size());
        if (!inset(line[i - 1], BLANKS) || !(j == line.size() || j == mark || inset(line[j], BLANKS))) {
            line.resize(i);
            r.nul = true;
            break;
        }
        line.replace(i, j - i, j - i, ' ');
        r.nulout = true;
    }
    return true;
}

// A byte-order mark begins a line of lists joined after the first and is no text.
void list_line(listreader& r, std::string& line)
{
    size_t from = bom_len(line.c_str());
    r.nul = r.nulcom = r.nulout = false;
    if (line.find('\0', from) != std::string::npos && !nul_bytes(r, line, &from)) return;
    std::string_view s = trim(std::string_view(line).substr(from));
    if (s.empty()) return;
    ++r.held.lines;
    std::string_view comment;
    cut_comment(s, comment);
    for (const auto& k : KINDS)
        if (s[0] == k.mark) {
            k.read(r, s, comment, k.type);
            return;
        }
    printf("-Unidentified object error record: <%.*s>\n", static_cast<int>(s.size()), s.data());
    where(&r.at);
    ++r.held.records;
    ++r.held.cause[C_NOMARK];
}

// The line that names the k-th OBJFILE list; line 0 when the names were edited
// since the file was read.
srcpos objfile_at(const Obs* ob, size_t k)
{
    return ob->objfile_at && k < ob->objfile_at->size() ? (*ob->objfile_at)[k] : srcpos{};
}

// A list not read, said with why and the line that names it, and added to *unread
// with what it held; none when it was read through and gave no object.
void not_read(const Obs* ob, const char* name, size_t k, const std::string& why, const std::string& held,
              std::vector<unread_list>* unread, bool none = false)
{
    printf(" ** Object file %s %s.\n", name, why.c_str());
    const srcpos at = objfile_at(ob, k);
    if (at.line > 0) where(&at);
    if (unread) unread->push_back({name, at, held, none});
}

// The open k-th OBJFILE list; null when it cannot be found or opened, which is not
// read. The opening says its own reason.
FILE* open_list(const Obs* ob, const char* name, size_t k, std::vector<unread_list>* unread)
{
    char* path = locread(name, nullptr, nullptr);
    FILE* f = path ? iopen(path, "r") : nullptr;
    if (!f) not_read(ob, name, k, path ? "cannot be read" : "not found", "", unread);
    free(path);
    return f;
}

// What a list that gives no object held; with records, the cause they share, else
// each cause with its count (records refused for other causes were said one by one).
std::string held_text(const tally& t)
{
    if (t.error) return std::string("read failed: ") + strerror(t.error);
    if (t.records == 0) return t.lines > 0 ? "only comments" : "empty";
    std::string text = strfmt("%d record%s, none read", t.records, t.records == 1 ? "" : "s");
    const char* lead = ": ";
    for (int c = C_COMMAS; c < C_COUNT; ++c) {
        if (t.cause[c] == 0) continue;
        text += lead + std::string(CAUSES[c]);
        if (t.cause[c] < t.records) text += strfmt(" (%d)", t.cause[c]);
        lead = ", ";
    }
    return text;
}

// The ring of one open list, *held what it held. With first set the read stops at
// the list's first object: a check that asks only whether it gives one.
objq* read_list(FILE* input, Obs* ob, tally* held, bool first = false)
{
    listreader r{};
    r.ob = ob;
    r.scale = foclen(ob) * ARCSEC;
    r.radius = field_radius(ob, r.scale);
    char* name = fhn(input);
    r.at.file = name ? name : "object list";
    free(name);
    std::string s;
    bool longer;
    while (!(first && r.ring) && next_raw_line(input, s, LINE_CAP, &longer)) {
        ++r.at.line;
        if (!longer) {
            list_line(r, s);
            continue;
        }
        printf(" ** Line longer than %zu characters; line ignored.\n", LINE_CAP);
        where(&r.at);
        ob->Flag |= OF_REFUSED;
        ++r.held.lines;
        ++r.held.records;
    }
    if (ferror(input)) r.held.error = errno ? errno : EIO;
    settle_post(r);
    dumq(r.pre, " !!-");
    dumq(r.filecom, " !!=");
    *held = r.held;
    return r.ring;
}

// The objects of every OBJFILE list joined in order. A list that cannot be opened,
// gives no object or is read only in part is not read: said with what it held, and
// listed in *unread. A quiet read says nothing of the records and takes a list's
// first object only.
objq* read_lists(Obs* ob, std::vector<unread_list>* unread, bool quiet)
{
    objq* ring = nullptr;
    size_t k = 0;
    for (const namlist* n : members(ob->objfiles)) {
        const char* name = n->name ? n->name : "";
        if (FILE* f = open_list(ob, name, k, unread)) {
            tally held;
            objq* got;
            {
                const muted hush(quiet);
                got = read_list(f, ob, &held, quiet);
            }
            iclose(f);
            if (got && !held.error) {
                ring = push_obj(got, ring);
            } else {
                kill_objq(got);
                const std::string what = held_text(held);
                not_read(ob, name, k,
                         held.error ? std::string("cannot be read: ") + strerror(held.error)
                                    : "gives no object: " + what,
                         what, unread, !held.error);
            }
        }
        ++k;
    }
    return ring;
}

}  // namespace

objq* get_object(const char* data, int type, namlist* preq, Obs* ob)
{
    if (!data || !ob) return nullptr;
    fields tok;
    tok.split(data);
    return make_object(tok, type, preq, ob, nullptr, false, field_radius(ob, foclen(ob) * ARCSEC));
}

objq* read_objectlist(FILE* input, Obs* ob)
{
    if (!input || !ob) return nullptr;
    tally held;
    return read_list(input, ob, &held);
}

std::vector<unread_list> unread_lists(Obs* ob)
{
    std::vector<unread_list> unread;
    if (!ob) return unread;
    // A record refused is the run's to refuse, not the check's.
    const int flag = ob->Flag;
    kill_objq(read_lists(ob, &unread, true));
    ob->Flag = flag;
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
    objq* ring = read_lists(ob, unread, false);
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
