// The layout layer: grid places, rings of descriptor blocks, widgets made from
// blocks, fields bound to program variables, and the labels drawn beside them.
#include "gwx/layout.h"

#include "core/strutil.h"
#include "core/textform.h"
#include "core/tokens.h"
#include "core/vecmath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

double Hunit = 3.0, Vunit = 3.0;

int Xsize(int c) { return Nint((c + 0.5) * Hunit); }
int Xloc(int x) { return Nint(x * Hunit + 4); }
int Yloc(int y) { return Nint(y * Vunit + 2); }

// ---- Rings

template <class N>
static N* linked(N* n)
{
    if (!n->next || !n->last) n->next = n->last = n;
    return n;
}

template <class N>
static N* push(N* a, N* b)
{
    if (!b) return a;
    if (!a) return b;
    N* at = linked(a)->last;
    N* bt = linked(b)->last;
    bt->next = a;
    a->last = bt;
    at->next = b;
    b->last = at;
    return b;
}

template <class N, class B>
static N* add(N* ring, B* blk)
{
    if (!blk) return ring;
    N* n = (N*)calloc(1, sizeof(N));
    if (!n) abort();
    n->blk = blk;
    return push(ring, n);
}

template <class N>
static N* pop(N* n)
{
    if (!n) return nullptr;
    N* next = n->next == n ? nullptr : n->next;
    if (next) {
        n->last->next = n->next;
        n->next->last = n->last;
    }
    n->next = n->last = nullptr;
    return next;
}

// Calls f on every block from the head on.
template <class N, class F>
static void each(N* ring, F f)
{
    N* p = ring;
    while (p) {
        f(p->blk);
        p = p->next == ring ? nullptr : p->next;
    }
}

wble* wladd(wble* ring, winblock* b) { return add(ring, b); }
bble* bladd(bble* ring, butblock* b) { return add(ring, b); }
mble* mladd(mble* ring, mnublock* b) { return add(ring, b); }
wble* wlpush(wble* a, wble* b) { return push(a, b); }
bble* blpush(bble* a, bble* b) { return push(a, b); }
wble* wlpop(wble* node) { return pop(node); }
bble* blpop(bble* node) { return pop(node); }

winblock* BlockOfWin(wble* ring, EditWindow* e)
{
    winblock* found = nullptr;
    each(ring, [&](winblock* b) {
        if (!found && e && b->ew == e) found = b;
    });
    return found;
}

butblock* BlockOfBut(bble* ring, Button* u)
{
    butblock* found = nullptr;
    each(ring, [&](butblock* b) {
        if (!found && u && b->bu == u) found = b;
    });
    return found;
}

// ---- Placing blocks

static int label_chars(const char* label) { return (int)strnlen(label, 32); }

// Label space of a block: none without a label.
static int label_space(const char* label, int extra)
{
    const int t = label_chars(label);
    return t ? Xsize(4 * t + extra) : 0;
}

static BlockPlace place(aligntype align, int xloc, int yloc, int height, int ts, int w)
{
    BlockPlace p{Xloc(xloc), Yloc(yloc), w, (int)(height * Vunit + 1), 0};
    if (align == Leftside) {
        p.laboff = -ts;
    } else if (align == Rightside) {
        p.x -= w;
        p.laboff = -ts - w;
    } else {
        p.x += ts;
    }
    return p;
}

// Numeric fields lose a unit of width and sexagesimal ones gain two characters'
// worth, after the place was taken with the common width.
BlockPlace gwx_EditPlace(const winblock* b)
{
    BlockPlace p = place(b->align, b->xloc, b->yloc, b->height, label_space(b->label, 2),
                         Xsize(4 * (b->width + b->dp) + 2));
    if (b->type == ITEXT || b->type == FTEXT) p.w -= (int)Hunit;
    if (b->type == DMS) p.w += Xsize(2);
    return p;
}

BlockPlace gwx_ButtonPlace(const butblock* b, int check)
{
    const int t = label_chars(b->label);
    return place(b->align, b->xloc, b->yloc, b->height, label_space(b->label, 2),
                 Xsize(4 * (t + b->width) + (check ? 3 : 1)));
}

