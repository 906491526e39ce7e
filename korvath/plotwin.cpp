// The plot window: the finished observation drawn in world millimetres, the mask
// with its slits and markers or the detector with every spectrum footprint, and
// the loop that zooms, re-centres, locates and switches views until closed.
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/textform.h"
#include "core/vecmath.h"
#include "engine/footprint.h"
#include "engine/skypos.h"
#include "korvath.h"
#include "optics/classify.h"
#include "gwx/handlers.h"
#include "plotwin.h"
#include "core/constants.h"

namespace {

// Milliseconds handed to GWX_AutoEvent and GWX_Sleep by the loop in pwin: the wait starts at 100,
// with step 20 and limit 200.
constexpr int SLEEP_START = 100, SLEEP_STEP = 20, SLEEP_MAX = 200;  // ms
constexpr int MARK = 3;  // pixels: object markers and edge ends

// The window on the toolkit: its records, the loop's flags and the redraw clock.
struct plotwindow {
    Application* app = nullptr;
    MainWindow mwin{};
    Window win = 0;
    GC gc = nullptr;
    GfC gc2{};
    // setup_window sets previous on every redraw and open_window backdates it; on_expose measures
    // its 3-second span from it as well.
    timeval previous{}, current{};  // the last window clear, the last time check
    // done ends the loop in pwin; iconized, set on UnmapNotify and cleared on MapNotify, removes
    // the located-text bit from redraw requests.
    int done = 0, iconized = 0;
    Button dunbut{}, zibut{}, zobut{}, rzbut{};
    Menu vmenu{};
    // Rings built by MakeMButton and MakeMenu in make_controls, released node by node with free in
    // close_window.
    bble* butlist = nullptr;
    mble* winlist = nullptr;  // the View menu's block
    // A connection lost during the run: the library's may be gone too, and closing
    // it would end the program on the spot.
    bool lost = false;
    // Set by a configure another client sent (a window manager's): the Expose that
    // follows it within 3 s is not redrawn.
    int noexpose = 0;
};
// There is one plot window per process, so its toolkit records live in this single object, as the
// view state lives in Plot.
plotwindow Pw;

Display* disp() { return Pw.mwin.disp; }

// World mm to pixels in the current view; sy uses the negative BY, so larger y lands higher in the
// window.
int sx(double x) { return scale(Plot.V.BX, Plot.V.ZX, x, Plot.cwx); }
int sy(double y) { return scale(Plot.V.BY, Plot.V.ZY, y, Plot.cwy); }

void text(GC g, int x, int y, const char* s)
{
    XDrawString(disp(), Pw.win, g, x, y, s, (int)strlen(s));
}

}  // namespace

// ---- Primitives

GC gcsetup(GC g, unsigned long colour)
{
    // Every drawing call goes through here because all of them share Pw.gc, so the colour and the
    // 1-pixel solid line are set anew each time.
    XSetForeground(disp(), g, colour);
    XSetLineAttributes(disp(), g, 1, LineSolid, CapRound, JoinRound);
    return g;
}

// Time in seconds since then; now becomes the present.
double tsince(const timeval& then, timeval* now)
{
    gettimeofday(now, nullptr);
    // Both fields are subtracted separately: then 5.900000 s and now 6.100000 s give 1 + (-0.8) =
    // 0.2 s.
    return (now->tv_sec - then.tv_sec) + (now->tv_usec - then.tv_usec) * 1e-6;
}

void vect(unsigned long colour, double x1, double y1, double x2, double y2)
{
    XDrawLine(disp(), Pw.win, gcsetup(Pw.gc, colour), sx(x1), sy(y1), sx(x2), sy(y2));
}

void v2line(unsigned long colour, vect2 a, vect2 b) { vect(colour, a.x, a.y, b.x, b.y); }

void cross(unsigned long colour, double x, double y, int r, int type)
{
    const int px = sx(x), py = sy(y);
    GC g = gcsetup(Pw.gc, colour);
    if (type == 0) {
        XDrawLine(disp(), Pw.win, g, px, py - r, px, py + r);
        XDrawLine(disp(), Pw.win, g, px - r, py, px + r, py);
    } else {
        XDrawLine(disp(), Pw.win, g, px - r, py - r, px + r, py + r);
        XDrawLine(disp(), Pw.win, g, px - r, py + r, px + r, py - r);
    }
}

