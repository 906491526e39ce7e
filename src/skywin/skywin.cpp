// The sky window: opening and closing, following the designer, events, menus,
// buttons, mouse and the information line.
#include "skywin/skywin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/astro.h"
#include "core/constants.h"
#include "core/guiutil.h"
#include "core/strutil.h"
#include "core/vecmath.h"
#include "engine/objlist.h"
#include "engine/obs.h"
#include "optics/classify.h"
#include "sky/catalog.h"
#include "sky/guide.h"
#include "sky/pmap.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "skywin/mapdraw.h"
#include "skywin/viewer.h"

// The single sky window's state, shared by every function here and reset by reset_skywin.
skywindow Skywin;

namespace {

// Menu order is catalogue number, so the menu's index is used directly as Cat.catalog.
const char* const catalogues[CAT_COUNT] = {"SAO", "PPM", "GSC", "GSC+", "USNO-SA", "USNO-A", "Gaia"};

// The Features menu: entry text, initial state and the map flag it drives.
struct feature {
    const char* text;
    int on;
    int* flag;
};
// Indexed by the Features menu's entry index in handle_fxmenu, so the order must match the FX_
// values. The last entry drives map_kd, which makes the next skywin_handle close the window.
const feature features_of[FX_COUNT] = {
    {"N-vector", 1, &Map.map_nv},      {"Up-vector", 0, &Map.map_uv},    {"Pan center", 0, &Map.map_pn},
    {"Star Colors", 0, &Map.map_sc},   {"Plot Alignment", 1, &Map.map_ap}, {"Plot Objects", 0, &Map.map_op},
    {"Prin. Guider", 1, &Map.map_pg},  {"Sec. Guider", 1, &Map.map_sg}, {"Camera FOV", 1, &Map.map_cf},
    {"Quit Window", 0, &Skywin.map_kd}};

constexpr long SKY_EVENTS = ButtonPressMask | ExposureMask | StructureNotifyMask;

// The window counts as open while its display pointer is set.
bool is_open() { return Skywin.skywin.disp != nullptr; }

// Widget places for a window w pixels wide; all 18 pixels high at y 2.
struct places {
    int features, recenter, zoomin, zoomout;
};
// For w 600: Features at 248, ReCenter at 368, zoom in at 554 and zoom out at 577; the 104-pixel
// menu is centred.
places places_for(int w) { return places{(w - 104) / 2, w / 2 + 68, w - 46, w - 23}; }

void closed_by_window()
{
    // Clears the active flag and tells the caller through the optional closed callback.
    Skyrun.skywin_active = 0;
    if (Skyrun.closed) Skyrun.closed();
}

// Closes the window; `gone` when its window or connection no longer exists, so
// that nothing is asked of the server.
void close_window(bool gone)
{
    // The painter, built on this window's display and window, is released before the window goes;
    // the catalogue is closed after.
    Skywin.painter.reset();
    if (gone)
        GWX_DropMainWindow(&Skywin.skywin);
    else
        GWX_CloseMainWindow(&Skywin.skywin);
    cat_close();
}

// ---- Opening

double guider_extent()
{
    // For I_voran this sums the outer reach of up to two guiders (rhi for polar areas, xhi for
    // rectangular ones). For I_telk3 it is the farthest corner of the first guider's rectangle.
    // Other instruments use Gcam.sx.
    const int inst = InstNdx(Skyrun.obs);
    if (inst == I_voran) {
        double e = 0;
        for (int i = 0; i < std::min(Gcam.nguiders, 2); ++i) {
            const guiderdata& g = Gcam.gdr[i];
            e += g.mode & 1 ? g.position_u.p.rhi : g.position_u.r.xhi;
        }
        return e;
    }
    if (inst == I_telk3 && Gcam.nguiders > 0) {
        const auto& a = Gcam.gdr[0].position_u.r;
        return std::hypot(std::max(std::fabs(a.xhi), std::fabs(a.xlo)), std::max(std::fabs(a.yhi), std::fabs(a.ylo)));
    }
    return Gcam.sx;
}

// The star source is decided at the first opening of the run: the local
// catalogues when the current one opens, else the star server.
void open_source()
{
    // USEXMLRPC bit 1 marks that the source has been decided: 1 means local catalogues and 3 means
    // the star server. Later openings reopen the local catalogue unless bit 2 is set.
    if (!(Stars.USEXMLRPC & 1)) {
        if (cat_open(Cat.catalog)) {
            Stars.USEXMLRPC = 1;
        } else {
            std::fprintf(stderr, "%s\n", strfmt(" local cat_open (%s) failed", Cat.root.c_str()).c_str());
            std::fprintf(stderr, " If you want to use a local disk catalog,\n");
            std::fprintf(stderr, " Make sure \"CATPATH\" is defined correctly.\n");
            std::fprintf(stderr, " Using network catalog feature.\n");
            Stars.USEXMLRPC = 3;
        }
    } else if (!(Stars.USEXMLRPC & 2)) {
        cat_open(Cat.catalog);
    }
    if (sky_dlevel() > 0) std::fprintf(stderr, " Network catalog status: %d\n", Stars.USEXMLRPC);
}

void make_widgets(int w)
{
    MainWindow* m = &Skywin.skywin;
    const places at = places_for(w);
    Skywin.camenu = Menu{};
    Skywin.fxmenu = Menu{};
    GWX_CreatePopupMenu(m, &Skywin.camenu, 2, 2, 70, 18);
    // The menu index of each name is its catalogue number; it starts on the default catalogue.
    for (int c = 0; c < CAT_COUNT; ++c) GWX_AddMenuEntry(&Skywin.camenu, catalogues[c], c == CAT_USNO_SA ? 0x10 : 0);
    Skywin.camenu.sel = Skywin.default_cat;
    GWX_CreateDropMenu(m, &Skywin.fxmenu, at.features, 2, 104, 18, "Features");
    // Each opening puts every feature back to its initial state, both in the menu and in the map
    // flag it drives.
    for (const feature& f : features_of) {
        GWX_AddMenuEntry(&Skywin.fxmenu, f.text, f.on ? 0x80 : 0);
        *f.flag = f.on;
    }
    GWX_CreateButton(m, &Skywin.rcbut, at.recenter, 2, 92, 18, "ReCenter");
    GWX_CreateSButton(m, &Skywin.zibut, at.zoomin, 2, 18, 18, GWX_DN_TRI);
    GWX_CreateSButton(m, &Skywin.zobut, at.zoomout, 2, 18, 18, GWX_UP_TRI);
}

// False, with the reason on the console, when no window could be made.
bool create_skywin()
{
    MainWindow* m = &Skywin.skywin;
    *m = MainWindow{};
    Skywin.hints = XSizeHints{};
    // Without an application there is no size, and the opening below fails.
    const skysize size = gwx_app ? sky_size(gwx_app->sw, gwx_app->sh) : skysize{};
    if (!gwx_app || !GWX_OpenMainWindow(m, GWX_MIDLEFT, size.w, size.h, &Skywin.hints, "VOvi-Sky", "Sky", 0)) {
        std::fprintf(stderr, " ** The sky window could not be opened on the display \"%s\".\n",
                     gwx_app ? gwx_app->xserver : "");
        return false;
    }
    XSizeHints& h = Skywin.hints;
    h.x = 200, h.y = 250, h.width = size.w, h.height = size.h;
    h.min_width = size.min_w, h.min_height = size.min_h;
    h.max_width = size.max_w, h.max_height = size.max_h;
    h.flags = PPosition | PSize | PMinSize | PMaxSize;
    GWX_SetMainWindowProperties(m, nullptr, "Sky", &h);
    // The sky colour is looked up once per run; later openings reuse the pixel.
    if (!Skywin.skycolor_set) {
        Skywin.skycolor = get_named_color("lightskyblue", gwx_app->beige);
        Skywin.skycolor_set = 1;
    }
    m->bg = Skywin.skycolor;
    // Direct Xlib calls are made under the GWX lock.
    GWX_Lock(0);
    XSetWindowBackground(m->disp, m->win, Skywin.skycolor);
    GWX_Unlock();
    GWX_SelectInput(m, SKY_EVENTS);
    make_widgets(size.w);
    // Each opening starts on default_cat, which open_source then opens locally when the local
    // source is in use.
    Cat.catalog = Skywin.default_cat;
    open_source();
    Skywin.painter.reset(new GWX_XPainter(m->disp, m->win));
    // Camera defaults come before map_init because opening_scale reads Gcam.sx and the guider
    // areas.
    get_camera_defaults();
    map_init(opening_scale(size.h));
    Map.map_w = size.w;
    Map.map_h = size.h;
    return true;
}

void follow_instrument(Obs* obs);

void start_skywin()
{
    // Clears a fault left from an earlier opening, so that only a new one is reported when the
    // window closes.
    Stars.fault.clear();
    Skywin.alpha = Skywin.RAsave;
    Skywin.delta = Skywin.DECsave;
    // The sections of the instrument first, so that the first view fits its areas.
    if (Skyrun.obs) follow_instrument(Skyrun.obs);
    if (!create_skywin()) {
        closed_by_window();
        return;
    }
    Obs* obs = Skyrun.obs;
    // obs->angle is in radians; Skywin.pa is kept in degrees and map_pa as its negative in
    // radians.
    Skywin.pa = obs ? obs->angle * R2D : 0;
    Map.map_pa = -Skywin.pa * D2R;
    // Each guider starts with no selected star and an empty star table.
    for (guiderdata& g : Gcam.gdr) g.sel = -1, g.used = g.size = 0, g.tbl = nullptr;
    if (obs) fill_objects(obs);
    // skydraw bit 1 asks for a redraw and bit 2 for a new star list; 3 asks for both.
    Skywin.skydraw |= 3;
    if (Cat.catalog == CAT_SAO) std::printf(" >- Start skywin, catalog=%d\n", Cat.catalog);
}

// ---- Following the designer

void follow(Obs* obs)
{
    // Any change of the centre sets recent, which lights ReCenter, and asks for a new star list.
    const double ra = obs->ra * R2H, dec = obs->dec * R2D;
    if (ra != Skywin.alpha || dec != Skywin.delta) {
        Skywin.alpha = ra, Skywin.delta = dec;
        Skywin.recent = 1;
        Skywin.skydraw |= 3;
    }
    const double pa = obs->angle * R2D;
    // The remainder wraps the difference into plus or minus 180, so 359.99999 against -0.00001
    // counts as no change.
    if (std::fabs(std::remainder(pa - Skywin.pa, 360)) > 3e-5) {
        Skywin.pa = pa;
        Map.map_pa = -pa * D2R;
        Skywin.skydraw |= 3;
    }
    if (obs->ha != Skywin.hangl) Skywin.hangl = obs->ha, Skywin.skydraw |= 3;
    if (obs->equinox != Skywin.equinox) Skywin.equinox = obs->equinox, Skywin.skydraw |= 3;
    // A new reuse limit only needs a redraw, and only while the matching kind of object is
    // plotted.
    if (obs->reuseob != Skywin.reuseob) {
        Skywin.reuseob = obs->reuseob;
        if (Map.map_op) Skywin.skydraw |= 1;
    }
    if (obs->reuserf != Skywin.reuserf || obs->refsel != Skywin.refsel) {
        Skywin.reuserf = obs->reuserf, Skywin.refsel = obs->refsel;
        if (Map.map_ap) Skywin.skydraw |= 1;
    }
}

// The first section of a group's ring, from its current one on, whose name
// matches; the current one when none does.
section* matching(section* cur, const char* name)
{
    section* s = cur;
    do {
        // Stops at the first match, at a null next, or on coming back to cur.
        if (astrcmp(s->name, name) == 0) return s;
        s = s->next;
    } while (s && s != cur);
    return cur;
}

void follow_instrument(Obs* obs)
{
    const char* front = ObFrontN(obs);
    // Nothing is done when the front name is missing or unchanged, compared up to the buffer's
    // size less one.
    if (!front || std::strncmp(front, Skywin.front, sizeof Skywin.front - 1) == 0) return;
    // The first name seen (empty buffer) is only stored; later changes ask for a redraw.
    if (Skywin.front[0]) Skywin.skydraw |= 1;
    gwx_copy(Skywin.front, sizeof Skywin.front, front);
    // Without guider data the name is recorded but the sections stay as they are.
    if (!Gcam.GDAT) return;
    if (Gcam.GDAT->camera) Gcam.GDAT->camera = matching(Gcam.GDAT->camera, Skywin.front);
    if (Gcam.GDAT->guider) Gcam.GDAT->guider = matching(Gcam.GDAT->guider, Skywin.front);
    get_camera_defaults();
}

// ---- Drawing

void redraw_buttons()
{
    GWX_UpdateButton(&Skywin.zibut);
    GWX_UpdateButton(&Skywin.zobut);
    Button* b = &Skywin.rcbut;
    if (Skywin.recent) {
        // Changes the ReCenter button only when bit 16 of its flag disagrees with the wanted
        // state; it is lit while the view has moved from the saved centre.
        if (b->flag & 16) GWX_EnableButton(b);
        GWX_HighlightButton(b, 1);
    } else {
        GWX_HighlightButton(b, 0);
        if (!(b->flag & 16)) GWX_DisableButton(b, 16);
    }
}

void redraw_skytext(GWX_Painter& p)
{
    p.colour(GWX_BLACK);
    if (Stars.map_nstars < 1) {
        p.image_text(3, Map.map_h - 3,
                     Skywin.nstars < 0 ? " No stars: the star catalogue could not be read."
                                       : " No stars in this field.");
        return;
    }
    if (Stars.map_sel < 0) return;
    // Turns mapsel_type back into its button: type 1 gives 2, type 2 gives 1, anything else gives
    // 3.
    const int button = Skywin.mapsel_type == 1 ? 2 : Skywin.mapsel_type == 2 ? 1 : 3;
    const skytext t = compose_skytext(Stars.map_sel, button, sky_dlevel());
    if (sky_dlevel() > 1) {
        std::printf(" ..Buffer length = %d\n", (int)t.line.size());
        std::printf(" nfld: %s\n pfld: %s\n xfld: %s\n Buf: %s\n", t.name.c_str(), t.pos.c_str(), t.extra.c_str(),
                    t.line.c_str());
    }
    p.image_text(3, Map.map_h - 3, t.line.c_str());
}

void redraw_skywin(int recalc)
{
    MainWindow* m = &Skywin.skywin;
    // While unmapped, a requested recalculation is kept in recalc_on_map and done at the next
    // mapped redraw.
    if (!GWX_IsMapped(m->win)) {
        if (recalc) Skywin.recalc_on_map = 1;
        return;
    }
    GWX_UpdateMenu(&Skywin.camenu);
    GWX_UpdateMenu(&Skywin.fxmenu);
    redraw_buttons();
    if (recalc || Skywin.recalc_on_map) {
        GWX_BusyCursor(m->win);
        // nstars is the result of recalc_map; a negative value selects the unreadable-catalogue
        // message in redraw_skytext.
        Skywin.nstars = recalc_map(Skywin.alpha, Skywin.delta, Skywin.equinox, Map.map_w, Map.map_h);
        GWX_NormalCursor(m->win);
        Skywin.recalc_on_map = 0;
    }
    // The map is drawn first, then the information line, then the dashed overlays on top, then the
    // output is flushed.
    GWX_XPainter& p = *Skywin.painter;
    map_redraw(p, Map.maglim);
    redraw_skytext(p);
    map_overlays(p);
    GWX_Flush(m);
}

// ---- Widgets

void config_skywin(int w, int h)
{
    // A new size moves the widgets and asks only for a new star list; drawing waits until bit 1 is
    // set, as by an Expose.
    if (w == Map.map_w && h == Map.map_h) return;
    const places at = places_for(w);
    GWX_MoveMenu(&Skywin.fxmenu, at.features, 2);
    GWX_MoveButton(&Skywin.rcbut, at.recenter, 2);
    GWX_MoveButton(&Skywin.zobut, at.zoomout, 2);
    GWX_MoveButton(&Skywin.zibut, at.zoomin, 2);
    Map.map_w = w;
    Map.map_h = h;
    Skywin.skydraw |= 2;
}

void handle_rcbut()
{
    // Anything but a completed press (result 1) leaves the view as it is.
    if (GWX_HandleButton(&Skywin.rcbut) != 1) return;
    Skywin.alpha = Skywin.RAsave;
    Skywin.delta = Skywin.DECsave;
    if (Obs* obs = Skyrun.obs) {
        obs->ra = Skywin.RAsave * H2R;
        obs->dec = Skywin.DECsave * D2R;
        // As the next step reads them back, so that it sees no move.
        Skywin.alpha = obs->ra * R2H;
        Skywin.delta = obs->dec * R2D;
        // The optional callback tells the designer that the centre moved.
        if (Skyrun.centre_moved) Skyrun.centre_moved();
    }
    Skywin.recent = 0;
    Skywin.skydraw |= 3;
    GWX_ReleaseButton(&Skywin.rcbut);
}

// Button 1 gives 1.25, button 2 gives 1.5, and any other button gives 2.
double zoom_factor(int button) { return button == 1 ? 1.25 : button == 2 ? 1.5 : 2; }

// `held` is the mouse button that pressed, `button` the one it counts as.
void handle_zoom(Button* b, unsigned int held, int button, bool in)
{
    // Only bit 1 of the result counts as a press; the button is released before zooming.
    if (!(GWX_HandleButton3(b, (int)held) & 1)) return;
    GWX_ReleaseButton(b);
    // Zooming out stops at the catalogue's maximum scale. Otherwise adjust_scale keeps the new
    // scale within 0.2 and that maximum: from 12 with button 2 on USNO-A, 18 becomes 15.
    if (!in && is_maxscale()) return;
    Map.map_scale = in ? Map.map_scale / zoom_factor(button) : Map.map_scale * zoom_factor(button);
    adjust_scale();
    Skywin.skydraw |= 3;
}

void handle_camenu()
{
    const int c = GWX_HandleMenu(&Skywin.camenu);
    // A cancelled choice, or the current catalogue, changes nothing.
    if (c < 0 || c == Cat.catalog) return;
    // With the star server only the index changes. Locally the old catalogue is closed and the new
    // one opened, and the previous one is reopened when that fails; default_cat changes only on a
    // local success.
    if (Stars.USEXMLRPC == 3) {
        Cat.catalog = c;
        Skywin.camenu.sel = c;
        Stars.map_sel = -1;
        adjust_scale();
    } else {
        const int before = Cat.catalog;
        cat_close();
        if (cat_open(c)) {
            Skywin.camenu.sel = c;
            Skywin.default_cat = c;
            Stars.map_sel = -1;
            adjust_scale();
        } else {
            std::fprintf(stderr, "%s\n", strfmt("cat_open(%s) failed", Cat.root.c_str()).c_str());
            cat_open(before);
        }
    }
    GWX_UpdateMenu(&Skywin.camenu);
    Skywin.skydraw |= 3;
}

void handle_fxmenu()
{
    const int c = GWX_HandleMenu(&Skywin.fxmenu);
    if (c < 0 || c >= FX_COUNT) return;
    MenuEntry& e = Skywin.fxmenu.entry[c];
    // Toggles the entry: the new state is the opposite of its 0x80 check bit, the bit make_widgets
    // sets for entries that start on.
    const int on = !(e.flag & 0x80);
    GWX_CheckMenu(&Skywin.fxmenu, c, on);
    *features_of[c].flag = on;
    // Turning panning off returns the pan centre to zero.
    if (c == FX_PN && !on) Map.map_pcx = Map.map_pcy = 0;
    Skywin.skydraw |= 3;
}

void launch_viewer(int star)
{
    const CATstar& s = Stars.maplist[star];
    double a, d;
    // The star is precessed from its catalogue's equinox to 2000 for the survey address.
    hdprec(&a, &d, 2000, s.alpha, s.delta, cat_equ[Cat.catalog]);
    view_start(viewer_program(), survey_address(a, d));
}

void handle_mapsel(int x, int y, int button, unsigned int state)
{
    // mapsel_type records button 2 as 1, button 1 as 2 and button 3 as 3; redraw_skytext turns it
    // back.
    if (button < 1 || button > 3) return;
    Skywin.mapsel_type = button == 2 ? 1 : button == 1 ? 2 : 3;
    Obs* obs = Skyrun.obs;
    // With panning on, button 2 moves the pan centre. Otherwise it moves the observation to the
    // clicked point, precessed from the map's equinox to the observation's, and tells the
    // designer.
    if (button == 2) {
        const vect2 p = map_fpxy(x, y);
        if (Map.map_pn) {
            Map.map_pcx = p.x, Map.map_pcy = p.y;
            Skywin.skydraw |= 3;
            return;
        }
        if (!obs) return;
        vec2sph(&obs->ra, &obs->dec, prec(obs->equinox, unproj(p), Map.map_eq));
        if (Skyrun.centre_moved) Skyrun.centre_moved();
        sky_changed();
        return;
    }
    const int star = map_get_closest_star(x, y);
    // Control with button 3 opens a survey image of the nearest star and leaves the selection as
    // it is.
    if (button == 3 && (state & ControlMask)) {
        if (star >= 0) launch_viewer(star);
        return;
    }
    // A click far from any star clears the selection without asking for a redraw; button 1 also
    // offers the star to map_guideset.
    Stars.map_sel = star;
    if (button == 1) map_guideset(star, 1);
    if (star >= 0) Skywin.skydraw |= 1;
}

// ---- Events

bool on_press(const XEvent& ev)
{
    const XButtonEvent& e = ev.xbutton;
    // Shift makes any button count as 2, while the button actually pressed still reaches the zoom
    // handler.
    const int button = (e.state & ShiftMask) ? 2 : (int)e.button;
    if (e.window == Skywin.zibut.win)
        handle_zoom(&Skywin.zibut, e.button, button, true);
    else if (e.window == Skywin.zobut.win)
        handle_zoom(&Skywin.zobut, e.button, button, false);
    else if (e.window == Skywin.rcbut.win)
        handle_rcbut();
    else if (e.window == Skywin.skywin.win)
        handle_mapsel(e.x, e.y, button, e.state);
    else if (e.window == Skywin.camenu.win)
        handle_camenu();
    else if (e.window == Skywin.fxmenu.win)
        handle_fxmenu();
    return true;
}

bool pending(Display* d)
{
    GWX_Lock(0);
    // Counts only events already queued, without reading from the connection.
    const int n = XEventsQueued(d, QueuedAlready);
    GWX_Unlock();
    return n > 0;
}

bool on_expose(const XEvent& ev)
{
    // Only the last Expose of a series (count 0) asks for a redraw.
    if (ev.xexpose.window == Skywin.skywin.win && ev.xexpose.count <= 0) Skywin.skydraw |= 1;
    return true;
}

bool on_destroy(const XEvent& ev)
{
    // Destruction of other windows is ignored; for the sky window, false stops the event loop.
    if (ev.xdestroywindow.window != Skywin.skywin.win) return true;
    close_window(true);
    std::printf(" *Sky window closed.  Event = %d.\n", ev.type);
    return false;
}

bool on_configure(const XEvent& ev)
{
    // A resize is applied only when no further event is queued, so a burst of resizes is handled
    // once.
    if (ev.xconfigure.window == Skywin.skywin.win && !pending(Skywin.skywin.disp))
        config_skywin(ev.xconfigure.width, ev.xconfigure.height);
    return true;
}

bool on_dead(const XEvent&)
{
    // A lost connection closes without asking the server, clears the quit and save state and marks
    // the window inactive.
    close_window(true);
    Stars.map_savn = 0;
    Skywin.map_kd = 0;
    closed_by_window();
    return false;
}

bool on_unknown(const XEvent& ev)
{
    if (Skywin.unknown.count(ev.type))
        std::fprintf(stderr, "%s\n", strfmt("unknown sky event '%d'", ev.type).c_str());
    return true;
}

// A window manager's close is "Quit Window": the next step closes it.
bool on_client(const XEvent& ev)
{
    // Client messages other than a close request are treated like unknown events.
    if (!GWX_IsCloseRequest(&Skywin.skywin, &ev)) return on_unknown(ev);
    Skywin.map_kd = 1;
    return true;
}

bool ignore(const XEvent&) { return true; }

// Types not listed go to on_unknown; the ignored types return true so that the loop goes on.
constexpr GWX_EventTable<bool> events{
    on_unknown,
    {{ButtonPress, on_press}, {Expose, on_expose}, {DestroyNotify, on_destroy}, {ConfigureNotify, on_configure},
     {GWX_DEAD, on_dead}, {ClientMessage, on_client}, {KeyPress, ignore}, {ButtonRelease, ignore},
     {MotionNotify, ignore}, {EnterNotify, ignore}, {LeaveNotify, ignore}, {UnmapNotify, ignore},
     {MapNotify, ignore}, {ReparentNotify, ignore}, {MappingNotify, ignore}}};

// Handles one event; false when the window went away.
bool on_event(const XEvent& ev)
{
    if (!events.dispatch(ev)) return false;
    Skywin.unknown.next();
    return true;
}

}  // namespace

