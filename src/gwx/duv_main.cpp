// Library context, the library mutex, X error handlers, standard colours and main
// windows, each on an X connection of its own.
#include "gwx/duv.h"

#include <X11/cursorfont.h>
#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Application* gwx_app = nullptr;

int gwx_max(int a, int b) { return a > b ? a : b; }
int gwx_min(int a, int b) { return a < b ? a : b; }

void gwx_copy(char* dst, size_t cap, const char* src) { snprintf(dst, cap, "%s", src ? src : ""); }

int gwx_VersionOK(int version) { return (version >> 4) == (GWX_VERSION >> 4); }

// A connection closes on exec: a program the windows start must not hold the
// server's socket, nor write into it.
static Display* open_display(const char* name)
{
    Display* d = XOpenDisplay(name && name[0] ? name : nullptr);
    if (d) {
        const int fd = ConnectionNumber(d);
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    return d;
}

// ---- The library mutex

// Test builds use an error-checking mutex so that a toolkit call that locks twice
// stops at once instead of hanging silently.
void gwx_MutexInit(pthread_mutex_t* m)
{
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
#ifdef GWX_CHECKED_LOCK
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ERRORCHECK);
#endif
    pthread_mutex_init(m, &a);
    pthread_mutexattr_destroy(&a);
}

// Poll interval in ms of a timed lock: the larger of 20 and the square root of the
// timeout; a timeout of 0 or less makes no interval of its own.
int gwx_LockInterval(int timeout) { return timeout > 0 ? gwx_max(20, (int)std::sqrt((double)timeout)) : 20; }

// Locks a toolkit mutex; an error (a second lock by the same thread, in test
// builds) stops the program, since going on would hang it.
void gwx_hold(pthread_mutex_t* m, const char* what)
{
    if (int r = pthread_mutex_lock(m)) {
        fprintf(stderr, "%s: %s\n", what, strerror(r));
        abort();
    }
}

int GWX_Lock(int timeout)
{
    if (timeout == 0) {
        gwx_hold(&gwx_app->lock, "GWX_Lock(): library mutex");
        return 1;
    }
    int step = gwx_LockInterval(timeout);
    for (int left = timeout;;) {
        if (pthread_mutex_trylock(&gwx_app->lock) == 0) return 1;
        if (timeout > 0) gwx_msleep(step);
        left -= step;
        if (left < 0) return 0;
    }
}

void GWX_Unlock() { pthread_mutex_unlock(&gwx_app->lock); }

// ---- Error handlers and the watch over main-window connections

// Connections opened for main windows; `lost` is set when their server went away.
struct watched {
    Display* d;
    int lost;
};
static std::vector<watched> conns;

static watched* find_conn(Display* d)
{
    for (auto& c : conns)
        if (c.d == d) return &c;
    return nullptr;
}

int gwx_IsDead(Display* d)
{
    watched* c = find_conn(d);
    return c && c->lost;
}

// Xlib calls this after the I/O error handler returned; the dispatcher then hands
// back GWX_DEAD for the window instead of the whole program ending.
static void conn_lost(Display* d, void*)
{
    if (watched* c = find_conn(d)) c->lost = 1;
}

static void watch_conn(Display* d)
{
    conns.push_back({d, 0});
    XSetIOErrorExitHandler(d, conn_lost, nullptr);
}

static void forget_conn(Display* d)
{
    conns.erase(std::remove_if(conns.begin(), conns.end(), [d](const watched& c) { return c.d == d; }),
                conns.end());
}

int gwx_error_handler(Display* d, XErrorEvent* ev)
{
    static int count = 0;
    if (++count > 10) return 0;
    char text[1024];
    XGetErrorText(d, ev->error_code, text, sizeof text);
    fprintf(stderr, "gwx_error_handler (v%x.%03x) on display=%p\n", GWX_VERSION >> 12,
            GWX_VERSION & 0xfff, (void*)d);
    fprintf(stderr, "\ttype=%d\n", ev->type);
    fprintf(stderr, "\tserial=%ld\n", (long)ev->serial);
    fprintf(stderr, "\terror_code=%d\n", ev->error_code);
    fprintf(stderr, "\trequest_code=%d\n", ev->request_code);
    fprintf(stderr, "\tminor_code=%d\n", ev->minor_code);
    fprintf(stderr, "\terror_text=%s\n", text);
    return 0;
}

