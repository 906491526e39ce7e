// The observation file reader: comment classes, one handler per keyword, the
// producer parser, and the detector status worked out at the end of the file.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/astro.h"
#include "core/files.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "engine/obs.h"
#include "engine/obsbounds.h"
#include "core/srcpos.h"
#include "engine/textline.h"
#include "optics/classify.h"
#include "optics/transform.h"
#include "core/constants.h"

namespace {


struct reader {
    Obs* a = nullptr;
    element* gs = nullptr;
    srcpos at;
    namlist* comments = nullptr;  // file comments, appended after HEADER lines at the end
    namlist* pcom = nullptr;
    int gaps = 0;
    srcpos order_at;         // the ORDER line in force, judged with the disperser at the end
    std::string order_text;
    srcpos disperser_at;     // the DISPERSER line in force, judged with the instrument
    std::vector<refused_line>* refused = nullptr;  // where the lines not taken whole are listed, if anywhere
    int told = 0;            // the last line already said as not taken whole
    srcpos gs_at[2];         // the GS1 and GS2 lines in force, judged at the end
    srcpos overlap_at;       // the OVERLAP line in force, judged with the detector and slit
    std::string overlap_text;
    double minsep_before = 0;  // the separation that line replaced
};

// Characters at the start of tok that read as a signed decimal (leading blanks
// allowed; hex, "inf" and "nan" are no decimals), its value in *v; 0 when nothing
// reads.
size_t fread_len(const char* tok, double* v)
{
    if (!tok) return 0;
    const size_t blanks = strspn(tok, " \t\n\v\f\r");
    const size_t n = decimal_len(tok + blanks, v);
    return n ? blanks + n : 0;
}

// A signed decimal at the start of tok; false when nothing reads. Infinite and
// NaN values were refused with their line already.
bool fnum(const char* tok, double* v) { return fread_len(tok, v) > 0; }

// Characters of tok an integer reads (a fraction of zeros, as in "2.0", is read
// with it), its value in *v; 0 when nothing reads.
size_t iread_len(const char* tok, int* v)
{
    if (!tok) return 0;
    char* end;
    long x = strtol(tok, &end, 10);
    if (end == tok) return 0;
    *v = x > INT_MAX ? INT_MAX : x < INT_MIN ? INT_MIN : static_cast<int>(x);
    double d;
    const size_t whole = fread_len(tok, &d);
    return whole > static_cast<size_t>(end - tok) && d == x ? whole : static_cast<size_t>(end - tok);
}

// Characters of an equinox token: a decimal, with a leading 'J' for the Julian
// equinox it is ("J2000.0"); a Besselian "B1950" is no equinox the precession takes.
size_t equinox_len(const char* tok, double* v)
{
    if (!tok) return 0;
    const size_t j = toupper(static_cast<unsigned char>(tok[0])) == 'J';
    const size_t n = fread_len(tok + j, v);
    return n ? j + n : 0;
}

// Characters of a sexagesimal token read as posvalue reads it: each ':' field a
// decimal after its leading blanks and '-' signs.
size_t sread_len(const std::string& t)
{
    size_t b = 0;
    for (;;) {
        const size_t field = b;
        b = t.find_first_not_of(" -", b);
        if (b == std::string::npos) return field == 0 ? 0 : t.size();
        const size_t e = std::min(t.find(':', b), t.size());
        double v;
        const size_t n = fread_len(t.substr(b, e - b).c_str(), &v);
        if (b + n < e || e == t.size()) return b + n;
        b = e + 1;
    }
}

// The argument of a keyword line: its whole text and its blank-delimited tokens,
// with how much of each token the keyword's handler read.
struct args {
    std::string text;
    std::vector<std::string> tok;
    mutable std::vector<size_t> used;
    mutable bool marked = false;  // a handler read tokens, so what it left can be told
    const char* at(size_t i) const { return i < tok.size() ? tok[i].c_str() : nullptr; }
    void mark(size_t i, size_t n) const
    {
        marked = true;
        if (i < used.size()) used[i] = std::max(used[i], n);
    }
    bool num(size_t i, double* v) const
    {
        const size_t n = fread_len(at(i), v);
        mark(i, n);
        return n > 0;
    }
    bool integer(size_t i, int* v) const
    {
        const size_t n = iread_len(at(i), v);
        mark(i, n);
        return n > 0;
    }
    // Hours or degrees, decimal or sexagesimal; 0 when missing.
    double pos(size_t i) const
    {
        if (!at(i)) return 0;
        mark(i, sread_len(tok[i]));
        return posvalue(at(i));
    }
    // What no handler read: the rest of each token, blank-separated.
    std::string left() const
    {
        std::string s;
        for (size_t i = 0; i < tok.size(); ++i)
            if (used[i] < tok[i].size()) s += (s.empty() ? "" : " ") + tok[i].substr(used[i]);
        return s;
    }
};

// Where the line just refused stands, with an optional reason.
void where(const reader& r, const std::string& why = "") { where(r.at, why); }

// A line not taken as written, already said on standard output: listed for a
// program that shows such lines.
void note(reader& r, const std::string& what, const srcpos& at, bool refused = false, bool lost = false)
{
    r.told = at.line;
    if (r.refused) r.refused->push_back({at.line, what, refused, lost});
}

void note(reader& r, const std::string& what) { note(r, what, r.at); }

// A line whose word the record has no place for: no writer gives it back.
void lost(reader& r, const std::string& what) { note(r, what, r.at, false, true); }

// A line read the usual way that leaves part of what it says: said with its place,
// and lost when the record keeps no trace of that part for a writer to give back.
void tell(reader& r, const std::string& what, const srcpos& at, bool lost = false)
{
    printf(" ** %s.\n", what.c_str());
    where(at);
    note(r, what, at, false, lost);
}

void tell(reader& r, const std::string& what) { tell(r, what, r.at); }

// A line whose value cannot be taken: said with its place, and the observation is
// marked so that it is not designed with what remains.
void refuse(reader& r, const std::string& what, const srcpos& at)
{
    printf(" ** %s; line ignored.\n", what.c_str());
    where(at);
    r.a->Flag |= OF_REFUSED;
    note(r, what, at, true);
}

void refuse(reader& r, const std::string& what) { refuse(r, what, r.at); }

// The first token of the argument that reads as a value that is not finite, in
// any of its sexagesimal fields too, "inf" and "nan" as well as a decimal too
// large; empty when there is none.
std::string nonfinite(const args& x)
{
    for (const std::string& t : x.tok) {
        if (t.find(':') != std::string::npos && !std::isfinite(posvalue(t.c_str()))) return t;
        for (size_t b = 0; b <= t.size();) {
            size_t e = t.find(':', b);
            if (e == std::string::npos) e = t.size();
            const std::string field = t.substr(b, e - b);
            char* end;
            const double v = strtod(field.c_str(), &end);
            if (end != field.c_str() && !std::isfinite(v)) return t;
            b = e + 1;
        }
    }
    return "";
}

// Element lookups: the element of the accepted kind, else none with the message
// (fmt with the name) and where it stands.
struct kind {
    bool (*accepts)(element*);
    const char* name;
};
const kind INSTRUMENT = {[](element* e) { return type_of(e->kw) == Instrument; }, "an instrument"};
const kind TELESCOPE = {[](element* e) { return type_of(e->kw) == Focuser; }, "a telescope"};
const kind FRONTEND = {[](element* e) { return type_of(e->kw) == Subfield; }, "a front end"};
const kind DISPERSER = {[](element* e) { return dispindx(e) >= 0; }, "a disperser"};

element* link(reader& r, const char* key, const char* name, const kind& k, const char* fmt)
{
    element* e = find_element(r.gs, name);
    if (e && k.accepts(e)) return e;
    printf(fmt, name);
    where(r, e ? std::string("\"") + name + "\" (" + keyname(e->kw) + ") is not " + k.name : "");
    lost(r, std::string(key) + " \"" + name + "\" not found");
    return nullptr;
}

void set_pos(double* ra, double* dec, const args& x)
{
    *ra = x.pos(0) * H2R;
    *dec = x.pos(1) * D2R;
}

// The token of a slit size beyond SLIT_MAX either way, null when all are within:
// a narrow width or a negative length is kept for the object checks to flag.
const char* bad_size(const args& x, size_t lengths)
{
    double v;
    for (size_t i : {size_t{0}, lengths, lengths + 1})
        if (x.num(i, &v) && !(fabs(v) <= SLIT_MAX)) return x.at(i);
    return nullptr;
}

// Decimals of an angle as the designer writes it, and how a message says them.
struct angle_form {
    int decimals;
    const char* said;
};
constexpr angle_form POSITION_FORM = {5, "five decimals"};  // position_text
constexpr angle_form NSROT_FORM = {1, "one decimal"};
constexpr angle_form SLIT_ANGLE_FORM = {3, "three decimals"};

// Any angle turns what it turns, past a whole turn too, but one the file's decimals
// no longer hold would not be written back as read: the bound is on the angle
// (radians; its text as read) as the writer puts it. Beyond, the line is refused.
bool angle_bounded(reader& r, const std::string& what, const char* text, double angle, const angle_form& f)
{
    if (fabs(strtod(strfmt("%.*f", f.decimals, angle * R2D).c_str(), nullptr)) < PA_MOST) return true;
    refuse(r, what + " \"" + (text ? text : "") + "\" is out of range (below 1e9 degrees either way at " + f.said +
                  ")");
    return false;
}

// What a slit line with fewer values than its form gives, read by position: the
// values left out keep theirs; circles and squares take half the width as lengths.
std::string by_position(const std::string& key, const args& x, const slit& s, size_t lengths)
{
    const size_t n = x.tok.size();
    auto kept = [n](size_t i) { return i < n ? "" : " as before"; };
    std::string t = strfmt("width %g", s.width);
    if (lengths == 2) t += strfmt(", shape %d%s", s.shape, kept(1));
    if (s.shape == CIRCLE || s.shape == SQUARE)
        t += strfmt(", lengths %g (half the width)", s.alen);
    else
        t += strfmt(", first length %g%s, second length %g%s", s.alen, kept(lengths), s.blen, kept(lengths + 1));
    t += strfmt(", angle %g%s", s.angle * R2D, kept(lengths + 2));
    return strfmt("%s \"%s\" holds %zu of the %zu numbers %s takes; read by position as %s", key.c_str(),
                  x.text.c_str(), n, lengths + 3, key.c_str(), t.c_str());
}

// Width of a default slit from token 0, its lengths and angle (degrees) from token
// `lengths` on; circles and squares take half the width as both lengths. A size
// beyond the mask, or an angle beyond what the file holds, refuses the line and
// leaves the slit as it was; a line with fewer values is told as it is read.
void set_slit(reader& r, const char* key, slit* s, const args& x, size_t lengths, int shape)
{
    if (const char* bad = bad_size(x, lengths)) {
        char range[64];
        snprintf(range, sizeof range, "-%g to %g arcsec", SLIT_MAX, SLIT_MAX);
        refuse(r, std::string(key) + " size \"" + bad + "\" is out of range (" + range + ")");
        return;
    }
    double v;
    const bool angle = x.num(lengths + 2, &v);
    if (angle && !angle_bounded(r, std::string(key) + " angle", x.at(lengths + 2), v * D2R, SLIT_ANGLE_FORM))
        return;
    if (angle) s->angle = v * D2R;
    s->shape = shape;
    if (x.num(0, &v)) s->width = v;
    if (x.num(lengths, &v)) s->alen = v;
    if (x.num(lengths + 1, &v)) s->blen = v;
    if (s->shape == CIRCLE || s->shape == SQUARE) s->alen = s->blen = s->width / 2;
    if (x.tok.size() < lengths + 3) tell(r, by_position(key, x, *s, lengths));
}

// A value (named what, its text as read) within the bounds b, else its line refused.
bool bounded(reader& r, const char* what, bound_id b, const char* text, double v,
             const char* outside = "is out of range")
{
    const value_bound& w = OBS_BOUNDS[b];
    if (within(w, v)) return true;
    refuse(r, std::string(what) + " \"" + text + "\" " + outside + " (" + range_text(w, true) + ")");
    return false;
}

void set_double(double* f, const args& x)
{
    double v;
    if (x.num(0, &v)) *f = v;
}

void set_int(int* f, const args& x)
{
    int v;
    if (x.integer(0, &v)) *f = v;
}

// The two limits in either order. A passband of no width has no spectrum to
// place, and every slit would grow across the mask: the line is refused.
bool set_passband(reader& r, const char* key, passband* p, const args& x)
{
    double u, v;
    const bool both = x.num(0, &u) && x.num(1, &v);
    if (!both) return false;
    if (u == v) {
        refuse(r, std::string(key) + " \"" + x.text + "\" has no width");
        return false;
    }
    *p = {std::min(u, v), std::max(u, v)};
    return true;
}

// The handlers, one per keyword.

void kw_observer(reader& r, const args& x)
{
    std::string s = x.text;
    for (char& c : s)
        if (c == ' ') c = '_';
    s = s.substr(0, ONAME_LEN);
    while (s.size() < 2) s += '-';
    snprintf(r.a->oname, sizeof r.a->oname, "%s", s.c_str());
}

// FILENAME names the observation by its first 8 characters, as the file-name test
// compares them; the output files take only its file-name characters (smdf_stem).
// A name with a path in it is refused: it would name a file of another folder. A
// longer name is cut, which is told: two names alike in 8 characters name one mask.
void kw_filename(reader& r, const args& x)
{
    if (x.text.find('/') != std::string::npos) {
        refuse(r, "FILENAME \"" + x.text + "\" holds a path");
        return;
    }
    snprintf(r.a->fname, sizeof r.a->fname, "%.*s", FNAME_LEN, x.text.empty() ? "." : x.text.c_str());
    r.a->Flag &= ~OF_NAMECUT;
    if (x.text.size() <= FNAME_LEN) return;
    r.a->Flag |= OF_NAMECUT;
    tell(r, "FILENAME \"" + x.text + "\" is cut to its first " + std::to_string(FNAME_LEN) + " characters, \"" +
                r.a->fname + "\"");
}

void kw_title(reader& r, const args& x)
{
    free(r.a->title);
    r.a->title = dynamstr(x.text.c_str());
}

void kw_header(reader& r, const args& x)
{
    r.a->comments = pushtxt(("  " + x.text).c_str(), r.a->comments);
}

void kw_dateobs(reader& r, const args&) { tell(r, "DATEOBS is not read; the line is dropped"); }

void kw_center(reader& r, const args& x)
{
    set_pos(&r.a->ra, &r.a->dec, x);
    r.a->centre_line = r.at.line;
    // A missing value is 0, as ever, but a centre without its Dec. is seldom meant.
    if (x.at(0) && !x.at(1)) tell(r, "CENTER \"" + x.text + "\" has no Dec.; read as 0");
    get_mpos(r.a);
}

// Years the precession is taken over; below 1800 an equinox also marks the
// position-independent mask, so the years from 0 stay.
constexpr double EQUINOX_MAX = 3000;

void kw_equinox(reader& r, const args& x)
{
    double v;
    const size_t n = equinox_len(x.at(0), &v);
    x.mark(0, n);
    if (!n) return;
    if (v >= 0 && v <= EQUINOX_MAX) {
        r.a->equinox = v;
        return;
    }
    char range[32];
    snprintf(range, sizeof range, "0 to %g years", EQUINOX_MAX);
    refuse(r, std::string("EQUINOX \"") + x.at(0) + "\" is out of range (" + range + ")");
}

void kw_position(reader& r, const args& x)
{
    double v;
    const double angle = x.num(0, &v) ? v * D2R : 0;
    if (!angle_bounded(r, "POSITION", x.at(0), angle, POSITION_FORM)) return;
    r.a->angle = angle;
    get_mpos(r.a);
}

// A catalogue number: unsigned decimal digits only, within an unsigned long.
bool catalogue_number(const char* t, unsigned long* cn)
{
    if (!isdigit(static_cast<unsigned char>(t[0])) || t[strspn(t, "0123456789")]) return false;
    errno = 0;
    *cn = strtoul(t, nullptr, 10);
    return errno == 0;
}

// A star with an epoch but no catalogue number is given the number 3; a number
// that does not read (a catalogue's own id, "6983-01234") is 0, which no file
// written gives back, and the mask file then holds no position of the star.
void guide_star(reader& r, int k, gpos* g, const args& x)
{
    const std::string name = "GS" + std::to_string(k + 1);
    g->ra = x.pos(0);
    g->dec = x.pos(1);
    double ep;
    g->ep = x.num(2, &ep) ? ep : 0;
    const char* cn = x.at(3);
    if (cn) x.mark(3, strlen(cn));
    const bool reads = cn && catalogue_number(cn, &g->cn);
    if (!reads) g->cn = !cn && g->ep != 0 ? 3 : 0;
    // A star without epoch is not written back; one with it is judged at the end.
    r.gs_at[k] = g->ep != 0 ? r.at : srcpos{};
    if (g->ep == 0) tell(r, name + " has no epoch; the star is dropped");
    else if (cn && !reads)
        tell(r, name + " catalogue number \"" + cn + "\" does not read; read as 0, so the mask file holds no position "
                "of the star", r.at, true);
}

void kw_gs1(reader& r, const args& x) { guide_star(r, 0, &r.a->gp1, x); }
void kw_gs2(reader& r, const args& x) { guide_star(r, 1, &r.a->gp2, x); }

// A second token without '.' is the shape, and the lengths follow it; otherwise
// the slit is a rectangle and the second token is its first length.
void kw_slitsize(reader& r, const args& x)
{
    slit* s = &r.a->default_slit;
    size_t lengths = 1;
    int shape = s->shape;
    if (x.at(1) && !strchr(x.at(1), '.')) {
        int v;
        if (x.integer(1, &v)) shape = v;
        // A shape that does not exist would leave every target without an opening.
        if (!bounded(r, "SLITSIZE shape", B_SHAPE, x.at(1), shape, "does not exist")) return;
        lengths = 2;
    } else if (x.at(1)) {
        shape = RECTANGLE;
    }
    set_slit(r, "SLITSIZE", s, x, lengths, shape);
}

// The hole of every alignment star: a shape that does not exist would drop them all.
void kw_refhole(reader& r, const args& x)
{
    slit* s = &r.a->reference_slit;
    int shape = s->shape;
    if (x.integer(1, &shape) && !bounded(r, "REFHOLE shape", B_SHAPE, x.at(1), shape, "does not exist")) return;
    set_slit(r, "REFHOLE", s, x, 2, shape);
}

void kw_slextend(reader& r, const args& x) { set_int(&r.a->slext, x); }

// A line without a number allows no overlap.
void kw_overlap(reader& r, const args& x)
{
    double v = 0;
    if (x.at(0) && !x.num(0, &v)) return;
    r.minsep_before = r.a->minsep;
    r.a->minsep = 0.0 - v;
    r.overlap_at = r.at;
    r.overlap_text = x.at(0) ? x.at(0) : "";
}

void kw_uncutleft(reader& r, const args& x) { set_double(&r.a->dca, x); }
void kw_uncutright(reader& r, const args& x) { set_double(&r.a->dcb, x); }

// Every slit and hole turns by it, as by POSITION.
void kw_nsrot(reader& r, const args& x)
{
    double v;
    const double bias = x.num(0, &v) ? v * D2R : 0;
    if (angle_bounded(r, "NSROT", x.at(0), bias, NSROT_FORM)) r.a->nrbias = bias;
}

void kw_expri(reader& r, const args& x) { set_double(&r.a->apri, x); }
void kw_musthave(reader& r, const args& x) { set_double(&r.a->Pmusthave, x); }
void kw_pdecide(reader& r, const args& x) { set_double(&r.a->Pdecide, x); }

void kw_instname(reader& r, const args& x)
{
    const char* name = x.at(0) ? x.at(0) : "";
    x.mark(0, strlen(name));
    element* e = find_element(r.gs, name);
    if (!e || !INSTRUMENT.accepts(e)) {
        printf(" **Obsolete INSTNAME name \"%s\" not recognized.\n", name);
        where(r);
        lost(r, std::string("INSTNAME \"") + name + "\" not recognized");
        return;
    }
    r.a->Instr_mt = e;
    printf(" *INSTNAME is obsolete.  Please change to INSTRUMENT");
    printf("\n  -- Used \"%s\" as Instrument.\n", name);
}

void kw_instrument(reader& r, const args& x)
{
    r.a->Instr_mt = link(r, "INSTRUMENT", x.text.c_str(), INSTRUMENT, " **Instrument %s not found.\n");
}

void kw_telescope(reader& r, const args& x)
{
    const char* name = x.at(0) ? x.at(0) : "";
    x.mark(0, strlen(name));
    if (strcasecmp(name, "Qor2NoADC") == 0) name = "Corvalen2";
    r.a->Tel_scope = link(r, "TELESCOPE", name, TELESCOPE, " **Telescope %s not found.\n");
}

void kw_frontend(reader& r, const args& x)
{
    r.a->Frontend = link(r, "FRONTEND", x.text.c_str(), FRONTEND, " ** Front-end %s not found!\n");
}

void kw_disperser(reader& r, const args& x)
{
    Obs* a = r.a;
    a->Disperser = link(r, "DISPERSER", x.text.c_str(), DISPERSER, " ** Disperser %s not found!\n");
    r.disperser_at = r.at;
    if (a->Disperser && strcasecmp(x.text.c_str(), "JEX") == 0) {
        printf(" * JEX recognized. *\n");
        a->Flag = (a->Flag | OF_JEX | OF_JEXALSO) & ~(OF_EXORDER | OF_NOJEX);
    }
}

void kw_grating(reader& r, const args& x)
{
    printf(" **Obsolete Grating keyword for %s found - dropped.\n", x.text.c_str());
    where(r);
    note(r, "GRATING dropped");
}

void kw_filter(reader& r, const args&)
{
    printf("-- Filter name currently unused.\n");
    where(r);
    note(r, "FILTER unused");
}

void kw_wavelength(reader& r, const args& x) { set_double(&r.a->cw, x); }

void kw_wlimit(reader& r, const args& x)
{
    if (set_passband(r, "WLIMIT", &r.a->pb, x) && !r.a->pb2act) r.a->pb2 = r.a->pb;
}

void kw_dlimit(reader& r, const args& x)
{
    if (set_passband(r, "DLIMIT", &r.a->pb2, x)) r.a->pb2act = 1;
}

void kw_exorder(reader& r, const args& x)
{
    set_int(&r.a->ex_order, x);
    if (r.a->ex_order) r.a->Flag |= OF_EXORDER;
}

// A temperature that does not read keeps the value before it: 0 degrees would
// pass for a measured one. One out of range is not taken, and said so.
void kw_temperature(reader& r, const args& x)
{
    if (dodebug > 0) printf(" ** Warning: Temperature keyword found.\n");
    double v;
    if (!x.num(0, &v)) {
        printf(" ** Temperature \"%s\" does not read; kept %.3f.\n", x.text.c_str(), r.a->temp);
        where(r);
        note(r, "TEMPERATURE does not read");
        return;
    }
    if (fabs(v) <= 40) {
        r.a->temp = v;
        return;
    }
    if (dodebug > 0) printf("   ...And value of %11.3g is out of range.\n", v);
    tell(r, std::string("TEMPERATURE \"") + x.at(0) + "\" is out of range (-40 to 40 degrees); not taken");
}

void kw_hangle(reader& r, const args& x)
{
    double v;
    r.a->ha = x.num(0, &v) ? v : 0;
}

void kw_dref(reader& r, const args& x) { set_int(&r.a->dref, x); }

void kw_objfile(reader& r, const args& x)
{
    if (x.text.empty()) return;
    r.a->objfiles = pushtxt(x.text.c_str(), r.a->objfiles);
    // A list that cannot be read later is named with this line.
    if (!r.a->objfile_at) r.a->objfile_at = new std::vector<srcpos>;
    r.a->objfile_at->push_back(r.at);
    if (dodebug > 1) printf(" +Object file name = %s\n", x.text.c_str());
}

// A use limit below 0 takes no object of its kind at all.
void use_limit(reader& r, const char* key, bound_id b, int* f, const args& x)
{
    int v;
    if (x.integer(0, &v) && bounded(r, key, b, x.at(0), v)) *f = v;
}

void kw_repobj(reader& r, const args& x) { use_limit(r, "REPOBJ", B_REPOBJ, &r.a->reuseob, x); }
void kw_repref(reader& r, const args& x) { use_limit(r, "REPREF", B_REPREF, &r.a->reuserf, x); }

void kw_refsel(reader& r, const args& x)
{
    set_int(&r.a->refsel, x);
    if (dodebug >= 0) printf(" ** Warning: obsolete keyword \"REFSEL\" found and used.\n");
}

void kw_reflimit(reader& r, const args& x)
{
    int v;
    if (!x.integer(0, &v)) return;
    if (v >= 1 && v <= 3) v = 4;
    if (v > 99) v = 99;
    r.a->reflimit = v;
}

void kw_ifu(reader& r, const args& x) { set_int(&r.a->IFUmode, x); }

void kw_offcenter(reader& r, const args& x) { set_pos(&r.a->IFUra, &r.a->IFUdec, x); }

// The debug file is appended to, never emptied, and only a plain file name in the
// current folder is taken: the name comes from a file that anybody may have written.
void kw_debugfile(reader& r, const args& x)
{
    const std::string& name = x.text;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        printf(" ** DEBUGFILE \"%s\" refused: only a file name in the current folder is opened.\n",
               name.c_str());
        where(r);
        return;
    }
    FILE* f = xopen(name.c_str(), "a+");
    if (!f) {
        where(r);
        return;
    }
    if (dbfile) iclose(dbfile);
    dbfile = f;
    if (dodebug > 0) printf(" ** Debug file opened at %s.\n", name.c_str());
}