void reset_skywin()
{
    Skywin = skywindow{};
    // The default catalogue is USNO-A, and the hour angle starts at -99, which the first follow
    // compares against.
    Skywin.default_cat = CAT_USNO_AO;
    Skywin.hangl = -99;
}

namespace {
// A static object runs reset_skywin at start-up; Skywin is defined earlier in this file, so it is
// already built.
struct skywinstart {
    skywinstart() { reset_skywin(); }
} skywinstart_now;
}  // namespace

void init_gcenter()
{
    const Obs* obs = Skyrun.obs;
    if (!obs) return;
    // Saves the observation's centre as the ReCenter target; a lit button is unlit with a redraw.
    Skywin.RAsave = obs->ra * R2H;
    Skywin.DECsave = obs->dec * R2D;
    if (Skywin.recent) Skywin.skydraw |= 1;
    Skywin.recent = 0;
}

void kill_skywin()
{
    // Closes only an open window; Skyrun.skywin_active is left as it is.
    if (is_open()) close_window(false);
}

std::string no_stars_text(const std::string& fault, const std::vector<std::string>& tried, const char* catpath)
{
    // The CATPATH text is cut to CATROOT_MAX characters.
    const std::string named = catpath ? strfmt("CATPATH \"%.*s\"", CATROOT_MAX, catpath) : "CATPATH is not set";
    std::string at;
    // For the tried paths a, b and c this gives "a", "b" or "c", each in quotes.
    for (size_t i = 0; i < tried.size(); ++i)
        at += (i == 0 ? "\"" : i + 1 == tried.size() ? " or \"" : ", \"") + tried[i] + "\"";
    return strfmt("Internet catalog service not available, and no local catalog opened at %s (%s): "
                  "the sky window has no stars to show. %s.",
                  at.c_str(), named.c_str(), fault.c_str());
}

