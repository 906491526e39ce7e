// Drop-down, popup and free menus: a press opens an override-redirect list on the
// root, the user drags over the rows and releases mouse button 1 to choose.
#include "gwx/duv.h"

#include <algorithm>
#include <cstring>

// Keeps a menu's entries (at most 64) and runs its list. Pure helpers turn the entries into rows,
// a width, a screen placement and a picked index. GWX_HandleMenu builds the rows and measures the
// widest. It places the list with gwx_MenuPlace, then opens the list and grabs the pointer in
// open_window, and paints it with draw_list. track then follows the pointer until button 1 comes
// up, and gwx_MenuPick turns the row into an entry index or -1. The creators fill a Menu through
// make_menu, and Enable/Disable change its event mask and flag and repaint through GWX_UpdateMenu.
// Direct Xlib calls here sit between GWX_Lock(0) and GWX_Unlock. The menu window itself hears
// presses and releases, and free menus add ExposureMask through events_of.
static const long menu_events = ButtonPressMask | ButtonReleaseMask;

// ---- Entries

int GWX_AddMenuEntry(Menu* u, const char* text, int flag)
{
    // A full menu returns -1 and is left unchanged; otherwise the new entry's index is returned
    // and n grows by one.
    if (u->n >= 64) return -1;
    gwx_copy(u->entry[u->n].text, sizeof u->entry[u->n].text, text);
    u->entry[u->n].flag = flag;
    return u->n++;
}

int GWX_RemMenuEntry(Menu* u, int index)
{
    if (index < 0 || index >= u->n) return -1;
    // Shifts the later entries down by one; e.g. with n 5 and index 1, entries 2..4 move to 1..3
    // and n becomes 4.
    std::copy(u->entry + index + 1, u->entry + u->n, u->entry + index);
    u->n--;
    return 0;
}

void GWX_CheckMenu(Menu* u, int index, int on)
{
    if (index < 0 || index >= u->n) return;
    // Bit 0x80 marks a checked entry, which gwx_MenuRows draws with a trailing " *".
    if (on)
        u->entry[index].flag |= 0x80;
    else
        u->entry[index].flag &= ~0x80;
}

// ---- Pure parts of running a menu

std::vector<std::string> gwx_MenuRows(const Menu* u)
{
    size_t longest = 0;
    // The longest text sets the width that separators and check marks are padded to, so they line
    // up.
    for (int i = 0; i < u->n; i++) longest = std::max(longest, strlen(u->entry[i].text));
    std::vector<std::string> rows;
    for (int i = 0; i < u->n; i++) {
        std::string t = u->entry[i].text;
        const int f = u->entry[i].flag;
        // Only drop-down menus (type 0) draw an entry whose flag is exactly 256 as a line of '-'.
        // With longest 6 it becomes "------", and a checked "Cut" becomes "Cut   *".
        if (u->type == 0 && f == 256)
            t.resize(longest, '-');
        else if (f & 0x80)
            t.resize(longest, ' '), t += " *";
        rows.push_back(t);
    }
    return rows;
}

// Drop-down lists are at least 12 pixels wide and one more; the others at least
// as wide as their button.
int gwx_MenuWidth(int type, int w, int widest)
{
    // With widest 40 a drop-down is max(46, 12) + 1 = 47, and with widest 0 it is 13. A popup with
    // widest 40 and w 80 keeps 80.
    if (type == 0) return std::max(widest + 6, 12) + 1;
    return std::max(widest + 6, w);
}

