// One-line edit windows: direct, buffered (Return commits, Escape abandons) and
// numeric fields of at most 127 characters.
#include "gwx/duv.h"

#include <X11/XKBlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Auto edit fields select ButtonPressMask in addition to these.
static const long edit_events = KeyPressMask | EnterWindowMask | LeaveWindowMask;

// ---- The key-editing state machine

static bool editing_buffer(const EditWindow* e) { return (e->mode & 2) && e->flag == 64; }

// A buffered field with an edit open works on buf; every other case edits text directly.
static char* edited(EditWindow* e) { return editing_buffer(e) ? e->buf : e->text; }

static void start_buffer(EditWindow* e)
{
    // The first key of a buffered edit starts from an empty buf, so typing replaces the shown text
    // instead of amending it. Flag 64 marks the edit as open.
    if (editing_buffer(e)) return;
    e->buf[0] = 0;
    e->cpos = 0;
    e->flag = 64;
    e->lost = 0;
}

// False when the string is full and the character refused.
static bool insert(char* s, int* cpos, int c)
{
    const int n = (int)strlen(s);
    // Caps the string at 127 characters plus its terminator; a refused character leaves the string
    // as it was.
    if (n >= 127) return false;
    // Shifts the tail, terminator included, one place right; for example "ab" with cpos 1 and 'x'
    // becomes "axb" with cpos 2.
    memmove(s + *cpos + 1, s + *cpos, n - *cpos + 1);
    s[*cpos] = (char)c;
    ++*cpos;
    return true;
}

static void erase(char* s, int* cpos)
{
    if (*cpos <= 0) return;
    memmove(s + *cpos - 1, s + *cpos, strlen(s + *cpos) + 1);
    --*cpos;
}

static void arrow(EditWindow* e, const char* name)
{
    if (!name) return;
    const int n = (int)strlen(edited(e));
    // Left and Right keep the cursor within 0..length; any other key name is ignored.
    if (!strcmp(name, "Left") && e->cpos > 0) e->cpos--;
    if (!strcmp(name, "Right") && e->cpos < n) e->cpos++;
}

static int edit_key(EditWindow* e, int c, const char* name)
{
    const bool buffered = e->mode & 2;
    // A program may have written `text` behind the field's back.
    e->cpos = std::clamp(e->cpos, 0, (int)strlen(edited(e)));
    switch (c) {
    // Backspace and Delete both erase the character before the cursor.
    case 8:
    case 127:
        if (buffered) start_buffer(e);
        erase(edited(e), &e->cpos);
        return 0;
    case 13:
        // Return returns 1 in every case. A direct field saves text into buf; a buffered field
        // with an open edit copies buf into text and closes the edit.
        if (!buffered) {
            gwx_copy(e->buf, sizeof e->buf, e->text);
        } else if (e->flag & 0x40) {
            gwx_copy(e->text, sizeof e->text, e->buf);
            e->flag = 0;
        }
        return 1;
    case 27:
        // Escape clears a direct field; in a buffered field it drops buf and puts the cursor at
        // the end of the unchanged text.
        if (!buffered) {
            e->text[0] = 0;
            e->cpos = 0;
        } else if (e->flag == 64) {
            e->cpos = (int)strlen(e->text);
            e->flag = 0;
        }
        return 0;
    case 0:
        // Code 0 means the key gave no text, so only arrows act, and only in direct fields or an
        // open buffer.
        if (!buffered || editing_buffer(e)) arrow(e, name);
        return 0;
    }
    // Control characters would split the line of the file a field is written to.
    if (c < 0x20 || c == 0x7f) return 0;
    // Numeric mode accepts digits, '.' and '-' in any order, without checking the number's form.
    if ((e->mode & 8) && !strchr("0123456789.-", c)) return 0;
    if (buffered) start_buffer(e);
    // lost counts the characters refused because the string was full.
    if (!insert(edited(e), &e->cpos, c)) ++e->lost;
    return 0;
}

// A string emptied again holds nothing cut: what was refused before is forgotten.
int gwx_EditKey(EditWindow* e, int c, const char* name)
{
    const int r = edit_key(e, c, name);
    if (!edited(e)[0]) e->lost = 0;
    return r;
}

