// The element ring and the payloads it owns.
#include "optics/element.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/lists.h"
#include "core/strutil.h"
#include "optics/optread.h"

// Starts at 1, so tracing is on unless a caller lowers it.
int mdebug = 1;

namespace {

// The elements their file left unusable, with where it did: telescopes and cameras
// without a focal length (no member), instruments with the member that names no
// element or one without focal length.
struct flaw {
    // Where the defining file left the element unusable.
    srcpos at;
    // Empty for an unfocused element; set_unnamed stores the member's name here, and that is what
    // tells the two kinds of entry apart.
    std::string member;
    std::string fault;
};
// Keyed by element address, one entry per element; a later set_unfocused or set_unnamed replaces
// the earlier entry.
std::map<const element*, flaw> flawed;

const flaw* flaw_of(const element* e)
{
    auto it = flawed.find(e);
    return it == flawed.end() ? nullptr : &it->second;
}

void trace(const char* mark)
{
    if (mdebug > 0) fputs(mark, stdout);
}

// Frees the payload with the routine for its layout, chosen by the kind of the element's keyword.
// Any other kind with a payload is released with plain free. data is nulled afterwards.
void freepayload(element* p)
{
    switch (type_of(p->kw)) {
    case Focuser: freefdat(static_cast<focdat*>(p->data)); break;
    case Grism: freestgrism(static_cast<stgrism*>(p->data)); break;
    case EGrism: freexgrism(static_cast<egrism*>(p->data)); break;
    case Echelle: freestechel(static_cast<stechel*>(p->data)); break;
    case Glass: freepoly(static_cast<poly*>(p->data)); break;
    case Gap: freegap(static_cast<gapdat*>(p->data)); break;
    case Subfield: freesfs(static_cast<sfset*>(p->data)); break;
    default: free(p->data); break;
    }
    p->data = nullptr;
}

}  // namespace

// calloc leaves every other field zero, so the element starts with no keyword, payload or text
// list, as a ring of one.
element* newelement(const char* name)
{
    element* e = static_cast<element*>(calloc(1, sizeof(element)));
    e->next = e->last = e;
    e->name = dynamstr(name);
    return e;
}

element* push_element(element* b, element* a)
{
    return static_cast<element*>(G_push_cl(b, a));
}

element* pop_element(element* p)
{
    return ring_pop(p);
}

// Popping first yields the successor to return, so kill_elementq can walk the ring. Erasing the
// flaw entry keeps a later element that calloc places at the same address from inheriting this
// element's flaw.
element* free_element(element* p)
{
    if (!p) return nullptr;
    if (mdebug > 0) printf("  - %s (%s) ->", p->name ? p->name : "", keyname(p->kw));
    element* r = pop_element(p);
    flawed.erase(p);
    freedatlist(p->head);
    freepayload(p);
    free(p->name);
    free(p);
    trace(" -  Done.\n");
    return r;
}

void set_unfocused(const element* t, const srcpos& at)
{
    flawed[t] = flaw{at, "", ""};
}

// Null when the element has no entry, or when its entry names a member, which is an unnamed-member
// entry.
const srcpos* unfocused(const element* t)
{
    const flaw* f = flaw_of(t);
    return f && f->member.empty() ? &f->at : nullptr;
}

void set_unnamed(const element* inst, const srcpos& at, const std::string& member, const std::string& fault)
{
    flawed[inst] = flaw{at, member, fault};
}

// member and fault are written only when an unnamed-member entry exists, and either may be null to
// skip it.
const srcpos* unnamed_member(const element* inst, std::string* member, std::string* fault)
{
    const flaw* f = flaw_of(inst);
    if (!f || f->member.empty()) return nullptr;
    if (member) *member = f->member;
    if (fault) *fault = f->fault;
    return &f->at;
}

// Each free_element returns the next survivor and null once the last element is gone, so the whole
// ring is freed.
element* kill_elementq(element* p)
{
    while (p) p = free_element(p);
    return nullptr;
}

// A do-while, because head itself must be tested before the walk returns to it. The walk also
// stops on a null link.
element* find_element(element* head, const char* name)
{
    if (!head || !name) return nullptr;
    element* e = head;
    do {
        if (e->name && strcasecmp(e->name, name) == 0) return e;
        e = e->next;
    } while (e && e != head);
    return nullptr;
}

// A missing name and a name of the right kind both return e directly; only a clash of kinds is
// reported.
element* find_etype(element* head, const char* name, int etype, const char* user)
{
    element* e = find_element(head, name);
    if (!e || type_of(e->kw) == etype) return e;
    if (user)
        fprintf(stderr, " ** %s names \"%s\", which is a %s, not a %s.\n", user, name,
                keyname(e->kw), type_name(etype));
    return nullptr;
}

