// zavoru: the suite's small widget toolkit written directly on Xlib.
// One library context per process; every main window runs on an X connection of
// its own; widgets are records owned by the program and never freed here.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "gwx/painter.h"

enum { GWX_VERSION = 0x4061 };

// Event type handed back for a connection whose server went away (outside the
// protocol's range, so it never clashes with a real event).
enum { GWX_DEAD = 53 };

// Screen places for a main window; any other code is y * 32000 + x.
enum MainWindow_Positions {
    GWX_TOPLEFT = -32000,
    GWX_TOPMID = -31999,
    GWX_TOPRIGHT = -31998,
    GWX_MIDLEFT = -31997,
    GWX_CENTER = -31996,
    GWX_MIDRIGHT = -31995,
    GWX_BOTTOMLEFT = -31994,
    GWX_BOTTOMMID = -31993,
    GWX_BOTTOMRIGHT = -31992,
    GWX_ALIGNRIGHT = -31991,
    GWX_ALIGNLEFT = -31990,
    GWX_ALIGNBOTTOM = -31989,
    GWX_ALIGNTOP = -31988
};

enum sbutton_symbols { GWX_UP_TRI = 1, GWX_DN_TRI = 2, GWX_RT_TRI = 3, GWX_LT_TRI = 4, GWX_DOT = 5 };

struct GfC {
    GC gc;
    XFontStruct* f_struct;  // null when no font matched the pattern
};

// A widget callback gets the widget record (Button*, EditWindow*, Menu*).
typedef void (*GWX_Callback)(void* widget);

struct ManagedObject {
    void* object;
    GWX_Callback callback;
};

// `olist` ends in an entry whose object is null; it stays null until the first add.
struct ManagedList {
    ManagedObject* olist;
    int nlist;
    int mlist;
    pthread_mutex_t lock;
};

struct MainWindow {
    char name[64];  // the window's title
    int w, h;
    Display* disp;  // null while the window is closed
    int screen;
    int kill_count;
    Colormap cmap;
    Window win;
    GfC gfs;
    unsigned long bg;
    ManagedList elist, blist, mlist, llist;
};

struct Application {
    char xserver[128];
    Display* disp;
    pthread_mutex_t lock;
    Window rwin;
    int screen;
    int sw, sh;
    Colormap cmap;
    int local_colormap;
    int vdepth;
    GfC gfs;
    unsigned long black, white, grey, lgrey, red, green, blue, yellow, brown, orange, beige,
        antique, ivory, lemon, offwhite;
    Cursor busy_cursor, input_cursor;
    MainWindow** mw_list;
};

extern Application* gwx_app;

struct Button {
    MainWindow* mwin;
    Display* disp;
    Window win;
    GfC gfs;
    int x, y, w, h;
    char text[32];
    int flag;    // 1 pressed, 2 busy, 4 blinking, 8 blink phase, 0x10 disabled, 0x20 inverse blink
    int blink;   // ms left of the current blink phase
    int status;  // check box: nonzero is on
    unsigned long color;
    int symbol;  // sbutton_symbols, 0 for none
    int mode;    // 0x20 centred label, 0x10 auto
    unsigned long bg, fg;
};

struct EditWindow {
    MainWindow* mwin;
    Display* disp;
    Window win;
    GfC gfs;
    unsigned long bg, fg;
    int x, y, w, h;
    int flag;  // 0 normal, 2 busy, 16 disabled, 64 editing the buffer
    int cpos;
    int show_cursor;
    int mode;  // 2 buffered, 8 numeric, 0x10 auto
    char text[128];
    char buf[128];
    int lost;  // characters refused because the string was full, since it was last empty
};

struct MenuEntry {
    char text[64];
    int flag;  // 0x10 disabled, 0x80 checked, 0x100 not choosable; exactly 256 a separator
};