void gwx_fatal_note(Display* d)
{
    fprintf(stderr, "zavoru-v%x.%03x: fatal error-condition on X-Display=%p\n", GWX_VERSION >> 12,
            GWX_VERSION & 0xfff, (void*)d);
}

// A main window's lost connection is reported through the dispatcher; losing the
// library's own connection leaves nothing to go on with, and that is a failure.
int gwx_fatal_error_handler(Display* d)
{
    if (find_conn(d)) return 0;
    gwx_fatal_note(d);
    exit(1);
}

XIOErrorHandler GWX_SetFatalErrorHandler(XIOErrorHandler handler)
{
    GWX_Lock(0);
    XIOErrorHandler old = XSetIOErrorHandler(handler);
    GWX_Unlock();
    return old;
}

// ---- Standard colours

// Each component times 0.95, truncated.
XColor gwx_Darken(XColor c)
{
    c.red = (unsigned short)(c.red * 0.95);
    c.green = (unsigned short)(c.green * 0.95);
    c.blue = (unsigned short)(c.blue * 0.95);
    c.flags = DoRed | DoGreen | DoBlue;
    return c;
}

struct colour_row {
    const char* name;
    unsigned long Application::*field;
    unsigned long Application::*fallback;  // null: the colour is required
    bool darken;
};

static const colour_row colours[] = {
    {"white", &Application::white, nullptr, false},
    {"black", &Application::black, nullptr, false},
    {"grey", &Application::grey, nullptr, false},
    {"lightgrey", &Application::lgrey, nullptr, false},
    {"red", &Application::red, nullptr, false},
    {"green", &Application::green, nullptr, false},
    {"blue", &Application::blue, nullptr, false},
    {"yellow", &Application::yellow, nullptr, false},
    {"AntiqueWhite", &Application::antique, &Application::white, true},
    {"beige", &Application::beige, &Application::white, true},
    {"brown", &Application::brown, &Application::grey, false},
    {"orange", &Application::orange, &Application::brown, false},
    {"ivory", &Application::ivory, &Application::lgrey, false},
    {"lightyellow", &Application::lemon, &Application::white, false},
    {"whitesmoke", &Application::offwhite, &Application::lgrey, false},
};

static_assert(sizeof colours / sizeof colours[0] == GWX_COLOURS, "one row per standard colour");

static int known(gwx_colour c) { return c >= 0 && c < GWX_COLOURS; }

unsigned long GWX_ColourPixel(gwx_colour c) { return gwx_app->*colours[known(c) ? c : GWX_BLACK].field; }

const char* gwx_ColourName(gwx_colour c) { return known(c) ? colours[c].name : "?"; }

static bool alloc_colour(Application* a, const colour_row& r, unsigned long* pixel)
{
    XColor exact, shown;
    if (r.darken && a->vdepth > 8) {
        if (!XLookupColor(a->disp, a->cmap, r.name, &exact, &shown)) return false;
        XColor c = gwx_Darken(exact);
        if (!XAllocColor(a->disp, a->cmap, &c)) return false;
        *pixel = c.pixel;
        return true;
    }
    if (!XAllocNamedColor(a->disp, a->cmap, r.name, &shown, &exact)) return false;
    *pixel = shown.pixel;
    return true;
}

static bool alloc_colours(Application* a)
{
    for (const auto& r : colours) {
        if (alloc_colour(a, r, &(a->*r.field))) continue;
        if (!r.fallback) return false;
        a->*r.field = a->*r.fallback;
    }
    return true;
}