void AlignMenu(mnublock* b, int* x, int* tl, int* w)
{
    const BlockPlace p = place(b->align, b->xloc, b->yloc, b->height, label_space(b->label, 1),
                               Xsize(4 * b->width + 3));
    b->laboff = p.laboff;
    *x = p.x;
    *tl = label_chars(b->label);
    *w = p.w;
}

// ---- Field texts

// A zero scale would divide by zero; it counts as 1.
static double unit(double scale) { return scale == 0 ? 1 : scale; }

// Truncated toward zero; NaN and values beyond int's range would be undefined.
static int to_int(double v)
{
    if (std::isnan(v)) return 0;
    return (int)std::clamp(v, (double)INT_MIN, (double)INT_MAX);
}

// An edit window holds 127 characters.
static int text_width(const winblock* b) { return std::clamp(b->width, 0, 127); }

static std::string number_text(const winblock* b, double v, int refresh)
{
    char t[128];
    switch (b->type) {
    case ITEXT:
        snprintf(t, sizeof t, "%*d", refresh ? b->dp : 0, to_int(v));
        return t;
    case FTEXT:
        snprintf(t, sizeof t, "%.*f", b->dp, b->offset + v / unit(b->scale));
        return t;
    default:
        sexigw(t, sizeof t, v / unit(b->scale), 3, b->dp);
        return std::string(" ") + t;
    }
}

std::string gwx_FieldText(const winblock* b, int refresh)
{
    if (!b->data) return "";
    switch (b->type) {
    case TEXT:
        return std::string((const char*)b->data, strnlen((const char*)b->data, text_width(b)));
    case DTEXT: {
        const char* s = *(char**)b->data;
        return s ? std::string(s, strnlen(s, 127)) : "";
    }
    case ITEXT:
        return number_text(b, *(int*)b->data, refresh);
    case FTEXT:
    case DMS:
        return number_text(b, *(double*)b->data, refresh);
    default:
        return "";
    }
}

int gwx_FieldMode(datatype type)
{
    switch (type) {
    case ITEXT:
    case FTEXT:
        return 2 | 8;
    case DMS:
        return 2;
    default:
        return 0;
    }
}

// ---- Making widgets

static bool open_window(const MainWindow* m) { return m && m->disp; }

template <class W>
static W* record(W** w)
{
    if (!*w) *w = (W*)calloc(1, sizeof(W));
    if (!*w) abort();
    return *w;
}

Window AutoEditWin(wble** ring, winblock* b, void* var)
{
    if (!b || !open_window(b->mwin)) return 0;
    b->data = var;
    const BlockPlace p = gwx_EditPlace(b);
    b->laboff = p.laboff;
    const Window w = GWX_CreateAutoEdit(b->mwin, record(&b->ew), p.x, p.y, p.w, p.h,
                                        gwx_FieldText(b, 0).c_str(), gwx_FieldMode(b->type), b->callback);
    if (ring) *ring = wladd(*ring, b);
    return w;
}

static Window keep(bble** ring, butblock* b, const BlockPlace& p, Window w)
{
    b->laboff = p.laboff;
    if (ring) *ring = bladd(*ring, b);
    return w;
}

Window MakeButton(bble** ring, butblock* b)
{
    if (!b || !open_window(b->mwin)) return 0;
    const BlockPlace p = gwx_ButtonPlace(b, 0);
    return keep(ring, b, p,
                GWX_CreateAutoButton(b->mwin, record(&b->bu), p.x, p.y, p.w, p.h, b->label, b->callback));
}

Window MakeMButton(bble** ring, butblock* b)
{
    if (!b || !open_window(b->mwin)) return 0;
    const BlockPlace p = gwx_ButtonPlace(b, 0);
    return keep(ring, b, p, GWX_CreateButton(b->mwin, record(&b->bu), p.x, p.y, p.w, p.h, b->label));
}