struct Menu {
    MainWindow* mwin;
    Display* disp;
    Window win;
    GfC gfs;
    char title[64];
    int type;  // 0 drop-down, 1 popup, 2 free
    int x, y;
    int w, h;
    MenuEntry entry[64];
    char unknown[64];
    int n;
    int sel;
    int flag;  // 0 normal, 2 busy, other nonzero disabled
    int mode;  // 0x10 auto
    unsigned long bg;
};

// An indicator lamp: a window whose background shows `on` in the blink phase
// (flag bit 8) and `off` otherwise.
struct Lamp {
    MainWindow* mwin;
    Display* disp;
    Window win;
    unsigned long color, off, on;
    int blink;
    int flag;
};

// The library context's pixel of a standard colour (the colours are in
// gwx/painter.h; needs the library open).
unsigned long GWX_ColourPixel(gwx_colour c);
// "white", "black" ... as the X colour names of the standard table.
const char* gwx_ColourName(gwx_colour c);

// ---- Library context, main windows and drawing (duv_main.cpp, duv_draw.cpp)

Application* DUV_OpenLib(const char* display, int version);
// Says on standard error that the library did not open on display, and what to do:
// name a display in DISPLAY, or run without a window as the program's switch says
// (nothing more when without is null).
void gwx_nodisplay(const char* display, const char* without);
void DUV_CloseLib(int free_colours);
int GWX_Lock(int timeout);
void GWX_Unlock();
XIOErrorHandler GWX_SetFatalErrorHandler(XIOErrorHandler handler);
int gwx_max(int a, int b);
int gwx_min(int a, int b);

Window GWX_OpenMainWindow(MainWindow* m, int pos, int w, int h, XSizeHints* hints,
                          const char* name, const char* icon, int fixed);
Window GWX_OpenMainWindow_Ext(Display* d, MainWindow* m, int pos, int w, int h,
                              XSizeHints* hints, const char* name, const char* icon, int fixed);
// Closes a window and its connection; a connection that died is dropped instead.
void GWX_CloseMainWindow(MainWindow* m);
// Closes a window that is gone (its connection died, or the window was destroyed)
// without asking the server to destroy anything: its widget lists and their
// mutexes, its own graphics context and font and its connection are freed, and
// the record is closed. Nothing for a closed record.
void GWX_DropMainWindow(MainWindow* m);
// Every main window declares WM_DELETE_WINDOW: a window manager's close arrives as
// a client message, which the dispatcher hands back. 1 when the event is that
// request for this window.
int GWX_IsCloseRequest(MainWindow* m, const XEvent* ev);
void GWX_SelectInput(MainWindow* m, long mask);
void GWX_SelectInput_Ext(Display* d, Window w, long mask);
// The window's title lives in the record's `name` (at most 63 characters), set
// when the window opens and by these setters; a null name keeps the one there.
void GWX_SetMainWindowProperties(MainWindow* m, const char* name, const char* icon,
                                 XSizeHints* hints);
void GWX_SetMainWindowName(MainWindow* m, const char* name);
void GWX_SetWMProperties_Ext(Display* d, Window w, const char* name, const char* icon,
                             XSizeHints* hints);
void GWX_MoveResizeMainWindow(MainWindow* m, int pos, int w, int h);
int GWX_CalcPosition(int x, int y);

GfC GWX_CreateGfC(MainWindow* m, const char* family, const char* weight, int size);
GfC GWX_CreateGfC_Ext(Display* d, const char* family, const char* weight, int size);
int GWX_TextWidth(MainWindow* m, const char* text);
int GWX_TextWidth_Ext(GC gc, XFontStruct* font, const char* text);
int GWX_TextHeight(MainWindow* m, const char* text);
int GWX_TextHeight_Ext(GC gc, XFontStruct* font, const char* text);
void GWX_DrawString(MainWindow* m, int x, int y, const char* text);