// A circle of radius r pixels about pixel (x, y).
void arc(unsigned long colour, int x, int y, int r, int type)
{
    const arcbox b = arc_box(x, y, r);
    GC g = gcsetup(Pw.gc, colour);
    if (type)
        XFillArc(disp(), Pw.win, g, b.x, b.y, b.w, b.h, 0, 360 * 64);
    else
        XDrawArc(disp(), Pw.win, g, b.x, b.y, b.w, b.h, 0, 360 * 64);
}

void scircle(unsigned long colour, vect2 p, double r, int type)
{
    // The radius in mm becomes pixels through scale with zero 0 and centre 0: 5 mm at 2 pixels per
    // mm gives 10 pixels, limited like any offset.
    arc(colour, sx(p.x), sy(p.y), scale(Plot.V.BX, 0, r, 0), type);
}

void fcircle(unsigned long colour, vect2 p, int r, int type) { arc(colour, sx(p.x), sy(p.y), r, type); }

void rectangle(unsigned long colour, double x1, double x2, double y1, double y2)
{
    // The arguments are the x range and then the y range, not two corner points.
    quadralat(colour, {x1, y1}, {x1, y2}, {x2, y2}, {x2, y1});
}

void quadralat(unsigned long colour, vect2 p1, vect2 p2, vect2 p3, vect2 p4)
{
    v2line(colour, p1, p2);
    v2line(colour, p2, p3);
    v2line(colour, p3, p4);
    v2line(colour, p4, p1);
}

// ---- Window layout and redraw

void set_sizes(const XWindowAttributes& att)
{
    place_sizes(att.width, att.height);
    MoveButton(&Plot.dbfield);
    MoveButton(&Plot.rzfield);
}

void setup_window()
{
    // previous moves on every call, skipped or not, so in a run of events each closer than 80 ms
    // to the last one only the first clears.
    const double since = tsince(Pw.previous, &Pw.current);
    Pw.previous = Pw.current;
    const int pressed = Plot.bpressed;
    Plot.bpressed = 0;
    const redraw_kind k = throttle(since, pressed);
    // A skip only leaves the window uncleared; pwin still calls draw_window, which draws over what
    // is there.
    if (k == REDRAW_SKIP) return;
    if (k == REDRAW_NOTED) printf(" *Redraw window after %.3f seconds\n", since);
    XClearWindow(disp(), Pw.win);
    for (Button* b : {&Pw.dunbut, &Pw.zibut, &Pw.zobut, &Pw.rzbut}) GWX_UpdateButton(b);
    DrawMenu(&Plot.vfield);
}

void handle_vmenu(void* param)
{
    // on_press passes null, which counts as a button action, so the redraw after a menu choice is
    // never throttled.
    if (!param) Plot.bpressed = 1;
    const int choice = GWX_HandleMenu(&Pw.vmenu);
    pick_view(choice);
    // The menu shows w_active rather than the raw choice, so a choice outside the two views leaves
    // the current one marked.
    Pw.vmenu.sel = Plot.w_active;
    GWX_UpdateMenu(&Pw.vmenu);
    // The background of the newly chosen view shows at the next XClearWindow.
    XSetWindowBackground(disp(), Pw.win, Plot.V.color);
}

// ---- Drawing of the observation