// Members that found no element are looked up again on every call, since only a successful lookup
// is cached in d->eg.
element* detector_of(element* inst, element* gs)
{
    if (!inst || type_of(inst->kw) == Detector) return inst;
    if (type_of(inst->kw) != Instrument) return nullptr;
    for (datlist* d = inst->head; d; d = d->next) {
        if (!d->eg) d->eg = find_element(gs, d->data);
        if (d->eg && type_of(d->eg->kw) == Detector) return d->eg;
    }
    return nullptr;
}

int count_elements(element* head)
{
    return listcount(head);
}

// Counts by exact keyword rather than by kind, so camera and telescope lines are counted apart.
int count_types(element* head, int kw)
{
    int n = 0;
    element* e = head;
    if (e) do {
            if (e->kw == kw) ++n;
            e = e->next;
        } while (e && e != head);
    return n;
}

focdat* newfdat()
{
    return static_cast<focdat*>(calloc(1, sizeof(focdat)));
}

datlist* newdat(const char* line)
{
    datlist* d = static_cast<datlist*>(calloc(1, sizeof(datlist)));
    d->data = kstrndup(line, line ? strlen(line) : 0);
    return d;
}

datlist* freedat(datlist* d)
{
    if (!d) return nullptr;
    datlist* n = d->next;
    free(d->data);
    free(d);
    trace(" d");
    return n;
}

void freedatlist(datlist* d)
{
    if (d) trace(" dl ");
    while (d) d = freedat(d);
}

void freepoly(poly* p)
{
    if (!p) return;
    free(p->coef);
    free(p);
    trace(" p");
}

void freecpoly(cpoly* p)
{
    if (!p) return;
    free(p->coef);
    free(p);
    trace(" p");
}

void freestgrism(stgrism* g)
{
    if (!g) return;
    free(g->glass);
    free(g);
    trace(" E ");
}

void freexgrism(egrism* g)
{
    if (!g) return;
    free(g->inglass);
    free(g->eglass);
    free(g);
    trace(" EG ");
}

void freestechel(stechel* e)
{
    if (!e) return;
    free(e->glass);
    free(e);
    trace(" E ");
}

void freefdat(focdat* f)
{
    if (!f) return;
    freepoly(f->rmod);
    freepoly(f->tmod);
    freepoly(f->wmod);
    freepoly(f->curv);
    free(f);
    trace(" F");
}

void freesfs(sfset* s)
{
    if (!s) return;
    for (int i = 0; i < s->n; ++i) freecpoly(s->s[i].trans);
    free(s->s);
    free(s);
    trace(",");
}

gapdat* newgap()
{
    gapdat* g = static_cast<gapdat*>(calloc(1, sizeof(gapdat)));
    g->next = g->last = g;
    return g;
}

gapdat* pop_gap(gapdat* g)
{
    return static_cast<gapdat*>(G_pop_c(g));
}

gapdat* push_gap(gapdat* y, gapdat* x)
{
    return static_cast<gapdat*>(G_push_cl(y, x));
}

// pop_gap hands back the next gap, or null after the last, so this frees the entire ring from any
// of its members.
void freegap(gapdat* g)
{
    while (g) {
        gapdat* n = pop_gap(g);
        free(g->name);
        free(g->instr);
        free(g);
        trace(" G ");
        g = n;
    }
}

// optnum is handed the address of text and reads the first number from it.
double* newfv(const char* text)
{
    double* v = static_cast<double*>(malloc(sizeof(double)));
    *v = optnum(&text);
    return v;
}

// Each optnum call is handed the same text pointer and reads x, y and z in turn.
vect3 readv3(const char* text)
{
    vect3 v;
    v.x = optnum(&text);
    v.y = optnum(&text);
    v.z = optnum(&text);
    return v;
}

// %.17g gives enough digits for a double to survive the text round trip that alignrot performs
// with strtod.
datlist* newarot(double radians)
{
    char buf[40];
    snprintf(buf, sizeof buf, "ARot %.17g", radians);
    return newdat(buf);
}

// The prefix test is case-sensitive, and the first matching entry wins.
double alignrot(const element* p)
{
    for (const datlist* d = p ? p->head : nullptr; d; d = d->next)
        if (d->data && strncmp(d->data, "ARot", 4) == 0) return strtod(d->data + 4, nullptr);
    return 0;
}
