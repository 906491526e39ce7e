// The IFU locator: where the IFU lies for a field centre and back, its window
// over the designer's, and the window's events from the designer's loop.
#include "ifu.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/constants.h"
#include "core/vecmath.h"
#include "designer.h"
#include "gwx/handlers.h"

const double IFUdx[2] = {-13.1, 13.9};
const double IFUdy[2] = {-45.7, 16.8};

namespace {

constexpr int IFU_W = 400, IFU_H = 90;         // pixels, as opened
constexpr int IFU_WMAX = 600, IFU_HMAX = 300;  // pixels the window may grow to
constexpr int IFU_ABOVE = 90 + 55;             // pixels above the main window's top
constexpr char TITLE[] = "IFU Mode Locator";
constexpr char ICON[] = "IFU";
constexpr long IFU_EVENTS = ButtonPressMask | ExposureMask | StructureNotifyMask;
constexpr double NORTH_LIMIT = 70 * D2R;  // no IFU position for fields above this
constexpr double COS_MIN = 0.001;         // the R.A. scale's floor near the poles
constexpr double MOVE_MIN = 0.1 * ARCSEC;
constexpr int PASSES = 3;
constexpr int LINE = 6;     // vertical grid units of a field: one line of the font
constexpr long PLACE_WAIT_MS = 3000;  // the longest the locator waits for the main window's place
const char* const SIDES[] = {"Up/right", "Down/left"};

struct fielddef {
    int x, y, width;
    const char* label;
    double scale;
    int dp;
};
const fielddef FIELDTAB[IFUFIELDS] = {{1, 5, 9, "R.A.", H2R, 3}, {1, 15, 10, "Dec.", D2R, 2}};

bool side_ok(int mode) { return mode == 1 || mode == 2; }

// The offset of side 1 or 2 turned by the position angle t, radians.
vect2 turned(int side, double t) { return rot2(vect2{IFUdx[side - 1] * ARCSEC, IFUdy[side - 1] * ARCSEC}, t); }

// The length of a radian of R.A. at Dec. m, on the sky.
double ra_scale(double m) { return std::max(std::cos(m), COS_MIN); }

bool is_open() { return dw.IFUwin.disp != nullptr; }
Obs* obs() { return dw.Gob ? dw.Gob->obs : nullptr; }

void make_fields(Obs* a)
{
    double* vars[IFUFIELDS] = {&a->IFUra, &a->IFUdec};
    for (int i = 0; i < IFUFIELDS; ++i) {
        const fielddef& d = FIELDTAB[i];
        winblock& b = dw.ifld[i];
        b = winblock{};
        b.xloc = d.x;
        b.yloc = d.y;
        b.width = d.width;
        b.height = LINE;
        snprintf(b.label, sizeof b.label, "%s", d.label);
        b.type = DMS;
        b.scale = d.scale;
        b.dp = d.dp;
        b.ew = &dw.iew[i];
        b.mwin = &dw.IFUwin;
        b.align = Title;
        b.callback = TextBack;
        b.updater = TextUpdate;
        bind_field(&dw.IFUwinlist, &b, vars[i]);
    }
}

void make_sidemu(int side)
{
    Menu* u = &dw.sidemu;
    *u = Menu{};
    if (is_open())
        GWX_CreatePopupMenu(&dw.IFUwin, u, Xloc(89), Yloc(5) + Yloc(10) / 2, Xsize(42), Nint(LINE * Vunit + 2));
    for (const char* s : SIDES) GWX_AddMenuEntry(u, s, 0);
    u->sel = side - 1;
}

// The main window's R.A. and Dec. fields, which the locator drives while open; a
// main window that is going away is left alone.
void main_position_fields(bool on)
{
    if (dw.done || (dw.mwin.disp && gwx_IsDead(dw.mwin.disp))) return;
    set_enabled(RAfield, on);
    set_enabled(DECfield, on);
}

// The main window's controls, its mapped child windows, in root pixels for the
// window's outer corner at (x, y): its fields into *fields, its menus and buttons
// into *others.
void controls(int x, int y, std::vector<ifurect>* fields, std::vector<ifurect>* others)
{
    Window root, parent, *kids = nullptr;
    unsigned int n = 0;
    XWindowAttributes m;
    GWX_Lock(0);
    if (XGetWindowAttributes(dw.mwin.disp, dw.mwin.win, &m)) x += m.border_width, y += m.border_width;
    if (XQueryTree(dw.mwin.disp, dw.mwin.win, &root, &parent, &kids, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dw.mwin.disp, kids[i], &a) || a.map_state == IsUnmapped) continue;
            const bool field = std::any_of(std::begin(dw.ew), std::end(dw.ew),
                                           [&](const EditWindow& e) { return e.win == kids[i]; });
            (field ? fields : others)
                ->push_back({x + a.x, y + a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
        }
        if (kids) XFree(kids);
    }
    GWX_Unlock();
}

// The main window's outer corner in root pixels, its inside corner read in one
// request: a walk up its parents could add the frame a window manager is putting it
// into. True when the window is shown.
bool main_origin(ifuplace* p)
{
    Display* d = dw.mwin.disp;
    XWindowAttributes a;
    Window child;
    GWX_Lock(0);
    const bool known = XGetWindowAttributes(d, dw.mwin.win, &a);
    if (!XTranslateCoordinates(d, dw.mwin.win, DefaultRootWindow(d), 0, 0, &p->x, &p->y, &child)) *p = {0, 0};
    GWX_Unlock();
    if (known) p->x -= a.border_width, p->y -= a.border_width;
    return known && a.map_state == IsViewable;
}

long now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Whether the main window stands where the window manager puts it: shown (a manager
// shows a window once it has framed and placed it) and where it stood at the poll
// before (one may move it once shown). The place is kept in dw.ifu_seen. Without a
// manager that shows it within PLACE_WAIT_MS the window stands where it was made.
bool main_placed()
{
    if (!gwx_app || !dw.mwin.disp) return true;  // nothing to wait for: the opening fails
    const long now = now_ms();
    if (!dw.ifu_wait) dw.ifu_wait = now + PLACE_WAIT_MS;
    ifuplace p;
    const bool shown = main_origin(&p);
    const bool settled = shown && p.x == dw.ifu_seen.x && p.y == dw.ifu_seen.y;
    dw.ifu_seen = shown ? p : ifuplace{IFU_UNSEEN, IFU_UNSEEN};
    if (!settled && now < dw.ifu_wait) return false;
    dw.ifu_seen = p;
    dw.ifu_wait = 0;
    return true;
}

// Where the locator leaves the main window's menus and buttons free, and its fields
// when it can, for the main window at its place in dw.ifu_seen.
ifuplace free_place()
{
    const int x = dw.ifu_seen.x, y = dw.ifu_seen.y;
    GWX_Lock(0);
    Display* d = dw.mwin.disp;
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    GWX_Unlock();
    std::vector<ifurect> fields, others;
    controls(x, y, &fields, &others);
    return IFUplace(sw, sh, {x, y, dw.mwin.w, dw.mwin.h}, others, fields);
}

bool open_window()
{
    MainWindow* m = &dw.IFUwin;
    *m = MainWindow{};
    if (!gwx_app || !dw.mwin.disp) return false;
    const ifuplace p = free_place();
    XSizeHints h{};
    if (!GWX_OpenMainWindow(m, GWX_CalcPosition(p.x, p.y), IFU_W, IFU_H, &h, TITLE, ICON, 0)) {
        fprintf(stderr, " ** The IFU window could not be opened on \"%s\".\n", gwx_app->xserver);
        return false;
    }
    h.min_width = IFU_W, h.min_height = IFU_H;
    h.max_width = IFU_WMAX, h.max_height = IFU_HMAX;
    h.flags |= PMinSize | PMaxSize;
    GWX_SetMainWindowProperties(m, nullptr, ICON, &h);
    if (!GWX_CreateGfC(m, font_family(), "bold", dw.FontSize).f_struct) {
        fprintf(stderr, " ** No font for the IFU window.\n");
        GWX_CloseMainWindow(m);
        return false;
    }
    GWX_SelectInput(m, IFU_EVENTS);
    return true;
}

// Closes the window; `gone` when it or its connection no longer exists.
void close_window(bool gone)
{
    if (gone) GWX_DropMainWindow(&dw.IFUwin);
    else GWX_CloseMainWindow(&dw.IFUwin);
    // The Options entry stays checked: it shows the IFU mode, which the observation keeps.
    dw.IFU_active = 0;
    free_fields(&dw.IFUwinlist);
    dw.sidemu = Menu{};
    for (EditWindow& e : dw.iew) e = EditWindow{};
    main_position_fields(true);
}

}  // namespace

// ---- Arithmetic

void IFUfindcenter(Obs* a)
{
    if (!side_ok(a->IFUmode)) return;
    vect2 c = turned(a->IFUmode, a->angle);
    double dd = c.y, da = -c.x;
    for (int i = 0; i < PASSES; ++i) {
        const double m = a->IFUdec - dd / 2;
        c = turned(a->IFUmode, std::sin(m) * da + a->angle);
        dd = c.y;
        da = -c.x / ra_scale(m);
    }
    a->ra = fmodsum(a->IFUra, -da, TWOPI);
    a->dec = a->IFUdec - dd;
}

void IFUposition(Obs* a)
{
    if (!side_ok(a->IFUmode) || !(a->dec < NORTH_LIMIT)) return;
    const vect2 c = turned(a->IFUmode, a->angle);
    const double k = ra_scale(a->dec + c.y / 2);
    const double ra = fmodsum(a->ra, -c.x / k, TWOPI), dec = a->dec + c.y;
    if (std::fabs(fdifmod(ra, a->IFUra, TWOPI)) * k > MOVE_MIN) a->IFUra = ra;
    if (std::fabs(dec - a->IFUdec) > MOVE_MIN) a->IFUdec = dec;
}

void IFU_follow(Obs* a, bool angle)
{
    if (!side_ok(a->IFUmode)) return;
    if (angle && is_open()) {
        // The main window's fields follow; their updaters find the IFU where it was.
        IFUfindcenter(a);
        refresh_field(RAfield);
        refresh_field(DECfield);
        return;
    }
    IFUposition(a);
    // Shown without the fields' updaters, which would move the centre back.
    if (is_open()) {
        SetBlockData(&dw.ifld[URAfield], a->IFUra);
        SetBlockData(&dw.ifld[UDECfield], a->IFUdec);
    }
}

ifuplace IFUorigin(int x, int y, int w) { return {std::max(x + (w - IFU_W) / 2, 0), std::max(y - IFU_ABOVE, 0)}; }

namespace {

constexpr int PLACE_STEP = 4;  // pixels between the places tried
// Pixels right and below a place that a window manager's frame may take (as for
// the main window's own place).
constexpr int FRAME_W = 12, FRAME_H = 35;

long shared_area(const ifurect& a, const ifurect& b)
{
    const long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// The steps from 0 to last, last itself included.
std::vector<int> steps(int last)
{
    std::vector<int> v;
    for (int i = 0; i < last; i += PLACE_STEP) v.push_back(i);
    v.push_back(std::max(last, 0));
    return v;
}

}  // namespace

ifuplace IFUplace(int sw, int sh, ifurect main, const std::vector<ifurect>& keep, const std::vector<ifurect>& spare)
{
    const int w = IFU_W + FRAME_W, h = IFU_H + FRAME_H;
    const ifuplace o = IFUorigin(main.x, main.y, main.w);
    const ifuplace want{std::min(o.x, std::max(sw - w, 0)), std::min(o.y, std::max(sh - h, 0))};
    // The fields covered at a place, -1 where it is off the screen or over a menu or button.
    auto covered = [&](int x, int y) {
        if (x < 0 || y < 0 || x + w > sw || y + h > sh) return -1L;
        const ifurect r{x, y, w, h};
        for (const ifurect& c : keep)
            if (shared_area(r, c) > 0) return -1L;
        long n = 0;
        for (const ifurect& c : spare) n += shared_area(r, c);
        return n;
    };
    if (covered(want.x, want.y) == 0) return want;
    bool found = false;
    ifuplace best = want;
    long best_key[3] = {0, 0, 0};
    for (int y : steps(sh - h))
        for (int x : steps(sw - w)) {
            const long fields = covered(x, y);
            if (fields < 0) continue;
            const long dx = x - want.x, dy = y - want.y;
            const long key[3] = {fields, shared_area({x, y, w, h}, main), dx * dx + dy * dy};
            if (found && !std::lexicographical_compare(key, key + 3, best_key, best_key + 3)) continue;
            found = true;
            best = {x, y};
            std::copy(key, key + 3, best_key);
        }
    return best;
}

// ---- The window

void start_IFUwin()
{
    printf(" #- Starting start_IFUwin.\n");
    fflush(stdout);
    if (!open_window()) {
        close_window(true);
        return;
    }
    make_IFUwidgets();
}

void IFU_enter(Obs* a)
{
    const int side = a->IFUmode ? a->IFUmode : run.oldmode;
    a->IFUmode = run.oldmode = side_ok(side) ? side : 1;
    IFUposition(a);
}

void make_IFUwidgets()
{
    Obs* a = obs();
    if (!a) return;
    // The window shows the side the file will carry.
    IFU_enter(a);
    free_fields(&dw.IFUwinlist);
    make_fields(a);
    make_sidemu(a->IFUmode);
    redraw_IFUwin();
    main_position_fields(false);
}

void kill_IFUwin() { close_window(false); }

void redraw_IFUwin()
{
    if (!is_open() || !GWX_IsMapped(dw.IFUwin.win)) return;
    redraw_windows(dw.IFUwinlist);
    refresh_field(RAfield);
    refresh_field(DECfield);
    GWX_UpdateMenu(&dw.sidemu);
    GWX_Flush(&dw.IFUwin);
}

void handle_sidemu() { sidemu_choose(GWX_HandleMenu(&dw.sidemu)); }

void sidemu_choose(int e)
{
    Obs* a = obs();
    if (!a || e < 0 || e > 1) return;
    run.oldmode = e + 1;
    if (a->IFUmode != e + 1) {
        a->IFUmode = e + 1;
        dw.Gob->changed = 1;
        IFUfindcenter(a);
    }
    dw.sidemu.sel = e;
    GWX_UpdateMenu(&dw.sidemu);
}

namespace {

void on_press(const XEvent& ev)
{
    if (is_open() && ev.xbutton.window == dw.sidemu.win) handle_sidemu();
}

void on_destroy(const XEvent& ev)
{
    if (!is_open() || ev.xdestroywindow.window != dw.IFUwin.win) return;
    close_window(true);
    printf(" *IFU window closed.  Event = %d.\n", ev.type);
}

void on_dead(const XEvent& ev)
{
    // What was typed into its fields is taken as at its close, and a text they refuse
    // is told in its box; the fields draw nothing on the lost connection.
    for (EditWindow& e : dw.iew) e.disp = nullptr;
    take_ifu_texts();
    close_window(true);
    printf(" *IFU window killed.  Event = %d.\n", ev.type);
}

void on_unknown(const XEvent& ev)
{
    if (dw.ifu_unknown.count(ev.type)) fprintf(stderr, "unknown IFU event '%d'\n", ev.type);
}

// A window manager's close puts the locator away and leaves the observation in IFU
// mode; only its Options entry takes the mode with it. What was typed into its
// fields is taken as Return takes it, and a text they refuse keeps it open.
void on_client(const XEvent& ev)
{
    if (!GWX_IsCloseRequest(&dw.IFUwin, &ev)) return on_unknown(ev);
    if (take_ifu_texts() == TAKE_REFUSED) return;
    if (dw.IFU_active) kill_IFUwin();
}

void ignore(const XEvent&) {}

constexpr GWX_EventTable<void> events{
    on_unknown,
    {{ButtonPress, on_press}, {DestroyNotify, on_destroy}, {GWX_DEAD, on_dead}, {ClientMessage, on_client},
     {KeyPress, ignore}, {ButtonRelease, ignore}, {MotionNotify, ignore}, {EnterNotify, ignore},
     {LeaveNotify, ignore}, {Expose, ignore}, {UnmapNotify, ignore}, {MapNotify, ignore},
     {ReparentNotify, ignore}, {ConfigureNotify, ignore}, {MappingNotify, ignore}}};

}  // namespace

void IFU_event(const XEvent& ev)
{
    events.dispatch(ev);
    dw.ifu_unknown.next();
    redraw_IFUwin();
}

void IFU_handle(int* sleep)
{
    if (!is_open()) {
        // Opened at once its place would follow the main window's before the window
        // manager has placed it.
        if (!dw.IFU_active || !main_placed()) return;
        start_IFUwin();
        if (!is_open()) return;
    } else if (!dw.IFU_active) {
        kill_IFUwin();
        return;
    }
    XEvent ev;
    if (GWX_AutoEvent(&dw.IFUwin, &ev, sleep)) IFU_event(ev);
}
