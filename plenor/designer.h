// The designer's main window as data: its fields, buttons and menus (descriptor
// blocks of the layout layer with the toolkit records they use), the observation
// they are bound to, the date menus' state and the rules that run when a field is
// edited or a menu entry chosen. Everything here works on the records alone, with
// or without a display: a widget that has a window is also enabled, disabled and
// redrawn on the screen, one without only in its record, which tests read.
#pragma once

#include <string>
#include <vector>

#include "gwx/handlers.h"
#include "gwx/layout.h"
#include "gwx/paint.h"
#include "ifu.h"
#include "plenor.h"

// The edit fields, toggles and buttons, and menus of the main window.
enum fieldid {
    datafile, observer, titlefld, RAfield, DECfield, slitpaf, hafield, ordfield, cwfield,
    blupbfld, redpbfld, bludbfld, reddbfld, swidfield, slafield, slbfield, dcafield, dcbfield,
    ovlfield, rwidfield, robfield, rrefield, rsefield, mhpfield, pdfield, xpfield, FIELDS
};
enum buttonid { slxfld, drefld, nsrfld, objlfld, actfield, killfld, BUTTONS };
enum menuid {
    iqfield, OPTfield, eqfield, yearfield, monthfield, dayfield, instfield, dispfield, filtfield,
    ssfield, exordfld, gapfield, MENUS
};

// Rows of the instrument menu (instme); the menu ends at INST_dummy.
enum instrow {
    INST_sel, INST_Vsc, INST_Qss, INST_Vlc, INST_Qsl, INST_Qslx, INST_Qsal, INST_Tc_nor,
    INST_Tc_mic, INST_Tc_mac, INST_dummy
};
// The disperser row of the echellette.
constexpr int DISP_JEX = 5;
// Kinds of disperser an instrument row takes.
enum { DTYPE_unknown = 0, DTYPE_grating = 1, DTYPE_grism = 2 };
// Entries of the shape, extra-order, equinox and Options menus.
enum { SHAPE_SLIT, SHAPE_HOLE, SHAPE_BOX };
enum { EXO_OFF, EXO_REF, EXO_ALL };
enum { EQ_1950, EQ_2000, EQ_TODAY, EQ_SET };
enum { OPT_SKYWIN, OPT_IFU };
// The IFU locator's fields, bound to the observation's IFU position.
enum ifufieldid { URAfield, UDECfield, IFUFIELDS };
// A disabled widget's state, and a menu entry shown disabled.
constexpr int W_OFF = 16;
// Nod-and-shuffle rotations below this size (radians) are none.
constexpr double NSBIAS_MIN = 0.00436;

// A filter of the filter menu: its name and passband (Angstrom).
struct filtelem {
    char name[32];
    passband pb;
};

// The colour of the "Obs. Date:" label: no date, within 21 days of today (past
// dates included), within 42 days, later.
enum datecolour { DATE_NONE, DATE_SOON, DATE_NEAR, DATE_LATER };

// The main window: the observation (Gob, while the window is open), the blocks with
// their toolkit records and rings, the N & S toggle's state, the flags of the event
// loop, and the date menus' state (yr, mo, dy 0 when not chosen; baseyear the year
// of the year menu's dash entry; cmjd today's modified Julian day, cepoch the epoch
// of now). The observation's date (mjd) is cur.mjd.
struct dwindow {
    Obf* Gob = nullptr;
    MainWindow mwin{};
    winblock fld[FIELDS];
    butblock but[BUTTONS];
    mnublock mnu[MENUS];
    EditWindow ew[FIELDS];
    Button bu[BUTTONS];
    Menu mu[MENUS];
    wble* winlist = nullptr;
    bble* butlist = nullptr;
    mble* mnulist = nullptr;
    const IMenuEntry* disptab = nullptr;  // the disperser menu's table
    IMenuEntry filtents[10];              // the filter menu's table
    int nrbiask = 0;
    int IFU_active = 0;  // the IFU locator is wanted open
    // The IFU locator (closed while IFUwin's connection is null), its fields, side
    // menu and the run of one event type it does not handle.
    MainWindow IFUwin{};
    winblock ifld[IFUFIELDS];
    EditWindow iew[IFUFIELDS];
    wble* IFUwinlist = nullptr;
    Menu sidemu{};
    GWX_UnknownRun ifu_unknown;
    // The main window's place (root pixels of its outer corner) as the locator last
    // saw it shown, and when (steady ms) the locator stops waiting for the window
    // manager to place it; 0 while it does not wait.
    ifuplace ifu_seen{IFU_UNSEEN, IFU_UNSEEN};
    long ifu_wait = 0;
    int done = 0, warnflag = 0, iconized = 0, redraw = 1;
    int FontSize = 18;
    int yr = 0, mo = 0, dy = 0, baseyear = 0, cmjd = 0;
    double cepoch = 2000;
};
extern dwindow dw;

