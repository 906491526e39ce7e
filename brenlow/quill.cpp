// QUILL masks: up to five subfields stacked 12 mm apart on one flat plate with a
// rounded outline, a side and a bottom notch and a side hole; and the notch-test
// file, the plate without subfields.
#include <cstdio>

#include "brenlow/estimate.h"
#include "brenlow/layouts.h"
#include "brenlow/shapes.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "optics/classify.h"

namespace {

vect2 mm(double x, double y)
{
    return {x * Cut.SF, y * Cut.SF};
}

// Moves to p with the laser off, then starts cutting there at the cutting feed.
vect2 cutfrom(FILE* f, vect2 p, bool restore)
{
    // The move starts at height Head.lastz, which stopcut leaves at the height the previous cut
    // ended on; the returned p becomes the caller's running position.
    newloc(Head.lastloc, Head.lastz, p, f);
    if (restore)
        lasermode(Autofocus_restore, f);
    Feedrate(f, " G90", Cut.slow);
    Feol(f);
    lasermode(Laser_on, f);
    return p;
}

void stopcut(FILE* f, double z)
{
    lasermode(Laser_off, f);
    lasermode(Autofocus_off, f);
    // Both heights are set so that the next newloc or chole starts from the height this cut ended
    // on.
    Head.zlast = Head.lastz = z;
}

// The rounded outline 102.5 x 144 mm about (0, o) with corners of radius 35, cut
// counter-clockwise from the top of the right side with a lead-in and lead-out.
void outline(FILE* f, double o)
{
    // With these half sizes the corner centres sit at (±16.25, ±37), that is 51.25 − 35 and 72 −
    // 35.
    const double r = 35, hw = 51.25, hh = 72, cx = hw - r, cy = hh - r;
    // Starts 0.15 mm inside the right side; the first cutabs is the lead-in to (51.25, 37 + o),
    // the start of the first corner arc.
    vect2 pos = cutfrom(f, mm(hw - 0.15, cy + o), false);
    double z = cutabs(&pos, mm(0.15, 0), Head.lastz, f);
    struct side {
        vect2 centre;  // of the corner before the side
        vect2 end;
    };
    // Each entry is a quarter turn about its corner centre, then a straight edge. The first arc
    // takes (51.25, 37) about (16.25, 37) to (16.25, 72), and the edge runs to (−16.25, 72). The
    // fourth edge ends back at the first arc's start.
    const side sides[] = {{{cx, cy}, {-cx, hh}}, {{-cx, cy}, {-hw, -cy}},
                          {{-cx, -cy}, {cx, -hh}}, {{cx, -cy}, {hw, cy}}};
    for (const side& s : sides) {
        vect2 c = mm(s.centre.x, s.centre.y + o);
        // The centre is passed relative to pos, and 0.25 of a turn gives a quarter circle; cutarc
        // moves pos along the arc.
        z = cutarc(&pos, {c.x - pos.x, c.y - pos.y}, 0.25, f);
        z = carve_edge(&pos, mm(s.end.x, s.end.y + o), z, f);
    }
    // The lead-out retraces the lead-in, back off the outline.
    z = cutabs(&pos, mm(-0.15, 0), z, f);
    stopcut(f, z);
}

// A notch entering from p along d (mm) to a half turn of radius r about its end.
void notch(FILE* f, vect2 p, vect2 d, double r, vect2 across)
{
    vect2 pos = cutfrom(f, p, true);
    double z = cutabs(&pos, mm(d.x, d.y), Head.lastz, f);
    // The half turn about a centre r across from pos ends 2r away, and the last cutabs backs out
    // along d. The bottom notch runs from (3, −163.75 + o) up 2.3, round to (−3, −161.45 + o) and
    // down to (−3, −163.75 + o): 6 mm wide, centred on x = 0.
    z = cutarc(&pos, mm(-across.x * r, -across.y * r), 0.5, f);
    z = cutabs(&pos, mm(-d.x, -d.y), z, f);
    stopcut(f, z);
}

// The plate's features after its subfields or notch-test opening.
int plate(FILE* f, double o, bool notchtest)
{
    lasermode(Laser_cutting, f);
    setdisp(0, 0, 0, 0, 0);
    gcomment(f, "( Central Hole )");
    // Only the notch-test file gets the central hole. If 0.2 mm less the beam is not positive,
    // chole dwells on the spot instead of cutting a circle.
    if (notchtest) {
        Head.zlast = newloc(Head.lastloc, Head.lastz, {0, 0}, f);
        Head.zlast = chole({0, 0}, 0.2 * Cut.SF - Cut.bwid, Head.zlast, Cut.slow, 1, f);
        lasermode(Autofocus_off, f);
    }
    outline(f, o);
    gcomment(f, "( Centered notch on side. )");
    notch(f, mm(175.5, 2.5 + o), {-1.5, 0}, 2.5, {0, 1});
    gcomment(f, "( Centered notch on bottom. )");
    notch(f, mm(3, -163.75 + o), {0, 2.3}, 3, {1, 0});
    gcomment(f, "( Centered hole near side. )");
    Head.zlast = chole(mm(-172, 0), 4 * Cut.SF, Head.zlast, Cut.slow, 1, f);
    // Only the notch-test caller uses this count; the mask-file caller ignores it.
    return 3;
}

// The subfields of one mask file; returns their count, features in *feats.
int subfields(FILE* f, sortq** queue, const opts& base, double sf0, int* feats)
{
    // A copy, so the subm set for each subfield does not reach the caller's options.
    opts o = base;
    int subs = 0;
    // s advances only when a subfield is written, so a failed mask frees its slot for the next
    // mask in the queue. The loop ends when the slots are full or the queue is empty.
    for (int s = 0; s < o.subg && *queue;) {
        setdisp(0, 0, 0, 0, 0);
        o.subm = s;
        Obs* a = popmask(queue);
        // Each subfield multiplies sf0 by its own thermal factor; the caller resets Cut.SF to sf0
        // for every file.
        Cut.SF = sf0 * thermal(a, o);
        // The loss count before this mask lets altered_lost tell whether cutting it added an uncut
        // loss.
        const int uncut = Cutrun.losses.uncut;
        int r = cutquill(a, f, o);
        if (r >= 1)
            altered_lost(a, uncut);
        kill_obs(a);
        // A result below 1 means nothing was written for this mask. It is counted lost after its
        // Obs is freed.
        if (r < 1) {
            Cutrun.losses.lost++;
            continue;
        }
        *feats += r;
        subs++;
        s++;
    }
    return subs;
}

// The mask label engraved from (-131, 145 + o), 3 mm high.
void masklabel(FILE* f, const std::string& label, double o)
{
    gcomment(f, "( Label: %s )", label.c_str());
    IDent(f);
    // Head.lastloc and Head.lastz are set below to this start point, so the moves after the label
    // start from it.
    vect2 p = mm(-131, 145 + o);
    VXYout(f, p, 1);
    double h = maskz(p);
    Zout(f, h);
    Feol(f);
    Head.lastloc = p;
    Head.lastz = h;
    lasermode(Autofocus_on, f);
    lasermode(Laser_engraving, f);
    engrave(f, p, {3 * Cut.SF, 0}, 0, label.c_str());
}

}  // namespace

