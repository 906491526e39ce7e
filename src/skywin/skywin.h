// The sky window "VOvi-Sky": the designer's second main window, on its own X
// connection, showing the star map of the observation being edited. It has no
// loop of its own: the designer's loop calls skywin_handle once per turn, which
// opens or closes the window as Skyrun.skywin_active asks, follows the shown
// observation (see skyrun.h for what the designer hands over), handles the
// window's events and redraws it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gwx/handlers.h"
#include "gwx/paint.h"

// Catalogue menu entries, Features menu entries and the window's first size.
enum features { FX_NV, FX_UV, FX_PN, FX_SC, FX_AP, FX_OP, FX_PG, FX_SG, FX_CF, FX_KD, FX_COUNT };
constexpr int SKY_W = 800, SKY_H = 650;     // pixels, where the screen has room
constexpr int SKY_MIN_W = 400, SKY_MIN_H = 300;
// Screen pixels kept free beside the window (a window manager's frame) and below
// it (the frame's title bar, the border and a panel).
constexpr int SKY_SPARE_W = 12, SKY_SPARE_H = 55;

// The window's size and its size hints' bounds on a screen sw by sh pixels: SKY_W
// by SKY_H, narrowed and lowered to the screen less its spare pixels; resizable
// from the minimum (the window's size when that is smaller) to the screen's width
// by its height less SKY_SPARE_H.
struct skysize {
    int w, h;
    int min_w, min_h, max_w, max_h;
};
skysize sky_size(int sw, int sh);

struct skywindow {
    MainWindow skywin;  // its connection is null while the window is closed
    XSizeHints hints;
    Menu camenu, fxmenu;
    Button zobut, zibut, rcbut;
    std::unique_ptr<GWX_XPainter> painter;  // drawing into the window while it is open
    int skydraw;        // bit 0 redraw wanted, bit 1 recalculation wanted
    int recalc_on_map;  // a recalculation was asked for while the window was not mapped
    int recent;         // the field centre moved since the ReCenter position was saved
    int map_kd;         // "Quit Window" was chosen
    int nstars;         // result of the last recalculation (map_getlist's)
    double RAsave, DECsave;           // the ReCenter position: hours, degrees
    double alpha, delta, equinox;     // field centre (hours, degrees) and equinox last seen
    double pa, hangl;                 // slit angle (degrees) and hour angle (hours) last seen
    int reuseob, reuserf, refsel;     // the observation's values last seen
    char front[32];                   // front-end name last seen (31 characters)
    int mapsel_type;                  // last map click: 1 middle, 2 left, 3 right button
    int default_cat;                  // catalogue the window opens with (USNO-A at start)
    unsigned long skycolor;           // window background, looked up once per run
    int skycolor_set;
    GWX_UnknownRun unknown;           // the run of one event type the window does not handle
};

extern skywindow Skywin;

// Back to program start (closes nothing; the window must be closed).
void reset_skywin();

// One polled step: the events handled, plus one when a redraw was pending.
// sleeptime is the designer's loop's adaptive sleep, handed to GWX_AutoEvent.
int skywin_handle(int* sleeptime);
// Saves the shown observation's field centre as the ReCenter position; the
// designer calls it once its fields exist and after every write of the file.
void init_gcenter();
// Closes the window and the local catalogue (the designer's end of a window run).
void kill_skywin();

// Scale limits: 0.2 arcsec per pixel up to the catalogue's maximum (GSC and GSC+
// 200, USNO-SA 40, USNO-A 15, SAO, PPM and Gaia 1200).
double max_scale(int cat);
void adjust_scale();
int is_maxscale();
// The first view's scale (arcsec per pixel) for a window h pixels high: the larger
// of 0.5 sx / h and 1.2 E / h, E the guider areas' extent of the instrument, held
// within the scale limits of the current catalogue.
double opening_scale(int h);

// The information line of list star `star` after a click with mouse button
// (1 left, 2 middle, 3 right) at debug level dlevel, and its parts.
struct skytext {
    std::string name, pos, extra, line;
};
skytext compose_skytext(int star, int button, int dlevel);

// The title of the box that says why the window closed itself, and its text after
// a star-service fault (as reported) with no local catalogue opened in the folders
// tried, under the CATPATH value given (null when unset; its first CATROOT_MAX characters).
inline const char SKY_ALERT[] = "Sky Window Alert";
std::string no_stars_text(const std::string& fault, const std::vector<std::string>& tried, const char* catpath);

// The colour of that name, each component times 0.975 on displays deeper than 8
// bits; dflt when it cannot be had.
unsigned long get_named_color(const char* name, unsigned long dflt);
