// The layouts of one mask per file: the curved VORAN mask with its labels and
// flange features (and the flange-hole file alone), and the flat TELK-2 mask; with
// the opening blocks they share with the blanks.
#include <cmath>
#include <cstdio>

#include "brenlow/layouts.h"
#include "brenlow/shapes.h"
#include "brenlow/strokefont.h"
#include "core/strutil.h"
#include "optics/classify.h"

const char MULTIOFFSET[] = " G59  ( Work offset for Multi-mask )";

namespace {

const char VORANOFFSET[] = " G59  ( Work offset for VORAN )";
const char TELKOFFSET[] = " G58  ( Work offset for TELK )";

void line(FILE* f, const char* text)
{
    std::fputs(text, f);
    Feol(f);
}

// " M10 M08 G4 X0.2 ( Gas on )" and the shutter.
void gason(FILE* f)
{
    std::fputs(" M10", f);
    line(f, " M08 G4 X0.2 ( Gas on )");
    line(f, " M14 ( Shutter open )");
}

}  // namespace

void freshfile()
{
    reset_subxform();
    reset_head();
}

double thermal(const Obs* a, opts o)
{
    if (!o.xcte)
        return 1;
    double tex = (Cut.Tcut - a->temp) * Cut.CTE;
    if (o.dbug > 0 && tex != 0)
        std::printf(" Correcting thermal expansion of %9.3e\n", tex);
    return 1 + tex;
}

void setzoff(int type, int dbug)
{
    Cut.flange = CDhead[type].flange;
    double z0 = Cut.SF * CDhead[type].dz, vh = 0;
    Cut.Zoff = 0;
    // Curved masks rest on their flange: the rim is the height reference.
    if (type == M_voran || type == M_telk3)
        vh = maskz({(1 + Cut.flange) * Cut.SF, 0});
    Cut.Zoff = z0 - vh;
    if (dbug > 0)
        std::printf(" --Zoff = %7.3f; Z0 = %5.3f, Vh = %6.3f\n", Cut.Zoff, z0, vh);
}

void slowfeeds()
{
    double cut = Cut.slow;
    Cut.slow = Cut.vslow;
    Cut.vslow = Cut.vslow * Cut.vslow / cut;
}

void units(FILE* f)
{
    IDent(f);
    if (!Cut.inchout) {
        line(f, " ( ! DANGER!! -- Millimeter mode file! )");
        line(f, " M0 ( DANGER!! Millimeter mode! )");
        line(f, " ( Millimeters can cause a crash! )");
        line(f, " G21 ( Metric measurement )");
    } else {
        line(f, " G20 ( Inch measurement )");
    }
}

void startblock(FILE* f, vect2 start, const char* offset, bool origin)
{
    // The head goes to a new start with the laser off: no path waits at a circle.
    Head.Lhold = 0;
    lasermode(Laser_cutting, f);
    lasermode(Laser_off, f);
    Feedrate(f, " G01", Cut.quick);
    Feol(f);
    line(f, offset);
    IDent(f);
    if (origin) {
        line(f, " G90 X0 Y0");
        Head.xbx = Head.ybx = 0;
    } else {
        std::fputs(" G90", f);
        VXYout(f, start, 1);
    }
    lasermode(Autofocus_hold, f);
    double h = maskz(start);
    Zout(f, h);
    line(f, " ( Start location )");
    IDent(f);
    gason(f);
    lasermode(Autofocus_on, f);
    Head.lastloc = start;
    Head.lastz = h;
}

void opening(FILE* f, vect2 start, bool exact, const char* offset, bool origin)
{
    lasermode(Autofocus_off, f);
    if (exact) {
        Head.Astop = 1;
        lasermode(Exact_stop_on, f);
    }
    units(f);
    startblock(f, start, offset, origin);
}