int cutmul_qwl(sortq* queue, opts o)
{
    // Without masks, a file is written only for the notch test.
    if (!queue && !o.gnch)
        return 0;
    bool notchtest = !queue;
    if (o.dbug > 0) {
        if (notchtest) {
            std::printf(" cutmul_qwl for notch file.\n");
        } else {
            std::printf(" cutmul_qwl for %d mask files.\n", listcount(queue));
            if (o.subg != 5)
                std::printf(" *Cutting %d subfields in each mask.\n", o.subg);
        }
    }
    // Output in inches scales every millimetre figure by 1/25.4.
    double base = Cut.inchout ? 1 / 25.4 : 1;
    int written = 0;
    while (queue || notchtest) {
        Cut.SF = base;
        freshfile();
        blank b;
        std::string stem = notchtest ? std::string("Qntch")
                           : o.base  ? "Q" + fstem(o.base, 6)
                                     : "Q" + std::string(curdate(0));
        // If a file cannot be opened, every mask still queued (or the notch-test file) is counted
        // lost, and no further file is tried.
        if (!openblank(b, stem)) {
            Cutrun.losses.lost += notchtest ? 1 : dropqueue(queue);
            break;
        }
        // The label takes the file name without its last three characters.
        std::string name = b.name.substr(0, b.name.size() - 3);
        std::string label = Cutrun.serno >= 1
                                ? strfmt("%s  %s  %d", name.c_str(), curdate(1), Cutrun.serno)
                                : strfmt("%s  %s", name.c_str(), curdate(1));
        std::printf("  Mask label:  %s\n", label.c_str());
        inst = M_quill;
        // The offset is kept in Cut.piecey, which judge subtracts when it tests each QUILL opening
        // against its plate.
        Cut.piecey = o.offset;
        setzoff(M_quill, o.dbug);
        if (o.dbug >= 0)
            std::printf("  Cutting QUILL mask %s \n", b.name.c_str());
        gcomment(b.f, "( QUILL mask file by %s version %s )", PROGNAME, XVERSION);
        gcomment(b.f, "( Instrument: %s )", MaskName(M_quill));
        cutparams(M_quill);
        if (o.dbug > 0)
            std::printf(" QUILL cutpar (%s) -- Acon = %.3g\n", MaskCase(M_quill), Timing.Acon);
        if (o.slow)
            slowfeeds();
        lasermode(Autofocus_off, b.f);
        lasermode(Exact_stop_on, b.f);
        units(b.f);
        int feats = 0, subs = 0;
        if (notchtest) {
            startblock(b.f, {0, 0}, MULTIOFFSET, false);
            feats = plate(b.f, o.offset, true);
            subs = 1;
        } else {
            subs = subfields(b.f, &queue, o, base, &feats);
            if (feats > 0) {
                setdisp(0, 0, 0, 0, 0);
                masklabel(b.f, label, o.offset);
                plate(b.f, o.offset, false);
            }
        }
        // A file in which no subfield was cut is discarded. The masks it took from the queue are
        // already counted lost, and the loop goes on with the rest.
        if (feats == 0) {
            dropblank(b);
            continue;
        }
        // written counts subfields; the notch-test file counts as 1.
        closeblank(b, 76.2 * Cut.SF, feats, subs);
        written += subs;
        if (notchtest)
            break;
    }
    setdisp(0, 0, 0, 0, 0);
    return written;
}

