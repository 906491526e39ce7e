// The steps every mask layout shares: cutting parameters into the writer, the
// start of the cutting path, the loop over the objects of an SMDF, the trailer and
// the short date of multi-mask names.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brenlow/estimate.h"
#include "brenlow/layouts.h"
#include "brenlow/plate.h"
#include "brenlow/shapes.h"
#include "core/astro.h"
#include "core/lists.h"
#include "core/vecmath.h"
#include "engine/pathorder.h"
#include "optics/classify.h"

const char PROGNAME[] = "Mask Cutting utility";
cutrun Cutrun;

void reset_cutrun()
{
    Cutrun = cutrun();
}

void resetlosses()
{
    Cutrun.losses = cutlosses();
}

void cutparams(int Minst)
{
    const cdata& c = CDhead[Minst];
    Cut.flange = c.flange;
    Cut.LongSlit = c.LongSlit;
    Cut.SlitGap = c.SlitGap;
    Cut.avtool = c.tool;
    Cut.CTE = c.cte;
    Cut.Tcut = c.tcut;
    Cut.bwid = Cut.SF * c.beam;
    Cut.quick = Cut.SF * c.slew;
    Cut.slow = Cut.SF * c.cut;
    Cut.vslow = Cut.SF * c.fine;
    Timing.Acon = 1e-6 * c.acon;
}

namespace {

// Where the cutting path should end, SMDF millimetres: the object nearest to it is
// cut last.
vect2 refpoint(int Minst)
{
    switch (Minst) {
    case M_voran: return {0, 312};
    case M_telk3: return {80, -30};
    case M_quill: return {170, 100};
    case M_brisa: return {0, 53};
    default: return {0, 0};
    }
}

}  // namespace

objq* qstart(objq* ring, int Minst, opts o)
{
    int n = listcount(ring);
    if (n <= 0)
        return nullptr;
    if (o.rerd == 1)
        ring = reorder(ring, (2 * n + 1) / 3, o.dbug);
    vect2 r = refpoint(Minst);
    objq* near = ring;
    double best = 9900000;
    objq* q = ring;
    do {
        double d = std::hypot(q->smpos.x - r.x, q->smpos.y - r.y);
        if (d < best) {
            best = d;
            near = q;
        }
        q = q->next;
    } while (q && q != ring);
    return near->next;
}

namespace {

// What becomes of an object in the loop.
enum fate { CUT, VIRTUAL, SHAPELESS, OFFPLATE, NOAREA, AVOIDED };

// Where the loop cuts q on a mask of type Minst whose objects are shifted by dy
// (output units, QUILL subfields), in the cutter frame: centre c, slit direction u,
// width w (0 when negative); a slit or area is the rectangle from p along v.
struct placed {
    vect2 c, u;
    double w;
    vect2 p, v;
};

placed placeof(const objq* q, int Minst, double dy)
{
    const slit& s = q->slit;
    double sx = xsign(Minst);
    placed k;
    k.c = {sx * Cut.SF * q->smpos.x, Cut.SF * q->smpos.y + dy};
    // The slit turns with the frame: mirrored masks mirror its direction too.
    k.u = {sx * std::cos(s.angle), std::sin(s.angle)};
    k.w = s.width > 0 ? Cut.SF * s.width : 0;
    const slit cut = ascut(q, Cut.bwid / Cut.SF).slit;
    k.p = sum2vect(k.c, mul2vect(k.u, -Cut.SF * cut.alen));
    k.v = mul2vect(k.u, Cut.SF * (cut.alen + cut.blen));
    return k;
}

// The object's fate on a mask of type Minst whose objects are shifted by dy (output
// units, QUILL subfields). Every opening, zero-length ones included, is tested as it
// is cut: on its plate and clear of the avoid circles where the head is. Areas are
// cut on VORAN and QUILL masks only; on VORAN their outline is shortened to the
// largest radius and out of the avoid circles, wherever the area's centre lies.
fate judge(const objq* q, int Minst, double dy)
{
    if (q->flag & OBF_EXEMPT)
        return VIRTUAL;
    bool area = q->type == OBJ_AREA;
    if (area && !area_cut(q, Minst))
        return NOAREA;
    if (area && Minst == M_voran) {
        placed k = placeof(q, Minst, dy);
        int fits = area_fits(k.p, k.v, k.w, CDhead[Minst].av, CDhead[Minst].tool);
        return fits == AREA_FITS ? CUT : fits == AREA_AVOIDED ? AVOIDED : OFFPLATE;
    }
    if (!known_shape(q->slit.shape))
        return SHAPELESS;
    double beam = Cut.bwid / Cut.SF;
    double slide = Minst == M_quill ? dy / Cut.SF - Cut.piecey : 0;
    if (!onplate(q, Minst, Cut.flange, beam, slide))
        return OFFPLATE;
    if (area)
        return CUT;
    return cut_avoids(q, Minst, beam, dy / Cut.SF) ? AVOIDED : CUT;
}

// Prints why an object is not cut.
void skipped(const objq* q, fate f)
{
    const char* name = q->dat.name ? q->dat.name : "";
    switch (f) {
    case VIRTUAL:
        if (dodebug != 0)
            std::printf(" -Virtual object %s skipped.\n", name);
        break;
    case SHAPELESS:
        std::printf("  Object \"%s\" has no known shape (%d), skipped.\n", name, q->slit.shape);
        break;
    case OFFPLATE:
        std::printf("  Object \"%s\" off mask boundry, skipped.\n", name);
        break;
    case AVOIDED:
        std::printf("  Object \"%s\" within an avoidance zone, skipped.\n", name);
        break;
    default:
        break;
    }
}

// The object's own comment, when it fits on a comment line of its own.
void objcomment(FILE* f, const objq* q)
{
    const char* c = q->dat.comment;
    if (!c || !*c)
        return;
    if (dodebug > 1)
        std::printf(" >Obj: %s  Comment: %s\n", q->dat.name ? q->dat.name : "", c);
    if (std::strlen(c) <= 68 && !std::strpbrk(c, "()"))
        gcomment(f, "( %s )", c);
}

// The feature paths of one object.
void cutobject(FILE* f, const objq* q, const placed& k, int Minst, int rp)
{
    const slit& s = q->slit;
    vect2 c = k.c, u = k.u;
    double w = k.w;
    switch (s.shape) {
    case RECTANGLE:
        if (q->type == OBJ_AREA)
            Head.zlast =
                carea(k.p, k.v, w, Head.zlast, Cut.slow, f, CDhead[Minst].av, CDhead[Minst].tool);
        else
            Head.zlast = crect(k.p, k.v, w, Head.zlast, Cut.slow, rp, f);
        break;
    case SPACED_CROSS: {
        Head.zlast = chole(c, w - Cut.bwid, Head.zlast, Cut.vslow, rp, f);
        vect2 d = mul2vect(u, Cut.SF * s.blen + w / 2), e = mul2vect(u, Cut.SF * s.alen);
        for (int arm = 0; arm < 4; arm++) {
            Head.zlast = crect(sum2vect(c, d), e, w, Head.zlast, Cut.slow, rp, f);
            d = {-d.y, d.x};
            e = {-e.y, e.x};
        }
        break;
    }
    case SQUARE:
        Head.zlast =
            crect(sum2vect(c, mul2vect(u, -w / 2)), mul2vect(u, w), w, Head.zlast, Cut.slow, rp, f);
        break;
    default:
        Head.zlast = chole(c, w - Cut.bwid, Head.zlast, Cut.vslow, rp, f);
        break;
    }
}

}  // namespace