namespace {

bool names(const Obs* ob) { return ob->Flag & OF_PLOTNAMES; }
bool inches(const Obs* ob) { return ob->Flag & OF_INCHES; }

template <class F>
void each_object(Obs* ob, F f)
{
    objq* q = ob->ob;
    while (q) {
        f(q);
        // The objects form a ring; the walk stops when next comes back to the head, and a null
        // head draws nothing.
        q = q->next == ob->ob ? nullptr : q->next;
    }
}

void draw_slit(unsigned long colour, vect2 c, const slit& s)
{
    const vect2 w = wslit(s), l = lslit(s), r = rslit(s);
    switch (s.shape) {
    case RECTANGLE:
        // Corners c+w+l, c+w+r, c+r-w and c+l-w, in order round the slit.
        quadralat(colour, sum2vect(c, sum2vect(w, l)), sum2vect(c, sum2vect(w, r)),
                  sum2vect(c, sub2vect(r, w)), sum2vect(c, sub2vect(l, w)));
        break;
    case SQUARE: {
        // d is w turned by a quarter turn, (x, y) to (y, -x), so the four corners are c plus or
        // minus w plus or minus d.
        const vect2 d = {w.y, -w.x};
        quadralat(colour, sum2vect(c, sub2vect(w, d)), sum2vect(c, sum2vect(w, d)),
                  sub2vect(c, sub2vect(w, d)), sub2vect(c, sum2vect(w, d)));
        break;
    }
    case CIRCLE:
        scircle(colour, c, s.width / 2, 0);
        break;
    default:
        break;
    }
}

void draw_outline(Obs* ob, int mtype)
{
    const outline o = mask_outline(mtype);
    if (o.kind == outline::CIRCLE) scircle(Pw.app->red, {0, 0}, o.r, 0);
    if (o.kind == outline::BOX) rectangle(Pw.app->red, -o.hx, o.hx, -o.hy, o.hy);
    const element* f = ob->Frontend;
    // Subfield boxes are drawn in orange only on a QUILL mask whose front end is a Subfield
    // element with data.
    if (mtype != M_quill || !f || type_of(f->kw) != Subfield || !f->data) return;
    const sfset* sf = static_cast<const sfset*>(f->data);
    for (int i = 0; sf->s && i < sf->n; i++) {
        const bbox& b = sf->s[i].field;
        rectangle(Pw.app->orange, b.x.lo, b.x.hi, b.y.lo, b.y.hi);
    }
}

void draw_mask(Obs* ob)
{
    const int mtype = MaskIndx(ob);
    draw_outline(ob, mtype);
    each_object(ob, [&](objq* q) {
        // Gap entries appear only when names are plotted.
        if (q->type == OBJ_GAP && !names(ob)) return;
        const bool active = q->flag & OBF_ACTIVE;
        if (active) {
            draw_slit(Pw.app->blue, q->smpos, q->slit);
            if (mtype == M_quill) draw_slit(Pw.app->green, q->fpos, q->islit);
            if (names(ob)) ob_label(q->smpos, q->dat.name);
        }
        const bool wing = q->flag & OBF_WING;
        // Inactive objects still get a marker: an open circle for a wing hole, a filled one
        // otherwise; green for wings and OBJ_OBJECT entries, orange for the rest.
        const int fill = wing ? 0 : 1;
        fcircle(wing || q->type == OBJ_OBJECT ? Pw.app->green : Pw.app->orange, q->smpos, MARK, fill);
        // On a QUILL mask an active entry that is neither a gap nor an area also gets a red marker
        // at its focal-plane position fpos.
        if (mtype == M_quill && active && q->type != OBJ_GAP && q->type != OBJ_AREA) {
            fcircle(Pw.app->red, q->fpos, MARK, fill);
            if (names(ob)) ob_label(q->fpos, q->dat.name);
        }
    });
}

void draw_detector(Obs* ob)
{
    if (const detector* d = ob->Detect)
        rectangle(Pw.app->black, d->bb.x.lo, d->bb.x.hi, d->bb.y.lo, d->bb.y.hi);
    each_object(ob, [&](objq* q) {
        // Entries without a val or sod are skipped; a gap's spectrum is drawn as its black
        // bounding box, others in blue when active and brown when not, and each image in the img
        // chain in green.
        if (!q->val || !q->val->sod) return;
        spect* s = q->val->sod;
        if (q->type == OBJ_GAP) {
            plot_spect(s, Pw.app->black, 1);
        } else {
            plot_spect(s, (q->flag & OBF_ACTIVE) ? Pw.app->blue : Pw.app->brown, 0);
            if (names(ob)) ob_label(s->center, q->dat.name);
        }
        for (spect* x = q->val->img; x; x = x->next) plot_spect(x, Pw.app->green, 0);
    });
}

void draw_scale_bar(Obs* ob)
{
    const scalebar b = scale_bar(Plot.V.BX, Plot.wx, Plot.wy, inches(ob));
    // Nothing is drawn for the empty bar scale_bar returns at a zero or NaN scale.
    if (b.n <= 0 && b.label.empty()) return;
    GC g = gcsetup(Pw.gc, Pw.app->black);
    XDrawLine(disp(), Pw.win, g, b.x0, b.y0, b.x0 + b.n, b.y0);
    XDrawLine(disp(), Pw.win, g, b.x0, b.y0 - 3, b.x0, b.y0 + 3);
    XDrawLine(disp(), Pw.win, g, b.x0 + b.n, b.y0 - 3, b.x0 + b.n, b.y0 + 3);
    text(g, b.lx, b.ly, b.label.c_str());
}

// The sky position of the view centre: right ascension in hours, declination in
// degrees.
void draw_centre(Obs* ob)
{
    GC g = gcsetup(Pw.gc, Pw.app->black);
    text(g, Plot.cwx + 8, 64, centre_text(Plot.V.ZX, Plot.V.ZY, inches(ob)).c_str());
    if (Plot.w_active != MASK) return;
    double ra, dec;
    // Only the mask view has a sky position; ra and dec come back in radians, so 12/PI gives hours
    // and 180/PI degrees.
    unmaskvect(ob, {Plot.V.ZX, Plot.V.ZY}, &ra, &dec);
    char a[32], d[32], t[72];
    sexigw(a, ra * 12 / PI, 3, 3);
    sexigw(d, dec * 180 / PI, 3, 2);
    snprintf(t, sizeof t, "%s  %s", a, d);
    text(g, Plot.cwx + 8, 75, t);
}

}  // namespace