void GWX_ClearWindowQueue_Ext(Display* d, Window w);
void GWX_SendExpose_Ext(Display* d, Window w);
void GWX_Flush(MainWindow* m);
void GWX_Flush_Ext(Display* d);
void GWX_Sync_Ext(Display* d);
void GWX_GetRootPos(Window w, int* x, int* y);
void GWX_GetRootSize(Window w, int* width, int* height);
void GWX_GetGeometry(Window w, int* x, int* y, int* width, int* height);
int GWX_IsWindow(Window w);
int GWX_IsWindow_Ext(Display* d, Window w);
int GWX_IsMapped(Window w);
void GWX_WindowBorder_Ext(Display* d, Window w, unsigned long pixel);
void GWX_BusyCursor(Window w);
void GWX_InputCursor(Window w);
void GWX_NormalCursor(Window w);
void GWX_NormalCursor_Ext(Display* d, Window w);
int GWX_GetKey(XKeyEvent* ev);
KeySym GWX_GetKeySym(XKeyEvent* ev);
int GWX_Sleep(int* step, int increment, int maximum);
void gwx_msleep(int ms);

// Internal: X error handlers and the watch over main-window connections.
int gwx_error_handler(Display* d, XErrorEvent* ev);
int gwx_fatal_error_handler(Display* d);
// The line of a lost server on standard error: "zavoru-v<version>: fatal
// error-condition on X-Display=<d>". A program's own handler prints it first.
void gwx_fatal_note(Display* d);
int gwx_IsDead(Display* d);

// Pure parts, usable without a display.
int gwx_VersionOK(int version);
void gwx_Position(int code, int w, int h, int sw, int sh, int* x, int* y);
int gwx_LockInterval(int timeout);
int gwx_NextStep(int step, int increment, int maximum);
XColor gwx_Darken(XColor c);
std::string gwx_FontPattern(const char* family, const char* weight, int size);
int gwx_Width(XFontStruct* font, const char* text, int n);
void gwx_copy(char* dst, size_t cap, const char* src);

// ---- Managed lists and event dispatch (duv_evnt.cpp)

void GWX_AddList(ManagedList* l, const ManagedObject* o);
void GWX_RemList(ManagedList* l, const ManagedObject* o);
// The checks never block and give 0 for a closed window. The waits take every
// event; they end with 0 and the event type GWX_DEAD when the connection (or, for
// the window forms, the window) is gone. GWX_AutoEvent returns 1 for an event the
// caller must handle, GWX_DEAD among them.
int GWX_CheckEvent(MainWindow* m, long mask, XEvent* ev);
int GWX_CheckEvent_Ext(Display* d, long mask, XEvent* ev);
int GWX_WaitEvent(MainWindow* m, XEvent* ev, int poll);
int GWX_WaitEvent_Ext(Display* d, XEvent* ev, int poll);
int GWX_CheckWindowEvent(MainWindow* m, Window w, long mask, XEvent* ev);
int GWX_CheckWindowEvent_Ext(Display* d, Window w, long mask, XEvent* ev);
int GWX_WaitWindowEvent(MainWindow* m, Window w, long mask, int poll, XEvent* ev);
int GWX_WaitWindowEvent_Ext(Display* d, Window w, long mask, int poll, XEvent* ev);
int GWX_AutoEvent(MainWindow* m, XEvent* ev, int* sleep);
int gwx_HandleAutoEdit(MainWindow* m, XEvent* ev);
int gwx_HandleAutoButton(MainWindow* m, XEvent* ev);
int gwx_HandleAutoMenu(MainWindow* m, XEvent* ev);
int gwx_HandleAutoLed(MainWindow* m, XEvent* ev);

void gwx_UpdateList(ManagedList* l, void* widget, GWX_Callback cb, int add);
void gwx_InitList(ManagedList* l);
void gwx_FreeList(ManagedList* l);
void gwx_MutexInit(pthread_mutex_t* m);
void gwx_hold(pthread_mutex_t* m, const char* what);
int gwx_IdleStep(int* kill_count, int readable, int* sleep);
int gwx_BlinkStep(int* flag, int* blink, int elapsed);

// ---- Buttons (duv_but.cpp)

