// Push, symbol and check-box buttons: a child window with a 2-pixel black bevel
// whose look follows its state flag.
#include "gwx/duv.h"

#include <cstdio>
#include <cstring>

// Events every live button listens for; GWX_DisableButton selects none, and GWX_EnableButton and
// make_auto select this set again.
static const long button_events = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask;

// Turns a look role into a pixel: the foreground and background roles use the button's own fg and
// bg, the named colours come from gwx_app, and any other role gives white.
unsigned long gwx_RolePixel(int role, unsigned long fg, unsigned long bg)
{
    switch (role) {
    case GWX_R_FG:
        return fg;
    case GWX_R_BG:
        return bg;
    case GWX_R_RED:
        return gwx_app->red;
    case GWX_R_GREY:
        return gwx_app->grey;
    case GWX_R_LGREY:
        return gwx_app->lgrey;
    case GWX_R_YELLOW:
        return gwx_app->yellow;
    default:
        return gwx_app->white;
    }
}

// Label and background roles by flag; 0 for a flag that has no look.
static int look(int flag, int* label, int* back)
{
    *label = GWX_R_FG;
    *back = GWX_R_BG;
    // Blinking bits (4 or 0x20) are tested before the exact values, so the pressed bit may sit
    // beside them; phase bit 8 makes the label red for 4, or a bg-coloured label on grey for 0x20.
    if (flag & 4) {
        if (flag & 8) *label = GWX_R_RED;
        return 1;
    }
    if (flag & 0x20) {
        if (flag & 8) *label = GWX_R_BG, *back = GWX_R_GREY;
        return 1;
    }
    // Without a blink bit only the exact values 0, 1 (pressed: bg-coloured label on light grey), 2
    // (yellow) and 16 (light grey) have a look; a mix such as 1|16 = 17 returns 0.
    switch (flag) {
    case 0:
        return 1;
    case 1:
        *label = GWX_R_BG, *back = GWX_R_LGREY;
        return 1;
    case 2:
        *back = GWX_R_YELLOW;
        return 1;
    case 16:
        *back = GWX_R_LGREY;
        return 1;
    default:
        return 0;
    }
}

// Appends without a check; one plan adds at most seven segments: four bevel lines, then either
// three triangle sides or two cross strokes.
static void line(ButtonPlan* p, int x1, int y1, int x2, int y2)
{
    p->seg[p->nseg++] = XSegment{(short)x1, (short)y1, (short)x2, (short)y2};
}

static void triangle(ButtonPlan* p, int x0, int y0, int x1, int y1, int x2, int y2)
{
    line(p, x0, y0, x1, y1);
    line(p, x1, y1, x2, y2);
    line(p, x2, y2, x0, y0);
}

// Works out everything to draw without any X call, so GWX_UpdateButton can measure and plan before
// taking the lock. With mode bit 0x20 the label is centred: w=80 and text_width=30 give lx=24;
// otherwise lx=5. The baseline for h=22 is 22-4-1=17.
ButtonPlan gwx_ButtonPlan(const Button* b, int text_width)
{
    ButtonPlan p{};
    const int w = b->w, h = b->h;
    p.known = look(b->flag, &p.label, &p.back);
    p.lx = (b->mode & 0x20) ? (w - text_width) / 2 - 1 : 5;
    p.ly = h - h / 5 - 1;
    // Two lines on each of two sides make the 2-pixel bevel; moving it from bottom-right to
    // top-left makes a pressed button look sunk.
    if (!(b->flag & 1)) {  // shadow at bottom and right
        line(&p, 1, h - 1, w - 1, h - 1);
        line(&p, w - 1, 1, w - 1, h);
        line(&p, 2, h - 2, w - 2, h - 2);
        line(&p, w - 2, 2, w - 2, h);
    } else {  // pressed: shadow at top and left
        line(&p, 0, 0, w - 2, 0);
        line(&p, 0, 0, 0, h - 2);
        line(&p, 1, 1, w - 3, 1);
        line(&p, 1, 1, 1, h - 3);
    }
    switch (b->symbol) {
    case GWX_UP_TRI:
        // The triangles sit 3 to 5 pixels inside the edges: for w=h=20 the apex is (9,3) and the
        // base runs from (3,15) to (15,15).
        triangle(&p, w / 2 - 1, 3, 3, h - 5, w - 5, h - 5);
        break;
    case GWX_DN_TRI:
        triangle(&p, w / 2 - 1, h - 5, 3, 3, w - 5, 3);
        break;
    case GWX_RT_TRI:
        triangle(&p, w - 5, h / 2 - 1, 3, h - 5, 3, 3);
        break;
    case GWX_LT_TRI:
        triangle(&p, 3, h / 2 - 1, w - 5, 3, w - 5, h - 5);
        break;
    case GWX_DOT: {
        // The check box is a square of half the inner height at the right edge: h=22 gives s=10,
        // by=6 and bx=w-20; a set status adds two crossing strokes and asks for a fill.
        const int s = (h - 2) / 2;
        p.box = 1;
        p.bs = s;
        p.bx = w - 2 * s;
        p.by = (h - s) / 2;
        if (b->status) {
            p.fill = 1;
            line(&p, p.bx, p.by, w - s - 1, p.by + s - 1);
            line(&p, w - s, p.by, p.bx, p.by + s);
        }
        break;
    }
    }
    return p;
}