// The check box is drawn again with its bound state, which it did not have when
// it was made.
Window MakeDButton(bble** ring, butblock* b, int* var, unsigned long colour)
{
    if (!b || !open_window(b->mwin)) return 0;
    b->data = var;
    const BlockPlace p = gwx_ButtonPlace(b, 1);
    Button* u = record(&b->bu);
    const Window w = GWX_CreateAutoDButton(b->mwin, u, p.x, p.y, p.w, p.h, b->label, colour, b->callback);
    if (var) {
        u->status = *var;
        GWX_UpdateButton(u);
    }
    return keep(ring, b, p, w);
}

// A block of a bad type makes no menu but is still entered in the ring.
Window MakeMenu(mble** ring, mnublock* b)
{
    if (!b) return 0;
    const bool known = b->type >= M_DROP && b->type <= M_APOP;
    if (known && !open_window(b->mwin)) return 0;
    Window w = 0;
    if (known) {
        int x, tl, width;
        AlignMenu(b, &x, &tl, &width);
        const int y = Yloc(b->yloc), h = (int)(b->height * Vunit + 1);
        MainWindow* m = b->mwin;
        Menu* u = record(&b->mu);
        if (b->type == M_DROP) w = GWX_CreateDropMenu(m, u, x, y, width, h, b->label);
        if (b->type == M_ADROP) w = GWX_CreateAutoDrop(m, u, x, y, width, h, b->label, b->callback);
        if (b->type == M_POP) w = GWX_CreatePopupMenu(m, u, x, y, width, h);
        if (b->type == M_APOP) w = GWX_CreateAutoPopup(m, u, x, y, width, h, b->callback);
    } else {
        printf(" No menu created for %s -- bad type.\n", b->label);
    }
    if (ring) *ring = mladd(*ring, b);
    return w;
}

Window MakePMenu(mble** ring, mnublock* b)
{
    if (b) b->type = M_POP;
    return MakeMenu(ring, b);
}

// Only a button of the block's own window, on that window's connection.
void MoveButton(butblock* b)
{
    if (!b || !b->bu || !open_window(b->mwin)) return;
    Button* u = b->bu;
    if (u->mwin != b->mwin || u->disp != b->mwin->disp) return;
    const BlockPlace p = gwx_ButtonPlace(b, 0);
    b->laboff = p.laboff;
    GWX_MoveButton(u, p.x, p.y);
}

// The result may be one past the last row: it is a selection, not an index.
int FillMenu(Menu* u, const IMenuEntry* table, int sel)
{
    int n = 0;
    for (; table && n < 64 && table[n].text[0]; n++) {
        const std::string t(table[n].text, strnlen(table[n].text, sizeof table[n].text));
        gwx_copy(u->entry[n].text, sizeof u->entry[n].text, t.c_str());
        u->entry[n].flag = table[n].flag;
    }
    u->n = n;
    u->sel = sel;
    return std::max(0, std::min(sel, n));
}

// ---- Binding

int Call_Updater(winblock* b) { return b && b->updater ? b->updater(b) : 0; }

// What the field shows now, as the variable's text would be compared with it.
static std::string shown(const winblock* b, const EditWindow* e)
{
    const size_t n = b->type == TEXT ? (size_t)text_width(b) : sizeof e->text;
    return std::string(e->text, strnlen(e->text, n));
}

int HandleTextWindow(wble* ring, EditWindow* e)
{
    winblock* b = BlockOfWin(ring, e);
    if (!b) return 0;
    int changed = 0;
    if (b->type != EPOCH) {
        const std::string t = gwx_FieldText(b, 1);
        changed = (b->type != TEXT && b->type != DTEXT) || shown(b, e) != t;
        gwx_copy(e->text, sizeof e->text, t.c_str());
    }
    const int u = Call_Updater(b);
    GWX_ResetEditWindow(e);
    return changed || u;
}

// Stores by the variable's kind: a field never writes more than its variable
// holds, and text variables take no number.
static void store(winblock* b, double v)
{
    if (!b->data) return;
    if (b->type == ITEXT) *(int*)b->data = to_int(v);
    if (b->type == FTEXT || b->type == DMS) *(double*)b->data = v;
}

int SetFloatWindow(wble* ring, winblock* b, double value)
{
    if (!b) return 0;
    store(b, value);
    return HandleTextWindow(ring, b->ew);
}

