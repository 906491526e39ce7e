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
        if (slewleft && !SetSlew)
            relative = false;
        bool slew = SetSlew && !Laseron;
        origin = point;
        prev = {0, 0};
        hwritten = newloc(lastloc, lastz, origin, f);
        // The move restores absolute mode only when it writes its G90 block.
        if (relative && !(slew && !SetSlew)) {
            std::fputs(" G90", f);
            Feol(f);
        }
        relative = false;
        xbx = origin.x;
        ybx = origin.y;
        state = -1;
        slewleft = SetSlew;
        return;
    }
    if (pen != state) {
        const char* prefix = state == -1 ? " G91" : "";
        relative = true;
        if (pen == 1) {
            Feedrate(f, prefix, 1.2 * slow);
            lasermode(Laser_on, f);
        } else {
            Feedrate(f, prefix, quick);
            if (state == 1)
                lasermode(Laser_off, f);
            else
                Feol(f);
        }
        state = pen;
    }
    if (point.x != prev.x || point.y != prev.y) {
        XYdp(f, point.x - prev.x, point.y - prev.y, 0);
        lastloc = {origin.x + point.x, origin.y + point.y};
        double nh = maskz(lastloc);
        if (std::fabs(nh - hwritten) > 0.1 * SF) {
            Zout(f, nh - hwritten);
            hwritten = nh;
            lastz = nh;
        }
        Feol(f);
    }
    prev = point;
    slewleft = SetSlew;
}
