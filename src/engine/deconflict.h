// Deconfliction: which objects stay on the mask once every active object carries
// its conflict records, and the reports of the objects and conflicts left. A
// smaller priority value is more important; targets below Pmusthave are must-haves.
#pragma once

#include "engine/obs.h"

// Deactivates the objects whose conflicts no partner can resolve (outside the
// detector or mask) and the less important member of each duplicate pair; returns
// the number deactivated.
int drop_single_confs(Obs* obs);

// Resolves the remaining conflicts: alignment rules (with Flag 0x800), then the low-
// priority targets by conflict count, then by priority. Returns the number of objects
// deactivated; obs->ob is left in input order and actref set when the alignment
// rules ran.
int deconflict(Obs* obs);

// The object of ring *loq with the most conflict records, after every object of
// *loq without records has moved to the tail of ring *hiq; ties go to the larger
// priority value, then the larger order. Null when *loq is empty or loq is null.
objq* max_conflict(objq** loq, objq** hiq);

// Decision functions of the merge sort: by priority value then input order, and by
// input order alone (>= 0: a may stand before b; 0 for a null argument).
int priority_decide(objq* a, objq* b);
int order_decide(objq* a, objq* b);

// Prints every conflict left, each pair once; returns the number printed.
int repconf(Obs* obs);
// Prints the table of objects on and off the mask by kind; nothing for null.
void repobj(objq* ring);
