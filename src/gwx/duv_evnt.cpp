// Managed widget lists, the event checks and waits, and the dispatcher that lets
// the auto widgets of a main window take their events.
#include "gwx/duv.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void hold(pthread_mutex_t* m) { gwx_hold(m, "widget list mutex"); }

static void release(pthread_mutex_t* m) { pthread_mutex_unlock(m); }

// ---- Lists

void gwx_InitList(ManagedList* l)
{
    l->olist = nullptr;
    l->nlist = l->mlist = 0;
    gwx_MutexInit(&l->lock);
}

void gwx_FreeList(ManagedList* l)
{
    pthread_mutex_destroy(&l->lock);
    free(l->olist);
    l->olist = nullptr;
    l->nlist = l->mlist = 0;
}

// Grows by 16 entries whenever the entry and the null sentinel would not fit.
void GWX_AddList(ManagedList* l, const ManagedObject* o)
{
    hold(&l->lock);
    if (l->nlist >= l->mlist - 1) {
        int cap = l->mlist + 16;
        ManagedObject* a = (ManagedObject*)calloc(cap, sizeof *a);
        if (l->olist) std::copy(l->olist, l->olist + l->nlist, a);
        free(l->olist);
        l->olist = a;
        l->mlist = cap;
    }
    l->olist[l->nlist] = *o;
    l->olist[l->nlist + 1] = ManagedObject{};
    l->nlist++;
    release(&l->lock);
}

void GWX_RemList(ManagedList* l, const ManagedObject* o)
{
    hold(&l->lock);
    if (l->olist) {
        int i = 0;
        while (i < l->nlist && l->olist[i].object != o->object) i++;
        if (i < l->nlist) {
            for (; i < l->nlist; i++) l->olist[i] = l->olist[i + 1];
            l->nlist--;
        }
        fprintf(stderr, "GWX_RemList(%p): nlist=%d\n", (void*)l, l->nlist);
    }
    release(&l->lock);
}

void gwx_UpdateList(ManagedList* l, void* widget, GWX_Callback cb, int add)
{
    ManagedObject o{widget, cb};
    if (add > 0)
        GWX_AddList(l, &o);
    else
        GWX_RemList(l, &o);
}

// ---- Checks and waits

static Bool any_event(Display*, XEvent*, XPointer) { return True; }

// Takes the first queued event of any kind, so that events no mask selects
// (MappingNotify, ClientMessage) cannot pile up unseen.
static int take_event(Display* d, XEvent* ev)
{
    GWX_Lock(0);
    Bool got = XCheckIfEvent(d, ev, any_event, nullptr);
    GWX_Unlock();
    return got;
}

static int gone(XEvent* ev, Display* d, Window w)
{
    memset(ev, 0, sizeof *ev);
    ev->xany.type = GWX_DEAD;
    ev->xany.display = d;
    ev->xany.window = w;
    return 0;
}

int GWX_CheckEvent_Ext(Display* d, long mask, XEvent* ev)
{
    if (!d) return 0;
    GWX_Lock(0);
    Bool got = XCheckMaskEvent(d, mask, ev);
    GWX_Unlock();
    return got;
}

int GWX_CheckEvent(MainWindow* m, long mask, XEvent* ev) { return GWX_CheckEvent_Ext(m->disp, mask, ev); }

// A wait ends with 0 and the event type GWX_DEAD when its connection is gone.
int GWX_WaitEvent_Ext(Display* d, XEvent* ev, int poll)
{
    for (;;) {
        if (!d || gwx_IsDead(d)) return gone(ev, d, None);
        if (take_event(d, ev)) return 1;
        gwx_msleep(poll);
    }
}

int GWX_WaitEvent(MainWindow* m, XEvent* ev, int poll) { return GWX_WaitEvent_Ext(m->disp, ev, poll); }

int GWX_CheckWindowEvent_Ext(Display* d, Window w, long mask, XEvent* ev)
{
    if (!d) return 0;
    GWX_Lock(0);
    Bool got = XCheckWindowEvent(d, w, mask, ev);
    GWX_Unlock();
    return got;
}