int GWX_HandleEditWindow(EditWindow* e, XKeyEvent* ev)
{
    int r = 0;
    if (ev) {
        char chars[128];
        KeySym ks;
        GWX_Lock(0);
        const int n = XLookupString(ev, chars, sizeof chars, &ks, nullptr);
        const char* name =
            n > 0 ? nullptr : XKeysymToString(XkbKeycodeToKeysym(ev->display, ev->keycode, 0, 0));
        r = gwx_EditKey(e, n > 0 ? (unsigned char)chars[0] : 0, name);
        GWX_Unlock();
    }
    // Redraws even when ev is null.
    GWX_UpdateEditWindow(e);
    return r;
}

int GWX_CommitEditWindow(EditWindow* e)
{
    if (!editing_buffer(e)) return 0;
    // Commits through the Return path of edit_key, which copies buf into text.
    edit_key(e, 13, nullptr);
    return 1;
}

const char* GWX_TypedText(const EditWindow* e) { return editing_buffer(e) ? e->buf : nullptr; }

int GWX_AbandonEditWindow(EditWindow* e)
{
    if (!editing_buffer(e)) return 0;
    edit_key(e, 27, nullptr);
    GWX_UpdateEditWindow(e);
    return 1;
}

// ---- Drawing

EditView gwx_EditScroll(const char* s, int cpos, int mode, int room,
                        const std::function<int(const char*, int)>& width)
{
    const int n = (int)strlen(s);
    // cur is the cursor's position counted from the first character shown.
    EditView v{0, std::clamp(cpos, 0, n)};
    // Numeric fields never scroll; a buffered numeric field puts its cursor at the end.
    if (mode & 8) {
        if (mode & 2) v.cur = n;
        return v;
    }
    // Drops leading characters until the rest fits in room. If that moves the cursor off the left
    // edge, the next loop scrolls back until it is visible, even if the tail then overflows.
    while (v.first < n && width(s + v.first, n - v.first) > room) {
        v.first++;
        v.cur--;
    }
    while (v.cur < 0) {
        v.first--;
        v.cur++;
    }
    return v;
}

EditLook gwx_EditLook(int flag)
{
    // Flag 0 is the normal look, 2 yellow, 16 grey (disabled output) and 64 white on red (open
    // buffer). A cursor of -1 leaves show_cursor as it is, and any other flag is reported as
    // unknown.
    switch (flag) {
    case 0:
        return {1, GWX_R_FG, GWX_R_BG, -1};
    case 2:
        return {1, GWX_R_FG, GWX_R_YELLOW, 0};
    case 16:
        return {1, GWX_R_FG, GWX_R_LGREY, 0};
    case 64:
        return {1, GWX_R_WHITE, GWX_R_RED, 1};
    default:
        return {0, GWX_R_FG, GWX_R_BG, -1};
    }
}

void GWX_UpdateEditWindow(EditWindow* e)
{
    if (!e->disp) return;
    const char* s = ((e->mode & 2) && (e->flag & 0x40)) ? e->buf : e->text;
    XFontStruct* font = e->gfs.f_struct;
    auto width = [font](const char* t, int n) { return gwx_Width(font, t, n); };
    // Leaves half the field's height unused on the right.
    const EditView v = gwx_EditScroll(s, e->cpos, e->mode, e->w - e->h / 2, width);
    const char* shown = s + v.first;
    // The cursor's x follows the text drawn at x 3; at the start of the text it sits at 2.
    const int cx = v.cur == 0 ? 2 : width(shown, v.cur) + 3;
    const EditLook k = gwx_EditLook(e->flag);
    if (k.cursor >= 0) e->show_cursor = k.cursor;

    Display* d = e->disp;
    GC gc = e->gfs.gc;
    const int h = e->h;
    GWX_Lock(0);
    if (k.known) {
        XSetForeground(d, gc, gwx_RolePixel(k.fg, e->fg, e->bg));
        XSetWindowBackground(d, e->win, gwx_RolePixel(k.bg, e->fg, e->bg));
    } else {
        fprintf(stderr, "WARNING: unknown flag in EditWindow=%d\n", (int)e->win);
    }
    XClearWindow(d, e->win);
    XDrawString(d, e->win, gc, 3, h - 4, shown, (int)strlen(shown));
    if (e->show_cursor) {
        XSetForeground(d, gc, gwx_app->black);
        // Draws an I-beam: a vertical bar with three-pixel bars at the top and bottom.
        XDrawLine(d, e->win, gc, cx, 2, cx, h - 2);
        XDrawLine(d, e->win, gc, cx - 1, 2, cx + 1, 2);
        XDrawLine(d, e->win, gc, cx - 1, h - 2, cx + 1, h - 2);
    }
    GWX_Unlock();
}

// ---- Creation and state

