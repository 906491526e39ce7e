// The IFU locator: a small second window of the designer with the IFU position
// (R.A., Dec.) as fields and the IFU's side as a menu. In IFU mode the target sits
// on the IFU, so editing its position moves the field centre, which the main
// window's fields follow. The arithmetic and the widget records work without a
// display; the window state lives in dw, the side last chosen in run.oldmode.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "engine/obs.h"

// Offsets of the IFU from the field centre, arcseconds (x, y), for the sides 1
// ("Up/right") and 2 ("Down/left"); turned by the slit position angle.
extern const double IFUdx[2], IFUdy[2];

// The field centre (ra, dec, radians) from the IFU position (IFUra, IFUdec) and
// side (IFUmode 1 or 2; any other mode changes nothing): the offset turned by the
// position angle plus the meridian convergence over the offset, three passes;
// the R.A. in [0, 2 pi).
void IFUfindcenter(Obs* a);
// The IFU position from the field centre, for a centre below Dec. +70 degrees (one
// nearer the north pole keeps its IFU position). Each coordinate is replaced only
// when it moves by more than 0.1 arcsecond on the sky.
void IFUposition(Obs* a);

// The IFU kept where the field puts it, in IFU mode: a centre moved (typed, or by
// the sky window) takes the IFU with it, shown in the locator when open; a position
// angle turned (`angle`) with the locator open turns the field about the IFU, with
// the locator put away the IFU about the centre.
void IFU_follow(Obs* a, bool angle);

// Root position (pixels) of the locator's window for a main window whose top-left
// corner is at (x, y) and that is w pixels wide: centred above it, 145 pixels
// higher, but never beyond the screen's top or left edge.
struct ifuplace {
    int x, y;
};
constexpr int IFU_UNSEEN = -32768;  // no place seen
ifuplace IFUorigin(int x, int y, int w);

// A rectangle of the screen, root pixels.
struct ifurect {
    int x, y, w, h;
};
// Where the locator opens (with room right and below for a window manager's frame)
// on a screen of sw by sh pixels, for the main window `main`
// whose menus and buttons (`keep`, root rectangles) it never covers, and whose fields
// (`spare`) it covers only where no place leaves them free: the place IFUorigin
// gives when it lies on the screen over none of them; else, of the places on the
// screen over no menu or button, the one that covers least of the fields, then of
// the main window, nearest to that place; IFUorigin's place held on the screen when
// there is none.
ifuplace IFUplace(int sw, int sh, ifurect main, const std::vector<ifurect>& keep,
                  const std::vector<ifurect>& spare);

// The IFU mode entered: the side the observation has, else the one last chosen,
// else 1, and the IFU position from the field centre.
void IFU_enter(Obs* a);

// Opens the locator over the main window: the side, the IFU position, the fields
// and side menu, then the main window's R.A. and Dec. fields disabled.
void start_IFUwin();
// The locator's widgets for the observation shown: everything start_IFUwin does
// after the window is opened (records alone while it is closed).
void make_IFUwidgets();
// Closes the locator and enables the main window's R.A. and Dec. fields again; the
// observation keeps its IFU mode, and the Options entry its check mark.
void kill_IFUwin();
// Redraws the locator, when open and mapped, and refreshes the main window's R.A.
// and Dec. fields.
void redraw_IFUwin();
// A press in the side menu, and the side menu's entry e (0 "Up/right", 1
// "Down/left"; anything else is ignored) as if chosen.
void handle_sidemu();
void sidemu_choose(int e);
// Acts on one event of the locator's window, then redraws it.
void IFU_event(const XEvent& ev);