int skywin_handle(int* sleeptime)
{
    // Order matters: finished viewers are collected, a quit request clears the active flag, and
    // the window is then opened or closed to match the flag before any events are read.
    view_reap();
    if (Skywin.map_kd) Skywin.map_kd = Skyrun.skywin_active = 0;
    if (!Skyrun.skywin_active) Stars.map_savn = 0;
    if (!is_open() && Skyrun.skywin_active) start_skywin();
    if (is_open() && !Skyrun.skywin_active) {
        close_window(false);
        if (Skyrun.closed) Skyrun.closed();
        // A service fault closed it: the local catalogue had not opened either.
        const std::string fault = Stars.fault;
        Stars.fault.clear();
        // The alert is sent only when a fault was recorded and a tell callback is set.
        if (!fault.empty() && Skyrun.tell)
            Skyrun.tell(SKY_ALERT, no_stars_text(fault, Cat.tried, std::getenv("CATPATH")).c_str());
        return 0;
    }
    if (!is_open()) return 0;
    // Changes made in the designer are applied before the window's events are read.
    if (Obs* obs = Skyrun.obs) {
        follow(obs);
        follow_instrument(obs);
    }
    int count = 0;
    XEvent ev;
    // Reads events until GWX_AutoEvent has none left or a handler reports the window gone; the
    // result counts the events, plus one for a redraw.
    while (GWX_AutoEvent(&Skywin.skywin, &ev, sleeptime)) {
        ++count;
        if (!on_event(ev)) return count;
    }
    // Only bit 1 draws; bit 2 alone waits for it.
    if (!(Skywin.skydraw & 1)) return count;
    redraw_skywin(Skywin.skydraw & 2);
    Skywin.skydraw = 0;
    return count + 1;
}