void plot_edge(const sp_edge& e, unsigned long colour)
{
    v2line(colour, e.r, e.p);
    v2line(colour, e.p, e.u);
    fcircle(Pw.app->red, e.r, MARK, 0);
    fcircle(Pw.app->blue, e.u, MARK, 0);
    fcircle(Pw.app->green, e.p, MARK, 0);
}

void plot_spect(spect* s, unsigned long colour, int type)
{
    if (type) {
        rectangle(colour, s->bb.x.lo, s->bb.x.hi, s->bb.y.lo, s->bb.y.hi);
        return;
    }
    v2line(colour, s->e1.r, s->e2.r);
    plot_edge(s->e1, colour);
    v2line(colour, s->e1.u, s->e2.u);
    plot_edge(s->e2, colour);
    fcircle(colour, s->center, 2, 0);
}

void ob_label(vect2 p, const char* name)
{
    if (!name) return;
    const int n = (int)strlen(name);
    XSetForeground(disp(), Pw.gc2.gc, Pw.app->black);
    XDrawString(disp(), Pw.win, Pw.gc2.gc, sx(p.x) - 3 * n, sy(p.y) - 4, name, n);
}

void draw_window(Obs* ob, int request)
{
    GC g = gcsetup(Pw.gc, Pw.app->black);
    // The four edge ticks mark the plot centre (cwx, cwy), while the cross marks the world origin.
    XDrawLine(disp(), Pw.win, g, 0, Plot.cwy, 20, Plot.cwy);
    XDrawLine(disp(), Pw.win, g, Plot.wx, Plot.cwy, Plot.wx - 20, Plot.cwy);
    XDrawLine(disp(), Pw.win, g, Plot.cwx, 50, Plot.cwx, 70);
    XDrawLine(disp(), Pw.win, g, Plot.cwx, Plot.wy, Plot.cwx, Plot.wy - 20);
    cross(Pw.app->black, 0, 0, 8, 0);
    if (Plot.w_active == MASK)
        draw_mask(ob);
    else
        draw_detector(ob);
    draw_scale_bar(ob);
    draw_centre(ob);
    // Bit 2 of the request comes from a button-3 locate in handle_location; pwin clears it while
    // iconised.
    if (request & 2) text(gcsetup(Pw.gc, Pw.app->black), 7, Plot.wy - 4, Plot.locbuf);
    XFlush(disp());
}

