// Holes, flange holes, slots, rectangles and slits, and the segment and arc
// primitives the outlines are cut with.
#include "brenlow/shapes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "brenlow/gcode.h"
#include "core/constants.h"
#include "core/vecmath.h"
#include "optics/classify.h"

namespace {

// The feed word of hole paths, two decimals.
std::string holefeed(double fr)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "F%4.2f", fr);
    return buf;
}

// "<lead> X<x>": a relative x move of a hole path.
void xmove(FILE* f, const std::string& lead, double x)
{
    std::fputs(lead.c_str(), f);
    nword(f, 'X', x);
    Feol(f);
}

// "<lead> X<x>  Y<y>": a relative move of a slot path.
void xymove(FILE* f, const char* lead, vect2 v)
{
    std::fputs(lead, f);
    xyword(f, v);
    Feol(f);
}

// "<lead> X0 Y0 I<r> J0": a full clockwise circle about the point r to the right.
void circle(FILE* f, const std::string& lead, double r)
{
    std::fputs(lead.c_str(), f);
    std::fputs(" X0 Y0", f);
    nword(f, 'I', r);
    std::fputs(" J0", f);
    Feol(f);
}

// " G2  X<x>  Y<y> I<i> J<j>": a clockwise half circle to v about the start + c.
void halfcircle(FILE* f, vect2 v, vect2 c)
{
    std::fputs(" G2 ", f);
    xyword(f, v);
    nword(f, 'I', c.x);
    nword(f, 'J', c.y);
    Feol(f);
}

}  // namespace

double chole(vect2 c, double d, double h, double fr, int rc, FILE* f)
{
    rc = std::clamp(rc, 1, 2);
    double r = d / 2;
    // Its paths are relative words, which no move steers: a hole on an avoid
    // circle is not cut at all.
    if (!clearofavoid(c, std::max(r, 0.0) + Cut.bwid / 2, "Hole"))
        return h;
    double s = r - 5 * Cut.bwid > 0 ? 5 * Cut.bwid : r;
    double res = newloc(Head.lastloc, h, c, f);
    lasermode(Autofocus_restore, f);
    if (r - 5 * Cut.bwid > 0)
        xmove(f, " G91", -(r - 5 * Cut.bwid));
    lasermode(Laser_on, f);
    if (r > 0) {
        xmove(f, " G91 " + holefeed(Cut.slow), -s);
        for (int pass = 0; pass < rc; pass++)
            circle(f, " G2  " + (pass == 0 ? holefeed(fr) : std::string(5, ' ')), r);
        xmove(f, " G1  " + holefeed(Cut.slow), s);
    } else {
        std::fputs(" G4 X0.5", f);
        Feol(f);
    }
    lasermode(Laser_off, f);
    // The head stops s inside the leftmost point, not at the centre.
    Head.lastloc = sum2vect(c, aqrot({s - r, 0}));
    return res;
}

double pvhole(double r, double a, double d, double h, adjustment w, FILE* f)
{
    // Degrees as x * PI / 180, which rounds otherwise than x * D2R for some x: the
    // holes and slots stay where they were cut.
    double th = (a + w.angle_adjust) * PI / 180;
    vect2 P = {Cut.SF * r * std::cos(th), Cut.SF * r * std::sin(th)};
    double q = Cut.SF * (d - w.beam_diam + w.clearance) / 2;
    double s = 5 * Cut.bwid;
    if (!clearofavoid(P, std::fabs(q) + Cut.bwid / 2, "Flange hole"))
        return h;
    double res = newloc(Head.lastloc, h, {P.x - q + s, P.y}, f);
    lasermode(Autofocus_on, f);
    lasermode(Autofocus_hold, f);
    Feedrate(f, "", Cut.slow);
    lasermode(Laser_on, f);
    xmove(f, " G91     ", -s);
    circle(f, " G2", q);
    Feedrate(f, "", 2 * Cut.slow);
    circle(f, " G2", q);
    xmove(f, " G1      ", s);
    lasermode(Laser_off, f);
    lasermode(Autofocus_off, f);
    return res;
}

void a_slot(double r, double a, double d, double b, adjustment w, FILE* f)
{
    double th = (a + w.angle_adjust) * PI / 180;
    vect2 along = {std::cos(th), std::sin(th)}, across = {-along.y, along.x};
    vect2 Q = mul2vect(along, Cut.SF * r);
    vect2 e = mul2vect(along, Cut.SF * (b - w.beam_diam + w.clearance));
    vect2 fv = mul2vect(across, Cut.SF * (d - w.beam_diam + w.clearance));
    vect2 g = mul2vect(e, 0.5), k = mul2vect(fv, 0.5);
    vect2 m = mul2vect(across, 5 * Cut.bwid);
    vect2 P = sum2vect(sum2vect(Q, g), sum2vect(k, mul2vect(m, -1)));
    if (!clearofavoid(Q, std::hypot(g.x, g.y) + std::hypot(k.x, k.y) + Cut.bwid / 2, "Flange slot"))
        return;
    newloc(Head.lastloc, maskz(P), P, f);
    lasermode(Autofocus_on, f);
    lasermode(Autofocus_hold, f);
    Feedrate(f, "", Cut.slow);
    lasermode(Laser_on, f);
    xymove(f, " G91", m);
    for (int pass = 0; pass < 2; pass++) {
        if (pass)
            Feedrate(f, "", 2 * Cut.slow);
        halfcircle(f, mul2vect(fv, -1), mul2vect(k, -1));
        xymove(f, " G1 ", mul2vect(e, -1));
        halfcircle(f, fv, k);
        xymove(f, " G1 ", e);
    }
    xymove(f, "    ", mul2vect(m, -1));
    lasermode(Laser_off, f);
    lasermode(Autofocus_off, f);
}

