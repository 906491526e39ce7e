// Graphics contexts and fonts, text, and the small window, queue, cursor and
// timing utilities the widgets and programs share.
#include "gwx/duv.h"

#include <unistd.h>

#include <cstring>

// ---- Graphics contexts and text

std::string gwx_FontPattern(const char* family, const char* weight, int size)
{
    // The pattern fills in the family, the weight and the pixel-size field, with slant fixed to
    // "r". For example, ("helvetica", "bold", 12) gives
    // "-*-helvetica-bold-r-*-*-12-*-*-*-*-*-*-*". snprintf cuts any pattern longer than 127
    // characters.
    char p[128];
    snprintf(p, sizeof p, "-*-%s-%s-r-*-*-%d-*-*-*-*-*-*-*", family, weight, size);
    return p;
}

// A pattern that matches nothing leaves f_struct null; the server's complaint goes
// through the protocol error handler.
GfC GWX_CreateGfC_Ext(Display* d, const char* family, const char* weight, int size)
{
    std::string pattern = gwx_FontPattern(family, weight, size);
    GfC g;
    // Creating the GC, loading the font and querying it all happen under the toolkit mutex, so no
    // other thread's requests fall between them on the connection.
    GWX_Lock(0);
    g.gc = XCreateGC(d, gwx_app->rwin, 0, nullptr);
    XSetForeground(d, g.gc, BlackPixel(d, gwx_app->screen));
    XSetBackground(d, g.gc, WhitePixel(d, gwx_app->screen));
    Font fid = XLoadFont(d, pattern.c_str());
    XSetFont(d, g.gc, fid);
    g.f_struct = XQueryFont(d, fid);
    GWX_Unlock();
    return g;
}

GfC GWX_CreateGfC(MainWindow* m, const char* family, const char* weight, int size)
{
    // The context is also kept in m->gfs, which is where GWX_TextWidth, GWX_TextHeight and
    // GWX_DrawString read it from.
    m->gfs = GWX_CreateGfC_Ext(m->disp, family, weight, size);
    return m->gfs;
}

// Width in pixels of the first n characters; a local computation on the font's
// metrics, so it needs neither the server nor the mutex.
int gwx_Width(XFontStruct* font, const char* text, int n)
{
    if (!font || !text || n <= 0) return 0;
    return XTextWidth(font, text, n);
}

int GWX_TextWidth_Ext(GC, XFontStruct* font, const char* text)
{
    GWX_Lock(0);
    // A null text is passed with length 0, so gwx_Width's guard returns 0.
    int w = gwx_Width(font, text, text ? (int)strlen(text) : 0);
    GWX_Unlock();
    return w;
}

int GWX_TextWidth(MainWindow* m, const char* text)
{
    return GWX_TextWidth_Ext(m->gfs.gc, m->gfs.f_struct, text);
}

int GWX_TextHeight_Ext(GC, XFontStruct* font, const char* text)
{
    // This check runs before locking, so a null font or text returns 0 without taking the mutex.
    if (!font || !text) return 0;
    int dir, asc, desc;
    XCharStruct all;
    GWX_Lock(0);
    XTextExtents(font, text, (int)strlen(text), &dir, &asc, &desc, &all);
    GWX_Unlock();
    // The height is the ink extent of these particular characters, not the font's line height, so
    // two strings can measure differently in the same font.
    return all.ascent + all.descent;
}

int GWX_TextHeight(MainWindow* m, const char* text)
{
    return GWX_TextHeight_Ext(m->gfs.gc, m->gfs.f_struct, text);
}

void GWX_DrawString(MainWindow* m, int x, int y, const char* text)
{
    GWX_Lock(0);
    // text must not be null, because strlen runs on it.
    XDrawString(m->disp, m->win, m->gfs.gc, x, y, text, (int)strlen(text));
    GWX_Unlock();
}

// ---- Queue

void GWX_ClearWindowQueue_Ext(Display* d, Window w)
{
    XEvent ev;
    GWX_Lock(0);
    // Pending requests are flushed first; then every queued event for w, of any mask (~0L), is
    // discarded.
    XFlush(d);
    while (XCheckWindowEvent(d, w, ~0L, &ev)) {
    }
    GWX_Unlock();
}

void GWX_SendExpose_Ext(Display* d, Window w)
{
    if (!d) return;
    XEvent ev{};
    ev.xexpose.type = Expose;
    ev.xexpose.display = d;
    ev.xexpose.window = w;
    ev.xexpose.count = 0;
    GWX_Lock(0);
    // The count is 0, so a receiver that redraws only on the last Expose of a series still
    // redraws.
    XSendEvent(d, w, True, ExposureMask, &ev);
    XFlush(d);
    GWX_Unlock();
}

void GWX_Flush_Ext(Display* d)
{
    GWX_Lock(0);
    XFlush(d);
    GWX_Unlock();
}

void GWX_Flush(MainWindow* m) { GWX_Flush_Ext(m->disp); }

void GWX_Sync_Ext(Display* d)
{
    GWX_Lock(0);
    // Waits until the server has handled every request, without discarding queued events.
    XSync(d, False);
    GWX_Unlock();
}

// ---- Geometry, on the library connection

