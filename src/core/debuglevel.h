// The range of a debug level and the one reader of a level given on a command line.
#pragma once

// Levels past 6 add no detail, and the signing reads the level (or the level less
// one) in its low four bits, with flags above them that a level past 15 would set.
constexpr int DEBUG_LEAST = -9;
constexpr int DEBUG_MOST = 15;

// The level attached to a -d option (text, null when none is attached: level 1)
// into *level. A text that is no whole number within DEBUG_LEAST..DEBUG_MOST is
// told on standard output and leaves *level as it was.
void debugopt(const char* text, int* level);
