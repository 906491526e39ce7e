// TELK3 and BRISA blanks: several small masks cut from one blank, each placed as a
// submask through the submask transform; and the blank files shared with QUILL.
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "brenlow/estimate.h"
#include "brenlow/layouts.h"
#include "brenlow/shapes.h"
#include "brenlow/strokefont.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "engine/plate.h"
#include "optics/classify.h"
#include "signing/status.h"

int nexfile(const char* base, const char* ext)
{
    for (int k = 1; k <= 99; k++)
        if (access(strfmt("%s%02d%s", base, k, ext).c_str(), F_OK) != 0)
            return k;
    return 0;
}

vect2 circloc(double r, double a)
{
    return {r * std::cos(a), r * std::sin(a)};
}

bool openblank(blank& b, const std::string& base)
{
    int k = nexfile(base.c_str(), ".nc");
    if (k == 0) {
        std::printf(" ** No available file name \"%s--%s\"; no output.\n", base.c_str(), ".nc");
        return false;
    }
    b.name = strfmt("%s%02d.nc", base.c_str(), k);
    b.f = topen(b.name.c_str(), b.tmp);
    if (!b.f) {
        std::printf(" ** Open error; no further output.\n");
        return false;
    }
    return true;
}

void closeblank(blank& b, double h, int feats, int subs)
{
    end_mask(b.f, h);
    fill_cuttime(b.f);
    bool ok = !std::ferror(b.f) && signfile(b.f, '(', dodebug - 1) > 0;
    if (tclose(b.f, b.tmp, b.name.c_str(), ok) != 0) {
        std::printf(" ** File %s could not be written; %d masks lost.\n", b.name.c_str(), subs);
        Cutrun.losses.lost += subs;
        return;
    }
    std::printf(" -Processed %d features in %d sub-masks.\n", feats, subs);
    file_failed(b.name, b.uncut);
    if (Cutrun.serno > 0)
        Cutrun.serno++;
}

void dropblank(blank& b)
{
    tclose(b.f, b.tmp, b.name.c_str(), false);
}

Obs* popmask(sortq** queue)
{
    Obs* a = static_cast<Obs*>((*queue)->q);
    *queue = kill_sq(*queue);
    return a;
}

int dropqueue(sortq* queue)
{
    int n = 0;
    while (queue) {
        kill_obs(popmask(&queue));
        n++;
    }
    return n;
}

// TELK3: the centre submask, then six at 200 mm on the sphere, 60 degrees apart.
void telkplace(int i, const opts& o)
{
    if (i == 0)
        setdisp(0, 0, 0, 0, 0);
    else
        setdisp(200, 0, (i - 1) * 60.0, 0, o.arot);
}

// BRISA: four quarters of the cylinder; the displacement is in output units.
void brisaplace(int i, const opts&)
{
    double k = Cut.inchout ? 25.4 : 1;
    setdisp((i % 2 == 0 ? 82.296 : -82.296) / k, (i < 2 ? 63.246 : -63.246) / k, 0, 1, 0);
}

