// The SMDF writer: the header rows in their fixed order, one line per slit, hole
// and area, and the status line. Each line shape has one formatting helper.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/astro.h"
#include "core/files.h"
#include "core/strutil.h"
#include "core/textform.h"
#include "engine/objlist.h"
#include "engine/obstext.h"
#include "engine/smdf.h"
#include "engine/textline.h"
#include "optics/classify.h"
#include "optics/poly.h"
#include "signing/status.h"
#include "signing/versions.h"
#include "core/constants.h"

namespace {

constexpr double NSROT_MIN = 0.00436;  // a quarter degree, radians
constexpr char PRODUCER[] = "Korvath";  // the generator is the one writer of SMDFs
constexpr char LIBRARY[] = "VQutil";

// Position-independence bits: no alignment and no field centre, or the slicer
// aperture mode.
constexpr int PI_NOFIELD = 1;
constexpr int PI_QWLAP = 2;

// More than the rounding of all the values of an opening's line together, mm.
constexpr double WRITTEN_ROUNDING = 0.005;

std::string sexa(double v, int np, int nd)
{
    char buf[32];
    sexigw(buf, v, np, nd);
    return buf;
}

const char* ename(const element* e)
{
    return e && e->name ? e->name : "Unknown";
}

// Where the lines go: the file, and standard error for the header rows echoed at a
// debug level above 1.
struct sink {
    FILE* f;
    bool echo;
    void put(const std::string& s) const
    {
        fputs(s.c_str(), f);
        if (echo) fputs(s.c_str(), stderr);
    }
    void quiet(const std::string& s) const { fputs(s.c_str(), f); }
};

void comments(const sink& o, namlist* h, char mark, bool echoed)
{
    namlist* n = h;
    if (n) do {
            std::string s = strfmt("!%c%s\n", mark, n->name ? n->name : "");
            echoed ? o.put(s) : o.quiet(s);
            n = n->next;
        } while (n && n != h);
}

// Object names are one token that the reader must not take for a comment: each
// byte of its blanks (as the reader parts words), controls, '!' and '#' becomes '_'.
std::string token(const char* name)
{
    std::string s = name && *name ? name : "_";
    size_t step;
    for (size_t i = 0; i < s.size(); i += step) {
        const unsigned char u = static_cast<unsigned char>(s[i]);
        const size_t blank = blank_at(s, i, &step);
        if (blank) s.replace(i, blank, blank, '_');
        else if (u < 32 || u == 127 || u == '!' || u == '#') s[i] = '_';
    }
    return s;
}

int posind(const Obs* a)
{
    int p = 0;
    if (no_field(a)) p |= PI_NOFIELD;
    if (FeatIndx(a) == F_qwlap) p |= PI_QWLAP;
    return p;
}

// Calendar date of the clock less a third of a day, the producer and its version:
// the program's version with the decimals of the library's (2.28 and 1.93: 2.28.93).
std::string made(double jd)
{
    int y, m, d;
    jd2date(jd - 1.0 / 3, &y, &m, &d);
    Pvfs* own = makevfs();
    Vers* p = findver(PRODUCER, own);
    Vers* l = findver(LIBRARY, own);
    char* v = combinev(p ? p->v : 0, l ? l->v : 0);
    std::string s = strfmt("MADE %d-%02d-%02d  %s  %s \n", y, m, d, PRODUCER, v);
    free(v);
    kill_pvfs(own);
    return s;
}

std::string telescope(Obs* a)
{
    const element* t = a->Tel_scope;
    const focdat* f = t && type_of(t->kw) == Focuser ? static_cast<focdat*>(t->data) : nullptr;
    return strfmt("TELESCOPE %7.1f %7.5f %d %s\n", foclen(a), f ? eval(f->curv, 0) : 0.0, 3, ename(t));
}

bool grating(const Obs* a)
{
    return a->Disperser && a->Disperser->kw == GRAting;
}

void disperser(const sink& o, const Obs* a)
{
    if (!a->Disperser) {
        printf(" ** NULL disperser field in obs!\n");
        return;
    }
    std::string s = strfmt("DISPERSER  %s  %d", ename(a->Disperser), a->order);
    if (grating(a)) s += strfmt("  %7.5f", a->D_angle * R2D);
    o.quiet(s + "\n");
}

// Rotator angle of the telescope-control line, with the instrument's offset.
double rotator(const Obs* a)
{
    return rotator_angle(a->angle * R2D, InstNdx(a) == I_telk3 ? -62.5 : -46.15);
}

void field(const sink& o, const Obs* a)
{
    std::string ra = sexa(a->ra * R2H, 3, 3);
    o.put(strfmt("POSITION 0 %s %s %6.1f %4.1f 0.0 0.0\n", ra.c_str(),
              sexa(a->dec * R2D, 3, 2).c_str(), a->equinox, a->angle * R2D));
    if (a->consub > 0 && a->consub < 90)
        o.put(strfmt("!Constellation (%s) %s\n", Cnam[a->consub].a, Cnam[a->consub].n));
    comments(o, a->pcom, '#', true);
    o.put(strfmt("!.OC %.8s %s %s %6.1f 0.0 0.0 %7.2f OFF ", smdf_stem(a->fname).c_str(), ra.c_str(),
              sexa(a->dec * R2D, -3, 2).c_str(), a->equinox, rotator(a)));
    gpout(a->gp1, o.f, stderr, o.echo);
    gpout(a->gp2, o.f, stderr, o.echo);
    o.put(" \n");
}

void header(const sink& o, Obs* a, int pi, double jd)
{
    o.put(strfmt("NAME %.8s\n", smdf_stem(a->fname).c_str()));
    o.put(strfmt("OBSERVER %.16s\n", a->oname));
    o.put(a->title ? strfmt("TITLE %s\n", a->title) : "# Untitled\n");
    o.put(made(jd));
    o.put(telescope(a));
    if (a->Frontend) o.put(strfmt("FRONTEND %s \n", ename(a->Frontend)));
    o.put(strfmt("INSTRUMENT %s \n", ename(a->Instr_mt)));
    if (pi == 0) disperser(o, a);
    if (grating(a)) o.quiet(strfmt("# Grating Angle = %.4f Degrees.\n", a->D_angle * R2D - 22.5));
    if (pi == 0) field(o, a);
    if (fabs(a->nrbias) > NSROT_MIN) o.quiet(strfmt("NSROT  %5.1f\n", a->nrbias * R2D));
    if (pi == 0) o.put(strfmt("WAVELENGTH %6.1f\n", a->cw));
    o.quiet(strfmt("TEMPERATURE %4.1f\n", a->temp));
    if (o.echo) fputs(strfmt("TEMPERATURE %5.2f\n", a->temp).c_str(), stderr);
    if (pi == 0) {
        o.put(strfmt("EPOCH %10.5f\n", a->epoch));
        o.put(strfmt("WLIMIT %6.1f %6.1f\n", a->pb.blue, a->pb.red));
        if (a->pb2act) o.put(strfmt("DLIMIT %6.1f %6.1f\n", a->pb2.blue, a->pb2.red));
        o.put(strfmt("DREF  %d\n", a->dref));
        o.put(hangle_line(a->ha));
    }
    if (a->date > 0) o.put(strfmt("DATE  %d\n", a->date));
    comments(o, a->comments, '=', true);
    if ((a->slext & 3) == 3) o.put("# Slits have been extended.\n");
}

const char* keyword(const objq* q)
{
    bool v = q->flag & OBF_EXEMPT;
    switch (q->type) {
    case OBJ_OBJECT: return v ? "Slit" : "SLIT";
    case OBJ_REFERENCE: return v ? "Hole" : "HOLE";
    case OBJ_AREA: return v ? "Area" : "AREA";
    }
    return nullptr;
}

// Holes, and slits of another shape than the rectangle, write their shape.
bool shape_written(const objq* q)
{
    return q->type == OBJ_REFERENCE || (q->type == OBJ_OBJECT && q->slit.shape != RECTANGLE);
}

// The uncut lengths of the observation's slits on either side, mm.
vect2 uncut(const Obs* a)
{
    if (a->dca == 0 && a->dcb == 0) return {0, 0};
    const double s = foclen(a) * ARCSEC;
    return {a->dca * s, a->dcb * s};
}

// The opening of an object's line: mask x, y and width, the shape where it is not
// implied, the lengths (a slit's less its uncut parts, mm) and the angle in degrees.
std::string opening(const objq* q, vect2 cut)
{
    const slit& s = q->slit;
    std::string l = strfmt(" %8.3f %8.3f %6.3f", q->smpos.x, q->smpos.y, s.width);
    if (shape_written(q)) l += strfmt(" %d", s.shape);
    double la = s.alen, lb = s.blen;
    if (q->type == OBJ_OBJECT) {
        la = fmax(0.0, la - cut.x);
        lb = fmax(0.0, lb - cut.y);
    }
    return l + strfmt(" %6.3f %6.3f %7.2f", la, lb, s.angle * R2D);
}

// One object: name in 9 columns, sky position (or " --- "), its opening, the
// comment.
std::string object_line(const objq* q, const char* kw, vect2 cut)
{
    std::string ra = " --- ", dec = " --- ";
    if (!(q->flag & OBF_NOSKY)) {
        ra = sexa(q->dat.ra * R2H, 3, 3);
        dec = strfmt("%12s", sexa(q->dat.dec * R2D, 3, 2).c_str());
    }
    std::string l = strfmt("%s %-*s %s", kw, 9, token(q->dat.name).c_str(), ra.c_str());
    l += strfmt(" %s", dec.c_str());
    l += opening(q, cut);
    if (q->dat.comment) l += strfmt(" %s", q->dat.comment);
    return l + "\n";
}

void objects(const sink& o, Obs* a)
{
    const vect2 cut = uncut(a);
    objq* q = a->ob;
    if (q) do {
            const char* kw = keyword(q);
            if (kw && (q->flag & OBF_ACTIVE)) {
                comments(o, q->dat.precom, '.', false);
                o.quiet(object_line(q, kw, cut));
                comments(o, q->dat.postcom, '-', false);
            }
            q = q->next;
        } while (q && q != a->ob);
}

}  // namespace