// A full default colormap: continue in a private copy that keeps the desktop's
// first 32 colours, so that other windows do not flash while ours has the focus.
static bool private_colours(Application* a)
{
    a->local_colormap = 1;
    fprintf(stderr, "GWX_InitXlib(): create local colormap\n");
    Colormap def = a->cmap;
    a->cmap = XCopyColormapAndFree(a->disp, def);
    if (a->cmap) {
        XColor cells[32];
        for (int i = 0; i < 32; i++) cells[i].pixel = i;
        XQueryColors(a->disp, def, cells, 32);
        for (auto& c : cells) XAllocColor(a->disp, a->cmap, &c);
        if (alloc_colours(a)) return true;
    }
    fprintf(stderr, "GWX_InitXlib(): create local colormap failed\n");
    return false;
}

// ---- Library context

static void free_context(Application* a)
{
    if (a->disp) XCloseDisplay(a->disp);
    if (gwx_app == a) gwx_app = nullptr;
    free(a->mw_list);
    free(a);
}

void gwx_nodisplay(const char* display, const char* without)
{
    fprintf(stderr, "%s: GWX_InitXlib(%s) failed\n", "Interface", display);
    if (without) fprintf(stderr, " ** No window: set DISPLAY to an X display, or run %s.\n", without);
}

Application* DUV_OpenLib(const char* display, int version)
{
    if (!gwx_VersionOK(version)) {
        fprintf(stderr, "duv_main: DUV_OpenLib: Assertion `(version>>4)==(0x4061>>4)' failed.\n");
        abort();
    }
    if (!display) display = "";
    // A program that opens the library again for the same server keeps one context.
    if (gwx_app && strcmp(gwx_app->xserver, display) == 0) return gwx_app;

    Application* a = (Application*)calloc(1, sizeof(Application));
    gwx_app = a;
    gwx_copy(a->xserver, sizeof a->xserver, display);
    a->disp = open_display(display);
    if (!a->disp) {
        free_context(a);
        return nullptr;
    }
    // The handlers go in first: a missing font must not end the program.
    XSetErrorHandler(gwx_error_handler);
    XSetIOErrorHandler(gwx_fatal_error_handler);
    gwx_MutexInit(&a->lock);
    a->screen = DefaultScreen(a->disp);
    a->rwin = RootWindow(a->disp, a->screen);
    a->cmap = DefaultColormap(a->disp, a->screen);
    a->vdepth = DefaultDepth(a->disp, a->screen);
    a->sw = DisplayWidth(a->disp, a->screen);
    a->sh = DisplayHeight(a->disp, a->screen);
    if (!alloc_colours(a) && !private_colours(a)) {
        pthread_mutex_destroy(&a->lock);
        free_context(a);
        return nullptr;
    }
    const char* family = getenv("GWXFONT");
    a->gfs = GWX_CreateGfC_Ext(a->disp, family ? family : "courier", "bold", 18);
    a->busy_cursor = XCreateFontCursor(a->disp, XC_watch);
    a->input_cursor = XCreateFontCursor(a->disp, XC_pencil);
    a->mw_list = (MainWindow**)calloc(1, sizeof(MainWindow*));
    return a;
}

void DUV_CloseLib(int free_colours)
{
    Application* a = gwx_app;
    if (!a) return;
    if (free_colours) {
        unsigned long px[] = {a->grey, a->lgrey, a->red, a->green, a->blue,
                              a->yellow, a->brown, a->orange, a->antique, a->beige};
        XFreeColors(a->disp, a->cmap, px, 10, 0);
    }
    if (a->local_colormap) XFreeColormap(a->disp, a->cmap);
    if (a->gfs.f_struct) XFreeFont(a->disp, a->gfs.f_struct);
    XFreeGC(a->disp, a->gfs.gc);
    XFreeCursor(a->disp, a->busy_cursor);
    XFreeCursor(a->disp, a->input_cursor);
    pthread_mutex_destroy(&a->lock);
    free_context(a);
}

// ---- Position codes

void gwx_Position(int code, int w, int h, int sw, int sh, int* x, int* y)
{
    if (code < GWX_TOPLEFT || code > GWX_BOTTOMRIGHT) {
        *x = code % 32000;
        *y = code / 32000;
        return;
    }
    const int k = code - GWX_TOPLEFT;
    // 12 and 35 pixels stay free for a window manager's frame.
    const int xs[3] = {0, (sw - w - 12) / 2, sw - w - 12};
    const int ys[3] = {0, (sh - h - 35) / 2, sh - h - 35};
    // A window larger than the screen keeps its top-left corner on it.
    *x = std::max(xs[k % 3], 0);
    *y = std::max(ys[k / 3], 0);
}

