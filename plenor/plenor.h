// The observation designer: its run options and state, the per-file step, the
// observation-file loader and writer, and the framed console messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/obs.h"

// Bytes of the path of the open observation file, its NUL included: a path of
// OBF_PATH bytes or more is refused, never cut.
constexpr int OBF_PATH = 120;

// The observation being edited: the record, its file's path, whether it has
// unsaved edits, and the element ring it was read against.
struct Obf {
    Obs* obs;
    char filename[OBF_PATH];
    int changed;
    element* gs;
};

// The run options, passed by value to every per-file step.
struct opts {
    int dbug = 0;    // debug level
    int size = 18;   // font height, pixels
    int skwa = 0;    // open the sky window at once
    int refr = 0;    // refresh: check and save, no window
    int crep = 0;    // star-cache report before each file
};

// What the command line asks besides the options.
struct cmdline {
    opts o;
    int help = 0;
    int tst = 0;     // opticdef.tst in place of opticdef.dat
    std::vector<std::string> files;
};

// The run: the program's name (argument 0 without directory and extension), the
// test build (the name begins "tplenor"), the image test mode, the version text
// and the IFU side last chosen (1 or 2, 0 none yet), which the next file opens with.
struct runstate {
    char myname[32];
    unsigned TESTMODE;
    int IMAGUI;
    char XVERSION[16];
    int oldmode;
};
extern runstate run;
void reset_run();

// How a per-file step ended: its file written, nothing loaded (no optical data, a
// file that could not be read), the window needed but not had (no defaults file,
// display or font), the window closed without a save, only the cache reported, or
// the window gone (its connection killed) with edits unsaved.
enum step_end { STEP_WRITTEN, STEP_UNREAD, STEP_WINDOW, STEP_EDITED, STEP_REPORT, STEP_LOST };

// An IFU observation whose OFFCENTER disagrees with its CENTER and POSITION: the
// window, which keeps the IFU where the field puts it, moves it; said on standard
// output and listed with the lines not taken as written.
void tell_ifu_move(const Obs* a);

// The file being worked on: the one Obf of the run, the file it is kept in (none
// for a new observation), files written by the current step and how it ended,
// whether the telescope lacks its dispersion corrector, the observation date
// (modified Julian day, 0 none) and the field centre copied at load (R.A. hours,
// Dec. degrees, equinox and epoch years).
struct filestate {
    Obf obf;
    std::string own;  // the file (links and folders resolved) read or last written
    // The lines of the file read (refused_in, resolved as own) that the window does
    // not take as written, refused or read in part, until a save replaces them.
    std::vector<refused_line> refused;
    std::string refused_in;
    int writ;
    bool unwritten;  // a refresh refused the file: its window opens for it
    step_end ended;
    int NoADC;
    int mjd;
    double rafc, defc, eqfc, wepoch;
};
extern filestate cur;
// Frees the observation and clears the rest.
void reset_file();

// The start of the test build's program name.
inline constexpr char TESTNAME[] = "tplenor";

// Component tag and version texts of the designer.
inline constexpr char PROGNAME[] = "Tamberlay";
inline constexpr char PRODUCER[] = "Plenor";
// "4.70": the designer's own version.
const char* version_text();

// Exit statuses: the run went through; the help text; a refresh left a named file
// unwritten (or it could not be read); the signing key or the optical definition cannot be used;
// a file needed the window, which could not be opened, or the X server went away,
// or the window went away with edits unsaved.
constexpr int PL_OK = 0;
constexpr int PL_HELP = 1;
constexpr int PL_NOTWRITTEN = 2;
constexpr int PL_NODATA = 3;
constexpr int PL_NOWINDOW = 4;

// Command line: run.myname and run.TESTMODE from argument 0, then the options.
void setname(const char* argv0);
void getopts(int argc, char** argv, cmdline* c);
// The version lines, the banner and the help text.
void start_report(const cmdline& c);
void help();
// Name of the optical definition file the run loads.
const char* opticname(const cmdline& c);
// The loop over the files named, or asked for on the console; the exit status.
int file_loop(const cmdline& c, element* gs);

// One file (none: a new observation) with the ring gs: load, environment settings,
// then the refresh checks and save, or the window. 1 when a file was written.
int sm_process(opts o, const char* infile, element* gs);