objq as_written(const objq* q, const Obs* obs)
{
    objq w = *q;
    const std::string t = opening(q, uncut(obs));
    const char* p = t.c_str();
    char* end;
    auto next = [&]() {
        double v = strtod(p, &end);
        p = end;
        return v;
    };
    w.smpos.x = next();
    w.smpos.y = next();
    w.slit.width = next();
    // A line without its shape is read as a rectangle: so is an area, whatever its
    // catalogue's shape.
    if (shape_written(q)) next();
    else w.slit.shape = RECTANGLE;
    w.slit.alen = next();
    w.slit.blen = next();
    w.slit.angle = next() * D2R;
    return w;
}

// Each value of the line is off by half its last decimal, half a micron, and by the
// least step of a double of the position's size, which the relative term covers.
double written_reach(const objq* q, const Obs* obs)
{
    const slit& s = q->slit;
    const vect2 cut = uncut(obs);
    const double at = std::fabs(q->smpos.x) + std::fabs(q->smpos.y);
    return std::fabs(s.alen) + std::fabs(s.blen) + std::fabs(s.width) + std::fabs(cut.x) +
           std::fabs(cut.y) + WRITTEN_ROUNDING + 1e-12 * at;
}

std::string smdf_stem(const char* fname)
{
    std::string s = fstem(fname, FNAME_LEN);
    return s.empty() ? "Unnamed" : s;
}

int write_smdf(Obs* obs)
{
    return write_smdf_at(obs, jdnow());
}

int write_smdf_at(Obs* obs, double jd)
{
    if (!obs) return -1;
    std::string target = smdf_stem(obs->fname) + ".SMF", tmp;
    FILE* f = topen(target.c_str(), tmp);
    if (!f) {
        perror(("Opening output file \"" + target + "\"").c_str());
        return -1;
    }
    if (obs->dlevel > 0) printf(" Writing SMDF file to %s\n", target.c_str());
    int pi = posind(obs);
    if (pi) printf(" Position Independent mask, type %02X.\n", pi);
    sink o{f, obs->dlevel > 1};
    if (o.echo) fputs("\n - - - SMDF file - - -\n\n", stderr);
    header(o, obs, pi, jd);
    o.echo = false;
    objects(o, obs);
    bool ok = !ferror(f) && signfile(f, '!', dodebug - 1) > 0;
    if (tclose(f, tmp, target.c_str(), ok) != 0) {
        printf(" ** SMDF file %s could not be written.\n", target.c_str());
        return -1;
    }
    return 0;
}