void kw_order(reader& r, const args& x)
{
    if (!x.integer(0, &r.a->order)) return;
    r.order_at = r.at;
    r.order_text = x.at(0);
}
void kw_gaps(reader& r, const args& x) { set_int(&r.gaps, x); }

void kw_date(reader& r, const args& x)
{
    int v;
    r.a->date = x.integer(0, &v) ? v : 0;
    r.a->epoch = Jyear(r.a->date + 2400001.69673);
}

// Each keyword's values in order, one letter a token: 'n' a decimal, 'e' an
// equinox (a decimal, 'J' before it allowed), 'i' an integer, 'r' an R.A. and 'd'
// a Dec. (decimal or sexagesimal, see sky_position), 'u' an unsigned catalogue
// number, 's' the SLITSIZE shape (or, with '.', its first length); null for text,
// which takes no part in the tests of values. `need` values must be there; `zero`
// keeps a value that does not read as the keyword's own (0, or what it says).
struct keyword {
    const char* key;
    void (*handle)(reader&, const args&);
    const char* form = nullptr;
    int need = 0;
    bool zero = false;
};

const keyword KEYWORDS[] = {
    {"OBSERVER", kw_observer},           {"FILENAME", kw_filename},
    {"TITLE", kw_title},                 {"HEADER", kw_header},
    {"DATEOBS", kw_dateobs},             {"CENTER", kw_center, "rd"},
    {"EQUINOX", kw_equinox, "e", 1},     {"POSITION", kw_position, "n", 0, true},
    {"GS1", kw_gs1, "rdnu", 0, true},    {"GS2", kw_gs2, "rdnu", 0, true},
    {"SLITSIZE", kw_slitsize, "nsnnn", 1}, {"REFHOLE", kw_refhole, "ninnn", 1},
    {"SLEXTEND", kw_slextend, "i", 1},   {"OVERLAP", kw_overlap, "n"},
    {"UNCUTLEFT", kw_uncutleft, "n", 1}, {"UNCUTRIGHT", kw_uncutright, "n", 1},
    {"NSROT", kw_nsrot, "n", 0, true},   {"EXPRI", kw_expri, "n", 1},
    {"MUSTHAVE", kw_musthave, "n", 1},   {"PDECIDE", kw_pdecide, "n", 1},
    {"INSTNAME", kw_instname},           {"INSTRUMENT", kw_instrument},
    {"TELESCOPE", kw_telescope},         {"FRONTEND", kw_frontend},
    {"DISPERSER", kw_disperser},         {"GRATING", kw_grating},
    {"FILTER", kw_filter},               {"WAVELENGTH", kw_wavelength, "n", 1},
    {"WLIMIT", kw_wlimit, "nn", 2},      {"DLIMIT", kw_dlimit, "nn", 2},
    {"EXORDER", kw_exorder, "i", 1},     {"TEMPERATURE", kw_temperature, "n", 0, true},
    {"HANGLE", kw_hangle, "n", 0, true}, {"DREF", kw_dref, "i", 1},
    {"OBJFILE", kw_objfile},             {"REPOBJ", kw_repobj, "i", 1},
    {"REPREF", kw_repref, "i", 1},       {"REFSEL", kw_refsel, "i", 1},
    {"REFLIMIT", kw_reflimit, "i", 1},   {"IFU", kw_ifu, "i", 1},
    {"OFFCENTER", kw_offcenter, "rd"},   {"DEBUGFILE", kw_debugfile},
    {"ORDER", kw_order, "i", 1},         {"GAPS", kw_gaps, "i", 1},
    {"DATE", kw_date, "i", 0, true},
};