int cutquill(Obs* a, FILE* f, opts o)
{
    int s = o.subm;
    // Subfields sit 12 mm apart, centred on subfield 2. With offset 0, s = 0 gives −24 mm and s =
    // 4 gives +24 mm, scaled to output units.
    double dy = ((s - 2) * 12 + o.offset) * Cut.SF;
    int nobj = listcount(a->ob);
    if (nobj < 1) {
        std::printf(" ** No mask objects in list, nothing written.\n");
        return 0;
    }
    if (o.dbug > 0)
        std::printf(" *= Z offset = %.3f\n", maskz({0, dy}));
    // The path starts after the object nearest QUILL's reference point, so that object is cut
    // last; startat is where the head first moves to.
    objq* st = qstart(a->ob, M_quill, o);
    vect2 start = startat(st, M_quill, dy);
    std::printf(" Submask %d is \"%.8s\" for \"%.16s\".\n", s + 1, a->fname, a->oname);
    gcomment(f, "( [%d] \"%.8s\" for \"%.16s\". )", s + 1, a->fname, a->oname);
    startblock(f, start, MULTIOFFSET, false);
    // Head.Astop and exact stop hold only for the openings; both are cleared before the labels are
    // engraved.
    Head.Astop = 1;
    lasermode(Exact_stop_on, f);
    int n = object_loop(f, st, M_quill, dy, o.repc);
    lasermode(Laser_engraving, f);
    Head.Astop = 0;
    lasermode(Exact_stop_off, f);
    std::string one = strfmt("%d %.8s", s + 1, a->fname), two = strfmt("  %.16s", a->oname);
    // Labels step 12 mm per subfield: s = 4 sits at y = 144.25 + offset and s = 0 at 96.25 +
    // offset. The second line sits 1.5 character heights (3.9 mm) higher.
    vect2 p = mm(-167, 144.25 + (s - 4) * 12 + o.offset);
    gcomment(f, "( Label: %s )", one.c_str());
    IDent(f);
    engrave(f, p, {2.6 * Cut.SF, 0}, 0, one.c_str());
    gcomment(f, "( Label: %s )", two.c_str());
    engrave(f, {p.x, p.y + 1.5 * 2.6 * Cut.SF}, {2.6 * Cut.SF, 0}, 0, two.c_str());
    lasermode(Autofocus_hold, f);
    raise30(f);
    // Objects plus one plus the openings cut: for example, 10 objects of which 8 are cut give 19.
    // A list without objects returns 0 above.
    return nobj + 1 + n;
}