// ---- Opening and the event loop

namespace {

constexpr long PLOT_EVENTS = KeyPressMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                             StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask;

// The library's own connection lost: the X server went away. (A window's own
// connection that is lost, as xkill does it, closes only that window, through the
// dispatcher.) The run ends as a window failure; the files written so far stay.
int server_lost(Display* d)
{
    // A lost connection other than the library's goes to the library's own handler; the library's
    // ends the process here with KV_NOWINDOW.
    if (!gwx_app || d != gwx_app->disp) return gwx_fatal_error_handler(d);
    gwx_fatal_note(d);
    fprintf(stderr, " ** The X server \"%s\" went away; the run ends here, the files written so far stay.\n",
            gwx_app->xserver);
    exit(KV_NOWINDOW);
}

bool open_lib()
{
    const char* name = getenv("DISPLAY");
    // An unset DISPLAY is passed as an empty name.
    if (!name) name = "";
    // The library is opened once per process and reused by each later file's window; pwin_close
    // closes it after all files.
    if (gwx_app) {
        Pw.app = gwx_app;
        return true;
    }
    if (DUV_OpenLib(name, GWX_VERSION)) {
        Pw.app = gwx_app;
        GWX_SetFatalErrorHandler(server_lost);
        return true;
    }
    gwx_nodisplay(name, "\"korvath -s\" to make the masks without one");
    return false;
}

void read_sizes()
{
    XWindowAttributes att;
    if (XGetWindowAttributes(disp(), Pw.win, &att)) set_sizes(att);
}

void make_controls()
{
    // Emptying the records first keeps window ids left from an earlier file's window from matching
    // in on_press or is_button.
    Pw.zibut = Pw.zobut = Pw.rzbut = Pw.dunbut = Button{};
    Pw.vmenu = Menu{};
    const std::pair<butblock*, Button*> bs[] = {{&Plot.zifield, &Pw.zibut}, {&Plot.zofield, &Pw.zobut},
                                                {&Plot.rzfield, &Pw.rzbut}, {&Plot.dbfield, &Pw.dunbut}};
    for (const auto& [b, u] : bs) {
        b->mwin = &Pw.mwin;
        b->bu = u;
        MakeMButton(&Pw.butlist, b);
    }
    Plot.vfield.mwin = &Pw.mwin;
    Plot.vfield.mu = &Pw.vmenu;
    MakeMenu(&Pw.winlist, &Plot.vfield);
    GWX_AddMenuEntry(&Pw.vmenu, "Mask", 0);
    GWX_AddMenuEntry(&Pw.vmenu, "Detector", 0);
    Pw.vmenu.sel = Plot.w_active;
    GWX_UpdateMenu(&Pw.vmenu);
}

// Opens the window and its controls; false when no window could be opened.
bool open_window(Obs* ob, int view)
{
    timeval now;
    // Backdating previous by 9 s makes the first redraw plain, neither skipped nor noted; the test
    // only ever moves previous forward.
    if (tsince(Pw.previous, &now) > 0) Pw.previous = now;
    Pw.previous.tv_sec -= 9;
    char icon[32], name[80];
    // The icon name is "dbP" and up to 8 characters of the observation file name.
    snprintf(icon, sizeof icon, "%s %.8s", "dbP", ob->fname);
    snprintf(name, sizeof name, "(%s) %s (V%s)", icon, "Korvath Debug", "2.13");
    if (!open_lib()) return false;
    // Hunit must be set before read_sizes, whose place_sizes turns pixels into grid columns
    // through xloci.
    Hunit = Vunit = 3;
    Pw.mwin = MainWindow{};
    XSizeHints hints{};
    Pw.win = GWX_OpenMainWindow(&Pw.mwin, GWX_MIDRIGHT, 550, 600, &hints, name, icon, 0);
    if (!Pw.win) {
        fprintf(stderr, "%s: GWX_OpenMainWindow(%s) failed\n", "Interface", Pw.app->xserver);
        return false;
    }
    GWX_SelectInput(&Pw.mwin, PLOT_EVENTS);
    Pw.gc = GWX_CreateGfC(&Pw.mwin, "lucidatypewriter", "bold", 14).gc;
    Pw.gc2 = GWX_CreateGfC_Ext(disp(), "lucidatypewriter", "medium", 11);
    // The window opens at 550 by 600; these limits, 400 to 1100 wide and 450 to 1050 high, take
    // effect through GWX_SetMainWindowProperties.
    hints.min_width = 400;
    hints.min_height = 450;
    hints.max_width = 1100;
    hints.max_height = 1050;
    hints.flags |= PMinSize | PMaxSize;
    GWX_SetMainWindowProperties(&Pw.mwin, name, icon, &hints);
    read_sizes();
    // The views are set after read_sizes because their scale divides Plot.wx by the view span.
    init_views(MaskIndx(ob), view, Pw.app->lemon, Pw.app->ivory);
    XSetWindowBackground(disp(), Pw.win, Plot.V.color);
    make_controls();
    return true;
}

template <class N>
N* empty_ring(N* ring)
{
    for (N* p = ring; p;) {
        // next is read before the node is freed; the ring ends where next returns to its head.
        N* n = p->next == ring ? nullptr : p->next;
        free(p);
        p = n;
    }
    return nullptr;
}

void close_window()
{
    // gc2 was created through the _Ext call, apart from mwin, so its font and GC are freed here by
    // hand.
    if (Pw.gc2.gc) {
        if (Pw.gc2.f_struct) XFreeFont(disp(), Pw.gc2.f_struct);
        XFreeGC(disp(), Pw.gc2.gc);
    }
    Pw.gc2 = GfC{};
    GWX_CloseMainWindow(&Pw.mwin);
    Pw.butlist = empty_ring(Pw.butlist);
    Pw.winlist = empty_ring(Pw.winlist);
    // Clearing these leaves Plot with no pointers into records of a closed window.
    for (butblock* b : {&Plot.zifield, &Plot.zofield, &Plot.rzfield, &Plot.dbfield})
        b->bu = nullptr, b->mwin = nullptr;
    Plot.vfield.mu = nullptr;
    Plot.vfield.mwin = nullptr;
}

bool is_button(Window w)
{
    return w == Pw.dunbut.win || w == Pw.zibut.win || w == Pw.zobut.win || w == Pw.rzbut.win;
}

// The event handlers give the redraw request of their event.
int on_press(const XEvent& ev, Obs* ob)
{
    const XButtonEvent& e = ev.xbutton;
    const int button = mouse_button(e.button, e.state);
    if (ob->dlevel > 1) printf("  > Button %02X, State %.4X\n", e.button, e.state);
    // Done only sets the flag and falls through; pwin draws nothing once done is set.
    if (e.window == Pw.dunbut.win) Pw.done = 1;
    if (e.window == Pw.vmenu.win) {
        handle_vmenu(nullptr);
        return 1;
    }
    if (e.window == Pw.zibut.win) return handle_scale(1, button);
    if (e.window == Pw.zobut.win) return handle_scale(0, button);
    if (e.window == Pw.rzbut.win) return recenter();
    if (e.window == Pw.win) return handle_location(e.x, e.y, button);
    return 0;
}

int on_expose(const XEvent& ev, Obs*)
{
    const XExposeEvent& e = ev.xexpose;
    // Only the last Expose of a series, with count 0, can ask for a redraw; the earlier ones clear
    // noexpose.
    if (e.count > 0) {
        Pw.noexpose = 0;
        return 0;
    }
    if (e.window != Pw.win) return 0;
    timeval now;
    // After a configure sent by another client, the final Expose within 3 s of the last clear is
    // not redrawn; any other final Expose of the plot window requests 1.
    return Pw.noexpose && tsince(Pw.previous, &now) <= 3 ? 0 : 1;
}

int on_key(const XEvent& ev, Obs*)
{
    XKeyEvent k = ev.xkey;
    // 'q' typed in the plot window closes it, as Done does.
    if (k.window == Pw.win && GWX_GetKey(&k) == 'q') Pw.done = 1;
    return 0;
}

int on_release(const XEvent& ev, Obs*)
{
    if (!is_button(ev.xbutton.window) && ev.xbutton.window != Pw.win) printf(" Button Release detected.\n");
    return 0;
}

int on_crossing(const XEvent& ev, Obs*)
{
    if (is_button(ev.xcrossing.window) || ev.xcrossing.window == Pw.vmenu.win)
        GWX_WindowBorder_Ext(disp(), ev.xcrossing.window, ev.type == EnterNotify ? Pw.app->green : Pw.app->black);
    return 0;
}

int on_destroy(const XEvent& ev, Obs*)
{
    if (ev.xdestroywindow.window == Pw.win) Pw.done = 1;
    return 0;
}

int on_unmap(const XEvent& ev, Obs*)
{
    if (ev.xunmap.window == Pw.win) Pw.iconized = 1;
    return 0;
}

int on_map(const XEvent& ev, Obs*)
{
    if (ev.xmap.window == Pw.win) Pw.iconized = 0;
    return 0;
}

int on_configure(const XEvent& ev, Obs*)
{
    if (ev.xconfigure.window != Pw.win) return 0;
    // send_event is set only on a synthetic ConfigureNotify; a size change itself only re-reads
    // the sizes and asks for no redraw.
    if (ev.xconfigure.send_event) Pw.noexpose = 1;
    read_sizes();
    return 0;
}

int on_dead(const XEvent&, Obs*)
{
    Pw.done = 1;
    // lost makes pwin sync the library's connection before returning and pwin_close leave the
    // library open.
    Pw.lost = true;
    return 0;
}

int other(const XEvent& ev, Obs*)
{
    printf(" Other event '%2d'\n", ev.type);
    return 0;
}

// A window manager's close is Done.
int on_client(const XEvent& ev, Obs* ob)
{
    if (!GWX_IsCloseRequest(&Pw.mwin, &ev)) return other(ev, ob);
    Pw.done = 1;
    return 0;
}

int ignore(const XEvent&, Obs*) { return 0; }

// other handles every event type not listed; the listed types go to their handlers through
// dispatch.
constexpr GWX_EventTable<int, Obs*> events{
    other,
    {{KeyPress, on_key}, {ButtonPress, on_press}, {ButtonRelease, on_release}, {EnterNotify, on_crossing},
     {LeaveNotify, on_crossing}, {Expose, on_expose}, {DestroyNotify, on_destroy}, {UnmapNotify, on_unmap},
     {MapNotify, on_map}, {ConfigureNotify, on_configure}, {GWX_DEAD, on_dead}, {ClientMessage, on_client},
     {MotionNotify, ignore}, {CreateNotify, ignore}, {ReparentNotify, ignore}, {PropertyNotify, ignore}}};

}  // namespace