vect2 startat(objq* start, int Minst, double dy)
{
    objq* q = start;
    if (q) do {
            if (judge(q, Minst, dy) == CUT) {
                vect2 c = placeof(q, Minst, dy).c;
                // A VORAN area cut short at the largest radius may lie beyond it: the
                // head starts on that radius instead.
                double r = vect2norm(c), rmax = AREA_RADIUS * Cut.SF;
                return q->type == OBJ_AREA && Minst == M_voran && r > rmax ? mul2vect(c, rmax / r) : c;
            }
            q = q->next;
        } while (q && q != start);
    return {0, dy};
}

int object_loop(FILE* f, objq* start, int Minst, double dy, int rp)
{
    if (!start)
        return 0;
    rp = rp < 1 ? 1 : rp > 2 ? 2 : rp;
    int n = 0, uncut = 0;
    objq* q = start;
    do {
        fate k = judge(q, Minst, dy);
        skipped(q, k);
        uncut += k == OFFPLATE || k == AVOIDED || k == SHAPELESS;
        if (k == CUT) {
            gcomment(f, "( Obj: \"%s\" )", q->dat.name ? q->dat.name : "");
            objcomment(f, q);
            IDent(f);
            cutobject(f, q, placeof(q, Minst, dy), Minst, rp);
            n++;
        }
        q = q->next;
    } while (q && q != start);
    // The mask is cut, but without all of its openings: the file failed.
    if (uncut > 0)
        Cutrun.losses.uncut++;
    return n;
}

void holes_lost(int skipped, int uncut)
{
    if (Head.skipped > skipped && Cutrun.losses.uncut == uncut)
        Cutrun.losses.uncut++;
}

void altered_lost(const Obs* a, int uncut)
{
    if (a && a->altered && Cutrun.losses.uncut == uncut)
        Cutrun.losses.altered++;
}

void file_failed(const std::string& name, int uncut)
{
    int n = Cutrun.losses.uncut - uncut;
    if (n > 0)
        std::printf(" ** %s failed: %d of its masks cut without all of their openings and holes.\n",
                    name.c_str(), n);
}

void end_mask(FILE* f, double h)
{
    lasermode(Autofocus_hold, f);
    std::fputs(" M09  ( Gas off )", f);
    Feol(f);
    IDent(f);
    std::fputs(" M15 ( Shutter closed )", f);
    Feol(f);
    gcomment(f, "( End cutting. )");
    Feedrate(f, " G90", 3 * Cut.quick);
    Zout(f, h);
    Feol(f);
    lasermode(Autofocus_off, f);
    IDent(f);
    // To the park position, round the avoid circles like any slew: the head is only
    // as high as h until the last piece.
    newlevel(Head.lastloc, h, {0, 355.6 * Cut.SF}, 82.55 * Cut.SF, f);
    IDent(f);
    std::fputs(" M30  ( End of mask. )", f);
    Feol(f);
}

char* datecode(time_t t, int fc)
{
    static const char* const month[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static char buf[32];
    // The cutting day runs on the observatory's clock, 7 hours behind UTC.
    time_t local = t - 25200;
    struct tm d;
    if (!gmtime_r(&local, &d)) {
        std::snprintf(buf, sizeof buf, "?????");
        return buf;
    }
    int mon = (d.tm_mon % 12 + 12) % 12;
    if (fc == 1)
        std::snprintf(buf, sizeof buf, "%d-%s-%02d", d.tm_year + 1900, month[mon],
                      d.tm_mday % 100);
    else
        std::snprintf(buf, sizeof buf, "%02d%c%02d", (d.tm_year % 100 + 100) % 100,
                      exchar(mon + 1), d.tm_mday % 100);
    return buf;
}

char* curdate(int fc)
{
    return datecode(Cutrun.cutclock(nullptr), fc);
}
