// Debug reports of an observation and its object ring: object counts to the debug
// file, readable dumps to standard output.
#include <cmath>
#include <cstdio>

#include "core/constants.h"
#include "core/textform.h"
#include "engine/obs.h"

namespace {

const char* nonull(const char* s) { return s ? s : ""; }

const char* shape_word(int shape)
{
    switch (shape) {
    case CIRCLE: return "Circle";
    case SQUARE: return "Square";
    case RECTANGLE: return "Rectangle";
    default: return "Unknown";
    }
}

// Right ascension (radians) as hours and declination (radians) as degrees, each
// in three sexagesimal parts with the given decimals. The dumps convert as x * 12 / PI
// and x * 180 / PI, which round otherwise than x * R2H and x * R2D for some x.
void print_radec(double ra, double dec, int rad, int decd)
{
    printf(" %s", sexig(ra * 12 / PI, 3, rad));
    printf(" %s", sexig(dec * 180 / PI, 3, decd));
}

}  // namespace

void dbroq(const char* title, Obs* ob)
{
    // Nothing is written unless a debug file is open, an observation is given and its dlevel is
    // above 1.
    if (!dbfile || !ob || ob->dlevel <= 1) return;
    int n = 0, a = 0, s = 0, c = 0, tc = 0, ac = 0;
    objq* q = ob->ob;
    // The object queue is a ring: the walk stops on coming back to the head or on a null next, so
    // an empty queue prints counts of 0.
    if (q) do {
            ++n;
            bool active = q->flag & OBF_ACTIVE;
            // An object conflicts when its record holds a conflict queue or a positive conflict
            // count; for example, two active objects and one inactive with ncf 2 give ob=3, a=2,
            // c=1, tc=2, -ac=1.
            bool conflicts = q->val && (q->val->cfq || q->val->ncf > 0);
            a += active;
            s += q->val && q->val->sod;
            c += conflicts;
            tc += q->val ? q->val->ncf : 0;
            ac += !active && conflicts;
            q = q->next;
        } while (q && q != ob->ob);
    fprintf(dbfile, " #@%18s, ob=%d, a=%d, s=%d, c=%d", nonull(title), n, a, s, c);
    fprintf(dbfile, " tc=%d, -ac=%d\n", tc, ac);
    // Flushed on every report, so the counts reach the file even if the run stops soon after.
    fflush(dbfile);
}

void dumpobs(Obs* a)
{
    if (!a) return;
    printf("\n  --- Observation structure dump --\n");
    // The precision bounds each name to its field length, so a name that fills its field without a
    // terminating NUL is still printed safely.
    printf(" Observer: %.*s   Filename: %.*s\n", ONAME_LEN, a->oname, FNAME_LEN, a->fname);
    if (a->title) printf(" Title: %s \n", a->title);
    printf(" Field center: ");
    print_radec(a->ra, a->dec, 2, 1);
    printf(" (%6.1f)\n", a->equinox);
    printf(" Date %8.3f, Position angle %5.1f, temperature %4.1f\n", a->epoch,
           a->angle * 180 / PI, a->temp);
    printf(" Wavelength %6.1f, limits %6.1f - %6.1f\n", a->cw, a->pb.blue, a->pb.red);
    showslit(a->default_slit, "default");
    showslit(a->reference_slit, "reference");
    printf(" Object list files:\n");
    dumpnamlist(a->objfiles, "  -- ");
    printf(" Comments:\n");
    dumpnamlist(a->comments, "  !");
    printf("\n");
    // The object queue is listed only when dodebug is above 1.
    if (dodebug > 1) {
        printf("\n- - Object queue - -\n");
        dumpobjq(a->ob);
    }
    printf("\n");
}

void dumpobjq(objq* q)
{
    objq* o = q;
    if (o) do {
            dumpcomments(o->dat.precom);
            // '@' marks objects of type OBJ_OBJECT and '*' every other type; a null name prints as
            // empty.
            printf("%c%s", o->type == OBJ_OBJECT ? '@' : '*', nonull(o->dat.name));
            print_radec(o->dat.ra, o->dat.dec, 3, 2);
            printf(" x %7.2f  y %7.2f", o->smpos.x, o->smpos.y);
            printf(" %5.2f %2d %02X\n", o->dat.priority, o->type, o->flag);
            dumpcomments(o->dat.postcom);
            printf("  - - -\n");
            o = o->next;
        } while (o && o != q);
}

void show_objqd(objq* q)
{
    printf("\n Object Queue      X        Y");
    printf("       Sx       Sy\n");
    objq* o = q;
    if (o) do {
            printf(" %-10s  %8.3f %8.3f", nonull(o->dat.name), o->smpos.x, o->smpos.y);
            // The slit centre columns are printed only for objects whose record has a sod.
            if (o->val && o->val->sod)
                printf(" %8.3f %8.3f", o->val->sod->center.x, o->val->sod->center.y);
            printf("\n");
            o = o->next;
        } while (o && o != q);
    printf("\n");
}

void showslit(slit s, const char* name)
{
    // A slit whose width, lengths and angle are all zero reads as undefined; any other slit shape
    // beyond circle, square and rectangle reads as "Unknown".
    if (s.width == 0 && s.alen == 0 && s.blen == 0 && s.angle == 0) {
        printf(" Standard %s slit is %s.\n", nonull(name), "Undefined");
        return;
    }
    printf(" Standard %s slit is %s;\n", nonull(name), shape_word(s.shape));
    printf("  width %5.3f  lengths %5.3f %5.3f, angle %5.2f.\n", s.width, s.alen, s.blen,
           s.angle * 180 / PI);
}

void dumpnamlist(namlist* h, const char* p)
{
    namlist* n = h;
    // Name lists are rings walked like the object queue.
    if (n) do {
            printf("%s%s\n", nonull(p), nonull(n->name));
            n = n->next;
        } while (n && n != h);
}

void dumpcomments(namlist* h)
{
    dumpnamlist(h, "!");
}
