// The values of an observation that have a meaning only within bounds: the reader
// refuses a line outside them, and the designer's fields refuse them typed, from
// this one table.
#pragma once

#include <limits>
#include <string>

#include "engine/obs.h"

struct value_bound {
    double lo, hi;     // included; hi infinite for no upper bound
    const char* unit;  // after the range, with its blank: " hours"
    const char* why = "";  // after the unit, what the ends are: ": from ... to ..."
};

enum bound_id { B_RA, B_DEC, B_REPOBJ, B_REPREF, B_SHAPE, B_COUNT };

inline constexpr value_bound OBS_BOUNDS[B_COUNT] = {
    {0, RA_HOURS, " hours"},
    {-DEC_POLE, DEC_POLE, " degrees"},
    // Use counts: a limit below 0 takes no target (no alignment star) at all.
    {0, std::numeric_limits<double>::infinity(), ""},
    {0, std::numeric_limits<double>::infinity(), ""},
    // Slit shapes: CIRCLE to SPACED_CROSS.
    {CIRCLE, SPACED_CROSS, ""},
};

// The overlap of spectra a normalised observation takes, detector pixels (OVERLAP,
// the negative of minsep): each footprint edge moves in by half of it. From minus
// the detector's width, where no two spectra fit on the detector any more, up to the
// width, rounded down to hundredths, of the default slit's spectrum at the mask
// centre (as the slicer shows the slit, behind one; its narrowest of the mean, red
// and blue images), where the two edges meet and the footprint turns inside out,
// so that more overlap only brings back conflicts. A bound the geometry does not
// give (no detector pixels, no spectrum width) is left infinite.
value_bound overlap_bound(Obs* a);

inline bool within(const value_bound& b, double v) { return v >= b.lo && v <= b.hi; }
// "0 to 24 hours", or "0 or more" without an upper bound, and what the ends are;
// with signs, an upper bound above a negative lower one takes its '+': "-90 to +90
// degrees".
std::string range_text(const value_bound& b, bool signs = false);

// Orders of a disperser (ORDER), either way: those its grooves send light of WL_MIN
// into (highest_order); any order without a disperser. The order 0 reads as the first.
value_bound order_bounds(const element* disperser);