// A fresh window state, the tables copied in: what each window run starts from.
void reset_dwindow();

// Makes every widget of the observation f in the order of the window (with the
// toolkit when dw.mwin is open, else as records alone), then applies the starting
// rules: menu entries and selections, the N & S state, enabled widgets, the
// aperture mode and the rotator prediction. today is the modified Julian day of
// the date menus (0: the clock's).
void make_widgets(Obf* f, int today);
// Characters of the Order field: those of the widest order a disperser of the
// element ring gs takes (its lowest, signed), 2 at least; a disperser without
// grooves takes any order and is left out, and the row holds 8 at most.
int order_width(element* gs);
// Frees the rings (the records stay in dw).
void release_widgets();
// Binds the field block b to var and adds it to ring: with its edit window when
// the block's window is open, else as a record alone.
void bind_field(wble** ring, winblock* b, void* var);
// Frees a field ring.
void free_fields(wble** ring);
// The font family of the designer's windows.
const char* font_family();

// ---- Field and toggle callbacks

// Edit callback of every field: stores the field's text into its variable and
// refreshes the field. 0 when no field block owns the edit window.
void TextBack(void* editwindow);
// Updater of every field, run after each refresh: the reactions to a changed value.
int TextUpdate(winblock* b);
// Callback of the three toggles.
void ToggleButton(void* button);
// Takes over what was typed into the text fields, and numbers typed without Return
// in any field of the window or the IFU locator (take_ifu_texts: in the locator's
// alone), as Return takes them. A number field emptied keeps its value; a text a
// field refuses takes nothing over, stays typed in its field and is said on
// standard output and, with ask while the window is open, in a "Refused Value" box.
enum taken { TAKE_SAME, TAKE_EDITED, TAKE_REFUSED };
taken take_texts(bool ask = true);
taken take_ifu_texts();

// ---- Widget records, with or without their windows

bool enabled(const EditWindow* e);
bool enabled(const Button* b);
bool enabled(const Menu* u);
// Enabling touches only a disabled widget, disabling only an enabled one.
void set_enabled(fieldid f, bool on);
void set_enabled(buttonid b, bool on);
void set_enabled(menuid m, bool on);
// Selects an entry of a menu and redraws it.
void select_entry(menuid m, int entry);
// Stores a value into a field's variable and refreshes the field.
void set_field(fieldid f, double value);
// Refreshes a field from its variable (its updater runs); nonzero when the text
// shown changed.
int refresh_field(fieldid f);
// The text a field shows.
std::string field_text(fieldid f);

// ---- Menus

// Row of a menu table whose name matches: the first unflagged exact match, else the
// first unflagged match without regard to case, else 0.
int Mselectn(const char* name, const IMenuEntry* table);
// The camera angle (degrees) of a slit position angle (degrees).
float get_cp(float pa);

// The equinox a "set" answer stands for: its size, brought into 1000..3000 by
// steps of 3000 down and 1000 up; false for a value that is not a number.
bool equinox_of(double answer, double* equinox);
// Equinox menu entry c (EQ_SET with the answer; a cancelled box gives no answer).
void equinox_choose(int c, const double* answer);
void handle_eqmenu();
void handle_optmenu(void* menu);
// The Options menu's entry c as if chosen: Skywin turns its window on or off;
// " IFU ", whose check mark shows the IFU mode, leaves the mode or enters it.
void option_choose(int c);
void handle_datemnu(void* menu);
void setup_dates();
datecolour date_colour(int mjd, int today);
void filter_choose(int c);
void handle_filtmenu();

// ---- Instrument configuration rules

extern const IMenuEntry instme[];
// The disperser table of an instrument row (never null).
const IMenuEntry* disp_table(int row);
void inst_choose(int r);
void disp_choose(int d);
void gap_choose(int c);
void shape_choose(int c);
void exorder_choose(int c);
void handle_instmenu();
void handle_dispmenu();
void handle_gapmenu();
void handle_shape();
void handle_exmenu();
void fill_gapmenu(menuid m, const element* inst);
void check_jex(int inst, int disp);
void disable4ap(int flag);
// The starting rows and states of the instrument widgets of an observation.
void start_rules();

// ---- The window

// Grid units (pixels), font height and window size (pixels) for a font height h:
// below 9 pixels 9; a window beyond 1270 by 1024 pixels shrinks to fit.
struct gridscale {
    double Hunit, Vunit;
    int FontSize;
    int w, h;
};
gridscale grid_scale(int h);
// The constellation and rotator labels and the hour-angle bar, from the night and
// the rotator prediction, drawn on p in the main window's grid.
void redraw_warnings(GWX_Painter& p);

// ---- Where the designer's window meets its other windows and actions