Window GWX_CreateButton(MainWindow* m, Button* b, int x, int y, int w, int h, const char* label);
Window GWX_CreateButton_Ext(MainWindow* m, Button* b, Window parent, GC gc, XFontStruct* font,
                            int x, int y, int w, int h, const char* label);
Window GWX_CreateSButton(MainWindow* m, Button* b, int x, int y, int w, int h, int symbol);
Window GWX_CreateSButton_Ext(MainWindow* m, Button* b, Window parent, GC gc, XFontStruct* font,
                             int x, int y, int w, int h, int symbol);
Window GWX_CreateDButton(MainWindow* m, Button* b, int x, int y, int w, int h, const char* label,
                         unsigned long colour);
Window GWX_CreateDButton_Ext(MainWindow* m, Button* b, Window parent, GC gc, XFontStruct* font,
                             int x, int y, int w, int h, const char* label, unsigned long colour);
Window GWX_CreateAutoButton(MainWindow* m, Button* b, int x, int y, int w, int h,
                            const char* label, GWX_Callback cb);
Window GWX_CreateAutoButton_Ext(MainWindow* m, Button* b, Window parent, GC gc,
                                XFontStruct* font, int x, int y, int w, int h, const char* label,
                                GWX_Callback cb);
Window GWX_CreateAutoDButton(MainWindow* m, Button* b, int x, int y, int w, int h,
                             const char* label, unsigned long colour, GWX_Callback cb);
Window GWX_CreateAutoDButton_Ext(MainWindow* m, Button* b, Window parent, GC gc,
                                 XFontStruct* font, int x, int y, int w, int h,
                                 const char* label, unsigned long colour, GWX_Callback cb);
void gwx_UpdateButtonList(MainWindow* m, Button* b, GWX_Callback cb, int add);
int GWX_HandleButton(Button* b);
int GWX_HandleButton3(Button* b, int button);
void GWX_PressButton(Button* b);
void GWX_ReleaseButton(Button* b);
void GWX_BlinkButton(Button* b, int elapsed);
void GWX_DisableButton(Button* b, int state);
void GWX_EnableButton(Button* b);
void GWX_UpdateButton(Button* b);
// A yellow background while on (antique white otherwise) that leaves the button's
// state alone, so that it stays clickable; nothing for a closed button.
void GWX_HighlightButton(Button* b, int on);
// Moves the button's window to (x, y) of its parent; size and state unchanged.
void GWX_MoveButton(Button* b, int x, int y);

// Colours a widget is drawn in, resolved to pixels only when drawing.
enum gwx_role { GWX_R_FG, GWX_R_BG, GWX_R_RED, GWX_R_GREY, GWX_R_LGREY, GWX_R_YELLOW, GWX_R_WHITE };
unsigned long gwx_RolePixel(int role, unsigned long fg, unsigned long bg);

// What a button looks like for its record and label width.
struct ButtonPlan {
    int known;  // 0: unknown flag, the label area is left as it was
    int label, back;  // gwx_role of label and background
    int lx, ly;       // label origin (baseline)
    XSegment seg[8];  // black lines: bevel, then symbol or check-box diagonals
    int nseg;
    int box;          // check box: square outline at (bx, by), side bs
    int bx, by, bs;
    int fill;         // check box on: inside filled with the button's colour
};
ButtonPlan gwx_ButtonPlan(const Button* b, int text_width);

// ---- Edit windows (duv_edit.cpp)

Window GWX_CreateEditWindow(MainWindow* m, EditWindow* e, int x, int y, int w, int h, int border,
                            const char* text, int mode);
Window GWX_CreateEditWindow_Ext(MainWindow* m, EditWindow* e, Window parent, GC gc,
                                XFontStruct* font, int x, int y, int w, int h, int border,
                                const char* text, int mode);
Window GWX_CreateAutoEdit(MainWindow* m, EditWindow* e, int x, int y, int w, int h,
                          const char* text, int mode, GWX_Callback cb);