int GWX_CalcPosition(int x, int y) { return y * 32000 + x; }

// ---- Main windows

Window GWX_OpenMainWindow(MainWindow* m, int pos, int w, int h, XSizeHints* hints,
                          const char* name, const char* icon, int fixed)
{
    GWX_Lock(0);
    Display* d = open_display(gwx_app->xserver);
    if (d) watch_conn(d);
    GWX_Unlock();
    if (!d) return 0;
    return GWX_OpenMainWindow_Ext(d, m, pos, w, h, hints, name, icon, fixed);
}

static void add_main(MainWindow* m)
{
    int n = 0;
    while (gwx_app->mw_list[n]) n++;
    MainWindow** l = (MainWindow**)calloc(n + 2, sizeof(MainWindow*));
    std::copy(gwx_app->mw_list, gwx_app->mw_list + n, l);
    l[n] = m;
    free(gwx_app->mw_list);
    gwx_app->mw_list = l;
}

static void remove_main(MainWindow* m)
{
    MainWindow** l = gwx_app->mw_list;
    int i = 0;
    while (l[i] && l[i] != m) i++;
    for (; l[i]; i++) l[i] = l[i + 1];
}

Window GWX_OpenMainWindow_Ext(Display* d, MainWindow* m, int pos, int w, int h,
                              XSizeHints* hints, const char* name, const char* icon, int fixed)
{
    Application* a = gwx_app;
    m->disp = d;
    m->screen = a->screen;
    m->cmap = a->cmap;
    m->gfs = a->gfs;
    for (ManagedList* l : {&m->elist, &m->blist, &m->mlist, &m->llist}) gwx_InitList(l);
    m->bg = a->grey;
    int x, y;
    gwx_Position(pos, w, h, a->sw, a->sh, &x, &y);

    XSetWindowAttributes att;
    att.background_pixel = a->grey;
    att.border_pixel = a->black;
    att.colormap = a->cmap;
    unsigned long which = CWBackPixel | CWBorderPixel | (a->local_colormap ? CWColormap : 0);
    GWX_Lock(0);
    m->win = XCreateWindow(d, a->rwin, x, y, w, h, 2, CopyFromParent, InputOutput, CopyFromParent,
                           which, &att);
    GWX_Unlock();

    hints->x = x;
    hints->y = y;
    hints->width = w;
    hints->height = h;
    hints->flags = PPosition | PSize;
    if (fixed) {
        hints->min_width = hints->max_width = w;
        hints->min_height = hints->max_height = h;
        hints->flags |= PMinSize | PMaxSize;
    }
    m->w = w;
    m->h = h;
    if (name != m->name) gwx_copy(m->name, sizeof m->name, name);
    GWX_SetWMProperties_Ext(d, m->win, m->name, icon, hints);

    GWX_Lock(0);
    // A window manager's close comes as a request that the program answers, never
    // as the end of the window's connection.
    Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, m->win, &close, 1);
    XSelectInput(d, m->win, fixed ? ExposureMask : ExposureMask | StructureNotifyMask);
    XMapRaised(d, m->win);
    add_main(m);
    GWX_Unlock();
    m->kill_count = 0;
    return m->win;
}

// What every close leaves: a closed record, out of the list of open windows.
static void forget_main(MainWindow* m)
{
    m->disp = nullptr;
    for (ManagedList* l : {&m->elist, &m->blist, &m->mlist, &m->llist}) gwx_FreeList(l);
    remove_main(m);
}