int pwin(Obs* ob, int view)
{
    // 1 means no window could be opened; after the window is closed the result is always 0.
    if (!open_window(ob, view)) return 1;
    Pw.done = Pw.iconized = Pw.noexpose = 0;
    int sleep = SLEEP_START;
    while (!Pw.done) {
        XEvent ev;
        // With no event waiting, noexpose is cleared and the wait grows through GWX_Sleep before
        // the next poll.
        if (!GWX_AutoEvent(&Pw.mwin, &ev, &sleep)) {
            Pw.noexpose = 0;
            GWX_Sleep(&sleep, SLEEP_STEP, SLEEP_MAX);
            continue;
        }
        int request = events.dispatch(ev, ob);
        // While iconised only the located-text bit is dropped; a request of 1 still redraws.
        if (Pw.iconized) request &= ~2;
        if (request && !Pw.done) {
            setup_window();
            draw_window(ob, request);
        }
    }
    close_window();
    // Whether the server went with the window's connection: the library's own
    // connection finds out, and server_lost then ends the run.
    if (Pw.lost) GWX_Sync_Ext(Pw.app->disp);
    return 0;
}

void pwin_close()
{
    // The library is closed only when it was opened and no connection was lost.
    if (gwx_app && !Pw.lost) DUV_CloseLib(1);
    Pw.app = nullptr;
}
