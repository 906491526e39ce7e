// The designer's observation files: loading one (or a blank observation) and
// writing it back, every keyword line in its fixed order, format and condition,
// then the status line. What is written reads back as it was in the record.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/astro.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "core/textform.h"
#include "engine/obstext.h"
#include "engine/textline.h"
#include "gwx/duv.h"
#include "ifu.h"
#include "optics/classify.h"
#include "plenor.h"
#include "rotator.h"
#include "signing/status.h"
#include "skywin/skywin.h"

namespace {

constexpr int STEM_MAX = 15;           // characters of getfilenam
constexpr double NSROT_MIN = 0.00436;  // rad: smaller nod-and-shuffle rotations are none
constexpr double ALT_WARN = 30;        // degrees: the rotator warning's altitude
constexpr double HORIZON_MARGIN = 1.0 / 60;  // hours
constexpr double ARC_ALWAYS = 11.9;    // hours: a field up this long has no horizon ends
constexpr double MINSEP_DEFAULT = 2.5;
constexpr double MUSTHAVE_DEFAULT = -2;
constexpr int REPEAT_NONE = 98;        // reuse counts and limits above this are not written
constexpr int GAPS_NS = 2, GAPS_PLAIN = 1;
constexpr int DEBUG_GAPS = 1;          // dlevel above this reports the GAPS line
constexpr const char* NO_ADC[] = {"QorNoADC", "Corvalen2", "Qor2NoADC"};
constexpr size_t REFUSED_TEXT = 40;    // characters of a refused line a box shows
constexpr size_t REFUSED_NAMED = 4;    // refused lines a box names
constexpr size_t TITLE_FIELD = sizeof(EditWindow::text) - 1;  // characters the title field holds

const char* ename(const element* e) { return e && e->name ? e->name : ""; }

std::string sexa(double v, int np, int nd)
{
    char buf[32];
    sexigw(buf, v, np, nd);
    return buf;
}

std::string underscored(const char* s, size_t n)
{
    std::string t(s, strnlen(s, n));
    for (char& c : t)
        if (c == ' ') c = '_';
    return t;
}

// A wavelength that is still the "not given" marker keeps its fraction in the text.
std::string wavelength(double w, const char* given)
{
    return wl_unset(w) ? strfmt("%.4f", w) : strfmt(given, w);
}

// R.A. (radians) and Dec. (radians) as the CENTER and OFFCENTER lines write them.
std::string position(const char* key, double ra, double dec)
{
    return strfmt("%s %s %s\n", key, sexa(ra * R2H, 3, 3).c_str(), sexa(dec * R2D, 3, 2).c_str());
}

std::string guide_star(int n, const gpos& g)
{
    return strfmt("GS%d %9.6f %9.5f  %8.3f  %5lu\n", n, g.ra, g.dec, g.ep, g.cn);
}

std::string passband_line(const char* key, passband p)
{
    return strfmt("%s %s %s\n", key, wavelength(p.blue, "%.1f").c_str(), wavelength(p.red, "%.1f").c_str());
}

void put(FILE* f, const std::string& s) { fputs(s.c_str(), f); }

// A value at two decimals, a zero without its sign: no overlap is "0.00", not "-0.00".
std::string unsigned_zero(double v)
{
    const std::string t = strfmt("%.2f", v);
    return strtod(t.c_str(), nullptr) == 0 ? "0.00" : t;
}

void names(FILE* f, namlist* h, const char* fmt)
{
    namlist* n = h;
    if (n) do {
            fprintf(f, fmt, n->name ? n->name : "");
            n = n->next;
        } while (n && n != h);
}

// The reader ends a keyword line's data at '!' or '#': texts that hold one cannot be
// saved, or they would come back cut.
bool savable(const char* what, const char* text)
{
    if (!text || !strpbrk(text, "!#")) return true;
    printf(" ** Can't save: the %s \"%s\" holds '!' or '#', which would cut it when read.\n", what, text);
    return false;
}

bool texts_savable(const Obs* a)
{
    std::string observer(a->oname, strnlen(a->oname, ONAME_LEN));
    bool ok = savable("title", a->title) && savable("observer", observer.c_str());
    namlist* n = a->objfiles;
    if (n) do {
            ok = ok && savable("object file", n->name);
            n = n->next;
        } while (n && n != a->objfiles);
    return ok;
}

bool refused(const char* filename, const Obs* ob)
{
    if (!filename) {
        printf(" ** Can't save to NULL file name.\n");
        return true;
    }
    if (!*filename) {
        printf(" ** Can't save to blank file name.\n");
        return true;
    }
    if (!ob) {
        printf(" ** Can't save NULL obs structure.\n");
        return true;
    }
    std::string name = std::string(cfilename(filename)).substr(0, FNAME_LEN);
    if (name == "Unnamed") {
        printf(" ** We don't write \"Unnamed\" as a file.\n");
        return true;
    }
    if (name.empty()) {
        printf(" ** Can't save to a null named file.\n");
        return true;
    }
    return !texts_savable(ob);
}

// The warnings before a save, on the normalised observation with its rotator
// prediction; false when one is declined.
bool warnings_accepted(const Obs* a, bool aperture)
{
    bool inst = a->Instr_mt != nullptr, ifu = a->IFUmode != 0;
    if (!aperture && a->reflimit > 0 && gsda(ALT_WARN, a->dec * R2D, SITE_LAT) > fabs(rot.hrf) &&
        !confirm(strfmt(" WARNING!  Rotator limit at %.2f hours!", rot.hrf)))
        return false;
    if (inst && !ifu && !a->Disperser && !aperture && !confirm(" WARNING!  No Disperser selected!"))
        return false;
    if (!inst && !ifu && !confirm(" WARNING!  No Instrument selected!")) return false;
    if (order_overlap(a) &&
        !confirm(strfmt(" WARNING!  Order %d red overlaps order %d blue!", a->order, a->order + 1)))
        return false;
    if (InstNdx(a) == I_voran && a->reflimit > 0 && guide_stars(a) < 2 &&
        !confirm(" WARNING!  Fewer than 2 guide stars selected!"))
        return false;
    return true;
}

// A band end: its hour angle, or "Horizon" where the field sets.
std::string band_end(double h, double arc)
{
    if (arc - HORIZON_MARGIN > fabs(h) || arc - HORIZON_MARGIN > ARC_ALWAYS) return sexa(h, 2, 0);
    return "Horizon";
}

void rotator_lines(FILE* f, const Obs* a)
{
    const rotsettings preset;
    if (rs.RotLim1 != preset.RotLim1)
        fprintf(f, "#! !> Rotator Low limit set to %.1f from %.1f\n", rs.RotLim1, preset.RotLim1);
    if (rs.RotLim2 != preset.RotLim2)
        fprintf(f, "#! !> Rotator High limit set to %.1f from %.1f\n", rs.RotLim2, preset.RotLim2);
    double arc = sda(a->dec * R2D, SITE_LAT);
    for (const band& b : rot.rotcq)
        fprintf(f, "#! !> Rotator conflict at Hour Angles:  %s to %s.\n", band_end(b.a, arc).c_str(),
                band_end(b.b, arc).c_str());
    if (rot.rotcq.empty()) fputs("#! No rotator warnings above horizon.\n", f);
}

// GAPS: 2 with the alternative (nod-and-shuffle) layout, else 1; the short camera
// and TELK3 know only the gaps bit.
void gaps_line(FILE* f, const Obs* a)
{
    int idx = InstNdx(a);
    const char* name = ename(a->Instr_mt);
    int mask = idx == I_telk3 || strncasecmp(name, "VORAN_s", 7) == 0 ? DS_GAPS : DS_ALT | DS_GAPS | DS_LAYOUT;
    int gaps = a->Dstat & DS_ALT ? GAPS_NS : GAPS_PLAIN;
    if (a->dlevel > DEBUG_GAPS) {
        printf(" Inst = %d (VORAN = %d); name = %s\n", idx, I_voran, name);
        printf(" Dstat = %d, db = %d, GAPS %d\n", a->Dstat, mask, gaps);
    }
    if (a->Dstat && (a->Dstat & mask)) fprintf(f, "GAPS  %d\n", gaps);
}

// Circles and squares are as long as they are wide, in the record too.
void square_up(slit* s)
{
    if (s->shape == CIRCLE || s->shape == SQUARE) s->alen = s->blen = s->width / 2;
}

void slit_lines(FILE* f, Obs* a, bool aperture)
{
    slit& s = a->default_slit;
    square_up(&s);
    square_up(&a->reference_slit);
    if (!aperture) {
        fprintf(f, "SLITSIZE  %.3f", s.width);
        if (s.shape != RECTANGLE) fprintf(f, " %d", s.shape);
        fprintf(f, " %.3f %.3f %.3f\n", s.alen, s.blen, s.angle * R2D);
    }
    const slit& r = a->reference_slit;
    fprintf(f, "REFHOLE   %.3f %d %.3f %.3f %.3f\n", r.width, r.shape, r.alen, r.blen, r.angle * R2D);
}

void write_lines(FILE* f, const char* filename, Obs* a, bool aperture)
{
    bool ifu = a->IFUmode != 0;
    int y, m, d;
    jd2date(jdnow() - 1.0 / 3, &y, &m, &d);  // the date 8 hours before UT
    fprintf(f, "# Obs file (%s)\n", filename);
    fprintf(f, "# Written By:  %s %s \n", PRODUCER, version_text());
    fprintf(f, "! Edited %d-%02d-%02d By %s version %s\n", y, m, d, PROGNAME, run.XVERSION);
    fprintf(f, "OBSERVER  %s\n", underscored(a->oname, ONAME_LEN).c_str());
    fprintf(f, "FILENAME  %s\n", underscored(a->fname, FNAME_LEN).c_str());
    if (a->comments) {
        fputs("#\n# -- Global comment list follows. --\n", f);
        names(f, a->comments, "!-%s\n");
        fputs("# -- End of comment list. --\n#\n", f);
    }
    if (a->title && *a->title) fprintf(f, "TITLE   %s\n", a->title);
    else fputs("#  NULL title \n", f);
    if (!aperture) {
        put(f, position("CENTER  ", a->ra, a->dec));
        fprintf(f, "EQUINOX  %.5f\n", a->equinox);
        fprintf(f, "POSITION %s\n", position_text(a->angle).c_str());
        if (a->dref) fputs("DREF  1\n", f);
        if (a->ha != 0 || a->dref) put(f, hangle_line(a->ha));
        rotator_lines(f, a);
        if (a->gp1.ep != 0) put(f, guide_star(1, a->gp1));
        if (a->gp2.ep != 0) put(f, guide_star(2, a->gp2));
    } else {
        a->ra = a->dec = a->angle = 0;
    }
    if (ifu) {
        fprintf(f, "IFU  %d\n", a->IFUmode);
        put(f, position("OFFCENTER", a->IFUra, a->IFUdec));
    }
    // The IFU mode keeps every other line: the generator reads the instrument, slit and
    // object files of an IFU observation as of any other.
    if (a->temp != TEMP_UNSET) fprintf(f, "TEMPERATURE  %.2f\n", a->temp);
    if (!aperture) {
        put(f, passband_line("WLIMIT ", a->pb));
        a->pb2act = a->pb2.blue != a->pb.blue || a->pb2.red != a->pb.red;
        if (a->pb2act) put(f, passband_line("DLIMIT", a->pb2));
        fprintf(f, "Wavelength  %s\n", wavelength(a->cw, "%.2f").c_str());
    }
    if (a->Pmusthave != MUSTHAVE_DEFAULT) fprintf(f, "MUSTHAVE %.2f\n", a->Pmusthave);
    if (a->Pdecide != 0) fprintf(f, "PDECIDE  %.2f\n", a->Pdecide);
    if (a->Tel_scope) fprintf(f, "TELESCOPE  %s\n", ename(a->Tel_scope));
    else fputs("# NULL telescope\n", f);
    if (a->Frontend) fprintf(f, "FRONTEND %s \n", ename(a->Frontend));
    if (a->Instr_mt) fprintf(f, "INSTRUMENT %s\n", ename(a->Instr_mt));
    else fputs("# NULL instrument\n", f);
    gaps_line(f, a);
    if (!aperture) {
        if (a->Disperser) fprintf(f, "DISPERSER  %s\n", ename(a->Disperser));
        else fputs("# NULL disperser\n", f);
        // Any order but the first is written; 0 is only an echelle's, which it takes again.
        if (a->order != 1 && a->order != 0) fprintf(f, "ORDER %d\n", a->order);
        if (fabs(a->nrbias) > NSROT_MIN && InstNdx(a) == I_voran && a->Disperser && a->Disperser->kw == GRIsm)
            fprintf(f, "NSROT  %5.1f\n", a->nrbias * R2D);
    }
    slit_lines(f, a, aperture);
    if (a->slext) fputs("SLEXTEND  1\n", f);
    if (a->minsep != MINSEP_DEFAULT) fprintf(f, "OVERLAP    %s\n", unsigned_zero(-a->minsep).c_str());
    if (a->dca != 0) fprintf(f, "UNCUTLEFT  %.3f\n", a->dca);
    if (a->dcb != 0) fprintf(f, "UNCUTRIGHT %.3f\n", a->dcb);
    if (!aperture) {
        fprintf(f, "EXORDER  %d\n", a->ex_order);
        if (a->reuseob <= REPEAT_NONE) fprintf(f, "REPOBJ  %d\n", a->reuseob);
        if (a->reuserf <= REPEAT_NONE) fprintf(f, "REPREF  %d\n", a->reuserf);
    }
    if (a->refsel > 1) fprintf(f, "REFSEL  %d\n", a->refsel);
    if (a->reflimit <= REPEAT_NONE) fprintf(f, "REFLIMIT %d\n", a->reflimit);
    if (a->apri != 0) fprintf(f, "EXPRI  %.3f\n", a->apri);
    if (cur.mjd > 0) fprintf(f, "DATE %5d\n", cur.mjd);
    if (a->objfiles) {
        fputs("#  Object file list\n", f);
        names(f, a->objfiles, "OBJFILE  %s\n");
    }
}

}  // namespace