int SetIntWindow(wble* ring, winblock* b, int value) { return SetFloatWindow(ring, b, value); }

void SetBlockData(winblock* b, double value)
{
    if (!b || b->type == TEXT || b->type == DTEXT) return;
    if (b->type != EPOCH) {
        const double v = b->type == ITEXT ? to_int(value) : value;
        store(b, v);
        if (b->ew) gwx_copy(b->ew->text, sizeof b->ew->text, number_text(b, v, 0).c_str());
    }
    if (b->ew) GWX_UpdateEditWindow(b->ew);
}

// Strings this layer made for DTEXT variables: only these may it free, since a
// variable may also point at a literal or at a string its program owns.
static std::set<const void*> made;

static char* own(char* s)
{
    if (s) made.insert(s);
    return s;
}

static void release(char* s)
{
    if (made.erase(s)) free(s);
}

static int scan(winblock* b)
{
    EditWindow* e = b->ew;
    if (b->type == TEXT) {
        const int w = text_width(b);
        e->text[w] = 0;
        char* var = (char*)b->data;
        const int changed = strncmp(e->text, var, w) != 0;
        snprintf(var, w + 1, "%s", e->text);
        return changed;
    }
    char** var = (char**)b->data;
    const int changed = *var ? strcmp(*var, e->text) != 0 : e->text[0] != 0;
    if (changed) {
        release(*var);
        *var = own(dynamstr(e->text));
    }
    return changed;
}

int TextScan(wble* ring)
{
    int changed = 0;
    each(ring, [&](winblock* b) {
        if (b->ew && b->data && (b->type == TEXT || b->type == DTEXT)) changed |= scan(b);
    });
    return changed;
}

// Sexagesimal fields, each worth a sixtieth of the one before; a "-" in front of
// a field negates everything after it.
double pdecode(const char* text)
{
    if (!text) return 0;
    const char* delim = ": \t";
    std::vector<char> token(strlen(text) + 1);
    double value = 0, weight = 1;
    for (const char* p = text; p;) {
        p = skipover(p, delim);
        if (*p == '-') {
            weight = -weight;
            p++;
            continue;
        }
        p = parse(p, token.data(), token.size(), delim);
        value += weight * atof(token.data());
        weight /= 60;
    }
    return value;
}

// ---- Labels

void DrawLabel(MainWindow* m, int x, int y, const char* text)
{
    if (!open_window(m) || !text || !*text) return;
    XDrawString(m->disp, m->win, m->gfs.gc, x, y, text, (int)strlen(text));
}

void draw_label(MainWindow* m, int x, int y, const char* text) { DrawLabel(m, Xloc(x), Yloc(y), text); }

// Widgets are drawn only while their block's window is open on their connection.
template <class W>
static bool live(const MainWindow* m, const W* w)
{
    return w && open_window(m) && w->disp == m->disp;
}

void DrawWindow(winblock* b)
{
    if (!b) return;
    DrawLabel(b->mwin, Xloc(b->xloc) + b->laboff, (int)(Yloc(b->yloc) + b->height * Vunit - 1), b->label);
    if (live(b->mwin, b->ew)) GWX_UpdateEditWindow(b->ew);
}

void DrawMenu(mnublock* b)
{
    if (!b || !open_window(b->mwin)) return;
    MainWindow* m = b->mwin;
    if (b->type == M_POP || b->type == M_APOP) {
        XGCValues old;
        XGetGCValues(m->disp, m->gfs.gc, GCForeground, &old);
        if (b->tcolor) XSetForeground(m->disp, m->gfs.gc, b->tcolor);
        DrawLabel(m, Xloc(b->xloc) + b->laboff, (int)(Yloc(b->yloc) + b->height * Vunit - 2), b->label);
        if (b->tcolor) XSetForeground(m->disp, m->gfs.gc, old.foreground);
    }
    if ((b->type == M_DROP || b->type == M_POP) && live(m, b->mu)) GWX_UpdateMenu(b->mu);
}

void redraw_windows(wble* ring) { each(ring, DrawWindow); }