Window GWX_CreateAutoOutput(MainWindow* m, EditWindow* e, int x, int y, int w, int h,
                            const char* text);
void gwx_UpdateEditList(MainWindow* m, EditWindow* e, GWX_Callback cb, int add);
int GWX_HandleEditWindow(EditWindow* e, XKeyEvent* ev);
void GWX_CrossEditWindow(EditWindow* e, int type);
void GWX_ResetEditWindow(EditWindow* e);
void GWX_DisableEditWindow(EditWindow* e, int state);
void GWX_EnableEditWindow(EditWindow* e);
void GWX_UpdateEditWindow(EditWindow* e);
// Typed text a buffered field holds uncommitted becomes its text, as Return makes
// it, in the record alone (the caller redraws); 1 when there was such text, 0 else.
int GWX_CommitEditWindow(EditWindow* e);
// The typed text a buffered field holds uncommitted, null when it holds none.
const char* GWX_TypedText(const EditWindow* e);
// That text dropped, as Escape drops it, and the field redrawn; 1 when there was any.
int GWX_AbandonEditWindow(EditWindow* e);

// One key on the record: c is the key's first character (0 for none), name the
// name of its first key symbol. Returns 1 for Return.
int gwx_EditKey(EditWindow* e, int c, const char* name);
// The shown part of an edit window's string: the first shown character and the
// cursor index within the shown part. `width` measures n characters in pixels.
struct EditView {
    int first;
    int cur;
};
EditView gwx_EditScroll(const char* s, int cpos, int mode, int room,
                        const std::function<int(const char*, int)>& width);
struct EditLook {
    int known;
    int fg, bg;  // gwx_role
    int cursor;  // -1 unchanged, 0 hidden, 1 shown
};
EditLook gwx_EditLook(int flag);

// ---- Menus (duv_menu.cpp)

Window GWX_CreateDropMenu(MainWindow* m, Menu* u, int x, int y, int w, int h, const char* title);
Window GWX_CreateDropMenu_Ext(MainWindow* m, Menu* u, Window parent, GC gc, XFontStruct* font,
                              int x, int y, int w, int h, const char* title);
Window GWX_CreateAutoDrop(MainWindow* m, Menu* u, int x, int y, int w, int h, const char* title,
                          GWX_Callback cb);
Window GWX_CreateAutoDrop_Ext(MainWindow* m, Menu* u, Window parent, GC gc, XFontStruct* font,
                              int x, int y, int w, int h, const char* title, GWX_Callback cb);
Window GWX_CreatePopupMenu(MainWindow* m, Menu* u, int x, int y, int w, int h);
Window GWX_CreatePopupMenu_Ext(MainWindow* m, Menu* u, Window parent, GC gc, XFontStruct* font,
                               int x, int y, int w, int h);
Window GWX_CreateAutoPopup(MainWindow* m, Menu* u, int x, int y, int w, int h, GWX_Callback cb);
Window GWX_CreateAutoPopup_Ext(MainWindow* m, Menu* u, Window parent, GC gc, XFontStruct* font,
                               int x, int y, int w, int h, GWX_Callback cb);
Window GWX_CreateFreeMenu(MainWindow* m, Menu* u, int x, int y, int w, int h, int border);
Window GWX_CreateFreeMenu_Ext(MainWindow* m, Menu* u, Window parent, int x, int y, int w, int h,
                              int border);
void gwx_UpdateMenuList(MainWindow* m, Menu* u, GWX_Callback cb, int add);
int GWX_AddMenuEntry(Menu* u, const char* text, int flag);
int GWX_RemMenuEntry(Menu* u, int index);
void GWX_CheckMenu(Menu* u, int index, int on);
int GWX_HandleMenu(Menu* u);
void GWX_UpdateMenu(Menu* u);
void GWX_EnableMenu(Menu* u);
void GWX_DisableMenu(Menu* u, int state);
// Moves the menu's window to (x, y) of its parent.
void GWX_MoveMenu(Menu* u, int x, int y);