std::string file_of(const char* path)
{
    char* real = path ? realpath(path, nullptr) : nullptr;
    const std::string s = real ? real : "";
    free(real);
    return s;
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat u, v;
    return !a.empty() && !b.empty() && stat(a.c_str(), &u) == 0 && stat(b.c_str(), &v) == 0 &&
           u.st_dev == v.st_dev && u.st_ino == v.st_ino;
}

const char* filenamloc(const char* path)
{
    if (!path) return nullptr;
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const char* getfilenam(const char* path)
{
    static char stem[STEM_MAX + 1];
    snprintf(stem, sizeof stem, "%.*s", STEM_MAX, cfilename(path));
    return stem;
}

bool order_overlap(const Obs* a)
{
    return (a->ex_order & 2) && !a->IFUmode && a->order * a->pb.red > (a->order + 1) * a->pb.blue;
}

int guide_stars(const Obs* a)
{
    return (a->gp1.ep != 0) + (a->gp2.ep != 0);
}

namespace {

// The line of the file read that sets a keyword (the last one, which is in force);
// 0 for none.
int line_of(const char* key)
{
    FILE* f = xopen(cur.refused_in.c_str(), "r");
    if (!f) return 0;
    int at = 0;
    std::string s;
    bool longer;
    for (int n = 1; next_line(f, s, LINE_CAP, &longer); ++n) {
        const std::vector<std::string> w = words(s);
        if (!w.empty() && strcasecmp(w[0].c_str(), key) == 0) at = n;
    }
    iclose(f);
    return at;
}

// A line the window does not show as written, listed among the others.
void not_as_written(int at, const std::string& why)
{
    cur.refused.push_back({at, why, false});
    std::stable_sort(cur.refused.begin(), cur.refused.end(),
                     [](const refused_line& u, const refused_line& v) { return u.line < v.line; });
}

// The window's title field holds fewer characters than a TITLE line may: a longer
// title, which a refresh writes whole, is listed with the lines a save would change.
void long_title(const Obs* a)
{
    if (!a->title || strlen(a->title) <= TITLE_FIELD) return;
    if (const int at = line_of("TITLE"))
        not_as_written(at, strfmt("TITLE longer than the window's field of %zu characters", TITLE_FIELD));
}

}  // namespace

Obs* newobs(char* filename, element* gs)
{
    cur.refused.clear();
    cur.refused_in.clear();
    std::string passed = filename;
    char* found = passed.empty() ? nullptr : locread(filename, ", .obs, .obsl", " ");
    Obs* a = nullptr;
    if (found) {
        bool fits = strlen(found) < OBF_PATH;
        if (!fits) printf(" ** Path \"%s\" is too long: %d bytes or more.\n", found, OBF_PATH);
        snprintf(filename, OBF_PATH, "%s", fits ? found : "");
        free(found);
        FILE* f = fits ? iopen(filename, "r") : nullptr;
        if (!f) {
            filename[0] = '\0';
            return nullptr;
        }
        a = read_obsfile(f, gs, &cur.refused);
        cur.refused_in = file_of(filename);
        verifide(f, dodebug - 1);
        iclose(f);
        long_title(a);
        snprintf(a->fname, sizeof a->fname, "%.*s", FNAME_LEN, getfilenam(filename));
    } else {
        if (!passed.empty()) {
            printf(" ** \"%s\" not found.  Use blank data.\n", filename);
            printf("  (You might want to set %s properly.)\n", "VQPATH");
        }
        a = defobs(gs);
        const char* stem = getfilenam(passed.c_str());
        if (*stem) snprintf(a->fname, sizeof a->fname, "%.*s", FNAME_LEN, stem);
        normalize_obs(a);
    }
    cur.NoADC = 0;
    for (const char* t : NO_ADC)
        if (a->Tel_scope && strcmp(ename(a->Tel_scope), t) == 0) cur.NoADC = 1;
    rs.RotOff = instrument_rotoff(a);
    if (dodebug > 1) dumpobs(a);
    // The date is the file's own, never the one before it.
    cur.mjd = a->date > 0 ? a->date : 0;
    return a;
}

bool written_alike(double u, double v)
{
    return strtod(wavelength(u, "%.1f").c_str(), nullptr) == strtod(wavelength(v, "%.1f").c_str(), nullptr);
}

bool save_refused(const char* filename, const Obs* ob)
{
    if (refused(filename, ob)) return true;
    std::string dest;
    const std::string why = link_target(filename, dest) ? kcheck(dest.c_str()) : strerror(errno);
    if (why.empty()) return false;
    fprintf(stderr, "Writing \"%s\": %s\n", filename, why.c_str());
    printf(" ** No save possible to \"%s\".\n", filename);
    return true;
}

bool save_warned(Obs* ob)
{
    bool aperture = FeatIndx(ob) == F_qwlap;
    if (aperture) ob->reflimit = 0;
    // The warnings judge what will be written: bad guide stars are cleared first, and
    // the rotator lines come from this observation's own prediction.
    normalize_obs(ob);
    predict(ob);
    return warnings_accepted(ob, aperture);
}

bool write_obs(const char* filename, Obs* ob)
{
    // A file kept elsewhere behind a link is written where it is; the link stays.
    std::string dest;
    keepfile k;
    FILE* f = nullptr;
    if (link_target(filename, dest)) f = kopen(dest.c_str(), k);
    else fprintf(stderr, "Writing \"%s\": %s\n", filename, strerror(errno));
    bool ok = f != nullptr;
    if (f) {
        write_lines(f, filename, ob, FeatIndx(ob) == F_qwlap);
        ok = !ferror(f) && signfile(f, '!', dodebug - 1) > 0;
        ok = kclose(f, k, ok) == 0;
    }
    if (!ok) printf(" ** No save possible to \"%s\".\n", filename);
    else init_gcenter();  // the sky window's ReCenter goes back to what was saved
    return ok;
}

bool writeobs(const char* filename, Obs* ob)
{
    return !save_refused(filename, ob) && save_warned(ob) && write_obs(filename, ob);
}

std::string refused_lines(size_t named)
{
    std::vector<std::string> text(cur.refused.size());
    if (FILE* f = cur.refused.empty() ? nullptr : xopen(cur.refused_in.c_str(), "r")) {
        std::string s;
        bool longer;
        for (int n = 1; next_line(f, s, REFUSED_TEXT, &longer); ++n)
            for (size_t i = 0; i < cur.refused.size(); ++i)
                if (cur.refused[i].line == n) text[i] = trimmed(s) + (longer ? "..." : "");
        iclose(f);
    }
    // A refused line is marked: its value was left as it was, not read its usual way.
    named = std::min(named, REFUSED_NAMED);
    const size_t n = cur.refused.size();
    std::string list;
    size_t refused_more = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i >= named) {
            refused_more += cur.refused[i].refused;
            continue;
        }
        list += strfmt("%sline %d \"%s\"%s", i ? ", " : "", cur.refused[i].line, text[i].c_str(),
                       cur.refused[i].refused ? " (refused)" : "");
    }
    if (n > named) list += named ? strfmt(" and %zu more", n - named) : strfmt("%zu line%s", n, n > 1 ? "s" : "");
    if (refused_more) list += strfmt(" (%zu refused)", refused_more);
    return list;
}

