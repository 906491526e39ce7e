// The engraving pen: glyph strokes as relative G-code words at 1.2 times the
// cutting feed, following the surface in Z.
#include <cmath>
#include <cstdio>

#include "brenlow/gcode.h"
#include "brenlow/strokefont.h"

namespace {
vect2 origin = {0, 0};  // glyph origin, absolute
vect2 prev = {0, 0};    // previous point, relative to the origin
int state = -1;         // pen state: -1 at an origin, 0 moving, 1 drawing
double hwritten = 0;    // head height written last
bool relative = false;  // the controller was put in G91 by a glyph
bool slewleft = false;  // SetSlew as the pen left it
}  // namespace

void pltvoran(vect2 point, int pen, void* par)
{
    FILE* f = static_cast<FILE*>(par);
    if (pen == -1) {
        // Between two texts another move may have restored absolute mode.
        if (slewleft && !Head.SetSlew)
            relative = false;
        bool slew = Head.SetSlew && !Head.Laseron;
        origin = point;
        prev = {0, 0};
        hwritten = newloc(Head.lastloc, Head.lastz, origin, f);
        // The move restores absolute mode only when it writes its G90 block.
        if (relative && !(slew && !Head.SetSlew)) {
            std::fputs(" G90", f);
            Feol(f);
        }
        relative = false;
        Head.xbx = origin.x;
        Head.ybx = origin.y;
        state = -1;
        slewleft = Head.SetSlew;
        return;
    }
    if (pen != state) {
        const char* prefix = state == -1 ? " G91" : "";
        relative = true;
        if (pen == 1) {
            Feedrate(f, prefix, 1.2 * Cut.slow);
            lasermode(Laser_on, f);
        } else {
            Feedrate(f, prefix, Cut.quick);
            if (state == 1)
                lasermode(Laser_off, f);
            else
                Feol(f);
        }
        state = pen;
    }
    if (point.x != prev.x || point.y != prev.y) {
        XYdp(f, point.x - prev.x, point.y - prev.y, 0);
        Head.lastloc = {origin.x + point.x, origin.y + point.y};
        double nh = maskz(Head.lastloc);
        if (std::fabs(nh - hwritten) > 0.1 * Cut.SF) {
            Zout(f, nh - hwritten);
            hwritten = nh;
            Head.lastz = nh;
        }
        Feol(f);
    }
    prev = point;
    slewleft = Head.SetSlew;
}