double cutdif(vect2* last, vect2 v, double h, FILE* f)
{
    *last = sum2vect(*last, v);
    double nh = maskz(*last);
    VXYdp(f, v, 0);
    // The height follows what was written, so small steps add up to a Z word.
    bool climb = std::fabs(nh - h) / Cut.SF > 0.1;
    if (climb)
        Zout(f, nh - h);
    Feol(f);
    return climb ? nh : h;
}

double cutabs(vect2* last, vect2 v, double h, FILE* f)
{
    vect2 to = sum2vect(*last, v);
    double res = newloc(*last, h, to, f);
    *last = to;
    return res;
}

double cutarc(vect2* last, vect2 cd, double f, FILE* u)
{
    vect2 c = sum2vect(*last, cd);
    double turn = TWOPI * f;
    int n = nsides(std::hypot(cd.x, cd.y), 0.3 * Cut.bwid, turn) + 1;
    double h = maskz(*last);
    for (int k = 1; k <= n; k++) {
        double t = turn * k / n, ct = std::cos(t), st = std::sin(t);
        vect2 to = {c.x - ct * cd.x + st * cd.y, c.y - ct * cd.y - st * cd.x};
        h = newloc(*last, h, to, u);
        *last = to;
    }
    return h;
}

double crect(vect2 p, vect2 a, double w, double hp, double fr, int rc, FILE* f)
{
    double la = std::hypot(a.x, a.y);
    double x = std::max(la - Cut.bwid, 0.0);
    rc = std::clamp(rc, 1, 2);
    double gap = Cut.SF * Cut.SlitGap;
    // Each piece is shorter than half the slit, so the halving ends; a gap as long
    // as the slit would make the pieces grow instead.
    if (x > Cut.SF * Cut.LongSlit && x > gap && inst != M_quill) {
        double hx = (x - gap) / 2;
        vect2 piece = mul2vect(a, hx / x);
        double h1 = crect(p, piece, w, hp, fr, rc, f);
        return crect(sum2vect(p, mul2vect(a, (x - hx) / x)), piece, w, h1, fr, rc, f);
    }
    double y = std::max(w - Cut.bwid, 0.0);
    vect2 ux = la > 0 ? mul2vect(a, 1 / la) : vect2{1, 0}, uy = {-ux.y, ux.x};
    vect2 D = sum2vect(p, sum2vect(mul2vect(ux, Cut.bwid / 2), mul2vect(uy, -y / 2)));
    double t = std::min(5 * Cut.bwid, std::min(x, y) / 2);
    vect2 lead = mul2vect(sum2vect(ux, uy), t);
    double h = newloc(Head.lastloc, hp, sum2vect(D, lead), f);
    bool absolute =
        std::hypot(x, y) > Cut.SF * (CDhead ? CDhead[inst].dmx : 0) && (Head.Autofocus & 2);
    vect2 pos = sum2vect(D, lead);
    auto cut = [&](vect2 v) {
        h = absolute ? cutabs(&pos, v, h, f) : cutdif(&pos, v, h, f);
    };
    Feedrate(f, absolute ? " G90" : " G91", fr);
    lasermode(Laser_on, f);
    if (absolute) {
        cut(mul2vect(ux, -t));
        cut(mul2vect(uy, -t));
    } else if (t > 0) {
        VXYdp(f, mul2vect(ux, -t), 1);
        VXYdp(f, mul2vect(uy, -t), 1);
    }
    bool line = (x == 0) != (y == 0);
    for (int pass = 0; pass < rc; pass++) {
        // A single-line path ends away from D: go back with the laser off.
        if (pass > 0 && line) {
            lasermode(Laser_off, f);
            Head.SetSlew = 0;
            vect2 back = {D.x - pos.x, D.y - pos.y};
            if (absolute)
                cut(back);
            else
                VXYdp(f, back, 1);
            lasermode(Laser_on, f);
        }
        pos = D;
        if (x > 0)
            cut(mul2vect(ux, x));
        if (y > 0) {
            cut(mul2vect(uy, y));
            if (x > 0) {
                cut(mul2vect(ux, -x));
                cut(mul2vect(uy, -y));
            }
        }
    }
    if (absolute)
        cut(lead);
    else if (t > 0)
        VXYdp(f, lead, 1);
    // Relative words leave the head where the path ended, not where it began.
    if (!absolute)
        Head.lastloc = sum2vect(pos, lead);
    lasermode(Laser_off, f);
    return h;
}
