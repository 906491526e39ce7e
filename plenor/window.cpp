// The designer's window of one observation: the defaults file, the toolkit opened
// once per run, the window scaled to the font, its widgets, and the polling event
// loop that also serves the sky window and the IFU locator and redraws on demand.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/files.h"
#include "core/strutil.h"
#include "core/vecmath.h"
#include "designer.h"
#include "ifu.h"
#include "gwx/handlers.h"
#include "gwx/paint.h"
#include "night.h"
#include "sky/sections.h"

namespace {

constexpr int FONT_MIN = 9;                    // pixels
constexpr int GRID_W = 243, GRID_H = 226;      // the window in grid units
constexpr int ROOM_W = 1270, ROOM_H = 1024;    // pixels the window may take
constexpr int SLEEP_START = 10, SLEEP_STEP = 15, SLEEP_MAX = 200;  // ms
constexpr char TITLE[] = "ZudiZezu Darodazuz -- Ver. %s";
constexpr char ICON[] = "SM-GUI";
constexpr char FONT_FAMILY[] = "lucidatypewriter";

// The toolkit, opened at the first window of the run; no second try after a failure.
enum { LIB_UNTRIED, LIB_OPEN, LIB_FAILED } lib = LIB_UNTRIED;

// Names, on standard error, the observation whose edits are lost with its window.
void unsaved_note()
{
    const Obf& f = cur.obf;
    if (!f.obs || !f.changed) return;
    if (f.filename[0]) fprintf(stderr, " ** The edits of \"%s\" were not saved.\n", f.filename);
    else fprintf(stderr, " ** The new observation was not saved.\n");
}

// The library's own connection lost: the X server went away, and no window can
// follow. (A window's own connection that is lost, as xkill does it, ends only that
// window's run, through the dispatcher.)
int server_lost(Display* d)
{
    if (!gwx_app || d != gwx_app->disp) return gwx_fatal_error_handler(d);
    fprintf(stderr, " ** The X server \"%s\" went away; the run ends here.\n", gwx_app->xserver);
    unsaved_note();
    exit(PL_NOWINDOW);
}

bool open_library()
{
    if (lib == LIB_UNTRIED) {
        const char* name = getenv("DISPLAY");
        if (!name) name = "";
        lib = DUV_OpenLib(name, GWX_VERSION) ? LIB_OPEN : LIB_FAILED;
        if (lib == LIB_OPEN) GWX_SetFatalErrorHandler(server_lost);
        else gwx_nodisplay(name, cur.unwritten ? nullptr : "\"plenor -r\" to check and write the files without one");
    }
    // A refresh that ran already is not advised again: the file was left for its window.
    if (lib != LIB_OPEN && cur.unwritten)
        fprintf(stderr, " ** No window: the file was not written because of the lines above.\n");
    return lib == LIB_OPEN;
}

// The server still answers on the library's connection (else server_lost ends
// the run).
void check_server()
{
    GWX_Lock(0);
    XSync(gwx_app->disp, False);
    GWX_Unlock();
}

bool read_defaults()
{
    char* path = nullptr;
    data_file(&path, "pmap.dat", "DEFAULTS", 1);
    if (!path) {
        fprintf(stderr, " ** pmap.dat file not available.\n");
        fprintf(stderr, " Set \"DEFAULTS\" or obtain pmap.dat,\n");
        fprintf(stderr, " Or set %s to include possible directories.\n", "VQPATH");
        return false;
    }
    if (dodebug > 0) printf(" -pmap data from: %s \n", path);
    kill_gdata(Gcam.GDAT);
    Gcam.GDAT = read_gdata(path);
    free(path);
    Site.tsections = get_sections(SECT_TELESCOPE);
    Site.gsections = get_sections(SECT_GUIDER);
    Site.csections = get_sections(SECT_CAMERA);
    setup_defaults();
    return true;
}

Obs* obs() { return dw.Gob->obs; }

// ---- Drawing

std::unique_ptr<GWX_XPainter> painter;

void redraw_menus(mble* ring)
{
    mble* p = ring;
    while (p) {
        DrawMenu(p->blk);
        p = p->next == ring ? nullptr : p->next;
    }
}

void redraw()
{
    if (dw.warnflag) solpos(cur.mjd, obs());
    dw.warnflag = 0;
    painter->clear();
    dpause("Start redraw_menus");
    redraw_menus(dw.mnulist);
    dpause("End redraw_menus");
    if (!run.IMAGUI) {
        draw_label(&dw.mwin, 1, 102, "Instrument Details:");
        draw_label(&dw.mwin, 1, 142, "Slit Specifications: (ArcSeconds)");
    }
    dpause("Start redraw_text");
    redraw_windows(dw.winlist);
    dpause("End redraw_text");
    redraw_warnings(*painter);
    GWX_Flush(&dw.mwin);
    dw.redraw = 0;
}

// ---- Events

void on_press(const XEvent& ev)
{
    static const struct {
        menuid m;
        void (*handle)();
    } popups[] = {{instfield, handle_instmenu}, {eqfield, handle_eqmenu},  {dispfield, handle_dispmenu},
                  {filtfield, handle_filtmenu}, {gapfield, handle_gapmenu}, {exordfld, handle_exmenu},
                  {ssfield, handle_shape}};
    for (const auto& p : popups)
        if (dw.mu[p.m].disp && dw.mu[p.m].win == ev.xbutton.window) p.handle();
}

void on_release(const XEvent& ev)
{
    if (ev.xbutton.window != dw.mwin.win) printf(" Button Release detected.\n");
}

void on_expose(const XEvent& ev)
{
    if (ev.xexpose.count == 0 && ev.xexpose.window == dw.mwin.win) dw.redraw = 1;
}

void on_destroy(const XEvent& ev)
{
    if (ev.xdestroywindow.window == dw.mwin.win) dw.done = 1;
}

void on_unmap(const XEvent& ev)
{
    if (ev.xunmap.window == dw.mwin.win) dw.iconized = 1;
}

void on_map(const XEvent& ev)
{
    if (ev.xmap.window == dw.mwin.win) dw.iconized = 0;
}

void on_configure(const XEvent&)
{
    printf(" ..ConfigNotif (22) found.\n");
    XWindowAttributes att;
    GWX_Lock(0);
    if (XGetWindowAttributes(dw.mwin.disp, dw.mwin.win, &att)) {
        dw.mwin.w = att.width;
        dw.mwin.h = att.height;
    }
    GWX_Unlock();
    printf(" ..ConfigNotif (22) handled.\n");
}

void ignore(const XEvent&) {}
void other(const XEvent& ev) { printf(" Other event '%2d'\n", ev.type); }
void outside(const XEvent& ev)
{
    printf(" Event out of range: '%d' (%08X)\n", ev.type, static_cast<unsigned>(ev.type));
}

// A window manager's close is the File menu's "  Exit".
void on_client(const XEvent& ev)
{
    if (GWX_IsCloseRequest(&dw.mwin, &ev)) file_choose(FILE_EXIT);
    else other(ev);
}

void on_dead(const XEvent&) { dw.done = 1; }

constexpr GWX_EventTable<void> events{
    other,
    {{ButtonPress, on_press}, {ButtonRelease, on_release}, {Expose, on_expose}, {DestroyNotify, on_destroy},
     {UnmapNotify, on_unmap}, {MapNotify, on_map}, {ConfigureNotify, on_configure}, {ClientMessage, on_client},
     {GWX_DEAD, on_dead}, {KeyPress, ignore}, {MotionNotify, ignore}, {EnterNotify, ignore},
     {LeaveNotify, ignore}, {CreateNotify, ignore}, {ReparentNotify, ignore}, {PropertyNotify, ignore}},
    outside};

void dispatch(const XEvent& ev)
{
    dpause(strfmt("Top of loop, type %d.", ev.type).c_str());
    events.dispatch(ev);
}

// Polls the main window, then the sky window and the IFU locator, sleeping longer
// the longer nothing happens; leaves for an event, for done and for warnflag.
bool poll(XEvent* ev, int* sleep)
{
    while (!GWX_AutoEvent(&dw.mwin, ev, sleep)) {
        // No sleep while the sky window keeps handling events.
        int n = skywin_step(sleep);
        IFU_handle(sleep);
        if (dw.done || dw.warnflag) return false;
        if (n == 0) {
            dpause("In auto event loop.");
            GWX_Sleep(sleep, SLEEP_STEP, SLEEP_MAX);
        }
    }
    return true;
}

void event_loop()
{
    int sleep = SLEEP_START;
    XEvent ev;
    while (!dw.done) {
        bool got = poll(&ev, &sleep);
        if (dw.done) break;
        if (got) dispatch(ev);
        if (dw.redraw || dw.warnflag) redraw();
        dpause("Near end of loop.");
    }
}

bool open_window(const gridscale& g)
{
    XSizeHints hints{};
    std::string title = strfmt(TITLE, run.XVERSION);
    if (dodebug > 0) printf(" Window creation at %d by %d\n", g.w, g.h);
    if (!GWX_OpenMainWindow(&dw.mwin, GWX_MIDRIGHT, g.w, g.h, &hints, title.c_str(), ICON, 0)) {
        fprintf(stderr, " ** The designer's window could not be opened on \"%s\".\n", gwx_app->xserver);
        return false;
    }
    const char* family = font_family();
    if (dodebug > 0) printf(" Font = %s at size %d\n", family, dw.FontSize);
    GfC f = GWX_CreateGfC(&dw.mwin, family, "bold", dw.FontSize);
    if (dodebug > 0) printf(" Create font f_s=%p for FontSize %d\n", static_cast<void*>(f.f_struct), dw.FontSize);
    if (!f.f_struct) {
        printf(" Bad font size.  Try another using -f<nnn> parameter.\n");
        GWX_CloseMainWindow(&dw.mwin);
        return false;
    }
    painter = std::make_unique<GWX_XPainter>(dw.mwin.disp, dw.mwin.win);
    painter->font(family, "bold", dw.FontSize);
    return true;
}

// The lines not taken as written are told before anything is edited: the window
// shows what stands in their place, which a save would write over them.
void tell_refused(const Obf* f)
{
    if (cur.refused.empty()) return;
    GWX_MessageBox("Refused Lines", refused_told(f->filename).c_str());
}

// The sky window and the IFU locator close with the window of their observation.
// True when the window's connection was lost (xkill) with edits unsaved, which are
// named.
bool close_window()
{
    const bool lost = dw.mwin.disp && gwx_IsDead(dw.mwin.disp);
    // Texts typed into the fields are edits, as they are when the file is saved.
    if (lost && take_texts(false) != TAKE_SAME) cur.obf.changed = 1;
    // The locator's fields are bound to this observation, which the next file replaces.
    kill_IFUwin();
    sky_detach();
    painter.reset();
    GWX_CloseMainWindow(&dw.mwin);
    release_widgets();
    dw.Gob = nullptr;
    if (!lost) return false;
    check_server();
    if (!cur.obf.changed) return false;
    fprintf(stderr, " ** The designer's window went away.\n");
    unsaved_note();
    return true;
}

}  // namespace