const keyword* find_keyword(const std::string& key)
{
    for (const keyword& k : KEYWORDS)
        if (key == k.key) return &k;
    return nullptr;
}

// What a handler that reads tokens left of its line, unless the line was said
// already: the values it took stay, and the rest is named.
void told_left(reader& r, const std::string& key, const args& x)
{
    const std::string left = x.left();
    if (!x.marked || left.empty() || r.told == r.at.line) return;
    const bool some = std::any_of(x.used.begin(), x.used.end(), [](size_t n) { return n > 0; });
    tell(r, key + " \"" + x.text + "\" " + (some ? "read only in part" : "not read") + "; \"" + left + "\" left");
}

// Characters of a token the value kind c reads (see keyword).
size_t value_len(char c, const std::string& t)
{
    double d;
    int i;
    switch (c) {
    case 'n': return fread_len(t.c_str(), &d);
    case 'e': return equinox_len(t.c_str(), &d);
    case 'i': return iread_len(t.c_str(), &i);
    case 'r':
    case 'd': return sread_len(t);
    case 'u': return t.size();  // any text: one that does not read is 0, told by the handler
    default: return 0;
    }
}

// The positions of a line: an R.A. in hours, a Dec. in degrees, each with the place
// on the sky it names, ends included (24 hours at the pole is a centre never set).
struct sky_axis {
    char form;
    const char* what;
    bound_id bound;
};
constexpr sky_axis SKY_AXES[] = {{'r', "R.A.", B_RA}, {'d', "Dec.", B_DEC}};