// rx, ry: the menu window's root position, or the pointer's for a free menu.
// A list held on the screen drags the pointer along, so it stays over its row.
MenuList gwx_MenuPlace(const Menu* u, int rx, int ry, int lw, int sw, int sh)
{
    // The list is n rows of h pixels plus 2. dx and dy start at 0 and record how far the pointer
    // must be warped.
    MenuList l{rx, ry, lw, u->n * u->h + 2, 0, 0};
    // The pixel offset of the selected row from the list's top, e.g. sel 2 and h 20 give 40. A sel
    // below -1 counts as -1.
    const int up = std::max(u->sel, -1) * u->h;
    // A drop-down opens just under its button, one pixel below its height.
    if (u->type == 0) l.y += u->h + 1;
    // A popup moves up so its selected row lies over the button; e.g. ry 100, sel 2, h 20 gives y
    // 60.
    if (u->type == 1) l.y -= up;
    // A free menu is centred across the pointer, with the middle of the selected row at the
    // pointer.
    if (u->type == 2) l.x -= lw / 2, l.y -= up + u->h / 2;
    // A list above the screen moves to y 1, e.g. y -30 gives dy 31. One past the bottom moves up,
    // e.g. y 500, h 122, sh 600 gives y 478 and dy -23.
    if (l.y < 0) {
        l.dy = 1 - l.y;
        l.y = 1;
    } else if (l.y + l.h > sh) {
        const int over = l.y + l.h - sh;
        l.y -= over;
        l.dy = -(over + 1);
    }
    // E.g. x -10 gives x 1 and dx 10; a list reaching past sw is shifted left by the overflow.
    if (l.x < 0) {
        l.dx = -l.x;
        l.x = 1;
    } else if (l.x + l.w > sw) {
        const int over = l.x + l.w - sw;
        l.x -= over;
        l.dx = -(over + 1);
    }
    return l;
}

// The row under a pointer at (x, y) in the list, or `initial` off the list.
int gwx_MenuRow(const Menu* u, int x, int y, int lw, int initial)
{
    // E.g. h 20 and y 45 give row 2. A y of exactly n*h gives row n, which choosable rejects.
    if (y < 0 || y > u->n * u->h || x < 0 || x > lw) return initial;
    return y / u->h;
}

static bool choosable(const Menu* u, int row)
{
    // Rows flagged 0x10 (drawn grey) or 0x100 (the separator flag) cannot be chosen.
    return row >= 0 && row < u->n && !(u->entry[row].flag & (0x10 | 0x100));
}

int gwx_MenuPick(const Menu* u, int row) { return choosable(u, row) ? row : -1; }

// The drop-down mark with e = h/6 rounded; integer halves as written.
void gwx_MenuTriangle(int w, int h, XPoint p[3])
{
    // E.g. h 20 gives e 3 and points (w-6, 13), (w-9, 7), (w-3, 7): a triangle pointing down.
    const int e = (h + 3) / 6;
    p[0] = XPoint{(short)(w - 3 * e / 2 - 2), (short)(h / 2 + e)};
    p[1] = XPoint{(short)(w - 5 * e / 2 - 2), (short)(h / 2 - e)};
    p[2] = XPoint{(short)(w - e / 2 - 2), (short)(h / 2 - e)};
}

// ---- The list window

struct open_list {
    // The menu being run; its entries, font and row height drive the list.
    Menu* u;
    Window win;
    std::vector<std::string> rows;
    // Background of the list; a lit row draws its text in this colour on black.
    unsigned long bg;
};

static void draw_row(const open_list& l, int row, bool lit)
{
    if (row < 0 || row >= l.u->n) return;
    Menu* u = l.u;
    // Entries flagged 0x10 are drawn grey.
    const unsigned long ink = (u->entry[row].flag & 0x10) ? gwx_app->grey : gwx_app->black;
    const std::string& t = l.rows[row];
    XSetForeground(u->disp, u->gfs.gc, lit ? l.bg : ink);
    XSetBackground(u->disp, u->gfs.gc, lit ? gwx_app->black : l.bg);
    // Text sits at x 3 on the baseline (row+1)*h - 4. An image string fills its own background, so
    // a relit row fully overwrites the old one.
    XDrawImageString(u->disp, l.win, u->gfs.gc, 3, (row + 1) * u->h - 4, t.c_str(), (int)t.size());
}

static void redraw_row(const open_list& l, int row, bool lit)
{
    // Locked and synced so each change of the lit row shows at once while the user drags.
    GWX_Lock(0);
    draw_row(l, row, lit);
    XSync(l.u->disp, False);
    GWX_Unlock();
}

