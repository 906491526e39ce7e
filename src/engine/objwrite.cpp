// The object files with use counts: each object as a record line holding only the
// fields that differ from the record defaults, so that the file reads back as an
// object list; and the split of the ring into active and inactive objects.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/lists.h"
#include "core/textform.h"
#include "engine/objlist.h"
#include "engine/smdf.h"
#include "optics/classify.h"
#include "signing/status.h"
#include "core/constants.h"

namespace {

constexpr int PRI_DIGITS = 7;   // priorities are written "%.7g"
constexpr int SIZE_DIGITS = 5;  // slit sizes (arcsec) and angles (degrees) "%.5g"

char mark(int type)
{
    switch (type) {
    case OBJ_OBJECT: return '@';
    case OBJ_REFERENCE: return '*';
    case OBJ_AREA: return 'A';
    default: return '#';
    }
}

// The "%.<digits>g" text of a number (digits 1 to 17), as printf gives it. A whole
// number below 10^digits prints as its digits; other finite values through
// to_chars, which gives printf's digits at a fraction of its cost.
struct gtext {
    char t[32];
    std::size_t n = 0;

    gtext(double v, int digits)
    {
        static const double below[] = {1,   1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < below[digits]) {
            if (std::signbit(v)) t[n++] = '-';
            auto r = std::to_chars(t + n, t + sizeof t, static_cast<long long>(std::fabs(v)));
            n = static_cast<std::size_t>(r.ptr - t);
            return;
        }
        if (std::isfinite(v)) {
            auto r = std::to_chars(t, t + sizeof t, v, std::chars_format::general, digits);
            if (r.ec == std::errc()) {
                n = static_cast<std::size_t>(r.ptr - t);
                return;
            }
        }
        int k = snprintf(t, sizeof t, "%.*g", digits, v);
        n = k < 0 ? 0 : std::min(static_cast<std::size_t>(k), sizeof t - 1);
    }
    bool operator==(const gtext& o) const { return n == o.n && std::memcmp(t, o.t, n) == 0; }
};

void put(std::string& line, const char* label, const char* text, std::size_t n)
{
    line += "  ";
    line += label;
    line.append(text, n);
}

void put(std::string& line, const char* label, int v)
{
    char t[16];
    auto r = std::to_chars(t, t + sizeof t, v);
    put(line, label, t, static_cast<std::size_t>(r.ptr - t));
}

// A "  label=value" field written only when its text differs from the default's.
// The default's text is made once a file and the last value's verdict is kept: the
// records of a list mostly repeat their slit and a few priorities.
class field {
public:
    field(const char* label, double def, int digits)
        : label_(label), digits_(digits), def_(def, digits)
    {
    }

    void put(std::string& line, double v)
    {
        if (!known_ || std::memcmp(&v, &last_, sizeof v) != 0) {
            text_ = gtext(v, digits_);
            differs_ = !(text_ == def_);
            last_ = v;
            known_ = true;
        }
        if (differs_) ::put(line, label_, text_.t, text_.n);
    }

private:
    const char* label_;  // with its '='
    int digits_;
    gtext def_;
    double last_ = 0;
    bool known_ = false;
    bool differs_ = false;
    gtext text_{0, 1};
};

// The defaults of one kind of record (alignment stars, or targets and areas) and
// what is known of their fields.
struct kind {
    const slit& def;
    field pri, width, alen, blen, tilt;