std::vector<std::string> gwx_MenuRows(const Menu* u);
int gwx_MenuWidth(int type, int w, int widest);
// Where a menu's list opens on the root, and how far the pointer moves with it
// when the list is held on the screen.
struct MenuList {
    int x, y, w, h;
    int dx, dy;
};
MenuList gwx_MenuPlace(const Menu* u, int rx, int ry, int lw, int sw, int sh);
int gwx_MenuRow(const Menu* u, int x, int y, int lw, int initial);
int gwx_MenuPick(const Menu* u, int row);
void gwx_MenuTriangle(int w, int h, XPoint p[3]);

// ---- Lamps (duv_lamp.cpp)

void gwx_BlinkLamp(Lamp* l, int elapsed);
void gwx_DrawLamp(Lamp* l);

// ---- Modal dialog boxes (duv_dbox.cpp)

// Each box opens a fixed main window of its own at GWX_CENTER and runs its own
// loop until answered; a box whose window cannot open, is closed by the window
// manager or goes away, gives the cancel answer. Label lists end at an empty string. A value buffer holds `size`
// bytes with its terminator.
int GWX_MultiParBox(const char* title, const char* const* labels, char** values, const int* ro,
                    int size = 128);
int GWX_AlertBox(const char* title, const char* message);
// The alert box's answer as given: 1 for OK, 0 for cancel, GWX_BOX_CLOSED when the
// window manager closed it and GWX_BOX_GONE when it went away unanswered.
enum { GWX_BOX_GONE = -1, GWX_BOX_RETURN = -2, GWX_BOX_CLOSED = -3 };
int GWX_AlertAnswer(const char* title, const char* message);
int GWX_ParameterBox(const char* title, char* value, int size = 128);
void GWX_MessageBox(const char* title, const char* message);
int GWX_DialogBox(const char* title, const char* message, const char* labels);
int GWX_MultiSelBox(const char* title, const char* const* labels, int* states, unsigned long colour);
int GWX_SelectBox(const char* title, const char* const* labels);

// A box's texts (baseline origin), fields and buttons, and its size, computed from
// the pixel widths of its texts in the library's font; widths of 12 pixels a
// character give the size the box first opens with. A box is at most `most` pixels
// wide, so that it fits the screen with every button on it: a message too long for
// it is wrapped, a label too long is shortened (ending in "..."), a text shortened
// is kept whole in `cut`, and a field is narrowed (its text scrolls).
struct BoxItem {
    int x, y, w, h;
    std::string text;
};
struct BoxPlan {
    int w, h;
    std::vector<BoxItem> texts, fields, buttons;
    std::vector<std::string> cut;  // texts shortened in the box, whole
};
typedef std::function<int(const char*)> gwx_Measure;
constexpr int GWX_ANY_WIDTH = 1 << 30, GWX_ANY_HEIGHT = 1 << 30;
// A box of fields is also at most `tall` pixels high: its rows then stand in columns.
BoxPlan gwx_MultiParPlan(const char* title, const char* const* labels, const char* const* values,
                         const gwx_Measure& width, int most = GWX_ANY_WIDTH, int tall = GWX_ANY_HEIGHT);
// Pixels between the lines of a box's message when the library has no font.
constexpr int GWX_BOX_LINE = 20;
// An alert, message or dialog box wraps its message (gwx_Wrap) into lines `line`
// pixels apart, as many as leave the box at most `tall` pixels high; each line after
// the first makes the box a line higher, its buttons a line lower. A message of one
// line gives the box 90 pixels and its buttons the row at y 54.
BoxPlan gwx_AlertPlan(const char* title, const char* message, const gwx_Measure& width,
                      int most = GWX_ANY_WIDTH, int tall = GWX_ANY_HEIGHT, int line = GWX_BOX_LINE);
BoxPlan gwx_ParameterPlan(const char* title, const char* value, const gwx_Measure& width,
                          int most = GWX_ANY_WIDTH);