// The rotator settings from the environment, each with its range and message.
void env_overrides(int dbug);
// The rotator offset that the observation's instrument takes.
double instrument_rotoff(const Obs* a);

// Loads the file named in filename (a path buffer of OBF_PATH bytes), found in the
// current directory and then along VQPATH with the suffixes "", ".obs", ".obsl";
// on success filename holds the path found. A name not found gives a blank
// observation named after it; a file that cannot be opened (or a path too long)
// gives null and an empty filename.
Obs* newobs(char* filename, element* gs);
// Checks and writes the observation to filename with its status line; true when
// written, false when refused, declined or not writable (the file then unchanged):
// save_refused, save_warned and write_obs in turn, which the window asks apart.
bool writeobs(const char* filename, Obs* ob);
// Whether two wavelengths are written as one in a WLIMIT or DLIMIT line, whose
// passband the reader then refuses as one of no width.
bool written_alike(double u, double v);
// What refuses a save to filename before anything is asked, said on the console:
// no name of the observation's own, a text a line would cut, a file there that is
// a folder or cannot be opened for writing, a new file in a folder that takes
// none. True when refused.
bool save_refused(const char* filename, const Obs* ob);
// The warnings before a save, on the observation normalised with its rotator
// prediction (boxes while the window is open); false when one is declined.
bool save_warned(Obs* ob);
// Writes the observation with its status line over the file at filename, keeping
// that file's owner, mode and other names (kopen); through a symbolic link the
// file it leads to is written and the link stays. False when the write failed.
bool write_obs(const char* filename, Obs* ob);
// The refused lines of the file read, for a box: each line's number and text (the
// first few of them, at most `named`), then the count of the others; "" when there
// are none.
std::string refused_lines(size_t named = SIZE_MAX);
// Whether a box of that title shows the text to its end on this screen
// (GWX_BoxShowsWhole).
typedef std::function<bool(const char* title, const std::string& text)> box_shows;
bool box_shows_whole(const char* title, const std::string& text);
// The message of a box titled `title`: head, the refused lines, then tail; it names
// as many lines as `shows` says the box shows to the end of tail, with the count of
// the others. The text with refused_lines(), as a screen with room for it shows it,
// is said on standard output after the title, so that the console keeps it.
std::string refused_box_text(const char* title, const std::string& head, const std::string& tail,
                             const box_shows& shows = box_shows_whole);
// The text told at load of the file at path: its name, those lines, then what the
// window shows in their place.
std::string refused_told(const char* path, const box_shows& shows = box_shows_whole);
// The file a path names, its links and folders resolved; empty when there is none.
std::string file_of(const char* path);
// Whether two paths name one file (its device and inode), through any of its names.
bool same_file(const std::string& a, const std::string& b);
// Start of the file name in a path (after its last '/'); cutting there leaves the
// directory with its separator. Null for null.
const char* filenamloc(const char* path);
// The file stem of a path, at most 15 characters, in a static buffer.
const char* getfilenam(const char* path);

// Northernmost declination the telescope reaches (radians, 61 degrees).
constexpr double DEC_MAX = 1.064650843716541;
// The field centre's Dec. lies between the south pole and DEC_MAX.
bool reachable(const Obs* a);
// The observation has no file name of its own (empty, or "Unnamed").
bool unnamed(const Obs* a);

// Extra orders for all objects outside the IFU mode, with the order's red end
// beyond the next order's blue end.
bool order_overlap(const Obs* a);
// Guide stars set (nonzero epoch): 0 to 2.
int guide_stars(const Obs* a);

// A warning before a save: true when the user goes on. While the window is open an
// alert box asks; without it the text goes to the console and the save goes on.
bool confirm(const std::string& text);

// Framed messages on standard error: a frame line of n stars, one centred text
// line in a frame of n, and a title with a message in a frame that fits the longer.
void ErrorHeader(int n);
void MessageDisplay(const char* text, int n);
void ErrorDisplay(const char* title, const char* message);
// A debug stop above debug level 3: an answer beginning n or N ends the program.
void dpause(const char* text);

// The window of one observation with font height h (pixels), until it is closed:
// STEP_EDITED, STEP_WINDOW when it could not be opened (no defaults file, display
// or font), STEP_LOST when its connection was lost with edits unsaved.
step_end pgui(Obf* f, int h);