// ---- Size

skysize sky_size(int sw, int sh)
{
    skysize s;
    // The window fills the screen less the spare margins, capped at SKY_W by SKY_H and never below
    // 1 pixel. The minimum never exceeds that size, and the maximum is never below it.
    s.w = std::max(1, std::min(SKY_W, sw - SKY_SPARE_W));
    s.h = std::max(1, std::min(SKY_H, sh - SKY_SPARE_H));
    s.min_w = std::min(SKY_MIN_W, s.w);
    s.min_h = std::min(SKY_MIN_H, s.h);
    s.max_w = std::max(s.w, sw);
    s.max_h = std::max(s.h, sh - SKY_SPARE_H);
    return s;
}

// ---- Scales

double max_scale(int cat)
{
    // The largest scale in arcsec per pixel: 200 for GSC and GSC+, 40 for USNO-SA, 15 for USNO-A,
    // and 1200 for the others.
    switch (cat) {
    case CAT_GSC:
    case CAT_GSCP:
        return 200;
    case CAT_USNO_SA:
        return 40;
    case CAT_USNO_AO:
        return 15;
    default:
        return 1200;
    }
}

void adjust_scale() { Map.map_scale = std::clamp(Map.map_scale, 0.2, max_scale(Cat.catalog)); }

int is_maxscale() { return Map.map_scale >= max_scale(Cat.catalog); }