// Opens the list and grabs the pointer; a grab that fails (another client holds
// one) would leave the release unseen for good, so the list closes again at once.
static bool open_window(open_list& l, const MenuList& at)
{
    Menu* u = l.u;
    Display* d = u->disp;
    XSetWindowAttributes att;
    // Override-redirect keeps the window manager from placing or decorating the list.
    att.override_redirect = True;
    att.background_pixel = l.bg;
    att.border_pixel = gwx_app->black;
    GWX_Lock(0);
    l.win = XCreateWindow(d, DefaultRootWindow(d), at.x, at.y, at.w, at.h, 1, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWBorderPixel,
                          &att);
    XSelectInput(d, l.win, ButtonReleaseMask | Button1MotionMask);
    XMapRaised(d, l.win);
    // The pointer is warped by the same shift as the list, so it stays over the same row.
    if (at.dx || at.dy) XWarpPointer(d, None, None, 0, 0, 0, 0, at.dx, at.dy);
    // Drop-downs leave the pointer free; popup and free lists confine it to the list window.
    const int g = XGrabPointer(d, l.win, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                               GrabModeAsync, u->type == 0 ? None : l.win, None, CurrentTime);
    if (g != GrabSuccess) {
        XDestroyWindow(d, l.win);
        XSync(d, False);
    }
    GWX_Unlock();
    return g == GrabSuccess;
}

static void draw_list(const open_list& l, int lit)
{
    GWX_Lock(0);
    // Only the initial row is lit, and only if it can be chosen.
    for (int i = 0; i < l.u->n; i++) draw_row(l, i, i == lit && choosable(l.u, i));
    XSync(l.u->disp, False);
    GWX_Unlock();
}

// The list's next event, or a release on the menu's own window that came before
// the list was up (a quick click on the menu ends it at once). Other windows'
// events stay queued for the program.
static int list_event(const open_list& l, XEvent* ev)
{
    Display* d = l.u->disp;
    // Events of the list are taken first, then a release on the menu's own window.
    return GWX_CheckWindowEvent_Ext(d, l.win, ButtonReleaseMask | PointerMotionMask, ev) ||
           GWX_CheckWindowEvent_Ext(d, l.u->win, ButtonReleaseMask, ev);
}

// Follows the pointer until mouse button 1 is released.
static int track(const open_list& l, const MenuList& at, int lw, int initial)
{
    Menu* u = l.u;
    int row = initial;
    for (;;) {
        XEvent ev;
        if (!list_event(l, &ev)) {
            // With nothing queued it polls every 50 ms, giving up with -1 once the connection is
            // dead.
            if (gwx_IsDead(u->disp)) return -1;
            gwx_msleep(50);
            continue;
        }
        // Root coordinates are mapped into the list, e.g. x_root 105, dx 0 and at.x 100 give x 4.
        if (ev.type == ButtonRelease && ev.xbutton.window == u->win) {
            // A busy program opens the list after the drag ended: the row where the
            // button came up, as the list now lies (1 pixel of border).
            if (ev.xbutton.button == Button1)
                return gwx_MenuRow(u, ev.xbutton.x_root + at.dx - at.x - 1, ev.xbutton.y_root + at.dy - at.y - 1, lw,
                                   initial);
            // Releases of other buttons are ignored.
            continue;
        }
        if (ev.type == ButtonRelease) {
            // The last lit row is returned; this is initial when the pointer is off the list.
            if (ev.xbutton.button == Button1) return row;
            continue;
        }
        // A pointer off the list maps back to initial.
        const int now = gwx_MenuRow(u, ev.xmotion.x, ev.xmotion.y, lw, initial);
        if (now == row) continue;
        // draw_row ignores row -1, so unlighting before any row was lit draws nothing.
        redraw_row(l, row, false);
        if (choosable(u, now)) redraw_row(l, now, true);
        row = now;
    }
}

static void root_pointer(Display* d, int* x, int* y)
{
    Window root, child;
    int wx, wy;
    unsigned int mask;
    GWX_Lock(0);
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx, &wy, &mask);
    GWX_Unlock();
}

