// Conflict records of an observation and the counts over its object ring.
#pragma once

#include "engine/obs.h"

// Unlinks c from the observation's ring of records and from its object's chain and
// returns its former ring neighbour (next, else last, else null); spop_cfl returns
// the record that followed c in its object's chain (else the one before it). Both
// move the object's chain head on when c was the head and leave c unlinked.
cfl* pop_cfl(cfl* c);
cfl* spop_cfl(cfl* c);
// Drops c and, unless inhibit, the first mirror record in its partner's chain;
// frees c and returns the record that followed it in its object's chain.
cfl* drop_conflict(cfl* c, int inhibit);
// Clears the active bit and drops every conflict of the object with its mirrors;
// returns the former conflict count (0 for an object that was not active).
int set_inactive(objq* ob);
// Drops the records of the other members of a's ring that name a as partner; an
// object about to be freed leaves no record pointing at it.
void forget_cfl(objq* a);
// Active alignment stars of a ring (a ring or a chain); 0 for null.
int RefCount(objq* ring);