void engrave(FILE* f, vect2 start, vect2 base, double curv, const char* text)
{
    // The strokes are relative words that no move steers: a label within reach of
    // an avoid circle (its length, the height of its letters and the bend of its
    // arc taken whole) is not engraved.
    double size = std::hypot(base.x, base.y), len = strwid(text) * size;
    double w = strwid(text) / 2;  // the middle of the text, along its base line
    vect2 mid = {start.x + base.x * w, start.y + base.y * w};
    if (!clearofavoid(mid, len / 2 + 1.5 * size + len * len * std::fabs(curv) / 8, "Label"))
        return;
    newloc(Head.lastloc, Head.lastz, start, f);
    strplot(start, base, curv, 0, text, pltvoran, f);
    Head.zlast = Head.lastz;
}

void raise30(FILE* f)
{
    double h = Head.lastz + 30 * Cut.SF;
    std::fputs(" G90 ", f);
    Zout(f, h);
    Feol(f);
    Head.lastz = Head.zlast = h;
}

namespace {

// "( Label: text )" and the block number of its engraving.
void labelline(FILE* f, const char* kind, const std::string& text)
{
    gcomment(f, "( %s: %s )", kind, text.c_str());
    IDent(f);
}

// The two labels on arcs near the top of the mask: stem and observer, centred,
// reading clockwise with the letters pointing outwards.
void arclabels(FILE* f, const Obs* a)
{
    std::string stem =
        Cutrun.serno >= 1 ? strfmt("%.8s  %d", a->fname, Cutrun.serno) : strfmt("%.8s", a->fname);
    double basl = 4.5 * Cut.SF, rad = 312 * Cut.SF - 2 * basl;
    const std::string texts[] = {stem, strfmt("%.16s", a->oname)};
    for (int k = 0; k < 2; k++) {
        labelline(f, "Label", texts[k]);
        if (k == 1)
            rad -= 1.7 * basl;
        double phi = strwid(texts[k].c_str()) * basl / 2 / rad;
        engrave(f, {-rad * std::sin(phi), rad * std::cos(phi)},
                {basl * std::cos(phi), basl * std::sin(phi)}, -1 / rad, texts[k].c_str());
    }
}

// Observer and stem ending 7.5 mm right of the top, and the time stamp starting
// 7.5 mm left of it, on the edge beyond the flange, engraved 3.5 mm higher.
void edgelabels(FILE* f, const Obs* a)
{
    std::string one = strfmt("%.16s  %.8s", a->oname, a->fname);
    std::string two = Cutrun.serno >= 1 ? strfmt("%s  %d", Cutrun.tstamp, Cutrun.serno)
                                        : std::string(Cutrun.tstamp);
    gcomment(f, "( Edge Label: %s )", one.c_str());
    Gpause(f, 0.35);
    IDent(f);
    double basl = 4 * Cut.SF, rad = basl / 2 + 323 * Cut.SF;
    double phi = (7.5 * Cut.SF + strwid(one.c_str()) * basl) / rad;
    Cut.Zoff += 3.5 * Cut.SF;
    newloc(Head.lastloc, Head.lastz, {rad * std::sin(phi), rad * std::cos(phi)}, f);
    lasermode(Autofocus_on, f);
    engrave(f, {rad * std::sin(phi), rad * std::cos(phi)},
            {-basl * std::cos(phi), basl * std::sin(phi)}, 1 / rad, one.c_str());
    labelline(f, "Edge Label", two);
    phi = 7.5 * Cut.SF / rad;
    engrave(f, {-rad * std::sin(phi), rad * std::cos(phi)},
            {-basl * std::cos(phi), -basl * std::sin(phi)}, 1 / rad, two.c_str());
}

// Six holes and three slots on the flange circle, in the order of the holder.
void flangefeatures(FILE* f, double h)
{
    struct feature {
        bool slot;
        double angle;
    };
    static const feature order[] = {{false, 90}, {true, 120}, {false, 150},
                                    {false, 210}, {true, 240}, {false, 270},
                                    {false, 330}, {true, 0},   {false, 30}};
    Head.Astop = 0;
    lasermode(Exact_stop_off, f);
    adjustment adj = {0, Cut.bwid / Cut.SF, 0.02};
    for (const feature& k : order) {
        IDent(f);
        if (k.slot)
            a_slot(323, k.angle, 6, 10, adj, f);
        else
            h = pvhole(323, k.angle, 7, h, adj, f);
    }
    Head.zlast = h;
}

// Start of the flange-hole file: 35 mm above the flange at the top, then down onto
// the first hole's radius with gas on and autofocus left off.
void rimstart(FILE* f)
{
    lasermode(Autofocus_off, f);
    units(f);
    lasermode(Laser_cutting, f);
    lasermode(Laser_off, f);
    Feedrate(f, " G01", Cut.quick);
    Feol(f);
    line(f, VORANOFFSET);
    IDent(f);
    std::fputs(" G90", f);
    Cut.Zoff += 3.5 * Cut.SF;
    double h = maskz({0, 323 * Cut.SF}) + 35 * Cut.SF;
    Zout(f, h);
    Feol(f);
    vect2 above = {0, 308 * Cut.SF};
    VXYout(f, above, 0);
    line(f, " ( Start location )");
    IDent(f);
    newloc(above, h, {4.5 * Cut.SF, 323 * Cut.SF}, f);
    gason(f);
}

}  // namespace

