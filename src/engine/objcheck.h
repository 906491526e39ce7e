// Object checks: warnings when too many active objects carry the same unusual
// parameter, by the check bits the object-list reader set (objq.cflag).
#pragma once

#include "engine/obs.h"

// Runs every check over the ring and returns the number reported; rings of six
// active objects or fewer are not checked (0).
int object_check(objq* ob);
// One check: reports when the active objects with any bit of mask reach px percent
// of all active objects (px 0: when any has it, by count). r is the number already
// reported in this run of the checks; the first report prints the heading.
// Returns 1 when it reports, else 0.
int objc_test(objq* ob, int r, int mask, int px, const char* msg);
// Active objects whose cflag has any bit of mask.
int objc_total(objq* ob, int mask);