void GWX_UpdateButton(Button* b)
{
    // A button that was never created has no display and is left alone.
    if (!b->disp) return;
    const int tw = (b->mode & 0x20) ? GWX_TextWidth_Ext(b->gfs.gc, b->gfs.f_struct, b->text) : 0;
    const ButtonPlan p = gwx_ButtonPlan(b, tw);
    Display* d = b->disp;
    GC gc = b->gfs.gc;
    GWX_Lock(0);
    // With an unknown flag the background and label are not repainted, but the box, fill and
    // segments below are still drawn.
    if (p.known) {
        XSetWindowBackground(d, b->win, gwx_RolePixel(p.back, b->fg, b->bg));
        XClearWindow(d, b->win);
        XSetForeground(d, gc, gwx_RolePixel(p.label, b->fg, b->bg));
        XDrawString(d, b->win, gc, p.lx, p.ly, b->text, (int)strlen(b->text));
    } else {
        fprintf(stderr, "WARNING: unknown flag in Button=%d\n", (int)b->win);
    }
    // Black is set before the box and the segments; the fill switches to the button's colour and
    // back, so the strokes drawn last stay black on top of it.
    XSetForeground(d, gc, gwx_app->black);
    if (p.box) XDrawRectangle(d, b->win, gc, p.bx, p.by, p.bs, p.bs);
    if (p.fill) {
        XSetForeground(d, gc, b->color);
        // XDrawRectangle covers bs+1 pixels, so a fill of bs-1 starting one pixel in covers
        // exactly the inside of the outline.
        XFillRectangle(d, b->win, gc, p.bx + 1, p.by + 1, p.bs - 1, p.bs - 1);
        XSetForeground(d, gc, gwx_app->black);
    }
    XDrawSegments(d, b->win, gc, const_cast<XSegment*>(p.seg), p.nseg);
    GWX_Unlock();
}

// ---- Creation

Window GWX_CreateButton_Ext(MainWindow* m, Button* b, Window parent, GC gc, XFontStruct* font,
                            int x, int y, int w, int h, const char* label)
{
    b->mwin = m;
    b->disp = m->disp;
    b->gfs = GfC{gc, font};
    b->fg = gwx_app->black;
    b->bg = gwx_app->antique;
    b->x = x, b->y = y, b->w = w, b->h = h;
    GWX_Lock(0);
    // The window has a 1-pixel black border and an antique background; all X calls go between
    // GWX_Lock and GWX_Unlock.
    b->win = XCreateSimpleWindow(b->disp, parent, x, y, w, h, 1, gwx_app->black, gwx_app->antique);
    XSelectInput(b->disp, b->win, button_events);
    XMapRaised(b->disp, b->win);
    GWX_Unlock();
    // The state is reset before the first draw; mode 0x20 makes a plain labelled button with a
    // centred label.
    b->flag = 0;
    b->status = 0;
    b->symbol = 0;
    b->mode = 0x20;
    b->blink = 600;
    gwx_copy(b->text, sizeof b->text, label);
    GWX_UpdateButton(b);
    return b->win;
}

