// The reader of the optical definition file: one call of optstore per line builds
// the element ring, and get_optic_data finds, judges and reads the file.
#include "optics/opticdef.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "core/files.h"
#include "core/getdata.h"
#include "core/srcpos.h"
#include "optics/optread.h"
#include "optics/poly.h"
#include "signing/datacheck.h"

namespace {

constexpr int SUBFIELD_MAX = 256;

// An Instrument line: its element, where it stands and how many member names it
// gave (lines kept after it add further names, which name nothing by design).
struct instline {
    element* e;
    srcpos at;
    int members;
};

// Reader state: the element being described, the tail of its text list, the lines
// handled, the longest keyword and where the line stands (the line reader tells;
// lines handed in directly are counted). Cleared at the end of each file, except
// the instruments with their lines, which the load checks once the ring is whole,
// and what the file gave; both are forgotten when the next file begins.
struct optreader {
    element* cur = nullptr;
    datlist* tail = nullptr;
    int handled = 0;
    int maxkey = 0;
    srcpos at{"optic data", 0};
    std::vector<instline> instruments;
    // The telescopes, cameras, collimators and reimagers of the file, each with the
    // line that last gave its focal length.
    std::vector<std::pair<element*, srcpos>> focusers;
    // For a file that gives no element: its lines of data, and the first whose
    // keyword is none of a definition.
    struct {
        int lines = 0;
        srcpos at;
        std::string key;
    } gave;
};
optreader rd;

void reject(const char* what, const char* arg)
{
    report_at(stderr, " ** ", rd.at, std::string(what) + arg);
}

// Appends d to the current element's text list.
void append(datlist* d)
{
    if (!rd.cur->head) rd.cur->head = d;
    else {
        if (!rd.tail) for (rd.tail = rd.cur->head; rd.tail->next; rd.tail = rd.tail->next) {}
        rd.tail->next = d;
    }
    rd.tail = d;
}

bool isword(const std::string& tok, const char* word)
{
    return strcasecmp(tok.c_str(), word) == 0;
}

intval ordered(double a, double b)
{
    return a <= b ? intval{a, b} : intval{b, a};
}

bbox readbox(const char** p)
{
    double x1 = optnum(p), x2 = optnum(p), y1 = optnum(p), y2 = optnum(p);
    return bbox{ordered(x1, x2), ordered(y1, y2)};
}

// A polynomial line; an order out of range is reported and gives none.
template <class P>
P* polyline(P* (*reader)(const char*), const char* args)
{
    const char* q = args;
    int n = optint(&q);
    if (n < 0 || n > POLY_MAXORDER) {
        reject("polynomial order out of range: ", args);
        return nullptr;
    }
    return reader(args);
}

element* lookglass(element* from, const std::string& name)
{
    return name.empty() ? nullptr : find_etype(from, name.c_str(), Glass, nullptr);
}

char* glassname(const std::string& tok)
{
    return tok.empty() || isword(tok, "null") ? nullptr : strdup(tok.c_str());
}

// Where an element's focal length was last given, so that one left at 0 is named.
void focal_length_at(element* e)
{
    for (auto& t : rd.focusers)
        if (t.first == e) {
            t.second = rd.at;
            return;
        }
    rd.focusers.emplace_back(e, rd.at);
}

// A focal length may still come on a FocLen line: one of 0 is judged at the end.
void* focpayload(Keyword kw, const char* p)
{
    double v = optnum(&p);
    focal_length_at(rd.cur);
    focdat* f = newfdat();
    f->scale = kw == Colimator && v != 0 ? 1 / v : v;
    return f;
}

void* grismpayload(element* head, const char* p)
{
    std::string tok;
    stgrism* g = static_cast<stgrism*>(calloc(1, sizeof(stgrism)));
    p = opttok(p, tok);
    g->glass = glassname(tok);
    g->eg = lookglass(head, tok);
    g->angle = optnum(&p);
    g->lpmm = optnum(&p);
    return g;
}

void* egrismpayload(element* head, const char* p)
{
    std::string in, out;
    egrism* g = static_cast<egrism*>(calloc(1, sizeof(egrism)));
    g->inangle = optnum(&p);
    p = opttok(p, in);
    g->inglass = glassname(in);
    if (g->inglass) g->ig = lookglass(head, in);
    g->gangle = optnum(&p);
    g->lpmm = optnum(&p);
    p = opttok(p, out);
    g->eglass = glassname(out);
    if (g->eglass) {
        g->eg = lookglass(head, out);
        g->eangle = optnum(&p);
    }
    return g;
}

void* echellepayload(element* head, const char* p)
{
    std::string tok;
    stechel* e = static_cast<stechel*>(calloc(1, sizeof(stechel)));
    opttok(p, tok);
    e->glass = glassname(tok);
    e->eg = lookglass(head, tok);
    e->gtnor.x = -999.0;
    return e;
}

void* detpayload(const char* p)
{
    detector* d = static_cast<detector*>(calloc(1, sizeof(detector)));
    double size = optnum(&p), npix = optnum(&p);
    d->vrad = optnum(&p);
    intval half = ordered(-size / 2, size / 2);
    d->bb = d->bbs = d->bbn = d->bbd = bbox{half, half};
    d->pcount = vect2{npix, npix};
    return d;
}

void* subfieldpayload(const char* p)
{
    int n = optint(&p);
    if (n < 0 || n > SUBFIELD_MAX) {
        reject("subfield count out of range for ", rd.cur->name);
        return nullptr;
    }
    sfset* s = static_cast<sfset*>(calloc(1, sizeof(sfset)));
    s->n = n;
    s->s = static_cast<sbfld*>(calloc(n ? n : 1, sizeof(sbfld)));
    return s;
}

int members(const char* p)
{
    int n = 0;
    std::string tok;
    for (p = opttok(p, tok); !tok.empty(); p = opttok(p, tok), ++n) append(newdat(tok.c_str()));
    return n;
}

element* primary(element* head, Keyword kw, const char* args)
{
    std::string name;
    const char* p = opttok(args, name);
    if (name.empty()) {
        reject("element without a name: ", keyname(kw));
        return head;
    }
    rd.cur = newelement(name.c_str());
    rd.cur->kw = kw;
    rd.tail = nullptr;
    head = push_element(rd.cur, head);
    switch (type_of(kw)) {
    case Focuser: rd.cur->data = focpayload(kw, p); break;
    case FloatValue: rd.cur->data = newfv(p); break;
    case Grism: rd.cur->data = grismpayload(head, p); break;
    case EGrism: rd.cur->data = egrismpayload(head, p); break;
    case Echelle: rd.cur->data = echellepayload(head, p); break;
    case Instrument: rd.instruments.push_back({rd.cur, rd.at, members(p)}); break;
    case Glass: rd.cur->data = polyline(read_poly, p); break;
    case Detector: rd.cur->data = detpayload(p); break;
    case Subfield: rd.cur->data = subfieldpayload(p); break;
    default: break;
    }
    return head;
}

// Pixels X n / Y n in any order; true when a count was set.
bool pixels(detector* d, const char* p)
{
    bool set = false;
    std::string tok;
    for (p = opttok(p, tok); !tok.empty(); p = opttok(p, tok)) {
        if (isword(tok, "X")) d->pcount.x = optnum(&p), set = true;
        else if (isword(tok, "Y")) d->pcount.y = optnum(&p), set = true;
    }
    return set;
}

void fieldbox(detector* d, const char* p)
{
    std::string tok;
    p = opttok(p, tok);
    bbox b = readbox(&p);
    switch (toupper(static_cast<unsigned char>(tok.empty() ? ' ' : tok[0]))) {
    case 'N': d->bbn = b; break;
    case 'S': d->bbs = b; break;
    case 'D': d->bbd = b; break;
    default: break;
    }
}

void setpoly(poly** slot, const char* args)
{
    freepoly(*slot);
    *slot = polyline(read_poly, args);
}

void subfield(Keyword kw, sfset* s, const char* p)
{
    int i = optint(&p);
    if (i < 0 || i >= s->n) return;
    if (kw == SUBFIELD_LIMIT) s->s[i].field = readbox(&p);
    else {
        freecpoly(s->s[i].trans);
        s->s[i].trans = polyline(read_cpoly, p);
    }
}

bool takes(Keyword sub, int kw)
{
    switch (sub) {
    case AXIS: return kw == GRAting || kw == GRIsm || kw == EGRIsm || kw == Reflection || kw == ANgle;
    case LINES: return kw == GRAting || kw == GRIsm || kw == EGRIsm || kw == ECHelle;
    case ALIGNROT: {
        Etype t = type_of(kw);
        return t == Grism || t == EGrism || t == Echelle || t == FloatValue || t == Detector ||
               t == Subfield;
    }
    default: return false;
    }
}

void setlines(double v)
{
    switch (rd.cur->kw) {
    case GRAting: *static_cast<double*>(rd.cur->data) = v; break;
    case GRIsm: static_cast<stgrism*>(rd.cur->data)->lpmm = v; break;
    case EGRIsm: static_cast<egrism*>(rd.cur->data)->lpmm = v; break;
    case ECHelle: static_cast<stechel*>(rd.cur->data)->lpmm = v; break;
    default: break;
    }
}

void echelvec(Keyword kw, stechel* e, const char* p)
{
    switch (kw) {
    case PRIS1: e->pris1 = readv3(p); break;
    case PRIS2: e->pris2 = readv3(p); break;
    case GNORM: e->grnor = readv3(p); break;
    case GDISP: e->grdis = readv3(p); break;
    case GTILT: e->gtilt = optnum(&p); break;
    default: break;
    }
}

// A sub-keyword line: its effect on the current element, then the kept text.
void secondary(Keyword kw, const char* args, const char* kept)
{
    if (!rd.cur) return;
    bool keep = true;
    Etype t = type_of(rd.cur->kw);
    void* d = rd.cur->data;
    switch (kw) {
    case FOCLEN:
    case SCale:
        keep = false;
        if (t == Focuser && d) static_cast<focdat*>(d)->scale = optnum(&args);
        if (t == Focuser && d) focal_length_at(rd.cur);
        break;
    case RMOD:
    case TMOD:
    case WMOD:
    case FOCCURV: {
        keep = false;
        if (t != Focuser || !d) break;
        focdat* f = static_cast<focdat*>(d);
        setpoly(kw == RMOD ? &f->rmod : kw == TMOD ? &f->tmod : kw == WMOD ? &f->wmod : &f->curv,
                args);
        break;
    }
    case Field:
        if (rd.cur->kw == DETector && d) fieldbox(static_cast<detector*>(d), args);
        break;
    case Pixels:
        if (rd.cur->kw == DETector && d) keep = !pixels(static_cast<detector*>(d), args);
        break;
    case AXIS:
        if (takes(kw, rd.cur->kw) && optint(&args) % 2 != 0) rd.cur->flag |= 2;
        break;
    case LINES:
        if (takes(kw, rd.cur->kw) && d) setlines(optnum(&args));
        break;
    case ALIGNROT:
        if (takes(kw, rd.cur->kw)) append(newarot(optnum(&args) * D2R));
        break;
    case PRIS1:
    case PRIS2:
    case GNORM:
    case GDISP:
    case GTILT:
        if (rd.cur->kw == ECHelle && d) echelvec(kw, static_cast<stechel*>(d), args);
        break;
    case SUBFIELD_LIMIT:
    case SUBFIELD_TRAN:
        if (rd.cur->kw == SUBFIELD && d) subfield(kw, static_cast<sfset*>(d), args);
        break;
    default: break;
    }
    if (keep) append(newdat(kept));
}

element* gapline(element* head, const char* p)
{
    std::string instr, name;
    gapdat* g = newgap();
    p = opttok(p, instr);
    g->ns = optint(&p);
    p = opttok(p, name);
    g->instr = strdup(instr.c_str());
    g->name = strdup(name.c_str());
    g->x1u = optnum(&p);
    g->x1b = optnum(&p);
    g->x2u = optnum(&p);
    g->x2b = optnum(&p);
    element* gh = find_element(head, "GapHead");
    if (gh && gh->kw != GAP) {
        reject("gap dropped: \"GapHead\" names a ", keyname(gh->kw));
        freegap(g);
        return head;
    }
    if (!gh) {
        gh = newelement("GapHead");
        gh->kw = GAP;
        head = push_element(gh, head);
    }
    gh->data = push_gap(g, static_cast<gapdat*>(gh->data));
    return head;
}

void checkglass(element* from, const char* glass, element* user)
{
    if (!glass) return;
    std::string who = std::string(keyname(user->kw)) + " " + (user->name ? user->name : "");
    find_etype(from, glass, Glass, who.c_str());
}

// Glass names that find an element of another kind are name clashes: report each
// once here, so the transforms can treat them as missing glass without a message.
void glassclashes(element* head)
{
    element* e = head;
    if (e) do {
            if (e->data) switch (type_of(e->kw)) {
                case Grism: checkglass(e->next, static_cast<stgrism*>(e->data)->glass, e); break;
                case EGrism:
                    checkglass(e, static_cast<egrism*>(e->data)->inglass, e);
                    checkglass(e, static_cast<egrism*>(e->data)->eglass, e);
                    break;
                case Echelle: checkglass(e, static_cast<stechel*>(e->data)->glass, e); break;
                default: break;
                }
            e = e->next;
        } while (e != head);
}

// A telescope without focal length would bring every sky position to the mask
// centre, a camera without one would leave it on the sky: either passes light
// unchanged, and the observations that use it, or an instrument holding it, are refused.
void unfocused_elements()
{
    for (const auto& [e, at] : rd.focusers) {
        focdat* f = static_cast<focdat*>(e->data);
        if (f && f->scale != 0) continue;
        const char* kind = e->kw == Telescope ? "telescope" : e->kw == Colimator ? "collimator"
                           : e->kw == Reimager ? "reimager" : "camera";
        report_at(stderr, " ** ", at,
                  std::string(kind) + " without focal length; observations " +
                      (e->kw == Telescope ? "that use it" : "whose instrument holds it") + " are refused: " +
                      e->name);
        freefdat(f);
        e->data = nullptr;
        set_unfocused(e, at);
    }
}

// The names that stand for the observation's disperser, not for an element.
bool placeholder(const char* name)
{
    return strcasecmp(name, "GRATING") == 0 || strcasecmp(name, "GRISM") == 0;
}

// Every member of an instrument that names an instrument, as the transforms find it.
template <class Visit>
void instrument_members(element* e, Visit visit)
{
    for (datlist* d = e->head; d; d = d->next) {
        if (placeholder(d->data)) continue;
        element* m = find_element(e, d->data);
        if (m && type_of(m->kw) == Instrument) visit(m);
    }
}

// An instrument that holds itself, through members that are instruments, would
// send every ray round without end: it refuses the whole file. (One without a
// detector is given the default detector when an observation uses it.)
const char* instrument_fault(element* inst)
{
    std::vector<element*> todo{inst};
    std::set<element*> seen;
    bool loop = false;
    while (!todo.empty() && !loop) {
        element* e = todo.back();
        todo.pop_back();
        instrument_members(e, [&](element* m) {
            loop = loop || m == inst;
            if (seen.insert(m).second) todo.push_back(m);
        });
    }
    return loop ? "contains itself" : nullptr;
}

// Reports every unsound instrument of the file just read with its line.
bool instruments_sound()
{
    bool sound = true;
    for (const instline& l : rd.instruments)
        if (const char* why = instrument_fault(l.e)) {
            report_at(stderr, " ** ", l.at, std::string("instrument \"") + l.e->name + "\" " + why);
            sound = false;
        }
    return sound;
}

// The first instrument held by inst, through members that are instruments, that
// has a member naming no element; null when none has.
element* holds_unnamed(element* inst)
{
    std::vector<element*> todo{inst};
    std::set<element*> seen{inst};
    while (!todo.empty()) {
        element* e = todo.back();
        todo.pop_back();
        element* found = nullptr;
        instrument_members(e, [&](element* m) {
            if (!found && unnamed_member(m, nullptr)) found = m;
            if (seen.insert(m).second) todo.push_back(m);
        });
        if (found) return found;
    }
    return nullptr;
}

// A member name of an Instrument line that names no element (a misspelt camera)
// would be skipped by the light: each is told with its line, and the instrument,
// and every instrument holding it, is kept from the observations. So is one that
// holds a camera without focal length (told at its own line), which light passes
// unchanged.
void unnamed_members()
{
    for (const instline& l : rd.instruments) {
        datlist* d = l.e->head;
        for (int k = 0; d && k < l.members; d = d->next, ++k) {
            if (placeholder(d->data)) continue;
            if (const element* m = find_element(l.e, d->data)) {
                const srcpos* at = type_of(m->kw) == Focuser ? unfocused(m) : nullptr;
                if (at && !unnamed_member(l.e, nullptr)) set_unnamed(l.e, *at, d->data, "has no focal length");
                continue;
            }
            report_at(stderr, " ** ", l.at,
                      std::string("instrument \"") + l.e->name +
                          "\" has a member that names no element; observations that use it are refused: " +
                          d->data);
            if (!unnamed_member(l.e, nullptr)) set_unnamed(l.e, l.at, d->data);
        }
    }
    for (const instline& l : rd.instruments) {
        element* m = unnamed_member(l.e, nullptr) ? nullptr : holds_unnamed(l.e);
        std::string member, fault;
        if (m) {
            const srcpos at = *unnamed_member(m, &member, &fault);
            set_unnamed(l.e, at, member, fault);
        }
    }
}

void* endfile(element* head)
{
    if (mdebug > 0) printf(" (Processed %d lines.)\n", rd.handled);
    glassclashes(head);
    unfocused_elements();
    unnamed_members();
    optreader next;
    next.instruments = std::move(rd.instruments);
    next.gave = std::move(rd.gave);
    rd = std::move(next);
    return head;
}

// A file read that gave no element is empty, or no optical definition at all, which
// its first line that names no keyword of one shows.
void no_element(const char* fspec)
{
    if (rd.gave.at.line > 0)
        report_at(stdout, " ** ", rd.gave.at,
                  "\"" + rd.gave.key + "\" is no keyword of an optical definition, and the file holds no element");
    else
        printf(" ** \"%s\" holds no optical element%s.\n", fspec,
               rd.gave.lines == 0 ? ": the file is empty (or comments alone)" : "");
}

}  // namespace