std::string refused_box_text(const char* title, const std::string& head, const std::string& tail,
                             const box_shows& shows)
{
    size_t named = std::min(cur.refused.size(), REFUSED_NAMED);
    while (named > 0 && !shows(title, head + refused_lines(named) + tail)) --named;
    // The console keeps what the box tells, as named on a screen with room for it.
    printf("%s: %s\n", title, (head + refused_lines() + tail).c_str());
    return head + refused_lines(named) + tail;
}

bool box_shows_whole(const char* title, const std::string& text) { return GWX_BoxShowsWhole(title, text.c_str()); }

void tell_ifu_move(const Obs* a)
{
    Obs moved = *a;  // only the positions are read and written
    IFUposition(&moved);
    if (moved.IFUra == a->IFUra && moved.IFUdec == a->IFUdec) return;
    const int at = line_of("OFFCENTER");
    if (!at) return;  // no IFU position of the file's own to keep
    const double dra = remainder(moved.IFUra - a->IFUra, TWOPI) * cos((moved.IFUdec + a->IFUdec) / 2);
    const std::string why = strfmt("OFFCENTER moved %.1f\" to where CENTER and POSITION put the IFU",
                                   hypot(dra, moved.IFUdec - a->IFUdec) / ARCSEC);
    printf(" ** %s (line %d).\n", why.c_str(), at);
    not_as_written(at, why);
}

std::string refused_told(const char* path, const box_shows& shows)
{
    // The lines come first, so that a box shortened to the screen still names one.
    return refused_box_text("Refused Lines", strfmt("Not taken as written in \"%s\": ", filenamloc(path)),
                            strfmt("; the values shown stand in their place (file \"%s\").", path), shows);
}
