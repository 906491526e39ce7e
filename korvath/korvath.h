// The mask generator: the settings of a run, the road of one observation file from
// the observation to the slit-mask definition file, and the mask-boundary test.
#pragma once

#include <string>
#include <vector>

#include "engine/cutcfg.h"
#include "engine/obs.h"
#include "signing/versions.h"

// Settings of one run, named after what the options change (defaults in place).
struct runopts {
    int ralin = 1;   // -a clears: alignment stars are removed automatically
    int cexit = 1;   // -c clears: failed object checks stop the file
    int aexit = 1;   // -C clears: an alignment-count error asks
    int wlevel = 0;  // -d[n]: debug level of the run
    int actf = 0;    // -f: also write ".obx"
    int gsrx = 0;    // -g, -S in the test build: guide stars not required
    int dohelp = 0;  // -h
    int mexit = 1;   // -m clears: the file-name test is made
    int pnam = 0;    // -n: plot names
    int agrf = 0;    // -p: exact slicer rotation
    int quik = 0;    // -q: quick look
    int reord = 0;   // -r: reorder the cutting path
    int dplot = 1;   // -s clears: show the plot window
    int tfil = 0;    // -t: "opticdef.tst"
    int wings = 0;   // -w: wing-chip holes
    bool test = false;  // the program's name begins "tkorvath"
    std::vector<std::string> files;
};

// Exit statuses: every file made its outputs; the help text; a named file was
// refused or failed; the signing key, the optical definition or the cutting
// configuration cannot be used; every file made its outputs but a plot window could
// not be opened, or the X server went away under one (the run ends there); memory
// ran out (the run ends at that file).
constexpr int KV_OK = 0;
constexpr int KV_HELP = 1;
constexpr int KV_REFUSED = 2;
constexpr int KV_NODATA = 3;
constexpr int KV_NOWINDOW = 4;
constexpr int KV_NOMEMORY = 5;

// The program's base name (at most 16 characters); the banner's version text is
// XVERSION (signing/versions.h).
extern char myname[17];

// myname and the test-build mark from the first command-line word.
void setname(runopts* o, const char* argv0);
// Reads the options (reporting unused ones) and appends the file arguments.
void getopts(int argc, char** argv, runopts* o);
void banner(const runopts& o);
void help(const runopts& o);
// Name of the optical definition file the run loads.
const char* opticname(const runopts& o);

// One observation file through the engine with the element ring gs and the
// cutting table CDhead; the settings are the run's as given, whatever an earlier
// file changed. KV_OK when its outputs were written, else KV_REFUSED; KV_NOWINDOW
// when they were written but the plot window could not be opened; KV_NOMEMORY,
// said on standard error, when memory ran out before the mask was written.
int road(const char* filename, element* gs, runopts o);

// Deactivates the active, non-exempt objects outside the usable mask (on a QUILL
// mask their slicer subfields and the QUILL piece at every stacking position) or
// touching an avoid circle; returns how many.
int mask_space(Obs* ob);

// The plot window of the observation (view 1 the detector, 0 the mask), until it
// is closed: 0, or nonzero when it could not be opened (said on standard error).
int pwin(Obs* ob, int view);
// Closes the window toolkit at the end of the run.
void pwin_close();
