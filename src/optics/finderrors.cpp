// Consistency report of an element ring.
#include <strings.h>

#include <cstdio>

#include "optics/opticdef.h"

namespace {

// Prints the report's title before its first finding; counts the findings.
struct report {
    // Counts findings; the first call of error_title sees 0 and prints the title once.
    int n = 0;
    void error_title()
    {
        if (n++ == 0) printf(" ** Errors in the optic data:\n");
    }
    void elem(const element* e, const char* what, const char* arg = "")
    {
        error_title();
        printf("  %s %s: %s%s\n", keyname(e->kw), e->name ? e->name : "", what, arg);
    }
};

// The kinds whose later checks read e->data, so they must carry a payload.
bool needsdata(const element* e)
{
    switch (type_of(e->kw)) {
    case Focuser: case Grism: case EGrism: case Echelle: case Glass: case FloatValue:
    case Detector: case Gap: case Subfield: return true;
    default: return false;
    }
}

// Looks the glass up with no user, so a name that belongs to an element of another kind is
// reported here as a missing glass rather than as a clash.
void glass(report& r, element* from, const element* e, const char* name)
{
    if (name && !find_etype(from, name, Glass, nullptr)) r.elem(e, "no glass ", name);
}

void glasses(report& r, element* e)
{
    switch (type_of(e->kw)) {
    case Grism: glass(r, e->next, e, static_cast<stgrism*>(e->data)->glass); break;
    case EGrism:
        glass(r, e, e, static_cast<egrism*>(e->data)->inglass);
        glass(r, e, e, static_cast<egrism*>(e->data)->eglass);
        break;
    case Echelle: glass(r, e, e, static_cast<stechel*>(e->data)->glass); break;
    default: break;
    }
}

void members(report& r, element* head, element* e)
{
    if (!e->head) r.elem(e, "no members");
    for (const datlist* d = e->head; d; d = d->next) {
        // "GRATING" and "GRISM" are placeholders: any element with the matching keyword in the
        // ring can stand for them, so they are not looked up by name.
        bool grating = strcasecmp(d->data, "GRATING") == 0;
        if (grating || strcasecmp(d->data, "GRISM") == 0) {
            if (count_types(head, grating ? GRAting : GRIsm) == 0)
                r.elem(e, "no element can stand for ", d->data);
        } else if (!find_element(e, d->data))
            r.elem(e, "no element named ", d->data);
    }
}

// A subfield is faulty when its box has zero width or height, or when it lacks a transform. i is
// the subfield's position in the set.
void subfields(report& r, const element* e)
{
    const sfset* s = static_cast<const sfset*>(e->data);
    for (int i = 0; i < s->n; ++i) {
        const bbox& b = s->s[i].field;
        if (b.x.lo == b.x.hi || b.y.lo == b.y.hi || !s->s[i].trans) {
            char num[16];
            snprintf(num, sizeof num, "%d", i);
            r.elem(e, "no box or transform for subfield ", num);
        }
    }
}

}  // namespace

// The no-data test comes first, so the later branches may dereference e->data. Returns the number
// of findings, 0 when nothing was reported. The loop relies on the ring being closed back to head.
int find_errors(element* head)
{
    report r;
    element* e = head;
    if (e) do {
            if (needsdata(e) && !e->data) r.elem(e, "no data");
            else if (e->kw == INSTrument) members(r, head, e);
            else if (e->data && e->kw == SUBFIELD) subfields(r, e);
            else if (e->data) glasses(r, e);
            e = e->next;
        } while (e != head);
    return r.n;
}