namespace {

// How one kind of blank differs from the other.
struct blankkind {
    int type;
    const char* writer;  // name of the writer in debug lines
    const char* prefix;  // of file names
    const char* title;   // "<title> file by ..."
    const char* tag;     // in the debug line of the cutting parameters
    int subfirst;        // number of the first submask
    int (*cut)(Obs*, FILE*, opts);
    void (*place)(int i, const opts& o);
    int (*count)(const opts& o);
};

int telkcount(const opts& o)
{
    return o.subc;
}

int brisacount(const opts& o)
{
    return o.subw;
}

const blankkind TELK = {M_telk3, "cutmul_telk", "T", "Multi-mask", "TELK3", 0,
                        cuttelk3, telkplace, telkcount};
const blankkind BRISA = {M_brisa, "cutmul_brisa", "Q", "BRISA mask", "BRISA", 1,
                         cutbrisa, brisaplace, brisacount};

// Header, cutting parameters and units of a new blank.
void blankhead(const blankkind& k, blank& b, const opts& o)
{
    inst = k.type;
    setzoff(k.type, o.dbug);
    if (o.dbug >= 0)
        std::printf("  Cutting multi-mask %s \n", b.name.c_str());
    gcomment(b.f, "( %s file by %s version %s )", k.title, PROGNAME, XVERSION);
    if (Cutrun.serno >= 1)
        gcomment(b.f, "( Instrument: %s  Mask: %d )", MaskName(k.type), Cutrun.serno);
    else
        gcomment(b.f, "( Instrument: %s )", MaskName(k.type));
    cutparams(k.type);
    if (o.dbug > 0)
        std::printf(" %s cutpar (%s) -- Acon = %.3g\n", k.tag, MaskCase(k.type), Timing.Acon);
    if (o.slow)
        slowfeeds();
    lasermode(Autofocus_off, b.f);
    lasermode(Exact_stop_on, b.f);
    units(b.f);
}

int cutmul(const blankkind& k, sortq* queue, opts o)
{
    if (o.dbug > 0) {
        std::printf(" %s for %d mask files.\n", k.writer, listcount(queue));
        if (k.type == M_telk3 && o.subc != 7)
            std::printf(" *Cutting %d submasks in each blank.\n", o.subc);
    }
    double base = Cut.inchout ? 1 / 25.4 : 1;
    int written = 0;
    while (queue) {
        Cut.SF = base;
        freshfile();
        blank b;
        std::string stem = o.base ? fstem(o.base, 6) : k.prefix + std::string(curdate(0));
        if (!openblank(b, stem)) {
            Cutrun.losses.lost += dropqueue(queue);
            break;
        }
        blankhead(k, b, o);
        int feats = 0, subs = 0;
        for (int i = 0; i < k.count(o) && queue;) {
            o.subm = i + k.subfirst;
            k.place(i, o);
            Obs* a = popmask(&queue);
            Cut.SF = base * thermal(a, o);
            const int skipped = Head.skipped, uncut = Cutrun.losses.uncut;
            int r = k.cut(a, b.f, o);
            // The blank's alignment holes are cut with each submask.
            holes_lost(skipped, uncut);
            if (r > 0)
                altered_lost(a, uncut);
            kill_obs(a);
            // An empty mask leaves its place to the next one.
            if (r <= 0) {
                Cutrun.losses.lost++;
                continue;
            }
            feats += r;
            subs++;
            i++;
        }
        // The trailer is written on the blank itself, from where the last submask
        // left the head.
        Head.lastloc = MMloc(Head.lastloc);
        setdisp(0, 0, 0, 0, 0);
        if (feats == 0) {
            dropblank(b);
            continue;
        }
        closeblank(b, maskz({999, 999}) + 60 * Cut.SF, feats, subs);
        written += subs;
    }
    setdisp(0, 0, 0, 0, 0);
    return written;
}

// The first steps of every submask: start, the submask line, the opening blocks,
// the objects, and the label line. Returns the objects cut, -1 when there are none.
int subopen(Obs* a, FILE* f, const opts& o, int type, std::string& label)
{
    if (listcount(a->ob) < 1) {
        std::printf(" ** No mask objects in list, nothing written.\n");
        return -1;
    }
    objq* s = qstart(a->ob, type, o);
    vect2 start = startat(s, type, 0);
    if (Cutrun.serno >= 1) {
        std::printf(" Mask %d.%d is \"%.8s\" for \"%.16s\".\n", Cutrun.serno, o.subm, a->fname,
                    a->oname);
        gcomment(f, "( Mask %d.%d \"%.8s\" for \"%.16s\". )", Cutrun.serno, o.subm, a->fname,
                 a->oname);
        label = strfmt("%.8s %d.%d %.16s", a->fname, Cutrun.serno, o.subm, a->oname);
    } else {
        std::printf(" Submask %d is \"%.8s\" for \"%.16s\".\n", o.subm, a->fname, a->oname);
        gcomment(f, "( Submask %d \"%.8s\" for \"%.16s\". )", o.subm, a->fname, a->oname);
        label = strfmt("%.8s -%d- %.16s", a->fname, o.subm, a->oname);
    }
    startblock(f, start, MULTIOFFSET, false);
    Head.Astop = 1;
    lasermode(Exact_stop_on, f);
    int n = object_loop(f, s, type, 0, o.repc);
    lasermode(Laser_engraving, f);
    Head.Astop = 0;
    lasermode(Exact_stop_off, f);
    gcomment(f, "( Label: %s )", label.c_str());
    IDent(f);
    return n;
}

// An alignment hole of diameter d (mm) at p (mm), cut at the cutting feed.
void alignhole(FILE* f, vect2 p, double d)
{
    Head.zlast =
        chole({Cut.SF * p.x, Cut.SF * p.y}, Cut.SF * d - Cut.bwid, Head.zlast, Cut.slow, 1, f);
}

// The rim of a TELK3 submask: six arcs on the plate's circle (to the beam's inner
// edge) leaving bridges of 0.2 mm.
void telkrim(FILE* f)
{
    double R = Cut.bwid / 2 + TELK_PLATE.radius * Cut.SF, g = 0.2 * Cut.SF / R, arc = PI / 3 - g;
    int ns = nsides(R, 0.3 * Cut.bwid, arc);
    double a0 = (PI + g) / 2;
    newloc(Head.lastloc, Head.lastz, circloc(R, a0), f);
    lasermode(Laser_cutting, f);
    IDent(f);
    Feedrate(f, "", Cut.slow);
    Feol(f);
    for (int j = 0; j < 6; j++) {
        double aj = a0 + j * PI / 3;
        Head.SetSlew = 0;
        newloc(Head.lastloc, Head.lastz, circloc(R, aj), f);
        lasermode(Laser_on, f);
        for (int k = 1; k <= ns; k++)
            newloc(Head.lastloc, Head.lastz, circloc(R, aj + k * arc / ns), f);
        lasermode(Laser_off, f);
    }
    Head.zlast = Head.lastz;
}

// The BRISA plate: chamfered corners, a notch in the middle of the +x side and two
// on the -y side, cut clockwise from a notch radius beyond the top-left chamfer.
void brisaoutline(FILE* f)
{
    struct step {
        bool notch;
        vect2 p;  // the end of a side, or a notch's centre
    };
    const plate& g = BRISA_PLATE;
    const double x = g.hx, y = g.hy, c = g.chamfer, r = g.notch;
    const vect2 *right = &g.notches[0], *low = &g.notches[1], *left = &g.notches[2];
    const step path[] = {
        {false, {x - c, y}},         {false, {x, y - c}},          {false, {x, right->y + r}},
        {true, *right},              {false, {x, c - y}},          {false, {x - c, -y}},
        {false, {low->x + r, -y}},   {true, *low},                 {false, {left->x + r, -y}},
        {true, *left},               {false, {c - x, -y}},         {false, {-x, c - y}},
        {false, {-x, y - c}},        {false, {c - x, y}},
    };
    lasermode(Laser_cutting, f);
    vect2 pos = {(c - x - r) * Cut.SF, y * Cut.SF};
    newloc(Head.lastloc, Head.lastz, pos, f);
    IDent(f);
    Feedrate(f, "", Cut.slow);
    Feol(f);
    Head.SetSlew = 0;
    lasermode(Laser_on, f);
    double z = Head.lastz;
    for (const step& s : path) {
        vect2 p = {Cut.SF * s.p.x, Cut.SF * s.p.y};
        if (s.notch)
            z = cutarc(&pos, {p.x - pos.x, p.y - pos.y}, 0.5, f);
        else
            z = carve_edge(&pos, p, z, f);
    }
    lasermode(Laser_off, f);
    Head.zlast = z;
}

}  // namespace