const sky_axis* axis_of(char form)
{
    for (const sky_axis& ax : SKY_AXES)
        if (ax.form == form) return &ax;
    return nullptr;
}

// A position read whole is read as the object lists read theirs, so that a file and
// its lists agree: a field that does not read, a fraction before the last field,
// minutes of 60 or more, seconds above 60 or a place off the sky refuse the line (seconds of 60 are told after it).
bool sky_position(reader& r, const std::string& key, const sky_axis& ax, const std::string& t)
{
    const std::string what = key + " " + ax.what;
    double v;
    posparts f;
    if (!posread(t.c_str(), &v, &f)) {
        refuse(r, what + " \"" + t + "\" does not read (a decimal number or colon-separated fields)");
        return false;
    }
    if (f.fraction) {
        refuse(r, what + " \"" + t + "\" does not read (a fraction on its last field only, not \"" +
                      t.substr(f.frac_at, f.frac_len) + "\")");
        return false;
    }
    if (f.sixty && !f.next_minute()) {
        refuse(r, what + " \"" + t + "\" does not read (minutes and seconds below 60, not \"" + t.substr(f.at, f.len) +
                      "\")");
        return false;
    }
    return bounded(r, what.c_str(), ax.bound, t.c_str(), v);
}

// Seconds of 60 in the positions of a line taken, each read as the next minute.
void told_sixty(reader& r, const keyword& k, const std::string& key, const args& x)
{
    for (size_t i = 0; k.form && i < x.tok.size() && i < strlen(k.form); ++i) {
        const sky_axis* ax = axis_of(k.form[i]);
        double v;
        posparts f;
        if (ax && posread(x.at(i), &v, &f) && f.next_minute())
            tell(r, key + " " + ax->what + " \"" + x.tok[i] + "\" holds 60 seconds; read as the next minute");
    }
}

