// The cutting-time estimator: reads a written G-code file back into a list of
// moves and dwells, times it with a simple acceleration model and appends the
// estimate to the file as a comment.
#pragma once

#include <cstdio>

#include "core/vqtypes.h"

// One node of the move list (a null-terminated chain).
struct mlist {
    mlist* next;
    mlist* last;
    int laser;   // laser on during the node
    int afoc;    // autofocus bits (2 on, 1 held)
    // 1 linear, 2 clockwise arc, 3 counter-clockwise arc, 0 before any motion
    // mode; -2 dwell, -1 instrument note, -3 producer note
    int interp;
    int par;     // laser parameter set of the last G80 P
    int xac;     // exact-stop mode in force
    int endl;    // the move ends with a stop (a laser switch follows)
    int begl;    // the move starts from a stop (it follows a laser switch)
    double feed; // mm per minute
    vect3 v;     // end point, mm; for a dwell (seconds, 0, 0)
    vect3 ctr;   // arc centre, mm
    char* com;   // comment text owned by the node, or null
};

// Coordinates start at this value; any below -1e10 is unset.
constexpr double ML_UNSET = -1.1e10;

// Names of the estimate's categories: 0 slow cutting, 1 fast cutting, 2 rough,
// 3 engraving, 4 off slow, 5 off fast, 6 vertical, 7 pauses, 8 total (pauses
// excluded).
extern const char* const ex[9];
// The constant the estimate times with and the totals of the last estimate per
// category: minutes, millimetres, counts.
struct timing {
    double Acon = 0;  // acceleration constant, 1e-6 times the configuration's
    double tx[9] = {};
    double dx[9] = {};
    int sx[9] = {};
    int seg = 0;          // timed segments of the last estimate
    double ComTime = -1;  // minutes of the estimate comment found, -1 when none
};
extern timing Timing;
void reset_timing();

// The move list of a file open for reading (null for an empty one). dbug and
// gdbug are debug levels; the cutter passes -1 for both.
mlist* Read_ncfile(FILE* f, int dbug, int gdbug);
// Estimated minutes of the moves (pauses are counted apart, category 7).
double find_times(mlist* head);
// Rewinds, reads and estimates the file, then appends the estimate comment unless
// one found after the end of the program agrees within a minute.
void fill_cuttime(FILE* f);
// Unlinks and frees one node; returns a neighbour or null.
mlist* freeml(mlist* node);