int cuttelk3(Obs* a, FILE* f, opts o)
{
    std::string label;
    int n = subopen(a, f, o, M_telk3, label);
    if (n < 0)
        return 0;
    double basl = 2.6 * Cut.SF, rad = 87.5 * Cut.SF - 1.1 * basl;
    double phi = strwid(label.c_str()) * basl / 2 / rad + PI;
    engrave(f, circloc(rad, phi), {basl * std::sin(phi), -basl * std::cos(phi)}, -1 / rad,
            label.c_str());
    lasermode(Laser_cutting, f);
    gcomment(f, "( Alignment Holes. )");
    IDent(f);
    bool centre = o.subm == 0;
    alignhole(f, {91, 0}, centre ? 1.69 : 1.73);
    alignhole(f, {69.3, 58.98}, centre ? 2.46 : 2.51);
    gcomment(f, "( Edge of sub-mask. )");
    telkrim(f);
    lasermode(Autofocus_hold, f);
    lasermode(Laser_cutting, f);
    raise30(f);
    return n + 6;
}

int cutbrisa(Obs* a, FILE* f, opts o)
{
    std::string label;
    int n = subopen(a, f, o, M_brisa, label);
    if (n < 0)
        return 0;
    double basl = 2.4 * Cut.SF;
    engrave(f, {-strwid(label.c_str()) * basl / 2, BRISA_PLATE.hy * Cut.SF - 1.8 * basl}, {basl, 0},
            0, label.c_str());
    lasermode(Laser_cutting, f);
    gcomment(f, "( Alignment Holes. )");
    IDent(f);
    static const vect2 holes[] = {{30.48, 53.975},   {73.025, 30.48},   {73.025, -30.48},
                                  {30.48, -53.975},  {-30.48, -53.975}, {-73.025, -30.48},
                                  {-73.025, 30.48},  {-30.48, 53.975}};
    for (vect2 p : holes)
        alignhole(f, p, 3.81);
    gcomment(f, "( Edge of sub-mask. )");
    brisaoutline(f);
    lasermode(Autofocus_hold, f);
    lasermode(Laser_cutting, f);
    raise30(f);
    // The outline counts as a feature: a submask whose objects were all skipped
    // still takes its place on the blank.
    return n + 1;
}

int cutmul_telk(sortq* queue, opts o)
{
    return cutmul(TELK, queue, o);
}

int cutmul_brisa(sortq* queue, opts o)
{
    return cutmul(BRISA, queue, o);
}