int GWX_HandleMenu(Menu* u)
{
    if (!u->disp) return -1;
    // Free menus use a beige list; the others use the menu's own background.
    open_list l{u, None, gwx_MenuRows(u), u->type == 2 ? gwx_app->beige : u->bg};
    XFontStruct* font = u->type == 1 ? u->mwin->gfs.f_struct : u->gfs.f_struct;
    int widest = 0;
    for (const auto& r : l.rows) widest = std::max(widest, GWX_TextWidth_Ext(nullptr, font, r.c_str()));
    const int lw = gwx_MenuWidth(u->type, u->w, widest);
    int rx, ry;
    // A free menu opens at the pointer, the others at their window's root position.
    if (u->type == 2)
        root_pointer(u->disp, &rx, &ry);
    else
        GWX_GetRootPos(u->win, &rx, &ry);
    const MenuList at = gwx_MenuPlace(u, rx, ry, lw, gwx_app->sw, gwx_app->sh);
    if (!open_window(l, at)) return -1;
    // A drop-down starts with no row lit; the others start at the current selection.
    const int initial = u->type == 0 ? -1 : u->sel;
    draw_list(l, initial);
    const int row = track(l, at, lw, initial);
    GWX_Lock(0);
    XDestroyWindow(u->disp, l.win);
    XSync(u->disp, False);
    GWX_Unlock();
    // A row that cannot be chosen, or -1 from a failed wait, yields -1.
    return gwx_MenuPick(u, row);
}

// ---- Drawing the menu's own window

void GWX_UpdateMenu(Menu* u)
{
    if (!u->disp) return;
    Display* d = u->disp;
    GC gc = u->gfs.gc;
    // The flag picks the background: 0 gives the menu's own, 2 gives yellow, any other gives light
    // grey.
    const unsigned long bg = u->flag == 0 ? u->bg : u->flag == 2 ? gwx_app->yellow : gwx_app->lgrey;
    GWX_Lock(0);
    XSetWindowBackground(d, u->win, bg);
    XClearWindow(d, u->win);
    XSetForeground(d, gc, gwx_app->black);
    // A drop-down shows its title and triangle. A popup shows the selected text, or its unknown
    // string, and a small circle. Free menus are only cleared.
    if (u->type == 0) {
        XPoint p[3];
        gwx_MenuTriangle(u->w, u->h, p);
        XDrawString(d, u->win, gc, 3, u->h - 4, u->title, (int)strlen(u->title));
        XFillPolygon(d, u->win, gc, p, 3, Convex, CoordModeOrigin);
    } else if (u->type == 1) {
        const char* t = (u->sel >= 0 && u->sel < u->n) ? u->entry[u->sel].text : u->unknown;
        XDrawString(d, u->win, gc, 3, u->h - 4, t, (int)strlen(t));
        XDrawArc(d, u->win, gc, u->w - 10, u->h / 3, 6, 6, 0, 360 * 64);
    }
    GWX_Unlock();
}

// ---- Creation and state

static Window make_menu(MainWindow* m, Menu* u, Window parent, GfC gfs, int x, int y, int w, int h,
                        int border, unsigned long bg, long events, int type)
{
    u->mwin = m;
    u->disp = m->disp;
    u->gfs = gfs;
    u->bg = bg;
    GWX_Lock(0);
    u->win = XCreateSimpleWindow(u->disp, parent, x, y, w, h, border, gwx_app->black, bg);
    XSelectInput(u->disp, u->win, events);
    XMapRaised(u->disp, u->win);
    GWX_Unlock();
    u->type = type;
    u->x = x, u->y = y, u->w = w, u->h = h;
    // A new menu is empty, with selection 0, flag 0 and mode 0.
    u->n = u->sel = u->flag = u->mode = 0;
    u->title[0] = 0;
    u->unknown[0] = 0;
    return u->win;
}

static long events_of(const Menu* u) { return u->type == 2 ? menu_events | ExposureMask : menu_events; }

void gwx_UpdateMenuList(MainWindow* m, Menu* u, GWX_Callback cb, int add)
{
    gwx_UpdateList(&m->mlist, u, cb, add);
}

static Window make_auto(MainWindow* m, Menu* u, GWX_Callback cb)
{
    // Bit 0x10 of mode marks a menu made with a callback; it joins the main window's menu list.
    u->mode |= 0x10;
    GWX_SelectInput_Ext(u->disp, u->win, events_of(u));
    gwx_UpdateMenuList(m, u, cb, 1);
    return u->win;
}