// A token that begins as a number does (a sign or point before a digit): beyond the
// values of its keyword it is a value more, where a word is only a note.
bool numberlike(const std::string& t)
{
    size_t k = t.find_first_not_of("+-");
    if (k > 1 || k == std::string::npos) return false;
    if (t[k] == '.') ++k;
    return k < t.size() && isdigit(static_cast<unsigned char>(t[k]));
}

// The values of a line as its keyword takes them; refused, with the line, when one
// is read only in part, when a value does not read (unless the keyword gives that a
// meaning), when values are missing or a number stands beyond them.
bool values_whole(reader& r, const keyword& k, const std::string& key, const args& x)
{
    std::string form = k.form;
    // SLITSIZE: a second token with '.' is the first length, and the shape is left out.
    if (form.size() > 1 && form[1] == 's')
        form = x.at(1) && strchr(x.at(1), '.') ? "nnnn" : "ninnn";
    const std::string line = key + " \"" + x.text + "\"";
    const int n = static_cast<int>(x.tok.size());
    for (int i = 0; i < n; ++i) {
        const std::string& t = x.tok[i];
        if (i >= static_cast<int>(form.size())) {
            if (!numberlike(t)) continue;
            refuse(r, line + " holds more numbers than the " + std::to_string(form.size()) + " " + key + " takes");
            return false;
        }
        const size_t len = value_len(form[i], t);
        if (len == t.size()) {
            const sky_axis* ax = axis_of(form[i]);
            if (ax && !sky_position(r, key, *ax, t)) return false;
            continue;
        }
        if (len > 0) {
            refuse(r, line + " is read only in part (\"" + t.substr(len) + "\" left)");
            return false;
        }
        if (!k.zero) {
            refuse(r, line + " does not read: \"" + t + "\" is no number");
            return false;
        }
    }
    if (n > 0 && n < k.need) {
        refuse(r, line + " holds " + std::to_string(n) + " of the " + std::to_string(k.need) +
                      (k.need == 1 ? " number " : " numbers ") + key + " takes");
        return false;
    }
    return true;
}