double opening_scale(int h)
{
    // The scale fits either half of Gcam.sx or 1.2 times the guider extent into the window height,
    // whichever needs more. For h 600, sx 3600 and extent 2000: max(3, 4) = 4, which is within the
    // limits.
    const double s = std::max(0.5 * Gcam.sx / h, 1.2 * guider_extent() / h);
    return std::clamp(s, 0.2, max_scale(Cat.catalog));
}

// ---- Information line

skytext compose_skytext(int star, int button, int dlevel)
{
    skytext t;
    // An index outside the list gives empty text.
    if (star < 0 || star >= Stars.map_nstars) return t;
    const CATstar& s = Stars.maplist[star];
    char name[64], a[32], d[32];
    cat_create_name(name, Cat.catalog, s.id);
    double ra, dec;
    // The position is shown in the observation's equinox, or in the catalogue's when there is no
    // observation.
    const double eq = Skyrun.obs ? Skyrun.obs->equinox : cat_equ[Cat.catalog];
    hdprec(&ra, &dec, eq, s.alpha, s.delta, cat_equ[Cat.catalog]);
    t.pos = strfmt(" %s %s", alpha_str(a, ra), delta_str(d, dec));
    const bool single = Gcam.nguiders <= 0;
    // find_guider works on Stars.map_sel, so the star is put there for the call and the old
    // selection restored after.
    const int saved = Stars.map_sel;
    Stars.map_sel = star;
    vect2 v{0, 0}, off{0, 0};
    const int g = find_guider(&v, &off);
    Stars.map_sel = saved;
    std::string note;  // " Faint!" or " Bright!"
    // g is 1-based and 0 means outside every guider. Limits apply with a single field or inside a
    // guider, and "Bright!" wins when both limits are crossed.
    if (single || g > 0) {
        const float faint = single ? Gcam.g_maglimit : Gcam.gdr[g - 1].mag;
        const float bright = single ? Gcam.g_brightlim : Gcam.gdr[g - 1].bmag;
        if (s.mag > faint) note = " Faint!";
        if (s.mag < bright) note = " Bright!";
    }
    if (single) {
        t.name = dlevel > 0 ? strfmt("%s,%.8s,V=%.1f", name, s.spc, s.mag) : strfmt("%s V=%.1f", name, s.mag);
        if (dlevel > 0) t.extra = strfmt(" x=%.2f, y=%.2f", v.x, v.y);
        if (button == 1 && g == 0) t.extra += " OUT OF FIELD";
    } else {
        t.name = dlevel > 0 ? strfmt("%d:%s,%s,V=%.2f", star, name, s.spc, s.mag)
                            : strfmt("%d:%s %s V=%.2f", star, name, s.spc, s.mag);
        if (g == 0)
            t.extra = " OUT OF FIELD";
        else if (dlevel > 0 && (Gcam.gdr[g - 1].mode & 1))
            t.extra = strfmt(" G=%d r=%.1f a=%.1f  gx=%.1f gy=%.1f", g, v.x, v.y, off.x, off.y);
        else if (dlevel > 0)
            t.extra = strfmt(" G=%d dx=%.1f dy=%.1f", g, v.x, v.y);
    }
    // The note goes with the position for button 2 and a single field; otherwise it goes with the
    // extra text.
    if (button == 2 && single)
        t.pos += note;
    else
        t.extra += note;
    // Button 2 shows name and position, button 1 with a single field shows name and extra text,
    // and anything else shows all three.
    if (button == 2)
        t.line = t.name + t.pos;
    else if (button == 1 && single)
        t.line = t.name + t.extra;
    else
        t.line = t.name + t.pos + t.extra;
    return t;
}

// ---- Colours

unsigned long get_named_color(const char* name, unsigned long dflt)
{
    // Without an application, or when a lookup or allocation fails, dflt is returned.
    if (!gwx_app) return dflt;
    Display* d = gwx_app->disp;
    XColor exact, shown;
    GWX_Lock(0);
    unsigned long px = dflt;
    // Above 8 bits of depth the colour is dimmed to 97.5%, so red 65535 becomes 63896; otherwise
    // the named colour is allocated as it stands.
    if (gwx_app->vdepth > 8) {
        if (XLookupColor(d, gwx_app->cmap, name, &exact, &shown)) {
            exact.red = (unsigned short)(exact.red * 0.975);
            exact.green = (unsigned short)(exact.green * 0.975);
            exact.blue = (unsigned short)(exact.blue * 0.975);
            exact.flags = DoRed | DoGreen | DoBlue;
            if (XAllocColor(d, gwx_app->cmap, &exact)) px = exact.pixel;
        }
    } else if (XAllocNamedColor(d, gwx_app->cmap, name, &shown, &exact)) {
        px = shown.pixel;
    }
    GWX_Unlock();
    return px;
}