Window GWX_CreateDropMenu_Ext(MainWindow* m, Menu* u, Window parent, GC gc, XFontStruct* font,
                              int x, int y, int w, int h, const char* title)
{
    make_menu(m, u, parent, GfC{gc, font}, x, y, w, h, 1, gwx_app->beige, menu_events, 0);
    gwx_copy(u->title, sizeof u->title, title);
    return u->win;
}

Window GWX_CreateDropMenu(MainWindow* m, Menu* u, int x, int y, int w, int h, const char* title)
{
    return GWX_CreateDropMenu_Ext(m, u, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, title);
}

Window GWX_CreateAutoDrop_Ext(MainWindow* m, Menu* u, Window parent, GC gc, XFontStruct* font,
                              int x, int y, int w, int h, const char* title, GWX_Callback cb)
{
    GWX_CreateDropMenu_Ext(m, u, parent, gc, font, x, y, w, h, title);
    return make_auto(m, u, cb);
}

Window GWX_CreateAutoDrop(MainWindow* m, Menu* u, int x, int y, int w, int h, const char* title,
                          GWX_Callback cb)
{
    return GWX_CreateAutoDrop_Ext(m, u, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, title, cb);
}

Window GWX_CreatePopupMenu_Ext(MainWindow* m, Menu* u, Window parent, GC gc, XFontStruct* font,
                               int x, int y, int w, int h)
{
    make_menu(m, u, parent, GfC{gc, font}, x, y, w, h, 1, gwx_app->beige, menu_events, 1);
    // A popup with no valid selection shows "?".
    gwx_copy(u->unknown, sizeof u->unknown, "?");
    return u->win;
}

Window GWX_CreatePopupMenu(MainWindow* m, Menu* u, int x, int y, int w, int h)
{
    return GWX_CreatePopupMenu_Ext(m, u, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h);
}

Window GWX_CreateAutoPopup_Ext(MainWindow* m, Menu* u, Window parent, GC gc, XFontStruct* font,
                               int x, int y, int w, int h, GWX_Callback cb)
{
    GWX_CreatePopupMenu_Ext(m, u, parent, gc, font, x, y, w, h);
    return make_auto(m, u, cb);
}

Window GWX_CreateAutoPopup(MainWindow* m, Menu* u, int x, int y, int w, int h, GWX_Callback cb)
{
    return GWX_CreateAutoPopup_Ext(m, u, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, cb);
}

// A free menu's rows are as high as the main window's font needs.
Window GWX_CreateFreeMenu_Ext(MainWindow* m, Menu* u, Window parent, int x, int y, int w, int h,
                              int border)
{
    make_menu(m, u, parent, m->gfs, x, y, w, h, border, m->bg, menu_events | ExposureMask, 2);
    // Both w and h become the row height: the text height of "Ty" plus 4. The window keeps its
    // given size.
    u->w = u->h = GWX_TextHeight_Ext(m->gfs.gc, m->gfs.f_struct, "Ty") + 4;
    return u->win;
}

Window GWX_CreateFreeMenu(MainWindow* m, Menu* u, int x, int y, int w, int h, int border)
{
    return GWX_CreateFreeMenu_Ext(m, u, m->win, x, y, w, h, border);
}

void GWX_EnableMenu(Menu* u)
{
    if (!u->disp) return;
    GWX_SelectInput_Ext(u->disp, u->win, events_of(u));
    u->flag = 0;
    GWX_UpdateMenu(u);
    // Free menus get an expose so their contents are drawn again.
    if (u->type == 2) GWX_SendExpose_Ext(u->disp, u->win);
}

void GWX_DisableMenu(Menu* u, int state)
{
    if (!u->disp) return;
    // Queued events of the window are dropped before input is narrowed. A disabled free menu still
    // hears exposures.
    GWX_ClearWindowQueue_Ext(u->disp, u->win);
    GWX_SelectInput_Ext(u->disp, u->win, u->type == 2 ? ExposureMask : 0);
    u->flag = state;
    GWX_UpdateMenu(u);
    if (u->type == 2) GWX_SendExpose_Ext(u->disp, u->win);
}

void GWX_MoveMenu(Menu* u, int x, int y)
{
    // The position is stored even without a display.
    u->x = x, u->y = y;
    if (!u->disp) return;
    GWX_Lock(0);
    XMoveWindow(u->disp, u->win, x, y);
    GWX_Unlock();
}
