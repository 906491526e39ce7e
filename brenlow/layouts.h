// The mask layouts of the cutter: the object loop shared by every layout and the
// end-of-mask trailer, the single-mask files of VORAN and TELK-2 (and the VORAN
// flange-hole file), the TELK3 and BRISA blanks of several submasks, and the QUILL
// subfield masks with their notch-test file. Positions are output units in the
// cutter frame unless stated; the writer state is that of gcode.h.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "brenlow/gcode.h"
#include "brenlow/opts.h"
#include "engine/obs.h"
#include "engine/sortq.h"
#include "signing/versions.h"

extern const char PROGNAME[];  // "Mask Cutting utility"
// Masks a run could not cut whole, beyond the files refused or not read; the
// driver counts them as failures. resetlosses() clears them.
struct cutlosses {
    int lost = 0;      // queued for a blank that was not written: no objects, no
                       // free file name, an open or write error
    int uncut = 0;     // cut without an opening: off its plate, in an avoid circle
                       // or of no known shape, or without a flange hole or slot
    int altered = 0;   // cut whole from an SMDF whose status line says it is not
                       // as written
};
// What lasts for the whole run of the cutter: the mask number, the time stamps
// and their clock, what the configuration allows, and the masks lost.
struct cutrun {
    int serno = -1;        // mask number, -1 for none; counted up per mask file
    char tstamp[16] = "";  // time stamp of the current output file
    time_t lastime = 0;    // second of the last stamp taken
    int mmallow = 0;       // the configuration allows millimetre output
    cutlosses losses;
    // The clock of time stamps and date codes (time() unless a test fixes it).
    time_t (*cutclock)(time_t*) = std::time;
};
extern cutrun Cutrun;
void reset_cutrun();
void resetlosses();

// Object loop and trailer.
void cutparams(int Minst);
objq* qstart(objq* ring, int Minst, opts o);
// Where the head starts on a mask (cutter frame, output units): at the first object
// from start on that is cut, or at the plate's centre when none is.
vect2 startat(objq* start, int Minst, double dy);
// Cuts the objects of the ring from start on; an opening off its plate, in an avoid
// circle, virtual or of no known shape is skipped with its message. A mask with an
// opening skipped, other than a virtual one or an area the mask type does not cut,
// counts in Cutrun.losses.uncut. Returns the objects cut.
int object_loop(FILE* f, objq* start, int Minst, double dy, int rp);
// A hole or slot of the plate (a flange feature, a blank's alignment hole) that the
// avoid circles kept from being cut since Head.skipped stood at skipped fails its
// mask like an opening left out: counted in Cutrun.losses.uncut unless the mask,
// which began with it at uncut, is counted already.
void holes_lost(int skipped, int uncut);
// Says that the file name failed when masks written into it since
// Cutrun.losses.uncut stood at uncut were cut without all they hold.
void file_failed(const std::string& name, int uncut);
// A mask from an SMDF that is not as written fails once: counted in
// Cutrun.losses.altered unless the mask, which began at uncut, is counted already.
void altered_lost(const Obs* a, int uncut);
void end_mask(FILE* f, double h);
// "%d-%s-%02d" (fc 1) or "%02d%c%02d" of the clock less 7 hours; static buffer.
char* curdate(int fc);
char* datecode(time_t t, int fc);

// Writer state of a freshly opened output file: no transform, laser and autofocus
// off, head at the origin at height 0, block numbers from 1.
void freshfile();
// The thermal factor 1 + (Tcut - temperature) CTE of a mask (1 with -e).
double thermal(const Obs* a, opts o);
// Flange, Z reference Zoff = SF dz - surface height at the flange (VORAN and TELK3;
// the others take SF dz) of a mask type.
void setzoff(int type, int dbug);
// The cutting, slow and fine feeds swapped for -s: the cut takes the fine feed's
// value and the fine feed becomes Fine^2 / Cut.
void slowfeeds();

// Pieces of the opening blocks.
void units(FILE* f);  // block number, millimetre warnings, unit line
// Cutting mode, laser off, slew feed, the work offset line, the absolute start
// (fixed " G90 X0 Y0" when origin is set), the start height, gas and shutter on and
// autofocus on; lastloc and lastz become the start.
void startblock(FILE* f, vect2 start, const char* offset, bool origin);
// Autofocus off, exact stop on when asked, units, then startblock.
void opening(FILE* f, vect2 start, bool exact, const char* offset, bool origin);
// Moves to start and engraves text there with the baseline vector base and the
// curvature curv (no slant).
void engrave(FILE* f, vect2 start, vect2 base, double curv, const char* text);
// " G90 " with the height 30 mm above the current one: the head rises.
void raise30(FILE* f);

extern const char MULTIOFFSET[];  // " G59  ( Work offset for Multi-mask )"

// Single masks; a null observation gives the VORAN flange-hole file.
int cutvoran(Obs* a, FILE* f, opts opt);
int cuttelk(Obs* a, FILE* f, opts opt);

// Blanks of several masks. The writers take the queue of SMDFs (sortq nodes holding
// Obs*), free every mask and node, and return the number of submasks written.
int cutmul_telk(sortq* queue, opts o);
int cutmul_brisa(sortq* queue, opts o);
int cuttelk3(Obs* a, FILE* f, opts o);
int cutbrisa(Obs* a, FILE* f, opts o);
int nexfile(const char* base, const char* ext);
// The submask transform of position i (from 0) of a TELK3 or BRISA blank.
void telkplace(int i, const opts& o);
void brisaplace(int i, const opts& o);
vect2 circloc(double r, double a);

// One blank file: the first free name base NN ext, written through a temporary
// file that takes the name only when it was written whole.
struct blank {
    std::string name, tmp;
    FILE* f = nullptr;
    int uncut = Cutrun.losses.uncut;  // masks cut without all they hold, before this one
};
// Opens the next free name; prints why not and returns false.
bool openblank(blank& b, const std::string& base);
// Trailer at height h, estimate, status line; renames into place and reports. The
// masks of a blank that could not be written are counted in Cutrun.losses.lost.
void closeblank(blank& b, double h, int feats, int subs);
// Drops the file (no feature was cut).
void dropblank(blank& b);
// Frees the masks still queued; returns how many there were.
int dropqueue(sortq* queue);
// The next mask of the queue (the node is freed).
Obs* popmask(sortq** queue);

// QUILL masks.
int cutmul_qwl(sortq* queue, opts o);
int cutquill(Obs* a, FILE* f, opts o);