// A keyword line: data end at the first '!' or '#' from the third character on,
// unless the second character is one of them.
void keyword_line(reader& r, std::string s)
{
    if (!(s.size() > 1 && (s[1] == '!' || s[1] == '#'))) {
        size_t cut = s.find_first_of("!#", 2);
        if (cut != std::string::npos) s.resize(cut);
    }
    auto at = spans(s);
    if (at.empty()) return;
    auto [b, e] = at[0];
    std::string key = s.substr(b, e - b);
    for (char& c : key) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    args x;
    x.text = trimmed(s.substr(e));
    x.tok = words(x.text);
    x.used.assign(x.tok.size(), 0);
    const keyword* k = find_keyword(key);
    if (!k) {
        printf("** Keyword \"%s\" unrecognized in obs file.\n", key.c_str());
        where(r);
        lost(r, "Keyword \"" + key + "\" unrecognized");
        return;
    }
    if (k->form) {
        std::string bad = nonfinite(x);
        if (!bad.empty()) {
            refuse(r, key + " value \"" + bad + "\" is not a finite number");
            return;
        }
        if (!values_whole(r, *k, key, x)) return;
        // No value at all: a keyword that needs one keeps what it had, the others
        // read their 0 (or say what they do instead).
        if (x.tok.empty() && k->need > 0) {
            tell(r, key + " has no value; the value before it stays");
            return;
        }
        if (x.tok.empty()) {
            k->handle(r, x);
            if (r.told != r.at.line) tell(r, key + " has no value; read as 0");
            return;
        }
    }
    k->handle(r, x);
    told_left(r, key, x);
    told_sixty(r, *k, key, x);
}