Window GWX_CreateEditWindow_Ext(MainWindow* m, EditWindow* e, Window parent, GC gc,
                                XFontStruct* font, int x, int y, int w, int h, int border,
                                const char* text, int mode)
{
    e->mwin = m;
    e->disp = m->disp;
    e->gfs = GfC{gc, font};
    e->bg = gwx_app->beige;
    e->fg = gwx_app->black;
    e->x = x, e->y = y, e->w = w, e->h = h;
    GWX_Lock(0);
    e->win = XCreateSimpleWindow(e->disp, parent, x, y, w, h, border, gwx_app->black, gwx_app->beige);
    XSelectInput(e->disp, e->win, edit_events);
    XMapRaised(e->disp, e->win);
    GWX_Unlock();
    e->flag = 0;
    gwx_copy(e->text, sizeof e->text, text);
    // The cursor starts at the end of the initial text.
    e->cpos = (int)strlen(e->text);
    e->show_cursor = 0;
    e->buf[0] = 0;
    e->mode = mode;
    e->lost = 0;
    return e->win;
}

Window GWX_CreateEditWindow(MainWindow* m, EditWindow* e, int x, int y, int w, int h, int border,
                            const char* text, int mode)
{
    return GWX_CreateEditWindow_Ext(m, e, m->win, m->gfs.gc, m->gfs.f_struct, x, y, w, h, border,
                                    text, mode);
}

void gwx_UpdateEditList(MainWindow* m, EditWindow* e, GWX_Callback cb, int add)
{
    gwx_UpdateList(&m->elist, e, cb, add);
}

Window GWX_CreateAutoEdit(MainWindow* m, EditWindow* e, int x, int y, int w, int h,
                          const char* text, int mode, GWX_Callback cb)
{
    // Auto fields get mode bit 0x10 and a border of 2, select button presses, and are registered
    // in elist with cb.
    GWX_CreateEditWindow(m, e, x, y, w, h, 2, text, mode | 0x10);
    GWX_SelectInput_Ext(e->disp, e->win, edit_events | ButtonPressMask);
    gwx_UpdateEditList(m, e, cb, 1);
    return e->win;
}

Window GWX_CreateAutoOutput(MainWindow* m, EditWindow* e, int x, int y, int w, int h,
                            const char* text)
{
    // An output field has only mode bit 0x10 and is put in the disabled state 16 (grey), with no
    // callback.
    GWX_CreateEditWindow(m, e, x, y, w, h, 1, text, 0x10);
    GWX_Flush_Ext(e->disp);
    GWX_DisableEditWindow(e, 16);
    gwx_UpdateEditList(m, e, nullptr, 1);
    return e->win;
}

void GWX_CrossEditWindow(EditWindow* e, int type)
{
    if (!e->disp || (type != EnterNotify && type != LeaveNotify)) return;
    const bool enter = type == EnterNotify;
    GWX_WindowBorder_Ext(e->disp, e->win, enter ? gwx_app->green : gwx_app->black);
    // On entry the cursor shows only in direct fields; a buffered field shows it through the look
    // for flag 64.
    e->show_cursor = enter && !(e->mode & 2);
    GWX_UpdateEditWindow(e);
    if (enter)
        GWX_InputCursor(e->win);
    else
        GWX_NormalCursor(e->win);
}

void GWX_ResetEditWindow(EditWindow* e)
{
    // A flag with bit 0x10, such as the disabled state 16, is kept; every other state is cleared.
    if (!(e->flag & 0x10)) e->flag = 0;
    e->cpos = (int)strlen(e->text);
    GWX_UpdateEditWindow(e);
}

void GWX_DisableEditWindow(EditWindow* e, int state)
{
    if (!e->disp) return;
    e->show_cursor = 0;
    // Pending events are discarded before selection stops, so the field receives nothing more
    // until it is enabled.
    GWX_ClearWindowQueue_Ext(e->disp, e->win);
    GWX_SelectInput_Ext(e->disp, e->win, 0);
    GWX_WindowBorder_Ext(e->disp, e->win, gwx_app->black);
    e->flag = state;
    GWX_UpdateEditWindow(e);
}

void GWX_EnableEditWindow(EditWindow* e)
{
    if (!e->disp) return;
    // Auto fields (mode 0x10) get ButtonPressMask back.
    GWX_SelectInput_Ext(e->disp, e->win, edit_events | ((e->mode & 0x10) ? ButtonPressMask : 0));
    e->flag = 0;
    GWX_UpdateEditWindow(e);
}
