// The slit-mask definition file (".SMF"): the generator's hand-over to the cutter.
// A header of keyword lines names the mask and its observation, one line per slit,
// alignment hole and open area gives its mask position and size in mm, and the
// status line signs the whole.
#pragma once

#include <string>

#include "engine/obs.h"

// The stem of a mask's files, the SMDF's NAME and the cutter's G-code: the file-name
// characters of the first 8 of fname, "Unnamed" when there are none.
std::string smdf_stem(const char* fname);
// Writes "<fname>.SMF" (the file-name characters of the first 8 of fname) into the
// current directory and signs it; a temporary file takes its place until then, so
// no half-written file is left. 0 when written, -1 when nothing was written.
int write_smdf(Obs* obs);
// The same with the clock of the MADE line given as a Julian date.
int write_smdf_at(Obs* obs, double jd);

// The object q as the cutter reads its line back from the file of observation obs:
// mask position, width, lengths (a slit's less the uncut lengths) and angle at the
// decimals the line holds, and the shape the reader takes (a rectangle where the
// line gives none, as for every area). A copy: its name, comments and derived
// values are q's.
objq as_written(const objq* q, const Obs* obs);
// How far (mm), at most, any point of that opening lies from q's exact mask
// position: its lengths, width and uncut lengths taken whole, with the rounding of
// the line; not finite when q's position or size is not.
double written_reach(const objq* q, const Obs* obs);

// Reads an SMDF found along VQPATH as name, name.SMF or name.smf into a new
// observation (freed by the caller with kill_obs); null when it cannot be found or
// opened, when an object line misses a field or holds one that is not a number or
// out of range, or when a line is longer than SMDF_LINE_CAP characters (each such
// line is reported with its file and line). ring is the
// optical element ring or null; without one the observation owns the telescope,
// instrument and front-end elements it names. The verdict on its status line is
// printed, and kept in altered.
Obs* read_smdf(const char* name, element* ring);

// The element of that name in ring (any case; null when absent); without a ring a
// new element of that name that belongs to no ring.
element* grab_element(element* ring, const char* name);
