// The per-file step of the mask cutter and its multi-mask stage: read an SMDF,
// accept it by its producer, name and write its G-code file (estimate appended,
// signed), or queue it for a blank.
#pragma once

#include "brenlow/opts.h"
#include "engine/sortq.h"

// Results of cutmask.
enum {
    CM_WRITTEN = 1,  // a mask file was written
    CM_NONE = 0,     // nothing written by choice (overwrite declined) or queued
    CM_REFUSED = -1, // refused: obsolete or unknown producer, no instrument
    CM_FAILED = -2,  // not cut: unreadable, no layout for its type, no objects, no
                     // answer to the overwrite question, the output could not be
                     // written
};

// XVERSION from the program's and the cutting library's versions.
void setversion(const Pvfs* cp);
// One SMDF (null name in flange-hole mode, -f). Masks of the multi-mask types are
// pushed onto *queue (sortq nodes holding Obs*).
int cutmask(const char* infile, opts o, sortq** queue);
// Cuts the queued masks into blanks; frees them; returns the submasks written.
int cutmulti(sortq* queue, opts o);
// The help text (the -m line only when mm output is allowed).
void help(int dbug);
// A stamp of its own second for the next output file, into tstamp.
void newstamp();
