// Conflict records of an observation, the conflict test of a pair of objects and
// the windowed scan over the sorted object ring, and the counts over the ring.
#pragma once

#include <vector>

#include "engine/obs.h"
#include "optics/classify.h"

// Program-wide state of the scan.
extern double DeltaX;  // half-width of the scan window on spectrum-centre x, mm
extern objq* Tobj;     // slit-extension trial copy: no records, no boundary messages
extern int Noutdet;    // objects flagged outside the detector or mask, whole run
extern int Nduppos;    // duplicate mask positions found, whole run
extern Mindx Maskx;    // mask type of the observation in hand (slicer-subfield test)

// Every record of the program is in one ring: push_cfl(a, b) gives b, or a when b
// is null.
cfl* push_cfl(cfl* a, cfl* b);
// The first record met walking the object ring from ring on: an entry into the
// ring of all records; null when no object holds one.
cfl* find_cfl(objq* ring);
// Records a conflict of cur with other (null: the boundary) at the front of cur's
// chain and, unless inhibit, the mirror record in other's; returns cur's record.
// Nothing is recorded for Tobj (its chain head is returned); null for null cur.
// Throws std::bad_alloc when the store can take no more records.
cfl* add_conflict(objq* cur, objq* other, int type, int inhibit);
// 1 when c's partner holds a record naming c's object: the one entered with c
// from the other side, or another; else 0.
int has_mirror(cfl* c);

// Take c out of the ring of records and out of its object's chain, c's count left
// as it is. pop_cfl returns c's former ring neighbour (next, else last, else null);
// spop_cfl the record that followed c in its object's chain (else the one before
// it). Both move the object's chain head on when c was the head.
cfl* pop_cfl(cfl* c);
cfl* spop_cfl(cfl* c);
// Drops c and, unless inhibit, its mirror: the record entered with it from the
// other side, else the first of the partner's chain naming c's object. Returns the
// record that followed c in its object's chain.
cfl* drop_conflict(cfl* c, int inhibit);
// Forgets every record of the program (for a test that starts afresh).
void reset_conflicts();
// Clears the active bit and drops every conflict of the object with its mirrors;
// returns the former conflict count (0 for an object that was not active). With
// emptied, each partner whose count falls to nothing on the way is appended to it.
int set_inactive(objq* ob, std::vector<objq*>* emptied = nullptr);
// Drops the records of the other members of a's ring that name a as partner; an
// object about to be freed leaves no record pointing at it.
void forget_cfl(objq* a);
// The records of q that no partner can settle, which drop_single_confs acts on:
// those without a partner, naming q itself, or of type 1 or 5.
int single_conflicts(const objq* q);
// Active objects, and active alignment stars, of a ring or chain; 0 for null.
int active_objs(objq* ring);
int RefCount(objq* ring);

// Conflicts of pri with sec (pri itself: with the detector, mask and subfield
// boundaries), recorded from both sides; returns how many count against pri, or
// -1 when sec lies beyond the window DeltaX.
int find_conflict(objq* pri, objq* sec, Obs* obs);
// The conflicts of pri with itself and the objects after it in the ring, up to the
// window or the ring's tail; clears Tobj. Only the forward walk exists (single 1):
// the two-way walk served an activation that no program makes.
int seek_conflict(objq* pri, int single, Obs* obs);
// All conflicts of the observation's ring, which must be sorted by sort_decide.
// Takes the mask type from the observation and sets the window from scan_window.
int scan_conflicts(Obs* obs);
// The largest x-extent (mm) of an active object's footprint box, extents of 1000
// mm and more excepted (those above 1000 are reported).
double bigest_bounding_box(objq* ring);
// The least window that meets every pair whose tested boxes share x: the largest
// reach of a box beyond its spectrum centre on the right plus that on the left,
// over the objects bigest_bounding_box measures.
double scan_window(objq* ring);

// Consistency of counts and records: count_conobj returns the sum of the counts
// and reports when the chains hold another number; check_cfcount reports every
// object whose count differs from its chain, and the totals, under title.
int count_conobj(objq* ring);
void check_cfcount(objq* ring, const char* title);