BoxPlan gwx_MessagePlan(const char* title, const char* message, const gwx_Measure& width,
                        int most = GWX_ANY_WIDTH, int tall = GWX_ANY_HEIGHT, int line = GWX_BOX_LINE);
BoxPlan gwx_DialogPlan(const char* title, const char* message, const char* labels,
                       const gwx_Measure& width, int most = GWX_ANY_WIDTH, int tall = GWX_ANY_HEIGHT,
                       int line = GWX_BOX_LINE);
// A message in lines of at most `room` pixels, `most` lines at most. A message that
// fits one line is that line; else it breaks at blanks (those between two words of a
// line kept as written, an indent before the first word too). A word wider than a
// line leaves out the leading folders of its path (".../name.obs") when it has one,
// as few as make it fit, else goes on in the next line. When the lines run short,
// every path first gives way to the words after it (".../name.obs" whatever the
// room), then the last line ends in "...".
struct BoxLines {
    std::vector<std::string> lines;
    bool shortened;  // a path or the end was left out
    bool ends;       // the message's end is shown
};
BoxLines gwx_Wrap(const std::string& text, int room, const gwx_Measure& width, int most = GWX_ANY_HEIGHT);
// Pixels between the lines of a box's message in the library's font.
int gwx_BoxLine();
BoxPlan gwx_MultiSelPlan(const char* title, const char* const* labels, const gwx_Measure& width,
                         int most = GWX_ANY_WIDTH);
BoxPlan gwx_SelectPlan(const char* title, const char* const* labels, const gwx_Measure& width,
                       int most = GWX_ANY_WIDTH);
std::vector<std::string> gwx_SplitLabels(const char* labels);
// The text as a box shows it in room pixels: whole when it fits, else its longest
// start that fits with "..." after it; a text shortened is added to *cut whole.
std::string gwx_Shorten(const std::string& text, int room, const gwx_Measure& width,
                        std::vector<std::string>* cut);
// The widest box the screen takes (pixels), a margin left for the window manager's
// frame on either side.
int gwx_BoxRoom();
// The highest box the screen takes (pixels), with room for the frame's title bar.
int gwx_BoxHeightRoom();
// Nonzero when a message box of that title on this screen shows its message to the
// end, in the lines the screen's height leaves (a path in it may be shortened);
// always without a library context.
int GWX_BoxShowsWhole(const char* title, const char* message);

// A modal box of the program's own, laid out by a planner that is called twice:
// with widths of 12 pixels a character for the size the box opens with, then with
// the library font's measured widths for the size it keeps. The texts the kept
// plan shortened are printed whole on standard output after the box's title.
typedef std::function<BoxPlan(const gwx_Measure&)> gwx_Planner;
struct GWX_Box {
    int poll;          // ms between looks at the queue
    int every_expose;  // 0: only the last Expose of a series redraws
    int shift2;        // a press of mouse button 1 with Shift held counts as button 2
    MainWindow m;
    BoxPlan plan;      // as measured; texts are drawn in black
    std::vector<EditWindow> fields;  // direct-mode edit windows, border 2
    std::vector<Button> buttons;     // plain buttons
};
// Opens the box's fixed window at GWX_CENTER with its fields and buttons; 0 when
// there is no library context or no window.
int GWX_OpenBox(GWX_Box* b, const gwx_Planner& plan, const char* title, const char* icon);
// Serves the box until a completed click of mouse button 1 on a button for whose
// index `ends` gives nonzero (the result is that index), Return in a field when
// on_return is set (GWX_BOX_RETURN), a window manager's close (GWX_BOX_CLOSED), or
// the loss of its window or connection (GWX_BOX_GONE; a lost connection first
// syncs the library's own, whose I/O error handler acts when the server went
// away). The program's other windows get no service meanwhile.
int GWX_RunBox(GWX_Box* b, const std::function<int(int)>& ends, int on_return);
// Closes the box's window; its fields keep their texts for the caller to read.
void GWX_CloseBox(GWX_Box* b);