const char* font_family()
{
    const char* family = getenv("VORANFONT");
    return family ? family : FONT_FAMILY;
}

gridscale grid_scale(int h)
{
    gridscale g;
    h = std::max(h, FONT_MIN);
    g.Vunit = h / 6.0;
    g.Hunit = 26 * g.Vunit / 28;
    // The grid's places are Nint(n * unit) plus 4 (2) pixels: only the units shrink.
    double f = std::max(GRID_W * g.Hunit / (ROOM_W - 4), GRID_H * g.Vunit / (ROOM_H - 2));
    if (f > 1) {
        g.Vunit /= f;
        g.Hunit /= f;
        h = static_cast<int>(h / f);
    }
    g.FontSize = h;
    g.w = Nint(GRID_W * g.Hunit + 4);
    g.h = Nint(GRID_H * g.Vunit + 2);
    return g;
}

bool confirm(const std::string& text)
{
    if (dw.mwin.disp) return GWX_AlertBox("WARNING", text.c_str()) == 1;
    printf("%s\n", text.c_str());
    return true;
}

step_end pgui(Obf* f, int h)
{
    if (!f) {
        printf(" ** NULL observation function structure!\n");
        return STEP_WINDOW;
    }
    if (!read_defaults()) return STEP_WINDOW;
    if (dodebug > 0) printf(" ++ pgui starting...\n");
    if (!open_library()) return STEP_WINDOW;
    reset_dwindow();
    dw.Gob = f;
    gridscale g = grid_scale(h);
    Hunit = g.Hunit;
    Vunit = g.Vunit;
    dw.FontSize = g.FontSize;
    if (dodebug > 0)
        printf(" Font %d: Hunit=%.3f, Vunit=%.3f, Hsize=%d, Vsize=%d\n", dw.FontSize, Hunit, Vunit, g.w, g.h);
    if (!open_window(g)) {
        dw.Gob = nullptr;
        return STEP_WINDOW;
    }
    dpause("Opened window.");
    dpause("Start to create menu");
    sky_attach(f);
    // Told before the widgets, which put the IFU where the field puts it.
    tell_ifu_move(f->obs);
    make_widgets(f, 0);
    tell_refused(f);
    dpause("Done width fields.  Next starts loop.");
    event_loop();
    return close_window() ? STEP_LOST : STEP_EDITED;
}