void* optstore(char* line, void* accum)
{
    element* head = static_cast<element*>(accum);
    if (!line) return endfile(head);
    if (rd.handled++ == 0) {
        rd.instruments.clear();
        rd.gave = {};
    }
    if (!head) rd.cur = nullptr, rd.tail = nullptr;
    const srcpos& from = get_data_at();
    rd.at = from.line > 0 ? from : srcpos{"optic data", rd.handled};
    std::string key;
    const char* kept = line + strspn(line, OPT_DELIM);
    const char* args = opttok(line, key);
    if (key == ".") {
        kept = kept + 1;
        args = opttok(args, key);
    }
    if (static_cast<int>(key.size()) > rd.maxkey) rd.maxkey = static_cast<int>(key.size());
    Keyword kw = Decode_Keyword(key.c_str());
    bool maxbuf = isword(key, "MAX_BUFFER");
    if (!maxbuf) ++rd.gave.lines;
    if (kw == VOID && !maxbuf) {
        fprintf(stderr, " ** Unrecognized keyword \"%s\" found; set to Void.\n", key.c_str());
        if (rd.gave.at.line == 0) rd.gave = {rd.gave.lines, rd.at, key};
    }
    optbad = 0;
    switch (type_of(kw)) {
    case Void:
        if (!maxbuf) printf("  Void Keyword \"%s\", rest \"%s\".\n", key.c_str(), args);
        else if (dodebug > 1)
            fprintf(stderr, " **Opticdef - Buffers max = %s : Keyword %d.\n", args, rd.maxkey);
        break;
    case Secondary: secondary(kw, args, kept); break;
    case Gap: head = gapline(head, args); break;
    default: head = primary(head, kw, args); break;
    }
    if (optbad) reject("a number that is not finite was read as 0: ", key.c_str());
    return head;
}

element* get_optic_data(const char* filename, int dl)
{
    if (dl > 3) printf("..Start get_optic_data for %s.\n", filename);
    char* fspec = nullptr;
    data_file(&fspec, filename, "OPTICDEF", 1);
    if (!fspec) return nullptr;
    if (dl > 0) printf(" Optic data from \"%s\".\n", fspec);
    mdebug = 0;
    int saved = dodebug;
    dodebug = dl;
    element* head = nullptr;
    // A file read and refused is named with its cause.
    if (data_check(fspec, filename, "OpticD", dl) < -2) {
        if (dl >= 0) printf(" ** Could not read \"%s\".\n", filename);
    } else {
        head = static_cast<element*>(get_data(fspec, optstore, GD_DELIM, GD_LEADCOM, GD_ANYCOM,
                                              GD_DXCOM, "", ""));
        // A line the reader could not take (not text, too long) leaves the file
        // partly read: refused whole, as its lines were named.
        if (get_data_refused() > 0) head = kill_elementq(head);
        else if (!head && dl >= 0) no_element(fspec);
        if (head && !instruments_sound()) head = kill_elementq(head);
    }
    rd.instruments.clear();
    dodebug = saved;
    free(fspec);
    return head;
}