int cutvoran(Obs* a, FILE* f, opts opt)
{
    int uncut = Cutrun.losses.uncut;
    if (!a) {
        rimstart(f);
    } else {
        if (opt.dbug > 0) {
            std::printf("  Cutting VORAN mask... ");
            vect2 c = CDhead[inst].curve;
            std::printf("  Inst = %d, curve = %7.5f (x), %7.5f (y)\n", inst, c.x, c.y);
        }
        objq* s = qstart(a->ob, M_voran, opt);
        vect2 start = startat(s, M_voran, 0);
        opening(f, start, true, VORANOFFSET, false);
        object_loop(f, s, M_voran, 0, opt.repc);
        lasermode(Laser_engraving, f);
        Head.Astop = 0;
        lasermode(Exact_stop_off, f);
        arclabels(f, a);
        lasermode(Autofocus_hold, f);
        raise30(f);
        lasermode(Autofocus_off, f);
        edgelabels(f, a);
        lasermode(Autofocus_off, f);
        lasermode(Laser_cutting, f);
    }
    int skipped = Head.skipped;
    flangefeatures(f, Head.lastz);
    holes_lost(skipped, uncut);
    end_mask(f, maskz({999, 999}) + 60 * Cut.SF);
    if (Cutrun.serno > 0)
        Cutrun.serno++;
    return 1;
}

int cuttelk(Obs* a, FILE* f, opts opt)
{
    if (a->dlevel > 0)
        std::printf("  Cutting TELK-2 mask... ");
    opening(f, {0, 0}, true, TELKOFFSET, true);
    object_loop(f, a->ob, M_telk2, 0, opt.repc);
    lasermode(Laser_engraving, f);
    double basl = 4 * Cut.SF, y = basl / 2 - 57.15 * Cut.SF;
    std::string who =
        Cutrun.serno >= 1 ? strfmt("%.16s %d", a->oname, Cutrun.serno) : strfmt("%.16s", a->oname);
    labelline(f, "Label", who);
    engrave(f, {1.5 * basl - 76.2 * Cut.SF, y}, {basl, 0}, 0, who.c_str());
    std::string stem = strfmt("%.8s", a->fname);
    labelline(f, "Label", stem);
    engrave(f, {76.2 * Cut.SF - 1.5 * basl - strwid(stem.c_str()) * basl, y}, {basl, 0}, 0,
            stem.c_str());
    end_mask(f, 101.6 * Cut.SF);
    if (Cutrun.serno > 0)
        Cutrun.serno++;
    return 1;
}