void GWX_CloseMainWindow(MainWindow* m)
{
    if (!m->disp) return;
    if (gwx_IsDead(m->disp)) return GWX_DropMainWindow(m);
    Display* d = m->disp;
    GWX_Lock(0);
    // A graphics context made for this window lives on its connection and ends with it.
    if (m->gfs.gc != gwx_app->gfs.gc) {
        if (m->gfs.f_struct) XFreeFont(d, m->gfs.f_struct);
        XFreeGC(d, m->gfs.gc);
    }
    m->gfs = GfC{};
    // The library's own connection sends requests on this window's widgets too (the
    // cursors of its edit fields): the server takes them before the window goes,
    // as it orders no requests across connections.
    if (d != gwx_app->disp) XSync(gwx_app->disp, False);
    XDestroyWindow(d, m->win);
    if (d != gwx_app->disp) {
        XCloseDisplay(d);
        forget_conn(d);
    } else {
        XFlush(d);
    }
    forget_main(m);
    GWX_Unlock();
}

// The window or its whole connection is gone: nothing is destroyed. Xlib marks a
// broken connection and sends nothing on it any more, so closing it frees memory.
void GWX_DropMainWindow(MainWindow* m)
{
    Display* d = m->disp;
    if (!d) return;
    GWX_Lock(0);
    if (m->gfs.gc != gwx_app->gfs.gc) {
        if (m->gfs.f_struct) XFreeFontInfo(nullptr, m->gfs.f_struct, 1);
        if (m->gfs.gc) XFreeGC(d, m->gfs.gc);
    }
    m->gfs = GfC{};
    if (d != gwx_app->disp) {
        XCloseDisplay(d);
        forget_conn(d);
    }
    forget_main(m);
    GWX_Unlock();
}

int GWX_IsCloseRequest(MainWindow* m, const XEvent* ev)
{
    if (!m->disp || ev->type != ClientMessage || ev->xclient.window != m->win || ev->xclient.format != 32)
        return 0;
    // Known atoms are answered from the connection's cache, without a request.
    GWX_Lock(0);
    const Atom protocols = XInternAtom(m->disp, "WM_PROTOCOLS", True);
    const Atom close = XInternAtom(m->disp, "WM_DELETE_WINDOW", True);
    GWX_Unlock();
    return protocols != None && ev->xclient.message_type == protocols &&
           static_cast<Atom>(ev->xclient.data.l[0]) == close;
}

void GWX_SelectInput_Ext(Display* d, Window w, long mask)
{
    GWX_Lock(0);
    XSelectInput(d, w, mask);
    GWX_Unlock();
}

void GWX_SelectInput(MainWindow* m, long mask) { GWX_SelectInput_Ext(m->disp, m->win, mask); }

// A text property of one string; the caller frees its value with XFree.
static XTextProperty text_property(const char* text)
{
    std::string t = text ? text : "";
    char* list[1] = {&t[0]};
    XTextProperty p{};
    XStringListToTextProperty(list, 1, &p);
    return p;
}

void GWX_SetWMProperties_Ext(Display* d, Window w, const char* name, const char* icon,
                             XSizeHints* hints)
{
    GWX_Lock(0);
    XTextProperty wn = text_property(name), in = text_property(icon);
    XSetWMProperties(d, w, &wn, &in, nullptr, 0, hints, nullptr, nullptr);
    GWX_Unlock();
    XFree(wn.value);
    XFree(in.value);
}

// The record's `name` is the one copy of the title: every setter goes through it.
void GWX_SetMainWindowProperties(MainWindow* m, const char* name, const char* icon,
                                 XSizeHints* hints)
{
    if (name && name != m->name) gwx_copy(m->name, sizeof m->name, name);
    GWX_SetWMProperties_Ext(m->disp, m->win, m->name, icon, hints);
}

void GWX_SetMainWindowName(MainWindow* m, const char* name)
{
    if (name && name != m->name) gwx_copy(m->name, sizeof m->name, name);
    if (!m->disp) return;
    GWX_Lock(0);
    XTextProperty wn = text_property(m->name);
    XSetWMName(m->disp, m->win, &wn);
    XFlush(m->disp);
    GWX_Unlock();
    XFree(wn.value);
}

void GWX_MoveResizeMainWindow(MainWindow* m, int pos, int w, int h)
{
    int x, y;
    gwx_Position(pos, w, h, gwx_app->sw, gwx_app->sh, &x, &y);
    GWX_Lock(0);
    XMoveResizeWindow(m->disp, m->win, x, y, w, h);
    GWX_Unlock();
}