// The File menu, the test builds' Exit button and the Object Files and action
// buttons.
void handle_iqmenu(void* menu);
// The File menu's entry e as if chosen; a window manager's close of the main
// window is "  Exit". " SavExit" and "  Exit" leave the window only when the
// observation is saved or the user chose to leave it unsaved.
enum { FILE_SAVE, FILE_SAVEAS, FILE_DUMMY, FILE_DONE, FILE_KILL, FILE_EXIT };
void file_choose(int e);
void handle_button(void* button);
void handle_active(void* button);
// One step of the sky window and of the IFU locator from the event loop; the
// number of sky-window events handled.
int skywin_step(int* sleep);
void IFU_handle(int* sleep);

// The sky window's view of the observation f being edited, from the window's start
// to its end; sky_detach closes the sky window.
void sky_attach(Obf* f);
void sky_detach();
// The observation's object lists changed: an open sky window reads and shows them
// anew.
void sky_objects_changed();

// ---- Saving

// Where a save goes: the folder of f's file, its eight-character name and ".obs".
std::string target(const Obf* f);
// How a save ended: written; failed (said in an "Error Alert" box); or not done
// because a question was answered with cancel.
enum saved { SAVED, SAVE_FAILED, SAVE_DECLINED };
// Writes f to path, which becomes its file. What refuses the save comes first, with
// its "Error Alert" and no question; then an existing file there that is not f's
// own (read or last written) is replaced only when the "Overwrite File Alert" says
// so, the lines the reader refused in it only when the "Refused Lines Alert" says
// so, and the WARNING boxes are asked; " == Writing to" is said when the write goes
// ahead.
saved save_to(Obf* f, const std::string& path);
// Save As: the file-name box preset with path, then save_answer.
saved save_as(Obf* f, const std::string& path);
// The new name and path a Save As answer gives: the first 8 characters of the
// answer's file-name run, and the answer with that run replaced by the name and
// ".obs". An empty name for an answer without one.
struct saveas_target {
    std::string name, path;
};
saveas_target saveas_of(const std::string& answer);
// Saves f as the answer to the Save As box says: as save_to, but any file at that
// path is replaced only when the user agrees, the name becomes the observation's
// once the questions are answered, and nothing is said of the writing.
saved save_answer(Obf* f, const char* answer);

// Bytes of the answer of ZEL_DialogBox, its NUL included.
constexpr int ZEL_ANSWER = 128;
// The answer typed did not fit the field: answer holds only its start.
constexpr int ZEL_CUT = -1;
// A modal box showing text with one edit field preset to answer (ZEL_ANSWER bytes);
// 1 with the edited text in answer after OK (or Return in the field), 0 when
// cancelled (a window manager's close included), ZEL_CUT after OK when the field
// refused characters because it was full.
int ZEL_DialogBox(const char* title, const char* text, char* answer);
// Its layout in the grid units Hunit and Vunit, texts measured by width, at most
// `most` pixels wide (its text shortened, its field scrolling).
BoxPlan zel_plan(const char* title, const char* text, const char* answer, const gwx_Measure& width,
                 int most = GWX_ANY_WIDTH);

// ---- The object-file list

// Bytes of a row of the object-file box: what its edit windows can return.
constexpr int OBJROW = 128;
// The box of the observation's object files, with spare rows; its answer becomes
// the list.
void object_files();
// The rows the box shows for a list: each file, three single blanks and sixteen
// blanks.
std::vector<std::string> objfile_rows(const Obs* a);
// Takes the box's answer: when a file's row differs from its name or a spare row
// holds more than blanks, the trimmed non-empty rows in order become the list.
// True when the list was replaced.
bool take_objfile_rows(Obs* a, const std::vector<std::string>& rows);

// ---- The generator and the observing catalogue

// Why the generator is not started for an observation: the first refusal that
// applies (no name, instrument, disperser or object file, a position out of
// reach), null when none does.
struct refusal {
    const char* title;
    const char* text;
};
const refusal* launch_refusal(const Obs* a);
// The generator for the designer's name: "tkorvath" beside a test build
// ("tplenor..."), "./korvath" beside "gplenor...", else "korvath" along PATH.
std::string generator_program(const char* myname);
// Its argument vector for the saved file at path (made absolute).
std::vector<std::string> generator_argv(const std::string& prog, const std::string& path);
// Runs the generator on the file at path and waits for it; its wait status, -1
// when it could not be started (each reported on standard error).
int run_generator(const std::string& prog, const std::string& path);

// The highest sequence number of an observing catalogue (the first blank-delimited
// token of a line that reads as a decimal integer), 0 for none or no file.
int hsn(const char* filename);
// The observing-catalogue line of an observation (its sequence number n).
std::string obscat_line(const Obs* a, int n);
// Appends that line, numbered after the highest, to the catalogue named by the
// observation's title, and shows it on standard error.
void handle_obscat(Obs* a);