// A comment line: "!." "!-" "!=" (or with '#') are file comments, "#!" and "!#"
// processing comments; every one may name the file's producer.
void comment_line(reader& r, const std::string& s)
{
    char c2 = s.size() > 1 ? s[1] : '\0';
    const char* text = s.size() > 2 ? s.c_str() + 2 : "";
    if (c2 == '.' || c2 == '-' || c2 == '=')
        r.comments = pushtxt(text, r.comments);
    else if ((s[0] == '#' && c2 == '!') || (s[0] == '!' && c2 == '#'))
        r.pcom = pushtxt(text, r.pcom);
    check_source(r.a, s.c_str());
}

bool begins_nocase(const char* s, const char* p)
{
    return strncasecmp(s, p, strlen(p)) == 0;
}

// Detector status of the main spectrograph: the alternative layout for a
// nod-and-shuffle rotation on the short camera, else for an even positive GAPS
// value; gaps as objects and the layout boxes for any GAPS value but 0.
int detector_status(const Obs* a, int gaps)
{
    const char* name = a->Instr_mt ? a->Instr_mt->name : nullptr;
    if (InstIndx(name) != I_voran) return 0;
    int st = 0;
    if (begins_nocase(name, "VORAN_s")) {
        if (fabs(a->nrbias) > 0.00436) st |= DS_ALT;
    } else if (gaps > 0 && gaps % 2 == 0) {
        st |= DS_ALT;
    }
    if (gaps != 0) st |= DS_GAPS | DS_LAYOUT;
    return st;
}

// An order the disperser cannot send light of the shortest wavelength into leaves
// no spectrum on the detector: refused with its line, the default order kept.
void judge_order(reader& r)
{
    const element* d = r.a->Disperser;
    if (r.order_at.line == 0 || !d) return;
    const value_bound w = order_bounds(d);
    if (within(w, r.a->order)) return;
    refuse(r, "ORDER \"" + r.order_text + "\" is out of range for " + (d->name ? d->name : "") + " (" +
                  range_text(w) + ")",
           r.order_at);
    r.a->order = 0;
}

// An overlap has its bounds from the detector and the default slit's spectrum, known
// at the end: beyond them it is refused with its line, the separation before it kept.
void judge_overlap(reader& r)
{
    if (r.overlap_at.line == 0) return;
    const value_bound w = overlap_bound(r.a);
    if (within(w, -r.a->minsep)) return;
    refuse(r, "OVERLAP \"" + r.overlap_text + "\" is out of range (" + range_text(w, true) + ")", r.overlap_at);
    r.a->minsep = r.minsep_before;
}

// An instrument's GRATING or GRISM member is filled by the disperser of that kind;
// a disperser of another kind leaves it passing light unchanged, and the spectra
// run off the detector. The slicer-aperture mode places no spectra.
void judge_disperser(reader& r)
{
    Obs* a = r.a;
    if (!a->Disperser || !a->Instr_mt || FeatIndx(a) == F_qwlap) return;
    const char* member = unfilled_member(a->Instr_mt, a->Disperser);
    if (!member) return;
    const std::string kind = strcasecmp(member, "GRISM") == 0 ? "grism" : "grating";
    refuse(r, std::string("DISPERSER \"") + (a->Disperser->name ? a->Disperser->name : "") + "\" is no " + kind +
                  ", which " + (a->Instr_mt->name ? a->Instr_mt->name : "") + " holds",
           r.disperser_at);
    a->Disperser = nullptr;
}

// An element the optical definition left unusable, said with the line that did.
void unusable(Obs* a, const std::string& what, const srcpos& at)
{
    printf(" ** %s; the observation cannot use it.\n", what.c_str());
    where(at);
    a->Flag |= OF_REFUSED;
}

// A telescope the optical definition gives no focal length would bring every
// object to the mask centre: an observation that uses it, named in the file or
// taken by default, is not designed.
void judge_telescope(Obs* a)
{
    const element* t = a->Tel_scope;
    if (const srcpos* at = t ? unfocused(t) : nullptr)
        unusable(a, std::string("TELESCOPE \"") + (t->name ? t->name : "") + "\" has no focal length", *at);
}

// An instrument whose member names no element (a misspelt camera) or has no focal
// length would place every object through the others alone: an observation that
// uses it is not designed.
void judge_instrument(Obs* a)
{
    const element* i = a->Instr_mt;
    std::string member, fault;
    if (const srcpos* at = i ? unnamed_member(i, &member, &fault) : nullptr)
        unusable(a, std::string("INSTRUMENT \"") + (i->name ? i->name : "") + "\" has a member \"" + member +
                        "\" that " + fault, *at);
}