Window GWX_CreateButton(MainWindow* m, Button* b, int x, int y, int w, int h, const char* label)
{
    return GWX_CreateButton_Ext(m, b, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, label);
}

Window GWX_CreateSButton_Ext(MainWindow* m, Button* b, Window parent, GC gc, XFontStruct* font,
                             int x, int y, int w, int h, int symbol)
{
    // A symbol button has no label; clearing 0x20 moves the label x to 5, stops the text
    // measuring, and the button is redrawn with its symbol.
    GWX_CreateButton_Ext(m, b, parent, gc, font, x, y, w, h, nullptr);
    b->mode &= ~0x20;
    b->symbol = symbol;
    GWX_UpdateButton(b);
    return b->win;
}

Window GWX_CreateSButton(MainWindow* m, Button* b, int x, int y, int w, int h, int symbol)
{
    return GWX_CreateSButton_Ext(m, b, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, symbol);
}

Window GWX_CreateDButton_Ext(MainWindow* m, Button* b, Window parent, GC gc, XFontStruct* font,
                             int x, int y, int w, int h, const char* label, unsigned long colour)
{
    // A check-box button: the label stands at the left, the GWX_DOT box at the right, and colour
    // fills the box when status is set.
    GWX_CreateButton_Ext(m, b, parent, gc, font, x, y, w, h, label);
    b->mode &= ~0x20;
    b->color = colour;
    b->symbol = GWX_DOT;
    GWX_UpdateButton(b);
    return b->win;
}

Window GWX_CreateDButton(MainWindow* m, Button* b, int x, int y, int w, int h, const char* label,
                         unsigned long colour)
{
    return GWX_CreateDButton_Ext(m, b, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, label, colour);
}

void gwx_UpdateButtonList(MainWindow* m, Button* b, GWX_Callback cb, int add)
{
    gwx_UpdateList(&m->blist, b, cb, add);
}

static Window make_auto(MainWindow* m, Button* b, GWX_Callback cb)
{
    // Mode bit 0x10 marks the button as one with a callback in the main window's button list.
    b->mode |= 0x10;
    GWX_SelectInput_Ext(b->disp, b->win, button_events);
    gwx_UpdateButtonList(m, b, cb, 1);
    return b->win;
}

Window GWX_CreateAutoButton_Ext(MainWindow* m, Button* b, Window parent, GC gc, XFontStruct* font,
                                int x, int y, int w, int h, const char* label, GWX_Callback cb)
{
    GWX_CreateButton_Ext(m, b, parent, gc, font, x, y, w, h, label);
    return make_auto(m, b, cb);
}

Window GWX_CreateAutoButton(MainWindow* m, Button* b, int x, int y, int w, int h,
                            const char* label, GWX_Callback cb)
{
    return GWX_CreateAutoButton_Ext(m, b, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, label, cb);
}

Window GWX_CreateAutoDButton_Ext(MainWindow* m, Button* b, Window parent, GC gc,
                                 XFontStruct* font, int x, int y, int w, int h,
                                 const char* label, unsigned long colour, GWX_Callback cb)
{
    GWX_CreateDButton_Ext(m, b, parent, gc, font, x, y, w, h, label, colour);
    return make_auto(m, b, cb);
}

Window GWX_CreateAutoDButton(MainWindow* m, Button* b, int x, int y, int w, int h,
                             const char* label, unsigned long colour, GWX_Callback cb)
{
    return GWX_CreateAutoDButton_Ext(m, b, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, label,
                                     colour, cb);
}

// ---- State

void GWX_PressButton(Button* b)
{
    // Only bit 1 changes, so blink and disable bits keep their look while the button is pressed.
    b->flag |= 1;
    GWX_UpdateButton(b);
}

void GWX_ReleaseButton(Button* b)
{
    b->flag &= ~1;
    GWX_UpdateButton(b);
}

// Counts `elapsed` ms off the blink phase of a blinking flag (bit 4 or 0x20);
// returns 1 when the phase bit 8 turned.
int gwx_BlinkStep(int* flag, int* blink, int elapsed)
{
    if (!(*flag & (4 | 0x20))) return 0;
    *blink -= elapsed;
    // The overshoot is dropped: from 600, three steps of 250 leave 350, 100 and -150, and the
    // third step turns the phase and starts again at 600.
    if (*blink > 0) return 0;
    *flag ^= 8;
    *blink = 600;
    return 1;
}