    kind(const slit& d, double defpri)
        : def(d), pri("Pri=", defpri, PRI_DIGITS), width("Width=", d.width, SIZE_DIGITS),
          alen("Alen=", d.alen, SIZE_DIGITS), blen("Blen=", d.blen, SIZE_DIGITS),
          tilt("Tilt=", d.angle / D2R, SIZE_DIGITS)
    {
    }
};

// A circle or square takes half its width as both lengths, so such a length is
// the default however the default slit reads.
void write_length(std::string& line, field& f, double len, const slit& s, double scale)
{
    bool round = s.shape == CIRCLE || s.shape == SQUARE;
    if (round && gtext(len, SIZE_DIGITS) == gtext(s.width / scale / 2, SIZE_DIGITS)) return;
    f.put(line, len);
}

// The angle as the record gave it: a sky position angle, or a tilt on the mask. The
// mask's part is summed as the reader summed it, so a position angle 0 stays 0.
void write_angle(std::string& line, const objq* q, const Obs* obs, kind& k)
{
    if (q->flag & OBF_SKYPA) {
        gtext pa((q->islit.angle + (obs->angle + HALFPI - obs->nrbias)) / D2R, SIZE_DIGITS);
        put(line, "PA=", pa.t, pa.n);
    } else {
        k.tilt.put(line, q->islit.angle / D2R);
    }
}

// Text padded with blanks to width, before it or (left) after it, as "%*s" does.
void pad(std::string& line, const char* text, std::size_t width, bool left)
{
    std::size_t n = std::strlen(text);
    if (!left && n < width) line.append(width - n, ' ');
    line.append(text, n);
    if (left && n < width) line.append(width - n, ' ');
}

// One record line into line; use is the count to write, scale mm per arcsecond.
void write_record(std::string& line, const objq* q, const Obs* obs, int use, double scale,
                  kind& k)
{
    const slit& s = q->islit;
    char ra[32], dec[32];
    sexigw(ra, q->dat.ra * 12 / PI, 3, 3);
    sexigw(dec, q->dat.dec / D2R, 3, 2);
    const char* name = q->dat.name ? q->dat.name : "";
    if (static_cast<unsigned char>(dec[0]) < 32 || dec[1] <= ',')
        printf(" *** Dec. output error: %s: \"%s\" !!\n", name, dec);
    line += mark(q->type);
    pad(line, name, 10, true);
    line += ' ';
    pad(line, ra, 12, false);
    line += ' ';
    pad(line, dec, 12, false);
    k.pri.put(line, q->type == OBJ_OBJECT ? q->dat.basepri : q->dat.priority);
    if (use != 0) put(line, "Use=", use);
    k.width.put(line, s.width / scale);
    if (s.shape != k.def.shape) put(line, "Shape=", s.shape);
    write_length(line, k.alen, s.alen / scale, s, scale);
    write_length(line, k.blen, s.blen / scale, s, scale);
    write_angle(line, q, obs, k);
    if (q->dat.comment) {
        line += ' ';
        line += q->dat.comment;
    }
    line += '\n';
}

// The use count an object leaves behind: one more when it is on the mask.
int new_use(const objq* q)
{
    bool active = q->flag & OBF_ACTIVE;
    return active && q->use < INT_MAX ? q->use + 1 : q->use;
}

}  // namespace

void write_comment(FILE* file, namlist* comments, char c)
{
    namlist* n = comments;
    if (n) do {
            const char head[] = {'!', c};
            fwrite(head, 1, sizeof head, file);
            fputs(n->name ? n->name : "", file);
            fputc('\n', file);
            n = n->next;
        } while (n != comments);
}

void fprifdif(FILE* f, const char* form, const char* label, double val, double std)
{
    char v[32], s[32];
    snprintf(v, sizeof v, form, val);
    snprintf(s, sizeof s, form, std);
    if (strcmp(v, s) != 0) fprintf(f, "  %s=%s", label, v);
}

void write_objq(FILE* f, Obs* obs, int fx)
{
    if (!f || !obs) return;
    double scale = foclen(obs) * ARCSEC;
    kind star(obs->reference_slit, obs->Pmusthave - 0.5);
    kind other(obs->default_slit, obs->Pdecide + 5);
    std::string line;
    write_comment(f, obs->comments, '=');
    objq* q = obs->ob;
    if (q) do {
            if (q->type != OBJ_GAP && ((q->flag & OBF_ACTIVE) || !fx)) {
                write_comment(f, q->dat.precom, '.');
                line.clear();
                write_record(line, q, obs, new_use(q), scale,
                             q->type == OBJ_REFERENCE ? star : other);
                fwrite(line.data(), 1, line.size(), f);
                write_comment(f, q->dat.postcom, '-');
            }
            q = q->next;
        } while (q != obs->ob);
}

int write_obf(Obs* obs, int fx)
{
    if (!obs) return -1;
    if (FeatIndx(obs) == F_qwlap && (fx == 0 || obs->dlevel <= 2)) return 1;
    // Named as the mask is, by the file-name characters of FILENAME.
    const std::string stem = smdf_stem(obs->fname) + (fx ? ".obx" : ".obw");
    const char* name = stem.c_str();
    if (obs->dlevel >= 0) printf(" Writing object file with use counts to %s.\n", name);
    std::string tmp;
    FILE* f = topen(name, tmp);
    if (!f) return -1;
    write_objq(f, obs, fx);
    bool ok = !ferror(f) && signfile(f, '!', obs->dlevel) != 0;
    if (tclose(f, tmp, name, ok) == 0) return 0;
    printf(" ** Object file %s not written.\n", name);
    return -1;
}

objq* inact_obj(Obs* obs)
{
    if (!obs || !obs->ob) return nullptr;
    objq* out = nullptr;
    objq* q = obs->ob;
    for (int n = listcount(q); n > 0; --n) {
        objq* next = q->next;
        if (!(q->flag & OBF_ACTIVE)) {
            objq* rest = pop_obj(q);
            if (obs->ob == q) obs->ob = rest;
            out = push_obj(q, out);
        }
        q = next;
    }
    return out;
}