// A guide star that normalisation cleared, outside its guider area, is not used
// and not written back: said so, also in runs that write nothing.
void judge_guide_stars(reader& r)
{
    const gpos* stars[] = {&r.a->gp1, &r.a->gp2};
    for (int k = 0; k < 2; ++k)
        if (r.gs_at[k].line && stars[k]->ep == 0)
            tell(r,
                 "GS" + std::to_string(k + 1) +
                     " lies outside its guider area; the star is not used and would be dropped from a file written",
                 r.gs_at[k]);
}

bool readable(const char* tok)
{
    double v;
    return tok && fnum(tok, &v) && std::isfinite(v);
}

const char* producer_tag(const std::string& name)
{
    if (name == "Tamberlay") return "Plenor";
    if (name == "Mask Generation") return "Korvath";
    if (name == "Drumfell") return "Vettle";
    return name.c_str();
}

bool skipped_lead(const std::string& t)
{
    return strcasecmp(t.c_str(), "MADE") == 0 || begins_nocase(t.c_str(), "edit") ||
           strcasecmp(t.c_str(), "Written") == 0 || begins_nocase(t.c_str(), "By") ||
           isdigit(static_cast<unsigned char>(t[0]));
}

bool ends_name(const std::string& t)
{
    return strcasecmp(t.c_str(), "Version") == 0 || t[0] == '=' ||
           t.find('.') != std::string::npos;
}

}  // namespace

Vers* parse_version(const char* line, int* stat)
{
    if (stat) *stat = 0;
    if (!line) return nullptr;
    const char* lead = line + strspn(line, BLANKS);
    if (stat) *stat = strncmp(lead, "# Written By:", 13) == 0;
    if (!strchr(line, '.')) return nullptr;

    // Tokens keep their places in the line, so that a name keeps its inner blanks.
    std::string s = line;
    auto at = spans(s);
    auto tok = [&](size_t k) { return s.substr(at[k].first, at[k].second - at[k].first); };
    size_t k = 0;
    if (k < at.size() && (tok(k).size() < 2 || tok(k)[0] == '!' || tok(k)[0] == '#')) ++k;
    while (k < at.size() && skipped_lead(tok(k))) ++k;
    size_t first = k;
    while (k < at.size() && !ends_name(tok(k))) ++k;
    std::string name = k > first ? s.substr(at[first].first, at[k - 1].second - at[first].first) : "";
    while (k < at.size() && tok(k).find('.') == std::string::npos) ++k;
    if (k == at.size() || !readable(tok(k).c_str())) return nullptr;
    double v = strtod(tok(k).c_str(), nullptr);
    if (fabs(v) > FLT_MAX) return nullptr;
    return addvers(producer_tag(name), static_cast<float>(v), 0.0f, nullptr);
}

void check_source(Obs* a, const char* line)
{
    if (!a) return;
    int written;
    Vers* v = parse_version(line, &written);
    if (written) {
        kill_vers(a->source);
        a->source = v;
        if (a->dlevel > 0) {
            if (v) {
                char* vs = fvstr(v->v);
                printf(" -check_sourceA source: %s version: %s\n", v->tag, vs);
                free(vs);
            } else {
                printf(" *check_sourceA decode error: %s\n", line);
            }
        }
        return;
    }
    if (!v) return;
    if (a->source && strcmp(a->source->tag, "Unknown") != 0) {
        kill_vers(v);
        return;
    }
    kill_vers(a->source);
    a->source = v;
    if (a->dlevel > 0) {
        char* vs = fvstr(v->v);
        printf(" -check_sourceB source: %s version: %s\n", v->tag, vs);
        free(vs);
    }
}

namespace {

// A NUL byte would cut the line where no one sees it: a keyword line holding one is
// refused, a comment line is read up to it and told. The status line alone begins
// with a NUL (before its marker '!' or '#') and stays silent. True when s is done with.
bool nul_line(reader& r, std::string& s)
{
    const size_t nul = s.find('\0');
    if (nul == std::string::npos) return false;
    if (nul == 0 && s.size() > 1 && (s[1] == '!' || s[1] == '#')) return true;
    const std::string what = "Line holds a NUL byte at character " + std::to_string(nul + 1);
    if (nul == 0 || (s[0] != '!' && s[0] != '#')) {
        refuse(r, what);
        return true;
    }
    tell(r, what + "; the comment is read up to it", r.at, true);
    s.resize(nul);
    return false;
}

}  // namespace

std::string fname_of(const std::string& text)
{
    return fstem(text.substr(text.rfind('/') + 1).c_str());
}

Obs* read_obsfile(FILE* input, element* gs, std::vector<refused_line>* refused)
{
    reader r;
    r.a = defobs(gs);
    r.gs = gs;
    r.at = {"observation file", 0};
    r.refused = refused;
    if (char* name = fhn(input)) {
        r.at.file = name;
        free(name);
    }
    std::string s;
    bool longer;
    while (input && next_raw_line(input, s, LINE_CAP, &longer)) {
        ++r.at.line;
        if (longer) {
            refuse(r, "Line longer than " + std::to_string(LINE_CAP) + " characters");
            continue;
        }
        if (s.empty() || nul_line(r, s)) continue;
        if (s[0] == '!' || s[0] == '#') comment_line(r, s);
        else keyword_line(r, s);
    }
    judge_order(r);
    judge_disperser(r);
    Obs* a = r.a;
    a->comments = push_name(r.comments, a->comments);
    a->pcom = push_name(r.pcom, a->pcom);
    a->Dstat = detector_status(a, r.gaps);
    normalize_obs(a);
    judge_telescope(a);
    judge_instrument(a);
    judge_guide_stars(r);
    judge_overlap(r);
    // Lines judged at the end of the file take their places among the others.
    if (refused)
        std::stable_sort(refused->begin(), refused->end(),
                         [](const refused_line& u, const refused_line& v) { return u.line < v.line; });
    return a;
}