void GWX_BlinkButton(Button* b, int elapsed)
{
    if (gwx_BlinkStep(&b->flag, &b->blink, elapsed)) GWX_UpdateButton(b);
}

void GWX_DisableButton(Button* b, int state)
{
    if (!b->disp) return;
    // Queued events for the window are thrown away before input is turned off, so a click made
    // before the call is never handled. A state of 2 or 16 also makes track ignore the button.
    GWX_ClearWindowQueue_Ext(b->disp, b->win);
    GWX_SelectInput_Ext(b->disp, b->win, 0);
    b->flag = state;
    GWX_UpdateButton(b);
}

void GWX_EnableButton(Button* b)
{
    if (!b->disp) return;
    GWX_SelectInput_Ext(b->disp, b->win, button_events);
    // Clears every flag bit, including blink and pressed, not only the disabled state.
    b->flag = 0;
    GWX_UpdateButton(b);
}

void GWX_HighlightButton(Button* b, int on)
{
    if (!b->disp) return;
    // The bg pixel is also the label colour of a pressed button, so highlighting changes that too.
    b->bg = on ? gwx_app->yellow : gwx_app->antique;
    GWX_UpdateButton(b);
}

void GWX_MoveButton(Button* b, int x, int y)
{
    // The position is stored even without a display.
    b->x = x, b->y = y;
    if (!b->disp) return;
    GWX_Lock(0);
    XMoveWindow(b->disp, b->win, x, y);
    GWX_Unlock();
}

// ---- Click tracking

static int held(Display* d, unsigned int button)
{
    // A button number outside 1 to 5 always counts as held, so its wait ends only on an event or a
    // lost connection.
    if (button < Button1 || button > Button5) return 1;
    Window root, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    GWX_Lock(0);
    Bool ok = XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
    GWX_Unlock();
    // The X button masks are consecutive bits, so button 3 tests Button3Mask.
    return ok && (mask & (Button1Mask << (button - Button1)));
}

// The next crossing or release of a click on w. 0 when the click ended without a
// release reaching w (the connection or the window went away, or the release was
// taken elsewhere): the server answers the pointer query only after sending every
// earlier event, so one more look finds a release that was on its way.
static int click_event(Display* d, Window w, unsigned int button, XEvent* ev)
{
    const long mask = ButtonReleaseMask | EnterWindowMask | LeaveWindowMask;
    for (;;) {
        if (GWX_CheckWindowEvent_Ext(d, w, mask, ev)) return 1;
        if (gwx_IsDead(d)) return 0;
        if (!held(d, button)) return GWX_CheckWindowEvent_Ext(d, w, mask, ev);
        // Polls every 50 ms while the button is still held.
        gwx_msleep(50);
    }
}

static int track(Button* b, unsigned int button, bool restore)
{
    // Gives back the flag unchanged, with no tracking, for a button without a display or one
    // disabled with bit 2 or 16.
    if (!b->disp || (b->flag & (0x10 | 2))) return b->flag;
    const int before = b->flag;
    GWX_PressButton(b);
    XEvent ev;
    bool released = false;
    // Leaving the window raises the button and entering sinks it again; a release of some other
    // button is ignored and the wait goes on.
    while (!released && click_event(b->disp, b->win, button, &ev)) {
        if (ev.type == EnterNotify)
            GWX_PressButton(b);
        else if (ev.type == LeaveNotify)
            GWX_ReleaseButton(b);
        else
            released = ev.xbutton.button == button;
    }
    if (!released) GWX_ReleaseButton(b);
    // Press and release change only bit 1, so restoring matters only for a button that was already
    // shown pressed before a click that was given up.
    if (restore && !(b->flag & 1)) {
        b->flag = before;
        GWX_UpdateButton(b);
    }
    // Bit 1 is set only when the button was let go inside the window; the button then stays drawn
    // pressed for the caller to release.
    return b->flag;
}

int GWX_HandleButton(Button* b) { return track(b, Button1, true); }

int GWX_HandleButton3(Button* b, int button) { return track(b, (unsigned int)button, false); }