static Window parent_of(Display* d, Window w)
{
    Window root, parent, *kids = nullptr;
    unsigned int n;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return None;
    if (kids) XFree(kids);
    // A top-level window (one whose parent is the root) reports None, so walks up the tree stop
    // there instead of reaching the root.
    return parent == root ? None : parent;
}

void GWX_GetRootPos(Window w, int* x, int* y)
{
    Display* d = gwx_app->disp;
    *x = *y = 0;
    GWX_Lock(0);
    // Adds each window's offset within its parent, from w up to and including its top-level
    // window. For example, a child at (10,5) in a top-level at (100,200) gives (110,205).
    for (; w != None; w = parent_of(d, w)) {
        Window root;
        int wx, wy;
        unsigned int ww, wh, bw, depth;
        if (!XGetGeometry(d, w, &root, &wx, &wy, &ww, &wh, &bw, &depth)) break;
        *x += wx;
        *y += wy;
    }
    GWX_Unlock();
}

void GWX_GetRootSize(Window w, int* width, int* height)
{
    Display* d = gwx_app->disp;
    *width = *height = 0;
    GWX_Lock(0);
    // Climbs to the top-level window, so the size returned is that window's size, not w's.
    for (Window p; (p = parent_of(d, w)) != None;) w = p;
    Window root;
    int wx, wy;
    unsigned int ww, wh, bw, depth;
    if (XGetGeometry(d, w, &root, &wx, &wy, &ww, &wh, &bw, &depth)) {
        *width = (int)ww;
        *height = (int)wh;
    }
    GWX_Unlock();
}

void GWX_GetGeometry(Window w, int* x, int* y, int* width, int* height)
{
    // The position is w's own, but the size comes from w's top-level window.
    GWX_GetRootPos(w, x, y);
    GWX_GetRootSize(w, width, height);
}

// ---- Window tests without error messages

static int window_missing;
static int note_missing(Display*, XErrorEvent*)
{
    // Records the error instead of printing it; Xlib ignores the return value.
    window_missing = 1;
    return 0;
}

// The attributes of a window, or 0 when it does not exist; prints nothing.
static int quiet_attributes(Display* d, Window w, XWindowAttributes* att)
{
    GWX_Lock(0);
    // The first sync delivers errors from earlier requests before the quiet handler is installed,
    // so they are not blamed on w. The second sync makes the query's own error arrive while the
    // handler is still set.
    XSync(d, False);
    window_missing = 0;
    XErrorHandler old = XSetErrorHandler(note_missing);
    Status ok = XGetWindowAttributes(d, w, att);
    XSync(d, False);
    XSetErrorHandler(old);
    GWX_Unlock();
    return ok && !window_missing;
}

int GWX_IsWindow_Ext(Display* d, Window w)
{
    XWindowAttributes att;
    return quiet_attributes(d, w, &att);
}

int GWX_IsWindow(Window w) { return GWX_IsWindow_Ext(gwx_app->disp, w); }

int GWX_IsMapped(Window w)
{
    XWindowAttributes att;
    if (!quiet_attributes(gwx_app->disp, w, &att)) return 0;
    return att.map_state != IsUnmapped;
}

void GWX_WindowBorder_Ext(Display* d, Window w, unsigned long pixel)
{
    GWX_Lock(0);
    XSetWindowBorder(d, w, pixel);
    GWX_Unlock();
}

// ---- Cursors

static void define_cursor(Window w, Cursor c)
{
    GWX_Lock(0);
    XDefineCursor(gwx_app->disp, w, c);
    XFlush(gwx_app->disp);
    GWX_Unlock();
}

void GWX_BusyCursor(Window w) { define_cursor(w, gwx_app->busy_cursor); }
void GWX_InputCursor(Window w) { define_cursor(w, gwx_app->input_cursor); }

void GWX_NormalCursor_Ext(Display* d, Window w)
{
    GWX_Lock(0);
    XUndefineCursor(d, w);
    XFlush(d);
    GWX_Unlock();
}

void GWX_NormalCursor(Window w) { GWX_NormalCursor_Ext(gwx_app->disp, w); }

// ---- Keys

int GWX_GetKey(XKeyEvent* ev)
{
    char c[8];
    KeySym ks;
    int n = XLookupString(ev, c, sizeof c, &ks, nullptr);
    // Only a one-byte result counts; keys that produce no text or several bytes give 0.
    return n == 1 ? (unsigned char)c[0] : 0;
}

KeySym GWX_GetKeySym(XKeyEvent* ev)
{
    char c[8];
    KeySym ks = NoSymbol;
    XLookupString(ev, c, sizeof c, &ks, nullptr);
    return ks;
}

// ---- Sleeping

int gwx_NextStep(int step, int increment, int maximum) { return gwx_min(step + increment, maximum); }

int GWX_Sleep(int* step, int increment, int maximum)
{
    // Sleeps for the current step, then grows the step by increment up to maximum. For example,
    // step 10, increment 20, maximum 50 sleeps 10, 30, 50, 50.
    gwx_msleep(*step);
    *step = gwx_NextStep(*step, increment, maximum);
    return *step;
}

void gwx_msleep(int ms)
{
    // Whole seconds are split off because usleep is only specified for values under one million
    // microseconds; zero or negative ms does not sleep.
    for (; ms >= 1000; ms -= 1000) sleep(1);
    if (ms > 0) usleep(ms * 1000);
}