int GWX_CheckWindowEvent(MainWindow* m, Window w, long mask, XEvent* ev)
{
    return GWX_CheckWindowEvent_Ext(m->disp, w, mask, ev);
}

// Also ends, like the connection's loss, when the window itself is destroyed.
int GWX_WaitWindowEvent_Ext(Display* d, Window w, long mask, int poll, XEvent* ev)
{
    for (;;) {
        if (!d || gwx_IsDead(d)) return gone(ev, d, w);
        if (GWX_CheckWindowEvent_Ext(d, w, mask, ev)) return 1;
        if (!GWX_IsWindow_Ext(d, w)) return gone(ev, d, w);
        gwx_msleep(poll);
    }
}

int GWX_WaitWindowEvent(MainWindow* m, Window w, long mask, int poll, XEvent* ev)
{
    return GWX_WaitWindowEvent_Ext(m->disp, w, mask, poll, ev);
}

// ---- The list handlers

// What a widget did with an event on its own window.
enum step { next_entry, refused, taken, call_back };

// Walks one list in creation order. An Expose of the main window redraws every
// widget; an event on a widget's window ends the walk. Callbacks run with the
// list unlocked, so they may use every toolkit operation, even on this list.
template <class W>
static int walk(MainWindow* m, ManagedList* l, XEvent* ev, void (*draw)(W*),
                step (*on)(W*, bool, XEvent*))
{
    hold(&l->lock);
    if (ev->type == Expose && ev->xexpose.window == m->win) {
        for (int i = 0; i < l->nlist; i++) draw((W*)l->olist[i].object);
        release(&l->lock);
        return 0;
    }
    for (int i = 0; i < l->nlist; i++) {
        ManagedObject o = l->olist[i];
        W* w = (W*)o.object;
        if (ev->xany.window != w->win) continue;
        step s = on(w, o.callback != nullptr, ev);
        if (s == next_entry) continue;
        release(&l->lock);
        if (s == call_back && o.callback) o.callback(w);
        return s != refused;
    }
    release(&l->lock);
    return 0;
}

static step edit_on(EditWindow* e, bool, XEvent* ev)
{
    switch (ev->type) {
    case KeyPress:
        return GWX_HandleEditWindow(e, &ev->xkey) ? call_back : taken;
    case ButtonPress:
        return refused;
    case EnterNotify:
    case LeaveNotify:
        GWX_CrossEditWindow(e, ev->type);
        return taken;
    default:
        return next_entry;
    }
}

static step button_on(Button* b, bool, XEvent* ev)
{
    switch (ev->type) {
    case ButtonPress:
        if (ev->xbutton.button != Button1) return refused;
        return (GWX_HandleButton(b) & 1) ? call_back : taken;
    case ButtonRelease:
        return refused;
    case EnterNotify:
    case LeaveNotify:
        return taken;
    default:
        return next_entry;
    }
}

static step menu_on(Menu* u, bool has_callback, XEvent* ev)
{
    switch (ev->type) {
    case ButtonPress: {
        int r = GWX_HandleMenu(u);
        if (r < 0) return taken;
        u->sel = r;
        if (has_callback) return call_back;
        GWX_UpdateMenu(u);
        return taken;
    }
    case ButtonRelease:
    case MotionNotify:
        return taken;
    default:
        return next_entry;
    }
}

static step lamp_on(Lamp*, bool, XEvent*) { return next_entry; }

int gwx_HandleAutoEdit(MainWindow* m, XEvent* ev) { return walk(m, &m->elist, ev, GWX_UpdateEditWindow, edit_on); }
int gwx_HandleAutoButton(MainWindow* m, XEvent* ev) { return walk(m, &m->blist, ev, GWX_UpdateButton, button_on); }
int gwx_HandleAutoMenu(MainWindow* m, XEvent* ev) { return walk(m, &m->mlist, ev, GWX_UpdateMenu, menu_on); }
int gwx_HandleAutoLed(MainWindow* m, XEvent* ev) { return walk(m, &m->llist, ev, gwx_DrawLamp, lamp_on); }

