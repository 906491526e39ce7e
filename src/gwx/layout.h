// The layout layer: a program describes each field, button and menu of a window by
// a static descriptor block on a character grid; the layer places and makes the
// widgets, keeps the blocks of a window in rings, and binds fields to variables.
#pragma once

#include "gwx/duv.h"

#include <string>

// Pixels per horizontal and vertical grid unit, set by the program from its font
// before any block is made. A character counts four horizontal units.
extern double Hunit, Vunit;

int Xsize(int c);
int Xloc(int x);
int Yloc(int y);

// Kind of a field's bound variable: TEXT a char array of at least width + 1 bytes,
// DTEXT a char* to a heap string, ITEXT an int, FTEXT and DMS a double.
// Fixed underlying types: a table may hold any other value, which the layer
// handles (an unknown alignment counts as Title, a bad menu type is reported).
enum datatype : int { TEXT = 0, DTEXT = 1, ITEXT = 2, FTEXT = 3, DMS = 4, EPOCH = 5 };
enum aligntype : int { Title = 0, Leftside = 1, Rightside = 2 };
enum mnutype : int { M_VOID = 0, M_DROP = 1, M_ADROP = 2, M_POP = 3, M_APOP = 4 };

struct winblock {
    int xloc, yloc;  // grid column and row
    int width;       // characters
    int height;      // vertical grid units
    char label[32];
    void* data;      // the bound variable
    datatype type;
    double scale, offset;  // shown value: offset + variable / scale
    int dp;                // decimals, extra width, ITEXT refresh width
    EditWindow* ew;        // made by AutoEditWin when null
    MainWindow* mwin;      // set by the program before the block is made
    aligntype align;
    int laboff;  // pixel offset of the label from the grid x
    GWX_Callback callback;
    int (*updater)(winblock*);
};

struct butblock {
    int xloc, yloc, width, height;
    char label[32];
    int* data;   // bound state of a check box
    Button* bu;  // made by the makers when null
    MainWindow* mwin;
    aligntype align;
    int laboff;
    GWX_Callback callback;
};

struct mnublock {
    int xloc, yloc, width, height;
    char label[32];
    int* data;
    mnutype type;
    Menu* mu;  // made by MakeMenu when null
    MainWindow* mwin;
    aligntype align;
    int laboff;
    GWX_Callback callback;
    unsigned long tcolor;  // label colour; 0 for the graphics context's own
};

// A row of a static menu table; a row with empty text ends the table.
struct IMenuEntry {
    char name[32];
    char text[32];
    int order, type, flag;
};

// Rings of blocks, held by their head; a new node becomes the head and a node
// with null links is a ring of one. Nodes are malloc'd by the adders; a node
// taken out by wlpop/blpop is the caller's to free().
template <class B>
struct blring {
    blring* next;
    blring* last;
    B* blk;
};
using wble = blring<winblock>;
using bble = blring<butblock>;
using mble = blring<mnublock>;

wble* wladd(wble* ring, winblock* b);
bble* bladd(bble* ring, butblock* b);
mble* mladd(mble* ring, mnublock* b);
wble* wlpush(wble* a, wble* b);
bble* blpush(bble* a, bble* b);
wble* wlpop(wble* node);
bble* blpop(bble* node);
winblock* BlockOfWin(wble* ring, EditWindow* e);
butblock* BlockOfBut(bble* ring, Button* b);

// ---- Making widgets from blocks (they need the block's main window open)

Window AutoEditWin(wble** ring, winblock* b, void* var);
Window MakeButton(bble** ring, butblock* b);
Window MakeMButton(bble** ring, butblock* b);
Window MakeDButton(bble** ring, butblock* b, int* var, unsigned long colour);
Window MakeMenu(mble** ring, mnublock* b);
Window MakePMenu(mble** ring, mnublock* b);
void AlignMenu(mnublock* b, int* x, int* tl, int* w);
void MoveButton(butblock* b);
int FillMenu(Menu* u, const IMenuEntry* table, int sel);

// ---- Binding

int HandleTextWindow(wble* ring, EditWindow* e);
int SetFloatWindow(wble* ring, winblock* b, double value);
int SetIntWindow(wble* ring, winblock* b, int value);
void SetBlockData(winblock* b, double value);
int TextScan(wble* ring);
int Call_Updater(winblock* b);
double pdecode(const char* text);

// ---- Drawing, with Xlib directly (no library mutex)

void DrawLabel(MainWindow* m, int x, int y, const char* text);
void draw_label(MainWindow* m, int x, int y, const char* text);
void DrawWindow(winblock* b);
void DrawMenu(mnublock* b);
void redraw_windows(wble* ring);

// ---- Pure parts

// Where a block's widget goes: its pixel box and the label's offset from the grid x.
struct BlockPlace {
    int x, y, w, h;
    int laboff;
};
BlockPlace gwx_EditPlace(const winblock* b);
BlockPlace gwx_ButtonPlace(const butblock* b, int check);
// The text a field shows for its variable: as made (refresh 0) or as refreshed.
std::string gwx_FieldText(const winblock* b, int refresh);
int gwx_FieldMode(datatype type);