// ---- The dispatcher

// Each route returns 1 when the caller must handle the event itself.
typedef int (*route)(MainWindow*, XEvent*);

static int hand_back(MainWindow*, XEvent*) { return 1; }

static int on_key(MainWindow* m, XEvent* ev) { return !gwx_HandleAutoEdit(m, ev); }

static int on_press(MainWindow* m, XEvent* ev)
{
    return !(gwx_HandleAutoEdit(m, ev) || gwx_HandleAutoButton(m, ev) || gwx_HandleAutoMenu(m, ev));
}

static int on_release(MainWindow* m, XEvent* ev)
{
    return !(gwx_HandleAutoButton(m, ev) || gwx_HandleAutoMenu(m, ev));
}

static int on_crossing(MainWindow* m, XEvent* ev)
{
    return !(gwx_HandleAutoEdit(m, ev) || gwx_HandleAutoButton(m, ev));
}

static int on_property(MainWindow* m, XEvent* ev)
{
    gwx_HandleAutoEdit(m, ev);
    return 1;
}

// Only the last Expose of a series redraws the widgets; the caller redraws its
// own drawing on every one.
static int on_expose(MainWindow* m, XEvent* ev)
{
    if (ev->xexpose.window == m->win && ev->xexpose.count == 0) {
        gwx_HandleAutoEdit(m, ev);
        gwx_HandleAutoButton(m, ev);
        gwx_HandleAutoMenu(m, ev);
        gwx_HandleAutoLed(m, ev);
    }
    return 1;
}

static int on_mapping(MainWindow* m, XEvent* ev)
{
    GWX_Lock(0);
    XRefreshKeyboardMapping(&ev->xmapping);
    GWX_Unlock();
    fprintf(stderr, "XRefreshKeyboardMapping on display=%p\n", (void*)m->disp);
    return 1;
}

static const std::array<route, LASTEvent> routes = [] {
    std::array<route, LASTEvent> r;
    r.fill(hand_back);
    r[KeyPress] = on_key;
    r[ButtonPress] = on_press;
    r[ButtonRelease] = on_release;
    r[EnterNotify] = on_crossing;
    r[LeaveNotify] = on_crossing;
    r[PropertyNotify] = on_property;
    r[Expose] = on_expose;
    r[MappingNotify] = on_mapping;
    return r;
}();

static int readable(Display* d)
{
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// One idle poll of the watch for a dead connection: data that never makes an
// event, 18 polls in a row, means the server is gone.
int gwx_IdleStep(int* kill_count, int readable, int* sleep)
{
    if (readable) {
        ++*kill_count;
        *sleep = 20;
    } else {
        *kill_count = 0;
    }
    return *kill_count > 17;
}

static void blink_all(MainWindow* m, int elapsed)
{
    hold(&m->blist.lock);
    for (int i = 0; i < m->blist.nlist; i++) GWX_BlinkButton((Button*)m->blist.olist[i].object, elapsed);
    release(&m->blist.lock);
    hold(&m->llist.lock);
    for (int i = 0; i < m->llist.nlist; i++) gwx_BlinkLamp((Lamp*)m->llist.olist[i].object, elapsed);
    release(&m->llist.lock);
}

int GWX_AutoEvent(MainWindow* m, XEvent* ev, int* sleep)
{
    if (!m->disp) return 0;
    if (take_event(m->disp, ev)) {
        *sleep = 20;
        return ev->type < LASTEvent ? routes[ev->type](m, ev) : 1;
    }
    if (gwx_IsDead(m->disp) || gwx_IdleStep(&m->kill_count, readable(m->disp), sleep)) {
        gone(ev, m->disp, m->win);
        return 1;
    }
    blink_all(m, *sleep);
    return 0;
}
